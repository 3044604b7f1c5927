/*
 * Builds the Session from the program's options, sets up what every run needs (lock release on
 * signals, notices on standard error), and opens the database the commands work on. openDatabase
 * refuses a database without the host's tables, or one whose module tables are older than the
 * program. The desk and order settings come from the settings file of the chosen host directory. A
 * command is meant to run between startSession and finishSession and to open its connections
 * through openDatabase.
 */
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "data/HostSchema.h"
#include "data/LockRelease.h"
#include "data/SchemaUpgrade.h"
#include "demo/DemoDatabase.h"
#include "order/OrderEditor.h"
#include "platform/Connection.h"
#include "platform/HostPaths.h"
#include "platform/Prompter.h"

#include <QDir>

#include <cstdio>

namespace vorlan::cli {

Session Session::fromOptions(const std::optional<QString> &home,
                             const std::optional<QString> &database, qint64 user)
{
    Session s;
    // A given --home is made absolute against the current directory.
    s.home = home ? QDir(*home).absolutePath() : defaultHomeDir();
    // Recorded so runCommand passes --db on to calc only when the user gave it.
    s.databaseGiven = database.has_value();
    // The default database follows the chosen home, so --home alone also moves the database.
    s.database = database ? *database : defaultDatabasePath(s.home);
    s.user = user;
    return s;
}

void startSession(const Session &session)
{
    // A command stopped by a signal gives its record locks back first; a lock left by a
    // command of this machine that died is freed by the next one, and said so.
    releaseLocksOnSignals(QStringLiteral("vorlan"), session.database);
    // Notices from the data services go to standard error, keeping them out of what the command
    // prints on standard output.
    DataServices::setDefaultNoticeSink([](const QString &text) {
        std::fprintf(stderr, "vorlan: %s\n", text.toUtf8().constData());
    });
}

void finishSession()
{
    // One line for each lock this run freed that a dead command of this machine had left.
    for (const QString &report : takeUnreleasedLockReports())
        std::fprintf(stderr, "vorlan: %s\n", report.toUtf8().constData());
}

std::unique_ptr<Connection> openDatabase(const Session &session, DbAccess access)
{
    Connection::OpenOptions options;
    options.target = session.database;
    // Always shared, and the file must exist already; only the access (read or write) varies with
    // the command.
    options.requested = ShareMode::Shared;
    options.mustExist = true;
    options.access = access;
    auto c = Connection::open(options);
    // The host-tables check comes first, so a database of another program gets this message and
    // not the upgrade advice.
    if (!hasHostTables(*c))
        throw DbError(
            QStringLiteral("В базе данных нет таблиц учетной программы: %1").arg(c->displayName()));
    requireCurrentModuleTables(*c);
    return c;
}

void requireCurrentModuleTables(Connection &db)
{
    // User 0 is enough here: the services only read the installed version.
    DataServices services(db, 0);
    const int version = SchemaUpgrade::installedVersion(services);
    // A version newer than the program's passes too; only an older one is refused.
    if (version >= SchemaUpgrade::kCurrentVersion)
        return;
    // The upgrade would not make it whole.
    if (isUnfinishedDemo(db))
        throw DbError(unfinishedDemoMessage(db));
    throw DbError(QStringLiteral("Таблицы модуля в базе данных старее программы (версия %1, "
                                 "нужна %2): обновите базу: vorlan upgrade")
                      .arg(version)
                      .arg(SchemaUpgrade::kCurrentVersion));
}

ModuleSettings deskSettings(const Session &session)
{
    return loadSettings(session.home);
}

OrderSettings orderSettings(const Session &session, qint64 user)
{
    // Reads the settings file of the host directory on every call; only the cash desk and the
    // reversal service are taken over from it.
    const ModuleSettings desk = deskSettings(session);
    OrderSettings settings;
    settings.userId = user;
    settings.gDefKassa = desk.gDefKassa;
    settings.gIDUslStorno = desk.gIDUslStorno;
    return settings;
}

int usageError(const char *command, const QString &text)
{
    std::fprintf(stderr, "vorlan %s: %s\nTry 'vorlan %s --help'.\n", command,
                 text.toUtf8().constData(), command);
    return 2;
}

void warning(const char *command, const QString &text)
{
    std::fprintf(stderr, "vorlan %s: %s\n", command,
                 ConsolePrompter::plainLines(text).toUtf8().constData());
}

int failure(const char *command, const QString &text)
{
    warning(command, text);
    return 1;
}

} // namespace vorlan::cli
