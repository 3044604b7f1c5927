/*
 * Reads and writes an order's product lines in t_PIn1GzZakTpro, together with what hangs on them:
 * material rows in t_PIn1GzZakTmat, replacement rows in t_PIn1GzZakTZ, and scheme copies in
 * t_PIn1_MF and t_PIn1_MF_Tab. Each method runs a few bound statements on the connection taken
 * from DataServices and opens no transaction of its own. A size change takes two calls:
 * workOutSize computes the work and the check without writing, and writeSize later writes that
 * same SizeChange or throws the failure it recorded.
 */
#include "order/OrderLines.h"

#include "order/LineRowsWriter.h"
#include "order/OrderSql.h"

#include "data/DataServices.h"
#include "platform/TextWidth.h"
#include "schemes/SchemeServices.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

namespace {

// The shared column list. NPP is fl_auto under a second name, and name falls back to the product's
// name while new_name_prod is NULL. The join on t_PIn1Product leaves out a line whose product row
// is missing. The two queries below add only their WHERE part, so both return the same columns.
const QString kLinesSelect = QStringLiteral(
    "SELECT T1.ID, TP.ID as idProd, T1.fl_auto as NPP, T1.fl_auto, TP.kod, CASE WHEN "
    "T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod END as name, T1.a_param, "
    "T1.b_param, T1.kolvo, T1.cena, T1.summa, T1.mech_uprav, T1.id_ustanovka, T1.cena_ustanov, "
    "T1.id_schema, T1.ogr_otmena FROM t_PIn1GzZakTpro T1, t_PIn1Product TP WHERE ");
const QString kLinesSql
    = kLinesSelect
      + QStringLiteral("((T1.id_doc=:pDoc) AND (T1.id_product=TP.ID)) ORDER BY T1.ID;");
const QString kOneLineSql
    = kLinesSelect + QStringLiteral("((T1.ID=:pLine) AND (T1.id_product=TP.ID));");

constexpr int kNewNameWidth = 50; // new_name_prod VARCHAR(50)

} // namespace

OrderLines::OrderLines(DataServices &services)
    : m_services(services)
    , m_db(services.connection())
{
}

RowList OrderLines::lines(qint64 orderId)
{
    return loadRows(m_db, kLinesSql, {id(":pDoc", orderId)});
}

RowList OrderLines::line(qint64 lineId)
{
    return loadRows(m_db, kOneLineSql, {id(":pLine", lineId)});
}

qint64 OrderLines::addLine(qint64 orderId, qint64 productId)
{
    Query q = m_db.insertQuery(QStringLiteral(
        "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product) VALUES (:pID_Doc, :pID_Produkt);"));
    q.bindAll({id(":pID_Doc", orderId), id(":pID_Produkt", productId)});
    // execInsert returns the new line's ID.
    return q.execInsert();
}

void OrderLines::changeProduct(qint64 lineId, qint64 productId)
{
    execBound(
        m_db,
        QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_product=:pID_Produkt WHERE ID=:pID_STR;"),
        {id(":pID_Produkt", productId), id(":pID_STR", lineId)});
}

QString OrderLines::storedName(const QString &name)
{
    return leftCharacters(name, kNewNameWidth);
}

void OrderLines::rename(qint64 lineId, const QString &name)
{
    execBound(m_db,
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET new_name_prod=:pNewName WHERE ID=:pID;"),
              {{QStringLiteral(":pNewName"), storedName(name)}, id(":pID", lineId)});
}

void OrderLines::setManual(qint64 lineId, bool manual)
{
    // fl_auto holds 1 for a manual line and 0 for an automatic one.
    execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=:pAuto WHERE ID=:pID;"),
              {id(":pAuto", manual ? 1 : 0), id(":pID", lineId)});
}

void OrderLines::setQuantity(qint64 lineId, double quantity, double price)
{
    // The sum is worked out from the caller's values rather than read from the row, for example 3
    // × 120 = 360.
    execBound(
        m_db,
        QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=:pKolvo, summa=:pSumma WHERE ID=:pID;"),
        {{QStringLiteral(":pKolvo"), quantity},
         {QStringLiteral(":pSumma"), quantity * price},
         id(":pID", lineId)});
}

void OrderLines::setPrice(qint64 lineId, double price, double quantity)
{
    // fl_auto=1 is the value setManual writes for a manual line.
    execBound(m_db,
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=:pCena, summa=:pSumma, fl_auto=1 "
                             "WHERE ID=:pID;"),
              {{QStringLiteral(":pCena"), price},
               {QStringLiteral(":pSumma"), quantity * price},
               id(":pID", lineId)});
}

void OrderLines::remove(qint64 lineId, qint64 schemeId)
{
    // The scheme copy goes first, then the replacement rows, then the material rows, and the line
    // row last.
    if (schemeId > 0)
        deleteSchemeCopy(schemeId);
    const SqlParams p{id(":pLine", lineId)};
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1GzZakTZ WHERE id_Str_Doc_Prod=:pLine;"), p);
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE id_poduct_str=:pLine;"), p);
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1GzZakTpro WHERE ID=:pLine;"), p);
}

qint64 OrderLines::attachScheme(qint64 orderId, const QString &orderNumber, qint64 lineId,
                                qint64 catalogueSchemeId)
{
    const qint64 copy = CopyScheme(m_services, catalogueSchemeId, orderId,
                                   QStringLiteral("СХЕМА по док. заказа №") + orderNumber);
    // A copy ID below 1 means nothing was copied, and the line keeps its id_schema.
    if (copy < 1)
        return 0;
    execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_schema=:pMF WHERE ID=:pID;"),
              {id(":pMF", copy), id(":pID", lineId)});
    return copy;
}

void OrderLines::removeScheme(qint64 lineId, qint64 schemeId)
{
    const SqlParams p{id(":pLine", lineId)};
    execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_schema=0 WHERE ID=:pLine;"), p);
    // Only material rows with type_calc=1 are deleted; the line's other material rows stay.
    execBound(m_db,
              QStringLiteral(
                  "DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=1) AND (id_poduct_str=:pLine));"),
              p);
    deleteSchemeCopy(schemeId);
}

void OrderLines::deleteSchemeCopy(qint64 schemeId)
{
    const SqlParams s{id(":pMF", schemeId)};
    // The copy's table rows go before the copy row itself.
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1_MF_Tab WHERE id_MF=:pMF;"), s);
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1_MF WHERE ID=:pMF;"), s);
}

OrderLines::SizeChange OrderLines::workOutSize(const LineCalcInput &input, Size size, double value,
                                               bool calculate)
{
    SizeChange change;
    change.input = input;
    if (size == Size::Width)
        change.typed.width = value;
    else
        change.typed.height = value;
    // With calculate false, work stays empty and checkSize receives a null work.
    if (calculate) {
        try {
            change.work = LineCalculation(m_services).workOut(input, change.typed);
        } catch (const LineCalcError &e) {
            // The failure is recorded rather than thrown, so the check still runs and the caller
            // can ask its question. writeSize throws it later.
            change.failure = e.text();
        }
    }
    change.check = LineChecks(m_services)
                       .checkSize(input, change.typed, change.work ? &*change.work : nullptr);
    return change;
}

std::optional<LineCalcOutcome> OrderLines::writeSize(const SizeChange &change)
{
    // Thrown before any statement runs, so nothing of the change is written.
    if (!change.failure.isEmpty())
        throw LineCalcError(change.failure);
    if (change.work)
        return LineCalculation(m_services).write(change.input, *change.work, change.typed);
    // The calculation is off: the size alone; the goods the line's marks read are worked out
    // when it is next calculated.
    linecalc::LineRowsWriter::LineFields fields;
    // Only the typed field is set; the other size stays empty in the fields written.
    fields.width = change.typed.width;
    fields.height = change.typed.height;
    fields.goodsUnknown = true;
    linecalc::LineRowsWriter(m_db, change.input.orderId, change.input.lineId, false)
        .writeLine(fields);
    return std::nullopt;
}

} // namespace vorlan
