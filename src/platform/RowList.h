#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vorlan {

class Connection;
struct SqlParam;
using SqlParams = QList<SqlParam>;

// A grid column of a list: the field it shows (any case), its title, its width in characters
// (0: the grid's default), whether it is hidden, its alignment and an optional format of its
// value (without one a number shows in the workstation's form, anything else as its text)
// and of its tool tip.
struct ColumnSpec
{
    using Format = std::function<QString(const QVariant &)>;

    ColumnSpec(QString field, QString title, int width = 0, bool hidden = false,
               bool centred = false)
        : field(std::move(field))
        , title(std::move(title))
        , width(width)
        , hidden(hidden)
        , alignment(centred ? Qt::AlignCenter : kLeft)
    {
    }
    ColumnSpec(const char *field, const char *title, Qt::Alignment alignment = kLeft,
               Format format = {})
        : field(QString::fromUtf8(field))
        , title(QString::fromUtf8(title))
        , alignment(alignment)
        , format(std::move(format))
    {
    }
    ColumnSpec(const char *field, const char *title, Qt::AlignmentFlag alignment,
               Format format = {})
        : ColumnSpec(field, title, Qt::Alignment(alignment), std::move(format))
    {
    }

    static constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

    QString field;
    QString title;
    int width = 0;
    bool hidden = false;
    Qt::Alignment alignment = kLeft;
    Format format;
    Format hint; // an optional tool tip of a cell, from its value
};

// The rows of a list query: what a grid shows and what its handlers look up.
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
