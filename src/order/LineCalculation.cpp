#include "order/LineCalculation.h"

#include "calc/Composition.h"
#include "calc/DbLookupTables.h"
#include "calc/LineVarsDV.h"
#include "data/DataServices.h"
#include "platform/NumberFormat.h"
#include "platform/RowList.h"
#include "schemes/SchemeServices.h"

namespace vorlan {

namespace {

constexpr int kCalculated = 0;
constexpr int kFromScheme = 1;

SqlParam param(const char *name, const QVariant &value)
{
    return {QString::fromLatin1(name), value};
}

void execBound(Connection &db, const QString &sql, const SqlParams &params)
{
    Query q = db.query(sql);
    q.bindAll(params);
    q.exec();
    q.finish();
}

struct LineRow
{
    qint64 productId = 0;
    double width = 0, height = 0, quantity = 0;
    qint64 schemeId = 0;
    int flAuto = 0;
    QString name;
};

std::optional<LineRow> readLine(Connection &db, qint64 lineId)
{
    Query q = db.query(QStringLiteral(
        "SELECT T1.id_product, T1.a_param, T1.b_param, T1.kolvo, T1.id_schema, T1.fl_auto, "
        "CASE WHEN T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod END FROM "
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
                 QString *shown = nullptr) const
    {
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
        const QString answer = calc.Calculate();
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
{
}

LineCalcOutcome LineCalculation::run(const LineCalcInput &in)
{
    Connection &db = m_services.connection();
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

    execBound(db,
              QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=0) AND "
                             "(id_poduct_str=:pLine));"),
              lineParam);

    const CompositionRows composition = LoadComposition(db, line->productId);
    if (composition.isEmpty()) {
        outcome.status = LineCalcOutcome::NoComposition;
        if (x)
            x->skipped = QStringLiteral("у изделия нет списка материалов");
        return outcome;
    }

    DbLookupTables tables(db);
    CompositionInput input;
    input.width = line->width;
    input.height = line->height;
    input.varsDV = varsDV;
    input.tables = &tables;
    const CompositionResult result = EvaluateComposition(composition, input);
    const int bad = result.firstNotANumber();
    if (bad >= 0)
        throw LineCalcError(
            QStringLiteral("Строка \"%1\": количество \"%2\" в строке %3 состава изделия не "
                           "является числом.")
                .arg(line->name, composition.at(bad).kolvoSTR)
                .arg(composition.at(bad).numPP));

    {
        Query ins = db.query(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, kolvo, type_calc) "
            "VALUES (:pDoc, :pTovar, :pLine, :pKolvo, :pType);"));
        TVarArray lettersSoFar;
        for (int i = 0; i < composition.size(); ++i) {
            const CompositionRow &row = composition.at(i);
            const CompositionValue &value = result.rows.at(i);
            const double kolvo = value.V * line->quantity;
            if (value.V != 0) {
                ins.bindInt(QStringLiteral(":pDoc"), in.orderId)
                    .bindInt(QStringLiteral(":pTovar"), row.idTovar)
                    .bindInt(QStringLiteral(":pLine"), in.lineId)
                    .bindDouble(QStringLiteral(":pKolvo"), kolvo)
                    .bindInt(QStringLiteral(":pType"), kCalculated);
                ins.exec();
            }
            if (!x)
                continue;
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
                for (const TVar &l : lettersSoFar)
                    step.variables.append({l.Name, l.Value});
                step.answer = value.answer;
                step.failed = value.status == CompositionStatus::FormulaFailed;
                if (!value.letter.isEmpty())
                    lettersSoFar.append({value.letter, NumberFormat::formatNumber(value.V)});
            }
            step.tochnost
                = row.tochnost ? QString::number(RoundingDigit(*row.tochnost)) : QString();
            step.perItem = value.V;
            step.quantity = value.V != 0 ? kolvo : 0;
            step.letter = value.letter;
            x->composition.append(step);
        }
        ins.finish();
    }

    // The scheme's rows are rebuilt only while the line is marked for it.
    if (line->schemeId > 0 && in.schemeMarked) {
        const std::optional<SchemeMaterials> materials = CalcSchemeMaterials(db, line->schemeId);
        if (materials && !materials->isEmpty()) {
            execBound(db,
                      QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=1) AND "
                                     "(id_poduct_str=:pLine));"),
                      lineParam);
            Query ins = db.query(QStringLiteral(
                "INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, kolvo, type_calc) "
                "VALUES (:pDoc, :pTovar, :pLine, :pKolvo, :pType);"));
            for (const SchemeMaterial &m : *materials) {
                ins.bindInt(QStringLiteral(":pDoc"), in.orderId)
                    .bindInt(QStringLiteral(":pTovar"), m.goodsId)
                    .bindInt(QStringLiteral(":pLine"), in.lineId)
                    .bindDouble(QStringLiteral(":pKolvo"), m.quantity * line->quantity)
                    .bindInt(QStringLiteral(":pType"), kFromScheme);
                ins.exec();
            }
            ins.finish();
            outcome.schemeRowsRebuilt = true;
            if (x)
                x->schemeRowsRebuilt = true;
        }
    }

    // Replacement rows in their order: a later one sees what an earlier one did.
    const RowList replacements
        = loadRows(db,
                   QStringLiteral("SELECT id_mat_old, id_mat_new FROM t_PIn1GzZakTZ WHERE "
                                  "id_Str_Doc_Prod=:pLine ORDER BY ID;"),
                   lineParam);
    for (int r = 0; r < replacements.count(); ++r) {
        const qint64 oldId = replacements.value(r, QStringLiteral("id_mat_old")).toLongLong();
        const qint64 newId = replacements.value(r, QStringLiteral("id_mat_new")).toLongLong();
        Query q = db.query(
            newId >= 1 ? QStringLiteral("UPDATE t_PIn1GzZakTmat SET id_tovar=:pMatNEW WHERE "
                                        "((id_tovar=:pMatOLD) AND (type_calc<=1) AND "
                                        "(id_poduct_str=:pLine));")
                       : QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((id_tovar=:pMatOLD) "
                                        "AND (type_calc<=1) AND (id_poduct_str=:pLine));"));
        if (newId >= 1)
            q.bindInt(QStringLiteral(":pMatNEW"), newId);
        q.bindInt(QStringLiteral(":pMatOLD"), oldId).bindInt(QStringLiteral(":pLine"), in.lineId);
        q.exec();
        if (x)
            x->replacements.append({oldId, newId, int(q.rowsAffected())});
        q.finish();
    }

    // Every row of the line is priced anew, the user's own rows too.
    const RowList rows = loadRows(
        db,
        QStringLiteral("SELECT ID, id_tovar, kolvo, type_calc FROM t_PIn1GzZakTmat WHERE "
                       "id_poduct_str=:pLine ORDER BY ID;"),
        lineParam);
    {
        Query upd = db.query(QStringLiteral(
            "UPDATE t_PIn1GzZakTmat SET cena=:pCenaM, summa=:pSumma WHERE ID=:pIDMatStr;"));
        for (int r = 0; r < rows.count(); ++r) {
            const qint64 goods = rows.value(r, QStringLiteral("id_tovar")).toLongLong();
            const double kolvo = rows.value(r, QStringLiteral("kolvo")).toDouble();
            const double price = m_services.GetPrice(goods, in.priceTypeId, in.date);
            const double summa = RoundTo(kolvo * price, -2);
            upd.bindDouble(QStringLiteral(":pCenaM"), price)
                .bindDouble(QStringLiteral(":pSumma"), summa)
                .bindInt(QStringLiteral(":pIDMatStr"), rows.id(r));
            upd.exec();
            if (!x)
                continue;
            LineExplanation::MaterialStep m;
            m.rowId = rows.id(r);
            m.typeCalc = rows.value(r, QStringLiteral("type_calc")).toInt();
            m.goodsId = goods;
            m.goodsName = goodsName(db, goods);
            for (const LineExplanation::Replacement &rep : x->replacements) {
                if (rep.newGoodsId == goods && rep.rowsChanged > 0 && m.typeCalc <= 1) {
                    m.replacedGoodsId = rep.oldGoodsId;
                    m.replacedGoodsName = goodsName(db, rep.oldGoodsId);
                }
            }
            m.kolvo = kolvo;
            m.price = price;
            m.priceDate = priceDate(db, goods, in.priceTypeId, in.date);
            m.summa = summa;
            x->materials.append(m);
        }
        upd.finish();
    }

    // The price of one item.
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
    PriceFormulas formulas(*line, result.letters);
    double w = 0;
    auto note = [x](const QString &text) {
        if (x)
            x->priceSteps.append(text);
    };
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
        Query q = db.query(QStringLiteral("SELECT u1_z1, u1_usl, u1_z2, u1_cena, fCena, "
                                          "roundCena FROM t_PIn1Product WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), line->productId);
        q.exec();
        QString z1, z2, cena, fCena;
        int usl = -1;
        if (q.next()) {
            z1 = q.toText(0);
            usl = int(q.toInt(1));
            z2 = q.toText(2);
            cena = q.toText(3);
            fCena = q.toText(4);
            rounding = RoundingDigit(int(q.toInt(5)));
        }
        q.finish();
        const QString fCenaTrimmed = fCena.trimmed();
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
            w = formulas.value(fCena, false, QStringLiteral("«Цена»"), line->name, &shown);
            if (x)
                x->priceRule = QStringLiteral("формула цены изделия");
            note(QStringLiteral("цена %1 = %2").arg(fCena, shown));
        }
        formulas.setW(w);
        if (!z1.isEmpty() && !z2.isEmpty() && !cena.isEmpty()) {
            QString shown1, shown2;
            const double v1
                = formulas.value(z1, true, QStringLiteral("«Условие 1»"), line->name, &shown1);
            const double v2
                = formulas.value(z2, true, QStringLiteral("«Условие 2»"), line->name, &shown2);
            const bool holds = comparisonHolds(usl, v1, v2);
            note(QStringLiteral("условие: %1 = %2 %3 %4 = %5: %6")
                     .arg(z1, shown1,
                          usl == 0   ? QStringLiteral("<")
                          : usl == 1 ? QStringLiteral(">")
                          : usl == 2 ? QStringLiteral("=")
                                     : QStringLiteral("?"),
                          z2, shown2,
                          holds ? QStringLiteral("выполнено") : QStringLiteral("не выполнено")));
            if (holds) {
                QString shown;
                w = formulas.value(cena, true, QStringLiteral("«Цена по условию»"), line->name,
                                   &shown);
                formulas.setW(w);
                if (x)
                    x->priceRule = QStringLiteral("цена по условию");
                note(QStringLiteral("цена по условию %1 = %2").arg(cena, shown));
            }
        }
    }
    if (line->schemeId > 0) {
        formulas.setW(w);
        const QString trimmed = extraFormula.trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String("0")) {
            QString shown;
            w = formulas.value(extraFormula, true, QStringLiteral("«Доп. цена схемы»"), line->name,
                               &shown);
            note(QStringLiteral("доп. цена схемы %1 = %2").arg(extraFormula, shown));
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
    if (x) {
        x->itemPrice = w;
        x->lineSum = w * line->quantity;
    }
    outcome.status = LineCalcOutcome::Calculated;
    return outcome;
}

} // namespace vorlan
