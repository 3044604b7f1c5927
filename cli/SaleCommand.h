#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

// vorlan [--db D] sale post|unpost DOC_ID ...: the host's posting of a sale document, done as
// the host would do it. args are the arguments after "sale". Returns 0 (also for a document
// already in the state asked for), 1 on a missing document or price type or a database
// failure, 2 on a usage error.
int runSaleCommand(const QString &database, const QStringList &args);

// vorlan [--db D] [--user ID] order sale ORDER_ID: "Расход" of the order window. args are
// those after the verb. Returns 0 and prints the sale document's label, 1 when nothing could
// be written, 2 on a usage error.
int runOrderSale(const QString &database, qint64 user, const QStringList &args);

} // namespace vorlan
