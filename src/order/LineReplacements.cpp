/*
 * Reads and edits the replacement rows of an order line in t_PIn1GzZakTZ. Each method runs one
 * bound statement on the services' connection.
 */
#include "order/LineReplacements.h"

#include "data/DataServices.h"
#include "order/OrderSql.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

RowList LineReplacements::rows(qint64 line)
{
    // Inner join on the old goods: a row whose id_mat_old has no tTovar entry is not returned.
    // NameNEW comes from a subquery, so it is NULL when id_mat_new is 0 or unknown.
    return loadRows(
        m_services.connection(),
        QStringLiteral("SELECT T1.ID, T1.id_mat_old, tTovar.Name as NameOLD, T1.id_mat_new, "
                       "(SELECT T3.Name FROM tTovar T3 WHERE (T1.id_mat_new=T3.ID)) as NameNEW "
                       "FROM t_PIn1GzZakTZ T1, tTovar WHERE ((T1.id_Str_Doc_Prod=:pLine) AND "
                       "(T1.id_mat_old=tTovar.ID)) ORDER BY T1.ID;"),
        {id(":pLine", line)});
}

void LineReplacements::add(qint64 orderId, qint64 line, qint64 goodsId)
{
    // id_mat_new starts at 0, so the new row drops the material until setActual is called.
    execBound(m_services.connection(),
              QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_doc, id_Str_Doc_Prod, id_mat_old, "
                             "id_mat_new) VALUES (:pDoc, :pLine, :pOld, 0);"),
              {id(":pDoc", orderId), id(":pLine", line), id(":pOld", goodsId)});
}

void LineReplacements::setCalculated(qint64 row, qint64 goodsId)
{
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTZ SET id_mat_old=:pG WHERE ID=:pID;"),
              {id(":pG", goodsId), id(":pID", row)});
}

void LineReplacements::setActual(qint64 row, qint64 goodsId)
{
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTZ SET id_mat_new=:pG WHERE ID=:pID;"),
              {id(":pG", goodsId), id(":pID", row)});
}

void LineReplacements::clearActual(qint64 row)
{
    // Setting the actual goods back to 0 makes the row drop the material again.
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTZ SET id_mat_new=0 WHERE ID=:pID;"),
              {id(":pID", row)});
}

void LineReplacements::remove(qint64 row)
{
    execBound(m_services.connection(), QStringLiteral("DELETE FROM t_PIn1GzZakTZ WHERE ID=:pID;"),
              {id(":pID", row)});
}

} // namespace vorlan
