/*
 * Turns a report's SQL results into a typed data set and supplies the period condition and the
 * kopeck arithmetic the reports use. readDataSet() names the columns from the caller's list, runs
 * the query with the bound parameters and converts each value by its column kind, keeping NULL as
 * an empty QVariant. inPeriod() and periodParams() go together: the condition names the two
 * placeholders that the parameters fill.
 */
#include "report_engine/ReportRows.h"

#include "platform/Money.h"

namespace vorlan {

namespace {

// The day of a stored date: PostgreSQL hands dates and timestamps over as such, SQLite the
// text "YYYY-MM-DD[ HH:MM:SS]", read here without building a local date-time per row.
QDate dateOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString();
    // The text must hold at least "YYYY-MM-DD", with dashes at positions 4 and 7. Anything after
    // the first ten characters, such as a time, is ignored.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    bool okYear = false, okMonth = false, okDay = false;
    const int year = QStringView(text).mid(0, 4).toInt(&okYear);
    const int month = QStringView(text).mid(5, 2).toInt(&okMonth);
    const int day = QStringView(text).mid(8, 2).toInt(&okDay);
    // A number out of range, such as month 13, makes QDate invalid, and readDataSet() turns that
    // into NULL.
    return okYear && okMonth && okDay ? QDate(year, month, day) : QDate();
}

} // namespace

QString inPeriod(const QString &column)
{
    return QStringLiteral("(") + column + QStringLiteral(">=:pDT_Beg AND ") + column
           + QStringLiteral("<:pDT_End)");
}

SqlParams periodParams(const QDateTime &from, const QDateTime &to)
{
    // Any time of day in from and to is dropped. The end bound is the start of the day after to,
    // so when from and to are the same day the condition covers all of that day.
    return {{QStringLiteral(":pDT_Beg"), from.date().startOfDay()},
            {QStringLiteral(":pDT_End"), to.date().addDays(1).startOfDay()}};
}

ReportDataSet readDataSet(Connection &db, const QString &sql, const SqlParams &params,
                          std::initializer_list<ReportColumn> columns)
{
    ReportDataSet set;
    for (const ReportColumn &c : columns) {
        set.rows.fields << QString::fromLatin1(c.name);
        // A size or quantity shows as the number it is (1200, 1.5); money with two decimals.
        if (c.decimals >= 0 || c.kind == ReportColumnKind::Number)
            set.decimals.insert(QString::fromLatin1(c.name), c.decimals);
    }
    Query q = db.query(sql);
    q.bindAll(params);
    q.exec();
    // Values are read by position, so a query whose select list does not match the given columns
    // throws before any row is read.
    if (q.columnNames().size() != int(columns.size()))
        throw DbError(QStringLiteral("Запрос отчета вернул %1 колонок вместо %2")
                          .arg(q.columnNames().size())
                          .arg(columns.size()),
                      sql);
    while (q.next()) {
        QVariantList row;
        row.reserve(int(columns.size()));
        int i = 0;
        for (const ReportColumn &c : columns) {
            if (q.isNull(i)) {
                row << QVariant();
                // i is advanced here as well, because continue skips the increment at the end of
                // the loop.
                ++i;
                continue;
            }
            switch (c.kind) {
            case ReportColumnKind::Integer:
                row << QVariant(q.toInt(i));
                break;
            case ReportColumnKind::Money:
                row << QVariant(roundMoney(q.toDouble(i)));
                break;
            case ReportColumnKind::Number:
                row << QVariant(q.toDouble(i));
                break;
            case ReportColumnKind::Text:
                row << QVariant(q.toText(i));
                break;
            case ReportColumnKind::Date: {
                const QDate d = dateOf(q.value(i));
                row << (d.isValid() ? QVariant(d) : QVariant());
                break;
            }
            }
            ++i;
        }
        set.rows.rows << row;
    }
    q.finish();
    return set;
}

qint64 kopecksOf(const QVariant &amount)
{
    // A NULL amount counts as 0 kopecks, so NULLs drop out of sums.
    return amount.isNull() ? 0 : toKopecks(amount.toDouble());
}

QVariant moneyOf(qint64 kopecks)
{
    return QVariant(fromKopecks(kopecks));
}

void setMoneyDifference(ReportDataSet &set, const QString &field, const QString &minuend,
                        const QString &subtrahend)
{
    const int target = set.rows.fieldIndex(field);
    const int from = set.rows.fieldIndex(minuend);
    const int less = set.rows.fieldIndex(subtrahend);
    // If any of the three fields is missing, the set is left unchanged.
    if (target < 0 || from < 0 || less < 0)
        return;
    for (QVariantList &row : set.rows.rows) {
        const QVariant &a = row.at(from), &b = row.at(less);
        // The subtraction is done in kopecks: 10.10 minus 3.05 is 1010 - 305 = 705 kopecks, set as
        // 7.05.
        row[target] = a.isNull() || b.isNull() ? QVariant() : moneyOf(kopecksOf(a) - kopecksOf(b));
    }
}

} // namespace vorlan
