#pragma once

#include <QString>

#include <memory>
#include <optional>

// What every command of the tool shares: the host directory and the database the program's
// options chose, opening that database, the settings of this desk, and the messages every
// command prints the same way (usage errors, exit status 2; failures, exit status 1) on standard
// error under its name.
namespace vorlan {

class Connection;
enum class DbAccess;
struct ModuleSettings;
struct OrderSettings;

// The exit status of every command.
enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2, ExitMissing = 3 };

namespace cli {

struct Session
{
    QString home;     // --home, else $VORLAN_HOME, else the per-user data folder
    QString database; // --db, else vorlan.db in the host directory
    bool databaseGiven = false;
    qint64 user = 0; // --user; 0: the first user

    // From the program's options (nullopt: not given).
    static Session fromOptions(const std::optional<QString> &home,
                               const std::optional<QString> &database, qint64 user);
};

// From now on a command stopped by a signal gives its record locks back first; call once the
// database is known. finishSession says on standard error which locks a command of this machine
// that died had left and this run freed.
void startSession(const Session &session);
void finishSession();

// The database the host made, opened shared (DbError when it has no host tables or its module
// tables are older than the program). A command that only reads opens it ReadOnly (it then
// serves a read-only file too); one that writes opens it ReadWrite and is refused at once by a
// database that cannot be written.
std::unique_ptr<Connection> openDatabase(const Session &session, DbAccess access);
// DbError telling the user to run the upgrade when the module's tables are out of date.
void requireCurrentModuleTables(Connection &db);

// The settings file of the host directory, and the order settings of the user and this desk.
ModuleSettings deskSettings(const Session &session);
OrderSettings orderSettings(const Session &session, qint64 user);

// "vorlan COMMAND: TEXT" and the hint to its help; returns 2.
int usageError(const char *command, const QString &text);
// "vorlan COMMAND: TEXT" with the module's line breaks as newlines.
void warning(const char *command, const QString &text);
// The warning; returns 1.
int failure(const char *command, const QString &text);

} // namespace cli
} // namespace vorlan
