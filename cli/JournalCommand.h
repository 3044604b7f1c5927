#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

namespace cli {
struct Session;
}

// vorlan [--db D] [--user ID] journal [--from DATE] [--to DATE] [--format csv|json]: the
// journal's rows of the period (the desk's settings' period when none is given). args are
// those after "journal". Returns 0, 1 on a database failure, 2 on a usage error.
int runJournalCommand(const cli::Session &session, const QStringList &args);

} // namespace vorlan
