/*
 * Finds the host's home folder and default database path, and tells a PostgreSQL URL from a file
 * path by its scheme prefix.
 */
#include "platform/HostPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace vorlan {

QString defaultHomeDir()
{
    // A non-empty VORLAN_HOME wins; a relative value is resolved against the working directory.
    const QString env = qEnvironmentVariable("VORLAN_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Used when Qt reports no data location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Vorlan");
}

QString defaultDatabasePath(const QString &homeDir)
{
    return QDir(homeDir).filePath(QStringLiteral("vorlan.db"));
}

bool isPostgresUrl(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://"))
           || target.startsWith(QLatin1String("postgres://"));
}

} // namespace vorlan
