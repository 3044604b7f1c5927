#include "support/ReadOnlyCopy.h"
#include "support/TestDatabase.h"

#include "platform/DatabaseFileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

using namespace vorlan;
using namespace vorlan::test;

namespace {

const QString kInsert = QStringLiteral("INSERT INTO tProbe (kod) VALUES (:pKod);");

void insert(Connection &db, int kod)
{
    Query q = db.query(kInsert);
    q.bindInt(QStringLiteral(":pKod"), kod);
    q.exec();
}

qint64 count(Connection &db)
{
    Query q = db.query(QStringLiteral("SELECT COUNT(*) FROM tProbe;"));
    q.exec();
    return q.next() ? q.toInt(0) : -1;
}

class ReadOnlyConnectionTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open(ShareMode::Shared);
        m_db->useWriteAheadLog();
        m_db->execute(QStringLiteral("CREATE TABLE tProbe (%1, kod INTEGER);")
                          .arg(m_db->dialect().autoIncrementKey()));
        insert(*m_db, 1);
    }
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
};

} // namespace

TEST_P(ReadOnlyConnectionTest, ReadsOneMomentLetsWritersOnAndRefusesWritesClearly)
{
    auto reader = m_database->openReadOnly();
    EXPECT_TRUE(reader->isReadOnly());
    EXPECT_TRUE(reader->readOnlyReason().isEmpty()) << "the database could be written";
    EXPECT_FALSE(m_db->isReadOnly());
    {
        // A read transaction holds no write lock: another desk writes meanwhile (a write lock
        // held here would keep it waiting until its busy timeout ran out), and the reader
        // goes on seeing the moment it started at.
        Transaction tx(*reader);
        EXPECT_EQ(count(*reader), 1);
        EXPECT_NO_THROW(insert(*m_db, 2));
        EXPECT_EQ(count(*reader), 1);
        tx.commit();
    }
    EXPECT_EQ(count(*reader), 2);

    // Inside a transaction and on its own, a write says what is wrong and changes nothing.
    for (const bool inTransaction : {true, false}) {
        try {
            std::optional<Transaction> tx;
            if (inTransaction)
                tx.emplace(*reader);
            insert(*reader, 3);
            ADD_FAILURE() << "a read-only connection wrote";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("База данных открыта только для чтения: ") + reader->displayName()))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(count(*m_db), 2);

    // Exclusive use is for writing at the start: a reader asking for it shares.
    Connection::OpenOptions options;
    options.target = m_database->target();
    options.requested = ShareMode::Exclusive;
    options.fallBackToShared = false;
    options.access = DbAccess::ReadOnly;
    auto exclusiveReader = Connection::open(options);
    EXPECT_FALSE(exclusiveReader->isExclusive());
    EXPECT_NO_THROW(insert(*m_db, 4));
}

// A server (or a role) that allows only reading: a desk that asked to write is refused, one
// that writes where it can is opened to read, and both say why.
TEST_P(ReadOnlyConnectionTest, AServerThatAllowsOnlyReadingIsOpenedToReadOrRefused)
{
    if (!m_database->isPostgres())
        GTEST_SKIP() << "a setting of the server";
    QUrl url(m_database->target());
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("options"),
                       QStringLiteral("-c default_transaction_read_only=on"));
    url.setQuery(query);
    Connection::OpenOptions options;
    options.target = url.toString();
    const QString why = QStringLiteral("сервер базы данных допускает только чтение");
    try {
        Connection::open(options);
        ADD_FAILURE() << "opened to write";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(why)) << e.message().toStdString();
    }
    options.access = DbAccess::Automatic;
    auto db = Connection::open(options);
    EXPECT_TRUE(db->isReadOnly());
    EXPECT_EQ(db->readOnlyReason(), why);
    EXPECT_EQ(count(*db), 1);
}

VORLAN_DB_TEST_SUITE(ReadOnlyConnectionTest);

// A WAL database copied where this process cannot write: the file read-only, its folder too,
// no -shm beside it that SQLite could read through.
TEST(ReadOnlyDatabaseFile, IsReadAsItIsAndNeverWritten)
{
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("source.db"));
    {
        auto db = Connection::open({source, ShareMode::Shared});
        db->useWriteAheadLog();
        db->execute(QStringLiteral("CREATE TABLE tProbe (ID INTEGER PRIMARY KEY, kod INTEGER);"));
        insert(*db, 1);
        insert(*db, 2);
    }
    ReadOnlyCopy copy(source);
    const QByteArray before = copy.contents();

    const ChildRun run = runUnprivileged([&] {
        auto fail = [](int code, const QString &what) {
            std::fprintf(stderr, "%s\n", what.toUtf8().constData());
            return code;
        };
        Connection::OpenOptions options;
        options.target = copy.path();
        options.mustExist = true;
        // Asked to write: refused at once, with the file and the reason.
        try {
            Connection::open(options);
            return fail(1, QStringLiteral("opened for writing"));
        } catch (const DbError &e) {
            if (!e.message().contains(copy.path())
                || !e.message().contains(
                    QStringLiteral("файл базы данных доступен только для чтения")))
                return fail(2, e.message());
        }
        // Asked to write where it can: opened to read, and says why; a desk's exclusive start
        // shares.
        for (const DbAccess access : {DbAccess::Automatic, DbAccess::ReadOnly}) {
            options.access = access;
            options.requested = ShareMode::Exclusive;
            try {
                auto db = Connection::open(options);
                if (!db->isReadOnly() || db->isExclusive()
                    || db->readOnlyReason()
                           != QStringLiteral("файл базы данных доступен только для чтения"))
                    return fail(3, db->readOnlyReason());
                Transaction tx(*db);
                if (count(*db) != 2)
                    return fail(4, QStringLiteral("rows: %1").arg(count(*db)));
                tx.commit();
                try {
                    insert(*db, 3);
                    return fail(5, QStringLiteral("wrote"));
                } catch (const DbError &e) {
                    if (e.message() != db->readOnlyMessage())
                        return fail(6, e.message());
                }
            } catch (const DbError &e) {
                return fail(7, e.message());
            }
        }
        return 0;
    });
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(copy.contents(), before);
    EXPECT_FALSE(QFileInfo::exists(copy.path() + QStringLiteral("-shm")));
}

TEST(ReadOnlyDatabaseFile, ImmutableOnlyWhereNobodyCanChangeIt)
{
    EXPECT_EQ(immutableDatabaseUri(QStringLiteral("/tmp/a b?#%.db")),
              QStringLiteral("file:///tmp/a%20b%3F%23%25.db?immutable=1"));

    struct Case
    {
        bool medium, file, folder, walChanges, immutable;
    } cases[] = {
        {true, false, false, false, true},  // a read-only medium
        {false, false, false, false, true}, // neither the file nor its folder writable
        {false, false, true, false, false}, // the folder could get a -shm
        {false, true, false, false, false}, // the file could be changed
        {false, false, false, true, false}, // the -wal holds what the file lacks
        {true, false, false, true, false},
    };
    for (const Case &c : cases) {
        DatabaseFileAccess a;
        a.mediumReadOnly = c.medium;
        a.fileWritable = c.file;
        a.folderWritable = c.folder;
        a.walHoldsChanges = c.walChanges;
        EXPECT_EQ(a.readableAsImmutable(), c.immutable)
            << c.medium << c.file << c.folder << c.walChanges;
        EXPECT_EQ(a.unwritableReason().isEmpty(), c.file && c.folder && !c.medium);
    }
}
