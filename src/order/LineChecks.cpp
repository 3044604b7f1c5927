#include "order/LineChecks.h"

#include "order/LineWork.h"
#include "order/OrderEditor.h"
#include "order/OrderSql.h"

#include "data/DataServices.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

LineChecks::LineChecks(DataServices &services)
    : m_services(services)
    , m_db(services.connection())
{
}

LineRestrictionCheck LineChecks::markOf(const QList<RestrictionViolation> &violations,
                                        const QString &override)
{
    LineRestrictionCheck check;
    check.overridden = overrideMessages(override);
    for (const RestrictionViolation &v : violations) {
        if (!check.overridden.contains(v.message))
            check.violations << v.message;
    }
    return check;
}

LineFacts LineChecks::storedFacts(qint64 lineId)
{
    // The line as it is stored: its product and size, its chosen values and the goods of its
    // material rows.
    LineFacts facts;
    {
        Query q = m_db.query(QStringLiteral(
            "SELECT id_product, a_param, b_param FROM t_PIn1GzZakTpro WHERE ID=:pL;"));
        q.bindAll({id(":pL", lineId)});
        q.exec();
        if (q.next()) {
            facts.productId = q.toInt(0);
            facts.a = q.toDouble(1);
            facts.b = q.toDouble(2);
        }
        q.finish();
    }
    facts.values = lineValues(m_db, lineId);
    facts.goods = lineRowGoods(m_db, lineId);
    return facts;
}

QString LineChecks::storedOverride(qint64 lineId)
{
    Query q = m_db.query(QStringLiteral("SELECT ogr_otmena FROM t_PIn1GzZakTpro WHERE ID=:pL;"));
    q.bindAll({id(":pL", lineId)});
    q.exec();
    const QString text = q.next() ? q.toText(0) : QString();
    q.finish();
    return text;
}

QList<RestrictionViolation> LineChecks::checkChanged(const LineCalcInput &input, bool calculate)
{
    if (calculate) {
        // A line whose quantity is still 0 is calculated for one item.
        execBound(m_db,
                  QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=1 WHERE ((ID=:pL) AND ((kolvo "
                                 "IS NULL) OR (kolvo=0)));"),
                  {id(":pL", input.lineId)});
        try {
            LineCalculation(m_services).run(input);
        } catch (const LineCalcError &) {
            // A value the calculation cannot take leaves the rows the line has.
        }
    }
    return RestrictionChecker(m_db).check(storedFacts(input.lineId));
}

LineSizeCheck LineChecks::checkSize(const LineCalcInput &input,
                                    const linecalc::LineWorkOptions &typed,
                                    const linecalc::LineWork *work)
{
    LineSizeCheck out;
    out.rules = readLineRules(m_db, input.lineId);
    if (!out.rules || !out.rules->mayBreak)
        return out;
    const StoredLineRules &rules = *out.rules;
    LineFacts facts;
    facts.productId = rules.productId;
    facts.a = typed.width.value_or(rules.a);
    facts.b = typed.height.value_or(rules.b);
    facts.values = lineValues(m_db, input.lineId);
    if (rules.needsGoods && facts.a > 0 && facts.b > 0) {
        std::optional<QList<qint64>> goods;
        if (work)
            goods = goodsAfterCalculation(m_services, input, *work);
        facts.goods = goods ? *goods : lineRowGoods(m_db, input.lineId);
    }
    out.violations = RestrictionChecker(m_db).check(facts);
    return out;
}

LineRestrictionCheck LineChecks::checkStored(qint64 lineId)
{
    const std::optional<StoredLineRules> rules = readLineRules(m_db, lineId);
    if (!rules)
        return {};
    if (!rules->mayBreak)
        return markOf({}, rules->override);
    return markOf(RestrictionChecker(m_db).check(storedFacts(lineId)), rules->override);
}

QHash<qint64, LineRestrictionCheck> LineChecks::checkOrder(const OrderCheckScope &scope,
                                                           const RowList &lines)
{
    QHash<qint64, LineRestrictionCheck> checks;
    // Only the lines a rule could concern are read: the others break none, and their override
    // is with the lines given.
    const QHash<qint64, StoredLineRules> stored = readOrderLineRules(m_db, scope.order.orderId);
    // The values and the user's own rows are read for the whole order, when a line needs them.
    std::optional<QHash<qint64, QList<qint64>>> values, ownRows;
    RestrictionChecker checker(m_db);
    const int idColumn = lines.fieldIndex(QStringLiteral("ID"));
    const int overrideColumn = lines.fieldIndex(QStringLiteral("ogr_otmena"));
    for (const QVariantList &row : std::as_const(lines.rows)) {
        const qint64 line = row.value(idColumn).toLongLong();
        const auto found = stored.constFind(line);
        if (found == stored.cend()) {
            const QVariant override = row.value(overrideColumn);
            if (!override.isNull() && !override.toString().isEmpty())
                checks.insert(line, markOf({}, override.toString()));
            continue;
        }
        const StoredLineRules &rules = *found;
        LineFacts facts;
        facts.productId = rules.productId;
        facts.a = rules.a;
        facts.b = rules.b;
        if (!values)
            values = orderLineValues(m_db, scope.order.orderId);
        facts.values = values->value(line);
        // The piece width is checked against the goods of the line as a recalculation would
        // leave it ("Пересчитать все изделия"): the rows its last calculation made, kept with
        // it, and the user's own rows.
        if (rules.needsGoods && rules.a > 0 && rules.b > 0) {
            if (rules.calculatedGoods && !scope.calculationOff && !m_db.isReadOnly()
                && rules.flAuto < 1) {
                if (!ownRows)
                    ownRows = orderOwnRowGoods(m_db, scope.order.orderId);
                facts.goods = ownRows->value(line) + *rules.calculatedGoods;
            } else {
                facts.goods = goodsForCheck(scope, line, rules);
            }
        }
        const LineRestrictionCheck check = markOf(checker.check(facts), rules.override);
        if (check.violates() || check.hasOverride())
            checks.insert(line, check);
    }
    return checks;
}

QList<qint64> LineChecks::goodsForCheck(const OrderCheckScope &scope, qint64 lineId,
                                        const StoredLineRules &rules)
{
    // A connection that writes nothing, an order whose calculation is off and a manual line are
    // checked with the rows they have.
    if (scope.calculationOff || m_db.isReadOnly() || rules.flAuto >= 1)
        return lineRowGoods(m_db, lineId);
    // The goods are not kept yet (a line of an older order, or one changed while the
    // calculation was off): worked out once, nothing of the line written but what it keeps.
    LineCalcInput input = scope.order;
    input.lineId = lineId;
    input.schemeMarked = true;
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
        return lineRowGoods(m_db, lineId);
    // Kept by the desk that holds the order, as a statement of its own: a write that fails
    // (another desk writing just then) leaves them to be worked out at the next opening.
    if (scope.keepGoods && m_db.transactionDepth() == 0) {
        try {
            execBound(m_db,
                      QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_tovar=:pGoods WHERE ID=:pL;"),
                      {{QStringLiteral(":pGoods"), linecalc::goodsListText(work.calculatedGoods())},
                       id(":pL", lineId)});
        } catch (const DbError &) {
        }
    }
    return *goods;
}

void LineChecks::recordOverride(qint64 lineId, const RestrictionDecision &decision,
                                const QString &orderNumber)
{
    if (lineId < 1)
        return;
    if (decision.override != storedOverride(lineId))
        execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_otmena=:pOgr WHERE ID=:pL;"),
                  {{QStringLiteral(":pOgr"), decision.override.isEmpty()
                                                 ? QVariant(QMetaType::fromType<QString>())
                                                 : QVariant(decision.override)},
                   id(":pL", lineId)});
    if (!decision.confirmed.isEmpty())
        m_services.LogUserAction(LineChecks::kActionRestrictionOverride, orderNumber.toLongLong(),
                                 QStringLiteral("Документ Заказ Продукции №%1: строка записана "
                                                "вопреки ограничению")
                                     .arg(orderNumber),
                                 decision.confirmed.join(QStringLiteral("; ")));
}

void LineChecks::forgetGoods(qint64 lineId)
{
    execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_tovar=NULL WHERE ID=:pL;"),
              {id(":pL", lineId)});
}

} // namespace vorlan
