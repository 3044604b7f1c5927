#pragma once

#include <QStringList>

namespace vorlan {

enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2, ExitMissing = 3 };

// Runs one command line (without the program name); returns the exit code.
int runCli(const QStringList &args);

} // namespace vorlan
