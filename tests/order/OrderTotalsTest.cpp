/*
 * Checks how an order's total is formed: first the static discount rule on plain numbers, then an
 * OrderEditor whose discount text and installation mode change before it saves, and last the
 * formatting of the total and the material totals per line or per order. The database cases run
 * under OrderFixture, which supplies the stored orders, lines, materials and query helpers used
 * here.
 */
#include "OrderFixture.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

TEST(OrderTotals, DiscountRoundsToUnitsAndTheTotalToHundredths)
{
    struct Case
    {
        // The discount base is lines plus installation unless outside is set, in which case only
        // the lines count: 10% of 1234.56 is 123.456, against 133.456 for the sum with 100.
        double lines, installation, percent;
        bool outside;
        double total;
    };
    const Case cases[] = {
        {1234.56, 100, 10, false, 1201.56}, // discount 133.456 -> 133
        {1234.56, 100, 10, true, 1211.56},  // discount 123.456 -> 123
        {0, 0, 10, false, 0},
        {50, 0, 5, false, 48},       // 2.5 -> 2, a half to the even neighbour
        {70, 0, 5, false, 66},       // 3.5 -> 4
        {100.005, 0, 0, false, 100}, // hundredths, a half to the even neighbour
        {200, 50, -10, false, 275},  // a negative discount is a surcharge
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(
            OrderEditor::totalAfterDiscount(c.lines, c.installation, c.percent, c.outside), c.total)
            << c.lines << " " << c.installation << " " << c.percent << " " << c.outside;
}

class OrderTotalsTest : public OrderFixture
{
};

TEST_P(OrderTotalsTest, TheOrderTotalFollowsTheDiscountAndTheInstallationMode)
{
    StoredOrder o;
    o.skidka = 0;
    o.modeSkd = QVariant(); // old rows: the box stays as it is
    const qint64 id = storedOrder(o);
    line(id, 1000, 1, 60);
    line(id, 234.56, 2, 20);

    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(id);
    EXPECT_FALSE(doc.header().modeSkd);
    // The undiscounted total and the two discounted ones below match the first two rows of the
    // table above.
    EXPECT_DOUBLE_EQ(doc.total(), 1334.56);
    ASSERT_TRUE(doc.setDiscount(QStringLiteral("10")));
    EXPECT_DOUBLE_EQ(doc.total(), 1201.56);
    ASSERT_TRUE(doc.setInstallationWithoutDiscount(true));
    EXPECT_DOUBLE_EQ(doc.total(), 1211.56);
    ASSERT_TRUE(doc.setDiscount(QStringLiteral("десять")));
    EXPECT_DOUBLE_EQ(doc.total(), 1334.56) << "a discount that is no number counts as 0";
    ASSERT_TRUE(doc.setDiscount(QStringLiteral("10,0")));
    EXPECT_DOUBLE_EQ(doc.total(), 1211.56) << "either separator";

    // The save writes the total as computed.
    EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT summadoc FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(id))
            .toDouble(),
        1211.56);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT ModeCalcSkd FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(id))
            .toLongLong(),
        1);
}

TEST_P(OrderTotalsTest, AnOrderWithoutLinesTotalsZeroInTheWorkstationsFormat)
{
    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(storedOrder({}));
    // An empty order totals exactly 0, and for line id 0 the material total is an empty optional
    // rather than 0.
    EXPECT_EQ(doc.total(), 0.0);
    EXPECT_FALSE(doc.computeMaterialTotal(0).has_value());
    // formatTotal follows the forced separator and keeps two decimals, so 1211.5 becomes 1211.50.
    NumberFormat::forceDecimalSeparator(QChar(','));
    EXPECT_EQ(OrderEditor::formatTotal(doc.total()), QStringLiteral("0,00"));
    EXPECT_EQ(OrderEditor::formatTotal(1211.56), QStringLiteral("1211,56"));
    NumberFormat::forceDecimalSeparator(QChar('.'));
    EXPECT_EQ(OrderEditor::formatTotal(1211.5), QStringLiteral("1211.50"));
}

TEST_P(OrderTotalsTest, TheMaterialTotalCoversTheCurrentLineOrTheWholeOrder)
{
    const qint64 id = storedOrder({});
    const qint64 first = line(id, 10, 1, 0);
    const qint64 second = line(id, 10, 1, 0);
    // The first line gets 12.5 + 7.25 = 19.75 and the second 100; the other order's 1000 must stay
    // out of every sum.
    material(id, first, 12.5);
    material(id, first, 7.25);
    material(id, second, 100);
    const qint64 otherOrder = storedOrder({});
    material(otherOrder, line(otherOrder, 1, 1, 0), 1000);

    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(id);
    EXPECT_DOUBLE_EQ(doc.computeMaterialTotal(first).value_or(-1), 19.75);
    EXPECT_DOUBLE_EQ(doc.computeMaterialTotal(second).value_or(-1), 100);
    // With showAll the sum covers every line of the loaded order, 19.75 + 100 = 119.75, whichever
    // line is passed.
    doc.setShowAll(true);
    EXPECT_DOUBLE_EQ(doc.computeMaterialTotal(first).value_or(-1), 119.75);
}

VORLAN_DB_TEST_SUITE(OrderTotalsTest);

} // namespace
