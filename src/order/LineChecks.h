#pragma once

// The restrictions of the catalogue on an order's lines: how a line stands against them (as it
// is stored, as a change would leave it, with a size typed into it), the override a line keeps
// when the user accepted a rule it breaks, and that acceptance's entry in the action log.

#include "order/LineCalculation.h"
#include "order/LineRestrictionFacts.h"
#include "platform/RowList.h"
#include "products/Restrictions.h"

#include <QHash>

#include <optional>

namespace vorlan {

class Connection;
class DataServices;

// How an order line stands against the restrictions of the catalogue: the rules it breaks
// that were not accepted on it, and the rules accepted on it (its override).
struct LineRestrictionCheck
{
    QStringList violations;
    QStringList overridden;
    bool violates() const { return !violations.isEmpty(); }
    bool hasOverride() const { return !overridden.isEmpty(); }
};

// What the user answered to the restrictions a command would break: the override the line
// keeps afterwards (the rules it breaks then, accepted now or before) and the rules accepted
// now, which go to the action log.
struct RestrictionDecision
{
    QString override;
    QStringList confirmed;
};

namespace linecalc {
struct LineWork;
struct LineWorkOptions;
} // namespace linecalc

// How a line stands against the rules with a width or a height typed into it, before anything
// is written.
struct LineSizeCheck
{
    std::optional<StoredLineRules> rules; // none: there is no such line
    QList<RestrictionViolation> violations;

    // The override the line kept before.
    QString overrideBefore() const { return rules ? rules->override : QString(); }
    // No rule concerns the line: after the write, too, its mark is its override alone.
    bool ruleFree() const { return rules && !rules->mayBreak; }
};

// An order whose lines are checked together, as the desk that checks them holds it.
struct OrderCheckScope
{
    LineCalcInput order;         // its ID, price type and date; the line is each line checked
    bool calculationOff = false; // the order's calculation is switched off
    bool keepGoods = false;      // the desk may write the order: goods worked out are kept
};

// The restriction checks of an order's lines over the stored facts (LineRestrictionFacts.h) and
// the checker of the catalogue's rules. Reads run in the caller's transaction when there is one;
// the writes (the override, its log entry, the goods kept for the marks) run inside the caller's
// writing transaction, except the goods a check keeps on its own (checkOrder). Asks nothing: the
// question whether to write against a rule is the caller's.
class LineChecks
{
public:
    // The action log code of a line written against a restriction the user accepted.
    static constexpr int kActionRestrictionOverride = 360;

    explicit LineChecks(DataServices &services);

    // The line as a change leaves it, inside the caller's trial transaction (rolled back by the
    // caller): calculated as the command will calculate it, unless `calculate` is false, a line
    // of quantity 0 for one item so that the goods it will consume are known; then checked.
    QList<RestrictionViolation> checkChanged(const LineCalcInput &input, bool calculate);
    // A width or a height typed into the line (in `typed`), with the goods of the line worked out
    // with it in `work` when given, else with the goods of its rows.
    LineSizeCheck checkSize(const LineCalcInput &input, const linecalc::LineWorkOptions &typed,
                            const linecalc::LineWork *work);
    // The line as it is stored.
    LineRestrictionCheck checkStored(qint64 lineId);
    // Every line of the order (`lines` as the grid shows them: ID and ogr_otmena) as a
    // recalculation would leave it, without calculating: with the goods its last calculation
    // kept with it, worked out once (and kept, by a desk that may) for a line that has none yet.
    // Only the lines that break a rule or keep an override are in the answer.
    QHash<qint64, LineRestrictionCheck> checkOrder(const OrderCheckScope &scope,
                                                   const RowList &lines);

    // The override kept on the line (ogr_otmena).
    QString storedOverride(qint64 lineId);
    // Keeps the override the user's decision gives the line (when it differs from the stored
    // one) and logs the rules accepted now against the order of that number (as typed).
    void recordOverride(qint64 lineId, const RestrictionDecision &decision,
                        const QString &orderNumber);
    // The line changed without a calculation: the goods its marks read are worked out anew when
    // next needed.
    void forgetGoods(qint64 lineId);

    // What a line shows for the rules it breaks and the override it keeps: the rules broken that
    // the override does not accept, and the accepted ones.
    static LineRestrictionCheck markOf(const QList<RestrictionViolation> &violations,
                                       const QString &override);

private:
    LineFacts storedFacts(qint64 lineId);
    QList<qint64> goodsForCheck(const OrderCheckScope &scope, qint64 lineId,
                                const StoredLineRules &rules);

    DataServices &m_services;
    Connection &m_db;
};

} // namespace vorlan
