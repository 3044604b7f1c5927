// vorlan ticket scan (a job ticket read at a workshop stage) and vorlan ticket status (the
// tickets of an order and their stages).

#include "TicketCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "order/TicketScans.h"
#include "platform/Connection.h"

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// Printed only when --help or -h is the first argument after "ticket"; each verb has its own
// shorter help in its CommandTable.
const char kTicketUsage[]
    = "Usage: vorlan [--db D] [--user ID] ticket scan KEY [--stage NAME]\n"
      "       vorlan [--db D] ticket status ORDER_ID\n"
      "\n"
      "  scan     records a job ticket's stage as the journal's scan box does. KEY is the\n"
      "           ticket's key, Z<line>-<item> (either case; the Russian layout's letter too).\n"
      "           Without --stage the ticket goes to the stage after its latest one (the first\n"
      "           for a new ticket); a second read within a minute, a ticket at the last stage\n"
      "           and a stage recorded already change nothing and say so (status 0). Prints\n"
      "           what was recorded and the order's progress; when every ticket of the order\n"
      "           is ready the order becomes \"Готово\", unless a window holds it (then said so).\n"
      "  status   prints the order's progress, then each ticket a line:\n"
      "           KEY<TAB>PRODUCT<TAB>STAGE<TAB>TIME<TAB>USER (stage and the rest empty when\n"
      "           the ticket was never scanned).\n"
      "\n"
      "The stages are the workshop's list of the module parameters (\"Параметры работы\n"
      "модуля...\").\n"
      "\n"
      "Exit status: 0 success, 1 a key, line, ticket, stage or order that is not there, or a\n"
      "database failure, 2 usage error.\n";

int usageError(const QString &text)
{
    return cli::usageError("ticket", text);
}

void out(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString timeText(const QDateTime &time)
{
    // An invalid time (a ticket never scanned) becomes an empty string, leaving that column empty
    // in the status line.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString progressLine(qint64 number, const OrderProgress &p)
{
    // E.g. order number 15 with 2 of 5 tickets ready gives "Заказ №15: 2/5 готово", and the stage
    // summary is added in parentheses only when stagesText is not empty.
    QString line = QStringLiteral("Заказ №%1: %2/%3 готово").arg(number).arg(p.ready).arg(p.total);
    const QString stages = p.stagesText();
    if (!stages.isEmpty())
        line += QStringLiteral(" (") + stages + QLatin1Char(')');
    return line;
}

int scanCommand(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "ticket",
        QStringLiteral("vorlan [--db D] [--user ID] ticket scan KEY [--stage NAME]"),
        QStringLiteral("Records a job ticket's stage as the journal's scan box does; prints what "
                       "was recorded and the order's progress (vorlan ticket --help)."),
        {{"stage", "NAME", "the stage (default: the one after the ticket's latest)",
          "scan: --stage needs a stage name"}},
        {{"KEY", "the ticket's key, Z<line>-<item>"}},
        [](const QString &arg) { return QStringLiteral("scan: unknown argument '%1'").arg(arg); },
        cli::DashedPositionals::SingleDash,
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    const QString stage = line.value(QStringLiteral("stage"));
    // Every --stage given is checked, not only the one whose value was taken, so a blank one is
    // rejected even when another is present.
    for (const QString &given : line.values(QStringLiteral("stage")))
        if (given.trimmed().isEmpty())
            return usageError(QStringLiteral("scan: --stage needs a stage name"));
    QString key;
    // The first positional is the key; any further positional is reported as an unknown argument.
    for (const QString &a : line.positional()) {
        if (!key.isEmpty())
            return usageError(table.unknownArgument(a));
        key = a;
    }
    // An empty string given as the key counts as missing too.
    if (key.isEmpty())
        return usageError(QStringLiteral("scan: the ticket key is missing"));
    const qint64 user = session.user;
    TicketScanResult r;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        const HostRecord userRecord = loadHostUser(*db, user);
        // The services get the UserID from the loaded record rather than the raw --user number.
        DataServices services(*db, userRecord.UserID);
        // The stage text is passed to scan as the parser returned it; the scan chooses the next
        // stage itself when no --stage was given.
        r = TicketScans(services).scan(key, stage);
    } catch (const DbError &e) {
        return cli::failure("ticket", e.message());
    }
    // Only a ticket that was not found is a failure. The no-change cases (a repeated read, the
    // last stage, a stage already recorded) print their message and return 0.
    if (!r.ticketFound())
        return cli::failure("ticket", r.message);
    out(r.message);
    out(progressLine(r.orderNumber, r.progress));
    // The note is printed only when the order's state has something to say, such as the order
    // being held by a window.
    if (!r.orderNote.isEmpty())
        out(r.orderNote);
    return 0;
}

int statusCommand(const cli::Session &session, const QStringList &argsIn)
{
    static const cli::CommandTable table{
        "ticket",
        QStringLiteral("vorlan [--db D] ticket status ORDER_ID"),
        QStringLiteral("Prints the order's progress, then each ticket a line: "
                       "KEY<TAB>PRODUCT<TAB>STAGE<TAB>TIME<TAB>USER."),
        {},
        {{"ORDER_ID", "the order's ID"}},
        {},
        cli::DashedPositionals::Unknown,
    };
    const cli::CommandLine line(table, argsIn);
    if (const auto done = line.finished())
        return *done;
    const QStringList &args = line.positional();
    const qint64 user = session.user;
    // Exactly one positional is accepted: the order's ID.
    if (args.size() != 1)
        return usageError(QStringLiteral("status: expected one ORDER_ID"));
    const std::optional<qint64> orderId = cli::positiveId(args.first());
    if (!orderId)
        return usageError(QStringLiteral("status: ORDER_ID must be a positive integer, not '%1'")
                              .arg(args.first()));
    // A number that no row can have is refused before the database is opened.
    if (namesNoRow(*orderId))
        return cli::failure("ticket", QStringLiteral("Заказа %1 нет.").arg(*orderId));
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadOnly);
        const HostRecord userRecord = loadHostUser(*db, user);
        DataServices services(*db, userRecord.UserID);
        // The order's document number, not its ID, is shown in the progress line; a missing row
        // means there is no such order.
        Query q = db->query(QStringLiteral("SELECT numdoc FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), *orderId);
        q.exec();
        const std::optional<qint64> number
            = q.next() ? std::optional<qint64>(q.toInt(0)) : std::nullopt;
        // The query is finished before TicketScans runs its own queries on the same connection.
        q.finish();
        if (!number)
            return cli::failure("ticket", QStringLiteral("Заказа %1 нет.").arg(*orderId));
        TicketScans scans(services);
        out(progressLine(*number, scans.progress(*orderId)));
        // Each ticket is one tab-separated line; a ticket never scanned has empty stage, time and
        // user fields.
        for (const TicketState &t : scans.tickets(*orderId))
            out(QStringList{t.key, t.product, t.stage, timeText(t.time), t.user}.join(
                QLatin1Char('\t')));
    } catch (const DbError &e) {
        return cli::failure("ticket", e.message());
    }
    return 0;
}

} // namespace

// Only the first argument is checked for help. The verb is then taken off and the remaining
// arguments go to that verb's own parser.
int runTicketCommand(const cli::Session &session, const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        return cli::printHelp(kTicketUsage);
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("expected scan or status"));
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("scan"))
        return scanCommand(session, args);
    if (verb == QLatin1String("status"))
        return statusCommand(session, args);
    return usageError(QStringLiteral("expected scan or status, not '%1'").arg(verb));
}

} // namespace vorlan
