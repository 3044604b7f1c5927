#include "support/TestDatabase.h"

#include <QProcess>
#include <QThread>

#include <array>

using namespace vorlan;
using namespace vorlan::test;

namespace {
class LockRaceTest : public HostDbTest
{
};

constexpr int kRounds = 200;

QByteArray answer(QProcess &racer)
{
    while (!racer.canReadLine())
        if (!racer.waitForReadyRead(30000))
            return "no answer: " + racer.readAllStandardError();
    return racer.readLine().trimmed();
}
} // namespace

// Two processes are told the same record at the same moment and both try to take its lock,
// record after record: exactly one of them takes each.
TEST_P(LockRaceTest, OneDeskTakesEachLock)
{
    m_services.reset();
    m_db.reset();
    // The racers open the database shared: wait until the server has let go of the exclusive
    // session, and keep a shared connection for the checks.
    std::unique_ptr<Connection> db;
    for (int attempt = 0; !db; ++attempt) {
        try {
            db = m_database->open(ShareMode::Shared);
        } catch (const DbError &) {
            ASSERT_LT(attempt, 100) << "the exclusive connection is still held";
            QThread::msleep(50);
        }
    }

    std::array<QProcess, 2> racers;
    for (QProcess &racer : racers) {
        racer.start(QStringLiteral(VORLAN_LOCK_RACER), {m_database->target()});
        ASSERT_TRUE(racer.waitForStarted());
    }
    for (QProcess &racer : racers)
        ASSERT_EQ(answer(racer), QByteArray("ready"));

    std::array<int, 2> won{0, 0};
    for (int id = 1; id <= kRounds; ++id) {
        const QByteArray line = QByteArray::number(id) + '\n';
        for (QProcess &racer : racers)
            racer.write(line);
        for (QProcess &racer : racers) // both lines in their pipes before either answer is read
            ASSERT_TRUE(racer.waitForBytesWritten(30000));
        const QByteArray first = answer(racers[0]);
        const QByteArray second = answer(racers[1]);
        ASSERT_TRUE((first == "1" && second == "0") || (first == "0" && second == "1"))
            << "record " << id << ": " << first.data() << ", " << second.data();
        ++won[first == "1" ? 0 : 1];
    }
    for (QProcess &racer : racers) {
        racer.closeWriteChannel();
        ASSERT_TRUE(racer.waitForFinished(30000));
        EXPECT_EQ(racer.exitCode(), 0) << racer.readAllStandardError().data();
    }

    Query q = db->query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT id_sprdoc) FROM "
                                       "tBlockingSprDoc WHERE kodTypeElementa=1 AND "
                                       "kodTypeSprDoc=10;"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), kRounds);
    EXPECT_EQ(q.toInt(1), kRounds);
    RecordProperty("first_desk_won", won[0]);
    RecordProperty("second_desk_won", won[1]);
}

VORLAN_DB_TEST_SUITE(LockRaceTest);
