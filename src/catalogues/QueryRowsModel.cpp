/*
 * Keeps every column of every row read so far in m_rows, while m_shown maps each displayed column
 * to its statement column by a case-insensitive name. open takes an executed statement and reads
 * one chunk of kChunk (256) rows. Views then pull further chunks through canFetchMore and
 * fetchMore, and ensureRow, fetchAll and findId read on as they need. When the statement runs out,
 * readRows finishes it and clears m_more, which stops all further fetching.
 */
#include "QueryRowsModel.h"

namespace vorlan {

QueryRowsModel::QueryRowsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QueryRowsModel::~QueryRowsModel() = default;

void QueryRowsModel::setColumns(QList<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    // Before any open m_fieldNames is empty, so every column maps to -1 until open maps them
    // again.
    m_shown.clear();
    for (const Column &c : m_columns)
        m_shown.push_back(fieldIndex(c.field));
    endResetModel();
}

int QueryRowsModel::fieldIndex(const QString &field) const
{
    // A linear scan: with duplicate names the first column wins.
    for (int i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldNames.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void QueryRowsModel::open(Query &&query)
{
    beginResetModel();
    // The old statement is released before the new one is moved in.
    m_query.reset();
    m_rows.clear();
    m_query.emplace(std::move(query));
    m_more = true;
    m_fieldNames = m_query->columnNames();
    // The new statement may have other columns, so the mapping is rebuilt.
    m_shown.clear();
    for (const Column &c : m_columns)
        m_shown.push_back(fieldIndex(c.field));
    // The first chunk is read inside the reset, so it needs no insert notification.
    readRows(kChunk);
    endResetModel();
}

void QueryRowsModel::close()
{
    beginResetModel();
    m_query.reset();
    m_more = false;
    m_rows.clear();
    endResetModel();
}

void QueryRowsModel::readRows(int count)
{
    if (!m_query || !m_more)
        return;
    // Each row stores every statement column, not only the shown ones.
    const int width = int(m_fieldNames.size());
    for (int n = 0; n < count; ++n) {
        // Past the last row, finishing the statement and clearing m_more makes canFetchMore false
        // for good.
        if (!m_query->next()) {
            m_query->finish(); // keeps no read lock once everything is read
            m_more = false;
            return;
        }
        std::vector<QVariant> row(static_cast<size_t>(width));
        for (int c = 0; c < width; ++c)
            row[size_t(c)] = m_query->value(c);
        m_rows.push_back(std::move(row));
    }
}

int QueryRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueryRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= m_columns.size())
        return {};
    const Column &c = m_columns.at(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.alignment);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // A column whose field is not in the statement shows as an empty cell.
    const int f = m_shown[size_t(index.column())];
    if (f < 0)
        return {};
    const QVariant &v = m_rows[size_t(index.row())][size_t(f)];
    // The format applies only to display; EditRole returns the raw value.
    if (role == Qt::DisplayRole && c.format)
        return c.format(v);
    return v;
}

QVariant QueryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool QueryRowsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void QueryRowsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int before = int(m_rows.size());
    readRows(kChunk);
    const int after = int(m_rows.size());
    // readRows has already appended the rows. They are moved out, the vector is cut back, and then
    // they are re-added between beginInsertRows and endInsertRows, so views see the old count
    // before and the new one after. Example: with 256 rows stored and 100 read, rows 256 to 355
    // are announced.
    if (after > before) {
        // The rows are already stored; announce them to the views.
        auto tail
            = std::vector<std::vector<QVariant>>(std::make_move_iterator(m_rows.begin() + before),
                                                 std::make_move_iterator(m_rows.end()));
        m_rows.resize(size_t(before));
        beginInsertRows({}, before, after - 1);
        for (auto &r : tail)
            m_rows.push_back(std::move(r));
        endInsertRows();
    }
}

bool QueryRowsModel::ensureRow(int row)
{
    // Each pass reads up to 256 rows. Row 600 from 256 stored rows takes two more chunks. A
    // negative row skips the loop and gives false.
    while (row >= int(m_rows.size()) && canFetchMore())
        fetchMore();
    return row >= 0 && row < int(m_rows.size());
}

void QueryRowsModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

QVariant QueryRowsModel::field(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= int(m_rows.size()) || f < 0)
        return {};
    return m_rows[size_t(row)][size_t(f)];
}

int QueryRowsModel::findId(qint64 id, int from)
{
    // Without an ID column nothing is read and the result is -1.
    const int f = fieldIndex(QStringLiteral("ID"));
    if (f < 0)
        return -1;
    // The search reads on through ensureRow, so it can read the whole statement.
    for (int r = std::max(from, 0); ensureRow(r); ++r)
        if (m_rows[size_t(r)][size_t(f)].toLongLong() == id)
            return r;
    return -1;
}

} // namespace vorlan
