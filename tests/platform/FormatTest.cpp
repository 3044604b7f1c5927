/*
 * Tests the formatting and conversion helpers of the platform layer: RoundTo, NumberFormat text
 * and money output with number parsing, Cp1251 conversion and length-prefixed short strings,
 * SqlDialect schema rendering, SettingsFile reads that fall back to defaults, and jetLikeMatch
 * patterns. NumberFormat::forceDecimalSeparator and QLocale::setDefault change state for the whole
 * process. Each test that sets them resets them at its end, with QChar() for the separator and the
 * saved locale, so tests that run later see the defaults.
 */
#include "platform/Cp1251.h"
#include "platform/JetLike.h"
#include "platform/NumberFormat.h"

#include <QLocale>
#include "platform/SettingsFile.h"
#include "platform/SqlDialect.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace vorlan;

// The digit is a power of ten: -2 rounds to hundredths, 0 to units, 1 to tens and 2 to hundreds.
// In the listed ties the result goes to the even neighbour, for example 2.5 to 2, 3.5 to 4, 25 to
// 20 and 250 to 200.
TEST(RoundTo, DigitsAndTiesToEven)
{
    const struct
    {
        double value;
        int digit;
        double expected;
    } cases[] = {
        {10.004, -2, 10.00}, {10.01, -2, 10.01},      {7, -2, 7},
        {0.125, -2, 0.12},   {0.135, -2, 0.14},       {2.5, 0, 2},
        {3.5, 0, 4},         {-2.5, 0, -2},           {15, 1, 20},
        {25, 1, 20},         {1234.5678, -1, 1234.6}, {149, 2, 100},
        {150, 2, 200},       {250, 2, 200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundTo(c.value, c.digit), c.expected) << c.value << " to " << c.digit;
}

// With the separator forced, formatNumber uses it. 0.1 + 0.2 prints as 0,3, and the large value
// shows 15 significant digits in exponent form.
TEST(NumberFormat, TextsUseTheWorkstationSeparator)
{
    NumberFormat::forceDecimalSeparator(QChar(','));
    EXPECT_EQ(NumberFormat::formatNumber(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(NumberFormat::formatNumber(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(NumberFormat::formatNumber(123456789012345678.0),
              QStringLiteral("1,23456789012346e+17"));
    NumberFormat::forceDecimalSeparator(QChar('.'));
    EXPECT_EQ(NumberFormat::formatNumber(-2.25), QStringLiteral("-2.25"));
    EXPECT_EQ(NumberFormat::formatNumber(0), QStringLiteral("0"));
    // QChar() ends the forcing before the parse checks.
    NumberFormat::forceDecimalSeparator(QChar());

    double v = 0;
    // Blanks around the number are ignored, and both ',' and '.' are accepted as the separator.
    EXPECT_TRUE(NumberFormat::parseNumber(u" 12,5 ", &v));
    EXPECT_EQ(v, 12.5);
    EXPECT_TRUE(NumberFormat::parseNumber(u"12.5", &v));
    EXPECT_EQ(v, 12.5);
    // Rejects empty text, letters, more than one separator, trailing characters, and inf or nan.
    for (const char16_t *bad : {u"", u"abc", u"1,2,3", u"12x", u"inf", u"nan"})
        EXPECT_FALSE(NumberFormat::parseNumber(bad, &v)) << QString::fromUtf16(bad).toStdString();
}

// One money format for every list, total and report: kopecks, two decimals, thousands set apart
// by the locale's group separator (a no-break space where that would read as the decimal one).
TEST(NumberFormat, MoneyFollowsTheWorkstationLocale)
{
    // Saved so the default locale can be restored after the loop.
    const QLocale before;
    const struct
    {
        QLocale locale;
        QChar separator;
        double value;
        NumberFormat::DigitGrouping grouping;
        const char *text;
    } cases[] = {
        {QLocale::c(), QChar('.'), 24840, NumberFormat::DigitGrouping::Thousands, "24,840.00"},
        {QLocale::c(), QChar(','), 24840, NumberFormat::DigitGrouping::Thousands, "24\u00A0840,00"},
        {QLocale(QLocale::Russian, QLocale::Russia), QChar(','), 1234567.891,
         NumberFormat::DigitGrouping::Thousands, "1\u00A0234\u00A0567,89"},
        {QLocale(QLocale::Russian, QLocale::Russia), QChar(','), 1211.56,
         NumberFormat::DigitGrouping::None, "1211,56"},
        {QLocale::c(), QChar('.'), -1234.5, NumberFormat::DigitGrouping::Thousands, "-1,234.50"},
        {QLocale::c(), QChar('.'), -0.004, NumberFormat::DigitGrouping::None, "0.00"},
        {QLocale::c(), QChar('.'), 0.125, NumberFormat::DigitGrouping::None, "0.12"}, // to even
        {QLocale::c(), QChar('.'), 999.995, NumberFormat::DigitGrouping::None, "1000.00"},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(c.locale);
        NumberFormat::forceDecimalSeparator(c.separator);
        EXPECT_EQ(NumberFormat::formatMoney(c.value, c.grouping), QString::fromUtf8(c.text))
            << c.value;
    }
    NumberFormat::forceDecimalSeparator(QChar());
    QLocale::setDefault(before);
}

// buf is filled with 0xEE first, so any byte the writer touches shows.
TEST(Cp1251, ShortStringsAtTheBoundary)
{
    unsigned char buf[32];
    std::memset(buf, 0xEE, sizeof buf);
    // Writes a length byte followed by one Cp1251 byte per character: 6 for the six letters, then
    // the letters in buf[1] to buf[6].
    writeShortString(buf, 10, QStringLiteral("Жалюзи"));
    EXPECT_EQ(buf[0], 6);
    EXPECT_EQ(buf[1], 0xC6); // Ж
    EXPECT_EQ(buf[7], 0xEE) << "bytes beyond the text stay as they were";
    EXPECT_EQ(readShortString(buf, 10), QStringLiteral("Жалюзи"));
    // Limit 3 cuts "abcdef" to its first three characters, and the length byte says 3.
    writeShortString(buf, 3, QStringLiteral("abcdef"));
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(fromCp1251(toCp1251(QStringLiteral("ёЁ №"))), QStringLiteral("ёЁ №"));
    // A character with no Cp1251 form becomes one '?', even though the emoji takes two UTF-16
    // units.
    EXPECT_EQ(toCp1251(QStringLiteral("a😀b")), QByteArray("a?b"));
}

// renderSchema turns the host schema words into each engine's types, and a multi-column DROP into
// the form each engine takes.
TEST(SqlDialect, RendersHostSchemaWords)
{
    const QString create = QStringLiteral(
        "CREATE TABLE t_PIn1GzHistOPL (ID AUTOINCREMENT, idDocZakaz INTEGER DEFAULT 0 , "
        "DateOPL DATE, SummaOPL FLOAT DEFAULT 0 , PRIMARY KEY(ID));");
    // On SQLite AUTOINCREMENT becomes INTEGER and DATE becomes TIMESTAMP; on PostgreSQL
    // AUTOINCREMENT becomes SERIAL and FLOAT becomes DOUBLE PRECISION.
    const QStringList lite = SqlDialect(Engine::SQLite).renderSchema(create);
    ASSERT_EQ(lite.size(), 1);
    EXPECT_TRUE(lite[0].startsWith(QStringLiteral("CREATE TABLE t_PIn1GzHistOPL (ID INTEGER, ")));
    EXPECT_TRUE(lite[0].contains(QStringLiteral("DateOPL TIMESTAMP")));
    const QStringList pg = SqlDialect(Engine::PostgreSQL).renderSchema(create);
    EXPECT_TRUE(pg[0].contains(QStringLiteral("ID SERIAL")));
    EXPECT_TRUE(pg[0].contains(QStringLiteral("SummaOPL DOUBLE PRECISION")));

    const QString drop = QStringLiteral("ALTER TABLE t_PIn1Product DROP u2_z1, u2_usl ;");
    // SQLite gets one ALTER statement per dropped column; PostgreSQL gets a single statement with
    // a DROP COLUMN for each.
    EXPECT_EQ(SqlDialect(Engine::SQLite).renderSchema(drop),
              (QStringList{QStringLiteral("ALTER TABLE t_PIn1Product DROP COLUMN u2_z1;"),
                           QStringLiteral("ALTER TABLE t_PIn1Product DROP COLUMN u2_usl;")}));
    EXPECT_EQ(SqlDialect(Engine::PostgreSQL).renderSchema(drop),
              QStringList{QStringLiteral(
                  "ALTER TABLE t_PIn1Product DROP COLUMN u2_z1, DROP COLUMN u2_usl;")});
    // A statement with no schema words passes through unchanged.
    EXPECT_EQ(SqlDialect(Engine::SQLite).renderSchema(QStringLiteral("UPDATE t SET type_calc=0;")),
              QStringList{QStringLiteral("UPDATE t SET type_calc=0;")});
}

// Unreadable values read as the given default, and writing one key keeps every other key and
// section in the file.
TEST(SettingsFile, UnreadableValuesFallBackAndOtherKeysStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AplConf.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Host]\nWindow=maximized\n\n[ParamWork]\ngSelGroupID_KA=abc\ngSelGroupID_Tov=7\n"
                "[ParamWorkG]\ngDateFirstG=31.02.2026\ngDateEndG=15.03.2026\n");
    }
    SettingsFile s(path);
    // "abc" is not an integer, so the default 5 comes back.
    EXPECT_EQ(s.readInteger(QStringLiteral("ParamWork"), QStringLiteral("gSelGroupID_KA"), 5), 5);
    EXPECT_EQ(s.readInteger(QStringLiteral("ParamWork"), QStringLiteral("gSelGroupID_Tov"), 0), 7);
    const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
    // Day 31 does not exist in that month, so the default comes back.
    EXPECT_EQ(s.readDate(QStringLiteral("ParamWorkG"), QStringLiteral("gDateFirstG"), def), def);
    EXPECT_EQ(s.readDate(QStringLiteral("ParamWorkG"), QStringLiteral("gDateEndG"), def).date(),
              QDate(2026, 3, 15));
    // Rewrites the key that held "abc"; after flush the file must hold the new value and still
    // hold the Host section's Window key.
    s.writeInteger(QStringLiteral("ParamWork"), QStringLiteral("gSelGroupID_KA"), 3);
    ASSERT_TRUE(s.flush());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Window=maximized")));
    EXPECT_TRUE(text.contains(QStringLiteral("gSelGroupID_KA=3")));
}

// % matches any run of characters, including none, and _ exactly one. Case is ignored for Latin
// and Cyrillic letters, ё included. The escape character given, here '!', makes the next %
// literal.
TEST(JetLike, WildcardsAndCaseOfEveryAlphabet)
{
    const struct
    {
        const char16_t *pattern, *text;
        bool match;
    } cases[] = {
        {u"тка%", u"Ткань белая", true},
        {u"ТКАНЬ%", u"ткань", true},
        {u"%ЛАЙН%", u"Ткань Лайн белая", true},
        {u"_кань", u"Ткань", true},
        {u"_кань", u"кань", false},
        {u"ёж", u"ЁЖ", true},
        {u"Lamel%", u"lamella", true},
        {u"%a%b%c", u"xaybzc", true},
        {u"%a%b%c", u"xaybz", false},
        {u"", u"", true},
        {u"%", u"", true},
        {u"a", u"ab", false},
        {u"100!%", u"100%", true},
        {u"100!%", u"1000", false},
    };
    // The pattern must match the whole text: "a" does not match "ab", and "_кань" needs one
    // character before "кань".
    for (const auto &c : cases)
        EXPECT_EQ(jetLikeMatch(QStringView(c.pattern), QStringView(c.text), QChar('!')), c.match)
            << QString::fromUtf16(c.pattern).toStdString() << " / "
            << QString::fromUtf16(c.text).toStdString();
}
