/*
 * Helpers that every report statement shares: the period condition with its two bound values, and
 * readDataSet, which runs a statement and converts its rows into typed values by a column list.
 */
#include "ReportRows.h"

#include "platform/NumberFormat.h"

namespace vorlan {

QString inPeriod(const QString &column)
{
    // Half-open range: from the first day's start inclusive to :pDT_End exclusive.
    return QStringLiteral("(") + column + QStringLiteral(">=:pDT_Beg AND ") + column
           + QStringLiteral("<:pDT_End)");
}

SqlParams periodParams(const QDateTime &from, const QDateTime &to)
{
    // The end is midnight after the last day: a `to` of the 17th 23:59:59 binds the 18th 00:00:00,
    // so anything within the 17th counts, fractions of a second included.
    return {{QStringLiteral(":pDT_Beg"), from.date().startOfDay()},
            {QStringLiteral(":pDT_End"), to.date().addDays(1).startOfDay()}};
}

ReportDataSet readDataSet(Connection &db, const QString &sql, const SqlParams &params,
                          std::initializer_list<ReportColumn> columns)
{
    ReportDataSet set;
    for (const ReportColumn &c : columns) {
        set.rows.fields << QString::fromLatin1(c.name);
        if (c.decimals >= 0)
            set.decimals.insert(QString::fromLatin1(c.name), c.decimals);
    }
    Query q = db.query(sql);
    q.bindAll(params);
    q.exec();
    // A column count that differs from the list throws before any row is read, with the statement
    // attached.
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
            // Nulls stay null whatever the column's kind.
            if (q.isNull(i)) {
                row << QVariant();
                ++i;
                continue;
            }
            switch (c.kind) {
            case ReportColumnKind::Integer:
                row << QVariant(q.toInt(i));
                break;
            case ReportColumnKind::Money:
                // Money is rounded to two decimals here, so differences and totals built later use
                // the printed values.
                row << QVariant(RoundTo(q.toDouble(i), -2));
                break;
            case ReportColumnKind::Number:
                row << QVariant(q.toDouble(i));
                break;
            case ReportColumnKind::Text:
                row << QVariant(q.toText(i));
                break;
            case ReportColumnKind::Date: {
                const QDate d = q.toDateTime(i).date();
                // A value that gives no valid QDate becomes null.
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

} // namespace vorlan
