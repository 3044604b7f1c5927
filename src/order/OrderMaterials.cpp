/*
 * Reads and writes the material rows of an order's product lines in t_PIn1GzZakTmat, on the
 * connection held by DataServices, with every statement bound by name through the ordersql
 * helpers. Reads return RowLists: one line's rows joined to their goods and units, or the whole
 * order grouped by goods and price. Both totals go through one private helper that first checks
 * the order has product lines in t_PIn1GzZakTpro. Writes add a hand-made row at a looked-up price,
 * change a row's quantity, delete a row, or reprice every row. The quantity and delete paths can
 * also set fl_auto on the product line through makeManual.
 */
#include "order/OrderMaterials.h"

#include "data/DataServices.h"
#include "order/OrderSql.h"
#include "platform/Money.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

// Only rows whose goods item and its base unit both exist are returned, because the inner joins on
// tTovar and tOKEI drop the rest.
RowList OrderMaterials::lineRows(qint64 orderId, qint64 line)
{
    return loadRows(
        m_services.connection(),
        QStringLiteral(
            "SELECT T1.ID, T1.id_poduct_str, T1.id_tovar, tTovar.kod, tTovar.name, T1.kolvo, "
            "tOKEI.name as EdIzm, T1.cena, T1.summa, T1.type_calc FROM t_PIn1GzZakTmat T1, tTovar, "
            "tOKEI WHERE ((T1.id_doc=:pDoc) AND (T1.id_poduct_str=:pLine) AND "
            "(tTovar.id_bas_ei=tOKEI.ID) AND (T1.id_tovar=tTovar.ID)) ORDER BY tTovar.name;"),
        {id(":pDoc", orderId), id(":pLine", line)});
}

// Rows with the same code, name, price and unit merge into one, with quantities and sums added.
// Two rows of one item at 10.00 and 12.00 stay separate. The same inner joins drop rows without
// goods or unit.
RowList OrderMaterials::orderRows(qint64 orderId)
{
    return loadRows(
        m_services.connection(),
        QStringLiteral(
            "SELECT tTovar.kod, tTovar.name, SUM(T1.kolvo) as kolvo, tOKEI.name as EdIzm, "
            "T1.cena, SUM(T1.summa) as summa FROM t_PIn1GzZakTmat T1, tTovar, tOKEI WHERE "
            "((T1.id_doc=:pDoc) AND (tTovar.id_bas_ei=tOKEI.ID) AND (T1.id_tovar=tTovar.ID)) "
            "GROUP BY tTovar.kod, tTovar.name, T1.cena, tOKEI.name ORDER BY tTovar.name;"),
        {id(":pDoc", orderId)});
}

std::optional<double> OrderMaterials::lineTotal(qint64 orderId, qint64 line)
{
    return total(orderId, &line);
}

std::optional<double> OrderMaterials::orderTotal(qint64 orderId)
{
    return total(orderId, nullptr);
}

// A null `line` totals the whole order, otherwise only that line. An id below 1, or an order with
// no rows in t_PIn1GzZakTpro, yields nullopt. When the sum query returns no row the result is 0.
std::optional<double> OrderMaterials::total(qint64 orderId, const qint64 *line)
{
    if (orderId < 1)
        return std::nullopt;
    Connection &db = m_services.connection();
    {
        // Counts the order's product lines, not its materials; this count decides between nullopt
        // and a sum.
        Query any
            = db.query(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE id_doc=:pID;"));
        any.bindInt(QStringLiteral(":pID"), orderId);
        any.exec();
        const bool hasLines = any.next() && any.toInt(0) > 0;
        // The count query is finished before the sum query is opened on the same connection.
        any.finish();
        if (!hasLines)
            return std::nullopt;
    }
    Query q = db.query(
        line ? QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE ((id_doc=:pID) AND "
                              "(id_poduct_str=:pLine));")
             : QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE (id_doc=:pID);"));
    q.bindInt(QStringLiteral(":pID"), orderId);
    // The :pLine binding is made only when the line variant of the statement text was chosen
    // above, so text and bindings agree.
    if (line)
        q.bindInt(QStringLiteral(":pLine"), *line);
    q.exec();
    const double sum = q.next() ? q.toDouble(0) : 0;
    q.finish();
    return sum;
}

// The row is stored as type_calc 2, the value of kByHand, with quantity 1, so its summa equals its
// price. The price comes from GetPrice for the goods, price type and moment.
void OrderMaterials::add(qint64 orderId, qint64 line, qint64 goodsId, qint64 priceType,
                         const QDateTime &when)
{
    const double price = m_services.GetPrice(goodsId, priceType, when);
    execBound(m_services.connection(),
              QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, "
                             "kolvo, cena, summa, type_calc) VALUES (:pID_doc, :pID_Tovar, "
                             ":pID_Poduct_Str, :p_Kolvo, :p_Cena, :p_Summa, 2);"),
              {id(":pID_doc", orderId),
               id(":pID_Tovar", goodsId),
               id(":pID_Poduct_Str", line),
               {QStringLiteral(":p_Kolvo"), 1.0},
               {QStringLiteral(":p_Cena"), price},
               {QStringLiteral(":p_Summa"), price}});
}

// The sum is computed from the passed price, not read from the row: quantity 2.5 at price 40
// stores summa 100. The row is found by its ID alone; `line` is used only by makeManual.
void OrderMaterials::setQuantity(qint64 line, qint64 row, double price, double quantity,
                                 bool makeManual)
{
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTmat SET kolvo=:pKolvo, summa=:pSumma WHERE "
                             "ID=:pID;"),
              {{QStringLiteral(":pKolvo"), quantity},
               {QStringLiteral(":pSumma"), price * quantity},
               id(":pID", row)});
    if (makeManual)
        this->makeManual(line);
}

// The delete must match order, line and row ID together, so a row ID belonging to another line
// deletes nothing.
void OrderMaterials::remove(qint64 orderId, qint64 line, qint64 row, bool makeManual)
{
    execBound(m_services.connection(),
              QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((id_doc=:pDoc) AND "
                             "(id_poduct_str=:pLine) AND (ID=:pID));"),
              {id(":pDoc", orderId), id(":pLine", line), id(":pID", row)});
    if (makeManual)
        this->makeManual(line);
}

// Sets fl_auto=1 on the t_PIn1GzZakTpro row whose ID is `line`.
void OrderMaterials::makeManual(qint64 line)
{
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=1 WHERE ID=:pID;"),
              {id(":pID", line)});
}

// Rows are read once, in ID order. Each row's current price is fetched and compared with
// sameMoney, and unchanged prices are skipped. Each changed row is written in its own Transaction
// with summa = new price × stored kolvo, so price 15 and kolvo 3 give 45.
bool OrderMaterials::reprice(qint64 orderId, qint64 priceType, const QDateTime &when)
{
    Connection &db = m_services.connection();
    const RowList rows = loadRows(db,
                                  QStringLiteral("SELECT ID, id_tovar, cena, kolvo FROM "
                                                 "t_PIn1GzZakTmat WHERE id_doc=:pDoc ORDER BY ID;"),
                                  {id(":pDoc", orderId)});
    for (int r = 0; r < rows.count(); ++r) {
        const double price = m_services.GetPrice(
            rows.value(r, QStringLiteral("id_tovar")).toLongLong(), priceType, when);
        if (sameMoney(price, rows.value(r, QStringLiteral("cena")).toDouble()))
            continue;
        try {
            Transaction row(db);
            execBound(db,
                      QStringLiteral("UPDATE t_PIn1GzZakTmat SET cena=:pCena, summa=:pSumma WHERE "
                                     "ID=:pID;"),
                      {{QStringLiteral(":pCena"), price},
                       {QStringLiteral(":pSumma"),
                        price * rows.value(r, QStringLiteral("kolvo")).toDouble()},
                       id(":pID", rows.id(r))});
            row.commit();
        } catch (const DbError &) {
            // Returns at the first failing row. Earlier rows were committed in their own
            // transactions and keep their new prices; later rows are never visited.
            return false;
        }
    }
    return true;
}

} // namespace vorlan
