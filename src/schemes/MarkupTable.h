#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace vorlan {

class Connection;
class Prompter;

// The numbers of the stored markup tables, ascending.
QList<qint64> LoadListRTC(Connection &db);
// The index of the first code equal to kod; -1 when none (the selection then stays).
int indexOfTableCode(const QList<qint64> &codes, qint64 kod);

// A markup table of price scheme 1 as the editor's grid shows it: N thresholds that caption
// both the columns (category of the dearest fabric) and the rows (category of the runner-up),
// "от " + the threshold, and N × N markups as the texts the user types. The thresholds keep
// the order they are stored and typed in; only the price routine sorts them.
class MarkupTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QStringList &thresholds() const { return m_thresholds; }
    QString threshold(int column) const { return m_thresholds.value(column); }
    // A typed threshold: every caption follows it; marks the table changed.
    void setThreshold(int column, const QString &text);
    // The markup text of the cell of category row (runner-up) and column (dearest fabric).
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text); // marks the table changed
    // "от " + the threshold text.
    QString caption(int section) const;

    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

    // A new table of n categories: thresholds 0 … n−1, empty cells, marked changed.
    void newTable(int n);
    // Reads table kod: the thresholds as stored, each markup in the column of its threshold.
    // Clears the changed mark.
    void LoadSChemaCena(Connection &db, qint64 kod);
    // Writes table kod (above 0) when it was changed and has thresholds: its old rows are replaced
    // by the N × N rows in one transaction. 1 saved (the changed mark cleared), 0 nothing to save,
    // −1 failed (a threshold or a cell that is not a number, or a database error): the message
    // names the bad threshold or cell, the stored table stays as it was and the grid keeps its
    // texts.
    int SaveSChemaCena(Connection &db, Prompter &prompter, qint64 kod);

    // The first threshold or cell that is not a number, as the user finds it in the grid (its
    // row and column captions and what it holds); empty when every one is a number.
    QString badCell() const;
    // The message of a save refused for badCell(): "Ошибка при сохранеии таблицы!" and the cell.
    QString badCellMessage() const;
    // Replaces table kod's rows by the grid's in the caller's transaction and clears the changed
    // mark when that is committed by the caller. Every text must be a number (badCell() empty);
    // DbError otherwise, and on a database failure.
    void write(Connection &db, qint64 kod) const;

private:
    QStringList m_thresholds;
    QList<QStringList> m_cells; // [row][column]
    bool m_changed = false;
};

} // namespace vorlan
