#pragma once

#include <QString>

namespace vorlan {

// From now on, SIGTERM, SIGINT and SIGHUP end this program only after the record locks it took
// in the database `target` are given back, through a connection of their own; what was freed,
// or why it could not be, is written on standard error under `program`. The exit status is
// 128 + the signal's number, as a shell reports a program the signal ended. A file size limit
// no longer ends the program: the write that reaches it fails instead. With
// `onlyWhenTaken` the database is opened only when this copy of the data layer took a lock
// (a command that never opened the database has nothing to give back); a program whose locks
// are taken by a loaded module passes false.
void releaseLocksOnSignals(const QString &program, const QString &target,
                           bool onlyWhenTaken = true);

} // namespace vorlan
