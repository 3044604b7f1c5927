// Several desks on one database: record locks whose desk is gone, numbers two desks take at
// the same moment, and the exclusive start that lets the other desks in afterwards.

#include "support/TestDatabase.h"

#include "platform/ProcessIdentity.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <thread>

using namespace vorlan;
using namespace vorlan::test;

namespace {
class SeveralDesksTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Every desk opens the database shared; the set-up's exclusive connection goes.
        m_services.reset();
        m_db.reset();
        m_db = desk();
        m_services = std::make_unique<DataServices>(*m_db);
    }

    std::unique_ptr<Connection> desk(ShareMode mode = ShareMode::Shared) const
    {
        // The server may still be letting go of the set-up's session.
        for (int attempt = 0;; ++attempt) {
            try {
                return m_database->open(mode, false);
            } catch (const DbError &) {
                if (attempt >= 100)
                    throw;
                QThread::msleep(50);
            }
        }
    }
    int lockRows()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")).toInt();
    }
    int holderRows()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzLockHolder;")).toInt();
    }
    // A second program holding goods item `id`, as a desk of this machine would.
    void startHolder(QProcess &holder, qint64 id)
    {
        holder.start(QStringLiteral(VORLAN_LOCK_RACER),
                     {m_database->target(), QStringLiteral("--release-on-signals")});
        ASSERT_TRUE(holder.waitForStarted());
        ASSERT_EQ(line(holder), QByteArray("ready"));
        holder.write(QByteArray::number(id) + '\n');
        ASSERT_EQ(line(holder), QByteArray("1"));
    }
    // PostgreSQL lets a session's names go when the server has seen its desk gone, a moment
    // after the connection broke.
    bool freeSoon(int element, int kind, qint64 id)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (!services().IsBlocked(element, kind, id))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    static QByteArray line(QProcess &p)
    {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(30000))
                return p.readAllStandardError();
        return p.readLine().trimmed();
    }
};
} // namespace

TEST_P(SeveralDesksTest, ALockRowCountsWhileItsDeskIsThere)
{
    auto other = desk();
    {
        DataServices services(*other);
        ASSERT_TRUE(services.TryBlocking(LockDocument, DocOrder, 7));
    }
    EXPECT_TRUE(services().IsBlocked(LockDocument, DocOrder, 7));
    EXPECT_FALSE(services().TryBlocking(LockDocument, DocOrder, 7));

    other.reset(); // the desk ends without closing its window: its row stays
    EXPECT_EQ(lockRows(), 1);
    if (m_database->isPostgres()) {
        // The server knows the desk is gone: the record is free and the row is taken over.
        EXPECT_TRUE(freeSoon(LockDocument, DocOrder, 7));
        EXPECT_TRUE(services().TryBlocking(LockDocument, DocOrder, 7));
        EXPECT_EQ(lockRows(), 1);
        auto third = desk();
        DataServices services3(*third);
        EXPECT_TRUE(services3.IsBlocked(LockDocument, DocOrder, 7)) << "the new holder counts";
        EXPECT_FALSE(services3.TryBlocking(LockDocument, DocOrder, 7));
        services().SetBlocking(LockDocument, DocOrder, 7, false);
        EXPECT_TRUE(services3.TryBlocking(LockDocument, DocOrder, 7));
        services3.SetBlocking(LockDocument, DocOrder, 7, false);
        EXPECT_EQ(lockRows(), 0);
    } else {
        // One file, no server to ask: the row counts until a desk starts exclusively.
        EXPECT_TRUE(services().IsBlocked(LockDocument, DocOrder, 7));
        EXPECT_EQ(services().ClearBlocking(), 0) << "a shared desk clears nothing";
        m_services.reset();
        m_db.reset();
        auto alone = desk(ShareMode::Exclusive);
        DataServices services(*alone);
        EXPECT_EQ(services.ClearBlocking(), 1);
        EXPECT_FALSE(services.IsBlocked(LockDocument, DocOrder, 7));
    }
}

// A program stopped by a signal gives its locks back before it ends; one killed outright leaves
// its rows, and on SQLite the next desk of the machine sees that the process is gone, frees
// the record and says so (PostgreSQL sees the session gone).
TEST_P(SeveralDesksTest, ALockOfAProgramThatEndedIsGivenBackOrFreedAtOnce)
{
    QStringList notices;
    services().setNoticeSink([&](const QString &t) { notices << t; });
    {
        QProcess holder;
        startHolder(holder, 7);
        EXPECT_TRUE(services().IsBlocked(LockCatalogueElement, KindGoods, 7));
        ::kill(pid_t(holder.processId()), SIGTERM);
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_EQ(holder.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(holder.exitCode(), 128 + SIGTERM);
        const QByteArray said = holder.readAllStandardError();
        EXPECT_TRUE(said.contains("снято блокировок: 1")) << said.toStdString();
        EXPECT_EQ(lockRows(), 0);
        EXPECT_EQ(holderRows(), 0);
    }
    {
        QProcess holder;
        startHolder(holder, 8);
        const qint64 pid = holder.processId();
        holder.kill();
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_EQ(lockRows(), 1) << "a killed program gives nothing back";
        EXPECT_TRUE(freeSoon(LockCatalogueElement, KindGoods, 8));
        EXPECT_TRUE(services().TryBlocking(LockCatalogueElement, KindGoods, 8));
        EXPECT_EQ(lockRows(), 1);
        EXPECT_EQ(holderRows(), 1) << "the holder is now this desk";
        if (!m_database->isPostgres()) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices.first().startsWith(
                QStringLiteral("Снята блокировка товара (ID 8), оставленная программой, которая "
                               "уже не работает (процесс %1")
                    .arg(pid)))
                << notices.first().toStdString();
        }
    }
}

// A desk that cannot free a lock says who holds it and how it is freed.
TEST_P(SeveralDesksTest, ALockHeldElsewhereNamesItsHolderAndTheRemedy)
{
    auto other = desk();
    DataServices otherDesk(*other, 3);
    ASSERT_TRUE(otherDesk.TryBlocking(LockDocument, DocOrder, 5));
    // Another window of this program: nothing more to say than that.
    EXPECT_TRUE(services().DescribeLock(LockDocument, DocOrder, 5).isEmpty());

    // Another program of this machine that is running.
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    const qint64 pid = running.processId();
    auto holder = db().query(QStringLiteral(
        "UPDATE t_PIn1GzLockHolder SET process_id=:pPid, process_start=:pStart;"));
    holder.bindInt(QStringLiteral(":pPid"), pid)
        .bindText(QStringLiteral(":pStart"), ProcessIdentity::startOf(pid))
        .exec();
    holder.finish();
    EXPECT_TRUE(services().DescribeLock(LockDocument, DocOrder, 5)
                    .startsWith(QStringLiteral("программой на этом компьютере: процесс %1, "
                                               "пользователь %2, с ")
                                    .arg(pid)
                                    .arg(ProcessIdentity::current().login)))
        << services().DescribeLock(LockDocument, DocOrder, 5).toStdString();
    EXPECT_FALSE(services().TryBlocking(LockDocument, DocOrder, 5));
    running.kill();
    running.waitForFinished();

    // The same lock as another machine's: it is never freed from here, whatever its process.
    db().query(QStringLiteral("UPDATE t_PIn1GzLockHolder SET host_name='desk-2', "
                              "login_name='olga', process_id=999999999;"))
        .exec();
    const std::optional<LockHolder> h = services().LockHolderOf(LockDocument, DocOrder, 5);
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->thisHost);
    EXPECT_EQ(h->userId, 3);
    EXPECT_TRUE(services().IsBlocked(LockDocument, DocOrder, 5));
    EXPECT_FALSE(services().TryBlocking(LockDocument, DocOrder, 5));
    const QString described = services().DescribeLock(LockDocument, DocOrder, 5);
    EXPECT_TRUE(described.startsWith(QStringLiteral("на компьютере desk-2, пользователь olga, с ")));
    EXPECT_TRUE(described.endsWith(QStringLiteral("; если программа там уже не работает, "
                                                  "блокировку снимет монопольный запуск программы")));

    // A row an older desk took has no holder: the remedy alone.
    db().query(QStringLiteral("DELETE FROM t_PIn1GzLockHolder;")).exec();
    EXPECT_EQ(services().DescribeLock(LockDocument, DocOrder, 5),
              QStringLiteral("кем — неизвестно; если окно уже закрыто, блокировку снимет "
                             "монопольный запуск программы"));
    otherDesk.SetBlocking(LockDocument, DocOrder, 5, false);
    EXPECT_EQ(lockRows(), 0);
}

TEST_P(SeveralDesksTest, ALockTakenInACommandThatIsUndoneIsFreeForTheOtherDesk)
{
    {
        Transaction command(db());
        ASSERT_TRUE(services().TryBlocking(LockCatalogueElement, KindGoods, 3));
    } // rolled back
    auto other = desk();
    DataServices services2(*other);
    EXPECT_FALSE(services2.IsBlocked(LockCatalogueElement, KindGoods, 3));
    EXPECT_TRUE(services2.TryBlocking(LockCatalogueElement, KindGoods, 3));
    EXPECT_TRUE(services().IsBlocked(LockCatalogueElement, KindGoods, 3));
    // A lock given back is free at once for the other desk.
    services2.SetBlocking(LockCatalogueElement, KindGoods, 3, false);
    EXPECT_TRUE(services().TryBlocking(LockCatalogueElement, KindGoods, 3));
}

// One desk has numbered a new document and not yet committed it; the other desk numbering a
// document of the same kind meanwhile waits and gets the next number, not the same one.
TEST_P(SeveralDesksTest, TwoDesksNumberingAtOnceNeverGetTheSameNumber)
{
    const struct
    {
        const char *table;
        int kind;
        bool document;
    } kinds[] = {{"t_PIn1GzDocZakaz", DocOrder, true},
                 {"tDocRaschod", DocSale, true},
                 {"tTovar", KindGoods, false},
                 {"tKontra", KindCounterparties, false}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.table);
        const QString column = k.document ? QStringLiteral("numdoc") : QStringLiteral("kod");
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (:pN);")
                                   .arg(QLatin1String(k.table), column);
        auto next = [&](DataServices &s) {
            return k.document ? s.NextDocNumber(k.kind) : s.NextCode(k.kind);
        };
        qint64 first = 0;
        qint64 second = 0;
        {
            Transaction tx(db());
            first = next(services());
            std::thread other([&] {
                auto c = desk();
                DataServices s(*c);
                Transaction tx2(*c);
                second = next(s);
                Query q = c->query(insert);
                q.bindInt(QStringLiteral(":pN"), second);
                q.exec();
                q.finish();
                tx2.commit();
            });
            QThread::msleep(300); // the other desk is at its number by now
            Query q = db().query(insert);
            q.bindInt(QStringLiteral(":pN"), first);
            q.exec();
            q.finish();
            tx.commit();
            other.join();
        }
        EXPECT_EQ(second, first + 1);
    }
}

TEST_P(SeveralDesksTest, AnExclusiveStartLetsTheOtherDesksInAfterwards)
{
    m_services.reset();
    m_db.reset();
    auto first = desk(ShareMode::Exclusive);
    EXPECT_TRUE(first->isExclusive());
    EXPECT_THROW(m_database->open(ShareMode::Shared, false), DbError);
    first->shareAfterStart();
    EXPECT_FALSE(first->isExclusive());
    auto second = m_database->open(ShareMode::Shared, false);
    EXPECT_THROW(m_database->open(ShareMode::Exclusive, false), DbError)
        << "the first desk still works in the database";
    second.reset();
    first.reset();
    EXPECT_TRUE(desk(ShareMode::Exclusive)->isExclusive());
}

VORLAN_DB_TEST_SUITE(SeveralDesksTest);
