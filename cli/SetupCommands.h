#pragma once

#include <QStringList>

namespace vorlan {

namespace cli {
struct Session;
}

// vorlan [--db D] init [--demo]: a new host database, with the demo's content on request.
int runInitCommand(const cli::Session &session, const QStringList &args);
// vorlan [--db D] [--user ID] upgrade [--shared]: the module's start-up and its messages.
int runUpgradeCommand(const cli::Session &session, const QStringList &args);
// vorlan [--db D] param get CODE | param set CODE VALUE: a host parameter (exit 3: missing).
int runParamCommand(const cli::Session &session, const QStringList &args);

} // namespace vorlan
