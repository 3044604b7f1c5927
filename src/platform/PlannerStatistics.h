#pragma once

struct sqlite3;

namespace vorlan {

class Connection;

// SQLite plans each statement from the statistics ANALYZE keeps in the database; without them
// it chooses between indexes by rules of thumb, which can pick an index that reads far more rows
// than another would. Nothing but the program gathers them, so it keeps them current itself:
// where this connection's statements would have used statistics that are missing or out of
// date (PRAGMA optimize decides), they are gathered again, reading a bounded number of rows of
// each index. Nothing is done on PostgreSQL (autovacuum analyses its tables), on a read-only
// connection, or inside a transaction. Failures are ignored: statistics are an aid, not data.
void refreshPlannerStatistics(Connection &connection) noexcept;

// The same on a connection's SQLite handle. With waitForOthers false it does not wait for
// another connection's write (a closing connection): the statistics then stay as they were.
void refreshPlannerStatistics(::sqlite3 *handle, bool waitForOthers) noexcept;

} // namespace vorlan
