#pragma once

// What a round's database holds and what is inconsistent in it, read through a connection of
// the test's own after the command's process is gone.

#include "order/OrderEditor.h"
#include "platform/Connection.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace vorlan::faults {

// Every table but the lock rows and their holders, each as its rows' texts, sorted, so that two
// databases compare row for row. Dates and times are left out: a run at another moment writes other
// ones; so are the rows' own IDs on PostgreSQL, whose sequences are not rolled back.
struct Snapshot
{
    QMap<QString, QStringList> tables;
    bool operator==(const Snapshot &other) const { return tables == other.tables; }
};
Snapshot snapshot(Connection &db);
// The tables whose rows differ, with a row of the first that the second lacks, or the other way.
QStringList differences(const Snapshot &a, const Snapshot &b);
// The same tables with as many rows each.
bool sameRowCounts(const Snapshot &a, const Snapshot &b);

// The engine's own check of its files (SQLite's integrity check; a PostgreSQL server keeps its
// own, and reading every table for the snapshot is what a client can do): one text a fault.
QStringList integrityFaults(Connection &db);

// The rules every database of the program keeps, one text per row that breaks one, naming it:
// stored order totals equal to a fresh sum of their lines, paid amounts equal to the payment
// history, a sale document that is not posted in agreement with its order, and no row that
// belongs to an order, a line, a scheme, a sale document or a lock row that is not there.
QStringList ruleFaults(Connection &db, const OrderSettings &settings);

// The lock rows, "element:kind:id" each, sorted.
QStringList lockRows(Connection &db);

} // namespace vorlan::faults
