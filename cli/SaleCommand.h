#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

namespace cli {
struct Session;
}

// vorlan [--db D] sale post|unpost DOC_ID ...: the host's posting of a sale document, done as
// the host would do it. args are the arguments after "sale". Returns 0 (also for a document
// already in the state asked for), 1 on a missing document or price type or a database
// failure, 2 on a usage error.
int runSaleCommand(const cli::Session &session, const QStringList &args);

} // namespace vorlan
