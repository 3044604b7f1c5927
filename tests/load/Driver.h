#pragma once

#include <QStringList>

namespace vorlan::load {

// Exit code of a run that could not take place (no PostgreSQL server configured).
constexpr int kSkipped = 77;

// run [--db URL] [--processes 8] [--orders 125] [--editors 2] [--shared 20] [--rounds 3]
//     [--crash-lines 30] [--kill-after 5] [--pause-ms 20] [--timeout 600]
// Without --db a new schema of VORLAN_TEST_PG's database gets the demo content and is dropped
// at the end; with it, the database given is used as it is. 0 when every check passed.
int runDriver(const QStringList &args);

} // namespace vorlan::load
