#pragma once

#include <QtGlobal>

namespace vorlan {

// Row IDs and the columns that refer to rows are 32-bit integers in every table. A larger
// number, typed or scanned, names no row: it is "not found" before any statement, the same on
// both engines (PostgreSQL would refuse to bind it, SQLite find nothing).
inline constexpr qint64 kMaxRowId = 2147483647;
inline constexpr bool namesNoRow(qint64 id)
{
    return id > kMaxRowId;
}

} // namespace vorlan
