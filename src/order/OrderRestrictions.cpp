// The restrictions of the catalogue on the order's lines: the check before a command writes,
// the question whether to write against a rule, the override kept on the line and the marks of
// the lines grid.
#include "order/OrderDocument.h"
#include "order/OrderSql.h"

#include "order/LineCalculation.h"
#include "order/LineRestrictionFacts.h"
#include "order/LineWork.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

namespace {

const QString kOverrideQuestion = QStringLiteral("Записать, несмотря на ограничение?");

// The line as it is stored: its product and size, its chosen values and the goods of its
// material rows.
LineFacts storedLineFacts(Connection &db, qint64 line)
{
    LineFacts facts;
    const SqlParams p{id(":pL", line)};
    {
        Query q = db.query(QStringLiteral(
            "SELECT id_product, a_param, b_param FROM t_PIn1GzZakTpro WHERE ID=:pL;"));
        q.bindAll(p);
        q.exec();
        if (q.next()) {
            facts.productId = q.toInt(0);
            facts.a = q.toDouble(1);
            facts.b = q.toDouble(2);
        }
        q.finish();
    }
    {
        Query q = db.query(QStringLiteral(
            "SELECT id_DU_Znach FROM t_PIn1DUDoc WHERE id_str_prod=:pL ORDER BY ID;"));
        q.bindAll(p);
        q.exec();
        while (q.next())
            facts.values << q.toInt(0);
        q.finish();
    }
    {
        Query q = db.query(QStringLiteral(
            "SELECT id_tovar FROM t_PIn1GzZakTmat WHERE id_poduct_str=:pL ORDER BY ID;"));
        q.bindAll(p);
        q.exec();
        while (q.next())
            facts.goods << q.toInt(0);
        q.finish();
    }
    return facts;
}

QString storedOverride(Connection &db, qint64 line)
{
    Query q = db.query(QStringLiteral("SELECT ogr_otmena FROM t_PIn1GzZakTpro WHERE ID=:pL;"));
    q.bindAll({id(":pL", line)});
    q.exec();
    const QString text = q.next() ? q.toText(0) : QString();
    q.finish();
    return text;
}

QStringList messagesOf(const QList<RestrictionViolation> &violations)
{
    QStringList out;
    for (const RestrictionViolation &v : violations)
        out << v.message;
    return out;
}

LineRestrictionCheck checkOf(const QList<RestrictionViolation> &violations, const QString &override)
{
    LineRestrictionCheck check;
    check.overridden = overrideMessages(override);
    for (const QString &m : messagesOf(violations)) {
        if (!check.overridden.contains(m))
            check.violations << m;
    }
    return check;
}

} // namespace

// The materials the calculation would write for the line, in the caller's transaction: a line
// whose quantity is still 0 is calculated for one item, so that the goods it will consume are
// known before its quantity is typed.
static void calculateForCheck(DataServices &services, Connection &db, const LineCalcInput &input)
{
    execBound(db,
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=1 WHERE ((ID=:pL) AND ((kolvo IS "
                             "NULL) OR (kolvo=0)));"),
              {id(":pL", input.lineId)});
    try {
        LineCalculation(services).run(input);
    } catch (const LineCalcError &) {
        // A value the calculation cannot take leaves the rows the line has.
    }
}

std::optional<RestrictionDecision>
OrderDocument::confirmRestrictions(qint64 line, const std::function<qint64()> &apply)
{
    QList<RestrictionViolation> violations;
    QString before;
    {
        Transaction trial(m_db); // rolled back: the check writes nothing
        const qint64 checked = apply();
        if (checked < 1)
            return RestrictionDecision{};
        before = line > 0 ? storedOverride(m_db, line) : QString();
        if (!m_header.autoCalc)
            calculateForCheck(m_services, m_db, calcInput(checked, schemaRecalcMarked(checked)));
        violations = RestrictionChecker(m_db).check(storedLineFacts(m_db, checked));
    }
    return decideRestrictions(violations, before);
}

std::optional<RestrictionDecision>
OrderDocument::decideRestrictions(const QList<RestrictionViolation> &violations,
                                  const QString &before)
{
    RestrictionDecision decision;
    decision.override = overrideText(violations);
    const LineRestrictionCheck check = checkOf(violations, before);
    if (!check.violates())
        return decision;
    if (!m_prompter.confirm(check.violations.join(QLatin1Char('\r')) + QStringLiteral("\r\r")
                            + kOverrideQuestion))
        return std::nullopt;
    decision.confirmed = check.violations;
    return decision;
}

void OrderDocument::recordOverride(qint64 line, const RestrictionDecision &decision)
{
    if (line < 1)
        return;
    if (decision.override != storedOverride(m_db, line))
        execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_otmena=:pOgr WHERE ID=:pL;"),
                  {{QStringLiteral(":pOgr"), decision.override.isEmpty()
                                                 ? QVariant(QMetaType::fromType<QString>())
                                                 : QVariant(decision.override)},
                   id(":pL", line)});
    if (!decision.confirmed.isEmpty())
        m_services.LogUserAction(kActionRestrictionOverride, m_header.numDoc.toLongLong(),
                                 QStringLiteral("Документ Заказ Продукции №%1: строка записана "
                                                "вопреки ограничению")
                                     .arg(m_header.numDoc),
                                 decision.confirmed.join(QStringLiteral("; ")));
}

void OrderDocument::checkStoredLine(qint64 line)
{
    if (line < 1)
        return;
    const std::optional<StoredLineRules> rules = readLineRules(m_db, line);
    const LineRestrictionCheck check
        = !rules             ? LineRestrictionCheck()
          : !rules->mayBreak ? checkOf({}, rules->override)
                             : checkOf(RestrictionChecker(m_db).check(storedLineFacts(m_db, line)),
                                       rules->override);
    // A line that keeps every rule and accepted none needs no entry.
    if (check.violates() || check.hasOverride())
        m_lineChecks.insert(line, check);
    else
        m_lineChecks.remove(line);
}

void OrderDocument::checkLines()
{
    m_lineChecks.clear();
    if (m_idDoc < 1 || m_lines.isEmpty())
        return;
    // Only the lines a rule could concern are read: the others break none, and their override
    // is with the lines read.
    const QHash<qint64, StoredLineRules> stored = readOrderLineRules(m_db, m_idDoc);
    // The values and the user's own rows are read for the whole order, when a line needs them.
    std::optional<QHash<qint64, QList<qint64>>> values, ownRows;
    RestrictionChecker checker(m_db);
    const int idColumn = m_lines.fieldIndex(QStringLiteral("ID"));
    const int overrideColumn = m_lines.fieldIndex(QStringLiteral("ogr_otmena"));
    for (const QVariantList &row : std::as_const(m_lines.rows)) {
        const qint64 line = row.value(idColumn).toLongLong();
        const auto found = stored.constFind(line);
        if (found == stored.cend()) {
            const QVariant override = row.value(overrideColumn);
            if (!override.isNull() && !override.toString().isEmpty())
                m_lineChecks.insert(line, checkOf({}, override.toString()));
            continue;
        }
        const StoredLineRules &rules = *found;
        LineFacts facts;
        facts.productId = rules.productId;
        facts.a = rules.a;
        facts.b = rules.b;
        if (!values)
            values = orderLineValues(m_db, m_idDoc);
        facts.values = values->value(line);
        // The piece width is checked against the goods of the line as a recalculation would
        // leave it ("Пересчитать все изделия"): the rows its last calculation made, kept with
        // it, and the user's own rows.
        if (rules.needsGoods && rules.a > 0 && rules.b > 0) {
            if (rules.calculatedGoods && !m_header.autoCalc && !m_db.isReadOnly()
                && rules.flAuto < 1) {
                if (!ownRows)
                    ownRows = orderOwnRowGoods(m_db, m_idDoc);
                facts.goods = ownRows->value(line) + *rules.calculatedGoods;
            } else {
                facts.goods = goodsForCheck(line, rules);
            }
        }
        const LineRestrictionCheck check = checkOf(checker.check(facts), rules.override);
        if (check.violates() || check.hasOverride())
            m_lineChecks.insert(line, check);
    }
}

QList<qint64> OrderDocument::goodsForCheck(qint64 line, const StoredLineRules &rules)
{
    // A connection that writes nothing, an order whose calculation is off and a manual line are
    // checked with the rows they have.
    if (m_header.autoCalc || m_db.isReadOnly() || rules.flAuto >= 1)
        return lineRowGoods(m_db, line);
    // The goods are not kept yet (a line of an older order, or one changed while the
    // calculation was off): worked out once, nothing of the line written but what it keeps.
    const LineCalcInput input = calcInput(line, true);
    std::optional<QList<qint64>> goods;
    linecalc::LineWork work;
    try {
        linecalc::LineWorkOptions options;
        options.priceRows = false;
        work = LineCalculation(m_services).workOut(input, options);
        goods = goodsAfterCalculation(m_services, input, work);
    } catch (const LineCalcError &) {
        // A value the calculation cannot take leaves the rows the line has.
    }
    if (!goods)
        return lineRowGoods(m_db, line);
    // Kept by the desk that holds the order, as a statement of its own: a write that fails
    // (another desk writing just then) leaves them to be worked out at the next opening.
    if (editable() && m_db.transactionDepth() == 0) {
        try {
            execBound(m_db,
                      QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_tovar=:pGoods WHERE ID=:pL;"),
                      {{QStringLiteral(":pGoods"), linecalc::goodsListText(work.calculatedGoods())},
                       id(":pL", line)});
        } catch (const DbError &) {
        }
    }
    return *goods;
}

int OrderDocument::restrictionMark(int row) const
{
    if (row < 0 || row >= m_lines.count())
        return 0;
    const LineRestrictionCheck check = lineCheck(m_lines.id(row));
    return check.violates() ? 1 : check.hasOverride() ? 2 : 0;
}

QString OrderDocument::restrictionHint(int row) const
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
