// The helpers that keep outside text from changing what a statement or a connection does, and
// texts within the width of their columns.

#include "platform/BoundColumns.h"
#include "platform/ConnectOptions.h"
#include "platform/Connection.h"
#include "platform/JetLike.h"
#include "platform/TextWidth.h"

#include <gtest/gtest.h>

#include <utility>

using namespace vorlan;

namespace {
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
} // namespace

// Characters here are code points. For example, 49 letters plus the emoji are 50 characters but 51
// UTF-16 units. A width of 49 drops the whole pair rather than half of it.
TEST(TextWidth, CountsAndCutsWholeCharacters)
{
    const QString letters49 = QString(49, QLatin1Char('a'));
    const struct
    {
        QString text;
        qsizetype width;
        qsizetype count;
        QString kept;
    } cases[] = {
        {letters49 + kEmoji, 50, 50, letters49 + kEmoji},
        {letters49 + kEmoji + QLatin1Char('b'), 50, 51, letters49 + kEmoji},
        {letters49 + kEmoji, 49, 50, letters49}, // the pair goes whole or not at all
        {kEmoji + kEmoji, 1, 2, kEmoji},
        {QStringLiteral("ёж"), 5, 2, QStringLiteral("ёж")},
        {QString(), 3, 0, QString()},
        {QStringLiteral("abc"), 0, 3, QString()},
        // A lone half of a pair counts as one character, as the engines take it.
        {QString(QChar(0xD83D)) + QLatin1Char('x'), 1, 2, QString(QChar(0xD83D))},
    };
    // The trace names the text, so a failing case can be told apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(characterCount(c.text), c.count);
        EXPECT_EQ(leftCharacters(c.text, c.width), c.kept);
    }
}

// The escaped forms show '!' put before '%', '_' and '!' itself, while a backslash passes
// unchanged. The pattern then matches its own text and nothing else under the same escape
// character.
TEST(LikeLiteral, MatchesOnlyItself)
{
    const struct
    {
        const char *typed;
        const char *escaped;
        const char *matches;
        const char *other;
    } cases[] = {
        {"50%", "50!%", "50%", "500"},
        {"a_b", "a!_b", "a_b", "axb"},
        {"Wow!", "Wow!!", "Wow!", "Wow"},
        {"C:\\tmp", "C:\\tmp", "C:\\tmp", "C:tmp"},
        {"", "", "", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString pattern = likeLiteral(QString::fromUtf8(c.typed));
        EXPECT_EQ(pattern, QString::fromUtf8(c.escaped));
        // kLikeEscape is the escape the pattern was built for; the match must honour it so "50!%"
        // stands for a literal "50%".
        EXPECT_TRUE(jetLikeMatch(pattern, QString::fromUtf8(c.matches), kLikeEscape));
        EXPECT_FALSE(jetLikeMatch(pattern, QString::fromUtf8(c.other), kLikeEscape));
    }
}

// boundColumns maps a parameter to the table and column it is written into. It does so only when
// the parameter is the whole value, in an INSERT whose column and value lists pair up, or in an
// UPDATE's SET. Parameters in WHERE, SELECT, DELETE or wrapped in expressions map to nothing.
TEST(BoundColumns, ParametersWrittenIntoColumns)
{
    using Map = QHash<QString, BoundColumn>;
    const struct
    {
        const char *sql;
        Map bound;
    } cases[] = {
        {"INSERT INTO tKontra (kod, name, koment) VALUES (:pKod, :pName, :pKoment);",
         {{":pKod", {"tKontra", "kod"}},
          {":pName", {"tKontra", "name"}},
          {":pKoment", {"tKontra", "koment"}}}},
        // Values that are not bare parameters, commas inside brackets and literals.
        {"insert into tProbe(a, b, c, d) values (COALESCE(:pA, 'x,y'), 1, :pC, ':pX, 2')",
         {{":pC", {"tProbe", "c"}}}},
        {"INSERT INTO t_PIn1Product (kod, name) VALUES (:pKod, :pName) RETURNING ID;",
         {{":pKod", {"t_PIn1Product", "kod"}}, {":pName", {"t_PIn1Product", "name"}}}},
        {"UPDATE tTovar SET name=:pName, koment = :pKoment, kod=kod+1 WHERE ID=:pID;",
         {{":pName", {"tTovar", "name"}}, {":pKoment", {"tTovar", "koment"}}}},
        {"UPDATE tParApl SET snachStr=:pStr WHERE ParKod=12;",
         {{":pStr", {"tParApl", "snachStr"}}}},
        {"UPDATE tTovar SET name=:pName\nWHERE name=:pOld;", {{":pName", {"tTovar", "name"}}}},
        {"SELECT name FROM tTovar WHERE name=:pName;", {}},
        {"INSERT INTO tCena (Cena) SELECT :pCena;", {}},
        {"INSERT INTO tProbe (a, b) VALUES (:pA);", {}}, // lists that do not pair up
        {"DELETE FROM tTovar WHERE name=:pName;", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // An empty map is expected where no parameter is written straight into a column.
        EXPECT_EQ(boundColumns(QString::fromUtf8(c.sql)), c.bound);
    }
}

TEST(LibpqOption, ValuesAreQuotedSoTheyCannotAddKeywords)
{
    const struct
    {
        const char *keyword;
        const char *value;
        const char *option;
    } cases[] = {
        {"application_name", "x dbname=other", "application_name='x dbname=other'"},
        {"application_name", "it's", "application_name='it\\'s'"},
        {"sslmode", "C:\\certs\\", "sslmode='C:\\\\certs\\\\'"},
        {"connect_timeout", "", "connect_timeout=''"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(libpqOption(QString::fromUtf8(c.keyword), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.option));
    // What the driver could not pass unchanged, and keywords that are no plain name.
    for (const auto &[keyword, value] :
         {std::pair{"application_name", "a;b"}, std::pair{"host=x user", "y"}, std::pair{"", "y"}})
        EXPECT_THROW(libpqOption(QString::fromUtf8(keyword), QString::fromUtf8(value)), DbError)
            << keyword;
}
