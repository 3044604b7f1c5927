#pragma once

#include "platform/Connection.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace vorlan {

// A read-only grid model over one open statement. Rows are read from the statement in chunks
// as the view scrolls (fetchMore), so a long list opens as fast as its first screen. The
// statement is released as soon as its last row has been read, or when the model is closed.
// Every column of the statement is kept; `columns` chooses the ones the grid shows.
class QueryRowsModel : public QAbstractTableModel
{
public:
    struct Column
    {
        using Format = std::function<QString(const QVariant &)>;
        Column(const char *f, const char *t, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter,
               Format fmt = {})
            : field(QString::fromUtf8(f))
            , title(QString::fromUtf8(t))
            , alignment(a)
            , format(std::move(fmt))
        {
        }
        QString field; // statement column, any case
        QString title;
        Qt::Alignment alignment;
        Format format; // empty: the value as text
    };

    static constexpr int kChunk = 256;

    explicit QueryRowsModel(QObject *parent = nullptr);
    ~QueryRowsModel() override;

    void setColumns(QList<Column> columns);
    const QList<Column> &columns() const { return m_columns; }

    // Takes over an executed statement and reads its first chunk.
    void open(Query &&query);
    void close();
    bool isOpen() const { return m_query.has_value(); }
    bool allRead() const { return !m_more; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // Reads rows until `row` exists or the statement ends; false when there is no such row.
    bool ensureRow(int row);
    void fetchAll();
    // The statement's column `field` (any case) of a row; invalid for a missing row or column.
    QVariant field(int row, const QString &field) const;
    qint64 id(int row) const { return field(row, QStringLiteral("ID")).toLongLong(); }
    // The first row, from `from` on, with the given ID (reading on as needed); -1 when none.
    int findId(qint64 id, int from = 0);

private:
    int fieldIndex(const QString &field) const;
    void readRows(int count);

    QList<Column> m_columns;
    QStringList m_fieldNames;
    std::vector<int> m_shown; // statement column of each shown column, -1 when missing
    std::vector<std::vector<QVariant>> m_rows;
    std::optional<Query> m_query;
    bool m_more = false; // the statement may have further rows
};

} // namespace vorlan
