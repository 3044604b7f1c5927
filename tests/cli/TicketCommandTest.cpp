/*
 * Runs the ticket command line on a demo database of each engine, as a separate program would.
 * SetUp reads the first order that has lines and builds one ticket key per item of each line. It
 * then sets every order to state 1, so the scans below start from a known state. The ticket helper
 * adds the database target before the arguments, and state reads the order's fl_state back after
 * the commands have written it. One test walks every ticket to ready and checks the order's state
 * and its status listing; the other feeds a table of bad inputs and checks exit codes and
 * messages.
 */
#include "CliDemoTest.h"
#include "CliRun.h"

#include "order/TicketKey.h"

namespace vorlan::test {
namespace {

// `ticket scan` and `ticket status` on a demo order, as a separate program would run them.
class TicketCommandTest : public CliDemoTest
{
protected:
    void SetUp() override
    {
        CliDemoTest::SetUp();
        // A skipped engine returns here, before any query runs.
        if (IsSkipped())
            return;
        // The demo's first order with lines, in work; its tickets line by line.
        Query q = m_db->query(QStringLiteral(
            "SELECT l.id_doc, l.ID, l.kolvo, d.numdoc FROM t_PIn1GzZakTpro l INNER JOIN "
            "t_PIn1GzDocZakaz d ON d.ID=l.id_doc WHERE l.id_doc=(SELECT MIN(id_doc) FROM "
            "t_PIn1GzZakTpro) ORDER BY l.ID;"));
        q.exec();
        // All rows belong to the order chosen by the MIN subquery, so m_order and m_number get the
        // same values on every pass.
        while (q.next()) {
            m_order = q.toInt(0);
            m_number = q.toInt(3);
            // ticketItemCount turns the line's quantity into a count of items, numbered from 1.
            // Each item gets its own key built from the line ID, so m_keys follows line order,
            // then item order.
            for (int item = 1; item <= ticketItemCount(q.toDouble(2)); ++item)
                m_keys << ticketKey(q.toInt(1), item);
        }
        q.finish();
        // This updates every order, not just the chosen one; only the chosen order's state is
        // checked later.
        m_db->execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET fl_state=1;"));
    }
    CliRun ticket(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target(), "ticket"} + args);
    }
    int state()
    {
        Query q
            = m_db->query(QStringLiteral("SELECT fl_state FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), m_order);
        q.exec();
        // Gives -1 when the order row is gone, a value that fl_state never takes in these checks.
        const int s = q.next() ? int(q.toInt(0)) : -1;
        q.finish();
        return s;
    }

    // Filled by SetUp and read by the tests: the order's ID, its document number, and its ticket
    // keys in line and item order.
    qint64 m_order = 0;
    qint64 m_number = 0;
    QStringList m_keys;
};

} // namespace

TEST_P(TicketCommandTest, ScansEveryTicketToReadyThenShowsTheirStages)
{
    // With two or more keys, the first scan leaves tickets unmarked, and the ready message can
    // only come on the last scan.
    ASSERT_GE(m_keys.size(), 2);
    const QString number = QString::number(m_number);
    CliRun r = ticket({"scan", m_keys.first()});
    EXPECT_EQ(r.code, 0) << r.err;
    // A scan without --stage marks «Раскрой». With N keys the summary reads 0/N ready, Раскрой 1,
    // N-1 unmarked.
    EXPECT_EQ(r.out, (QStringLiteral("Ярлык %1 (заказ №%2): этап «Раскрой» отмечен.\n"
                                     "Заказ №%2: 0/%3 готово (Раскрой 1, без отметок %4)\n")
                          .arg(m_keys.first(), number)
                          .arg(m_keys.size())
                          .arg(m_keys.size() - 1))
                         .toStdString());
    // Scanning the same key for the same stage again still exits 0, but writes nothing.
    r = ticket({"scan", m_keys.first()});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, QStringLiteral("уже отмечен; ничего не записано"))) << r.out;

    for (int i = 0; i < m_keys.size(); ++i) {
        r = ticket({"scan", m_keys.at(i), "--stage", "готово"});
        EXPECT_EQ(r.code, 0) << r.err;
        // Only the scan that makes the last ticket ready completes the order, so the message must
        // appear on that scan and on no earlier one.
        const bool last = i + 1 == m_keys.size();
        EXPECT_EQ(contains(r.out, QStringLiteral("все изделия готовы, состояние «Готово»")), last)
            << r.out;
    }
    // State 2 is what the order holds once all its items are ready.
    EXPECT_EQ(state(), 2);

    r = ticket({"status", QString::number(m_order)});
    EXPECT_EQ(r.code, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    // The status output is one summary line, then one tab-separated line per ticket.
    ASSERT_EQ(lines.size(), m_keys.size() + 1);
    EXPECT_EQ(lines.first(),
              QStringLiteral("Заказ №%1: %2/%2 готово (Готово %2)").arg(number).arg(m_keys.size()));
    const QStringList fields = lines.at(1).split('\t');
    // Only fields 0, 2 and 4 are checked: the key, the stage and a non-empty user.
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields.at(0), m_keys.first());
    EXPECT_EQ(fields.at(2), QStringLiteral("Готово"));
    EXPECT_FALSE(fields.at(4).isEmpty()) << "the user";
}

TEST_P(TicketCommandTest, RefusalsAndUsageErrors)
{
    // Exit code 1 means the input was understood but refused against the data; exit code 2 is a
    // usage error, reported with an English message.
    const struct
    {
        QStringList args;
        int code;
        const char *err;
    } cases[] = {
        {{"scan", "12-1"}, 1, "не ключ ярлыка"},
        {{"scan", "Z999999-1"}, 1, "строки заказа 999999 нет"},
        {{"scan", "Z1-1", "--stage", "Покраска"}, 1, "Нет такого этапа: «Покраска»"},
        {{"status", "999999"}, 1, "Заказа 999999 нет."},
        {{"scan"}, 2, "the ticket key is missing"},
        {{"scan", "Z1-1", "--stage"}, 2, "--stage needs a stage name"},
        {{"status", "x"}, 2, "ORDER_ID must be a positive integer"},
        {{"print"}, 2, "expected scan or status"},
    };
    for (const auto &c : cases) {
        const CliRun r = ticket(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(contains(r.err, QString::fromUtf8(c.err))) << r.err;
        // No case may print anything to standard output.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // A real key with a digit added is refused with a message about the ticket's number.
    EXPECT_TRUE(contains(ticket({"scan", m_keys.first() + "9"}).err, QStringLiteral("ярлыка №")));
}

// One instance per engine from testEngines, each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, TicketCommandTest, ::testing::ValuesIn(testEngines()),
                         engineName);

} // namespace vorlan::test
