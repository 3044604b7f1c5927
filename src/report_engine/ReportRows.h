#pragma once

#include "platform/Connection.h"
#include "report_engine/ReportData.h"

#include <initializer_list>

namespace vorlan {

// How a column of a report's query reaches the report: row IDs and codes as integers, amounts
// as doubles rounded to hundredths (as the order total is), other numbers as they are, texts,
// and dates (the day only) as QDate whatever form the engine returns them in. NULL stays NULL.
enum class ReportColumnKind { Integer, Money, Number, Text, Date };

struct ReportColumn
{
    const char *name; // the name the report uses, whatever the engine calls the column
    ReportColumnKind kind;
    int decimals = -1; // shown decimals of a number column; -1: as the number is
};

// The whole days of a report's period as a condition on a date-time column: from the first moment
// of the first day up to, not including, the day after the last (a payment at 23:59:59 of the
// last day is inside). The bounds are bound as :pDT_Beg and :pDT_End by periodParams().
QString inPeriod(const QString &column);
SqlParams periodParams(const QDateTime &from, const QDateTime &to);

// Runs a report's query and reads its rows: the columns in the order of the query's select
// list, named and typed by `columns`.
ReportDataSet readDataSet(Connection &db, const QString &sql, const SqlParams &params,
                          std::initializer_list<ReportColumn> columns);

// Money of a report's rows is summed and subtracted in whole kopecks (platform/Money.h), so a
// printed total is the sum of its printed amounts. kopecksOf() gives 0 for NULL.
qint64 kopecksOf(const QVariant &amount);
QVariant moneyOf(qint64 kopecks);
// Sets `field` of every row to `minuend` - `subtrahend` (a debt, a markup), both as printed;
// NULL when either is NULL.
void setMoneyDifference(ReportDataSet &set, const QString &field, const QString &minuend,
                        const QString &subtrahend);

} // namespace vorlan
