#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

// Reads every row and every column of a prepared statement as a reader of its rows would, then
// resets the statement; returns the rows read. The floor the module's readers are measured
// against.
inline int stepAllRows(sqlite3_stmt *st)
{
    int rows = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    sqlite3_reset(st);
    return rows;
}
