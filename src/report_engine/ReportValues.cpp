/*
 * Decides the kind of each report column and turns values into display text. reportColumns scans
 * every non-null value of a field to choose Date, Integer, Fixed or General, taking the decimals
 * from the set's list when that list names the field. reportValueText formats a value by its
 * column's kind. It uses reportMoneyText for fixed decimals and reportDateValue for dates, which
 * may be stored as date values or as ISO-like strings.
 */
#include "report_engine/ReportValues.h"

#include "platform/NumberFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace vorlan {

namespace {

// Every integer width counts, signed or unsigned.
bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFractionType(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

} // namespace

QDateTime reportDateValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QString: {
        // Accepts "YYYY-MM-DD" alone, or followed by a space or T and HH:MM, with optional :SS and
        // a fraction of a second, which is dropped.
        static const QRegularExpression stored(QStringLiteral(
            "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"));
        const auto m = stored.match(value.toString());
        if (!m.hasMatch())
            return {};
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Missing groups give empty captures, which read as 0: a date alone is midnight, and a
        // time without seconds has :00.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // Out-of-range parts, such as month 13, give no date.
        if (!date.isValid() || !time.isValid())
            return {};
        return QDateTime(date, time);
    }
    default:
        return {};
    }
}

QList<ReportColumn> reportColumns(const ReportDataSet &set)
{
    QList<ReportColumn> columns;
    const RowList &rows = set.rows;
    for (int c = 0; c < rows.fields.size(); ++c) {
        ReportColumn column;
        column.field = rows.fields.at(c);
        // any records whether a non-null value was seen. A column whose values are all null keeps
        // its default kind.
        bool any = false, allNumbers = true, anyFraction = false, allDates = true;
        for (const QVariantList &row : rows.rows) {
            const QVariant &v = row.value(c);
            if (v.isNull())
                continue;
            any = true;
            const bool integer = isIntegerType(v);
            const bool fraction = isFractionType(v);
            if (!integer && !fraction)
                allNumbers = false;
            anyFraction = anyFraction || fraction;
            // Numbers never read as dates, so a numeric column is never all dates.
            if (allDates && !reportDateValue(v).isValid())
                allDates = false;
            // Once neither kind is possible, the rest of the column is skipped.
            if (!allNumbers && !allDates)
                break;
        }
        // The set's decimals name a column in any case, as its fields do.
        int listed = -1000;
        // -1000 marks "not listed". When several keys differ only in case, the last one in map
        // order wins.
        for (auto it = set.decimals.cbegin(); it != set.decimals.cend(); ++it) {
            if (it.key().compare(column.field, Qt::CaseInsensitive) == 0)
                listed = it.value();
        }
        // Dates are checked first; a column of dates holds no numbers.
        if (any && allDates) {
            column.kind = ReportColumn::Kind::Date;
        } else if (any && allNumbers) {
            if (listed != -1000) {
                // A negative listed count makes the column General. A count of 0 or more makes it
                // Fixed with that many decimals, so 0 rounds to whole numbers.
                column.kind = listed < 0 ? ReportColumn::Kind::General : ReportColumn::Kind::Fixed;
                column.decimals = qMax(listed, 0);
            } else if (anyFraction) {
                column.kind = ReportColumn::Kind::Fixed;
                column.decimals = 2;
            } else {
                column.kind = ReportColumn::Kind::Integer;
            }
        }
        columns << column;
    }
    return columns;
}

QString reportMoneyText(double value, int decimals)
{
    decimals = qBound(0, decimals, 10);
    double rounded = RoundTo(value, -decimals);
    if (rounded == 0)
        rounded = 0; // no "-0,00"
    QString text = QString::number(std::fabs(rounded), 'f', decimals);
    const int point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Groups digits from the right with no-break spaces. For example, "1234567" becomes "1234 567"
    // and then "1 234 567".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QChar(0x00A0));
    QString result = rounded < 0 ? QStringLiteral("-") + whole : whole;
    // With 0 decimals, no separator is added.
    if (decimals > 0)
        result += NumberFormat::decimalSeparator() + fraction;
    return result;
}

QString reportValueText(const QVariant &value, const ReportColumn &column)
{
    // A null value becomes empty text, which a template section treats as false.
    if (value.isNull())
        return {};
    switch (column.kind) {
    case ReportColumn::Kind::Date: {
        const QDateTime dt = reportDateValue(value);
        // At midnight only the date is shown.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    case ReportColumn::Kind::Integer:
        // A non-integer value in an Integer column is formatted as a general number.
        return isIntegerType(value) ? QString::number(value.toLongLong())
                                    : NumberFormat::formatNumber(value.toDouble());
    case ReportColumn::Kind::Fixed:
        return reportMoneyText(value.toDouble(), column.decimals);
    case ReportColumn::Kind::General:
        return NumberFormat::formatNumber(value.toDouble());
    case ReportColumn::Kind::Text:
        break;
    }
    // A Text column is formatted by the type of each value.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    if (isIntegerType(value))
        return QString::number(value.toLongLong());
    if (isFractionType(value))
        return NumberFormat::formatNumber(value.toDouble());
    // Date values that are not strings are formatted as dates; strings that look like dates are
    // shown as stored.
    if (const QDateTime dt = reportDateValue(value);
        dt.isValid() && value.typeId() != QMetaType::QString)
        return reportValueText(value, ReportColumn{column.field, ReportColumn::Kind::Date, 0});
    return value.toString();
}

} // namespace vorlan
