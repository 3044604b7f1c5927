/*
 * Holds one square markup table for a Qt grid and moves it to and from t_PIn1_MFCena. N threshold
 * texts caption both the rows and the columns, and an N × N list of markup texts holds the cells,
 * so the row and column counts are always equal. LoadSChemaCena takes the thresholds from the rows
 * stored under StrNum 0 and puts each stored markup under the column whose threshold value matches
 * it. SaveSChemaCena checks every text with badCell, then write deletes the table's rows and
 * inserts N × N new ones inside one transaction. Edits and newTable set the changed mark; a load
 * or a committed save clears it.
 */
#include "schemes/MarkupTable.h"

#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include <algorithm>

namespace vorlan {

QList<qint64> LoadListRTC(Connection &db)
{
    QList<qint64> codes;
    // DISTINCT with ORDER BY yields each table code once, in ascending order.
    Query q = db.query(QStringLiteral("SELECT DISTINCT Kod FROM t_PIn1_MFCena ORDER BY Kod;"));
    q.exec();
    while (q.next())
        codes.append(q.toInt(0));
    return codes;
}

int indexOfTableCode(const QList<qint64> &codes, qint64 kod)
{
    // indexOf gives -1 when kod is absent; the qsizetype result is narrowed to int.
    return int(codes.indexOf(kod));
}

int MarkupTableModel::rowCount(const QModelIndex &parent) const
{
    // A child index gets 0, as a flat table needs; the row count is the threshold count, like the
    // column count.
    return parent.isValid() ? 0 : int(m_thresholds.size());
}

int MarkupTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_thresholds.size());
}

QVariant MarkupTableModel::data(const QModelIndex &index, int role) const
{
    // Display and edit both return the raw typed text, so an editor opens on exactly what was
    // typed.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

bool MarkupTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Any value is kept as its text; whether it is a number is checked only by badCell when
    // saving.
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags MarkupTableModel::flags(const QModelIndex &index) const
{
    // Every cell is editable.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant MarkupTableModel::headerData(int section, Qt::Orientation, int role) const
{
    // Orientation is ignored because both axes carry the same captions.
    if (role != Qt::DisplayRole || section < 0 || section >= m_thresholds.size())
        return {};
    return caption(section);
}

QString MarkupTableModel::caption(int section) const
{
    // value() gives an empty string out of range, so such a section is captioned just "от ".
    return QStringLiteral("от ") + m_thresholds.value(section);
}

void MarkupTableModel::setThreshold(int column, const QString &text)
{
    if (column < 0 || column >= m_thresholds.size())
        return;
    m_thresholds[column] = text;
    m_changed = true;
    // Both orientations are signalled because threshold i captions column i and row i.
    emit headerDataChanged(Qt::Horizontal, column, column);
    emit headerDataChanged(Qt::Vertical, column, column);
}

QString MarkupTableModel::cell(int row, int column) const
{
    return m_cells.value(row).value(column);
}

void MarkupTableModel::setCell(int row, int column, const QString &text)
{
    // Out-of-range coordinates are ignored without setting the changed mark.
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_cells.at(row).size())
        return;
    m_cells[row][column] = text;
    m_changed = true;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

void MarkupTableModel::newTable(int n)
{
    beginResetModel();
    m_thresholds.clear();
    // A negative n gives an empty table.
    for (int i = 0; i < std::max(n, 0); ++i)
        m_thresholds.append(QString::number(i));
    // N rows of N empty strings.
    m_cells = QList<QStringList>(m_thresholds.size(), QStringList(m_thresholds.size()));
    m_changed = true;
    endResetModel();
}

void MarkupTableModel::LoadSChemaCena(Connection &db, qint64 kod)
{
    QList<double> values;
    QStringList texts;
    {
        // Row 0's thresholds, in ID order, define the column order.
        Query q = db.query(QStringLiteral("SELECT GranCenaM FROM t_PIn1_MFCena T1 WHERE "
                                          "((T1.Kod=:pKod) AND (T1.StrNum=0)) ORDER BY T1.ID;"));
        q.bindInt(QStringLiteral(":pKod"), kod);
        q.exec();
        while (q.next()) {
            values.append(q.toDouble(0));
            // The parsed double is kept for matching cells; the formatted text is what the grid
            // shows.
            texts.append(NumberFormat::formatNumber(values.back()));
        }
    }
    const int n = int(values.size());
    QList<QStringList> cells(n, QStringList(n));
    // Marks the columns already used in each row, so repeated thresholds each take one cell: with
    // thresholds 0, 350, 350, two row-1 markups stored at 350 land in columns 1 and 2.
    QList<QList<bool>> filled(n, QList<bool>(n, false));
    {
        Query q = db.query(QStringLiteral("SELECT StrNum, GranCenaM, Nacenka FROM t_PIn1_MFCena "
                                          "WHERE Kod=:pKod ORDER BY StrNum, ID;"));
        q.bindInt(QStringLiteral(":pKod"), kod);
        q.exec();
        while (q.next()) {
            const qint64 row = q.toInt(0);
            // Rows outside 0…n−1 are dropped; a markup whose threshold matches no free column is
            // dropped too, and its cell stays empty.
            if (row < 0 || row >= n)
                continue;
            // The column of the cell's threshold (the first one of that value not yet filled in
            // this row), so the cells stay under their captions in whatever order the
            // thresholds are stored.
            const double threshold = q.toDouble(1);
            for (int c = 0; c < n; ++c) {
                if (!filled[row][c] && values.at(c) == threshold) {
                    filled[row][c] = true;
                    cells[row][c] = NumberFormat::formatNumber(q.toDouble(2));
                    break;
                }
            }
        }
    }
    // The model is replaced in one reset, only after both reads are complete.
    beginResetModel();
    m_thresholds = texts;
    m_cells = cells;
    // A freshly loaded table counts as unchanged.
    m_changed = false;
    endResetModel();
}

QString MarkupTableModel::badCell() const
{
    const int n = int(m_thresholds.size());
    double v = 0;
    auto shown = [](const QString &text) {
        return text.trimmed().isEmpty() ? QStringLiteral("пусто")
                                        : QStringLiteral("«%1»").arg(text);
    };
    for (int c = 0; c < n; ++c) {
        // Thresholds are checked before cells; columns are numbered from 1 in the message.
        if (!NumberFormat::parseNumber(m_thresholds.at(c), &v))
            return QStringLiteral("Граница столбца %1 не является числом: %2.")
                .arg(c + 1)
                .arg(shown(m_thresholds.at(c)));
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (!NumberFormat::parseNumber(cell(r, c), &v))
                return QStringLiteral("Наценка в строке «%1», столбце «%2» не является числом: %3.")
                    .arg(caption(r), caption(c), shown(cell(r, c)));
        }
    }
    return {};
}

QString MarkupTableModel::badCellMessage() const
{
    // "\r" starts the detail on a new line of the message.
    return QStringLiteral("Ошибка при сохранеии таблицы!\r") + badCell();
}

void MarkupTableModel::write(Connection &db, qint64 kod) const
{
    const int n = int(m_thresholds.size());
    // A text that does not parse throws DbError before its row is inserted.
    auto number = [](const QString &text) {
        double v = 0;
        if (!NumberFormat::parseNumber(text, &v))
            throw DbError(QStringLiteral("«%1» не является числом").arg(text));
        return v;
    };
    // All old rows of kod go first, then the whole grid is inserted, all within the caller's
    // transaction.
    Query del = db.query(QStringLiteral("DELETE FROM t_PIn1_MFCena WHERE Kod=:pKod;"));
    del.bindInt(QStringLiteral(":pKod"), kod);
    del.exec();
    Query ins = db.query(QStringLiteral("INSERT INTO t_PIn1_MFCena (Kod, StrNum, GranCenaM, "
                                        "Nacenka) VALUES (:pKod, :pStrNum, :pGranCenaM, "
                                        ":pNacenka);"));
    // Each cell becomes one row carrying its column's threshold; the StrNum 0 rows are what
    // LoadSChemaCena reads back as thresholds. Three thresholds give 9 rows, StrNum 0 to 2.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // The one prepared query is reused, so every parameter is bound again for each row.
            ins.bindInt(QStringLiteral(":pKod"), kod);
            ins.bindInt(QStringLiteral(":pStrNum"), r);
            ins.bindDouble(QStringLiteral(":pGranCenaM"), number(m_thresholds.at(c)));
            ins.bindDouble(QStringLiteral(":pNacenka"), number(cell(r, c)));
            ins.exec();
        }
    }
}

int MarkupTableModel::SaveSChemaCena(Connection &db, Prompter &prompter, qint64 kod)
{
    // Returns 0 for no table code, an unchanged table or a table with no thresholds.
    if (kod <= 0 || !m_changed || m_thresholds.isEmpty())
        return 0;
    // Checked before any transaction opens, so a bad text deletes nothing.
    if (!badCell().isEmpty()) {
        prompter.info(badCellMessage());
        return -1;
    }
    try {
        Transaction tx(db);
        write(db, kod);
        // commit is reached only when every row was written.
        tx.commit();
    } catch (const DbError &) {
        prompter.info(QStringLiteral("Ошибка при сохранеии таблицы!"));
        return -1;
    }
    // The changed mark is cleared only after the commit.
    m_changed = false;
    return 1;
}

} // namespace vorlan
