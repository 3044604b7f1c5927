#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vorlan {

class Connection;
struct SqlParam;
using SqlParams = QList<SqlParam>;

// A grid column of a list: the field it shows, its title, its width in characters, and
// whether it is hidden or centred.
struct ColumnSpec
{
    QString field;
    QString title;
    int width = 10;
    bool hidden = false;
    bool centred = false;
};

// The rows of a list query, read at once: what a grid shows and what its handlers look up.
struct RowList
{
    QStringList fields;
    QList<QVariantList> rows;

    int count() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    int fieldIndex(const QString &field) const; // case-insensitive; -1 when absent
    QVariant value(int row, const QString &field) const;
    QString text(int row, const QString &field) const;
    qint64 id(int row) const { return value(row, QStringLiteral("ID")).toLongLong(); }
    int rowOfId(qint64 id) const; // -1 when absent
};

// Runs a query with its parameters (bound by the type of each value) and reads all its rows.
RowList loadRows(Connection &db, const QString &sql, const SqlParams &params = {});

// The row to stand on after a list was re-read: the same row number while the list still has
// that many rows, otherwise the last row (or -1 for an empty list) when toLast is set, or the
// first row.
int rowAfterRefresh(int oldRow, int count, bool toLast = false);

} // namespace vorlan
