/*
 * Builds the data for the payments report in one of two layouts chosen by options.type. Both read
 * the period's payments joined to their order and its counterparty, narrowed by the counterparty
 * and project filters. The by-day layout sums them per day, order and customer and per day, with a
 * bar chart of the days. The by-orders layout keeps each payment and lists the paid orders with
 * what was paid in the period. Either way two data sets, RvDS_OPL and RvDS_MF_OPL, joined by a
 * ReportLink, go out with the report's parameters.
 */
#include "reports/PaymentReport.h"

#include "platform/Money.h"
#include "report_engine/ReportRows.h"

#include <QHash>

#include <map>
#include <tuple>

namespace vorlan {

namespace {

using Kind = ReportColumnKind;

QString filterId(const char *column, const ReportFilter &filter)
{
    // A filter with id 42 on T2.id_kontra gives " AND (T2.id_kontra=42)".
    return QStringLiteral(" AND (%1=%2)").arg(QLatin1String(column)).arg(filter.id);
}

// The payments of the period with their order and its customer, if it still has one: an order
// without a counterparty, or whose counterparty was deleted, is listed all the same.
const char kPaymentsOfOrders[]
    = " FROM t_PIn1GzHistOPL T1 INNER JOIN t_PIn1GzDocZakaz T2 ON T1.idDocZakaz=T2.ID LEFT JOIN "
      "tKontra ON T2.id_kontra=tKontra.ID WHERE ";

QString customerName(const QVariant &name)
{
    // The LEFT JOIN yields a NULL name when the order has no counterparty record; it shows as
    // kNoCounterparty.
    return name.isNull() ? PaymentReport::kNoCounterparty : name.toString();
}

} // namespace

const QString PaymentReport::kNoCounterparty = QStringLiteral("(без контрагента)");

PaymentReport::Options PaymentReport::defaults(const QDate &today)
{
    Options o;
    // On the 17th of a month the period runs from the start of the 1st to the end of the 17th.
    o.from = ReportPeriod::startOf(QDate(today.year(), today.month(), 1));
    o.to = ReportPeriod::endOf(today);
    return o;
}

QStringList PaymentReport::typeNames()
{
    return {QStringLiteral("Детализация по дате оплаты"),
            QStringLiteral("Детализация по заказам и КА")};
}

QString PaymentReport::reportName(int type)
{
    // Any type other than ByOrders takes the by-day report.
    return type == ByOrders ? QStringLiteral("Oplata_F7") : QStringLiteral("Oplata_F6");
}

ReportData PaymentReport::build(const ReportContext &context, const Options &options)
{
    Connection &db = context.db();
    ReportData data;
    data.projectFile = QStringLiteral("DizudRep.rav");
    data.reportName = reportName(options.type);
    data.params.insert(QStringLiteral("NameOrg"), paramText(context.services, 12));
    data.params.insert(QStringLiteral("DateReport"), reportDate(context.today));
    data.params.insert(QStringLiteral("PerReport"),
                       ReportPeriod::caption(options.from, options.to));
    data.params.insert(QStringLiteral("KAFiltr"), options.counterparty.text);
    data.params.insert(QStringLiteral("NameUser"), context.userName);
    data.params.insert(QStringLiteral("ProectFiltr"), options.project.text);
    data.params.insert(QStringLiteral("ValRub"), context.currency.wNameKurc);

    // Only decimal IDs are written into the statements; the period is bound.
    QString filters;
    // Each filter adds its clause only when chosen; the clauses follow the period condition in
    // both layouts.
    if (options.counterparty.chosen())
        filters += filterId("T2.id_kontra", options.counterparty);
    if (options.project.chosen())
        filters += filterId("T2.id_proect", options.project);
    const SqlParams period = periodParams(options.from, options.to);
    const QString paidIn = inPeriod(QStringLiteral("T1.DateOPL"));

    if (options.type != ByOrders) {
        // By the day of payment: one row per day, order and customer under the day's total.
        // Both are summed here from the same payments, in kopecks, so a day's total is the sum
        // of its rows and the period's count is that of the payments, not of the rows.
        const QString day = db.dialect().datePart(QStringLiteral("T1.DateOPL"));
        const ReportDataSet payments = readDataSet(
            db,
            QStringLiteral("SELECT ") + day
                + QStringLiteral(" AS DateOPL, T2.numdoc, tKontra.name AS NameKA, T1.SummaOPL")
                + QLatin1String(kPaymentsOfOrders) + paidIn + filters + QStringLiteral(" ORDER BY ")
                + day + QStringLiteral(", T2.numdoc, T1.ID;"),
            period,
            {{"DateOPL", Kind::Date},
             {"numdoc", Kind::Integer},
             {"NameKA", Kind::Text},
             {"SummaOPL", Kind::Money}});

        struct Day
        {
            qint64 kopecks = 0;
            qint64 count = 0;
        };
        // Keyed by day, order number and customer, the map merges one order's payments on one day
        // into one row and keeps rows in that order: payments of 100.50 and 200.00 give one row of
        // 300.50, while the day's count rises by 2.
        std::map<std::tuple<QDate, qint64, QString>, qint64> rows; // day, numdoc, customer
        std::map<QDate, Day> days;
        for (const QVariantList &p : payments.rows.rows) {
            const QDate date = p.at(0).toDate();
            // Integer kopecks keep the sums exact; they are turned back into money only when the
            // rows are built.
            const qint64 kopecks = kopecksOf(p.at(3));
            rows[{date, p.at(1).toLongLong(), customerName(p.at(2))}] += kopecks;
            Day &d = days[date];
            d.kopecks += kopecks;
            ++d.count;
        }

        ReportDataSet detail;
        detail.rows.fields = QStringList{QStringLiteral("DateOPL"), QStringLiteral("numdoc"),
                                         QStringLiteral("NameKA"), QStringLiteral("SummaOPL")};
        for (const auto &[key, kopecks] : rows) {
            const auto &[date, numdoc, name] = key;
            detail.rows.rows.append({date, numdoc, name, moneyOf(kopecks)});
        }
        ReportDataSet totals;
        totals.rows.fields = QStringList{QStringLiteral("DateOPL"), QStringLiteral("SummaDay"),
                                         QStringLiteral("CountOPL")};
        ReportChart chart;
        chart.name = QStringLiteral("payments");
        chart.title = QStringLiteral("Оплата по дням");
        // days is sorted by date, so totals and bars run in date order, one per day with payments.
        for (const auto &[date, d] : days) {
            totals.rows.rows.append({date, moneyOf(d.kopecks), d.count});
            chart.labels << reportDate(date);
            chart.values << fromKopecks(d.kopecks);
        }
        data.dataSets.insert(QStringLiteral("RvDS_OPL"), detail);
        data.dataSets.insert(QStringLiteral("RvDS_MF_OPL"), totals);
        if (!chart.labels.isEmpty()) // no bars: no chart
            data.charts << chart;
        // Links the detail rows to their day's total by DateOPL.
        data.links << ReportLink{QStringLiteral("RvDS_OPL"), QStringLiteral("RvDS_MF_OPL"),
                                 QStringLiteral("DateOPL"), QStringLiteral("DateOPL")};
        return data;
    }

    // By orders and customers: every payment of the period under its order, the order with
    // what was paid for it inside the period, summed here from those payments in kopecks.
    const ReportDataSet payments = readDataSet(
        db,
        QStringLiteral("SELECT T1.idDocZakaz, T1.DateOPL, T1.SummaOPL")
            + QLatin1String(kPaymentsOfOrders) + paidIn + filters
            + QStringLiteral(" ORDER BY T1.DateOPL, T1.ID;"),
        period,
        {{"idDocZakaz", Kind::Integer}, {"DateOPL", Kind::Date}, {"SummaOPL", Kind::Money}});
    // Sums each order's payments inside the period, keyed by the order's ID.
    QHash<qint64, qint64> paid; // order ID -> kopecks
    for (const QVariantList &p : payments.rows.rows)
        paid[p.at(0).toLongLong()] += kopecksOf(p.at(2));

    // Selects the orders with at least one payment in the period; the filters come after the
    // subquery's closing parenthesis, so they apply to the outer T2.
    ReportDataSet orders = readDataSet(
        db,
        QStringLiteral("SELECT T2.ID, T2.numdoc, ")
            + db.dialect().datePart(QStringLiteral("T2.dt_doc"))
            + QStringLiteral(" AS DateZAK, tKontra.name AS NameKA, T2.summadoc AS SummaDOC FROM "
                             "t_PIn1GzDocZakaz T2 LEFT JOIN tKontra ON T2.id_kontra=tKontra.ID "
                             "WHERE T2.ID IN (SELECT T1.idDocZakaz FROM t_PIn1GzHistOPL T1 WHERE ")
            + paidIn + QStringLiteral(")") + filters
            + QStringLiteral(" ORDER BY T2.numdoc, T2.ID;"),
        period,
        {{"ID", Kind::Integer},
         {"numdoc", Kind::Integer},
         {"DateZAK", Kind::Date},
         {"NameKA", Kind::Text},
         {"SummaDOC", Kind::Money}});
    orders.rows.fields << QStringLiteral("SummaOPL");
    for (QVariantList &row : orders.rows.rows) {
        // Column 3 is NameKA; the appended value becomes column 5, SummaOPL, and paid.value gives
        // 0 for an order with no entry.
        row[3] = customerName(row.at(3));
        row << moneyOf(paid.value(row.at(0).toLongLong()));
    }
    data.dataSets.insert(QStringLiteral("RvDS_OPL"), payments);
    data.dataSets.insert(QStringLiteral("RvDS_MF_OPL"), orders);
    // Each payment's idDocZakaz links it to its order's ID.
    data.links << ReportLink{QStringLiteral("RvDS_OPL"), QStringLiteral("RvDS_MF_OPL"),
                             QStringLiteral("idDocZakaz"), QStringLiteral("ID")};
    return data;
}

} // namespace vorlan
