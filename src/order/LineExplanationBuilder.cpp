/*
 * Fills a LineExplanation in two calls: explainLine from the LineWork worked out in memory, and
 * explainMaterials from the material rows as they stand in the database after the write.
 * explainMaterials reads x.replacements, so explainLine has to run first on the same record. Goods
 * names and price dates are read with one query per row.
 */
#include "order/LineExplanationBuilder.h"
#include "order/LineWork.h"
#include "order/OrderSql.h"

#include "platform/NumberFormat.h"
#include "platform/RowList.h"

namespace vorlan::linecalc {

namespace {

// A goods ID with no row gives an empty name.
QString goodsName(Connection &db, qint64 goodsId)
{
    Query q = db.query(QStringLiteral("SELECT name FROM tTovar WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), goodsId);
    q.exec();
    const QString name = q.next() ? q.toText(0) : QString();
    q.finish();
    return name;
}

// Only the first row is read: the latest DateSet at or before `when` for that goods item and price
// type. No such price gives an invalid QDateTime.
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

// work.result.rows is read by the same index as composition, so it has to hold a value for each
// composition row.
void explainComposition(Connection &db, const LineWork &work, LineExplanation &x)
{
    const LineRow &line = *work.line;
    const CompositionRows &composition = work.composition;
    for (int i = 0; i < composition.size(); ++i) {
        const CompositionRow &row = composition.at(i);
        const CompositionValue &value = work.result.rows.at(i);
        LineExplanation::CompositionStep step;
        step.numPP = row.numPP;
        step.goodsId = row.idTovar;
        step.goodsName = goodsName(db, row.idTovar);
        step.kolvoSTR = row.kolvoSTR;
        step.formula = value.formula;
        if (value.formula) {
            // The size variables are given as formatted text. For example, width 1.2 and height
            // 0.5 give a=1.2, b=0.5 and s=0.6.
            step.variables
                = {{QStringLiteral("a"), NumberFormat::formatNumber(line.width)},
                   {QStringLiteral("b"), NumberFormat::formatNumber(line.height)},
                   {QStringLiteral("s"), NumberFormat::formatNumber(line.height * line.width)}};
            // Properties are named by their position, and empty ones are left out. A row with only
            // p2 set shows a single variable "p2".
            const QString props[] = {row.p1, row.p2, row.p3};
            for (int p = 0; p < 3; ++p) {
                if (!props[p].isEmpty())
                    step.variables.append({QStringLiteral("p%1").arg(p + 1), props[p]});
            }
            // Letters of earlier rows come in row order with the value each row came to. A letter
            // defined by two rows shows twice.
            for (int earlier = 0; earlier < i; ++earlier) {
                const CompositionValue &e = work.result.rows.at(earlier);
                if (!e.letter.isEmpty())
                    step.variables.append({e.letter, NumberFormat::formatNumber(e.V)});
            }
            step.answer = value.answer;
            step.failed = value.status == CompositionStatus::FormulaFailed;
            // There may be fewer traces than rows; a row past their end gets no trace.
            if (std::size_t(i) < work.traces.size())
                step.trace = work.traces[std::size_t(i)].lines();
        }
        // No rounding digit leaves the text empty.
        step.tochnost = row.tochnost ? QString::number(RoundingDigit(*row.tochnost)) : QString();
        step.perItem = value.V;
        // For example, 2.5 per item on a line of quantity 4 gives 10. A per-item value of 0 gives
        // 0 whatever the quantity.
        step.quantity = value.V != 0 ? value.V * line.quantity : 0;
        step.letter = value.letter;
        x.composition.append(step);
    }
    // How each condition variable came out, once for each way it did, with the rows that read
    // it so.
    QStringList ways;
    // readBy[k] holds the rows that read ways[k]; the two lists grow together.
    QList<QStringList> readBy;
    // The loop stops at the shorter of the composition and the traces.
    for (int i = 0; i < composition.size() && std::size_t(i) < work.traces.size(); ++i) {
        for (const QString &way : work.traces[std::size_t(i)].variables()) {
            // Identical texts are merged, keeping the order in which they were first met.
            qsizetype k = ways.indexOf(way);
            if (k < 0) {
                ways << way;
                readBy << QStringList();
                k = ways.size() - 1;
            }
            // A row reading the same variable several times is named once.
            const QString numPP = QString::number(composition.at(i).numPP);
            if (!readBy[k].contains(numPP))
                readBy[k] << numPP;
        }
    }
    // For example, a way read by rows 2 and 5 becomes its text followed by " (строки состава 2,
    // 5)".
    for (qsizetype k = 0; k < ways.size(); ++k)
        x.conditionTrace << ways.at(k)
                                + QStringLiteral(" (строки состава %1)")
                                      .arg(readBy.at(k).join(QStringLiteral(", ")));
}

} // namespace

void explainLine(Connection &db, const LineCalcInput &in, const LineWork &work, LineExplanation &x)
{
    // These two are set even when the line is not found, so the explanation still names what was
    // asked for.
    x.lineId = in.lineId;
    x.priceTypeId = in.priceTypeId;
    if (!work.line) {
        x.skipped = QStringLiteral("строки нет в заказе");
        return;
    }
    const LineRow &line = *work.line;
    x.productId = line.productId;
    x.lineName = line.name;
    x.width = line.width;
    x.height = line.height;
    x.quantity = line.quantity;
    x.schemeId = line.schemeId;
    // Skipped and ZeroQuantity stop before the condition variables. NoComposition lists them and
    // then stops.
    switch (work.status) {
    case LineCalcOutcome::Skipped:
        x.skipped = QStringLiteral("строка изменена вручную и не рассчитывается");
        return;
    case LineCalcOutcome::ZeroQuantity:
        x.skipped = QStringLiteral("количество 0: материалы строки удалены, цена 0");
        return;
    case LineCalcOutcome::NoComposition:
    case LineCalcOutcome::Calculated:
        break;
    }
    // A variable with a table gets the table ID and its condition appended to its formula.
    for (const TVarDV &v : work.varsDV)
        x.conditionVariables.append(
            {v.Name,
             v.Formula
                 + (v.IdTab > 0 ? QStringLiteral(" (таблица %1, %2)").arg(v.IdTab).arg(v.Usl)
                                : QString())});
    if (work.status == LineCalcOutcome::NoComposition) {
        x.skipped = QStringLiteral("у изделия нет списка материалов");
        return;
    }
    x.schemeRowsRebuilt = work.schemeRebuilt;
    explainComposition(db, work, x);
    for (const AppliedReplacement &r : work.replacements)
        x.replacements.append({r.oldGoods, r.newGoods, r.rowsChanged});
}

// Reports what is stored, so it is meant for after the write; the prices come from the rows, while
// the price date is looked up anew.
void explainMaterials(Connection &db, const LineCalcInput &in, LineExplanation &x)
{
    const RowList rows
        = loadRows(db,
                   QStringLiteral("SELECT ID, id_tovar, kolvo, type_calc, cena, summa FROM "
                                  "t_PIn1GzZakTmat WHERE id_poduct_str=:pLine ORDER BY ID;"),
                   {ordersql::id(":pLine", in.lineId)});
    for (int r = 0; r < rows.count(); ++r) {
        LineExplanation::MaterialStep m;
        m.rowId = rows.id(r);
        m.typeCalc = rows.value(r, QStringLiteral("type_calc")).toInt();
        m.goodsId = rows.value(r, QStringLiteral("id_tovar")).toLongLong();
        m.goodsName = goodsName(db, m.goodsId);
        for (const LineExplanation::Replacement &rep : x.replacements) {
            // Only rows with a type_calc of 1 or less are matched to a replacement that changed
            // rows. When several replacements lead to the same goods item, the last one in the
            // list wins.
            if (rep.newGoodsId == m.goodsId && rep.rowsChanged > 0 && m.typeCalc <= 1) {
                m.replacedGoodsId = rep.oldGoodsId;
                m.replacedGoodsName = goodsName(db, rep.oldGoodsId);
            }
        }
        m.kolvo = rows.value(r, QStringLiteral("kolvo")).toDouble();
        m.price = rows.value(r, QStringLiteral("cena")).toDouble();
        // The date is looked up for the order's price type and date, separately from the price
        // stored on the row.
        m.priceDate = priceDate(db, m.goodsId, in.priceTypeId, in.date);
        m.summa = rows.value(r, QStringLiteral("summa")).toDouble();
        x.materials.append(m);
    }
}

} // namespace vorlan::linecalc
