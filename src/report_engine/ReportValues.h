#pragma once

#include "report_engine/ReportData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace vorlan {

// How the values of a data set's column are shown. A column is a date column when every value
// is a date, a date-time or a text in the database's stored date form ("2026-03-05" or
// "2026-03-05 14:30:00"); a number column when every value is a number; a text column
// otherwise. A number column listed in the set's decimals shows that many digits after the
// separator (a negative count: the general form); one not listed shows 2 when it holds a
// fraction and plain integers when it holds only integers.
struct ReportColumn
{
    enum class Kind { Text, Integer, Fixed, General, Date };
    QString field;
    Kind kind = Kind::Text;
    int decimals = 0;

    bool isNumber() const
    {
        return kind == Kind::Integer || kind == Kind::Fixed || kind == Kind::General;
    }
};

QList<ReportColumn> reportColumns(const ReportDataSet &set);

// The date or date-time a value holds (a date of a date or text date at midnight); invalid
// when it holds none.
QDateTime reportDateValue(const QVariant &value);

// A value as a report shows it: numbers in the workstation's number format (fixed decimals
// grouped by thousands with a no-break space: "1 234,50"; integers plain), dates dd.MM.yyyy,
// date-times with the time only when it is not midnight ("05.03.2026 14:30"); an empty text for
// NULL.
QString reportValueText(const QVariant &value, const ReportColumn &column);
// A number with fixed decimals, grouped by thousands.
QString reportMoneyText(double value, int decimals = 2);

} // namespace vorlan
