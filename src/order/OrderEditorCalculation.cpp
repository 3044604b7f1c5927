// Working out the materials and prices of the order's lines in the editor: which lines, when,
// with what question, and the follow-up of each line's calculation (LineCalculation).
#include "order/OrderEditor.h"

#include "order/LineCalculation.h"
#include "order/LineChecks.h"
#include "order/LineWork.h"
#include "platform/PlannerStatistics.h"

namespace vorlan {

namespace {
// The order's own action code: its saves and its recalculations.
constexpr int kActionRecalculated = 350;
// A recalculation of at least this many lines gathers the planner's statistics afresh.
constexpr int kLinesWorthNewStatistics = 50;
} // namespace

void OrderEditor::calculateCurrentLine()
{
    if (currentLineId() < 1)
        return;
    if (m_header.autoCalc) {
        // The line changes without a calculation: the goods its restriction marks read are
        // worked out anew when next needed.
        LineChecks(m_services).forgetGoods(currentLineId());
        return;
    }
    calculateLine(currentLineId(), nullptr);
}

LineCalcInput OrderEditor::calcInput(qint64 line, bool schemeMarked) const
{
    return lineCalcInput(m_orderId, line, m_header.idTypeCena, m_header.dtDoc, schemeMarked);
}

void OrderEditor::calculateLine(qint64 line, LineExplanation *explanation, bool totals,
                                linecalc::LineCalcCache *cache)
{
    // A line is rebuilt whole or not at all. A value it cannot take leaves it as it was (the
    // calculation writes nothing then); a database failure ends the command that runs it, or
    // this transaction when it runs on its own.
    std::optional<OrderWrite> tx;
    if (m_db.transactionDepth() == 0)
        tx.emplace(*this);
    LineCalculation calculation(m_services, explanation);
    calculation.setCache(cache);
    const LineCalcOutcome outcome = calculation.run(calcInput(line, schemeRecalcMarked(line)));
    if (tx)
        tx->commit();
    lineCalculated(line, outcome, totals);
}

void OrderEditor::lineCalculated(qint64 line, const LineCalcOutcome &outcome, bool totals)
{
    switch (outcome.status) {
    case LineCalcOutcome::Skipped:
        return;
    case LineCalcOutcome::ZeroQuantity:
        if (outcome.hadRows) {
            if (totals)
                recomputeTotal();
            markSchemeRecalc(line);
        }
        return;
    case LineCalcOutcome::NoComposition:
        m_prompter.info(QStringLiteral("Нет списка материалов на изготовление изделия:\r")
                        + outcome.lineName);
        break;
    case LineCalcOutcome::Calculated:
        if (outcome.schemeRowsRebuilt)
            unmarkSchemeRecalc(line);
        if (totals)
            recomputeTotal();
        break;
    }
    setSaved(false);
}

OrderChanges OrderEditor::calcCommand(const std::function<OrderChanges()> &command)
{
    try {
        return command();
    } catch (const LineCalcError &e) {
        m_prompter.error(e.text());
        return ChangedNothing;
    }
}

OrderChanges OrderEditor::askRecalcAll()
{
    if (!editable() || m_orderId < 1)
        return ChangedNothing;
    if (!m_prompter.confirm(QStringLiteral("Пересчитать всю таблицу изделий?"))
        || m_lines.isEmpty())
        return ChangedNothing;
    OrderChanges changes = recalcAll();
    // The sale document was written from the lines as they were: the user says whether it
    // follows them now.
    if (changes != ChangedNothing)
        changes |= refreshOutOfDateSaleDocument();
    return changes;
}

OrderChanges OrderEditor::recalcAll()
{
    if (!editable() || m_orderId < 1 || m_lines.isEmpty())
        return ChangedNothing;
    m_header.autoCalc = false;
    QStringList failures;
    bool cancelled = false;
    {
        // One command: another desk sees the order before or after, never half recalculated.
        OrderWrite tx(*this);
        // The prices and compositions are the same for every line of the order in it.
        linecalc::LineCalcCache cache;
        const int total = m_lines.count();
        for (int row = 0; row < total; ++row) {
            if (m_progress && !m_progress(row, total)) {
                cancelled = true;
                break;
            }
            m_lineRow = row;
            markSchemeRecalc(currentLineId());
            try {
                // The total is worked out once, at the end.
                calculateLine(currentLineId(), nullptr, false, &cache);
            } catch (const LineCalcError &e) {
                failures.append(e.text());
            }
        }
        if (!cancelled) {
            if (m_progress)
                m_progress(total, total);
            // Prices changed by a recalculation are on record, as a save of the order is.
            m_services.LogUserAction(
                kActionRecalculated, m_storedNumber,
                QStringLiteral("Документ Заказ Продукции №%1 от %2 пересчитан")
                    .arg(m_storedNumber)
                    .arg(m_header.dtDoc.date().toString(QStringLiteral("dd.MM.yyyy"))),
                QString());
            tx.commit();
        }
    }
    // Many material rows written at once: the statements that follow, on this desk and on the
    // next, are planned on statistics that know them.
    if (!cancelled && m_lines.count() >= kLinesWorthNewStatistics)
        refreshPlannerStatistics(m_db);
    refreshLines();
    m_lineRow = m_lines.count() - 1;
    m_schemeRecalcLines.clear();
    // Every line keeps the goods its calculation made: the marks are read from them.
    checkLines();
    refreshMaterials();
    recomputeTotal();
    if (!failures.isEmpty())
        m_prompter.error(failures.join(QLatin1Char('\r')));
    return ChangedHeader | ChangedLines | ChangedMaterials | ChangedTotals;
}

OrderChanges OrderEditor::recalcLine(qint64 line)
{
    const int row = m_lines.rowOfId(line);
    if (!editable() || m_orderId < 1 || row < 0)
        return ChangedNothing;
    const OrderChanges moved = setCurrentLine(row);
    return moved | calcCommand([&] {
               OrderWrite tx(*this);
               calculateCurrentLine();
               tx.commit();
               return afterLineChange(ChangedMaterials | ChangedTotals);
           });
}

std::optional<LineExplanation> OrderEditor::explainLine(qint64 line)
{
    if (m_orderId < 1 || m_lines.rowOfId(line) < 0)
        return std::nullopt;
    // The explanation is the calculation itself, run and rolled back: what it would write is
    // what it tells.
    LineExplanation explanation;
    Transaction tx(m_db);
    LineCalculation(m_services, &explanation).run(calcInput(line, schemeRecalcMarked(line)));
    return explanation; // the transaction rolls back
}

} // namespace vorlan
