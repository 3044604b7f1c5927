// The restrictions of the catalogue on the order's lines in the editor: the check before a
// command writes, the question whether to write against a rule, and the marks of the lines grid.
// What a line breaks and the override it keeps are the restriction checks' (LineChecks).
#include "order/OrderEditor.h"

#include "order/LineChecks.h"

namespace vorlan {

namespace {

const QString kOverrideQuestion = QStringLiteral("Записать, несмотря на ограничение?");

} // namespace

std::optional<RestrictionDecision>
OrderEditor::confirmRestrictions(qint64 line, const std::function<qint64()> &apply)
{
    QList<RestrictionViolation> violations;
    QString before;
    {
        Transaction trial(m_db); // rolled back: the check writes nothing
        const qint64 checked = apply();
        if (checked < 1)
            return RestrictionDecision{};
        LineChecks checks(m_services);
        before = line > 0 ? checks.storedOverride(line) : QString();
        violations = checks.checkChanged(calcInput(checked, schemeRecalcMarked(checked)),
                                         !m_header.autoCalc);
    }
    return decideRestrictions(violations, before);
}

std::optional<RestrictionDecision>
OrderEditor::decideRestrictions(const QList<RestrictionViolation> &violations,
                                const QString &before)
{
    RestrictionDecision decision;
    decision.override = overrideText(violations);
    const LineRestrictionCheck check = LineChecks::markOf(violations, before);
    if (!check.violates())
        return decision;
    if (!m_prompter.confirm(check.violations.join(QLatin1Char('\r')) + QStringLiteral("\r\r")
                            + kOverrideQuestion))
        return std::nullopt;
    decision.confirmed = check.violations;
    return decision;
}

void OrderEditor::recordOverride(qint64 line, const RestrictionDecision &decision)
{
    LineChecks(m_services).recordOverride(line, decision, m_header.numDoc);
}

void OrderEditor::checkStoredLine(qint64 line)
{
    if (line < 1)
        return;
    const LineRestrictionCheck check = LineChecks(m_services).checkStored(line);
    // A line that keeps every rule and accepted none needs no entry.
    if (check.violates() || check.hasOverride())
        m_lineChecks.insert(line, check);
    else
        m_lineChecks.remove(line);
}

void OrderEditor::checkLines()
{
    m_lineChecks.clear();
    if (m_orderId < 1 || m_lines.isEmpty())
        return;
    OrderCheckScope scope;
    scope.order = calcInput(0, true);
    scope.calculationOff = m_header.autoCalc;
    scope.keepGoods = editable();
    m_lineChecks = LineChecks(m_services).checkOrder(scope, m_lines);
}

int OrderEditor::restrictionMark(int row) const
{
    if (row < 0 || row >= m_lines.count())
        return 0;
    const LineRestrictionCheck check = lineCheck(m_lines.id(row));
    return check.violates() ? 1 : check.hasOverride() ? 2 : 0;
}

QString OrderEditor::restrictionHint(int row) const
{
    if (row < 0 || row >= m_lines.count())
        return {};
    const LineRestrictionCheck check = lineCheck(m_lines.id(row));
    QStringList parts;
    if (check.violates())
        parts << QStringLiteral("Нарушены ограничения:\n")
                     + check.violations.join(QLatin1Char('\n'));
    if (check.hasOverride())
        parts << QStringLiteral("Записано вопреки ограничению:\n")
                     + check.overridden.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace vorlan
