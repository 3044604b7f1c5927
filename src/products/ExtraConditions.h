#pragma once

#include "platform/RowList.h"
#include "products/CatalogueChange.h"
#include "products/Restrictions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlan {

class Connection;
class Prompter;

// The definitions of extra conditions: the conditions, their values, the variables of each
// value and the lookup tables with their rows. Every change is written at once.
class ExtraConditions
{
public:
    ExtraConditions(Connection &db, Prompter &prompter);

    static QList<ColumnSpec> conditionColumns();
    static QList<ColumnSpec> valueColumns();
    static QList<ColumnSpec> variableColumns();
    static QList<ColumnSpec> tableRowColumns();
    // The comparison list of a variable: its position is the stored code.
    static QStringList signNames();

    RowList conditions();
    RowList values(qint64 conditionId);
    RowList variables(qint64 valueId);
    RowList tables(); // every lookup table, in the order of the table list
    RowList tableRows(qint64 tableId);

    // Each returns true when it changed something (the grid is then re-read).
    bool AddCondition();
    bool RenameCondition(qint64 id, const QString &currentName);
    bool DeleteCondition(qint64 id);

    bool AddValue(qint64 conditionId);
    bool RenameValue(qint64 id, const QString &currentName);
    bool DeleteValue(qint64 id);

    bool AddVariable(qint64 conditionId, qint64 valueId);
    bool DeleteVariable(qint64 id);
    // False when the guard declined the change: nothing was written.
    bool SaveVariable(qint64 id, const QString &formula, qint64 tableId, int sign);
    // What a variable's save goes through before it is written (a preview of its effect on the
    // order lines that chose its value).
    void setChangeGuard(CatalogueChangeGuard guard) { m_guard = std::move(guard); }

    bool AddTable();
    // Stores a row of the table from the two texts typed (either decimal separator); a text
    // that is no number stores nothing and says so.
    bool AddTableRow(qint64 tableId, const QString &rightBound, const QString &result);
    void DeleteTableRow(qint64 rowId);

    // Restrictions of a value: its size bounds as texts (empty: none), written when they are
    // numbers in order (a refusal is shown and nothing is written); the values of the other
    // conditions (ID, NameDu, NameZnachDU, excluded 1 or 0) and whether each goes together with
    // it.
    SizeBoundsText valueBounds(qint64 valueId);
    bool SaveValueBounds(qint64 valueId, const SizeBoundsText &text);
    RowList exclusionChoices(qint64 valueId);
    void SetExcluded(qint64 valueId, qint64 otherValueId, bool excluded);

    // The text with its decimal separator turned into the workstation's one.
    static QString ControlFloat(const QString &text);

private:
    std::optional<QString> askName(const QString &title, const QString &prompt,
                                   const QString &current = {});
    // Runs one statement with its parameters; a failure ends the command.
    void run(const QString &sql, const SqlParams &params);
    bool variableNameTaken(qint64 conditionId, qint64 valueId, const QString &name);

    Connection &m_db;
    Prompter &m_prompter;
    CatalogueChangeGuard m_guard;
};

} // namespace vorlan
