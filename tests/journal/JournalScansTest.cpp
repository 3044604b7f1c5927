// The journal over the workshop's scans: the progress column, the filter by stage, and an order
// shown ready once its tickets are, even while a window kept its state from being written.

#include "JournalFixture.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {
class JournalScansTest : public JournalFixture
{
protected:
    qint64 line(qint64 order, double quantity)
    {
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, kolvo) VALUES (:pDoc, :pQ);"));
        q.bindInt(QStringLiteral(":pDoc"), order).bindDouble(QStringLiteral(":pQ"), quantity);
        return q.execInsert();
    }
    QString progressCell(OrderJournal &j, qint64 order)
    {
        QueryRowsModel &m = j.rows();
        const int row = m.findId(order);
        return row < 0 ? QStringLiteral("(none)")
                       : m.index(row, m.columnOf(QStringLiteral("progress_id"))).data().toString();
    }
};
} // namespace

TEST_P(JournalScansTest, ProgressColumnStageFilterAndReadyWhileHeld)
{
    const qint64 first = orderAt(1, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    const qint64 second = orderAt(2, QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
    const qint64 blinds = line(first, 2);
    const qint64 other = line(second, 1);
    OrderJournal &j = journal();
    const QString ready = QStringLiteral("Готово");

    // A window of this desk holds the first order while its tickets are scanned.
    ASSERT_TRUE(services().TryBlocking(LockDocument, DocOrder, first));
    EXPECT_TRUE(j.scanTicket(ticketKey(blinds, 1), ready).recorded());
    EXPECT_TRUE(j.scanTicket(ticketKey(other, 1)).recorded()); // «Раскрой»
    j.RefreshWork();
    EXPECT_EQ(progressCell(j, first), QStringLiteral("1/2 готово"));
    EXPECT_EQ(progressCell(j, second), QStringLiteral("0/1 готово"));
    EXPECT_EQ(j.progressHint(first), QStringLiteral("Готово 1, без отметок 1"));
    {
        QueryRowsModel &m = j.rows();
        const QModelIndex cell = m.index(m.findId(first), m.columnOf(QStringLiteral("progress_id")));
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), j.progressHint(first)) << "the cell's hint";
    }

    const TicketScanResult held = j.scanTicket(ticketKey(blinds, 2), ready);
    EXPECT_TRUE(held.readyButHeld);
    j.RefreshWork();
    const int row = j.rows().findId(first);
    EXPECT_EQ(j.rows().field(row, QStringLiteral("fl_state")).toInt(), 0) << "not written";
    EXPECT_TRUE(j.readyByTickets(first));
    EXPECT_EQ(j.stateImageOf(row), 2) << "shown ready all the same";
    EXPECT_EQ(j.stateImageOf(j.rows().findId(second)), 0);
    EXPECT_EQ(progressCell(j, first), QStringLiteral("2/2 готово"));

    // The filter: orders with a ticket whose latest stage is the one chosen.
    j.setStageFilter(QStringLiteral("Раскрой"));
    EXPECT_EQ(ids(j), QList<qint64>{second});
    j.setStageFilter(ready);
    EXPECT_EQ(ids(j), QList<qint64>{first});
    j.scanTicket(ticketKey(other, 1), ready);
    j.RefreshWork();
    EXPECT_EQ(ids(j), (QList<qint64>{first, second}));
    j.setStageFilter(QStringLiteral("Раскрой"));
    EXPECT_TRUE(ids(j).isEmpty()) << "the ticket has moved on";
    j.setStageFilter({});
    EXPECT_EQ(ids(j).size(), 2);
    const int newOrder = int(orderAt(3, QDateTime(QDate(2026, 3, 4), QTime(10, 0))));
    j.RefreshWork();
    EXPECT_EQ(progressCell(j, newOrder), QString()) << "no scans, nothing shown";
}

VORLAN_DB_TEST_SUITE(JournalScansTest);
