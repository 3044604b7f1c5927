#include "CliCommands.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "data/HostSchema.h"
#include "platform/HostPaths.h"
#include "platform/NumberFormat.h"
#include "demo/DemoDatabase.h"
#include "shell/ModuleStartup.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "CalcCommand.h"
#include "CliArguments.h"
#include "CliSession.h"
#include "JournalCommand.h"
#include "OrderCommand.h"
#include "ReportCommand.h"
#include "SaleCommand.h"
#include "SchemeCommand.h"
#include "TicketCommand.h"

namespace vorlan {

namespace {

const char kUsageLine[] = "vorlan [--db D] [--home DIR] [--user ID] COMMAND [ARGS]";

const char kCommands[]
    = "Commands:\n"
      "  init [--demo]              create a host database; --demo fills it with demo content\n"
      "                             and brings the module's tables to the current version\n"
      "  upgrade [--shared]         run the module's start-up (schema upgrade) and print its\n"
      "                             messages; exclusive unless --shared\n"
      "  param get CODE             print a host parameter (exit 3 when it is missing)\n"
      "  param set CODE VALUE       write a host parameter\n"
      "  calc [OPTIONS] FORMULA [NAME=VALUE]...\n"
      "                             evaluate a formula (vorlan calc --help)\n"
      "  scheme materials ID        print a scheme's consumption, GOODS_ID<TAB>QUANTITY a line\n"
      "  scheme price ID [--table KOD] [--price-type ID] [--date YYYY-MM-DD]\n"
      "                             print a scheme's base price by its markup table,\n"
      "                             PRICE<TAB>FABRIC_COUNT\n"
      "  scheme copy ID --order ORDER_ID --name TEXT\n"
      "                             copy a scheme for an order; prints the new ID\n"
      "  order show ORDER_ID [--format text|json]\n"
      "                             print an order: header, lines with their materials, totals\n"
      "  order recalc ORDER_ID [--line LINE_ID]\n"
      "                             work out the materials and prices of every line (or one)\n"
      "  order explain ORDER_ID [--line LINE_ID]\n"
      "                             print how the lines' materials and prices are worked out\n"
      "                             (vorlan order --help)\n"
      "  order sale ORDER_ID        write the order's sale document (\"Расход\"); prints its\n"
      "                             label\n"
      "  order delete ORDER_ID [--reason TEXT]\n"
      "                             delete an order with its lines, materials and schemes, as\n"
      "                             the journal does (vorlan order --help)\n"
      "  order preview-product PRODUCT_ID [--format text|json] [--apply ORDER_ID,...]\n"
      "                             how the open orders with lines of a product would change\n"
      "                             if recalculated now (nothing written); --apply\n"
      "                             recalculates the orders chosen (vorlan order --help)\n"
      "  order payments ORDER_ID [--format text|json]\n"
      "  order pay ORDER_ID AMOUNT [--date D]\n"
      "  order unpay PAYMENT_ID     list, add or delete the payments of an order, as\n"
      "                             \"История оплаты\" does (vorlan order --help)\n"
      "  journal [--from DATE] [--to DATE] [--format csv|json]\n"
      "                             list the orders of the journal's period\n"
      "                             (vorlan journal --help)\n"
      "  report order ORDER_ID [--materials] --pdf FILE\n"
      "  report tickets ORDER_ID [--page a6|58x40] --pdf FILE\n"
      "  report payments --from DATE --to DATE [--type 0|1] [--counterparty ID] [--project ID]\n"
      "                  (--pdf FILE | --xlsx FILE)\n"
      "  report production --from DATE --to DATE [--by-projects] [--posted] [--sale-dates]\n"
      "                  [--profit] [--counterparty ID] [--project ID] (--pdf FILE | --xlsx FILE)\n"
      "                             the printed order or material list, the job tickets, the\n"
      "                             payment report and the production report\n"
      "                             (vorlan report --help)\n"
      "  sale post DOC_ID [--cost-price-type ID]\n"
      "  sale unpost DOC_ID         post or unpost a sale document as the host would, with its\n"
      "                             goods movements at cost (vorlan sale --help)\n"
      "  ticket scan KEY [--stage NAME]\n"
      "                             record a job ticket's workshop stage, as the journal's\n"
      "                             scan box does (vorlan ticket --help)\n"
      "  ticket status ORDER_ID     print each ticket of an order with its latest stage\n"
      "\n"
      "Exit status: 0 success, 1 failure, 2 usage error, 3 missing parameter.\n";

void out(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void err(const QString &text)
{
    std::fprintf(stderr, "vorlan: %s\n", text.toUtf8().constData());
}

QString programDescription()
{
    return QStringLiteral("The command-line tool over the order desk's core, for set-up, "
                          "automation and checks.\n\n")
           + QString::fromUtf8(kCommands);
}

const cli::CommandTable &programTable()
{
    static const cli::CommandTable table{
        "",
        QString::fromLatin1(kUsageLine),
        programDescription(),
        {{"db", "D",
          "SQLite file path or postgresql:// URL (default: vorlan.db in the host directory)"},
         {"home", "DIR", "host directory (default: $VORLAN_HOME or the per-user data folder)"},
         {"user", "ID", "user of tUser the module runs as (default: the first user)"}},
        {{"COMMAND", "init, upgrade, param, calc, scheme, order, journal, report, sale or ticket"},
         {"ARGS", "the command's arguments (vorlan COMMAND --help)"}},
        [](const QString &arg) { return QStringLiteral("unknown option '%1'").arg(arg); },
        cli::DashedPositionals::None,
        true,
    };
    return table;
}

// The usage errors of the program's own commands, under the program's name.
int usage(const QString &text)
{
    err(text);
    std::fprintf(stderr, "Try 'vorlan --help'.\n");
    return ExitUsage;
}

using cli::Session;

std::unique_ptr<Connection> openExisting(const Session &g, ShareMode mode, DbAccess access,
                                         bool *fellBack = nullptr)
{
    Connection::OpenOptions options;
    options.target = g.database;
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
void proposeStornoService(const Session &g)
{
    const QString &home = g.home;
    ModuleSettings settings = loadSettings(home);
    if (settings.gIDUslStorno > 0)
        return;
    try {
        auto c = openExisting(g, ShareMode::Shared, DbAccess::ReadOnly);
        settings.gIDUslStorno = DataServices(*c, 0).ProposedStornoService();
    } catch (const DbError &) {
        return;
    }
    if (settings.gIDUslStorno > 0)
        saveSettings(home, settings);
}

int cmdInit(const Session &g, const QStringList &args)
{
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
    const QString &target = g.database;
    const bool sqlite = !isPostgresUrl(target);
    const bool existed = sqlite && QFileInfo::exists(target);
    if (sqlite)
        QDir().mkpath(QFileInfo(target).absolutePath());
    QString shown = target;
    try {
        Connection::OpenOptions options;
        options.target = g.database;
        options.requested = ShareMode::Exclusive;
        options.fallBackToShared = false;
        auto c = Connection::open(options);
        shown = c->displayName(); // never the password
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
            c.reset();
            if (sqlite && !existed)
                QFile::remove(target);
            throw;
        }
    } catch (const DbError &e) {
        if (sqlite && !existed && QFileInfo(target).size() == 0)
            QFile::remove(target);
        err(e.message());
        return ExitFailure;
    }
    proposeStornoService(g);
    out(demo ? QStringLiteral("Демонстрационная база данных создана: %1").arg(shown)
             : QStringLiteral("База данных создана: %1").arg(shown));
    return ExitOk;
}

int cmdUpgrade(const Session &g, const QStringList &args)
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
    const bool shared = line.isSet(QStringLiteral("shared"));
    try {
        bool fellBack = false;
        auto c = openExisting(g, shared ? ShareMode::Shared : ShareMode::Exclusive,
                              DbAccess::ReadWrite, &fellBack);
        // Its tables could be brought up to date, but it would stay a demo without orders.
        if (isUnfinishedDemo(*c)) {
            err(unfinishedDemoMessage(*c));
            return ExitFailure;
        }
        if (fellBack)
            err(QStringLiteral("база данных используется другой программой; "
                               "открыта в режиме совместного доступа"));
        const HostRecord user = loadHostUser(*c, g.user);
        ConsolePrompter prompter(stdout);
        ModuleContext context;
        StartupOptions options;
        options.readSettings = false;
        const auto result = startModule(context, *c, nullptr, user, prompter, QString(), options);
        stopModule(context);
        if (result.failed) {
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

int cmdParam(const Session &g, const QStringList &argsIn)
{
    // Everything after the verb is an argument: a value may begin with a dash.
    static const cli::CommandTable table{
        "",
        QStringLiteral("vorlan [--db D] param get CODE\nvorlan [--db D] param set CODE VALUE"),
        QStringLiteral("Prints a host parameter (exit status 3 when it is missing), or writes "
                       "one. A date parameter takes YYYY-MM-DD[THH:MM:SS] or DD.MM.YYYY."),
        {},
        {{"get|set", "read or write"}, {"CODE", "the parameter's code"},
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
    const int expected = verb == QLatin1String("get") ? 2 : verb == QLatin1String("set") ? 3 : -1;
    if (expected < 0)
        return usage(QStringLiteral("param: expected get or set, not '%1'").arg(verb));
    if (args.size() != expected)
        return usage(QStringLiteral("param %1: wrong number of arguments").arg(verb));
    bool ok = false;
    const int code = args.at(1).toInt(&ok);
    if (!ok)
        return usage(QStringLiteral("param: CODE must be an integer, not '%1'").arg(args.at(1)));
    try {
        auto c
            = openExisting(g, ShareMode::Shared,
                           verb == QLatin1String("get") ? DbAccess::ReadOnly : DbAccess::ReadWrite);
        DataServices services(*c, g.user);
        if (verb == QLatin1String("get")) {
            const QVariant v = services.ReadParam(code);
            if (services.paramMissing())
                return ExitMissing;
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
            if (!NumberFormat::parseNumber(text, &d))
                return usage(QStringLiteral("param set %1: VALUE must be a number").arg(code));
            value = d;
            break;
        }
        case ParamColumn::DateTime: {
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
        services.WriteParam(code, value);
        return ExitOk;
    } catch (const DbError &e) {
        err(e.message());
        return ExitFailure;
    }
}

} // namespace

namespace {
int runCommand(const Session &g, const QString &command, const QStringList &rest);
} // namespace

int runCli(const QStringList &args)
{
    const cli::CommandLine line(programTable(), args);
    if (const auto done = line.finished())
        return *done;
    qint64 user = 0;
    if (line.isSet(QStringLiteral("user"))) {
        const QString v = line.value(QStringLiteral("user"));
        bool ok = false;
        user = v.toLongLong(&ok);
        if (!ok || user <= 0)
            return usage(QStringLiteral("--user needs a positive integer, not '%1'").arg(v));
    }
    if (line.positional().isEmpty())
        return usage(QStringLiteral("no command given"));
    if (line.isSet(QStringLiteral("home")) && line.value(QStringLiteral("home")).isEmpty())
        return usage(QStringLiteral("--home needs a value"));
    const auto given = [&line](const QString &name) {
        return line.isSet(name) ? std::optional<QString>(line.value(name)) : std::nullopt;
    };
    const Session session
        = Session::fromOptions(given(QStringLiteral("home")), given(QStringLiteral("db")), user);
    cli::startSession(session);
    const int status = runCommand(session, line.positional().first(), line.positional().mid(1));
    cli::finishSession();
    return status;
}

namespace {

int runCommand(const Session &g, const QString &command, const QStringList &rest)
{
    if (command == QLatin1String("init"))
        return cmdInit(g, rest);
    if (command == QLatin1String("upgrade"))
        return cmdUpgrade(g, rest);
    if (command == QLatin1String("param"))
        return cmdParam(g, rest);
    if (command == QLatin1String("calc"))
        return runCalcCommand(
            g.databaseGiven ? QStringList{QStringLiteral("--db"), g.database} + rest : rest);
    if (command == QLatin1String("scheme"))
        return runSchemeCommand(g, rest);
    if (command == QLatin1String("order"))
        return runOrderCommand(g, rest);
    if (command == QLatin1String("sale"))
        return runSaleCommand(g, rest);
    if (command == QLatin1String("journal"))
        return runJournalCommand(g, rest);
    if (command == QLatin1String("ticket"))
        return runTicketCommand(g, rest);
    if (command == QLatin1String("report"))
        return runReportCommand(g, rest);
    return usage(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace

} // namespace vorlan
