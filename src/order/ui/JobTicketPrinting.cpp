/*
 * Builds the menu of the «Ярлыки» button, whose two items pass a page kind to the caller's print
 * callback. It also prints the job tickets of an order: the order is read, adjusted and turned
 * into report data inside one transaction, and only then is the data handed to the viewer.
 */
#include "order/ui/JobTicketPrinting.h"

#include "context/ModuleContext.h"
#include "platform/Connection.h"
#include "platform/Prompter.h"

#include <QMenu>

namespace vorlan {

QMenu *jobTicketMenu(QWidget *owner, const std::function<void(JobTicketPage)> &print)
{
    // The menu is parented to `owner`, and `owner` is also each action's context, so the menu and
    // its lambdas go away with the owner.
    auto *menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("JarlykMenu"));
    menu->addAction(QStringLiteral("Ярлыки A6 (с материалами и схемой)"), owner,
                    [print] { print(JobTicketPage::A6); });
    menu->addAction(QStringLiteral("Этикетки 58×40"), owner,
                    [print] { print(JobTicketPage::Label58x40); });
    return menu;
}

void printJobTickets(ModuleContext &context, Prompter &prompter, const ReportViewer &viewer,
                     qint64 orderId, JobTicketPage page,
                     const std::function<void(JobTicketOrder &)> &adjust)
{
    const ReportContext reports = ReportContext::fromModule(context);
    ReportData data;
    try {
        // One snapshot of the order, its lines and their schemes.
        Transaction tx(reports.db());
        JobTicketOrder order = JobTickets::read(reports.db(), orderId);
        // `adjust` works on the copy that was read, so unsaved values from the window reach the
        // tickets but never the database.
        if (adjust)
            adjust(order);
        data = JobTickets::report(reports, order, page);
        tx.commit();
    } catch (const ReportRefused &e) {
        prompter.info(e.message());
        return;
    }
    // This is reached only when no refusal was caught, and the transaction's scope has already
    // closed, so the viewer runs outside it.
    viewer(data, QStringLiteral("Ярлыки изделий"));
}

} // namespace vorlan
