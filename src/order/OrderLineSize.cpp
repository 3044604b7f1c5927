// A width or a height typed into an order line. The line is worked out once with the typed
// value, in memory: the restriction check reads the goods it would consume from that, and the
// command writes it, the size with the line's price in one statement. Nothing is written when
// the user declines a rule the value breaks.
#include "order/OrderDocument.h"

#include "order/LineRestrictionFacts.h"
#include "order/LineRowsWriter.h"
#include "order/LineWork.h"

namespace vorlan {

OrderChanges OrderDocument::commitLineSize(qint64 line, LineColumn column, double value)
{
    linecalc::LineWorkOptions typed;
    if (column == LineColumn::Width)
        typed.width = value;
    else
        typed.height = value;
    const LineCalcInput input = calcInput(line, schemaRecalcMarked(line));
    std::optional<linecalc::LineWork> work;
    QString failure; // a value the calculation cannot take: the command stops at it
    if (!m_header.autoCalc) {
        try {
            work = LineCalculation(m_services).workOut(input, typed);
        } catch (const LineCalcError &e) {
            failure = e.text();
        }
    }

    const std::optional<StoredLineRules> rules = readLineRules(m_db, line);
    const QString before = rules ? rules->override : QString();
    QList<RestrictionViolation> violations;
    if (rules && rules->mayBreak) {
        LineFacts facts;
        facts.productId = rules->productId;
        facts.a = typed.width.value_or(rules->a);
        facts.b = typed.height.value_or(rules->b);
        facts.values = lineValues(m_db, line);
        if (rules->needsGoods && facts.a > 0 && facts.b > 0) {
            std::optional<QList<qint64>> goods;
            if (work)
                goods = goodsAfterCalculation(m_services, input, *work);
            facts.goods = goods ? *goods : lineRowGoods(m_db, line);
        }
        violations = RestrictionChecker(m_db).check(facts);
    }
    const std::optional<RestrictionDecision> decision = decideRestrictions(violations, before);
    if (!decision)
        return ChangedNothing;

    return calcCommand([&]() -> OrderChanges {
        OrderWrite tx(*this);
        if (!failure.isEmpty())
            throw LineCalcError(failure);
        if (work) {
            lineCalculated(line, LineCalculation(m_services).write(input, *work, typed), true);
        } else {
            // The calculation is off: the size alone; the goods the line's marks read are
            // worked out when it is next calculated.
            linecalc::LineRowsWriter::LineFields fields;
            fields.width = typed.width;
            fields.height = typed.height;
            fields.goodsUnknown = true;
            linecalc::LineRowsWriter(m_db, m_idDoc, line, false).writeLine(fields);
        }
        if (decision->override != before || !decision->confirmed.isEmpty())
            recordOverride(line, *decision);
        tx.commit();
        // A line no rule concerns keeps none after the write either: its mark is its override.
        std::optional<LineRestrictionCheck> check;
        if (rules && !rules->mayBreak) {
            check.emplace();
            check->overridden = overrideMessages(decision->override);
        }
        return afterOneLineChange(line, ChangedHeader | ChangedMaterials | ChangedTotals, check);
    });
}

} // namespace vorlan
