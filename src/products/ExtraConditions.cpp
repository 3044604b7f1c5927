/*
 * Edits the catalogue of additional conditions: conditions, their values, each value's variables,
 * lookup tables and their rows, plus value bounds and exclusions through Restrictions. Read
 * methods return RowLists from loadRows, with column specs for the grids. Each edit method first
 * asks through the Prompter and returns false when the user backs out or the input is refused, and
 * true once the statement has run. Database errors are not caught here; deletions run in one
 * Transaction, and SaveVariable goes through the change guard.
 */
#include "products/ExtraConditions.h"
#include "products/Restrictions.h"

#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

namespace vorlan {

ExtraConditions::ExtraConditions(Connection &db, Prompter &prompter)
    : m_db(db)
    , m_prompter(prompter)
{
}

QList<ColumnSpec> ExtraConditions::conditionColumns()
{
    // The ID columns have no caption and a width of 0; the name shows 25 characters wide.
    return {{QStringLiteral("ID"), QString(), 0, true},
            {QStringLiteral("NameDu"), QStringLiteral("Наименование"), 25}};
}

QList<ColumnSpec> ExtraConditions::valueColumns()
{
    return {{QStringLiteral("ID"), QString(), 0, true},
            {QStringLiteral("id_DU"), QString(), 0, true},
            {QStringLiteral("NameZnachDU"), QStringLiteral("Наименование"), 25}};
}

QList<ColumnSpec> ExtraConditions::variableColumns()
{
    return {{QStringLiteral("NameVarDU"), QStringLiteral("Пер."), 8}};
}

QList<ColumnSpec> ExtraConditions::tableRowColumns()
{
    return {{QStringLiteral("ID"), QString(), 0, true},
            {QStringLiteral("znach_right"), QStringLiteral("Знач_2"), 10},
            {QStringLiteral("rezult"), QStringLiteral("Рез-т"), 10}};
}

QStringList ExtraConditions::signNames()
{
    return {QStringLiteral("НЕТ"), QStringLiteral("<"),  QStringLiteral(">"),
            QStringLiteral("="),   QStringLiteral("<="), QStringLiteral(">=")};
}

// The lists keep the order of entry (ID), so that a row number means the same row after a
// re-read on every engine.
RowList ExtraConditions::conditions()
{
    return loadRows(m_db, QStringLiteral("SELECT * FROM t_PIn1DUName ORDER BY ID;"));
}

RowList ExtraConditions::values(qint64 conditionId)
{
    return loadRows(m_db,
                    QStringLiteral("SELECT * FROM t_PIn1DUZnach T1 WHERE T1.id_DU=:pID_DU "
                                   "ORDER BY T1.ID;"),
                    {{QStringLiteral(":pID_DU"), conditionId}});
}

RowList ExtraConditions::variables(qint64 valueId)
{
    return loadRows(m_db,
                    QStringLiteral("SELECT * FROM t_PIn1DUVar T1 WHERE T1.id_du_znach=:pZnachID "
                                   "ORDER BY T1.ID;"),
                    {{QStringLiteral(":pZnachID"), valueId}});
}

RowList ExtraConditions::tables()
{
    return loadRows(m_db, QStringLiteral("SELECT * FROM t_PIn1DUTabName ORDER BY ID;"));
}

RowList ExtraConditions::tableRows(qint64 tableId)
{
    // Table rows come sorted by right bound rather than by ID.
    return loadRows(m_db,
                    QStringLiteral("SELECT ID, znach_right, rezult FROM t_PIn1DUTabZnach "
                                   "WHERE id_tab=:pIdTab ORDER BY znach_right;"),
                    {{QStringLiteral(":pIdTab"), tableId}});
}

std::optional<QString> ExtraConditions::askName(const QString &title, const QString &prompt,
                                                const QString &current)
{
    // An empty name counts as Cancel, so none of the add or rename methods writes an empty name.
    const std::optional<QString> name = m_prompter.input(title, prompt, current);
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

void ExtraConditions::run(const QString &sql, const SqlParams &params)
{
    // Prepares, binds every named parameter and executes in one chain; any result rows are
    // ignored.
    m_db.query(sql).bindAll(params).exec();
}

bool ExtraConditions::AddCondition()
{
    const auto name = askName(QStringLiteral("Новое условие"), QStringLiteral("Наименование:"));
    if (!name)
        return false;
    run(QStringLiteral("INSERT INTO t_PIn1DUName (NameDu) VALUES (:pNameDU);"),
        {{QStringLiteral(":pNameDU"), *name}});
    return true;
}

bool ExtraConditions::RenameCondition(qint64 conditionId, const QString &currentName)
{
    const auto name = askName(QStringLiteral("Изменение условия"), QStringLiteral("Наименование:"),
                              currentName);
    if (!name)
        return false;
    run(QStringLiteral("UPDATE t_PIn1DUName SET NameDu=:pNameDU WHERE ID=:pID;"),
        {{QStringLiteral(":pNameDU"), *name}, {QStringLiteral(":pID"), conditionId}});
    return true;
}

bool ExtraConditions::DeleteCondition(qint64 conditionId)
{
    // Two confirmations in a row; declining either one leaves everything as it was.
    if (!m_prompter.confirm(QStringLiteral("Удалить условие?")))
        return false;
    if (!m_prompter.confirm(QStringLiteral(
            "Удаление доп.условия приведет к удалению его из всех\rсправочников, а также из "
            "документов, где данное условие\rбыло задействовано. При пересчете строк таких "
            "документов\rих сумма и состав материалов может измениться.\rПродолжить?")))
        return false;
    // The product links, the choices on order lines, the variables, the values and the
    // condition go together or not at all: a failed step undoes the whole deletion.
    const SqlParams params = {{QStringLiteral(":pID"), conditionId}};
    Transaction tx(m_db);
    run(QStringLiteral("DELETE FROM t_PIn1DUSpr WHERE id_du=:pID;"), params);
    // Rows that point at the condition's values are removed before t_PIn1DUZnach itself. The
    // subqueries read those value IDs, and would match nothing once the values were gone.
    run(QStringLiteral("DELETE FROM t_PIn1DUDoc WHERE id_DU_Znach IN "
                       "(SELECT ID FROM t_PIn1DUZnach WHERE id_DU=:pID);"),
        params);
    run(QStringLiteral("DELETE FROM t_PIn1DUVar WHERE id_du_znach IN "
                       "(SELECT ID FROM t_PIn1DUZnach WHERE id_DU=:pID);"),
        params);
    // The restrictions of its values go with them.
    run(QStringLiteral("DELETE FROM t_PIn1DUZnachOgr WHERE id_du_znach IN (SELECT ID FROM "
                       "t_PIn1DUZnach WHERE id_DU=:pID);"),
        params);
    // Exclusions go from both sides: where one of this condition's values excludes another value,
    // and where it is the one excluded. The same ID is bound under two names.
    run(QStringLiteral("DELETE FROM t_PIn1DUZnachIskl WHERE ((id_du_znach IN (SELECT ID FROM "
                       "t_PIn1DUZnach WHERE id_DU=:pID1)) OR (id_du_znach_iskl IN (SELECT ID FROM "
                       "t_PIn1DUZnach WHERE id_DU=:pID2)));"),
        {{QStringLiteral(":pID1"), conditionId}, {QStringLiteral(":pID2"), conditionId}});
    run(QStringLiteral("DELETE FROM t_PIn1DUZnach WHERE id_DU=:pID;"), params);
    // The condition's own row goes last, after everything that refers to it.
    run(QStringLiteral("DELETE FROM t_PIn1DUName WHERE ID=:pID;"), params);
    tx.commit();
    return true;
}

bool ExtraConditions::AddValue(qint64 conditionId)
{
    // An ID of 0 or less means no condition is selected; the user is told and no name is asked
    // for.
    if (conditionId <= 0) {
        m_prompter.info(QStringLiteral("Не определено условие!"));
        return false;
    }
    const auto name = askName(QStringLiteral("Новое значение"), QStringLiteral("Наименование:"));
    if (!name)
        return false;
    run(QStringLiteral("INSERT INTO t_PIn1DUZnach (id_DU, NameZnachDU) VALUES "
                       "(:pID_DU, :pNameZnach);"),
        {{QStringLiteral(":pID_DU"), conditionId}, {QStringLiteral(":pNameZnach"), *name}});
    return true;
}

bool ExtraConditions::RenameValue(qint64 valueId, const QString &currentName)
{
    const auto name = askName(QStringLiteral("Изменение значения"), QStringLiteral("Наименование:"),
                              currentName);
    if (!name)
        return false;
    run(QStringLiteral("UPDATE t_PIn1DUZnach SET NameZnachDU=:pNameZnach WHERE ID=:pID;"),
        {{QStringLiteral(":pNameZnach"), *name}, {QStringLiteral(":pID"), valueId}});
    return true;
}

bool ExtraConditions::DeleteValue(qint64 valueId)
{
    if (!m_prompter.confirm(QStringLiteral("Удалить значение условия?")))
        return false;
    if (!m_prompter.confirm(QStringLiteral(
            "Удаление значение условия приведет к удалению его из всех\rсправочников, а также "
            "из документов, где данное значение\rбыло задействовано. При пересчете строк таких "
            "документов\rих сумма и состав материалов может измениться.\rПродолжить?")))
        return false;
    // The choices on order lines, the variables and the value: all of them or none.
    const SqlParams params = {{QStringLiteral(":pID"), valueId}};
    Transaction tx(m_db);
    // Same order as DeleteCondition: the order-line choices, the variables and the restrictions go
    // before the value row they refer to.
    run(QStringLiteral("DELETE FROM t_PIn1DUDoc WHERE id_DU_Znach=:pID;"), params);
    run(QStringLiteral("DELETE FROM t_PIn1DUVar WHERE id_du_znach=:pID;"), params);
    // Called before the value row is deleted and before the commit, inside the open Transaction's
    // scope.
    Restrictions(m_db).forgetValue(valueId);
    run(QStringLiteral("DELETE FROM t_PIn1DUZnach WHERE ID=:pID;"), params);
    tx.commit();
    return true;
}

// A name is taken when the same value already has it, or when any value of another condition has
// it. Values of the same condition may share a name: with "W" on value 6 of condition 2, adding
// "W" to value 5 of condition 2 finds neither query matching.
bool ExtraConditions::variableNameTaken(qint64 conditionId, qint64 valueId, const QString &name)
{
    {
        // The braces end the first Query before the second one is made.
        Query q
            = m_db.query(QStringLiteral("SELECT * FROM t_PIn1DUVar WHERE ((NameVarDU=:pNameVarDU) "
                                        "AND (id_du_znach=:pZnachID));"));
        q.bindText(QStringLiteral(":pNameVarDU"), name);
        q.bindInt(QStringLiteral(":pZnachID"), valueId);
        q.exec();
        if (q.next())
            return true;
    }
    Query q
        = m_db.query(QStringLiteral("SELECT t_PIn1DUVar.* FROM t_PIn1DUVar, t_PIn1DUZnach WHERE "
                                    "((NameVarDU=:pNameVarDU) AND "
                                    "(t_PIn1DUVar.id_du_znach=t_PIn1DUZnach.ID) AND "
                                    "(t_PIn1DUZnach.id_DU<>:pID_DU));"));
    q.bindText(QStringLiteral(":pNameVarDU"), name);
    q.bindInt(QStringLiteral(":pID_DU"), conditionId);
    q.exec();
    return q.next();
}

bool ExtraConditions::AddVariable(qint64 conditionId, qint64 valueId)
{
    // Without a selected value, the user is told and no name is asked for.
    if (valueId <= 0) {
        m_prompter.info(QStringLiteral("Не определены значения для выбора!"));
        return false;
    }
    const auto name
        = askName(QStringLiteral("Новая переменная"), QStringLiteral("Имя переменной:"));
    if (!name)
        return false;
    // The name is checked and stored in one step, so that two desks cannot both find it free.
    bool taken = false;
    {
        // If the name is taken, the transaction ends without a commit. The message appears only
        // after the block closes, so no transaction stays open while the box waits for the user.
        Transaction tx(m_db);
        taken = variableNameTaken(conditionId, valueId, *name);
        if (!taken) {
            run(QStringLiteral("INSERT INTO t_PIn1DUVar (id_du_znach, NameVarDU) VALUES "
                               "(:pDUZnachID,:pNameVarDU);"),
                {{QStringLiteral(":pDUZnachID"), valueId}, {QStringLiteral(":pNameVarDU"), *name}});
            tx.commit();
        }
    }
    if (taken) {
        m_prompter.info(QStringLiteral("Переменная с таким именем уже \rзадействована в "
                                       "дополнительных условиях!"));
        return false;
    }
    return true;
}

bool ExtraConditions::DeleteVariable(qint64 variableId)
{
    if (!m_prompter.confirm(QStringLiteral("Удалить переменную?")))
        return false;
    // A single delete, with no transaction and no guard preview.
    run(QStringLiteral("DELETE FROM t_PIn1DUVar WHERE ID=:pID;"),
        {{QStringLiteral(":pID"), variableId}});
    return true;
}

bool ExtraConditions::SaveVariable(qint64 variableId, const QString &formula, qint64 tableId,
                                   int sign)
{
    // The variable's value is looked up so that the guard knows which condition value changes; a
    // variable that does not exist gives 0.
    const RowList owner
        = loadRows(m_db, QStringLiteral("SELECT id_du_znach FROM t_PIn1DUVar WHERE ID=:pID;"),
                   {{QStringLiteral(":pID"), variableId}});
    const qint64 valueId
        = owner.isEmpty() ? 0 : owner.value(0, QStringLiteral("id_du_znach")).toLongLong();
    // writeChange runs the guard, or the write itself, before it returns, so the captures by
    // reference stay valid. productId is 0 because the change reaches a condition value, not a
    // product.
    return writeChange(m_guard, {0, valueId, [&] {
                                     run(QStringLiteral("UPDATE t_PIn1DUVar SET formula=:pForm, "
                                                        "id_tab_search=:pIdTab, uslovie=:pUSL "
                                                        "WHERE ID=:pID;"),
                                         {{QStringLiteral(":pForm"), formula},
                                          {QStringLiteral(":pIdTab"), tableId},
                                          {QStringLiteral(":pUSL"), sign},
                                          {QStringLiteral(":pID"), variableId}});
                                     return true;
                                 }});
}

bool ExtraConditions::AddTable()
{
    const auto name = askName(QStringLiteral("Новая таблица значений"),
                              QStringLiteral("Наименование таблицы:"));
    if (!name)
        return false;
    run(QStringLiteral("INSERT INTO t_PIn1DUTabName (NameTab) VALUES (:pNameTabl);"),
        {{QStringLiteral(":pNameTabl"), *name}});
    return true;
}

QString ExtraConditions::ControlFloat(const QString &text)
{
    QString out = text;
    // Swaps the other mark for the locale's separator: with ',', "2.5" becomes "2,5"; with '.',
    // "2,5" becomes "2.5". Any other separator leaves the text as it is.
    if (NumberFormat::decimalSeparator() == QLatin1Char(','))
        out.replace(QLatin1Char('.'), QLatin1Char(','));
    else if (NumberFormat::decimalSeparator() == QLatin1Char('.'))
        out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

bool ExtraConditions::AddTableRow(qint64 tableId, const QString &rightBound, const QString &result)
{
    // A missing table returns false without telling the user.
    if (tableId <= 0)
        return false;
    double values[2] = {0, 0};
    // Both texts are normalised and parsed before anything is written. The first one that fails is
    // quoted back to the user, and no row is inserted.
    const QString texts[2] = {ControlFloat(rightBound), ControlFloat(result)};
    for (int i = 0; i < 2; ++i) {
        if (!NumberFormat::parseNumber(texts[i], &values[i])) {
            m_prompter.info(QStringLiteral("\"") + texts[i]
                            + QStringLiteral("\" не является числом!"));
            return false;
        }
    }
    // Both numbers are bound as doubles, the form the lookup searches compare against.
    run(QStringLiteral("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) "
                       "VALUES (:pIdTab, :pZ_1, :pZ_2);"),
        {{QStringLiteral(":pIdTab"), tableId},
         {QStringLiteral(":pZ_1"), values[0]},
         {QStringLiteral(":pZ_2"), values[1]}});
    return true;
}

void ExtraConditions::DeleteTableRow(qint64 rowId)
{
    // Deletes without asking for confirmation.
    run(QStringLiteral("DELETE FROM t_PIn1DUTabZnach WHERE ID=:pID;"),
        {{QStringLiteral(":pID"), rowId}});
}

// --- Restrictions of a value ---

SizeBoundsText ExtraConditions::valueBounds(qint64 valueId)
{
    return boundsText(Restrictions(m_db).value(valueId));
}

bool ExtraConditions::SaveValueBounds(qint64 valueId, const SizeBoundsText &text)
{
    // The bounds are checked only after a value is known to be selected.
    if (valueId <= 0) {
        m_prompter.info(QStringLiteral("Не определены значения для выбора!"));
        return false;
    }
    QString problem;
    // When parsing fails, parseBounds fills in the reason, which is shown to the user as it is.
    const std::optional<SizeBounds> bounds = parseBounds(text, &problem);
    if (!bounds) {
        m_prompter.info(problem);
        return false;
    }
    Restrictions(m_db).saveValue(valueId, *bounds);
    return true;
}

RowList ExtraConditions::exclusionChoices(qint64 valueId)
{
    // Offers the values of every other condition, leaving out the value's own condition, grouped
    // by condition name. For an ID with no row, the subquery gives null, `<> NULL` matches
    // nothing, and the list is empty.
    RowList rows = loadRows(
        m_db,
        QStringLiteral("SELECT T1.ID, T2.NameDu, T1.NameZnachDU FROM t_PIn1DUZnach T1, "
                       "t_PIn1DUName T2 WHERE ((T1.id_DU=T2.ID) AND (T1.id_DU<>(SELECT T3.id_DU "
                       "FROM t_PIn1DUZnach T3 WHERE T3.ID=:pV))) ORDER BY T2.NameDu, T2.ID, "
                       "T1.ID;"),
        {{QStringLiteral(":pV"), valueId}});
    const QList<qint64> excluded = Restrictions(m_db).excludedValues(valueId);
    // The field name and one more cell per row are added together, so each row stays aligned with
    // its fields: 1 when the offered value is among the exclusions, 0 otherwise.
    rows.fields << QStringLiteral("excluded");
    for (int row = 0; row < rows.count(); ++row)
        rows.rows[row].append(excluded.contains(rows.id(row)) ? 1 : 0);
    return rows;
}

void ExtraConditions::SetExcluded(qint64 valueId, qint64 otherValueId, bool excluded)
{
    Restrictions(m_db).setExcluded(valueId, otherValueId, excluded);
}

} // namespace vorlan
