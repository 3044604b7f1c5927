/*
 * Gathers what restriction checks need about order lines: stored rules and overrides, chosen
 * values, material goods, and the goods a line would end up with after calculation.
 * readOrderLineRules and readLineRules share one SELECT, with the kMayBreak test inserted; the
 * per-order readers group rows by line id into hashes, in row id order. goodsAfterCalculation
 * reruns the line's work and price where the price may fail, and answers nothing when calculation
 * would stop.
 */
#include "order/LineRestrictionFacts.h"
#include "order/LinePrice.h"
#include "order/LineWork.h"

#include "data/DataServices.h"

#include <algorithm>

namespace vorlan {

using namespace linecalc;

namespace {

// Whether a rule could concern the line: one of its product (bounds, piece width) or of a value
// chosen on it (bounds, exclusions).
const QString kMayBreak = QStringLiteral(
    "((T1.id_product IN (SELECT id_product FROM t_PIn1ProductOgr)) OR EXISTS (SELECT D.ID FROM "
    "t_PIn1DUDoc D WHERE ((D.id_str_prod=T1.ID) AND (D.id_DU_Znach IN (SELECT id_du_znach FROM "
    "t_PIn1DUZnachOgr UNION ALL SELECT id_du_znach FROM t_PIn1DUZnachIskl UNION ALL SELECT "
    "id_du_znach_iskl FROM t_PIn1DUZnachIskl)))))");

// The line, its override and kept goods, whether a rule could concern it and whether its goods
// are checked.
const QString kLineRulesSql = QStringLiteral(
    "SELECT T1.ID, T1.id_product, T1.a_param, T1.b_param, T1.fl_auto, T1.ogr_otmena, "
    "T1.ogr_tovar, CASE WHEN %1 THEN 1 ELSE 0 END, CASE WHEN T1.id_product IN (SELECT "
    "id_product FROM t_PIn1ProductOgr WHERE ((f_shir_polotna IS NOT NULL) AND "
    "(f_shir_polotna<>''))) THEN 1 ELSE 0 END FROM t_PIn1GzZakTpro T1 WHERE %2 ORDER BY T1.ID;");

StoredLineRules rulesOf(const Query &q)
{
    StoredLineRules r;
    // Column indexes follow kLineRulesSql. Column 0, the line ID, is used by the callers as the
    // key. A NULL ogr_tovar leaves calculatedGoods at its default.
    r.productId = q.toInt(1);
    r.a = q.toDouble(2);
    r.b = q.toDouble(3);
    r.flAuto = int(q.toInt(4));
    r.override = q.toText(5);
    if (!q.isNull(6))
        r.calculatedGoods = goodsListOf(q.toText(6));
    r.mayBreak = q.toInt(7) != 0;
    r.needsGoods = q.toInt(8) != 0;
    return r;
}

// The double of a sum of money rows, summed in kopecks.
double moneySum(const LineWork &work)
{
    // Each row is rounded to whole kopecks before summing, so 0.1 + 0.2 adds 10 + 20 and gives
    // exactly 0.3. Dropped rows are skipped; staying rows come before fresh ones.
    qint64 kopecks = 0;
    for (const QList<MaterialRow> *rows : {&work.staying, &work.fresh}) {
        for (const MaterialRow &m : *rows) {
            if (!m.dropped)
                kopecks += qRound64(m.newSumma * 100);
        }
    }
    return double(kopecks) / 100;
}

} // namespace

QHash<qint64, StoredLineRules> readOrderLineRules(Connection &db, qint64 orderId)
{
    QHash<qint64, StoredLineRules> lines;
    {
        // A catalogue without restrictions: no line can break one.
        Query any = db.query(QStringLiteral(
            "SELECT CASE WHEN EXISTS (SELECT ID FROM t_PIn1ProductOgr) OR EXISTS (SELECT ID FROM "
            "t_PIn1DUZnachOgr) OR EXISTS (SELECT ID FROM t_PIn1DUZnachIskl) THEN 1 ELSE 0 END;"));
        any.exec();
        const bool some = any.next() && any.toInt(0) != 0;
        any.finish();
        if (!some)
            return lines;
    }
    // kMayBreak fills both the CASE column and the WHERE filter. Every line returned therefore has
    // mayBreak set, and lines that cannot break a rule are absent from the hash.
    Query q = db.query(
        kLineRulesSql.arg(kMayBreak, QStringLiteral("((T1.id_doc=:pDoc) AND %1)").arg(kMayBreak)));
    q.bindInt(QStringLiteral(":pDoc"), orderId);
    q.exec();
    while (q.next())
        lines.insert(q.toInt(0), rulesOf(q));
    q.finish();
    return lines;
}

std::optional<StoredLineRules> readLineRules(Connection &db, qint64 lineId)
{
    // Filtered only by ID, so the line is returned even when mayBreak is false. The result is
    // empty only when no such line exists.
    Query q = db.query(kLineRulesSql.arg(kMayBreak, QStringLiteral("T1.ID=:pL")));
    q.bindInt(QStringLiteral(":pL"), lineId);
    q.exec();
    std::optional<StoredLineRules> rules;
    if (q.next())
        rules = rulesOf(q);
    q.finish();
    return rules;
}

QList<qint64> lineValues(Connection &db, qint64 lineId)
{
    QList<qint64> values;
    Query q = db.query(
        QStringLiteral("SELECT id_DU_Znach FROM t_PIn1DUDoc WHERE id_str_prod=:pL ORDER BY ID;"));
    q.bindInt(QStringLiteral(":pL"), lineId);
    q.exec();
    while (q.next())
        values << q.toInt(0);
    q.finish();
    return values;
}

QHash<qint64, QList<qint64>> orderLineValues(Connection &db, qint64 orderId)
{
    QHash<qint64, QList<qint64>> values;
    // Lines with no chosen values are absent from the hash. Each list keeps the t_PIn1DUDoc row
    // order.
    Query q = db.query(QStringLiteral(
        "SELECT D.id_str_prod, D.id_DU_Znach FROM t_PIn1DUDoc D, t_PIn1GzZakTpro T1 WHERE "
        "((D.id_str_prod=T1.ID) AND (T1.id_doc=:pDoc)) ORDER BY D.ID;"));
    q.bindInt(QStringLiteral(":pDoc"), orderId);
    q.exec();
    while (q.next())
        values[q.toInt(0)] << q.toInt(1);
    q.finish();
    return values;
}

QList<qint64> lineRowGoods(Connection &db, qint64 lineId)
{
    QList<qint64> goods;
    Query q = db.query(QStringLiteral(
        "SELECT id_tovar FROM t_PIn1GzZakTmat WHERE id_poduct_str=:pL ORDER BY ID;"));
    q.bindInt(QStringLiteral(":pL"), lineId);
    q.exec();
    while (q.next())
        goods << q.toInt(0);
    q.finish();
    return goods;
}

QHash<qint64, QList<qint64>> orderOwnRowGoods(Connection &db, qint64 orderId)
{
    QHash<qint64, QList<qint64>> goods;
    // Only rows with type_calc NULL or greater than 1 are taken, leaving out kinds 0 and 1.
    Query q = db.query(QStringLiteral(
        "SELECT id_poduct_str, id_tovar FROM t_PIn1GzZakTmat WHERE ((id_doc=:pDoc) AND "
        "((type_calc IS NULL) OR (type_calc>1))) ORDER BY ID;"));
    q.bindInt(QStringLiteral(":pDoc"), orderId);
    q.exec();
    while (q.next())
        goods[q.toInt(0)] << q.toInt(1);
    q.finish();
    return goods;
}

std::optional<QList<qint64>> goodsAfterCalculation(DataServices &services,
                                                   const LineCalcInput &input, const LineWork &work)
{
    // A missing line, a skipped line or one that already hit a text that is not a number gives no
    // goods.
    if (!work.line || work.status == LineCalcOutcome::Skipped || !work.notANumber.isEmpty())
        return std::nullopt;
    if (work.status != LineCalcOutcome::NoComposition
        && priceRuleMayFail(*work.line, work.scheme)) {
        // The price may stop at a number that is none: it is worked out as the calculation
        // would, a line of quantity 0 for one item.
        std::optional<LineWork> again;
        // Rework happens only when the line was not calculated or not priced. It uses the line's
        // own sizes, with a quantity of 0 worked as 1 item. Any LineCalcError means calculation
        // would stop.
        if (work.status != LineCalcOutcome::Calculated || !work.priced) {
            LineWorkOptions options;
            options.width = work.line->width;
            options.height = work.line->height;
            options.quantity = std::max(work.line->quantity, 1.0);
            try {
                // The last argument is whether the connection's engine is PostgreSQL.
                again = workOutLine(services, input, options,
                                    services.connection().engine() == Engine::PostgreSQL);
            } catch (const LineCalcError &) {
                return std::nullopt;
            }
            // If the reworked line is not calculated, its own goods are returned without pricing.
            if (again->status != LineCalcOutcome::Calculated)
                return again->goods();
        }
        const LineWork &priced = again ? *again : work;
        try {
            // Untraced pricing whose result is discarded; only whether it throws matters. moneySum
            // of the priced work serves as the material sum.
            priceLine(
                services, input, priced, [&priced] { return moneySum(priced); }, false);
        } catch (const LineCalcError &) {
            return std::nullopt;
        }
    }
    // The goods of the original work are returned, even when a reworked copy was priced.
    return work.goods();
}

} // namespace vorlan
