/*
 * Works out one order line in memory, writing nothing. The steps are: read the line and its
 * product, load the line's chosen-value variables and the product composition, and evaluate the
 * composition. The rows are then built from the composition and the scheme, next to the rows that
 * stay, and the line's replacement rows are applied to both. Last, every row is priced. The order
 * matters: replacements run after all rows are known and before pricing, so prices are looked up
 * for the replacing goods. LineCalcCache, when given, shares compositions and prices between the
 * lines of one command.
 */
#include "order/LineWork.h"
#include "order/LineRowsWriter.h"

#include "products/CompositionLoader.h"
#include "products/DbLookupTables.h"
#include "order/LineVarsDV.h"
#include "data/DataServices.h"
#include "platform/NumberFormat.h"
#include "schemes/SchemeServices.h"

namespace vorlan::linecalc {

std::optional<LineRow> readLine(Connection &db, qint64 lineId)
{
    // The LEFT JOIN still returns a line whose product is gone, with the product columns NULL; a
    // name typed on the line wins over the product's name.
    Query q = db.query(QStringLiteral(
        "SELECT T1.id_product, T1.a_param, T1.b_param, T1.kolvo, T1.id_schema, T1.fl_auto, "
        "CASE WHEN T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod END, TP.ID, "
        "TP.u1_z1, TP.u1_usl, TP.u1_z2, TP.u1_cena, TP.fCena, TP.roundCena FROM "
        "t_PIn1GzZakTpro T1 LEFT JOIN t_PIn1Product TP ON (TP.ID=T1.id_product) WHERE "
        "T1.ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), lineId);
    q.exec();
    // No line with this ID: none, and workOutLine stops at once.
    if (!q.next())
        return std::nullopt;
    LineRow row;
    row.productId = q.toInt(0);
    row.width = q.toDouble(1);
    row.height = q.toDouble(2);
    row.quantity = q.toDouble(3);
    row.schemeId = q.toInt(4);
    row.flAuto = int(q.toInt(5));
    row.name = q.toText(6);
    // The product's ID is NULL only when the join found no product; its rules then keep their
    // defaults, e.g. usl -1.
    row.productFound = !q.isNull(7);
    if (row.productFound) {
        row.z1 = q.toText(8);
        row.usl = int(q.toInt(9));
        row.z2 = q.toText(10);
        row.cena = q.toText(11);
        row.fCena = q.toText(12);
        row.roundCena = int(q.toInt(13));
    }
    q.finish();
    return row;
}

namespace {

// The rows of the line and its replacement rows, read together: the rows that stay go to
// `staying` (the calculated rows, and the scheme rows being rebuilt, go).
void readRowsAndReplacements(Connection &db, qint64 lineId, bool schemeRebuilt,
                             QList<MaterialRow> &staying,
                             QList<std::pair<qint64, qint64>> &replacements)
{
    // The tag column marks each row's source. ORDER BY 1, 2 puts all material rows first, by ID,
    // then the replacement rows by ID, the order in which applyReplacements applies them. A
    // replacement row carries its old goods in the third column and its new goods in the fifth.
    Query q = db.query(QStringLiteral(
        "SELECT 0, ID, id_tovar, kolvo, type_calc, cena, summa FROM t_PIn1GzZakTmat WHERE "
        "id_poduct_str=:pLine UNION ALL SELECT 1, ID, id_mat_old, NULL, id_mat_new, NULL, "
        "NULL FROM t_PIn1GzZakTZ WHERE id_Str_Doc_Prod=:pLine ORDER BY 1, 2;"));
    q.bindInt(QStringLiteral(":pLine"), lineId);
    q.exec();
    while (q.next()) {
        if (q.toInt(0) == 1) {
            replacements.append({q.toInt(2), q.toInt(4)});
            continue;
        }
        MaterialRow r;
        r.id = q.toInt(1);
        r.goods = q.toInt(2);
        r.kolvo = q.toDouble(3);
        if (!q.isNull(4))
            r.typeCalc = int(q.toInt(4));
        if (!q.isNull(5))
            r.cena = q.toDouble(5);
        if (!q.isNull(6))
            r.summa = q.toDouble(6);
        // These rows are made again by the calculation (fresh), so they are left out; rows with a
        // NULL type_calc and the user's own rows stay.
        if (r.typeCalc == kCalculated || (schemeRebuilt && r.typeCalc == kFromScheme))
            continue;
        staying.append(r);
    }
}

SchemePriceRules readSchemePriceRules(Connection &db, qint64 schemeId)
{
    // No scheme row found: the defaults stand, byScheme false with coefficient 1.
    SchemePriceRules rules;
    Query q = db.query(QStringLiteral("SELECT mode_rs, id_TypeCena, NumSRC, DopUSLCena, "
                                      "koef_Cena, roundCena FROM t_PIn1_MF WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), schemeId);
    q.exec();
    if (q.next()) {
        rules.byScheme = q.toInt(0) != 0;
        rules.priceType = q.toInt(1);
        rules.markupTable = q.toInt(2);
        rules.extraFormula = q.toText(3);
        rules.coefficient = q.toDouble(4);
        rules.rounding = RoundingDigit(int(q.toInt(5)));
    }
    q.finish();
    // The refusal is read only for a scheme that prices by the markup table.
    if (rules.byScheme)
        rules.refusal = MarkupTableRefusal(db, rules.markupTable);
    return rules;
}

// Replacement rows in their order: a later one sees what an earlier one did.
void applyReplacements(LineWork &work, const QList<std::pair<qint64, qint64>> &replacements)
{
    // Chained replacements compound: with A to B followed by B to C, a row of A first becomes B
    // and is then found again as B, ending as C.
    for (const auto &[oldId, newId] : replacements) {
        AppliedReplacement applied{oldId, newId, 0, false};
        for (QList<MaterialRow> *rows : {&work.fresh, &work.staying}) {
            for (MaterialRow &m : *rows) {
                // Dropped rows, rows without a type_calc and the user's own rows are never
                // replaced.
                if (m.dropped || !m.replaceable() || m.goods != oldId)
                    continue;
                ++applied.rowsChanged;
                // Marks that the database rows must be changed too, which
                // LineRowsWriter::replaceStaying does; rowsChanged counts the rows of both lists.
                applied.stayingChanged = applied.stayingChanged || rows == &work.staying;
                if (newId >= 1)
                    m.goods = newId;
                else
                    m.dropped = true;
            }
        }
        work.replacements.append(applied);
    }
    // Dropped fresh rows are removed, so they are never written; dropped staying rows stay in the
    // list, marked.
    work.fresh.removeIf([](const MaterialRow &m) { return m.dropped; });
}

// Every row of the line is priced anew, the user's own rows too; a price is looked up once per
// goods item.
void priceRows(DataServices &services, const LineCalcInput &in, LineWork &work, bool setWise,
               LineCalcCache *cache)
{
    // Distinct goods that still need a price: dropped rows and goods already in the cache are
    // skipped.
    QList<qint64> goods;
    for (const QList<MaterialRow> *rows : {&work.fresh, &work.staying}) {
        for (const MaterialRow &m : *rows) {
            if (!m.dropped && !goods.contains(m.goods)
                && !(cache && cache->prices.contains(m.goods)))
                goods.append(m.goods);
        }
    }
    QHash<qint64, double> found;
    if (!goods.isEmpty())
        found = lookUpPrices(services, goods, in.priceTypeId, in.date, setWise);
    // A goods item without a price is cached as 0, so it is not looked up again for a later line.
    if (cache) {
        for (const qint64 g : std::as_const(goods))
            cache->prices.insert(g, found.value(g));
    }
    const QHash<qint64, double> &prices = cache ? cache->prices : found;
    for (QList<MaterialRow> *rows : {&work.fresh, &work.staying}) {
        for (MaterialRow &m : *rows) {
            // A price missing from the answer counts as 0, so the row's sum is 0 as well.
            m.price = prices.value(m.goods);
            m.newSumma = RoundTo(m.kolvo * m.price, -2);
        }
    }
    work.priced = true;
}

} // namespace

LineWork workOutLine(DataServices &services, const LineCalcInput &in,
                     const LineWorkOptions &options, bool setWise)
{
    Connection &db = services.connection();
    LineWork work;
    work.line = readLine(db, in.lineId);
    if (!work.line)
        return work;
    LineRow &line = *work.line;
    // The given size and quantity replace the stored ones before anything is worked out.
    if (options.width)
        line.width = *options.width;
    if (options.height)
        line.height = *options.height;
    if (options.quantity)
        line.quantity = *options.quantity;
    // A line with fl_auto set is left as it is: the status stays Skipped and no rows are read.
    if (line.flAuto >= 1)
        return work;

    work.varsDV = LoadLineVarsDV(db, in.lineId);
    // A composition is loaded once per product and command and then copied from the cache.
    if (options.cache) {
        auto known = options.cache->compositions.constFind(line.productId);
        if (known == options.cache->compositions.cend())
            known = options.cache->compositions.insert(line.productId,
                                                       LoadComposition(db, line.productId));
        work.composition = *known;
    } else {
        work.composition = LoadComposition(db, line.productId);
    }
    QList<std::pair<qint64, qint64>> replacements;
    // Without a composition, only the staying rows are read, and the replacement rows are read but
    // not applied.
    if (work.composition.isEmpty()) {
        work.status
            = line.quantity == 0 ? LineCalcOutcome::ZeroQuantity : LineCalcOutcome::NoComposition;
        // What stays of the line: its rows but the calculated ones, as they are.
        readRowsAndReplacements(db, in.lineId, false, work.staying, replacements);
        return work;
    }

    // The tables do not change while the line is worked out: a search is made once.
    DbLookupTables tables(db, true);
    CompositionInput input;
    input.width = line.width;
    input.height = line.height;
    input.varsDV = work.varsDV;
    input.tables = &tables;
    // The traces are sized before evaluation, so every row index the calculator passes has a slot.
    if (options.traced) {
        work.traces.resize(std::size_t(work.composition.size()));
        input.trace = [&work](int i) {
            return &work.traces[std::size_t(i)];
        };
    }
    work.result = EvaluateComposition(work.composition, input);
    // A negative index means that every quantity is a number. The message names the line, the
    // quantity text and the row's number.
    const int bad = work.result.firstNotANumber();
    if (bad >= 0) {
        work.notANumber
            = QStringLiteral("Строка \"%1\": количество \"%2\" в строке %3 состава изделия не "
                             "является числом.")
                  .arg(line.name, work.composition.at(bad).kolvoSTR)
                  .arg(work.composition.at(bad).numPP);
        // A quantity of 0 clears the line without the composition; its goods stay unknown.
        if (line.quantity == 0) {
            work.status = LineCalcOutcome::ZeroQuantity;
            return work;
        }
        throw LineCalcError(work.notANumber);
    }

    // The rows this calculation writes: the composition's, then the scheme's while marked.
    for (int i = 0; i < work.composition.size(); ++i) {
        const CompositionValue &value = work.result.rows.at(i);
        // Rows with a quantity of 0 are not written. The amount is scaled by the line's quantity,
        // e.g. V 0.5 and quantity 4 give kolvo 2.
        if (value.V != 0)
            work.fresh.append(MaterialRow::written(work.composition.at(i).idTovar,
                                                   value.V * line.quantity, kCalculated));
    }
    if (line.schemeId > 0 && in.schemeMarked) {
        const std::optional<SchemeMaterials> materials = CalcSchemeMaterials(db, line.schemeId);
        // Only a non-empty scheme result rebuilds the scheme rows; otherwise the old ones stay.
        if (materials && !materials->isEmpty()) {
            work.schemeRebuilt = true;
            for (const SchemeMaterial &m : *materials)
                work.fresh.append(
                    MaterialRow::written(m.goodsId, m.quantity * line.quantity, kFromScheme));
        }
    }
    readRowsAndReplacements(db, in.lineId, work.schemeRebuilt, work.staying, replacements);
    // The price rules are read for any line with a scheme, whether or not its rows were rebuilt.
    if (line.schemeId > 0)
        work.scheme = readSchemePriceRules(db, line.schemeId);
    applyReplacements(work, replacements);
    // This runs after the replacements, so goods() already shows the replaced goods.
    if (line.quantity == 0) {
        // Nothing is written but the line's rows going: the goods are known, for the check.
        work.status = LineCalcOutcome::ZeroQuantity;
        return work;
    }
    work.status = LineCalcOutcome::Calculated;
    // With priceRows false, priced stays false and the prices keep 0.
    if (options.priceRows)
        priceRows(services, in, work, setWise, options.cache);
    return work;
}

QList<qint64> LineWork::goods() const
{
    QList<qint64> out;
    // Staying rows come before fresh ones because the rows written get IDs after the stored ones;
    // dropped rows are left out.
    for (const QList<MaterialRow> *rows : {&staying, &fresh}) {
        for (const MaterialRow &m : *rows) {
            if (!m.dropped)
                out << m.goods;
        }
    }
    return out;
}

QList<qint64> LineWork::calculatedGoods() const
{
    QList<qint64> out;
    for (const MaterialRow &m : fresh)
        out << m.goods;
    // Besides the fresh rows, only scheme rows that were not rebuilt are added; the user's own
    // rows are left out.
    for (const MaterialRow &m : staying) {
        if (!m.dropped && m.typeCalc == kFromScheme)
            out << m.goods;
    }
    return out;
}

QString goodsListText(const QList<qint64> &goods)
{
    QString text = QStringLiteral(""); // no goods: known to be none, not unknown
    for (const qint64 g : goods) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(g);
    }
    return text;
}

QList<qint64> goodsListOf(const QString &text)
{
    QList<qint64> goods;
    // Empty parts are skipped, so "" gives no goods; e.g. "5,12" gives {5, 12}, and a part that is
    // not a number gives 0.
    for (const QStringView part : QStringView(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
        goods << part.toLongLong();
    return goods;
}

} // namespace vorlan::linecalc
