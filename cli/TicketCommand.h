#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

namespace cli {
struct Session;
}

// vorlan [--db D] [--user ID] ticket scan KEY [--stage NAME] | ticket status ORDER_ID: the
// workshop's scans of job tickets, through the core the journal's scan box uses. args are
// those after "ticket". Returns 0, 1 on a refused scan, a missing order or a database failure,
// 2 on a usage error.
int runTicketCommand(const cli::Session &session, const QStringList &args);

} // namespace vorlan
