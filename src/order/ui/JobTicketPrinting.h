#pragma once

#include "order/JobTickets.h"
#include "report_engine/ui/ReportViewer.h"

#include <functional>

class QMenu;
class QWidget;

namespace vorlan {

class Prompter;
struct ModuleContext;

// The menu of a window's «Ярлыки» button: the A6 tickets and the 58×40 labels; each item calls
// `print` with its page.
QMenu *jobTicketMenu(QWidget *owner, const std::function<void(JobTicketPage)> &print);

// Prints the job tickets of a stored order through the viewer. `adjust` may put in what the
// window shows and has not saved yet (the number, the date, the customer). A refusal (no
// lines, too many tickets) is shown as information; other errors reach the caller.
void printJobTickets(ModuleContext &context, Prompter &prompter, const ReportViewer &viewer,
                     qint64 orderId, JobTicketPage page,
                     const std::function<void(JobTicketOrder &)> &adjust = {});

} // namespace vorlan
