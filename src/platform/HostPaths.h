#pragma once

#include <QString>

namespace vorlan {

// The replacement host's home: its settings file, report projects and, by default, its
// embedded database. VORLAN_HOME overrides the per-user data folder.
QString defaultHomeDir();
QString defaultDatabasePath(const QString &homeDir);
bool isPostgresUrl(const QString &target);

} // namespace vorlan
