/*
 * Each read joins the product's condition list with the condition names and filters it by
 * show_one, or reads the values of one condition, through the caller's connection. conditions()
 * serves both the single and the panel list by choosing only the show_one test. A choice is a
 * delete of the value passed as the one before, then an insert of the new one, so a caller passes
 * the value it last read with chosenValue.
 */
#include "order/LineConditions.h"

#include "data/DataServices.h"
#include "order/OrderSql.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

bool LineConditions::hasPanelConditions(qint64 productId)
{
    // Counts the same rows panelConditions lists. A row whose show_one is NULL matches neither
    // show_one<>1 nor show_one=1, so it is in neither list.
    Query q = m_services.connection().query(QStringLiteral(
        "SELECT COUNT(T2.ID) FROM t_PIn1DUSpr T1, t_PIn1DUName T2 WHERE ((T1.id_product=:pP) "
        "AND (T1.id_du=T2.ID) AND (T1.show_one<>1));"));
    q.bindInt(QStringLiteral(":pP"), productId);
    q.exec();
    // No row read gives false, as does a count of 0.
    const bool any = q.next() && q.toInt(0) > 0;
    q.finish();
    return any;
}

RowList LineConditions::conditions(qint64 productId, bool single)
{
    // Ordering by T1.ID gives the conditions in the order the product's rows were entered, not by
    // the condition's own ID.
    return loadRows(m_services.connection(),
                    single ? QStringLiteral("SELECT T2.ID, T2.NameDu FROM t_PIn1DUSpr T1, "
                                            "t_PIn1DUName T2 WHERE ((T1.id_product=:pP) AND "
                                            "(T1.id_du=T2.ID) AND (T1.show_one=1)) ORDER BY T1.ID;")
                           : QStringLiteral("SELECT T2.ID, T2.NameDu FROM t_PIn1DUSpr T1, "
                                            "t_PIn1DUName T2 WHERE ((T1.id_product=:pP) AND "
                                            "(T1.id_du=T2.ID) AND (T1.show_one<>1)) ORDER BY "
                                            "T1.ID;"),
                    {id(":pP", productId)});
}

RowList LineConditions::singleConditions(qint64 productId)
{
    return conditions(productId, true);
}

RowList LineConditions::panelConditions(qint64 productId)
{
    return conditions(productId, false);
}

RowList LineConditions::values(qint64 conditionId)
{
    return loadRows(
        m_services.connection(),
        QStringLiteral("SELECT ID, NameZnachDU FROM t_PIn1DUZnach WHERE id_DU=:pC ORDER BY ID;"),
        {id(":pC", conditionId)});
}

std::optional<qint64> LineConditions::chosenValue(qint64 line, qint64 conditionId)
{
    const RowList chosen = loadRows(
        m_services.connection(),
        QStringLiteral("SELECT T2.ID FROM t_PIn1DUDoc T1, t_PIn1DUZnach T2 WHERE "
                       "((T1.id_str_prod=:pLine) AND (T1.id_DU_Znach=T2.ID) AND (T2.id_du=:pC)) "
                       "ORDER BY T1.ID;"),
        {id(":pLine", line), id(":pC", conditionId)});
    // The condition may have several values chosen on the line; the one with the lowest
    // t_PIn1DUDoc ID is taken.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.id(0);
}

void LineConditions::choose(qint64 line, qint64 valueBefore, qint64 value)
{
    Connection &db = m_services.connection();
    // Only the row of valueBefore is deleted. With valueBefore 0, or a value the line does not
    // have, nothing goes and any other value of the condition stays.
    execBound(db,
              QStringLiteral("DELETE FROM t_PIn1DUDoc WHERE ((id_str_prod=:pLine) AND "
                             "(id_DU_Znach=:pV));"),
              {id(":pLine", line), id(":pV", valueBefore)});
    // A value of 0 or below makes the call a clearing: the old value goes and nothing is written.
    if (value > 0)
        execBound(db,
                  QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES "
                                 "(:pLine, :pV);"),
                  {id(":pLine", line), id(":pV", value)});
}

void LineConditions::clearOlderText(qint64 line)
{
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET mech_uprav=NULL WHERE ID=:pLine;"),
              {id(":pLine", line)});
}

} // namespace vorlan
