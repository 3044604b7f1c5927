// vorlan init, upgrade and param: the host database made, brought up to date, and its
// parameters read and written.

#include "SetupCommands.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "data/HostSchema.h"
#include "demo/DemoDatabase.h"
#include "platform/HostPaths.h"
#include "platform/NumberFormat.h"
#include "shell/ModuleStartup.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace vorlan {

using cli::Session;

namespace {

void out(const QString &text)
{
    // Flushed after every line so output is not held in a buffer when stdout is a pipe.
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void err(const QString &text)
{
    // Every message is prefixed with "vorlan: ". C does not fully buffer stderr, so no flush is
    // needed.
    std::fprintf(stderr, "vorlan: %s\n", text.toUtf8().constData());
}

// The usage errors of the set-up commands, under the program's name.
int usage(const QString &text)
{
    // Prints the message and a hint to try --help, then returns ExitUsage for the caller to pass
    // on as its own status.
    err(text);
    std::fprintf(stderr, "Try 'vorlan --help'.\n");
    return ExitUsage;
}

// Opens the session's database only if it already exists, in the requested share mode and access.
// It throws DbError when the database lacks the host's tables, so callers handle both cases in
// their one catch. The caller owns the returned connection.
std::unique_ptr<Connection> openExisting(const Session &session, ShareMode mode, DbAccess access,
                                         bool *fellBack = nullptr)
{
    Connection::OpenOptions options;
    options.target = session.database;
    options.requested = mode;
    options.mustExist = true;
    options.access = access;
    auto c = Connection::open(options);
    if (fellBack)
        *fellBack = mode == ShareMode::Exclusive && !c->isExclusive();
    if (!hasHostTables(*c))
        throw DbError(
            QStringLiteral("В базе данных нет таблиц учетной программы: %1").arg(c->displayName()));
    return c;
}

// A desk of the new database without a storno service is offered the database's own (the
// settings of the host directory, as the host's first start does).
void proposeStornoService(const Session &session)
{
    ModuleSettings settings = cli::deskSettings(session);
    // A desk that already has a positive storno service keeps it, and the database is not opened.
    if (settings.gIDUslStorno > 0)
        return;
    // The database is reopened shared and read-only, after init has closed its exclusive
    // connection.
    try {
        auto c = openExisting(session, ShareMode::Shared, DbAccess::ReadOnly);
        settings.gIDUslStorno = DataServices(*c, 0).ProposedStornoService();
    } catch (const DbError &) {
        // A DbError here is swallowed: the database is already created, so a failed proposal must
        // not turn a successful init into a failure.
        return;
    }
    // The settings are written only when a positive service was proposed; a result of 0 leaves the
    // desk's settings file untouched.
    if (settings.gIDUslStorno > 0)
        saveSettings(session.home, settings);
}

} // namespace

int runInitCommand(const Session &session, const QStringList &args)
{
    // The empty command name makes the table's messages carry the program's name, the same as
    // usage() does.
    static const cli::CommandTable table{
        "",
        QStringLiteral("vorlan [--db D] init [--demo]"),
        QStringLiteral("Creates a host database; --demo fills it with demo content and brings "
                       "the module's tables to the current version."),
        {{"demo", {}, "fill the new database with demo content"}},
        {},
        [](const QString &arg) { return QStringLiteral("init: unknown argument '%1'").arg(arg); },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    if (!line.positional().isEmpty())
        return usage(table.unknownArgument(line.positional().first()));
    const bool demo = line.isSet(QStringLiteral("demo"));
    const QString &target = session.database;
    // Any target that is not a PostgreSQL URL is treated as an SQLite file path. existed is
    // recorded before the open, so the clean-up below removes only a file that this run created.
    const bool sqlite = !isPostgresUrl(target);
    const bool existed = sqlite && QFileInfo::exists(target);
    // The parent directories are created so a new SQLite file can be made in a directory that does
    // not yet exist.
    if (sqlite)
        QDir().mkpath(QFileInfo(target).absolutePath());
    QString shown = target;
    try {
        Connection::OpenOptions options;
        options.target = session.database;
        options.requested = ShareMode::Exclusive;
        // Without the fall-back, a database in use elsewhere makes init fail instead of going on
        // with shared access.
        options.fallBackToShared = false;
        auto c = Connection::open(options);
        shown = c->displayName(); // never the password
        // An unfinished demo database is refused before anything is written to it.
        if (isUnfinishedDemo(*c)) {
            err(unfinishedDemoMessage(*c));
            return ExitFailure;
        }
        try {
            if (demo)
                createDemoDatabase(*c);
            else
                createHostDatabase(*c);
        } catch (...) {
            // The connection is closed first so the file it holds can be deleted. Any exception,
            // not only DbError, cleans up and is then rethrown; a DbError is caught just below.
            c.reset();
            if (sqlite && !existed)
                QFile::remove(target);
            throw;
        }
    } catch (const DbError &e) {
        // Covers failures during the open as well. A new file is removed only if it is still
        // empty, so a file that already held data is left alone.
        if (sqlite && !existed && QFileInfo(target).size() == 0)
            QFile::remove(target);
        err(e.message());
        return ExitFailure;
    }
    // Runs after the connection has gone out of scope, so its own shared open does not meet this
    // run's exclusive lock.
    proposeStornoService(session);
    out(demo ? QStringLiteral("Демонстрационная база данных создана: %1").arg(shown)
             : QStringLiteral("База данных создана: %1").arg(shown));
    return ExitOk;
}

int runUpgradeCommand(const Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "",
        QStringLiteral("vorlan [--db D] [--user ID] upgrade [--shared]"),
        QStringLiteral("Runs the module's start-up (the schema upgrade) and prints its messages; "
                       "the database is opened exclusively unless --shared."),
        {{"shared", {}, "open the database non-exclusively"}},
        {},
        [](const QString &arg) {
            return QStringLiteral("upgrade: unknown argument '%1'").arg(arg);
        },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    if (!line.positional().isEmpty())
        return usage(table.unknownArgument(line.positional().first()));
    // Without --shared the open asks for exclusive access, and a fall-back is reported but does
    // not stop the upgrade.
    const bool shared = line.isSet(QStringLiteral("shared"));
    try {
        bool fellBack = false;
        auto c = openExisting(session, shared ? ShareMode::Shared : ShareMode::Exclusive,
                              DbAccess::ReadWrite, &fellBack);
        // Its tables could be brought up to date, but it would stay a demo without orders.
        if (isUnfinishedDemo(*c)) {
            err(unfinishedDemoMessage(*c));
            return ExitFailure;
        }
        if (fellBack)
            err(QStringLiteral("база данных используется другой программой; "
                               "открыта в режиме совместного доступа"));
        // The session's user is looked up in the host's tables and passed to the start-up.
        const HostRecord user = loadHostUser(*c, session.user);
        ConsolePrompter prompter(stdout);
        ModuleContext context;
        StartupOptions options;
        options.readSettings = false;
        // The settings file is not read. Messages and prompts go to stdout through the console
        // prompter.
        const auto result = startModule(context, *c, nullptr, user, prompter, QString(), options);
        // The module is stopped before its result is checked, so the context is shut down whether
        // or not the start-up failed.
        stopModule(context);
        if (result.failed) {
            // The message includes the module's schema version that the failed start-up reached.
            err(QStringLiteral("обновление структуры БД не завершено; версия БД модуля: %1")
                    .arg(result.version));
            return ExitFailure;
        }
        return ExitOk;
    } catch (const DbError &e) {
        err(e.message());
        return ExitFailure;
    }
}

int runParamCommand(const Session &session, const QStringList &argsIn)
{
    // Everything after the verb is an argument: a value may begin with a dash.
    static const cli::CommandTable table{
        "",
        QStringLiteral("vorlan [--db D] param get CODE\nvorlan [--db D] param set CODE VALUE"),
        QStringLiteral("Prints a host parameter (exit status 3 when it is missing), or writes "
                       "one. A date parameter takes YYYY-MM-DD[THH:MM:SS] or DD.MM.YYYY."),
        {},
        {{"get|set", "read or write"},
         {"CODE", "the parameter's code"},
         {"VALUE", "the value to write"}},
        [](const QString &arg) {
            return QStringLiteral("param: expected get or set, not '%1'").arg(arg);
        },
        cli::DashedPositionals::None,
        true,
    };
    const cli::CommandLine line(table, argsIn);
    if (const auto done = line.finished())
        return *done;
    const QStringList &args = line.positional();
    if (args.isEmpty())
        return usage(QStringLiteral("param: expected get or set"));
    const QString &verb = args.first();
    // Expected counts include the verb: "get CODE" is 2 and "set CODE VALUE" is 3, while -1 marks
    // any other verb.
    const int expected = verb == QLatin1String("get") ? 2 : verb == QLatin1String("set") ? 3 : -1;
    if (expected < 0)
        return usage(QStringLiteral("param: expected get or set, not '%1'").arg(verb));
    if (args.size() != expected)
        return usage(QStringLiteral("param %1: wrong number of arguments").arg(verb));
    bool ok = false;
    // The code must be a whole integer; e.g. "12a" is rejected.
    const int code = args.at(1).toInt(&ok);
    if (!ok)
        return usage(QStringLiteral("param: CODE must be an integer, not '%1'").arg(args.at(1)));
    try {
        // Both verbs open shared, but only set asks for write access.
        auto c
            = openExisting(session, ShareMode::Shared,
                           verb == QLatin1String("get") ? DbAccess::ReadOnly : DbAccess::ReadWrite);
        DataServices services(*c, session.user);
        if (verb == QLatin1String("get")) {
            const QVariant v = services.ReadParam(code);
            // A missing parameter is detected through paramMissing after the read, and returns
            // ExitMissing without printing anything.
            if (services.paramMissing())
                return ExitMissing;
            // The parameter's column decides the output format. Int values print as doubles in 'g'
            // form, so 42 prints "42" and 2.5 prints "2.5", and date-times print with a space
            // before the time.
            switch (paramColumn(code)) {
            case ParamColumn::Int:
                out(QString::number(v.toDouble(), 'g', 15));
                break;
            case ParamColumn::DateTime:
                out(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                break;
            case ParamColumn::Str:
                out(v.toString());
                break;
            }
            return ExitOk;
        }
        const QString text = args.at(2);
        QVariant value;
        switch (paramColumn(code)) {
        case ParamColumn::Int: {
            double d = 0;
            // The text is parsed by NumberFormat::parseNumber; if it cannot be parsed, nothing is
            // written.
            if (!NumberFormat::parseNumber(text, &d))
                return usage(QStringLiteral("param set %1: VALUE must be a number").arg(code));
            value = d;
            break;
        }
        case ParamColumn::DateTime: {
            // cli::parseDateTime accepts the forms that the table's help lists.
            const std::optional<QDateTime> dt = cli::parseDateTime(text);
            if (!dt)
                return usage(
                    QStringLiteral("param set %1: VALUE must be a date (YYYY-MM-DD[THH:MM:SS])")
                        .arg(code));
            value = *dt;
            break;
        }
        case ParamColumn::Str:
            value = text;
            break;
        }
        // The value is written only after it has been converted to the column's type.
        services.WriteParam(code, value);
        return ExitOk;
    } catch (const DbError &e) {
        err(e.message());
        return ExitFailure;
    }
}

} // namespace vorlan
