/*
 * Builds the production report's data and statements, and holds the option rules of its dialog.
 * build refuses the profit variant when profitAllowed rejects the user's level, then fills the
 * header parameters. It reads the statement ordersSql picks for the options through readDataSet
 * and recomputes the debt or markup in kopecks. The by-projects variant also reads projectsSql and
 * puts every order outside those groups into group 0. ProductionOptionRules owns a copy of the
 * options: each click handler writes its box and runs rule(), and rule cascades go through set(),
 * which stops on an unchanged value so every chain ends.
 */
#include "reports/ProductionReport.h"

#include "report_engine/ReportRows.h"

#include <QSet>

namespace vorlan {

namespace {

using Kind = ReportColumnKind;

// Gives "(column=id) AND " for a chosen filter and nothing otherwise, so callers always put it
// before another condition; id 42 on tKontra.ID yields "(tKontra.ID=42) AND ".
QString filterId(const char *column, const ReportFilter &filter)
{
    return filter.chosen()
               ? QStringLiteral("(%1=%2) AND ").arg(QLatin1String(column)).arg(filter.id)
               : QString();
}

// The order rows of the plain and by-projects variants.
const std::initializer_list<ReportColumn> kOrderColumns = {
    {"DateDoc", Kind::Date},   {"numdoc", Kind::Integer},  {"NameKA", Kind::Text},
    {"summadoc", Kind::Money}, {"SumOplata", Kind::Money}, {"Dolg", Kind::Money},
};

} // namespace

const QString ProductionReport::kNoProject = QStringLiteral("(без объекта)");

const QString ProductionReport::kProfitRefused
    = QStringLiteral("Отчет \"Прибыль\" доступен только пользователям с полными правами.");

ProductionReport::Options ProductionReport::defaults(const QDate &today)
{
    Options o;
    // Starts at 00:00:00 on the 1st of today's month. On the 17th the period runs from the 1st to
    // the 17th at 23:59:59; on the 1st it is that single day.
    o.from = ReportPeriod::startOf(QDate(today.year(), today.month(), 1));
    o.to = ReportPeriod::endOf(today);
    return o;
}

bool ProductionReport::profitAllowed(qint32 userLevel)
{
    // Lower levels have more rights: 0 and 1 pass, as does any negative level, while 2 and above
    // do not.
    return userLevel <= 1;
}

QString ProductionReport::reportName(const Options &options)
{
    // The profit flag wins over the by-projects flag, so options with both select SalePR_F3.
    if (options.profit)
        return QStringLiteral("SalePR_F3");
    return options.byProjects ? QStringLiteral("SalePR_F4") : QStringLiteral("SalePR_F2");
}

ReportData ProductionReport::build(const ReportContext &context, const Options &options)
{
    // Checked before the database is touched, so a refused profit run reads nothing.
    if (options.profit && !profitAllowed(context.userLevel))
        throw ReportRefused(kProfitRefused);

    Connection &db = context.db();
    ReportData data;
    data.projectFile = QStringLiteral("DizudRep.rav");
    data.reportName = reportName(options);
    data.params.insert(QStringLiteral("NameOrg"), paramText(context.services, 12));
    data.params.insert(QStringLiteral("AdresOrg"), paramText(context.services, 17));
    data.params.insert(QStringLiteral("DateReport"), reportDate(context.today));
    // The suffix follows the flag alone, whatever variant is built.
    data.params.insert(
        QStringLiteral("PerReport"),
        ReportPeriod::caption(options.from, options.to)
            + (options.docRealDate ? QStringLiteral(" (по докум. реализации)") : QString()));
    data.params.insert(QStringLiteral("KAFiltr"), options.counterparty.text);
    data.params.insert(QStringLiteral("NameUser"), context.userName);
    data.params.insert(QStringLiteral("ProectFiltr"), options.project.text);
    data.params.insert(QStringLiteral("ValRub"), context.currency.wNameKurc);
    data.params.insert(QStringLiteral("ValKop"), context.currency.wSokrKopName);

    SqlParams params = periodParams(options.from, options.to);
    // :pProved is bound only for the statement that contains it. That is the posted-only branch,
    // which ordersSql reaches after ruling out profit and by-projects, where T2.fl_proved is
    // compared with true.
    if (options.postedOnly && !options.profit && !options.byProjects)
        params << SqlParam{QStringLiteral(":pProved"), true};
    const QString sql = ordersSql(db.dialect(), options);

    if (options.profit) {
        data.params.insert(QStringLiteral("NameRep"),
                           QStringLiteral("ОТЧЕТ ПРОИЗВОДСТВА (НАЦЕНКА)"));
        // This column list must match the profit statement's SELECT in order and count, or
        // readDataSet throws.
        ReportDataSet orders = readDataSet(db, sql, params,
                                           {{"DateDoc", Kind::Date},
                                            {"numdoc", Kind::Integer},
                                            {"NameKA", Kind::Text},
                                            {"SummaTov", Kind::Money},
                                            {"summadoc", Kind::Money},
                                            {"SumNacenka", Kind::Money}});
        // The markup (and below, the debt) as the difference of the two amounts printed
        // beside it, in kopecks, not of the doubles the statement subtracted.
        setMoneyDifference(orders, QStringLiteral("SumNacenka"), QStringLiteral("summadoc"),
                           QStringLiteral("SummaTov"));
        ReportChart chart;
        chart.name = QStringLiteral("markup");
        chart.title = QStringLiteral("Наценка по заказам");
        // row.at(1) is numdoc and row.at(5) is SumNacenka, read after setMoneyDifference so the
        // bars equal the printed markup; order 15 with a markup of 500.00 gives the bar "№ 15" at
        // 500.
        for (const QVariantList &row : orders.rows.rows) {
            chart.labels << QStringLiteral("№ ") + row.at(1).toString();
            chart.values << row.at(5).toDouble();
        }
        data.dataSets.insert(QStringLiteral("RvDS_PO"), orders);
        if (!chart.labels.isEmpty()) // no bars: no chart
            data.charts << chart;
        return data;
    }

    data.params.insert(QStringLiteral("NameRep"), QStringLiteral("ОТЧЕТ ПРОИЗВОДСТВА"));
    if (options.byProjects) {
        // id_proect comes first, matching the "SELECT T1.id_proect, " prefix of the by-projects
        // statement.
        ReportDataSet orders = readDataSet(db, sql, params,
                                           {{"id_proect", Kind::Integer},
                                            {"DateDoc", Kind::Date},
                                            {"numdoc", Kind::Integer},
                                            {"NameKA", Kind::Text},
                                            {"summadoc", Kind::Money},
                                            {"SumOplata", Kind::Money},
                                            {"Dolg", Kind::Money}});
        setMoneyDifference(orders, QStringLiteral("Dolg"), QStringLiteral("summadoc"),
                           QStringLiteral("SumOplata"));
        // Read with the same period and counterparty filter as the orders, so its IDs are the
        // still-existing projects of exactly these orders.
        ReportDataSet projects = readDataSet(db, projectsSql(options), params,
                                             {{"ID", Kind::Integer}, {"name", Kind::Text}});
        // Every order is in a group, so the groups add up to the report's total: the orders
        // without a project, or whose project was deleted, form the last group.
        QSet<qint64> heads;
        for (const QVariantList &row : projects.rows.rows)
            heads.insert(row.at(0).toLongLong());
        bool projectless = false;
        for (QVariantList &row : orders.rows.rows) {
            // A null project, or one projectsSql did not return because its tProect row is gone,
            // sends the order to group 0.
            if (row.at(0).isNull() || !heads.contains(row.at(0).toLongLong())) {
                row[0] = qint64(0);
                projectless = true;
            }
        }
        // Group 0 is added only when some order needs it, and after the named groups, which keeps
        // it last.
        if (projectless)
            projects.rows.rows.append({qint64(0), kNoProject});
        data.dataSets.insert(QStringLiteral("RvDS_PO"), orders);
        data.dataSets.insert(QStringLiteral("RvDS_MF"), projects);
        // Each RvDS_PO row is shown under the RvDS_MF row whose ID equals its id_proect.
        data.links << ReportLink{QStringLiteral("RvDS_PO"), QStringLiteral("RvDS_MF"),
                                 QStringLiteral("id_proect"), QStringLiteral("ID")};
        return data;
    }
    // The plain variant, with or without the posted-only filter; ordersSql chose the statement.
    ReportDataSet orders = readDataSet(db, sql, params, kOrderColumns);
    setMoneyDifference(orders, QStringLiteral("Dolg"), QStringLiteral("summadoc"),
                       QStringLiteral("SumOplata"));
    data.dataSets.insert(QStringLiteral("RvDS_PO"), orders);
    return data;
}

QString ProductionReport::ordersSql(const SqlDialect &dialect, const Options &options)
{
    const QString k = filterId("tKontra.ID", options.counterparty);
    const QString p = filterId("T1.id_proect", options.project);
    // DateDoc is always the order's own day, even where the period is tested on the sale
    // document's or the register's date.
    const QString orderDay = dialect.datePart(QStringLiteral("T1.dt_doc"));

    if (options.profit) {
        // Per order: the cost of the goods its sale document moved out (the register keeps
        // outgoing amounts negative) and the markup on it. An order whose sale document moved
        // nothing is not listed.
        const QString dated = inPeriod(options.docRealDate ? QStringLiteral("RDT.dt_record")
                                                           : QStringLiteral("T1.dt_doc"));
        // Grouping by T1.ID sums the several register rows of one sale document, and id_DocReal>0
        // leaves out orders without a sale document. An order of 1500.00 with register rows of
        // -700.00 and -300.00 gets SummaTov 1000.00 and SumNacenka 500.00.
        return QStringLiteral("SELECT ") + orderDay
               + QStringLiteral(" AS DateDoc, T1.numdoc, tKontra.name AS NameKA, "
                                "SUM(-RDT.summa) AS SummaTov, T1.summadoc, "
                                "(T1.summadoc-SUM(-RDT.summa)) AS SumNacenka FROM "
                                "t_PIn1GzDocZakaz T1, tKontra, tRegDvigTMC RDT WHERE (")
               + dated
               + QStringLiteral(" AND (T1.id_DocReal>0) AND (T1.id_DocReal=RDT.id_doc) AND "
                                "(RDT.kod_vid_doc=4) AND ")
               + p + k
               + QStringLiteral("(T1.id_kontra=tKontra.ID)) GROUP BY T1.ID, T1.dt_doc, "
                                "T1.numdoc, tKontra.name, T1.summadoc ORDER BY T1.dt_doc, "
                                "T1.ID;");
    }

    // Shared by the three non-profit statements; its column order is that of kOrderColumns, with
    // id_proect put in front in the by-projects one.
    const QString orderColumns
        = orderDay
          + QStringLiteral(" AS DateDoc, T1.numdoc, tKontra.name AS NameKA, T1.summadoc, "
                           "T1.SumOplata, (T1.summadoc-T1.SumOplata) AS Dolg");
    if (options.byProjects) {
        // A chosen project disables this variant in the dialog, so it has no project filter.
        return QStringLiteral("SELECT T1.id_proect, ") + orderColumns
               + QStringLiteral(" FROM t_PIn1GzDocZakaz T1, tKontra WHERE (")
               + inPeriod(QStringLiteral("T1.dt_doc")) + QStringLiteral(" AND ") + k
               + QStringLiteral("(T1.id_kontra=tKontra.ID)) ORDER BY T1.dt_doc, T1.ID;");
    }
    // Reached only when neither profit nor byProjects is set. The sale-document date takes effect
    // here and in the profit statement only, and the rules tick this box whenever that date is
    // chosen.
    if (options.postedOnly) {
        // Orders whose sale document is posted, dated by the order or by the sale document.
        const QString dated = inPeriod(options.docRealDate ? QStringLiteral("T2.dt_doc")
                                                           : QStringLiteral("T1.dt_doc"));
        // The inner join with tDocRaschod drops orders without a matching sale document as well as
        // unposted ones.
        return QStringLiteral("SELECT ") + orderColumns
               + QStringLiteral(" FROM t_PIn1GzDocZakaz T1, tKontra, tDocRaschod T2 WHERE (")
               + dated
               + QStringLiteral(" AND (T1.id_DocReal=T2.ID) AND (T2.fl_proved=:pProved) AND ") + p
               + k + QStringLiteral("(T1.id_kontra=tKontra.ID)) ORDER BY T1.dt_doc, T1.ID;");
    }
    // Every order of the period, narrowed only by the counterparty and project filters.
    return QStringLiteral("SELECT ") + orderColumns
           + QStringLiteral(" FROM t_PIn1GzDocZakaz T1, tKontra WHERE (")
           + inPeriod(QStringLiteral("T1.dt_doc")) + QStringLiteral(" AND ") + p + k
           + QStringLiteral("(T1.id_kontra=tKontra.ID)) ORDER BY T1.dt_doc, T1.ID;");
}

// Needs no dialect because it selects no date. The inner join with tProect skips orders with no
// project or a deleted one, which build then groups under 0.
QString ProductionReport::projectsSql(const Options &options)
{
    // The projects that head a group: those of the report's orders.
    return QStringLiteral("SELECT DISTINCT tProect.ID, tProect.name FROM t_PIn1GzDocZakaz T1, "
                          "tProect, tKontra WHERE (")
           + inPeriod(QStringLiteral("T1.dt_doc")) + QStringLiteral(" AND ")
           + filterId("tKontra.ID", options.counterparty)
           + QStringLiteral("(T1.id_kontra=tKontra.ID) AND (T1.id_proect=tProect.ID)) ORDER BY "
                            "tProect.name, tProect.ID;");
}

// The flags are derived from the given options, but the click rules are not run on them. A
// combination the rules would forbid stays as given; the only change is that a hidden profit is
// cleared.
ProductionOptionRules::ProductionOptionRules(qint32 userLevel, ProductionReport::Options options)
    : m_options(std::move(options))
    , m_profitVisible(ProductionReport::profitAllowed(userLevel))
{
    if (!m_profitVisible)
        m_options.profit = false;
    // The enabled flags the boxes' states and the project call for.
    if (m_options.profit || m_options.project.chosen())
        m_byProjectsEnabled = false;
    if (m_options.profit || m_options.docRealDate)
        m_postedOnlyEnabled = false;
}

bool &ProductionOptionRules::value(Box box)
{
    switch (box) {
    case Prib:
        return m_options.profit;
    case RealDate:
        return m_options.docRealDate;
    case ListProect:
        return m_options.byProjects;
    case ProvDoc:
        // ProvDoc, and any value outside the four, falls through to postedOnly.
        break;
    }
    return m_options.postedOnly;
}

void ProductionOptionRules::set(Box box, bool checked)
{
    bool &v = value(box);
    // Returning on an unchanged value is what ends the cascades: a rule that sets a box to its
    // current state triggers nothing further.
    if (v == checked)
        return;
    v = checked;
    rule(box);
}

void ProductionOptionRules::rule(Box box)
{
    const bool checked = value(box);
    switch (box) {
    case Prib:
        // Ticking the profit unchecks and locks by-projects, and ticks and locks posted-only. From
        // by-projects ticked: set(ListProect,false) runs the empty unchecked ListProect rule, and
        // set(ProvDoc,true) runs the ProvDoc rule, whose own set(ListProect,false) is now a no-op.
        if (checked) {
            set(ListProect, false);
            m_byProjectsEnabled = false;
            set(ProvDoc, true);
            m_postedOnlyEnabled = false;
        } else {
            // Unticking unlocks each box unless the project or the sale-document date still locks
            // it; posted-only keeps its tick.
            m_byProjectsEnabled = !m_options.project.chosen();
            m_postedOnlyEnabled = !m_options.docRealDate;
        }
        break;
    case RealDate:
        // The sale-document date clears by-projects and forces posted-only on and locked, but
        // leaves by-projects enabled. Ticking by-projects later clears this box through the
        // ListProect rule.
        if (checked) {
            set(ListProect, false);
            set(ProvDoc, true);
            m_postedOnlyEnabled = false;
        } else {
            m_postedOnlyEnabled = !m_options.profit;
        }
        break;
    case ListProect:
        // By-projects clears the date choice and posted-only. Clearing RealDate through set
        // re-enables posted-only unless the profit is on.
        if (checked) {
            set(RealDate, false);
            set(ProvDoc, false);
        }
        break;
    case ProvDoc:
        if (checked)
            set(ListProect, false);
        break;
    }
}

// Click handlers write the box directly and run its rule even when the value is unchanged, unlike
// set.
bool ProductionOptionRules::cbPribClick(bool checked)
{
    if (!m_profitVisible)
        return false;
    m_options.profit = checked;
    rule(Prib);
    return true;
}

bool ProductionOptionRules::DOCRealDateClick(bool checked)
{
    // The sale-document box has no lock, so its click is always accepted.
    m_options.docRealDate = checked;
    rule(RealDate);
    return true;
}

bool ProductionOptionRules::cbListProectClick(bool checked)
{
    if (!m_byProjectsEnabled)
        return false;
    m_options.byProjects = checked;
    rule(ListProect);
    return true;
}

bool ProductionOptionRules::cbProvDOCClick(bool checked)
{
    if (!m_postedOnlyEnabled)
        return false;
    m_options.postedOnly = checked;
    rule(ProvDoc);
    return true;
}

void ProductionOptionRules::pickProject(qint64 id, const QString &name)
{
    m_options.project.pick(id, name);
    set(ListProect, false);
    m_byProjectsEnabled = false;
}

void ProductionOptionRules::clearProject()
{
    m_options.project.clear();
    // Once the project is gone, only the profit still locks by-projects.
    m_byProjectsEnabled = !m_options.profit;
}

} // namespace vorlan
