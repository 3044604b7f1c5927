#pragma once

#include "RowList.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>

class QTableView;

namespace vorlan {

class Prompter;

// A grid's model over a RowList: the columns of the list, numbers in the workstation's form,
// optional marks (a tinted cell with a hint) and optional in-place editing of some fields.
class RowListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Called with the row, the field and the text typed; the editor re-reads the list itself.
    using CellWriter = std::function<void(int row, const QString &field, const QString &text)>;

    explicit RowListModel(QList<ColumnSpec> columns, QObject *parent = nullptr);

    void setRows(RowList rows);
    const RowList &rows() const { return m_rows; }
    const QList<ColumnSpec> &columns() const { return m_columns; }
    void setMark(int row, const QString &field, const QString &hint);
    void setEditable(const QStringList &fields, CellWriter writer);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    int columnOf(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QString cellText(int row, int column) const;

    QList<ColumnSpec> m_columns;
    RowList m_rows;
    QHash<QString, QString> m_marks; // "row/field" -> hint
    QStringList m_editable;
    CellWriter m_writer;
    bool m_readOnly = false;
};

// A read-only grid with whole-row selection, the model's column widths (in characters) and
// hidden columns.
void setupListGrid(QTableView *view, RowListModel *model);
// The current row of a grid, -1 when none.
int gridRow(const QTableView *view);
void selectGridRow(QTableView *view, int row);

// Runs a handler; a database error it lets out ends only this action, with a message.
void runHandler(Prompter &prompter, const std::function<void()> &handler);

} // namespace vorlan
