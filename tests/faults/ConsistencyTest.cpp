// The checks the fault runs rely on find what they are meant to: a demo database broken in one
// way at a time is reported for exactly that.

#include "Consistency.h"

#include "cli/CliDemoTest.h"
#include "data/DataServices.h"

#include <algorithm>

using namespace vorlan;
using namespace vorlan::faults;

namespace {

class ConsistencyTest : public test::CliDemoTest
{
protected:
    OrderSettings settings()
    {
        OrderSettings s;
        s.userId = 1;
        s.gIDUslStorno = DataServices(*m_db, 1).ProposedStornoService();
        return s;
    }
};

struct Breakage
{
    const char *sql;
    const char *reported; // a part of the text of every fault it makes (or of one, when
    int faults;           // their number, -1 for any, is not told)
};

const Breakage kBreakages[] = {
    // Order №3 with two lines, their materials, job ticket scans and a payment.
    {"DELETE FROM t_PIn1GzDocZakaz WHERE numdoc=3;", "what it belongs to is not there", -1},
    {"UPDATE t_PIn1GzDocZakaz SET summadoc=summadoc+0.01 WHERE numdoc=5;", "stores the total", 1},
    {"UPDATE t_PIn1GzDocZakaz SET SumOplata=0 WHERE numdoc=3;", "stores the paid amount", 1},
    {"UPDATE tDocRaschod SET SumOplata=1 WHERE ID=(SELECT id_DocReal FROM t_PIn1GzDocZakaz WHERE "
     "numdoc=1);",
     "sale document", 1},
    {"DELETE FROM tDocRaschod WHERE ID=(SELECT id_DocReal FROM t_PIn1GzDocZakaz WHERE numdoc=1);",
     "what it belongs to is not there", -1},
    {"DELETE FROM t_PIn1GzZakTpro WHERE ID=(SELECT MIN(P.ID) FROM t_PIn1GzZakTpro P JOIN "
     "t_PIn1GzDocZakaz Z ON Z.ID=P.id_doc WHERE Z.numdoc=5);",
     "material row", -1},
    {"DELETE FROM t_PIn1_MF WHERE type_mf>0;", "scheme row", -1},
    {"UPDATE t_PIn1_MF SET type_mf=999 WHERE type_mf>0;", "scheme copy", 2},
    // An unposted sale document one of whose rows no longer matches its order.
    {"UPDATE tDocRaschod SET fl_proved=FALSE; UPDATE tTabRaschod SET kolvo=kolvo+1 WHERE "
     "ID=(SELECT "
     "MIN(ID) FROM tTabRaschod);",
     "disagrees with the order", 1},
};

} // namespace

TEST_P(ConsistencyTest, DemoKeepsEveryRuleAndEachBreakageIsFound)
{
    const Snapshot demo = snapshot(*m_db);
    EXPECT_TRUE(integrityFaults(*m_db).isEmpty());
    ASSERT_EQ(ruleFaults(*m_db, settings()), QStringList());
    EXPECT_TRUE(lockRows(*m_db).isEmpty());

    for (const Breakage &b : kBreakages) {
        SCOPED_TRACE(b.sql);
        Transaction tx(*m_db);
        for (const QString &sql : QString::fromUtf8(b.sql).split(QStringLiteral("; ")))
            m_db->execute(sql.endsWith(QLatin1Char(';')) ? sql : sql + QLatin1Char(';'));
        const QStringList faults = ruleFaults(*m_db, settings());
        const QString reported = QString::fromUtf8(b.reported);
        const auto hasIt = [&](const QString &f) {
            return f.contains(reported);
        };
        if (b.faults >= 0) {
            EXPECT_EQ(faults.size(), b.faults) << qPrintable(faults.join(QLatin1Char('\n')));
            EXPECT_TRUE(std::all_of(faults.cbegin(), faults.cend(), hasIt));
        } else {
            EXPECT_TRUE(std::any_of(faults.cbegin(), faults.cend(), hasIt))
                << qPrintable(faults.join(QLatin1Char('\n')));
        }
        EXPECT_FALSE(snapshot(*m_db) == demo);
        // Rolled back: the next case starts from the demo again.
    }
    EXPECT_TRUE(snapshot(*m_db) == demo);
}

// Two databases made alike compare equal though made at other moments; a changed value is named
// with its table.
TEST_P(ConsistencyTest, SnapshotsCompareRowsAndLeaveTimesOut)
{
    test::TestDatabase other(GetParam());
    auto db = other.open(ShareMode::Shared);
    createDemoDatabase(*db);
    EXPECT_TRUE(snapshot(*db) == snapshot(*m_db))
        << qPrintable(differences(snapshot(*db), snapshot(*m_db)).join(QLatin1Char('\n')));

    db->execute(QStringLiteral("UPDATE t_PIn1GzHistOPL SET SummaOPL=SummaOPL+1;"));
    const QStringList diff = differences(snapshot(*db), snapshot(*m_db));
    ASSERT_EQ(diff.size(), 1);
    EXPECT_TRUE(diff.first().startsWith(QStringLiteral("t_PIn1GzHistOPL")))
        << qPrintable(diff.first());
    EXPECT_TRUE(sameRowCounts(snapshot(*db), snapshot(*m_db)));
}

VORLAN_DB_TEST_SUITE(ConsistencyTest);
