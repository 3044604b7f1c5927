#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

namespace cli {
struct Session;
}

// vorlan [--db D] scheme materials ID
// vorlan [--db D] scheme price ID [--table KOD] [--price-type ID] [--date YYYY-MM-DD]
// vorlan [--db D] scheme copy ID --order ORDER_ID --name TEXT
// args are the arguments after "scheme"; database is the --db target, user the --user ID
// (0: none). Returns 0, 1 on a missing scheme or a database failure, 2 on a usage error.
int runSchemeCommand(const cli::Session &session, const QStringList &args);

} // namespace vorlan
