/*
 * Looks rows of a list up by field, in any letter case, or by ID, and reads a whole query into a
 * RowList.
 */
#include "platform/RowList.h"

#include "platform/Connection.h"

namespace vorlan {

int RowList::fieldIndex(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RowList::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    // A row out of range or a missing field gives an invalid QVariant.
    if (row < 0 || row >= count() || column < 0)
        return {};
    return rows.at(row).value(column);
}

QString RowList::text(int row, const QString &field) const
{
    const QVariant v = value(row, field);
    return v.isNull() ? QString() : v.toString();
}

int RowList::rowOfId(qint64 id) const
{
    // When IDs repeat, the first matching row wins.
    for (int r = 0; r < count(); ++r) {
        if (this->id(r) == id)
            return r;
    }
    return -1;
}

RowList loadRows(Connection &db, const QString &sql, const SqlParams &params)
{
    RowList list;
    Query q = db.query(sql);
    q.bindAll(params);
    q.exec();
    list.fields = q.columnNames();
    // SQL NULLs become invalid QVariants, so they read the same as a missing field.
    while (q.next()) {
        QVariantList row;
        row.reserve(list.fields.size());
        for (int i = 0; i < list.fields.size(); ++i)
            row << (q.isNull(i) ? QVariant() : q.value(i));
        list.rows << row;
    }
    return list;
}

int rowAfterRefresh(int oldRow, int count, bool toLast)
{
    if (count <= 0)
        return -1;
    // Example: oldRow 5 with count 3 gives 2 when toLast is set and 0 otherwise, while oldRow 1
    // stays 1.
    if (oldRow >= 0 && oldRow < count)
        return oldRow;
    return toLast ? count - 1 : 0;
}

} // namespace vorlan
