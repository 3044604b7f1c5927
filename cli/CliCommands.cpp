/*
 * Reads the program's own options (--db, --home, --user) with a table whose options stop at the
 * first positional argument, checks them, and turns them into a Session. The first positional
 * argument names the command, and every argument after it goes unread to that command's runner,
 * which parses its own options. runCli brackets the command with startSession and finishSession,
 * so the signal-time lock release covers the whole command and any lock freed from a dead run is
 * reported after it. Usage errors of the program's options print under the bare "vorlan:" prefix
 * and point to the program's help.
 */
#include "CliCommands.h"

#include "CalcCommand.h"
#include "CliArguments.h"
#include "CliSession.h"
#include "JournalCommand.h"
#include "OrderCommand.h"
#include "ReportCommand.h"
#include "SaleCommand.h"
#include "SchemeCommand.h"
#include "SetupCommands.h"
#include "TicketCommand.h"

#include <cstdio>

// The program's own options and the command each command line runs.
namespace vorlan {

using cli::Session;

namespace {

// The usage line of the program table, shown by "vorlan --help".
const char kUsageLine[] = "vorlan [--db D] [--home DIR] [--user ID] COMMAND [ARGS]";

// Help text only: runCommand matches the command names by itself, so a new command needs its line
// here and its branch there.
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

// The bare program prefix: the program table's command is empty, so the command-style "vorlan
// COMMAND:" form does not fit here.
void err(const QString &text)
{
    std::fprintf(stderr, "vorlan: %s\n", text.toUtf8().constData());
}

// The program's --help: one sentence about the tool, then the command list.
QString programDescription()
{
    return QStringLiteral("The command-line tool over the order desk's core, for set-up, "
                          "automation and checks.\n\n")
           + QString::fromUtf8(kCommands);
}

// A function-local static, built on the first call: CommandLine keeps a reference to its table, so
// the table must outlive every line read with it. The final true stops the options at the first
// positional argument. For example, with "--db a.db order show 5 --format json", the program reads
// only --db and leaves "--format json" to the order command instead of calling it an unknown
// option.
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

// A usage error of the program's own options.
int usage(const QString &text)
{
    err(text);
    std::fprintf(stderr, "Try 'vorlan --help'.\n");
    // Exit status 2, the same as every command's usage errors.
    return ExitUsage;
}

// Declared ahead so runCli can sit between the program table and the dispatch.
int runCommand(const Session &session, const QString &command, const QStringList &rest);

} // namespace

int runCli(const QStringList &args)
{
    const cli::CommandLine line(programTable(), args);
    // Set when --help was printed (0) or the program's options had a usage error (2); no command
    // runs then.
    if (const auto done = line.finished())
        return *done;
    // 0 means --user was not given; the Session then runs as the first user.
    qint64 user = 0;
    if (line.isSet(QStringLiteral("user"))) {
        const QString v = line.value(QStringLiteral("user"));
        bool ok = false;
        user = v.toLongLong(&ok);
        // toLongLong fails on text that is not a whole number or does not fit; "--user abc" and
        // "--user 0" are both refused here.
        if (!ok || user <= 0)
            return usage(QStringLiteral("--user needs a positive integer, not '%1'").arg(v));
    }
    // For example, "vorlan --db a.db" with no command after it.
    if (line.positional().isEmpty())
        return usage(QStringLiteral("no command given"));
    // An empty --home is refused here instead of being turned into some directory by
    // Session::fromOptions.
    if (line.isSet(QStringLiteral("home")) && line.value(QStringLiteral("home")).isEmpty())
        return usage(QStringLiteral("--home needs a value"));
    // Turns "not given" into nullopt, so fromOptions can tell a missing option from a given one
    // and pick the defaults. value() yields the last value when an option is repeated.
    const auto given = [&line](const QString &name) {
        return line.isSet(name) ? std::optional<QString>(line.value(name)) : std::nullopt;
    };
    const Session session
        = Session::fromOptions(given(QStringLiteral("home")), given(QStringLiteral("db")), user);
    // Called once the database path is known, because the lock release on a signal needs it, and
    // before the command takes any lock.
    cli::startSession(session);
    // Because the options stopped at the first positional argument, mid(1) still holds the
    // command's own options in their order.
    const int status = runCommand(session, line.positional().first(), line.positional().mid(1));
    // Runs after the command's output when runCommand returns, with whatever status it gave.
    cli::finishSession();
    return status;
}

namespace {

int runCommand(const Session &session, const QString &command, const QStringList &rest)
{
    // Exact, case-sensitive matches of the first positional argument, tried in turn.
    if (command == QLatin1String("init"))
        return runInitCommand(session, rest);
    if (command == QLatin1String("upgrade"))
        return runUpgradeCommand(session, rest);
    if (command == QLatin1String("param"))
        return runParamCommand(session, rest);
    if (command == QLatin1String("calc"))
        return runCalcCommand(session.databaseGiven
                                  ? QStringList{QStringLiteral("--db"), session.database} + rest
                                  : rest);
    if (command == QLatin1String("scheme"))
        return runSchemeCommand(session, rest);
    if (command == QLatin1String("order"))
        return runOrderCommand(session, rest);
    if (command == QLatin1String("sale"))
        return runSaleCommand(session, rest);
    if (command == QLatin1String("journal"))
        return runJournalCommand(session, rest);
    if (command == QLatin1String("ticket"))
        return runTicketCommand(session, rest);
    if (command == QLatin1String("report"))
        return runReportCommand(session, rest);
    // A name no branch matched is a usage error of the program, exit status 2.
    return usage(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace

} // namespace vorlan
