#include "CliCommands.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "data/HostSchema.h"
#include "data/LockRelease.h"
#include "platform/HostPaths.h"
#include "platform/NumberFormat.h"
#include "demo/DemoDatabase.h"
#include "shell/ModuleStartup.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "CalcCommand.h"
#include "CliOutput.h"
#include "JournalCommand.h"
#include "OrderCommand.h"
#include "ReportCommand.h"
#include "SaleCommand.h"
#include "SchemeCommand.h"
#include "TicketCommand.h"

namespace vorlan {

namespace {

const char *const kUsage
    = "Usage: vorlan [--db D] [--user ID] COMMAND [ARGS]\n"
      "\n"
      "  --db D       SQLite file path or postgresql:// URL\n"
      "               (default: vorlan.db in the host directory, $VORLAN_HOME or the per-user\n"
      "               data folder)\n"
      "  --user ID    user of tUser the module runs as (default: the first user)\n"
      "\n"
      "Commands:\n"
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

int usage(const QString &text)
{
    err(text);
    std::fprintf(stderr, "Try 'vorlan --help'.\n");
    return ExitUsage;
}

struct Globals
{
    QString db;
    qint64 user = 0;
};

std::unique_ptr<Connection> openExisting(const Globals &g, ShareMode mode, DbAccess access,
                                         bool *fellBack = nullptr)
{
    Connection::OpenOptions options;
    options.target = g.db;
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
void proposeStornoService(const Globals &g)
{
    const QString home = defaultHomeDir();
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

int cmdInit(const Globals &g, const QStringList &args)
{
    bool demo = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else
            return usage(QStringLiteral("init: unknown argument '%1'").arg(a));
    }
    const bool sqlite = !isPostgresUrl(g.db);
    const bool existed = sqlite && QFileInfo::exists(g.db);
    if (sqlite)
        QDir().mkpath(QFileInfo(g.db).absolutePath());
    QString shown = g.db;
    try {
        Connection::OpenOptions options;
        options.target = g.db;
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
                QFile::remove(g.db);
            throw;
        }
    } catch (const DbError &e) {
        if (sqlite && !existed && QFileInfo(g.db).size() == 0)
            QFile::remove(g.db);
        err(e.message());
        return ExitFailure;
    }
    proposeStornoService(g);
    out(demo ? QStringLiteral("Демонстрационная база данных создана: %1").arg(shown)
             : QStringLiteral("База данных создана: %1").arg(shown));
    return ExitOk;
}

int cmdUpgrade(const Globals &g, const QStringList &args)
{
    bool shared = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--shared"))
            shared = true;
        else
            return usage(QStringLiteral("upgrade: unknown argument '%1'").arg(a));
    }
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

int cmdParam(const Globals &g, const QStringList &args)
{
    if (args.isEmpty())
        return usage(QStringLiteral("param: expected get or set"));
    const QString verb = args.first();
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
int runCommand(const Globals &g, bool dbSet, const QString &command, const QStringList &rest);
} // namespace

int runCli(const QStringList &argsIn)
{
    QStringList args = argsIn;
    Globals g;
    bool dbSet = false;
    QString command;
    QStringList rest;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return ExitOk;
        }
        if (a == QLatin1String("--db") || a == QLatin1String("--user")) {
            if (args.isEmpty())
                return usage(QStringLiteral("%1 needs a value").arg(a));
            const QString v = args.takeFirst();
            if (a == QLatin1String("--db")) {
                g.db = v;
                dbSet = true;
            } else {
                bool ok = false;
                g.user = v.toLongLong(&ok);
                if (!ok || g.user <= 0)
                    return usage(
                        QStringLiteral("--user needs a positive integer, not '%1'").arg(v));
            }
            continue;
        }
        if (a.startsWith(QLatin1String("-")))
            return usage(QStringLiteral("unknown option '%1'").arg(a));
        command = a;
        rest = args;
        break;
    }
    if (command.isEmpty())
        return usage(QStringLiteral("no command given"));
    if (!dbSet) {
        const QString home = defaultHomeDir();
        g.db = defaultDatabasePath(home);
    }
    // A command stopped by a signal gives its record locks back first; a lock left by a
    // command of this machine that died is freed by the next one, and said so.
    releaseLocksOnSignals(QStringLiteral("vorlan"), g.db);
    DataServices::setDefaultNoticeSink([](const QString &text) { err(text); });
    const int status = runCommand(g, dbSet, command, rest);
    for (const QString &report : takeUnreleasedLockReports())
        err(report);
    return status;
}

namespace {

int runCommand(const Globals &g, bool dbSet, const QString &command, const QStringList &rest)
{
    if (command == QLatin1String("init"))
        return cmdInit(g, rest);
    if (command == QLatin1String("upgrade"))
        return cmdUpgrade(g, rest);
    if (command == QLatin1String("param"))
        return cmdParam(g, rest);
    if (command == QLatin1String("calc"))
        return runCalcCommand(dbSet ? QStringList{QStringLiteral("--db"), g.db} + rest : rest);
    if (command == QLatin1String("scheme"))
        return runSchemeCommand(g.db, g.user, rest);
    if (command == QLatin1String("order"))
        return runOrderCommand(g.db, g.user, rest);
    if (command == QLatin1String("sale"))
        return runSaleCommand(g.db, rest);
    if (command == QLatin1String("journal"))
        return runJournalCommand(g.db, g.user, rest);
    if (command == QLatin1String("ticket"))
        return runTicketCommand(g.db, g.user, rest);
    if (command == QLatin1String("report"))
        return runReportCommand(g.db, g.user, rest);
    return usage(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace

} // namespace vorlan
