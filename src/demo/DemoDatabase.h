#pragma once

#include "platform/Connection.h"

namespace vorlan {

// A complete demo database: the host's tables and demo content, the module's tables brought
// to the current version, and the module's own demo rows, in one transaction: on failure (or
// when the process is stopped) nothing of it is left. Refuses a database that holds tables.
void createDemoDatabase(Connection &db);

// True for a demo database whose making was stopped half-way by an older program that made it
// in several steps: the host's demo content is there, but none of the demo's orders ever was
// (neither rows nor their log entries). Such a database cannot be completed in place.
bool isUnfinishedDemo(Connection &db);
// What the user is told about such a database, and what to do.
QString unfinishedDemoMessage(const Connection &db);

} // namespace vorlan
