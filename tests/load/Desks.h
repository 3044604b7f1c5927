#pragma once

// The desks the driver starts, each a process with its own connection. They report on standard
// output, one fact a line, for the driver to read while they work:
//   orders:  "order ID NUMBER LINES SAVE_US TOTAL_US" per new order
//   editor:  "saved order|goods ID" and "busy order|goods ID" per attempt; at the end
//            "saves order|goods ID N" per record, "retries N" and "rounds N"
//   recalc:  "line DONE TOTAL LINE_ID" before each line is worked out, "done" after the save
//   open:    "editable" or "read-only"
// A desk that cannot go on says "failed TEXT" and ends with exit code 1.

#include <QStringList>

namespace vorlan::load {

enum DeskExit { DeskOk = 0, DeskFailed = 1, DeskUsage = 2, DeskReadOnly = 3 };

// orders --db URL --desk K --orders N: N new orders, each with one or two lines.
int runOrdersDesk(const QStringList &args);
// editor --db URL --orders IDS --goods IDS [--rounds N]: opens, changes and saves each record
// over and over (a record another desk holds is tried again later in the round), at least N
// rounds and then until its standard input ends.
int runEditorDesk(const QStringList &args);
// recalc --db URL --order ID [--pause-ms MS]: every line of the order recalculated in one
// command, pausing after each progress report.
int runRecalcDesk(const QStringList &args);
// open --db URL --order ID: opens the order as its window does and tells how it opened.
int runOpenDesk(const QStringList &args);

} // namespace vorlan::load
