/*
 * A table model over a RowList and its column specs. setRows replaces the whole list. Marks keyed
 * by row and lower-cased field tint a cell and give it a tooltip. A cell is editable only for a
 * listed field with a writer set and read-only off. The free functions set a QTableView up for
 * such a model, read and set its current row, and run a handler so that a DbError ends in a
 * prompter message.
 */
#include "RowListModel.h"

#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace vorlan {

namespace {
// The field is lower-cased so marks match case-insensitively, like columnOf. For example, row 3
// and "Name" give "3/name".
QString markKey(int row, const QString &field)
{
    return QString::number(row) + QLatin1Char('/') + field.toLower();
}
} // namespace

RowListModel::RowListModel(QList<ColumnSpec> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

// All marks are dropped on each reset, since their row numbers no longer point at the same rows.
void RowListModel::setRows(RowList rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_marks.clear();
    endResetModel();
}

// An empty hint clears the mark. A mark on a field with no column is still stored, but no cell is
// repainted for it.
void RowListModel::setMark(int row, const QString &field, const QString &hint)
{
    const QString key = markKey(row, field);
    if (hint.isEmpty())
        m_marks.remove(key);
    else
        m_marks.insert(key, hint);
    const int column = columnOf(field);
    if (column >= 0)
        emit dataChanged(index(row, column), index(row, column));
}

void RowListModel::setEditable(const QStringList &fields, CellWriter writer)
{
    m_editable = fields;
    m_writer = std::move(writer);
}

int RowListModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.count();
}

int RowListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString RowListModel::cellText(int row, int column) const
{
    // The value is looked up by field name. Doubles use the workstation number format, other types
    // their plain text.
    const QVariant v = m_rows.value(row, m_columns.at(column).field);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return NumberFormat::formatNumber(v.toDouble());
    return v.toString();
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    // Guards against indexes past the current list or the columns.
    if (!index.isValid() || index.row() >= m_rows.count() || index.column() >= m_columns.size())
        return {};
    const ColumnSpec &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return c.centred ? QVariant(Qt::AlignCenter) : QVariant();
    case Qt::ToolTipRole:
        return m_marks.value(markKey(index.row(), c.field));
    case Qt::BackgroundRole:
        if (m_marks.contains(markKey(index.row(), c.field)))
            return QBrush(QColor(255, 205, 205));
        return {};
    default:
        return {};
    }
}

QVariant RowListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Editable needs all three: read-only off, a writer set, and the column's field listed
// (case-insensitive).
Qt::ItemFlags RowListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly && m_writer
        && m_editable.contains(m_columns.at(index.column()).field, Qt::CaseInsensitive))
        f |= Qt::ItemIsEditable;
    return f;
}

// The text is only handed to the writer. m_rows is left as it is, so the writer must reload rows
// for the change to show.
bool RowListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    m_writer(index.row(), m_columns.at(index.column()).field, value.toString());
    return true;
}

void setupListGrid(QTableView *view, RowListModel *model)
{
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Edits never start from the view by itself here, so editable flags alone open no editor.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide();
    const int charWidth = view->fontMetrics().averageCharWidth();
    for (int i = 0; i < model->columns().size(); ++i) {
        const ColumnSpec &c = model->columns().at(i);
        view->setColumnHidden(i, c.hidden);
        // At least 3 characters wide plus 12 pixels, e.g. width 10 at an average of 7 px gives 82
        // px.
        view->setColumnWidth(i, std::max(3, c.width) * charWidth + 12);
    }
    view->horizontalHeader()->setStretchLastSection(true);
}

int gridRow(const QTableView *view)
{
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void selectGridRow(QTableView *view, int row)
{
    // Rows out of range, and a view without a model, leave the selection as it is.
    if (!view->model() || row < 0 || row >= view->model()->rowCount())
        return;
    int column = 0;
    // The current cell goes on the first visible column, so a hidden column does not hold the
    // focus.
    while (column < view->model()->columnCount() && view->isColumnHidden(column))
        ++column;
    view->setCurrentIndex(view->model()->index(row, column));
}

void runHandler(Prompter &prompter, const std::function<void()> &handler)
{
    // Only DbError is caught and shown. Any other exception passes on to the caller.
    try {
        handler();
    } catch (const DbError &e) {
        prompter.error(e.message());
    }
}

} // namespace vorlan
