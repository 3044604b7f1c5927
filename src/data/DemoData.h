#pragma once

#include "platform/Connection.h"

namespace vorlan {

// Demo content of a new host database: a small workshop with its units, goods groups,
// materials priced under two price types on two dates, installation services, customers
// with bank accounts, projects, cash desks, a warehouse, the currency, the host parameters
// the module reads and a user with defaults. Runs in one transaction.
void createHostDemo(Connection &db);
// The organisation name the demo content writes to host parameter 12.
QString demoOrganisationName();

constexpr qint64 kDemoUserId = 1;

} // namespace vorlan
