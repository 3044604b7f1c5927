#include "order/LineCalculation.h"
#include "order/OrderSql.h"

#include "data/DataServices.h"
#include "order/LineVarsDV.h"
#include "platform/NumberFormat.h"
#include "platform/RowList.h"
#include "products/CompositionLoader.h"
#include "products/DbLookupTables.h"
#include "schemes/SchemeServices.h"

#include <QHash>

#include <charconv>
#include <cmath>

namespace vorlan {

using ordersql::execBound;
using ordersql::id;
using ordersql::param;

namespace {

constexpr int kCalculated = 0;
constexpr int kFromScheme = 1;

// The line with its product's price rules (productFound false: the product is missing).
struct LineRow
{
    qint64 productId = 0;
    double width = 0, height = 0, quantity = 0;
    qint64 schemeId = 0;
    int flAuto = 0;
    QString name;
    bool productFound = false;
    QString z1, z2, cena, fCena;
    int usl = -1;
    int roundCena = 0;
};

std::optional<LineRow> readLine(Connection &db, qint64 lineId)
{
    Query q = db.query(QStringLiteral(
        "SELECT T1.id_product, T1.a_param, T1.b_param, T1.kolvo, T1.id_schema, T1.fl_auto, "
        "CASE WHEN T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod END, TP.ID, "
        "TP.u1_z1, TP.u1_usl, TP.u1_z2, TP.u1_cena, TP.fCena, TP.roundCena FROM "
        "t_PIn1GzZakTpro T1 LEFT JOIN t_PIn1Product TP ON (TP.ID=T1.id_product) WHERE "
        "T1.ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), lineId);
    q.exec();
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

QString goodsName(Connection &db, qint64 goodsId)
{
    Query q = db.query(QStringLiteral("SELECT name FROM tTovar WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), goodsId);
    q.exec();
    const QString name = q.next() ? q.toText(0) : QString();
    q.finish();
    return name;
}

QDateTime priceDate(Connection &db, qint64 goodsId, qint64 priceType, const QDateTime &when)
{
    Query q = db.query(QStringLiteral(
        "SELECT DateSet FROM tCena WHERE ((DateSet<=:pDate) AND (Id_Tovar=:pTovar) AND "
        "(Id_TypeCen=:pTypeCen)) ORDER BY DateSet DESC;"));
    q.bindDateTime(QStringLiteral(":pDate"), when);
    q.bindInt(QStringLiteral(":pTovar"), goodsId);
    q.bindInt(QStringLiteral(":pTypeCen"), priceType);
    q.exec();
    const QDateTime date = q.next() ? q.toDateTime(0) : QDateTime();
    q.finish();
    return date;
}

// A material row of the line as the calculation leaves it: one it writes (id 0) or one that
// stays (a scheme row not rebuilt, the user's own row).
struct MaterialRow
{
    qint64 id = 0;
    qint64 goods = 0;
    double kolvo = 0;
    std::optional<int> typeCalc;       // none: a row older than the column (never replaced)
    bool dropped = false;              // a replacement row dropped it
    std::optional<double> cena, summa; // what a staying row holds
    double price = 0;
    double newSumma = 0;

    bool replaceable() const { return typeCalc && *typeCalc <= kFromScheme; }

    static MaterialRow written(qint64 goods, double kolvo, int typeCalc)
    {
        MaterialRow row;
        row.goods = goods;
        row.kolvo = kolvo;
        row.typeCalc = typeCalc;
        return row;
    }
};

// PostgreSQL array texts of bound parameters: the values exactly, as the driver would write
// each of them.
QString arrayText(const std::vector<qint64> &values)
{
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
        if (std::isnan(v)) {
            text += QStringLiteral("NaN");
        } else if (std::isinf(v)) {
            text += v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        } else {
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
            text += QLatin1String(buffer, end - buffer);
        }
    }
    return text + QLatin1Char('}');
}

// The price of every goods item asked for, the order's price type on the order's date: the
// newest price set on or before it, 0 for none.
QHash<qint64, double> lookUpPrices(DataServices &services, const QList<qint64> &goods,
                                   qint64 priceType, const QDateTime &when, bool setWise)
{
    QHash<qint64, double> prices;
    if (!setWise) {
        for (const qint64 g : goods)
            prices.insert(g, services.GetPrice(g, priceType, when));
        return prices;
    }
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

const QString kDeleteCalculated = QStringLiteral(
    "DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=0) AND (id_poduct_str=:pLine));");

// Puts the line's new rows, priced, in place of its calculated rows (and of its scheme rows
// when these were rebuilt), in the order given.
void writeRows(Connection &db, const LineCalcInput &in, const QList<MaterialRow> &rows,
               bool schemeRebuilt, bool setWise)
{
    const SqlParams lineParam{param(":pLine", in.lineId)};
    if (schemeRebuilt)
        execBound(db,
                  QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=1) AND "
                                 "(id_poduct_str=:pLine));"),
                  lineParam);
    if (!setWise || rows.isEmpty()) {
        execBound(db, kDeleteCalculated, lineParam);
        if (rows.isEmpty())
            return;
    }
    if (!setWise) {
        Query ins = db.query(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, kolvo, type_calc, "
            "cena, summa) VALUES (:pDoc, :pTovar, :pLine, :pKolvo, :pType, :pCenaM, :pSumma);"));
        for (const MaterialRow &r : rows) {
            ins.bindInt(QStringLiteral(":pDoc"), in.orderId)
                .bindInt(QStringLiteral(":pTovar"), r.goods)
                .bindInt(QStringLiteral(":pLine"), in.lineId)
                .bindDouble(QStringLiteral(":pKolvo"), r.kolvo)
                .bindInt(QStringLiteral(":pType"), *r.typeCalc)
                .bindDouble(QStringLiteral(":pCenaM"), r.price)
                .bindDouble(QStringLiteral(":pSumma"), r.newSumma);
            ins.exec();
        }
        ins.finish();
        return;
    }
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
    Query ins = db.query(QStringLiteral(
        "WITH gone AS (DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=0) AND "
        "(id_poduct_str=:pLine))) INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, "
        "kolvo, type_calc, cena, summa) SELECT :pDoc, V.g, :pLine, V.k, V.t, V.c, V.s FROM "
        "unnest(CAST(:pTovar AS bigint[]), CAST(:pKolvo AS double precision[]), CAST(:pType AS "
        "bigint[]), CAST(:pCenaM AS double precision[]), CAST(:pSumma AS double precision[])) "
        "WITH ORDINALITY AS V(g, k, t, c, s, n) ORDER BY V.n;"));
    ins.bindInt(QStringLiteral(":pDoc"), in.orderId)
        .bindInt(QStringLiteral(":pLine"), in.lineId)
        .bindText(QStringLiteral(":pTovar"), arrayText(goods))
        .bindText(QStringLiteral(":pKolvo"), arrayText(kolvo))
        .bindText(QStringLiteral(":pType"), arrayText(types))
        .bindText(QStringLiteral(":pCenaM"), arrayText(prices))
        .bindText(QStringLiteral(":pSumma"), arrayText(sums));
    ins.exec();
    ins.finish();
}

// Gives the staying rows their new price, where it changed.
void repriceRows(Connection &db, const QList<MaterialRow> &rows, bool setWise)
{
    QList<const MaterialRow *> changed;
    for (const MaterialRow &r : rows) {
        if (!r.dropped && (r.cena != r.price || r.summa != r.newSumma))
            changed << &r;
    }
    if (changed.isEmpty())
        return;
    if (!setWise) {
        Query upd = db.query(QStringLiteral(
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
    Query upd = db.query(QStringLiteral(
        "UPDATE t_PIn1GzZakTmat SET cena=V.c, summa=V.s FROM unnest(CAST(:pIDMatStr AS "
        "bigint[]), CAST(:pCenaM AS double precision[]), CAST(:pSumma AS double precision[])) "
        "AS V(id, c, s) WHERE t_PIn1GzZakTmat.ID=V.id;"));
    upd.bindText(QStringLiteral(":pIDMatStr"), arrayText(ids))
        .bindText(QStringLiteral(":pCenaM"), arrayText(prices))
        .bindText(QStringLiteral(":pSumma"), arrayText(sums));
    upd.exec();
    upd.finish();
}

// The price rules of a product or a scheme are evaluated with "a", "b", "s", optionally "w",
// then the letters; an answer that is no number counts as 0. A plain number is converted, and
// one that does not convert stops the line.
class PriceFormulas
{
public:
    PriceFormulas(const LineRow &line, const TVarArray &letters)
        : m_letters(letters)
    {
        m_base = {{QStringLiteral("a"), NumberFormat::formatNumber(line.width)},
                  {QStringLiteral("b"), NumberFormat::formatNumber(line.height)},
                  {QStringLiteral("s"), NumberFormat::formatNumber(line.height * line.width)}};
    }
    void setW(double w) { m_w = w; }
    void appendLetter(const TVar &var) { m_letters.append(var); }

    double value(const QString &text, bool withW, const QString &field, const QString &line,
                 QString *shown = nullptr, QStringList *trace = nullptr) const
    {
        if (trace)
            trace->clear();
        if (!IsExpression(text)) {
            double v = 0;
            if (!NumberFormat::parseNumber(text, &v))
                throw LineCalcError(
                    QStringLiteral("Строка \"%1\": значение \"%2\" поля %3 не является числом.")
                        .arg(line, text, field));
            if (shown)
                *shown = text;
            return v;
        }
        TVarArray vars = m_base;
        if (withW)
            vars.append({QStringLiteral("w"), NumberFormat::formatNumber(m_w)});
        vars.append(m_letters);
        TTextCalc calc;
        calc.SetFormula(text);
        calc.SetVars(vars);
        CalcTraceLines lines;
        if (trace)
            calc.SetTrace(&lines);
        const QString answer = calc.Calculate();
        if (trace)
            *trace = lines.lines();
        if (shown)
            *shown = answer;
        double v = 0;
        return AnswerNumber(answer, &v) ? v : 0.0;
    }

private:
    TVarArray m_base;
    TVarArray m_letters;
    double m_w = 0;
};

// A text of a price rule that the calculation converts as a number but that is none.
bool notANumber(const QString &text)
{
    double v = 0;
    return !IsExpression(text) && !NumberFormat::parseNumber(text, &v);
}

bool ruleSet(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("0");
}

// Whether working out the item price may stop at a number of the price rules that is none
// (LineCalcError); the condition's price counts whether or not the condition will hold.
bool priceRuleMayFail(const LineRow &line, bool byScheme, const QString &extraFormula)
{
    if (line.schemeId > 0 && ruleSet(extraFormula) && notANumber(extraFormula))
        return true;
    if (byScheme)
        return false;
    if (ruleSet(line.fCena) && notANumber(line.fCena))
        return true;
    return !line.z1.isEmpty() && !line.z2.isEmpty() && !line.cena.isEmpty()
           && (notANumber(line.z1) || notANumber(line.z2) || notANumber(line.cena));
}

bool comparisonHolds(int code, double z1, double z2)
{
    switch (code) {
    case 0:
        return z1 < z2;
    case 1:
        return z1 > z2;
    case 2:
        return z1 == z2;
    default:
        return false;
    }
}

} // namespace

LineCalculation::LineCalculation(DataServices &services, LineExplanation *explanation)
    : m_services(services)
    , m_explain(explanation)
    , m_setWise(services.connection().engine() == Engine::PostgreSQL)
{
}

LineCalcOutcome LineCalculation::run(const LineCalcInput &in)
{
    Connection &db = m_services.connection();
    // The set-wise statements are written for PostgreSQL.
    const bool setWise = m_setWise && db.engine() == Engine::PostgreSQL;
    LineCalcOutcome outcome;
    const std::optional<LineRow> line = readLine(db, in.lineId);
    LineExplanation *x = m_explain;
    if (x) {
        x->lineId = in.lineId;
        x->priceTypeId = in.priceTypeId;
    }
    if (!line) {
        if (x)
            x->skipped = QStringLiteral("строки нет в заказе");
        return outcome;
    }
    outcome.lineName = line->name;
    if (x) {
        x->productId = line->productId;
        x->lineName = line->name;
        x->width = line->width;
        x->height = line->height;
        x->quantity = line->quantity;
        x->schemeId = line->schemeId;
    }
    if (line->flAuto >= 1) {
        if (x)
            x->skipped = QStringLiteral("строка изменена вручную и не рассчитывается");
        return outcome;
    }
    const SqlParams lineParam{param(":pLine", in.lineId)};

    // A quantity of 0: the line's rows go, its price is 0; the scheme rows come back with the
    // next quantity.
    if (line->quantity == 0) {
        outcome.status = LineCalcOutcome::ZeroQuantity;
        Query any = db.query(
            QStringLiteral("SELECT ID FROM t_PIn1GzZakTmat WHERE id_poduct_str=:pLine;"));
        any.bindAll(lineParam);
        any.exec();
        outcome.hadRows = any.next();
        any.finish();
        if (outcome.hadRows) {
            execBound(db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=:pCena WHERE ID=:pLine;"),
                      {param(":pCena", 0.0), param(":pLine", in.lineId)});
            execBound(db,
                      QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((id_doc=:pDoc) AND "
                                     "(id_poduct_str=:pLine));"),
                      {param(":pDoc", in.orderId), param(":pLine", in.lineId)});
        }
        if (x)
            x->skipped = QStringLiteral("количество 0: материалы строки удалены, цена 0");
        return outcome;
    }

    const TVarArrayDV varsDV = LoadLineVarsDV(db, in.lineId);
    if (x) {
        for (const TVarDV &v : varsDV)
            x->conditionVariables.append(
                {v.Name,
                 v.Formula
                     + (v.IdTab > 0 ? QStringLiteral(" (таблица %1, %2)").arg(v.IdTab).arg(v.Usl)
                                    : QString())});
    }

    const CompositionRows composition = LoadComposition(db, line->productId);
    if (composition.isEmpty()) {
        execBound(db, kDeleteCalculated, lineParam);
        outcome.status = LineCalcOutcome::NoComposition;
        if (x)
            x->skipped = QStringLiteral("у изделия нет списка материалов");
        return outcome;
    }

    // The tables do not change while the line is worked out: a search is made once.
    DbLookupTables tables(db, true);
    CompositionInput input;
    input.width = line->width;
    input.height = line->height;
    input.varsDV = varsDV;
    input.tables = &tables;
    std::vector<CalcTraceLines> traces;
    if (x) {
        traces.resize(std::size_t(composition.size()));
        input.trace = [&traces](int i) {
            return &traces[std::size_t(i)];
        };
    }
    const CompositionResult result = EvaluateComposition(composition, input);
    const int bad = result.firstNotANumber();
    if (bad >= 0)
        throw LineCalcError(
            QStringLiteral("Строка \"%1\": количество \"%2\" в строке %3 состава изделия не "
                           "является числом.")
                .arg(line->name, composition.at(bad).kolvoSTR)
                .arg(composition.at(bad).numPP));

    // The rows this calculation writes: the composition's, then the scheme's while marked.
    QList<MaterialRow> fresh;
    for (int i = 0; i < composition.size(); ++i) {
        const CompositionValue &value = result.rows.at(i);
        if (value.V != 0)
            fresh.append(MaterialRow::written(composition.at(i).idTovar, value.V * line->quantity,
                                              kCalculated));
    }
    bool schemeRebuilt = false;
    if (line->schemeId > 0 && in.schemeMarked) {
        const std::optional<SchemeMaterials> materials = CalcSchemeMaterials(db, line->schemeId);
        if (materials && !materials->isEmpty()) {
            schemeRebuilt = true;
            for (const SchemeMaterial &m : *materials)
                fresh.append(
                    MaterialRow::written(m.goodsId, m.quantity * line->quantity, kFromScheme));
            outcome.schemeRowsRebuilt = true;
            if (x)
                x->schemeRowsRebuilt = true;
        }
    }

    // The rows that stay (scheme rows not rebuilt, the user's own) and the replacement rows,
    // read together. The calculated rows, and the scheme rows being rebuilt, go.
    QList<MaterialRow> staying;
    QList<std::pair<qint64, qint64>> replacements;
    {
        Query q = db.query(QStringLiteral(
            "SELECT 0, ID, id_tovar, kolvo, type_calc, cena, summa FROM t_PIn1GzZakTmat WHERE "
            "id_poduct_str=:pLine UNION ALL SELECT 1, ID, id_mat_old, NULL, id_mat_new, NULL, "
            "NULL FROM t_PIn1GzZakTZ WHERE id_Str_Doc_Prod=:pLine ORDER BY 1, 2;"));
        q.bindAll(lineParam);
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
            if (r.typeCalc == kCalculated || (schemeRebuilt && r.typeCalc == kFromScheme))
                continue;
            staying.append(r);
        }
    }

    // The price rules of the line's scheme.
    bool byScheme = false;
    qint64 schemePriceType = 0, markupTable = 0;
    QString extraFormula;
    double coefficient = 1.0;
    int rounding = -2;
    if (line->schemeId > 0) {
        Query q = db.query(QStringLiteral("SELECT mode_rs, id_TypeCena, NumSRC, DopUSLCena, "
                                          "koef_Cena, roundCena FROM t_PIn1_MF WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), line->schemeId);
        q.exec();
        if (q.next()) {
            byScheme = q.toInt(0) != 0;
            schemePriceType = q.toInt(1);
            markupTable = q.toInt(2);
            extraFormula = q.toText(3);
            coefficient = q.toDouble(4);
            rounding = RoundingDigit(int(q.toInt(5)));
        }
        q.finish();
    }

    // Nothing is written before this point. A value that cannot be taken later on is a price
    // rule's number that is none: only then do the writes need a savepoint of their own, so
    // that such a line leaves nothing written.
    std::optional<Transaction> lineWrites;
    if (priceRuleMayFail(*line, byScheme, extraFormula))
        lineWrites.emplace(db);

    // Replacement rows in their order: a later one sees what an earlier one did. The rows
    // written here take them before they are written; the staying rows by the statements.
    for (const auto &[oldId, newId] : std::as_const(replacements)) {
        int changed = 0;
        bool stayingChanged = false;
        for (QList<MaterialRow> *rows : {&fresh, &staying}) {
            for (MaterialRow &m : *rows) {
                if (m.dropped || !m.replaceable() || m.goods != oldId)
                    continue;
                ++changed;
                stayingChanged = stayingChanged || rows == &staying;
                if (newId >= 1)
                    m.goods = newId;
                else
                    m.dropped = true;
            }
        }
        if (stayingChanged) {
            Query q = db.query(
                newId >= 1
                    ? QStringLiteral("UPDATE t_PIn1GzZakTmat SET id_tovar=:pMatNEW WHERE "
                                     "((id_tovar=:pMatOLD) AND (type_calc<=1) AND "
                                     "(id_poduct_str=:pLine));")
                    : QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((id_tovar=:pMatOLD) "
                                     "AND (type_calc<=1) AND (id_poduct_str=:pLine));"));
            if (newId >= 1)
                q.bindInt(QStringLiteral(":pMatNEW"), newId);
            q.bindInt(QStringLiteral(":pMatOLD"), oldId)
                .bindInt(QStringLiteral(":pLine"), in.lineId);
            q.exec();
            q.finish();
        }
        if (x)
            x->replacements.append({oldId, newId, changed});
    }
    fresh.removeIf([](const MaterialRow &m) { return m.dropped; });

    // Every row of the line is priced anew, the user's own rows too; a price is looked up once
    // per goods item.
    QList<qint64> goods;
    for (const QList<MaterialRow> *rows : {&fresh, &staying}) {
        for (const MaterialRow &m : *rows) {
            if (!m.dropped && !goods.contains(m.goods))
                goods.append(m.goods);
        }
    }
    const QHash<qint64, double> prices
        = lookUpPrices(m_services, goods, in.priceTypeId, in.date, setWise);
    for (QList<MaterialRow> *rows : {&fresh, &staying}) {
        for (MaterialRow &m : *rows) {
            m.price = prices.value(m.goods);
            m.newSumma = RoundTo(m.kolvo * m.price, -2);
        }
    }
    writeRows(db, in, fresh, schemeRebuilt, setWise);
    repriceRows(db, staying, setWise);

    if (x) {
        for (int i = 0; i < composition.size(); ++i) {
            const CompositionRow &row = composition.at(i);
            const CompositionValue &value = result.rows.at(i);
            LineExplanation::CompositionStep step;
            step.numPP = row.numPP;
            step.goodsId = row.idTovar;
            step.goodsName = goodsName(db, row.idTovar);
            step.kolvoSTR = row.kolvoSTR;
            step.formula = value.formula;
            if (value.formula) {
                step.variables = {
                    {QStringLiteral("a"), NumberFormat::formatNumber(line->width)},
                    {QStringLiteral("b"), NumberFormat::formatNumber(line->height)},
                    {QStringLiteral("s"), NumberFormat::formatNumber(line->height * line->width)}};
                const QString props[] = {row.p1, row.p2, row.p3};
                for (int p = 0; p < 3; ++p) {
                    if (!props[p].isEmpty())
                        step.variables.append({QStringLiteral("p%1").arg(p + 1), props[p]});
                }
                for (int earlier = 0; earlier < i; ++earlier) {
                    const CompositionValue &e = result.rows.at(earlier);
                    if (!e.letter.isEmpty())
                        step.variables.append({e.letter, NumberFormat::formatNumber(e.V)});
                }
                step.answer = value.answer;
                step.failed = value.status == CompositionStatus::FormulaFailed;
                step.trace = traces[std::size_t(i)].lines();
            }
            step.tochnost
                = row.tochnost ? QString::number(RoundingDigit(*row.tochnost)) : QString();
            step.perItem = value.V;
            step.quantity = value.V != 0 ? value.V * line->quantity : 0;
            step.letter = value.letter;
            x->composition.append(step);
        }
        // How each condition variable came out, once for each way it did, with the rows that
        // read it so.
        QStringList ways;
        QList<QStringList> readBy;
        for (int i = 0; i < composition.size(); ++i) {
            for (const QString &way : traces[std::size_t(i)].variables()) {
                qsizetype k = ways.indexOf(way);
                if (k < 0) {
                    ways << way;
                    readBy << QStringList();
                    k = ways.size() - 1;
                }
                const QString numPP = QString::number(composition.at(i).numPP);
                if (!readBy[k].contains(numPP))
                    readBy[k] << numPP;
            }
        }
        for (qsizetype k = 0; k < ways.size(); ++k)
            x->conditionTrace << ways.at(k)
                                     + QStringLiteral(" (строки состава %1)")
                                           .arg(readBy.at(k).join(QStringLiteral(", ")));

        const RowList rows
            = loadRows(db,
                       QStringLiteral("SELECT ID, id_tovar, kolvo, type_calc, cena, summa FROM "
                                      "t_PIn1GzZakTmat WHERE id_poduct_str=:pLine ORDER BY ID;"),
                       lineParam);
        for (int r = 0; r < rows.count(); ++r) {
            LineExplanation::MaterialStep m;
            m.rowId = rows.id(r);
            m.typeCalc = rows.value(r, QStringLiteral("type_calc")).toInt();
            m.goodsId = rows.value(r, QStringLiteral("id_tovar")).toLongLong();
            m.goodsName = goodsName(db, m.goodsId);
            for (const LineExplanation::Replacement &rep : x->replacements) {
                if (rep.newGoodsId == m.goodsId && rep.rowsChanged > 0 && m.typeCalc <= 1) {
                    m.replacedGoodsId = rep.oldGoodsId;
                    m.replacedGoodsName = goodsName(db, rep.oldGoodsId);
                }
            }
            m.kolvo = rows.value(r, QStringLiteral("kolvo")).toDouble();
            m.price = rows.value(r, QStringLiteral("cena")).toDouble();
            m.priceDate = priceDate(db, m.goodsId, in.priceTypeId, in.date);
            m.summa = rows.value(r, QStringLiteral("summa")).toDouble();
            x->materials.append(m);
        }
    }

    // The price of one item.
    PriceFormulas formulas(*line, result.letters);
    double w = 0;
    auto note = [x](const QString &text, const QStringList &trace = {}) {
        if (!x)
            return;
        x->priceSteps.append(text);
        for (const QString &t : trace)
            x->priceSteps.append(QStringLiteral("  ") + t);
    };
    QStringList trace;
    QStringList *const traced = x ? &trace : nullptr;
    if (byScheme) {
        const SchemeBasePrice base = CalcSchemeBasePrice(m_services, line->schemeId, markupTable,
                                                         schemePriceType, in.date);
        w = base.price;
        formulas.appendLetter({QStringLiteral("x"), QString::number(base.fabricCount)});
        if (x)
            x->priceRule = QStringLiteral("по схеме (таблица наценок %1)").arg(markupTable);
        note(QStringLiteral("базовая цена схемы %1, тканей x = %2")
                 .arg(NumberFormat::formatNumber(w))
                 .arg(base.fabricCount));
    } else {
        if (line->productFound)
            rounding = RoundingDigit(line->roundCena);
        const QString fCenaTrimmed = line->fCena.trimmed();
        if (fCenaTrimmed.isEmpty() || fCenaTrimmed == QLatin1String("0")) {
            Query s = db.query(QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE "
                                              "((id_doc=:pDoc) AND (id_poduct_str=:pLine));"));
            s.bindInt(QStringLiteral(":pDoc"), in.orderId)
                .bindInt(QStringLiteral(":pLine"), in.lineId);
            s.exec();
            const double sum = s.next() ? s.toDouble(0) : 0.0;
            s.finish();
            w = sum / line->quantity;
            if (x)
                x->priceRule = QStringLiteral("сумма материалов на одно изделие");
            note(QStringLiteral("сумма материалов %1 / количество %2")
                     .arg(NumberFormat::formatNumber(sum),
                          NumberFormat::formatNumber(line->quantity)));
        } else {
            QString shown;
            w = formulas.value(line->fCena, false, QStringLiteral("«Цена»"), line->name, &shown,
                               traced);
            if (x)
                x->priceRule = QStringLiteral("формула цены изделия");
            note(QStringLiteral("цена %1 = %2").arg(line->fCena, shown), trace);
        }
        formulas.setW(w);
        if (!line->z1.isEmpty() && !line->z2.isEmpty() && !line->cena.isEmpty()) {
            QString shown1, shown2;
            QStringList trace2;
            const double v1 = formulas.value(line->z1, true, QStringLiteral("«Условие 1»"),
                                             line->name, &shown1, traced);
            const double v2 = formulas.value(line->z2, true, QStringLiteral("«Условие 2»"),
                                             line->name, &shown2, x ? &trace2 : nullptr);
            const int usl = line->usl;
            const bool holds = comparisonHolds(usl, v1, v2);
            note(QStringLiteral("условие: %1 = %2 %3 %4 = %5: %6")
                     .arg(line->z1, shown1,
                          usl == 0   ? QStringLiteral("<")
                          : usl == 1 ? QStringLiteral(">")
                          : usl == 2 ? QStringLiteral("=")
                                     : QStringLiteral("?"),
                          line->z2, shown2,
                          holds ? QStringLiteral("выполнено") : QStringLiteral("не выполнено")),
                 trace + trace2);
            if (holds) {
                QString shown;
                w = formulas.value(line->cena, true, QStringLiteral("«Цена по условию»"),
                                   line->name, &shown, traced);
                formulas.setW(w);
                if (x)
                    x->priceRule = QStringLiteral("цена по условию");
                note(QStringLiteral("цена по условию %1 = %2").arg(line->cena, shown), trace);
            }
        }
    }
    if (line->schemeId > 0) {
        formulas.setW(w);
        const QString trimmed = extraFormula.trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String("0")) {
            QString shown;
            w = formulas.value(extraFormula, true, QStringLiteral("«Доп. цена схемы»"), line->name,
                               &shown, traced);
            note(QStringLiteral("доп. цена схемы %1 = %2").arg(extraFormula, shown), trace);
        }
        w *= coefficient;
        note(QStringLiteral("коэффициент цены %1").arg(NumberFormat::formatNumber(coefficient)));
    }
    w = RoundTo(w, rounding);
    note(QStringLiteral("округление до %1: %2").arg(rounding).arg(NumberFormat::formatNumber(w)));

    execBound(
        db,
        QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=:pCena, summa=:pSumma WHERE "
                       "ID=:pLine;"),
        {param(":pCena", w), param(":pSumma", w * line->quantity), param(":pLine", in.lineId)});
    if (lineWrites)
        lineWrites->commit();
    if (x) {
        x->itemPrice = w;
        x->lineSum = w * line->quantity;
    }
    outcome.status = LineCalcOutcome::Calculated;
    return outcome;
}

} // namespace vorlan
