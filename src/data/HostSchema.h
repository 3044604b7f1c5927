#pragma once

#include "platform/Connection.h"

#include <QStringList>

namespace vorlan {

// A table of the host database, described as data: "name TYPE" pieces where TYPE is
// I (integer), D (double), T<n> (text of n characters), M (memo), DT (date and time) or
// B (Boolean); a trailing '?' leaves the column nullable without a default.
struct TableDef
{
    const char *name;
    const char *columns;
};

// The host's own tables the module works with.
const std::vector<TableDef> &hostTables();
// The six module tables that ship with the host database, in their oldest form.
const std::vector<TableDef> &shippedModuleTables();

// Every table and column name the module spells, so that listings on engines that fold
// names to lower case give them back as written.
void registerSchemaNames();

// Creates the host database: host tables, the six shipped module tables, and the indexes of
// the hot look-ups, in one transaction (a part of the caller's when it has one open). Refuses a
// database that already holds tables.
void createHostDatabase(Connection &db);

// True when the database is a host database: it holds the host's parameter table (checked
// before the module starts on it).
bool hasHostTables(Connection &db);

} // namespace vorlan
