#pragma once

#include "platform/Connection.h"
#include "platform/RowList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace vorlan {

// The model of every list grid: rows of a query in a RowList, and the columns a grid shows.
// It is filled either lazily from an open statement (open: rows are read in chunks as the
// view scrolls, so a long list opens as fast as its first screen, and the statement is
// released as soon as its last row is read or the model is closed), or at once with setRows.
// Every field of the rows is kept; the column specs choose the ones shown, with their widths,
// hidden columns and alignment. Numbers show in the workstation's form. A cell can carry a
// mark (a hint shown as its tool tip and MarkRole; the grid tints it), and chosen fields can
// be edited in place through a writer unless the model is read-only.
class QueryRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Column = ColumnSpec;
    // Called with the row, the field and the text typed; the owner re-reads the list itself.
    using CellWriter = std::function<void(int row, const QString &field, const QString &text)>;

    // True for a marked cell.
    static constexpr int MarkRole = Qt::UserRole + 1;
    static constexpr int kChunk = 256;

    explicit QueryRowsModel(QObject *parent = nullptr);
    explicit QueryRowsModel(QList<ColumnSpec> columns, QObject *parent = nullptr);
    ~QueryRowsModel() override;

    void setColumns(QList<ColumnSpec> columns);
    const QList<ColumnSpec> &columns() const { return m_columns; }
    // The shown column of a field (any case); -1 when no column shows it.
    int columnOf(const QString &field) const;

    // Takes over an executed statement and reads its first chunk.
    void open(Query &&query);
    // Shows rows read at once; an open statement is released.
    void setRows(RowList rows);
    void close();
    // True while the statement may have further rows.
    bool isOpen() const { return m_query.has_value(); }
    bool allRead() const { return !m_more; }
    // The rows read so far.
    const RowList &rows() const { return m_rows; }

    // Reads rows until `row` exists or the statement ends; false when there is no such row.
    bool ensureRow(int row);
    void fetchAll();
    // The field (any case) of a row; invalid for a missing row or field.
    QVariant field(int row, const QString &field) const { return m_rows.value(row, field); }
    qint64 id(int row) const { return m_rows.id(row); }
    // The first row, from `from` on, with the given ID (reading on as needed); -1 when none.
    int findId(qint64 id, int from = 0);

    // Marks a cell with a hint; an empty hint removes the mark. Marks go with the rows.
    void setMark(int row, const QString &field, const QString &hint);
    void setEditable(const QStringList &fields, CellWriter writer);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

private:
    void mapColumns();
    QList<QVariantList> readRows(int count);
    QString cellText(int row, int column) const;
    QString markOf(int row, int column) const;

    QList<ColumnSpec> m_columns;
    QList<int> m_shown; // field index of each shown column, -1 when the rows lack it
    RowList m_rows;
    std::optional<Query> m_query;
    bool m_more = false;             // the statement may have further rows
    QHash<QString, QString> m_marks; // "row/field" -> hint
    QStringList m_editable;
    CellWriter m_writer;
    bool m_readOnly = false;
};

} // namespace vorlan
