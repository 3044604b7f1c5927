#pragma once

#include "platform/Connection.h"

namespace vorlan {

// Demo products on top of the host's demo content: blinds with compositions, price rules and
// extra conditions with variables and a lookup table. Runs in one transaction; expects the
// demo goods and units (the products refer to them by name).
void createProductDemo(Connection &db);

} // namespace vorlan
