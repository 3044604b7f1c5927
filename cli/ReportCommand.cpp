// vorlan report: the printed order, the job tickets, the payment report and the production
// report to a file.

#include "ReportCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "order/JobTickets.h"
#include "order/OrderEditor.h"
#include "order/OrderPrintout.h"
#include "platform/Connection.h"
#include "report_engine/Barcode.h"
#include "report_engine/DefaultReportProjects.h"
#include "report_engine/ReportRun.h"
#include "report_engine/ReportWorkbook.h"
#include "reports/PaymentReport.h"
#include "reports/ProductionReport.h"

#include <QDir>

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// Printed by "vorlan report --help" or "-h" only when it is the first word after report. The
// per-kind tables below carry their own shorter synopsis and description, so a changed option has
// to be described in both places.
const char kReportUsage[]
    = "Usage: vorlan [--db D] [--user ID] report KIND ARGS\n"
      "\n"
      "  report order ORDER_ID [--materials] --pdf FILE\n"
      "      the order form \"Sakaz_F1\" as the order window prints it from the tab \"ЗАКАЗ\",\n"
      "      or with --materials the workshop's material list \"SakazM_F5\"\n"
      "  report tickets ORDER_ID [--page a6|58x40] --pdf FILE\n"
      "      the job tickets of the order, one per blind of each product line, with the\n"
      "      barcode of its ticket key: on A6 sheets (\"Jarlyk_A6\", the default, with the\n"
      "      conditions, materials and scheme) or 58x40 mm labels (\"Jarlyk58x40\")\n"
      "  report payments --from DATE --to DATE [--type 0|1] [--counterparty ID]\n"
      "                  [--project ID] (--pdf FILE | --xlsx FILE)\n"
      "      the payment report: type 0 by day of payment (\"Oplata_F6\", the default),\n"
      "      1 by orders and customers (\"Oplata_F7\")\n"
      "  report production --from DATE --to DATE [--by-projects] [--posted] [--sale-dates]\n"
      "                    [--profit] [--counterparty ID] [--project ID]\n"
      "                    (--pdf FILE | --xlsx FILE)\n"
      "      the production report (\"SalePR_F2\"), by projects (\"SalePR_F4\") or with the\n"
      "      markup (\"SalePR_F3\"); the options follow the rules of the report's dialog:\n"
      "      --profit and --sale-dates imply --posted, --by-projects goes with none of\n"
      "      --profit, --posted, --sale-dates and --project. --profit is refused for a user\n"
      "      whose rights hide it in the dialog.\n"
      "\n"
      "  --from DATE, --to DATE  YYYY-MM-DD or DD.MM.YYYY, whole days\n"
      "  --counterparty ID, --project ID  only the orders of that counterparty or project\n"
      "\n"
      "The reports come from the report projects (DizudRep.rav, RepJarlyk.rav) of the host\n"
      "directory ($VORLAN_HOME or the per-user data folder); the defaults are installed\n"
      "there when missing. Nothing is written to the database.\n"
      "\n"
      "Exit status: 0 success, 1 a refusal, something missing or a failure, 2 usage error.\n";

// Reports a usage error under the command name "report"; per the usage text such errors end with
// status 2.
int usageError(const QString &text)
{
    return cli::usageError("report", text);
}

// Reports a refusal, a missing row or a failure under "report"; per the usage text these end with
// status 1.
int failure(const QString &text)
{
    return cli::failure("report", text);
}

using cli::parseDate;
using cli::positiveId;

// Where the report goes.
struct Output
{
    // Once checkPeriod has passed, exactly one of pdf and xlsx is set. takeCommon refuses a second
    // file, and render prefers xlsx when it is set.
    QString pdf;
    QString xlsx;
    // True as soon as either file is named. takeCommon uses it to refuse a second output, and
    // checkPeriod uses it to require one.
    bool given() const { return !pdf.isEmpty() || !xlsx.isEmpty(); }
};

// The arguments every kind shares: the period, the filters and the output. Returns a usage
// error text for an argument it knows but cannot take, nothing for one it does not know.
struct Common
{
    // Empty until takeCommon reads the option; checkPeriod requires both dates.
    std::optional<QDate> from, to;
    // Empty means no filter. A value is always a positive ID, and pickFilters checks it against
    // the database later.
    std::optional<qint64> counterparty, project;
    Output output;
};

// The options every period report shares: the period, the filters and the output.
const QList<cli::OptionSpec> kCommonOptions{
    {"from", "DATE", "the first day, YYYY-MM-DD or DD.MM.YYYY",
     "--from needs a date, YYYY-MM-DD or DD.MM.YYYY"},
    {"to", "DATE", "the last day, YYYY-MM-DD or DD.MM.YYYY",
     "--to needs a date, YYYY-MM-DD or DD.MM.YYYY"},
    {"counterparty", "ID", "only the orders of that counterparty",
     "--counterparty needs a positive ID"},
    {"project", "ID", "only the orders of that project", "--project needs a positive ID"},
    {"pdf", "FILE", "write a PDF file", "--pdf needs a file name"},
    {"xlsx", "FILE", "write a workbook", "--xlsx needs a file name"},
};

// Reads the shared options; a usage error text for one whose value is wrong.
QString takeCommon(const cli::CommandLine &line, Common &c)
{
    // Each date option may be given several times. Every value is parsed, any bad one stops with
    // its error, and the last good value wins, so of two --from options the later one is used.
    for (const char *name : {"from", "to"}) {
        const QString option = QString::fromLatin1(name);
        for (const QString &v : line.values(option)) {
            const std::optional<QDate> d = parseDate(v);
            if (!d)
                return QStringLiteral("--%1 needs a date, YYYY-MM-DD or DD.MM.YYYY").arg(option);
            (option == QLatin1String("from") ? c.from : c.to) = d;
        }
    }
    // The ID filters follow the same rule. positiveId refuses zero, negatives and non-numbers, and
    // a repeated option keeps its last value.
    for (const char *name : {"counterparty", "project"}) {
        const QString option = QString::fromLatin1(name);
        for (const QString &v : line.values(option)) {
            const std::optional<qint64> id = positiveId(v);
            if (!id)
                return QStringLiteral("--%1 needs a positive ID").arg(option);
            (option == QLatin1String("counterparty") ? c.counterparty : c.project) = id;
        }
    }
    // An empty file name is refused. Any second file, of the same option or the other, gives "give
    // one of --pdf and --xlsx", so "--pdf a --pdf b" fails just like "--pdf a --xlsx b".
    for (const char *name : {"pdf", "xlsx"}) {
        const QString option = QString::fromLatin1(name);
        for (const QString &file : line.values(option)) {
            if (file.isEmpty())
                return QStringLiteral("--%1 needs a file name").arg(option);
            if (c.output.given())
                return QStringLiteral("give one of --pdf and --xlsx");
            (option == QLatin1String("pdf") ? c.output.pdf : c.output.xlsx) = file;
        }
    }
    // An empty string means every value was taken. Options not given leave their fields untouched.
    return {};
}

// Runs after all options are read, so a bad value is reported before a missing one.
QString checkPeriod(const Common &c)
{
    if (!c.from || !c.to)
        return QStringLiteral("--from and --to are required");
    // Only a reversed period is refused; equal dates give a one-day report.
    if (*c.to < *c.from)
        return QStringLiteral("--to is before --from");
    // The output is checked last, so a command with neither dates nor file reports the dates
    // first.
    if (!c.output.given())
        return QStringLiteral("--pdf FILE or --xlsx FILE is required");
    return {};
}

// The name a picker would have shown for the row, or nothing when there is no such row.
std::optional<QString> rowName(Connection &db, const char *table, qint64 id)
{
    // IDs that namesNoRow flags are answered as missing without a query.
    if (namesNoRow(id))
        return std::nullopt;
    // The table name is pasted into the SQL text, while the ID goes in as a bound parameter. The
    // callers here pass only fixed literal table names.
    Query q
        = db.query(QStringLiteral("SELECT name FROM %1 WHERE ID=:pID;").arg(QLatin1String(table)));
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    std::optional<QString> name;
    // Only the first row is read. An existing row with an empty name still counts as found.
    if (q.next())
        name = q.toText(0);
    // finish releases the query before the connection is used again.
    q.finish();
    return name;
}

// The counterparty and project filters as the dialogs' pickers set them; a message when one
// does not exist.
QString pickFilters(Connection &db, const Common &c, ReportFilter *counterparty,
                    ReportFilter *project)
{
    // The counterparty is looked up before the project, so when both are wrong only the
    // counterparty is reported.
    if (c.counterparty) {
        const std::optional<QString> name = rowName(db, "tKontra", *c.counterparty);
        if (!name)
            return QStringLiteral("контрагент %1 не найден").arg(*c.counterparty);
        // The filter gets both the ID and the row's name, as a dialog's picker would fill it.
        counterparty->pick(*c.counterparty, *name);
    }
    if (c.project) {
        const std::optional<QString> name = rowName(db, "tProect", *c.project);
        if (!name)
            return QStringLiteral("проект %1 не найден").arg(*c.project);
        project->pick(*c.project, *name);
    }
    // Empty means every filter asked for was found. A filter not asked for stays unpicked.
    return {};
}

// Runs the report into the file the output names, with the report projects of the host
// directory.
void render(const ReportData &data, const Output &output, const QString &home);

// What the commands share once their arguments are read: the database, the user and the
// context the reports are built with.
struct ReportSession
{
    // Opened read-only by the constructor, so the report code reads through a connection that
    // cannot write.
    std::unique_ptr<Connection> db;
    std::unique_ptr<DataServices> services;
    // Value-initialized until the constructor loads the user named by the session.
    HostRecord user{};
    CurrencyRecord currency;

    // The order of steps matters. The database comes first and the user is loaded from it. The
    // services need the connection and the user's ID, and the currency is read through the
    // services. A DbError from any step reaches the caller's catch.
    explicit ReportSession(const cli::Session &session)
    {
        db = cli::openDatabase(session, DbAccess::ReadOnly);
        user = loadHostUser(*db, session.user);
        services = std::make_unique<DataServices>(*db, user.UserID);
        currency = loadCurrency(*services);
    }
    ReportContext context() const
    {
        // A ModuleContext is built only to derive the user name from the host record, the way the
        // module does.
        ModuleContext module;
        module.gHostRecord = user;
        // The report date is today's date at the moment the context is built, not the end of the
        // period.
        return ReportContext{*services, module.userName(), user.UserLevel, currency,
                             QDate::currentDate()};
    }
};

// ORDER_ID and --pdf FILE, the kind's options, as the order and the tickets take them.
struct OrderReportArgs
{
    // Zero means not given; orderReportArgs only returns a value whose ID is at least 1.
    qint64 id = 0;
    QString pdf;
};

// Shared parsing for the order and tickets kinds. It returns the arguments, or nothing with
// *exitCode set to the usage error's status. kind only prefixes the messages.
std::optional<OrderReportArgs> orderReportArgs(const cli::CommandTable &table,
                                               const cli::CommandLine &line, const char *kind,
                                               int *exitCode)
{
    // Stores the status and returns an empty optional, so every refusal below is a single return.
    const auto usage = [exitCode](const QString &text) {
        *exitCode = usageError(text);
        return std::nullopt;
    };
    OrderReportArgs parsed;
    const QString name = QString::fromLatin1(kind);
    // Every --pdf value is checked for emptiness, not only the one that value returns next.
    for (const QString &file : line.values(QStringLiteral("pdf")))
        if (file.isEmpty())
            return usage(QStringLiteral("--pdf needs a file name"));
    parsed.pdf = line.value(QStringLiteral("pdf"));
    const QStringList &ids = line.positional();
    // Only the first positional word is the order ID. A non-number is reported before an extra
    // word, so "abc 7" complains about "abc".
    if (!ids.isEmpty()) {
        const std::optional<qint64> id = positiveId(ids.first());
        if (!id)
            return usage(QStringLiteral("%1: ORDER_ID must be a positive integer, not '%2'")
                             .arg(name, ids.first()));
        // A second positional word goes through the table's unknown-argument text; for "7 8" that
        // gives "order: unknown argument '8'".
        if (ids.size() > 1)
            return usage(table.unknownArgument(ids.at(1)));
        parsed.id = *id;
    }
    // Catches an absent ORDER_ID. The ID is checked before --pdf, so a bare "report order" names
    // the missing ID.
    if (parsed.id < 1)
        return usage(QStringLiteral("%1: the order ID is missing").arg(name));
    if (parsed.pdf.isEmpty())
        return usage(QStringLiteral("%1: --pdf FILE is required").arg(name));
    return parsed;
}

int runOrder(const cli::Session &session, const QStringList &args)
{
    // Static, so the table is built once on the first call and reused after that.
    static const cli::CommandTable table{
        "report",
        QStringLiteral(
            "vorlan [--db D] [--user ID] report order ORDER_ID [--materials] --pdf FILE"),
        QStringLiteral("The order form \"Sakaz_F1\" as the order window prints it from the tab "
                       "\"ЗАКАЗ\", or with --materials the workshop's material list "
                       "\"SakazM_F5\" (vorlan report --help)."),
        {{"materials", {}, "the material list instead of the order form"},
         {"pdf", "FILE", "the PDF file to write", "--pdf needs a file name"}},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) { return QStringLiteral("order: unknown argument '%1'").arg(arg); },
    };
    // finished returns a status when the line needs no further work, such as after its own help or
    // a parse error, and nothing otherwise.
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    int exitCode = 0;
    const std::optional<OrderReportArgs> parsed = orderReportArgs(table, line, "order", &exitCode);
    if (!parsed)
        return exitCode;
    const std::optional<qint64> id = parsed->id;
    const QString &pdf = parsed->pdf;
    // Without --materials the order form is printed.
    const bool materials = line.isSet(QStringLiteral("materials"));
    // An ID that can name no row is refused before any database is opened.
    if (namesNoRow(*id))
        return failure(QStringLiteral("заказ %1 не найден").arg(*id));

    try {
        // Opened inside the try, so a failing open or user load ends as a failure with status 1
        // instead of an escaping exception.
        ReportSession s(session);
        // Collects whatever the editor would ask or tell a user, instead of showing it.
        CollectingPrompter prompter;
        ReportData data;
        {
            // The order is read as its window would load it, inside a transaction that is
            // rolled back: the lock the load takes never reaches another desk.
            Transaction tx(*s.db);
            OrderEditor doc(*s.services, prompter, cli::orderSettings(session, s.user.UserID));
            // An unknown order is detected through loaded() below, not through an exception.
            doc.load(*id);
            if (!doc.loaded())
                return failure(QStringLiteral("заказ %1 не найден").arg(*id));
            // The same print rule as the order window applies, and its refusal text is appended to
            // the message.
            if (const OrderVerdict rule = orderrules::canPrint(doc.facts()); !rule)
                return failure(
                    QStringLiteral("заказ %1: печать недоступна: %2").arg(*id).arg(rule.refusal));
            OrderPrintout printout(doc, s.context());
            // The data is copied out inside the transaction's scope. render runs after the scope
            // ends, so the rollback comes before the file is written.
            data = materials ? printout.materialList() : printout.orderForm();
        }
        // The order kinds produce only a PDF; the xlsx field stays empty.
        render(data, Output{pdf, {}}, session.home);
    } catch (const DbError &e) {
        return failure(e.message());
    } catch (const ReportError &e) {
        return failure(e.message());
    }
    return 0;
}

int runTickets(const cli::Session &session, const QStringList &args)
{
    // Static like the order table: built once on the first call.
    static const cli::CommandTable table{
        "report",
        QStringLiteral(
            "vorlan [--db D] [--user ID] report tickets ORDER_ID [--page a6|58x40] --pdf FILE"),
        QStringLiteral("The job tickets of the order, one per blind of each product line, with "
                       "the barcode of its ticket key: on A6 sheets (\"Jarlyk_A6\", the default) "
                       "or 58x40 mm labels (\"Jarlyk58x40\") (vorlan report --help)."),
        {{"page", "a6|58x40", "the page of a ticket", "--page needs a6 or 58x40"},
         {"pdf", "FILE", "the PDF file to write", "--pdf needs a file name"}},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) {
            return QStringLiteral("tickets: unknown argument '%1'").arg(arg);
        },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    // A6 unless --page says otherwise. A repeated --page keeps its last valid name, and any
    // unknown name stops the command.
    JobTicketPage page = JobTicketPage::A6;
    for (const QString &name : line.values(QStringLiteral("page"))) {
        const std::optional<JobTicketPage> p = JobTickets::pageFromName(name);
        if (!p)
            return usageError(QStringLiteral("--page needs a6 or 58x40"));
        page = *p;
    }
    // --page is checked before ORDER_ID and --pdf, so a bad page is reported first.
    int exitCode = 0;
    const std::optional<OrderReportArgs> parsed
        = orderReportArgs(table, line, "tickets", &exitCode);
    if (!parsed)
        return exitCode;
    const std::optional<qint64> id = parsed->id;
    const QString &pdf = parsed->pdf;
    // As for the order, an ID that can name no row is refused before the database is opened.
    if (namesNoRow(*id))
        return failure(QStringLiteral("Заказ %1 не найден").arg(*id));

    try {
        ReportSession s(session);
        ReportData data;
        {
            // Read as one snapshot; nothing is written.
            Transaction tx(*s.db);
            // The tickets are read and laid out in one transaction. Refusal and barcode errors
            // from here or from render are caught below as failures.
            data = JobTickets::report(s.context(), JobTickets::read(*s.db, *id), page);
        }
        render(data, Output{pdf, {}}, session.home);
    } catch (const ReportRefused &e) {
        return failure(e.message());
    } catch (const BarcodeError &e) {
        return failure(e.message());
    } catch (const DbError &e) {
        return failure(e.message());
    } catch (const ReportError &e) {
        return failure(e.message());
    }
    return 0;
}

int runPayments(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "report",
        QStringLiteral("vorlan [--db D] [--user ID] report payments --from DATE --to DATE "
                       "[--type 0|1]\n"
                       "                  [--counterparty ID] [--project ID] "
                       "(--pdf FILE | --xlsx FILE)"),
        QStringLiteral("The payment report: type 0 by day of payment (\"Oplata_F6\", the "
                       "default), 1 by orders and customers (\"Oplata_F7\") "
                       "(vorlan report --help)."),
        kCommonOptions
            + QList<cli::OptionSpec>{{"type", "0|1", "the report's type", "--type needs 0 or 1"}},
        {},
        [](const QString &arg) {
            return QStringLiteral("payments: unknown argument '%1'").arg(arg);
        },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    // Payments take no positional words; the first one is reported as unknown.
    if (!line.positional().isEmpty())
        return usageError(table.unknownArgument(line.positional().first()));
    Common c;
    // Values are checked in a fixed order: the shared options, then --type, then the period and
    // the output.
    if (const QString error = takeCommon(line, c); !error.isEmpty())
        return usageError(error);
    int type = PaymentReport::ByPaymentDate;
    for (const QString &t : line.values(QStringLiteral("type"))) {
        // Only the exact strings "0" and "1" pass, so "00" or " 1" is refused. The last --type
        // given wins.
        if (t != QLatin1String("0") && t != QLatin1String("1"))
            return usageError(QStringLiteral("--type needs 0 or 1"));
        type = t.toInt();
    }
    if (const QString error = checkPeriod(c); !error.isEmpty())
        return usageError(QStringLiteral("payments: ") + error);

    try {
        ReportSession s(session);
        // The defaults are taken for the end date and then overwritten. from and to become whole
        // days through startOf and endOf.
        PaymentReport::Options o = PaymentReport::defaults(*c.to);
        o.from = ReportPeriod::startOf(*c.from);
        o.to = ReportPeriod::endOf(*c.to);
        o.type = type;
        // A filter ID missing from the database is a failure, not a usage error, because it is
        // only known once the database is asked.
        if (const QString missing = pickFilters(*s.db, c, &o.counterparty, &o.project);
            !missing.isEmpty())
            return failure(missing);
        // Building and rendering both happen inside the try, so database and report errors from
        // either end as failures.
        render(PaymentReport::build(s.context(), o), c.output, session.home);
    } catch (const DbError &e) {
        return failure(e.message());
    } catch (const ReportError &e) {
        return failure(e.message());
    }
    return 0;
}

int runProduction(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "report",
        QStringLiteral("vorlan [--db D] [--user ID] report production --from DATE --to DATE "
                       "[--by-projects] [--posted]\n"
                       "                  [--sale-dates] [--profit] [--counterparty ID] "
                       "[--project ID]\n"
                       "                  (--pdf FILE | --xlsx FILE)"),
        QStringLiteral("The production report (\"SalePR_F2\"), by projects (\"SalePR_F4\") or "
                       "with the markup (\"SalePR_F3\"); the options follow the rules of the "
                       "report's dialog (vorlan report --help)."),
        kCommonOptions
            + QList<cli::OptionSpec>{{"by-projects", {}, "by projects"},
                                     {"posted", {}, "only orders with a posted sale document"},
                                     {"sale-dates", {}, "by the sale documents' dates"},
                                     {"profit", {}, "with the markup"}},
        {},
        [](const QString &arg) {
            return QStringLiteral("production: unknown argument '%1'").arg(arg);
        },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    if (!line.positional().isEmpty())
        return usageError(table.unknownArgument(line.positional().first()));
    Common c;
    if (const QString error = takeCommon(line, c); !error.isEmpty())
        return usageError(error);
    // The flags are only read here. Their rules are applied by ProductionOptionRules once the
    // session is open.
    const bool byProjects = line.isSet(QStringLiteral("by-projects"));
    const bool posted = line.isSet(QStringLiteral("posted"));
    const bool saleDates = line.isSet(QStringLiteral("sale-dates"));
    const bool profit = line.isSet(QStringLiteral("profit"));
    if (const QString error = checkPeriod(c); !error.isEmpty())
        return usageError(QStringLiteral("production: ") + error);

    try {
        ReportSession s(session);
        // The boxes are ticked as a user would tick them in the dialog, through its rules;
        // what the rules then leave unticked could not be asked for together.
        ProductionOptionRules rules(s.user.UserLevel, ProductionReport::defaults(*c.to));
        // A user whose level hides the profit box is refused with status 1, before any filter is
        // looked up.
        if (profit && !rules.profitVisible())
            return failure(ProductionReport::kProfitRefused);
        // This is a reference into the rules' options, so setting the period here changes what the
        // rules hold.
        ProductionReport::Options &o = rules.options();
        o.from = ReportPeriod::startOf(*c.from);
        o.to = ReportPeriod::endOf(*c.to);
        ReportFilter counterparty, project;
        if (const QString missing = pickFilters(*s.db, c, &counterparty, &project);
            !missing.isEmpty())
            return failure(missing);
        // Filters are picked through the rules rather than written into the options, so the rules
        // can react to the choice.
        if (counterparty.chosen())
            rules.pickCounterparty(counterparty.id, counterparty.text);
        if (project.chosen())
            rules.pickProject(project.id, project.text);
        // The boxes are clicked in a fixed order: profit, sale dates, posted, by projects. The
        // check below compares the outcome with the flags.
        if (profit)
            rules.cbPribClick(true);
        if (saleDates)
            rules.DOCRealDateClick(true);
        // --posted is clicked only when the box is not already ticked, since --profit or
        // --sale-dates may have ticked it. This avoids clicking a ticked box again.
        if (posted && !rules.options().postedOnly)
            rules.cbProvDOCClick(true);
        if (byProjects)
            rules.cbListProectClick(true);
        const ProductionReport::Options &chosen = rules.options();
        // A box that was asked for but ended unticked, or a by-projects state that differs from
        // its flag, means the rules refused the combination. A posted box ticked without --posted
        // is accepted.
        if (chosen.profit != profit || chosen.docRealDate != saleDates
            || (posted && !chosen.postedOnly) || chosen.byProjects != byProjects)
            return usageError(QStringLiteral("production: --by-projects goes with none of "
                                             "--profit, --posted, --sale-dates and --project"));
        // Only the options as the rules left them are used.
        render(ProductionReport::build(s.context(), chosen), c.output, session.home);
    } catch (const ReportRefused &e) {
        return failure(e.message());
    } catch (const DbError &e) {
        return failure(e.message());
    } catch (const ReportError &e) {
        return failure(e.message());
    }
    return 0;
}

void render(const ReportData &data, const Output &output, const QString &home)
{
    // A workbook is exported straight from the data. The report projects are not needed, and the
    // host directory is not created.
    if (!output.xlsx.isEmpty()) {
        exportWorkbook(data, output.xlsx);
        return;
    }
    // The layouts are the desk's own project files; the defaults are written there first when
    // missing, as the host does at its start.
    if (!QDir().mkpath(home))
        throw ReportError(QStringLiteral("Не удалось создать каталог программы: %1").arg(home));
    // Runs on every PDF render, after the directory exists.
    installDefaultReportProjects(home);
    // The run is prepared from the project files in the host directory, so a layout edited there
    // is what gets printed.
    const ReportRun run = ReportRun::prepare(data, home);
    run.writePdf(output.pdf);
}

} // namespace

// Skips the global options: the values of --db, --user and --home are skipped with them, and any
// other word starting with a dash is skipped alone. The first plain word decides, so "--db x
// report order 7" gives true and "sale post 3" gives false.
bool commandNeedsGui(const QStringList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--db") || a == QLatin1String("--user")
            || a == QLatin1String("--home")) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1Char('-')))
            continue;
        return a == QLatin1String("report");
    }
    // A line with no plain word, such as an empty one or one with only options, needs no GUI.
    return false;
}

// Only a first-word --help or -h prints the long usage. A --help later in the line goes to the
// kind's own table.
int runReportCommand(const cli::Session &session, const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        return cli::printHelp(kReportUsage);
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("expected order, tickets, payments or production"));
    // The kind is removed, so each runner sees only its own arguments.
    const QString kind = args.takeFirst();
    if (kind == QLatin1String("order"))
        return runOrder(session, args);
    if (kind == QLatin1String("tickets"))
        return runTickets(session, args);
    if (kind == QLatin1String("payments"))
        return runPayments(session, args);
    if (kind == QLatin1String("production"))
        return runProduction(session, args);
    return usageError(
        QStringLiteral("expected order, tickets, payments or production, not '%1'").arg(kind));
}

} // namespace vorlan
