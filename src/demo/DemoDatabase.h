#pragma once

#include "platform/Connection.h"

namespace vorlan {

// A complete demo database: the host's tables and demo content, the module's tables brought
// to the current version, and the module's own demo rows.
void createDemoDatabase(Connection &db);

} // namespace vorlan
