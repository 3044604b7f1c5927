#pragma once

#include <QStringList>

namespace vorlan {

// Runs one command line (without the program name); returns the exit code.
int runCli(const QStringList &args);

} // namespace vorlan
