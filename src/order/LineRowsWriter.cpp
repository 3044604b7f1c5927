/*
 * Writes a worked-out order line back to the database: its material rows in t_PIn1GzZakTmat and
 * its own fields in t_PIn1GzZakTpro, and looks up goods prices. LineRowsWriter holds the order,
 * the line and a set-wise flag. The flag picks between one prepared statement run per row and one
 * PostgreSQL statement that carries every row as array text built by arrayText. Each method is a
 * separate statement or group of statements, so the caller sets the order in which rows are
 * replaced, written and re-priced.
 */
#include "order/LineRowsWriter.h"
#include "order/OrderSql.h"

#include "data/DataServices.h"

#include <charconv>
#include <cmath>

namespace vorlan::linecalc {

using ordersql::execBound;
using ordersql::param;

namespace {

// PostgreSQL array texts of bound parameters: the values exactly, as the driver would write
// each of them.
QString arrayText(const std::vector<qint64> &values)
{
    // Builds the array literal from the decimal IDs, e.g. {5, 12} gives "{5,12}", and an empty
    // vector gives "{}", which the casts read as an empty array.
    QString text = QStringLiteral("{");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(values[i]);
    }
    return text + QLatin1Char('}');
}

QString arrayText(const std::vector<double> &values)
{
    QString text = QStringLiteral("{");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        const double v = values[i];
        // NaN and the infinities are spelled the way PostgreSQL reads them in a double precision
        // array, since to_chars would not write them in that form.
        if (std::isnan(v)) {
            text += QStringLiteral("NaN");
        } else if (std::isinf(v)) {
            text += v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        } else {
            char buffer[32];
            // to_chars without a format writes the shortest text that reads back as the same
            // double, so no digits are lost or added; 32 characters hold any such text.
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
            text += QLatin1String(buffer, end - buffer);
        }
    }
    return text + QLatin1Char('}');
}

} // namespace

QHash<qint64, double> lookUpPrices(DataServices &services, const QList<qint64> &goods,
                                   qint64 priceType, const QDateTime &when, bool setWise)
{
    QHash<qint64, double> prices;
    // Row by row, every goods item asked for gets an entry, holding whatever GetPrice answers for
    // it.
    if (!setWise) {
        for (const qint64 g : goods)
            prices.insert(g, services.GetPrice(g, priceType, when));
        return prices;
    }
    // DISTINCT ON keeps the first row of each goods item in the ORDER BY, here the one with the
    // latest DateSet not after the date. A goods item listed twice in goods is still matched once.
    Query q = services.connection().query(QStringLiteral(
        "SELECT DISTINCT ON (Id_Tovar) Id_Tovar, Cena FROM tCena WHERE ((DateSet<=:pDate) AND "
        "(Id_TypeCen=:pTypeCen) AND (Id_Tovar=ANY(CAST(:pGoods AS bigint[])))) "
        "ORDER BY Id_Tovar, DateSet DESC;"));
    q.bindDateTime(QStringLiteral(":pDate"), when)
        .bindInt(QStringLiteral(":pTypeCen"), priceType)
        .bindText(QStringLiteral(":pGoods"),
                  arrayText(std::vector<qint64>(goods.begin(), goods.end())));
    q.exec();
    while (q.next())
        prices.insert(q.toInt(0), q.toDouble(1));
    q.finish();
    return prices; // a goods item without a price is not in it: 0
}

LineRowsWriter::LineRowsWriter(Connection &db, qint64 orderId, qint64 lineId, bool setWise)
    : m_db(db)
    , m_order(orderId)
    , m_line(lineId)
    , m_setWise(setWise)
{
}

void LineRowsWriter::replaceStaying(const AppliedReplacement &r)
{
    // Only calculated and scheme rows (type_calc 0 or 1) are touched, the rows replaceable()
    // allows; a NULL type_calc fails the comparison, so such rows and the user's own rows are left
    // alone.
    Query q = m_db.query(
        r.newGoods >= 1 ? QStringLiteral("UPDATE t_PIn1GzZakTmat SET id_tovar=:pMatNEW WHERE "
                                         "((id_tovar=:pMatOLD) AND (type_calc<=1) AND "
                                         "(id_poduct_str=:pLine));")
                        : QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((id_tovar=:pMatOLD) "
                                         "AND (type_calc<=1) AND (id_poduct_str=:pLine));"));
    if (r.newGoods >= 1)
        q.bindInt(QStringLiteral(":pMatNEW"), r.newGoods);
    q.bindInt(QStringLiteral(":pMatOLD"), r.oldGoods).bindInt(QStringLiteral(":pLine"), m_line);
    q.exec();
    q.finish();
}

void LineRowsWriter::deleteCalculated()
{
    execBound(m_db,
              QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=0) AND "
                             "(id_poduct_str=:pLine));"),
              {param(":pLine", m_line)});
}

void LineRowsWriter::clearLine()
{
    execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=:pCena WHERE ID=:pLine;"),
              {param(":pCena", 0.0), param(":pLine", m_line)});
    // Deletes every row of the line in this order, whatever its type_calc, unlike
    // deleteCalculated, which keeps scheme and user rows.
    execBound(m_db,
              QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((id_doc=:pDoc) AND "
                             "(id_poduct_str=:pLine));"),
              {param(":pDoc", m_order), param(":pLine", m_line)});
}

void LineRowsWriter::writeRows(const QList<MaterialRow> &rows, bool schemeRebuilt)
{
    // Runs first, so the old scheme rows are gone before the rebuilt ones come in with the new
    // rows.
    if (schemeRebuilt)
        execBound(m_db,
                  QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=1) AND "
                                 "(id_poduct_str=:pLine));"),
                  {param(":pLine", m_line)});
    // Set-wise with rows, the delete is part of the insert statement below; otherwise it runs on
    // its own here. An empty list then ends with the calculated rows deleted and nothing inserted.
    if (!m_setWise || rows.isEmpty()) {
        deleteCalculated();
        if (rows.isEmpty())
            return;
    }
    if (!m_setWise) {
        // One prepared insert, bound again and run for each row in the given order; typeCalc is
        // always set on rows built by MaterialRow::written.
        Query ins = m_db.query(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, kolvo, type_calc, "
            "cena, summa) VALUES (:pDoc, :pTovar, :pLine, :pKolvo, :pType, :pCenaM, :pSumma);"));
        for (const MaterialRow &r : rows) {
            ins.bindInt(QStringLiteral(":pDoc"), m_order)
                .bindInt(QStringLiteral(":pTovar"), r.goods)
                .bindInt(QStringLiteral(":pLine"), m_line)
                .bindDouble(QStringLiteral(":pKolvo"), r.kolvo)
                .bindInt(QStringLiteral(":pType"), *r.typeCalc)
                .bindDouble(QStringLiteral(":pCenaM"), r.price)
                .bindDouble(QStringLiteral(":pSumma"), r.newSumma);
            ins.exec();
        }
        ins.finish();
        return;
    }
    // Parallel arrays: index i of each one belongs to row i, and unnest puts them back together
    // into rows.
    std::vector<qint64> goods, types;
    std::vector<double> kolvo, prices, sums;
    for (const MaterialRow &r : rows) {
        goods.push_back(r.goods);
        types.push_back(*r.typeCalc);
        kolvo.push_back(r.kolvo);
        prices.push_back(r.price);
        sums.push_back(r.newSumma);
    }
    // One statement: the calculated rows go and the new rows come in the order given, so their
    // IDs follow it as one insert per row would.
    Query ins = m_db.query(QStringLiteral(
        "WITH gone AS (DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=0) AND "
        "(id_poduct_str=:pLine))) INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, "
        "kolvo, type_calc, cena, summa) SELECT :pDoc, V.g, :pLine, V.k, V.t, V.c, V.s FROM "
        "unnest(CAST(:pTovar AS bigint[]), CAST(:pKolvo AS double precision[]), CAST(:pType AS "
        "bigint[]), CAST(:pCenaM AS double precision[]), CAST(:pSumma AS double precision[])) "
        "WITH ORDINALITY AS V(g, k, t, c, s, n) ORDER BY V.n;"));
    // A data-modifying WITH runs even though nothing reads it, and it sees the table as it was
    // before the statement, so the rows inserted here with type_calc 0 are not deleted by it.
    ins.bindInt(QStringLiteral(":pDoc"), m_order)
        .bindInt(QStringLiteral(":pLine"), m_line)
        .bindText(QStringLiteral(":pTovar"), arrayText(goods))
        .bindText(QStringLiteral(":pKolvo"), arrayText(kolvo))
        .bindText(QStringLiteral(":pType"), arrayText(types))
        .bindText(QStringLiteral(":pCenaM"), arrayText(prices))
        .bindText(QStringLiteral(":pSumma"), arrayText(sums));
    ins.exec();
    ins.finish();
}

void LineRowsWriter::repriceRows(const QList<MaterialRow> &rows)
{
    QList<const MaterialRow *> changed;
    for (const MaterialRow &r : rows) {
        // A row counts as changed when its stored price or sum differs from the new one; a stored
        // NULL is never equal to a number. E.g. cena 10 with price 10 and summa 20 with newSumma
        // 20 is skipped. Dropped rows are not re-priced.
        if (!r.dropped && (r.cena != r.price || r.summa != r.newSumma))
            changed.append(&r);
    }
    // Nothing changed: no statement is run at all.
    if (changed.isEmpty())
        return;
    if (!m_setWise) {
        Query upd = m_db.query(QStringLiteral(
            "UPDATE t_PIn1GzZakTmat SET cena=:pCenaM, summa=:pSumma WHERE ID=:pIDMatStr;"));
        for (const MaterialRow *r : changed) {
            upd.bindDouble(QStringLiteral(":pCenaM"), r->price)
                .bindDouble(QStringLiteral(":pSumma"), r->newSumma)
                .bindInt(QStringLiteral(":pIDMatStr"), r->id);
            upd.exec();
        }
        upd.finish();
        return;
    }
    std::vector<qint64> ids;
    std::vector<double> prices, sums;
    for (const MaterialRow *r : changed) {
        ids.push_back(r->id);
        prices.push_back(r->price);
        sums.push_back(r->newSumma);
    }
    // One UPDATE joins the unnested ID, price and sum arrays to the table by ID; an ID not in the
    // table changes nothing.
    Query upd = m_db.query(QStringLiteral(
        "UPDATE t_PIn1GzZakTmat SET cena=V.c, summa=V.s FROM unnest(CAST(:pIDMatStr AS "
        "bigint[]), CAST(:pCenaM AS double precision[]), CAST(:pSumma AS double precision[])) "
        "AS V(id, c, s) WHERE t_PIn1GzZakTmat.ID=V.id;"));
    upd.bindText(QStringLiteral(":pIDMatStr"), arrayText(ids))
        .bindText(QStringLiteral(":pCenaM"), arrayText(prices))
        .bindText(QStringLiteral(":pSumma"), arrayText(sums));
    upd.exec();
    upd.finish();
}

double LineRowsWriter::materialSum()
{
    Query s = m_db.query(QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE "
                                        "((id_doc=:pDoc) AND (id_poduct_str=:pLine));"));
    s.bindInt(QStringLiteral(":pDoc"), m_order).bindInt(QStringLiteral(":pLine"), m_line);
    s.exec();
    // An aggregate without GROUP BY gives one row; the 0 covers a result with no row.
    const double sum = s.next() ? s.toDouble(0) : 0.0;
    s.finish();
    return sum;
}

void LineRowsWriter::writeLine(const LineFields &f)
{
    QStringList sets;
    SqlParams params;
    // A price without a sum writes a sum of 0.
    if (f.price) {
        sets << QStringLiteral("cena=:pCena") << QStringLiteral("summa=:pSumma");
        params << param(":pCena", *f.price) << param(":pSumma", f.sum.value_or(0.0));
    }
    // Known goods win over goodsUnknown: an empty list writes "" (known to be none) and only an
    // unknown list writes NULL.
    if (f.goods) {
        sets << QStringLiteral("ogr_tovar=:pGoods");
        params << param(":pGoods", goodsListText(*f.goods));
    } else if (f.goodsUnknown) {
        sets << QStringLiteral("ogr_tovar=NULL");
    }
    if (f.width) {
        sets << QStringLiteral("a_param=:pParamA");
        params << param(":pParamA", *f.width);
    }
    if (f.height) {
        sets << QStringLiteral("b_param=:pParamB");
        params << param(":pParamB", *f.height);
    }
    // No field given: no statement is run.
    if (sets.isEmpty())
        return;
    params << param(":pLine", m_line);
    // The SET list holds only the given fields, e.g. price 12.5 and width 800 give "SET
    // cena=:pCena, summa=:pSumma, a_param=:pParamA".
    execBound(m_db,
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET %1 WHERE ID=:pLine;")
                  .arg(sets.join(QStringLiteral(", "))),
              params);
}

} // namespace vorlan::linecalc
