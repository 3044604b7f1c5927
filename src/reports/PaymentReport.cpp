#include "PaymentReport.h"

#include "reports/ReportRows.h"

namespace vorlan {

namespace {

using Kind = ReportColumnKind;

QString filterId(const char *column, const ReportFilter &filter)
{
    return QStringLiteral("(%1=%2) AND ").arg(QLatin1String(column)).arg(filter.id);
}

} // namespace

PaymentReport::Options PaymentReport::defaults(const QDate &today)
{
    Options o;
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
    if (options.counterparty.chosen())
        filters += filterId("T2.id_kontra", options.counterparty);
    if (options.project.chosen())
        filters += filterId("T2.id_proect", options.project);
    const SqlParams period = periodParams(options.from, options.to);
    const QString paidIn = inPeriod(QStringLiteral("T1.DateOPL"));

    if (options.type != ByOrders) {
        // By the day of payment: one row per day, order and customer under the day's total.
        const QString day = db.dialect().datePart(QStringLiteral("T1.DateOPL"));
        data.dataSets.insert(
            QStringLiteral("RvDS_OPL"),
            readDataSet(
                db,
                QStringLiteral("SELECT ") + day
                    + QStringLiteral(" AS DateOPL, T2.numdoc, tKontra.name AS NameKA, "
                                     "SUM(T1.SummaOPL) AS SummaOPL FROM t_PIn1GzHistOPL T1, "
                                     "t_PIn1GzDocZakaz T2, tKontra WHERE (")
                    + paidIn + QStringLiteral(" AND (T1.idDocZakaz=T2.ID) AND ") + filters
                    + QStringLiteral("(T2.id_kontra=tKontra.ID)) GROUP BY ") + day
                    + QStringLiteral(", T2.numdoc, tKontra.name ORDER BY ") + day
                    + QStringLiteral(", T2.numdoc, tKontra.name;"),
                period,
                {{"DateOPL", Kind::Date},
                 {"numdoc", Kind::Integer},
                 {"NameKA", Kind::Text},
                 {"SummaOPL", Kind::Money}}));
        ReportDataSet days
            = readDataSet(db,
                          QStringLiteral("SELECT ") + day
                              + QStringLiteral(" AS DateOPL, SUM(T1.SummaOPL) AS SummaDay FROM "
                                               "t_PIn1GzHistOPL T1, t_PIn1GzDocZakaz T2 WHERE (")
                              + paidIn + QStringLiteral(" AND ") + filters
                              + QStringLiteral("(T1.idDocZakaz=T2.ID)) GROUP BY ") + day
                              + QStringLiteral(" ORDER BY ") + day + QStringLiteral(";"),
                          period, {{"DateOPL", Kind::Date}, {"SummaDay", Kind::Money}});
        ReportChart chart;
        chart.name = QStringLiteral("payments");
        chart.title = QStringLiteral("Оплата по дням");
        for (int r = 0; r < days.rows.count(); ++r) {
            chart.labels << reportDate(days.rows.rows.at(r).at(0).toDate());
            chart.values << days.rows.rows.at(r).at(1).toDouble();
        }
        data.dataSets.insert(QStringLiteral("RvDS_MF_OPL"), days);
        if (!chart.labels.isEmpty()) // no bars: no chart
            data.charts << chart;
        data.links << ReportLink{QStringLiteral("RvDS_OPL"), QStringLiteral("RvDS_MF_OPL"),
                                 QStringLiteral("DateOPL"), QStringLiteral("DateOPL")};
        return data;
    }

    // By orders and customers: every payment of the period under its order, the order with
    // what was paid for it inside the period.
    data.dataSets.insert(
        QStringLiteral("RvDS_OPL"),
        readDataSet(
            db,
            QStringLiteral("SELECT T1.idDocZakaz, T1.DateOPL, T1.SummaOPL FROM "
                           "t_PIn1GzHistOPL T1, t_PIn1GzDocZakaz T2 WHERE (")
                + paidIn + QStringLiteral(" AND ") + filters
                + QStringLiteral("(T1.idDocZakaz=T2.ID)) ORDER BY T1.DateOPL, T1.ID;"),
            period,
            {{"idDocZakaz", Kind::Integer}, {"DateOPL", Kind::Date}, {"SummaOPL", Kind::Money}}));
    data.dataSets.insert(
        QStringLiteral("RvDS_MF_OPL"),
        readDataSet(
            db,
            QStringLiteral("SELECT T2.ID, T2.numdoc, ")
                + db.dialect().datePart(QStringLiteral("T2.dt_doc"))
                + QStringLiteral(" AS DateZAK, tKontra.name AS NameKA, T2.summadoc AS SummaDOC, "
                                 "SUM(T1.SummaOPL) AS SummaOPL FROM t_PIn1GzHistOPL T1, "
                                 "t_PIn1GzDocZakaz T2, tKontra WHERE (")
                + paidIn + QStringLiteral(" AND ") + filters
                + QStringLiteral("(T2.id_kontra=tKontra.ID) AND (T1.idDocZakaz=T2.ID)) GROUP BY "
                                 "T2.ID, T2.numdoc, T2.dt_doc, tKontra.name, T2.summadoc "
                                 "ORDER BY T2.numdoc, T2.ID;"),
            period,
            {{"ID", Kind::Integer},
             {"numdoc", Kind::Integer},
             {"DateZAK", Kind::Date},
             {"NameKA", Kind::Text},
             {"SummaDOC", Kind::Money},
             {"SummaOPL", Kind::Money}}));
    data.links << ReportLink{QStringLiteral("RvDS_OPL"), QStringLiteral("RvDS_MF_OPL"),
                             QStringLiteral("idDocZakaz"), QStringLiteral("ID")};
    return data;
}

} // namespace vorlan
