#include "LineFixture.h"

#include "order/LineChecks.h"
#include "order/LineWork.h"
#include "order/OrderLines.h"
#include "products/Restrictions.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// A roller blind of 300…2800 mm wide, cutting its fabric piece a+100 wide from a roll 2500 wide;
// its composition a fabric by the area and a tube by the width. The checks are driven without
// an order document.
class LineChecksTest : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        if (IsSkipped())
            return;
        compositionRow(m_roller, 1, m_fabric, QStringLiteral("a*b/1000000"));
        compositionRow(m_roller, 2, m_tube, QStringLiteral("a/1000"));
        ProductRestrictions r;
        r.bounds.minA = 300;
        r.bounds.maxA = 2800;
        r.pieceWidthFormula = QStringLiteral("a+100");
        Restrictions(db()).saveProduct(m_roller, r);
        Restrictions(db()).saveGoodsMaxWidth(m_fabric, 2500);
    }
    LineChecks checks() { return LineChecks(services()); }
    LineCalcInput input(qint64 line) const
    {
        return lineCalcInput(m_order, line, m_typeCena, QDateTime(QDate(2026, 3, 2), QTime(10, 30)),
                             false);
    }
    qint64 overrideLogs()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=%1;")
                         .arg(LineChecks::kActionRestrictionOverride));
    }
    static QString piece(int width)
    {
        return QStringLiteral("Ширина полотна %1 мм (формула «a+100» изделия «Рулонная штора») "
                              "больше ширины рулона материала «Ткань Лён»: не более 2500 мм")
            .arg(width);
    }
    static QString tooWide(int width)
    {
        return QStringLiteral("Ширина %1 мм вне допустимого диапазона изделия «Рулонная штора»: "
                              "от 300 до 2800 мм")
            .arg(width);
    }
};

TEST_P(LineChecksTest, AStoredLineIsMarkedByTheRulesItBreaksThatItsOverrideDoesNotAccept)
{
    const qint64 wide = productLine(m_roller, 3000, 1000, 1);
    materialRow(wide, m_fabric, 3, 250, 0);
    const qint64 fine = productLine(m_roller, 1000, 1000, 1);
    const qint64 unruled = productLine(m_vertical, 9000, 1000, 1);

    LineRestrictionCheck check = checks().checkStored(wide);
    EXPECT_EQ(check.violations, QStringList({tooWide(3000), piece(3100)}));
    EXPECT_FALSE(check.hasOverride());
    EXPECT_FALSE(checks().checkStored(fine).violates());
    EXPECT_FALSE(checks().checkStored(unruled).violates()) << "no rule concerns its product";
    EXPECT_FALSE(checks().checkStored(999999).violates()) << "no such line";

    // The width accepted on the line: the piece is still marked, the width shows as accepted.
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_otmena='%1' WHERE ID=%2;")
                     .arg(tooWide(3000))
                     .arg(wide));
    check = checks().checkStored(wide);
    EXPECT_EQ(check.violations, QStringList{piece(3100)});
    EXPECT_EQ(check.overridden, QStringList{tooWide(3000)});
}

// The check of a change runs in the caller's trial transaction: the line is calculated as the
// command would calculate it (a quantity of 0 for one item) and checked with its goods then.
TEST_P(LineChecksTest, AChangeIsCheckedWithTheGoodsItsCalculationWouldGive)
{
    const qint64 line = productLine(m_roller, 2450, 1000, 0);
    const auto trial = [&](bool calculate) {
        Transaction tx(db()); // rolled back
        return checks().checkChanged(input(line), calculate);
    };
    const QList<RestrictionViolation> calculated = trial(true);
    ASSERT_EQ(calculated.size(), 1);
    EXPECT_EQ(calculated[0].message, piece(2550));
    EXPECT_TRUE(trial(false).isEmpty()) << "without a calculation the line has no fabric row";
    EXPECT_EQ(lineField(line, "kolvo").toDouble(), 0.0) << "the trial is rolled back";
    EXPECT_TRUE(materialRows(line).isEmpty());
}

TEST_P(LineChecksTest, ASizeTypedIsCheckedWithTheValueAndTheGoodsWorkedOutWithIt)
{
    const qint64 line = productLine(m_roller, 1000, 1000, 1);
    linecalc::LineWorkOptions typed;
    typed.width = 2450;
    // Without a work-out the line's rows are read: it has none, so no fabric to check.
    LineSizeCheck check = checks().checkSize(input(line), typed, nullptr);
    ASSERT_TRUE(check.rules);
    EXPECT_FALSE(check.ruleFree());
    EXPECT_TRUE(check.violations.isEmpty());

    const linecalc::LineWork work = LineCalculation(services()).workOut(input(line), typed);
    check = checks().checkSize(input(line), typed, &work);
    ASSERT_EQ(check.violations.size(), 1);
    EXPECT_EQ(check.violations[0].message, piece(2550));
    EXPECT_EQ(lineField(line, "a_param").toDouble(), 1000.0) << "nothing written";

    const qint64 unruled = productLine(m_vertical, 1000, 1000, 1);
    EXPECT_TRUE(checks().checkSize(input(unruled), typed, nullptr).ruleFree());
    EXPECT_FALSE(checks().checkSize(input(999999), typed, nullptr).rules);
}

TEST_P(LineChecksTest, AnOverrideIsKeptOnTheLineAndItsAcceptanceLogged)
{
    const qint64 line = productLine(m_roller, 3000, 1000, 1);
    RestrictionDecision accepted;
    accepted.override = tooWide(3000);
    accepted.confirmed = QStringList{tooWide(3000)};
    {
        Transaction tx(db());
        checks().recordOverride(line, accepted, QStringLiteral("17"));
        tx.commit();
    }
    EXPECT_EQ(checks().storedOverride(line), tooWide(3000));
    EXPECT_EQ(overrideLogs(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT kod_INT FROM tListActionUsers WHERE kod_action=%1;")
                         .arg(LineChecks::kActionRestrictionOverride))
                  .toLongLong(),
              17);

    // The same override again, accepted before: nothing to write, nothing to log.
    RestrictionDecision kept;
    kept.override = tooWide(3000);
    checks().recordOverride(line, kept, QStringLiteral("17"));
    EXPECT_EQ(overrideLogs(), 1);
    // A line that keeps every rule again loses its override.
    checks().recordOverride(line, RestrictionDecision{}, QStringLiteral("17"));
    EXPECT_TRUE(lineField(line, "ogr_otmena").isNull());
    EXPECT_EQ(overrideLogs(), 1);
}

// Checking a whole order calculates nothing: a line with goods kept is checked with them, one
// without has them worked out once and kept by a desk that may write the order.
TEST_P(LineChecksTest, AnOrderIsCheckedWithTheGoodsItsLinesKeep)
{
    const qint64 wide = productLine(m_roller, 2600, 1000, 1);
    const qint64 kept = productLine(m_roller, 2600, 1000, 1);
    const qint64 fine = productLine(m_roller, 1000, 1000, 1);
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_tovar='%1' WHERE ID=%2;")
                     .arg(m_tube)
                     .arg(kept));
    const RowList lines = OrderLines(services()).lines(m_order);
    OrderCheckScope scope;
    scope.order = input(0);

    QHash<qint64, LineRestrictionCheck> marks = checks().checkOrder(scope, lines);
    EXPECT_EQ(marks.keys(), QList<qint64>{wide}) << "the kept tube alone breaks nothing";
    EXPECT_EQ(marks.value(wide).violations, QStringList{piece(2700)});
    EXPECT_TRUE(lineField(wide, "ogr_tovar").isNull()) << "a desk that may not write keeps none";

    scope.keepGoods = true;
    marks = checks().checkOrder(scope, lines);
    EXPECT_EQ(lineField(wide, "ogr_tovar").toString(),
              QStringLiteral("%1,%2").arg(m_fabric).arg(m_tube));
    EXPECT_TRUE(materialRows(wide).isEmpty()) << "nothing of the line written but its goods";
    EXPECT_FALSE(marks.contains(fine));

    // With the calculation off the rows are what the line has: none here.
    checks().forgetGoods(wide);
    EXPECT_TRUE(lineField(wide, "ogr_tovar").isNull());
    scope.calculationOff = true;
    EXPECT_TRUE(checks().checkOrder(scope, lines).isEmpty());
}

VORLAN_DB_TEST_SUITE(LineChecksTest);

} // namespace
