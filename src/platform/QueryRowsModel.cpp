/*
 * Presents the rows of a query, or a given row list, as a Qt table whose columns are chosen result
 * fields, mapped by name. Rows are read lazily in chunks of kChunk through canFetchMore and
 * fetchMore, and the query is dropped once it is exhausted; ensureRow, findId and fetchAll pull
 * further chunks on demand. Per-cell marks keyed by row and field supply a tooltip and MarkRole.
 * Editing goes to a writer callback for the listed fields. Each reload (open, setRows, setColumns)
 * resets the model, so rows, marks and the column mapping change together.
 */
#include "platform/QueryRowsModel.h"

#include "platform/NumberFormat.h"

namespace vorlan {

namespace {
QString markKey(int row, const QString &field)
{
    // The field is lower-cased so marks match case-insensitively, as columnOf does; row 3 of
    // "Price" gives the key "3/price".
    return QString::number(row) + QLatin1Char('/') + field.toLower();
}
} // namespace

QueryRowsModel::QueryRowsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QueryRowsModel::QueryRowsModel(QList<ColumnSpec> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
    mapColumns();
}

QueryRowsModel::~QueryRowsModel() = default;

void QueryRowsModel::setColumns(QList<ColumnSpec> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    mapColumns();
    endResetModel();
}

void QueryRowsModel::mapColumns()
{
    m_shown.clear();
    // m_shown holds, for each shown column, the index of its field in the current rows, or a
    // negative value when the rows lack it. It must be rebuilt whenever the columns or the field
    // list change.
    for (const ColumnSpec &c : std::as_const(m_columns))
        m_shown << m_rows.fieldIndex(c.field);
}

int QueryRowsModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void QueryRowsModel::open(Query &&query)
{
    beginResetModel();
    // The old statement is released before the new one is taken over, and marks are dropped
    // because row numbers now refer to other rows.
    m_query.reset();
    m_marks.clear();
    m_rows = RowList();
    m_query.emplace(std::move(query));
    // m_more is set and the field names are taken before reading, so readRows runs and knows the
    // width of each row.
    m_more = true;
    m_rows.fields = m_query->columnNames();
    mapColumns();
    m_rows.rows = readRows(kChunk);
    endResetModel();
}

void QueryRowsModel::setRows(RowList rows)
{
    beginResetModel();
    m_query.reset();
    m_more = false;
    m_marks.clear();
    m_rows = std::move(rows);
    mapColumns();
    endResetModel();
}

void QueryRowsModel::close()
{
    setRows(RowList());
}

QList<QVariantList> QueryRowsModel::readRows(int count)
{
    QList<QVariantList> read;
    if (!m_query || !m_more)
        return read;
    const int width = int(m_rows.fields.size());
    for (int n = 0; n < count; ++n) {
        if (!m_query->next()) {
            m_query.reset(); // keeps no statement and no read lock once everything is read
            m_more = false;
            break;
        }
        QVariantList row;
        row.reserve(width);
        for (int c = 0; c < width; ++c)
            row << (m_query->isNull(c) ? QVariant() : m_query->value(c));
        read << std::move(row);
    }
    return read;
}

bool QueryRowsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void QueryRowsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<QVariantList> tail = readRows(kChunk);
    // The result can end exactly on a chunk boundary, leaving nothing to insert, and an empty
    // range must not be announced.
    if (tail.isEmpty())
        return;
    const int before = m_rows.count();
    // With 100 rows loaded and 40 read, rows 100 to 139 are announced.
    beginInsertRows({}, before, before + int(tail.size()) - 1);
    m_rows.rows << std::move(tail);
    endInsertRows();
}

bool QueryRowsModel::ensureRow(int row)
{
    // Chunk after chunk is read until the row is loaded or the result runs out; the result is
    // false for a negative row or one past the end.
    while (row >= m_rows.count() && canFetchMore())
        fetchMore();
    return row >= 0 && row < m_rows.count();
}

void QueryRowsModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

int QueryRowsModel::findId(qint64 id, int from)
{
    const int f = m_rows.fieldIndex(QStringLiteral("ID"));
    if (f < 0)
        return -1;
    // The scan loads rows as it goes, so an absent ID reads the whole result; the first match at
    // or after from is returned.
    for (int r = std::max(from, 0); ensureRow(r); ++r)
        if (m_rows.rows.at(r).at(f).toLongLong() == id)
            return r;
    return -1;
}

void QueryRowsModel::setMark(int row, const QString &field, const QString &hint)
{
    const QString key = markKey(row, field);
    if (hint.isEmpty())
        m_marks.remove(key);
    else
        m_marks.insert(key, hint);
    // A mark on a field that is not shown, or on a row not yet loaded, is stored but announces no
    // change.
    const int column = columnOf(field);
    if (column >= 0 && row >= 0 && row < m_rows.count())
        emit dataChanged(index(row, column), index(row, column));
}

QString QueryRowsModel::markOf(int row, int column) const
{
    // The empty check avoids building a key for every cell painted when there are no marks.
    return m_marks.isEmpty() ? QString() : m_marks.value(markKey(row, m_columns.at(column).field));
}

void QueryRowsModel::setEditable(const QStringList &fields, CellWriter writer)
{
    m_editable = fields;
    m_writer = std::move(writer);
}

int QueryRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.count();
}

int QueryRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString QueryRowsModel::cellText(int row, int column) const
{
    const int f = m_shown.at(column);
    // QList::value gives an invalid QVariant for an index the row lacks, which shows as empty.
    const QVariant v = f < 0 ? QVariant() : m_rows.rows.at(row).value(f);
    if (v.isNull())
        return {};
    // Doubles go through formatNumber, so they drop binary noise and use the workstation's
    // separator.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return NumberFormat::formatNumber(v.toDouble());
    return v.toString();
}

QVariant QueryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.count() || index.column() >= m_columns.size())
        return {};
    const ColumnSpec &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A column's format function changes only the display; EditRole still returns the plain
        // cellText, so editing starts from the unformatted value.
        if (c.format) {
            const int f = m_shown.at(index.column());
            return c.format(f < 0 ? QVariant() : m_rows.rows.at(index.row()).value(f));
        }
        return cellText(index.row(), index.column());
    case Qt::EditRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.alignment);
    case Qt::ToolTipRole: {
        // The column's own hint takes precedence over a mark's; an empty hint falls through to the
        // mark.
        if (c.hint) {
            const int f = m_shown.at(index.column());
            const QString hint = c.hint(f < 0 ? QVariant() : m_rows.rows.at(index.row()).value(f));
            if (!hint.isEmpty())
                return hint;
        }
        const QString hint = markOf(index.row(), index.column());
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case MarkRole:
        return !markOf(index.row(), index.column()).isEmpty();
    default:
        return {};
    }
}

QVariant QueryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QueryRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when the model is not read-only, a writer is set and the column's
    // field is listed, compared without case.
    if (index.isValid() && !m_readOnly && m_writer
        && m_editable.contains(m_columns.at(index.column()).field, Qt::CaseInsensitive))
        f |= Qt::ItemIsEditable;
    return f;
}

bool QueryRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The writer may re-read the list, which resets this model: it gets copies.
    const CellWriter writer = m_writer;
    const QString field = m_columns.at(index.column()).field;
    // The writer stores the value, and true is reported whatever it does.
    writer(index.row(), field, value.toString());
    return true;
}

} // namespace vorlan
