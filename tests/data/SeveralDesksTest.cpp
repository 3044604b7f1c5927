// Several desks on one database: record locks whose desk is gone, numbers two desks take at
// the same moment, and the exclusive start that lets the other desks in afterwards.

#include "support/TestDatabase.h"

#include <QThread>

#include <thread>

using namespace vorlan;
using namespace vorlan::test;

namespace {
class SeveralDesksTest : public HostDbTest
{
protected:
    void SetUp() override
    {
        HostDbTest::SetUp();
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
        EXPECT_FALSE(services().IsBlocked(LockDocument, DocOrder, 7));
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
