// vorlan report: the printed order, the job tickets, the payment report and the production
// report to a file.

#include "ReportCommand.h"
#include "CliOutput.h"

#include "OrderCommand.h"

#include "context/ModuleContext.h"
#include "order/JobTickets.h"
#include "order/OrderDocument.h"
#include "order/OrderPrintout.h"
#include "platform/Connection.h"
#include "platform/HostPaths.h"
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

int usageError(const QString &text)
{
    return cli::usageError("report", text);
}

int failure(const QString &text)
{
    return cli::failure("report", text);
}

using cli::parseDate;
using cli::positiveId;

// Where the report goes.
struct Output
{
    QString pdf;
    QString xlsx;
    bool given() const { return !pdf.isEmpty() || !xlsx.isEmpty(); }
};

// The arguments every kind shares: the period, the filters and the output. Returns a usage
// error text for an argument it knows but cannot take, nothing for one it does not know.
struct Common
{
    std::optional<QDate> from, to;
    std::optional<qint64> counterparty, project;
    Output output;
};

// Takes one shared argument off the front of args; true when it was one. error is set when
// its value is wrong.
bool takeCommon(const QString &a, QStringList &args, Common &c, QString *error)
{
    auto value = [&]() {
        return args.isEmpty() ? QString() : args.takeFirst();
    };
    if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
        const std::optional<QDate> d = parseDate(value());
        if (!d)
            *error = QStringLiteral("%1 needs a date, YYYY-MM-DD or DD.MM.YYYY").arg(a);
        (a == QLatin1String("--from") ? c.from : c.to) = d;
        return true;
    }
    if (a == QLatin1String("--counterparty") || a == QLatin1String("--project")) {
        const std::optional<qint64> id = positiveId(value());
        if (!id)
            *error = QStringLiteral("%1 needs a positive ID").arg(a);
        (a == QLatin1String("--counterparty") ? c.counterparty : c.project) = id;
        return true;
    }
    if (a == QLatin1String("--pdf") || a == QLatin1String("--xlsx")) {
        const QString file = value();
        if (file.isEmpty())
            *error = QStringLiteral("%1 needs a file name").arg(a);
        else if (c.output.given())
            *error = QStringLiteral("give one of --pdf and --xlsx");
        (a == QLatin1String("--pdf") ? c.output.pdf : c.output.xlsx) = file;
        return true;
    }
    return false;
}

QString checkPeriod(const Common &c)
{
    if (!c.from || !c.to)
        return QStringLiteral("--from and --to are required");
    if (*c.to < *c.from)
        return QStringLiteral("--to is before --from");
    if (!c.output.given())
        return QStringLiteral("--pdf FILE or --xlsx FILE is required");
    return {};
}

// The name a picker would have shown for the row, or nothing when there is no such row.
std::optional<QString> rowName(Connection &db, const char *table, qint64 id)
{
    if (namesNoRow(id))
        return std::nullopt;
    Query q
        = db.query(QStringLiteral("SELECT name FROM %1 WHERE ID=:pID;").arg(QLatin1String(table)));
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    std::optional<QString> name;
    if (q.next())
        name = q.toText(0);
    q.finish();
    return name;
}

// The counterparty and project filters as the dialogs' pickers set them; a message when one
// does not exist.
QString pickFilters(Connection &db, const Common &c, ReportFilter *counterparty,
                    ReportFilter *project)
{
    if (c.counterparty) {
        const std::optional<QString> name = rowName(db, "tKontra", *c.counterparty);
        if (!name)
            return QStringLiteral("контрагент %1 не найден").arg(*c.counterparty);
        counterparty->pick(*c.counterparty, *name);
    }
    if (c.project) {
        const std::optional<QString> name = rowName(db, "tProect", *c.project);
        if (!name)
            return QStringLiteral("проект %1 не найден").arg(*c.project);
        project->pick(*c.project, *name);
    }
    return {};
}

// Runs the report into the file the output names.
void render(const ReportData &data, const Output &output);

// What the commands share once their arguments are read: the database, the user and the
// context the reports are built with.
struct Session
{
    std::unique_ptr<Connection> db;
    std::unique_ptr<DataServices> services;
    HostRecord user{};
    CurrencyRecord currency;

    Session(const QString &database, qint64 userId)
    {
        db = openOrderDatabase(database, DbAccess::ReadOnly);
        user = loadHostUser(*db, userId);
        services = std::make_unique<DataServices>(*db, user.UserID);
        currency = loadCurrency(*services);
    }
    ReportContext context() const
    {
        ModuleContext module;
        module.gHostRecord = user;
        return ReportContext{*services, module.userName(), user.UserLevel, currency,
                             QDate::currentDate()};
    }
};

int runOrder(const QString &database, qint64 userId, QStringList args)
{
    std::optional<qint64> id;
    bool materials = false;
    QString pdf;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--materials")) {
            materials = true;
        } else if (a == QLatin1String("--pdf")) {
            pdf = args.isEmpty() ? QString() : args.takeFirst();
            if (pdf.isEmpty())
                return usageError(QStringLiteral("--pdf needs a file name"));
        } else if (!a.startsWith(QLatin1Char('-')) && !id) {
            id = positiveId(a);
            if (!id)
                return usageError(
                    QStringLiteral("order: ORDER_ID must be a positive integer, not '%1'").arg(a));
        } else {
            return usageError(QStringLiteral("order: unknown argument '%1'").arg(a));
        }
    }
    if (!id)
        return usageError(QStringLiteral("order: the order ID is missing"));
    if (pdf.isEmpty())
        return usageError(QStringLiteral("order: --pdf FILE is required"));
    if (namesNoRow(*id))
        return failure(QStringLiteral("заказ %1 не найден").arg(*id));

    try {
        Session s(database, userId);
        CollectingPrompter prompter;
        ReportData data;
        {
            // The order is read as its window would load it, inside a transaction that is
            // rolled back: the lock the load takes never reaches another desk.
            Transaction tx(*s.db);
            OrderDocument doc(*s.services, prompter, orderSettings(s.user.UserID));
            doc.LoadDocZakaz(*id);
            if (!doc.loaded())
                return failure(QStringLiteral("заказ %1 не найден").arg(*id));
            if (const OrderVerdict rule = orderrules::canPrint(doc.facts()); !rule)
                return failure(
                    QStringLiteral("заказ %1: печать недоступна: %2").arg(*id).arg(rule.refusal));
            OrderPrintout printout(doc, s.context());
            data = materials ? printout.materialList() : printout.orderForm();
        }
        render(data, Output{pdf, {}});
    } catch (const DbError &e) {
        return failure(e.message());
    } catch (const ReportError &e) {
        return failure(e.message());
    }
    return 0;
}

int runTickets(const QString &database, qint64 userId, QStringList args)
{
    std::optional<qint64> id;
    JobTicketPage page = JobTicketPage::A6;
    QString pdf;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--page")) {
            const std::optional<JobTicketPage> p
                = JobTickets::pageFromName(args.isEmpty() ? QString() : args.takeFirst());
            if (!p)
                return usageError(QStringLiteral("--page needs a6 or 58x40"));
            page = *p;
        } else if (a == QLatin1String("--pdf")) {
            pdf = args.isEmpty() ? QString() : args.takeFirst();
            if (pdf.isEmpty())
                return usageError(QStringLiteral("--pdf needs a file name"));
        } else if (!a.startsWith(QLatin1Char('-')) && !id) {
            id = positiveId(a);
            if (!id)
                return usageError(
                    QStringLiteral("tickets: ORDER_ID must be a positive integer, not '%1'")
                        .arg(a));
        } else {
            return usageError(QStringLiteral("tickets: unknown argument '%1'").arg(a));
        }
    }
    if (!id)
        return usageError(QStringLiteral("tickets: the order ID is missing"));
    if (pdf.isEmpty())
        return usageError(QStringLiteral("tickets: --pdf FILE is required"));
    if (namesNoRow(*id))
        return failure(QStringLiteral("Заказ %1 не найден").arg(*id));

    try {
        Session s(database, userId);
        ReportData data;
        {
            // Read as one snapshot; nothing is written.
            Transaction tx(*s.db);
            data = JobTickets::report(s.context(), JobTickets::read(*s.db, *id), page);
        }
        render(data, Output{pdf, {}});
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

int runPayments(const QString &database, qint64 userId, QStringList args)
{
    Common c;
    int type = PaymentReport::ByPaymentDate;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        QString error;
        if (takeCommon(a, args, c, &error)) {
            if (!error.isEmpty())
                return usageError(error);
            continue;
        }
        if (a == QLatin1String("--type")) {
            const QString t = args.isEmpty() ? QString() : args.takeFirst();
            if (t != QLatin1String("0") && t != QLatin1String("1"))
                return usageError(QStringLiteral("--type needs 0 or 1"));
            type = t.toInt();
            continue;
        }
        return usageError(QStringLiteral("payments: unknown argument '%1'").arg(a));
    }
    if (const QString error = checkPeriod(c); !error.isEmpty())
        return usageError(QStringLiteral("payments: ") + error);

    try {
        Session s(database, userId);
        PaymentReport::Options o = PaymentReport::defaults(*c.to);
        o.from = ReportPeriod::startOf(*c.from);
        o.to = ReportPeriod::endOf(*c.to);
        o.type = type;
        if (const QString missing = pickFilters(*s.db, c, &o.counterparty, &o.project);
            !missing.isEmpty())
            return failure(missing);
        render(PaymentReport::build(s.context(), o), c.output);
    } catch (const DbError &e) {
        return failure(e.message());
    } catch (const ReportError &e) {
        return failure(e.message());
    }
    return 0;
}

int runProduction(const QString &database, qint64 userId, QStringList args)
{
    Common c;
    bool byProjects = false, posted = false, saleDates = false, profit = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        QString error;
        if (takeCommon(a, args, c, &error)) {
            if (!error.isEmpty())
                return usageError(error);
            continue;
        }
        if (a == QLatin1String("--by-projects"))
            byProjects = true;
        else if (a == QLatin1String("--posted"))
            posted = true;
        else if (a == QLatin1String("--sale-dates"))
            saleDates = true;
        else if (a == QLatin1String("--profit"))
            profit = true;
        else
            return usageError(QStringLiteral("production: unknown argument '%1'").arg(a));
    }
    if (const QString error = checkPeriod(c); !error.isEmpty())
        return usageError(QStringLiteral("production: ") + error);

    try {
        Session s(database, userId);
        // The boxes are ticked as a user would tick them in the dialog, through its rules;
        // what the rules then leave unticked could not be asked for together.
        ProductionOptionRules rules(s.user.UserLevel, ProductionReport::defaults(*c.to));
        if (profit && !rules.profitVisible())
            return failure(ProductionReport::kProfitRefused);
        ProductionReport::Options &o = rules.options();
        o.from = ReportPeriod::startOf(*c.from);
        o.to = ReportPeriod::endOf(*c.to);
        ReportFilter counterparty, project;
        if (const QString missing = pickFilters(*s.db, c, &counterparty, &project);
            !missing.isEmpty())
            return failure(missing);
        if (counterparty.chosen())
            rules.pickCounterparty(counterparty.id, counterparty.text);
        if (project.chosen())
            rules.pickProject(project.id, project.text);
        if (profit)
            rules.cbPribClick(true);
        if (saleDates)
            rules.DOCRealDateClick(true);
        if (posted && !rules.options().postedOnly)
            rules.cbProvDOCClick(true);
        if (byProjects)
            rules.cbListProectClick(true);
        const ProductionReport::Options &chosen = rules.options();
        if (chosen.profit != profit || chosen.docRealDate != saleDates
            || (posted && !chosen.postedOnly) || chosen.byProjects != byProjects)
            return usageError(QStringLiteral("production: --by-projects goes with none of "
                                             "--profit, --posted, --sale-dates and --project"));
        render(ProductionReport::build(s.context(), chosen), c.output);
    } catch (const ReportRefused &e) {
        return failure(e.message());
    } catch (const DbError &e) {
        return failure(e.message());
    } catch (const ReportError &e) {
        return failure(e.message());
    }
    return 0;
}

void render(const ReportData &data, const Output &output)
{
    if (!output.xlsx.isEmpty()) {
        exportWorkbook(data, output.xlsx);
        return;
    }
    // The layouts are the desk's own project files; the defaults are written there first when
    // missing, as the host does at its start.
    const QString home = defaultHomeDir();
    if (!QDir().mkpath(home))
        throw ReportError(QStringLiteral("Не удалось создать каталог программы: %1").arg(home));
    installDefaultReportProjects(home);
    const ReportRun run = ReportRun::prepare(data, home);
    run.writePdf(output.pdf);
}

} // namespace

bool commandNeedsGui(const QStringList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--db") || a == QLatin1String("--user")) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1Char('-')))
            continue;
        return a == QLatin1String("report");
    }
    return false;
}

int runReportCommand(const QString &database, qint64 user, const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        std::fputs(kReportUsage, stdout);
        return 0;
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("expected order, tickets, payments or production"));
    const QString kind = args.takeFirst();
    if (kind == QLatin1String("order"))
        return runOrder(database, user, args);
    if (kind == QLatin1String("tickets"))
        return runTickets(database, user, args);
    if (kind == QLatin1String("payments"))
        return runPayments(database, user, args);
    if (kind == QLatin1String("production"))
        return runProduction(database, user, args);
    return usageError(
        QStringLiteral("expected order, tickets, payments or production, not '%1'").arg(kind));
}

} // namespace vorlan
