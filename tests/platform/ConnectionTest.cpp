/*
 * Runs one fixture against each database engine from testEngines() and checks Connection and Query
 * against a shared probe table. Each test's SetUp opens a fresh TestDatabase with the default
 * open(), creates tProbe and registers its names with SqlNames. The insert() and count() helpers
 * go through the same connection as the test body. The tests cover typed binding, nested
 * Transaction scopes, reuse and rebinding of Query objects, LIKE, text width limits, schema
 * listing, error contents, exclusive and shared use, the bounded statement cache, insert ids and
 * bindAll. The ConnectionOpen and ConnectionStatistics tests open their own connections, for bad
 * targets, PostgreSQL URL options and SQLite statistics.
 */
#include "support/TestDatabase.h"

#include "data/HostSchema.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

using namespace vorlan;
using namespace vorlan::test;

namespace {
// Parameterised by engine name, so every TEST_P body runs once per engine that
// INSTANTIATE_TEST_SUITE_P lists.
class ConnectionTest : public ::testing::TestWithParam<std::string>
{
protected:
    // Each test starts with a new database and only tProbe in it, so the ids, counts and table
    // lists the tests expect hold from a clean start.
    void SetUp() override
    {
        // Engines whose server is not configured are skipped rather than failed.
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        m_database = std::make_unique<TestDatabase>(GetParam());
        // The default open() is exclusive, which ExclusiveUseAgainstOtherConnections asserts
        // first; tests that open further connections must reset m_db before they can get in.
        m_db = m_database->open();
        // The key column and the Cena type come from the dialect, so the same text works on both
        // engines. Name is 50 wide, the width the length test pushes against.
        m_db->execute(QStringLiteral("CREATE TABLE tProbe (%1, kod INTEGER, Name VARCHAR(50), "
                                     "Cena %2, dt TIMESTAMP, fl BOOLEAN);")
                          .arg(m_db->dialect().autoIncrementKey(), m_db->dialect().doubleType()));
        // Registers tProbe with the spellings ID, Name and Cena;
        // ListsTablesAndColumnsAsTheModuleSpellsThem expects columnNames to give these exact
        // spellings back.
        SqlNames::add({QStringLiteral("tProbe"), QStringLiteral("ID"), QStringLiteral("Name"),
                       QStringLiteral("Cena")});
    }
    // Inserts one row and returns the id that execInsert reports for it. fl is set from the parity
    // of kod, so even kods store TRUE and odd ones FALSE.
    qint64 insert(int kod, const QString &name, double cena, const QDateTime &dt)
    {
        Query q = m_db->insertQuery(QStringLiteral("INSERT INTO tProbe (kod, Name, Cena, dt, fl) "
                                                   "VALUES (:pKod, :pName, :pCena, :pDt, :pFl);"));
        q.bindInt(QStringLiteral(":pKod"), kod).bindText(QStringLiteral(":pName"), name);
        q.bindDouble(QStringLiteral(":pCena"), cena).bindDateTime(QStringLiteral(":pDt"), dt);
        q.bindBool(QStringLiteral(":pFl"), kod % 2 == 0);
        return q.execInsert();
    }
    // Counts all rows of tProbe through a fresh query on the same connection, so it sees whatever
    // the open transaction has written.
    qint64 count()
    {
        Query q = m_db->query(QStringLiteral("SELECT COUNT(*) FROM tProbe;"));
        q.exec();
        q.next();
        return q.toInt(0);
    }
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
};
} // namespace

// Values that are easy to mangle go through bound parameters and must come back exactly: a quote,
// a semicolon, a comment marker and non-ASCII letters in the text, a double that is not a short
// decimal, and a timestamp with seconds.
TEST_P(ConnectionTest, TypedParametersRoundTrip)
{
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 30, 15));
    const QString tricky = QStringLiteral("O'Brien; DROP TABLE tProbe; -- «ёж»");
    // kod 1 is odd, so this row stores fl FALSE; kod 2 below stores TRUE.
    const qint64 first = insert(1, tricky, 0.1 + 0.2, when);
    const qint64 second = insert(2, QStringLiteral("B"), 1e-7, when.addDays(1));
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1) << "the id comes from the insert itself";

    // The bound value is the first row's timestamp, so only that row qualifies; the second row is
    // a day later.
    Query q = m_db->query(QStringLiteral("SELECT * FROM tProbe WHERE dt<=:pDt ORDER BY ID;"));
    q.bindDateTime(QStringLiteral(":pDt"), when);
    q.exec();
    ASSERT_TRUE(q.next());
    // The column is asked for as "name" while the table declares Name, so lookup by name must not
    // depend on case.
    EXPECT_EQ(q.toText(QStringLiteral("name")), tricky);
    // Exact equality, so the stored double must keep every bit of 0.1 + 0.2 and not a rounded
    // decimal.
    EXPECT_EQ(q.toDouble(QStringLiteral("Cena")), 0.1 + 0.2);
    EXPECT_EQ(q.toDateTime(QStringLiteral("dt")), when);
    EXPECT_FALSE(q.toBool(QStringLiteral("fl")));
    EXPECT_FALSE(q.next()) << "dates compare as dates";

    // Only the kod 2 row has fl TRUE, hence a count of 1.
    Query b = m_db->query(QStringLiteral("SELECT COUNT(*) FROM tProbe WHERE fl=TRUE;"));
    b.exec();
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.toInt(0), 1);
}

// A Transaction that goes out of scope without commit() undoes only what was written inside it.
// The outer commit still keeps the row written before the inner scope.
TEST_P(ConnectionTest, NestedTransactionsRollBackTheirOwnPart)
{
    {
        Transaction outer(*m_db);
        insert(1, QStringLiteral("kept"), 1, QDateTime::currentDateTime());
        {
            Transaction inner(*m_db);
            insert(2, QStringLiteral("undone"), 2, QDateTime::currentDateTime());
        } // not committed
        outer.commit();
    }
    // Only kod 1 remains; kod 2 was undone by the inner scope.
    EXPECT_EQ(count(), 1);
    {
        Transaction tx(*m_db);
        insert(3, QStringLiteral("lost"), 3, QDateTime::currentDateTime());
    }
    // The uncommitted top-level scope undid kod 3, so the count stays 1 and no transaction is left
    // open.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(m_db->transactionDepth(), 0);
}

// The inner query runs the same SQL text while the outer one is still stepping through its rows,
// so the two must not share one running statement.
TEST_P(ConnectionTest, SameStatementTwiceAtOnce)
{
    insert(1, QStringLiteral("a"), 1, QDateTime::currentDateTime());
    insert(2, QStringLiteral("b"), 2, QDateTime::currentDateTime());
    const QString sql = QStringLiteral("SELECT kod FROM tProbe ORDER BY kod;");
    Query outer = m_db->query(sql);
    outer.exec();
    int pairs = 0;
    while (outer.next()) {
        Query inner = m_db->query(sql);
        inner.exec();
        while (inner.next())
            ++pairs;
    }
    // Two outer rows times two inner rows give 4 pairs.
    EXPECT_EQ(pairs, 4);
}

// Rebinding and calling exec() again restarts a Query, even when its previous result was only
// partly read.
TEST_P(ConnectionTest, OneQueryRunsAgainWithNewValues)
{
    for (int kod = 1; kod <= 3; ++kod)
        insert(kod, QStringLiteral("n%1").arg(kod), kod * 1.5, QDateTime::currentDateTime());
    Query q = m_db->query(QStringLiteral("SELECT kod FROM tProbe WHERE kod>=:pKod ORDER BY kod;"));
    q.bindInt(QStringLiteral(":pKod"), 1).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), 1); // left half-read
    // With 3 bound, only kod 3 passes kod>=3, so there is one row and then the end.
    q.bindInt(QStringLiteral(":pKod"), 3).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), 3);
    EXPECT_FALSE(q.next());
    // A typed NULL is accepted as a value; the comparison yields no rows.
    q.bindNull(QStringLiteral(":pKod"), vorlan::ParamType::Integer).exec();
    EXPECT_FALSE(q.next()) << "nothing is >= NULL";
    // Binding a name that the statement does not contain throws at bind time.
    EXPECT_THROW(q.bindInt(QStringLiteral(":pMissing"), 1), DbError);
}

// LIKE matches regardless of letter case for Cyrillic as well as Latin text, and keeps % and _ as
// wildcards. The pattern is the bound prefix followed by '%'.
TEST_P(ConnectionTest, LikeIgnoresTheCaseOfEveryAlphabet)
{
    insert(1, QStringLiteral("Ткань Лайн белая"), 1, QDateTime::currentDateTime());
    insert(2, QStringLiteral("Lamella"), 1, QDateTime::currentDateTime());
    const QString sql
        = QStringLiteral("SELECT COUNT(*) FROM tProbe WHERE Name LIKE :pFind || '%';");
    const struct
    {
        const char *prefix;
        int count;
    } cases[] = {
        {"ткань", 1}, {"ТКАНЬ ЛАЙН", 1}, {"LAM", 1}, {"", 2}, {"Ткань белая", 0}, {"_a", 1},
    };
    // "" becomes the pattern '%' and matches both rows. "Ткань белая" is not a prefix of the
    // stored text, so it matches none. In "_a" the _ takes L and a then matches in Lamella, while
    // the Cyrillic row has a different second letter.
    for (const auto &c : cases) {
        Query q = m_db->query(sql);
        q.bindText(QStringLiteral(":pFind"), QString::fromUtf8(c.prefix)).exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.toInt(0), c.count) << c.prefix;
    }
}

// Checks the Name width of 50 on SQLite and PostgreSQL the same way: the limit counts characters,
// and refusals carry one fixed message.
TEST_P(ConnectionTest, TextLongerThanItsColumnIsRefusedAlikeOnBothEngines)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString letters = QString(49, QLatin1Char('a'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The exact message every refusal must carry; it names the table, the column and the limit.
    const QString refused = QStringLiteral("Текст длиннее поля tProbe.Name: не более 50 символов");
    // 50 characters in 51 UTF-16 units fit; blanks beyond the width are cut, as PostgreSQL
    // does; anything else beyond it is refused, on SQLite as on PostgreSQL.
    const qint64 whole = insert(1, letters + emoji, 1, now);
    const qint64 blanks = insert(2, letters + QStringLiteral("b   "), 1, now);
    // Both texts are 51 characters: 49 letters, the emoji and c, or 49 letters, b and c.
    for (const QString &tooLong : {letters + emoji + QLatin1Char('c'), letters + "bc"}) {
        try {
            insert(3, tooLong, 1, now);
            ADD_FAILURE() << "a text of 51 characters went into a column of 50";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message(), refused);
        }
    }
    // Only the two accepted rows were stored; the refused inserts added nothing.
    EXPECT_EQ(count(), 2);
    Query update = m_db->query(QStringLiteral("UPDATE tProbe SET Name=:pName WHERE ID=:pID;"));
    update.bindInt(QStringLiteral(":pID"), whole);
    // The 52-character value is refused by bindText itself, before exec, because it is bound as a
    // value written to Name.
    EXPECT_THROW(update.bindText(QStringLiteral(":pName"), letters + "bcd"), DbError);
    // Comparing with a longer text is no write.
    Query find
        = m_db->query(QStringLiteral("SELECT Name FROM tProbe WHERE Name<>:pName ORDER BY ID;"));
    // A 98-character value is only compared, so binding it is accepted.
    find.bindText(QStringLiteral(":pName"), letters + letters);
    find.exec();
    ASSERT_TRUE(find.next());
    EXPECT_EQ(find.toText(0), letters + emoji);
    ASSERT_TRUE(find.next());
    // The blanks row comes back as 50 characters with its trailing spaces cut.
    EXPECT_EQ(find.toText(0), letters + QLatin1Char('b'));
    EXPECT_GT(blanks, whole);
}

// tableNames and columnNames return names in the spellings registered in SetUp and columns in
// declaration order. An unknown name, including one that carries SQL, gives an empty list.
TEST_P(ConnectionTest, ListsTablesAndColumnsAsTheModuleSpellsThem)
{
    EXPECT_EQ(m_db->tableNames(), QStringList{QStringLiteral("tProbe")});
    EXPECT_EQ(m_db->columnNames(QStringLiteral("tProbe")),
              (QStringList{"ID", "kod", "Name", "Cena", "dt", "fl"}));
    EXPECT_TRUE(m_db->columnNames(QStringLiteral("tMissing")).isEmpty());
    EXPECT_TRUE(m_db->columnNames(QStringLiteral("x); DROP TABLE tProbe;--")).isEmpty());
}

// A failing statement throws a DbError with a non-empty message and the SQL text it was running.
TEST_P(ConnectionTest, ErrorsCarryTheStatement)
{
    try {
        m_db->query(QStringLiteral("SELECT nope FROM tProbe;")).exec();
        FAIL() << "expected an error";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_TRUE(e.sql().contains(QStringLiteral("nope")));
    }
}

// Exclusive and shared opens shut each other out, in the way the steps below trace.
TEST_P(ConnectionTest, ExclusiveUseAgainstOtherConnections)
{
    ASSERT_TRUE(m_db->isExclusive());
    // A second exclusive request falls back to shared use; refused outright without fallback.
    EXPECT_THROW(m_database->open(ShareMode::Exclusive, false), DbError);
    // While m_db holds exclusive use, even a shared open is refused.
    EXPECT_THROW(m_database->open(ShareMode::Shared), DbError)
        << "an exclusive holder keeps everyone else out";
    m_db.reset();
    auto shared = m_database->open(ShareMode::Shared);
    EXPECT_FALSE(shared->isExclusive());
    // With a shared holder present, an exclusive request with the default fallback opens but not
    // exclusively.
    auto second = m_database->open(ShareMode::Exclusive);
    EXPECT_FALSE(second->isExclusive()) << "a shared holder means no exclusive use";
    shared.reset();
    second.reset();
    // With no holder left, the exclusive request succeeds again.
    EXPECT_TRUE(m_database->open(ShareMode::Exclusive)->isExclusive());
}

// A command that starts the moment the one before it ended finds the database free.
TEST_P(ConnectionTest, AClosedConnectionGivesItsUseBackAtOnce)
{
    // Closing the fixture's exclusive connection first leaves the database free for the loop.
    m_db.reset();
    // Thirty quick rounds of close then reopen; any release that lagged behind reset() would make
    // an exclusive open without fallback fail in some round.
    for (int round = 0; round < 30; ++round) {
        auto exclusive = m_database->open(ShareMode::Exclusive, false);
        ASSERT_TRUE(exclusive->isExclusive()) << "round " << round;
        exclusive.reset();
        auto shared = m_database->open(ShareMode::Shared);
        shared.reset();
    }
}

// The statement cache is keyed by SQL text and evicts the least recently used entry once its limit
// is reached.
TEST_P(ConnectionTest, StatementCacheKeepsTheMostRecentlyUsedWithinItsBound)
{
    m_db->setStatementCacheLimit(3);
    auto probe = [this](int kod) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM tProbe WHERE kod=%1;").arg(kod);
        Query q = m_db->query(sql);
        q.exec();
        EXPECT_TRUE(q.next());
        return sql;
    };
    // Each kod gives a distinct SQL text, so a, b and c fill the cache of 3.
    const QString a = probe(1), b = probe(2), c = probe(3);
    EXPECT_EQ(m_db->statementCacheSize(), 3);
    probe(1); // used again: b is now the oldest
    // Adding d evicts b, the oldest after a was used again, and leaves a, c and d.
    const QString d = probe(4);
    EXPECT_EQ(m_db->statementCacheSize(), 3);
    EXPECT_TRUE(m_db->isStatementCached(a));
    EXPECT_FALSE(m_db->isStatementCached(b));
    EXPECT_TRUE(m_db->isStatementCached(c));
    EXPECT_TRUE(m_db->isStatementCached(d));

    for (int kod = 10; kod < 200; ++kod)
        probe(kod);
    EXPECT_EQ(m_db->statementCacheSize(), 3) << "distinct texts never grow it past its bound";
    // Lowering the limit trims the cache at once, without waiting for the next query.
    m_db->setStatementCacheLimit(1);
    EXPECT_EQ(m_db->statementCacheSize(), 1);
}

// A Query keeps working after its statement leaves the cache, whether by eviction or by a schema
// statement clearing it.
TEST_P(ConnectionTest, StatementEvictedWhileInUseKeepsWorking)
{
    for (int kod = 1; kod <= 3; ++kod)
        insert(kod, QStringLiteral("n%1").arg(kod), kod, QDateTime::currentDateTime());
    // With room for 2, the count() text and the other query's text are enough to push out outer's
    // statement.
    m_db->setStatementCacheLimit(2);
    const QString sql = QStringLiteral("SELECT kod FROM tProbe WHERE kod>=:pKod ORDER BY kod;");
    Query outer = m_db->query(sql);
    outer.bindInt(QStringLiteral(":pKod"), 1).exec();
    QList<qint64> seen;
    while (outer.next()) {
        seen << outer.toInt(0);
        for (int i = 0; i < 3; ++i) // pushes the running statement out of the cache
            EXPECT_EQ(count(), 3);
        Query other = m_db->query(QStringLiteral("SELECT Name FROM tProbe WHERE kod=:pKod;"));
        other.bindInt(QStringLiteral(":pKod"), seen.last()).exec();
        ASSERT_TRUE(other.next());
        EXPECT_EQ(other.toText(0), QStringLiteral("n%1").arg(seen.last()));
    }
    // All three rows were read despite the statements run between the steps.
    EXPECT_EQ(seen, (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(m_db->isStatementCached(sql));
    outer.bindInt(QStringLiteral(":pKod"), 3).exec(); // runs again after it left the cache
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.toInt(0), 3);
    // Ends outer's use of its result before the next part reuses the same SQL text.
    outer.finish();

    // Cleared while in use (a schema statement clears the cache) works the same way.
    Query live = m_db->query(sql);
    live.bindInt(QStringLiteral(":pKod"), 2).exec();
    ASSERT_TRUE(live.next());
    // executeSchema takes the host schema words, here AUTOINCREMENT, which the dialect renders for
    // each engine.
    m_db->executeSchema(QStringLiteral("CREATE TABLE tOther (ID AUTOINCREMENT, PRIMARY KEY(ID));"));
    EXPECT_EQ(m_db->statementCacheSize(), 0);
    // The cleared statement still delivers the row after kod 2.
    ASSERT_TRUE(live.next());
    EXPECT_EQ(live.toInt(0), 3);
}

// execInsert gives 0 when the statement added no row, and rowsAffected counts only the last
// statement run.
TEST_P(ConnectionTest, InsertThatAddsNothingGivesNoId)
{
    const qint64 first = insert(1, QStringLiteral("a"), 1, QDateTime::currentDateTime());
    ASSERT_GT(first, 0);
    const QString copy = QStringLiteral("INSERT INTO tProbe (kod, Name) SELECT kod + 100, Name "
                                        "FROM tProbe WHERE kod=:pKod;");
    Query none = m_db->insertQuery(copy);
    // No row has kod 99, so the INSERT ... SELECT copies nothing.
    none.bindInt(QStringLiteral(":pKod"), 99);
    EXPECT_EQ(none.execInsert(), 0) << "not the previous insert's ID";
    EXPECT_EQ(none.rowsAffected(), 0);
    none.bindInt(QStringLiteral(":pKod"), 1);
    // kod 1 matches one row, which is copied as kod 101 under a new id above first.
    const qint64 copied = none.execInsert();
    EXPECT_GT(copied, first);
    EXPECT_EQ(none.rowsAffected(), 1);
    none.finish();

    // A statement that changes nothing does not report the changes of the one before it.
    Query read = m_db->query(QStringLiteral("SELECT kod FROM tProbe WHERE kod<0;"));
    read.exec();
    EXPECT_EQ(read.rowsAffected(), 0);
    Query update = m_db->query(QStringLiteral("UPDATE tProbe SET Cena=2 WHERE kod<0;"));
    update.exec();
    EXPECT_EQ(update.rowsAffected(), 0);
    // The first row plus its one copy; the statements that changed nothing added nothing.
    EXPECT_EQ(count(), 2);
}

// bindAll picks the bind method from each QVariant's type; the three inserts cover plain values,
// other numeric and date types, and typed nulls.
TEST_P(ConnectionTest, BindAllBindsByTheValueType)
{
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 30, 15));
    const QString sql = QStringLiteral("INSERT INTO tProbe (kod, Name, Cena, dt, fl) "
                                       "VALUES (:pKod, :pName, :pCena, :pDt, :pFl);");
    m_db->query(sql)
        .bindAll({{QStringLiteral(":pKod"), int(7)},
                  {QStringLiteral(":pName"), QStringLiteral("Ламель «А»")},
                  {QStringLiteral(":pCena"), 2.5},
                  {QStringLiteral(":pDt"), when},
                  {QStringLiteral(":pFl"), true}})
        .exec();
    // A qint64 that fits an int, a null QString, a float, and a QDate in place of a QDateTime.
    m_db->query(sql)
        .bindAll({{QStringLiteral(":pKod"), qint64(-2000000000)},
                  {QStringLiteral(":pName"), QVariant(QMetaType(QMetaType::QString))},
                  {QStringLiteral(":pCena"), float(0.5)},
                  {QStringLiteral(":pDt"), QDate(2026, 3, 6)},
                  {QStringLiteral(":pFl"), false}})
        .exec();
    // Each typed null QVariant stores NULL in its column.
    m_db->query(sql)
        .bindAll({{QStringLiteral(":pKod"), QVariant(QMetaType(QMetaType::Int))},
                  {QStringLiteral(":pName"), QStringLiteral("n")},
                  {QStringLiteral(":pCena"), QVariant(QMetaType(QMetaType::Double))},
                  {QStringLiteral(":pDt"), QVariant(QMetaType(QMetaType::QDateTime))},
                  {QStringLiteral(":pFl"), QVariant(QMetaType(QMetaType::Bool))}})
        .exec();

    Query q
        = m_db->query(QStringLiteral("SELECT kod, Name, Cena, dt, fl FROM tProbe ORDER BY ID;"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), 7);
    EXPECT_EQ(q.toText(1), QStringLiteral("Ламель «А»"));
    EXPECT_EQ(q.toDouble(2), 2.5);
    EXPECT_EQ(q.toDateTime(3), when);
    EXPECT_TRUE(q.toBool(4));
    ASSERT_TRUE(q.next());
    // The qint64 comes back intact.
    EXPECT_EQ(q.toInt(0), -2000000000);
    EXPECT_TRUE(q.isNull(1));
    // 0.5 is exact in float and double, so equality holds.
    EXPECT_EQ(q.toDouble(2), 0.5);
    // The QDate was stored as a timestamp at midnight.
    EXPECT_EQ(q.toDateTime(3), QDateTime(QDate(2026, 3, 6), QTime(0, 0)));
    EXPECT_FALSE(q.toBool(4));
    // false is stored as a value, not as NULL.
    EXPECT_FALSE(q.isNull(4));
    ASSERT_TRUE(q.next());
    for (int column : {0, 2, 3, 4})
        EXPECT_TRUE(q.isNull(column)) << column;
    q.finish();

    // Selected by a bound value of each type, so the stored forms compare as they should.
    Query find = m_db->query(QStringLiteral("SELECT COUNT(*) FROM tProbe WHERE kod=:pKod AND "
                                            "Cena=:pCena AND dt=:pDt AND fl=:pFl;"));
    // A qint64 7 finds the int row, and 2.5, the timestamp and true match their stored forms, so
    // only the first row counts.
    find.bindAll({{QStringLiteral(":pKod"), qint64(7)},
                  {QStringLiteral(":pCena"), 2.5},
                  {QStringLiteral(":pDt"), when},
                  {QStringLiteral(":pFl"), true}})
        .exec();
    ASSERT_TRUE(find.next());
    EXPECT_EQ(find.toInt(0), 1);
    find.finish();

    // Byte arrays, string lists, times of day and an invalid QVariant with no type are refused by
    // bindAll itself.
    for (const QVariant &unsupported :
         {QVariant(QByteArray("raw")), QVariant(QStringList{QStringLiteral("a")}),
          QVariant(QTime(10, 0)), QVariant()}) {
        Query bad = m_db->query(sql);
        EXPECT_THROW(bad.bindAll({{QStringLiteral(":pName"), unsupported}}), DbError)
            << unsupported.typeName();
    }
}

// Creates one instance of ConnectionTest per engine from testEngines(), each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ConnectionTest, ::testing::ValuesIn(testEngines()), engineName);

// A target that is missing, not a database or an unreachable server makes Connection::open throw,
// and a file on disk is neither created nor changed.
TEST(ConnectionOpen, BadTargetsAreRefusedWithoutWriting)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_THROW(Connection::open({missing, ShareMode::Shared, true, true}), DbError);
    // The failed open did not create the file.
    EXPECT_FALSE(QFile::exists(missing));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("these are not the tables you are looking for");
    f.close();
    EXPECT_THROW(Connection::open({text, ShareMode::Shared}), DbError);
    // 44 is the length of the text written above, so the failed open wrote nothing to the file.
    EXPECT_EQ(QFile(text).size(), 44);
    // Port 1 on the local host has no server to answer, so the connection fails.
    EXPECT_THROW(Connection::open(
                     {QStringLiteral("postgresql://nobody@127.0.0.1:1/none"), ShareMode::Shared}),
                 DbError);
}

// The options of a PostgreSQL URL reach libpq quoted: a value cannot bring keywords of its own.
TEST(ConnectionOpen, PostgresUrlOptionsCannotOpenAnotherDatabase)
{
    // Needs a server named by VORLAN_TEST_PG.
    if (!engineAvailable("postgresql"))
        GTEST_SKIP() << "VORLAN_TEST_PG is not set";
    const TestDatabase database("postgresql");
    const QString server = qEnvironmentVariable("VORLAN_TEST_PG");
    const struct
    {
        const char *option;
        const char *applicationName;
    } cases[] = {
        {"application_name=x%20dbname=other", "x dbname=other"},
        {"application_name=it's%5C%20x", "it's\\ x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        // Each option is appended to the target as one more query item.
        auto db = Connection::open(
            {database.target() + QLatin1Char('&') + QLatin1String(c.option), ShareMode::Shared});
        Query q = db->query(
            QStringLiteral("SELECT current_database(), current_setting('application_name');"));
        q.exec();
        ASSERT_TRUE(q.next());
        // The database in use is still the one in the server URL's path, after its leading slash
        // is removed.
        EXPECT_EQ(q.toText(0), QUrl(server).path().mid(1));
        EXPECT_EQ(q.toText(1), QString::fromUtf8(c.applicationName));
    }
    // A value containing ';' makes open throw.
    EXPECT_THROW(Connection::open({database.target() + QStringLiteral("&application_name=a;b"),
                                   ShareMode::Shared}),
                 DbError);
}

// A schema query item naming a schema that does not exist is refused in both share modes, with a
// message that starts with a fixed text.
TEST(ConnectionOpen, MissingPostgresSchemaIsReportedAsMissing)
{
    if (!engineAvailable("postgresql"))
        GTEST_SKIP() << "VORLAN_TEST_PG is not set";
    QUrl url(qEnvironmentVariable("VORLAN_TEST_PG"));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("schema"), QStringLiteral("nope"));
    url.setQuery(query);
    for (const ShareMode mode : {ShareMode::Shared, ShareMode::Exclusive}) {
        try {
            Connection::open({url.toString(), mode});
            ADD_FAILURE() << "a schema that does not exist was opened";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Схема nope не найдена")))
                << e.message().toStdString();
        }
    }
}

// SQLite plans by rules of thumb until the database has statistics, and nothing but the
// program gathers them: a connection that wrote leaves them for the tables its statements
// looked rows up in; one that only read leaves the database as it found it.
TEST(ConnectionStatistics, AConnectionThatWroteLeavesStatisticsWhenItCloses)
{
    TestDatabase database("sqlite");
    // Thirty lookups of document 1, one per line number, each by id_doc and id_line; the
    // ix_rows_line index covers this pair.
    const auto lookUpEveryLine = [](Connection &db) {
        for (int line = 1; line <= 30; ++line) {
            Query q = db.query(QStringLiteral("SELECT SUM(summa) FROM tRows WHERE ((id_doc=:pDoc) "
                                              "AND (id_line=:pLine));"));
            q.bindInt(QStringLiteral(":pDoc"), 1).bindInt(QStringLiteral(":pLine"), line).exec();
            q.next();
        }
    };
    // Reads through a read-only connection and gives an empty string when sqlite_stat1 does not
    // exist, "no row" when it has no row for ix_rows_line, and otherwise that row's stat text.
    const auto statistics = [&] {
        auto db = database.openReadOnly();
        Query q = db->query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                           "name='sqlite_stat1';"));
        q.exec();
        q.next();
        if (q.toInt(0) == 0)
            return QString();
        q.finish();
        Query stat = db->query(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE "
                                              "idx='ix_rows_line';"));
        stat.exec();
        return stat.next() ? stat.toText(0) : QStringLiteral("no row");
    };
    {
        // This connection only creates the schema; none of its statements look up rows, so it
        // leaves no statistics.
        auto db = database.open();
        db->execute(QStringLiteral("CREATE TABLE tRows (ID INTEGER PRIMARY KEY, id_doc INTEGER, "
                                   "id_line INTEGER, summa REAL);"));
        db->execute(QStringLiteral("CREATE INDEX ix_rows_doc ON tRows (id_doc);"));
        db->execute(QStringLiteral("CREATE INDEX ix_rows_line ON tRows (id_doc, id_line);"));
    }
    {
        auto reader = database.open(ShareMode::Shared);
        lookUpEveryLine(*reader);
    }
    {
        auto readOnly = database.openReadOnly();
        lookUpEveryLine(*readOnly);
    }
    EXPECT_EQ(statistics(), QString()) << "only a connection that wrote gathers them";

    {
        auto db = database.open();
        Transaction tx(*db);
        for (int row = 0; row < 300; ++row) {
            Query q = db->query(QStringLiteral("INSERT INTO tRows (id_doc, id_line, summa) VALUES "
                                               "(1, :pLine, 1.5);"));
            q.bindInt(QStringLiteral(":pLine"), row % 30 + 1).exec();
        }
        // The lookups run on the writing connection, so its close leaves statistics for tRows.
        lookUpEveryLine(*db);
        tx.commit();
    }
    // Rows of the table, rows per order, rows per line of an order.
    EXPECT_EQ(statistics(), QStringLiteral("300 300 10"));
}
