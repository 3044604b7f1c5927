#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

namespace cli {
struct Session;
}

// vorlan [--db D] [--user ID] report order|payments|production ...: the module's reports to a
// PDF file (or a workbook), built by the same core classes as the windows and dialogs, run
// through the report projects of the host directory. args are those after "report". Returns
// 0, 1 on a refusal (the profit for a user whose level hides it), a missing order or
// counterparty or project, or a failure, 2 on a usage error.
int runReportCommand(const cli::Session &session, const QStringList &args);

// Whether the command line runs a report: it then needs a GUI application (fonts, painting).
bool commandNeedsGui(const QStringList &args);

} // namespace vorlan
