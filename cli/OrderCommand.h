#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

// vorlan [--db D] [--user ID] order show ORDER_ID [--format text|json]
// args are the arguments after "order"; database is the --db target, user the --user ID (0: the
// first user). Returns 0, 1 on a missing order or a database failure, 2 on a usage error.
int runOrderCommand(const QString &database, qint64 user, const QStringList &args);

} // namespace vorlan
