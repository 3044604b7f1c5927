#pragma once

#include "report_engine/ReportContext.h"

#include <QStringList>

namespace vorlan {

// The payment report ("Отчет по оплате"): the payments received against orders in a period,
// optionally for one customer and one project, by day of payment ("Oplata_F6") or by order and
// customer ("Oplata_F7"), from the project file "DizudRep.rav".
//
// Both variants fill the data sets "RvDS_OPL" (the detail) and "RvDS_MF_OPL" (its master):
// - F6: RvDS_MF_OPL = DateOPL, SummaDay, CountOPL (one row per day: its total and its number
//   of payments); RvDS_OPL = DateOPL, numdoc, NameKA, SummaOPL (one row per day, order and
//   customer), linked by DateOPL; the chart "payments" holds the day totals;
// - F7: RvDS_MF_OPL = ID, numdoc, DateZAK, NameKA, SummaDOC, SummaOPL (one row per order, with
//   what was paid inside the period); RvDS_OPL = idDocZakaz, DateOPL, SummaOPL (every payment),
//   linked by idDocZakaz = ID.
// Dates are QDate values, amounts doubles rounded to hundredths; every total is the sum of the
// rows under it, in kopecks. Payments of deleted orders do not appear; an order without a
// counterparty (or whose counterparty was deleted) is listed under kNoCounterparty.
class PaymentReport
{
public:
    enum Type { ByPaymentDate = 0, ByOrders = 1 };

    static const QString kNoCounterparty; // "(без контрагента)"

    struct Options
    {
        QDateTime from;            // DT_Beg, 00:00:00
        QDateTime to;              // DT_End, 23:59:59
        int type = ByPaymentDate;  // cbTypeRep
        ReportFilter counterparty; // leKA
        ReportFilter project;      // leProect
    };

    // The dialog on show: the first day of the month of `today` up to `today`, by payment date,
    // every counterparty and project.
    static Options defaults(const QDate &today);
    // The items of cbTypeRep, by type.
    static QStringList typeNames();
    static QString reportName(int type); // "Oplata_F6" / "Oplata_F7"

    // "Сформировать": the report's data read from the database. The period covers its days
    // whole, whatever the times of `from` and `to`.
    static ReportData build(const ReportContext &context, const Options &options);
};

} // namespace vorlan
