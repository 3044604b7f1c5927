/*
 * Tests the «Ярлыки» button of the journal window. SetUp builds a module context over the test
 * database, two orders, and one line of three blinds on the first order. The test replaces the
 * window's viewer, so each report it prints is collected instead of shown. It then triggers each
 * menu page only while the matching order is the current row: the order with the line prints its
 * three tickets, and the empty order shows one info message and prints nothing.
 */
#include "JournalFixture.h"
#include "support/TestApplication.h"

#include "context/ModuleContext.h"
#include "journal/ui/TfrmGurnalG.h"
#include "order/TicketKey.h"
#include "platform/ui/WindowKit.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

using namespace vorlan;
using namespace vorlan::test;

namespace {

// The journal's «Ярлыки» over two orders of March 2026, one with a line of three blinds.
class JournalTicketsTest : public JournalFixture
{
protected:
    void SetUp() override
    {
        // Called before the fixture's SetUp, so the application object exists before any widget is
        // built, even when the test is then skipped.
        deskApplication();
        JournalFixture::SetUp();
        if (IsSkipped())
            return;
        m_context.gConnection = &db();
        m_context.prompter = &m_prompter;
        // The window reads its data through this DataServices instance over the same database;
        // TearDown drops it after the window and before the fixture.
        m_context.services = std::make_unique<DataServices>(db(), 1);
        m_context.gHostRecord = makeHostRecord(1, 1, QStringLiteral("Оператор"));
        m_context.settings = m_settings;
        m_withLine = orderAt(1, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        m_empty = orderAt(2, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        const qint64 product = named("t_PIn1Product", QStringLiteral("Рулонная штора"));
        // One line with quantity 3 (650 × 1400): it yields three tickets, numbered "1 из 3" to "3
        // из 3".
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, kolvo, cena, "
            "summa, fl_auto, id_schema) VALUES (:pD, :pP, 650, 1400, 3, 0, 0, 0, 0);"));
        q.bindInt(QStringLiteral(":pD"), m_withLine).bindInt(QStringLiteral(":pP"), product);
        m_line = q.execInsert();
    }
    void TearDown() override
    {
        // The window goes first, while the services it was built over still exist.
        m_window.reset();
        m_context.services.reset();
        JournalFixture::TearDown();
    }

    ModuleContext m_context;
    std::unique_ptr<TfrmGurnalG> m_window;
    qint64 m_withLine = 0, m_empty = 0, m_line = 0;
};

TEST_P(JournalTicketsTest, PrintsTheTicketsOfTheCurrentOrder)
{
    m_window = std::make_unique<TfrmGurnalG>(m_context, JournalDialogs{});
    TfrmGurnalG *w = m_window.get();
    QList<ReportData> printed;
    // Every report the window would show is appended here instead.
    w->viewer = [&](const ReportData &data, const QString &) {
        printed << data;
    };
    ASSERT_NE(w->btnJarlyk->menu(), nullptr);
    const QList<QAction *> pages = w->btnJarlyk->menu()->actions();
    // The button's menu must offer exactly two pages, and the test uses the first for the order
    // with the line and the second for the empty order.
    ASSERT_EQ(pages.size(), 2);

    // Each row is made current in turn and the page is triggered only on the row whose ID matches,
    // so the test does not depend on the order of the rows.
    for (int row = 0; row < 2; ++row) {
        ui::setCurrentRow(w->dbGridSpr, row);
        if (w->journal().idOf(row) == m_withLine)
            pages[0]->trigger();
    }
    // On failure, everything the prompter showed is printed with the message.
    ASSERT_EQ(printed.size(), 1) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(printed[0].reportName, QStringLiteral("Jarlyk_A6"));
    const RowList &tickets = printed[0].dataSets.value("RvDSJarlyk").rows;
    ASSERT_EQ(tickets.count(), 3);
    // The third ticket (index 2) carries the key built from the line ID and number 3.
    EXPECT_EQ(tickets.text(2, "TicketKey"), ticketKey(m_line, 3));
    EXPECT_EQ(tickets.text(2, "ItemText"), QStringLiteral("3 из 3"));

    for (int row = 0; row < 2; ++row) {
        ui::setCurrentRow(w->dbGridSpr, row);
        // The second page is triggered over the order without lines.
        if (w->journal().idOf(row) == m_empty)
            pages[1]->trigger();
    }
    // The count is still 1: the empty order printed nothing and gave only the info message checked
    // below.
    EXPECT_EQ(printed.size(), 1);
    ASSERT_EQ(m_prompter.infos().size(), 1);
    EXPECT_TRUE(m_prompter.infos()[0].contains(QStringLiteral("нет изделий")));
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

} // namespace

VORLAN_DB_TEST_SUITE(JournalTicketsTest);
