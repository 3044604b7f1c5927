#include "platform/PlannerStatistics.h"

#include "platform/Connection.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace vorlan {

void refreshPlannerStatistics(Connection &connection) noexcept
{
    if (connection.engine() != Engine::SQLite || connection.isReadOnly()
        || connection.transactionDepth() > 0)
        return;
    const QVariant handle = connection.database().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        refreshPlannerStatistics(*static_cast<sqlite3 *const *>(handle.constData()), true);
}

void refreshPlannerStatistics(::sqlite3 *handle, bool waitForOthers) noexcept
{
    if (!handle || sqlite3_db_readonly(handle, "main") != 0)
        return;
    if (!waitForOthers)
        sqlite3_busy_timeout(handle, 0);
    // About this many rows of each index are read: enough for the planner, and quick on a
    // database of any size. PRAGMA optimize looks at the tables the statements of this
    // connection used; one with no statistics yet is analysed, one with statistics only when
    // its size changed a great deal since.
    sqlite3_exec(handle, "PRAGMA analysis_limit=1000; PRAGMA optimize;", nullptr, nullptr, nullptr);
}

} // namespace vorlan
