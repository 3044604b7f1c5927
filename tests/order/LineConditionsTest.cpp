/*
 * Drives LineConditions directly against the fixture database, with no order document open. SetUp
 * gives the roller three conditions: the one added with flag 1 is the only one listed as a single
 * condition, and the two added with 0 go to the panel. The single condition gets two values and
 * colour gets one. The tests read that split and the value lists, then choose, replace and clear
 * one value per condition on a line through choose(line, previous, next). They count the line's
 * rows in t_PIn1DUDoc and clear mech_uprav, checking that both changes are undone when their
 * transaction is not committed.
 */
#include "LineFixture.h"

#include "order/LineConditions.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// A product with a single condition of two values and two conditions for the panel, and a
// second line of another product without conditions.
class LineConditionsTest : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        // Once the base setup has marked the test skipped, returning keeps the rest of the setup
        // from running.
        if (IsSkipped())
            return;
        m_colour = productCondition(m_roller, QStringLiteral("Цвет"), 0);
        m_control = productCondition(m_roller, QStringLiteral("Управление"), 1);
        m_mount = productCondition(m_roller, QStringLiteral("Крепление"), 0);
        m_left = conditionValue(m_control, QStringLiteral("Слева"));
        m_right = conditionValue(m_control, QStringLiteral("Справа"));
        m_white = conditionValue(m_colour, QStringLiteral("Белый"));
        m_line = productLine(m_roller, 1000, 1000, 1);
        // m_other belongs to m_vertical, which has no conditions here, so it serves as a line
        // whose choices and text must stay untouched.
        m_other = productLine(m_vertical, 500, 500, 1);
    }
    qint64 chosenRows(qint64 line)
    {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUDoc WHERE id_str_prod=%1;").arg(line));
    }

    qint64 m_colour = 0, m_control = 0, m_mount = 0, m_left = 0, m_right = 0, m_white = 0,
           m_line = 0, m_other = 0;
};

TEST_P(LineConditionsTest, AProductsConditionsAreSplitBetweenTheLineAndThePanel)
{
    LineConditions conditions(services());
    const RowList single = conditions.singleConditions(m_roller);
    ASSERT_EQ(single.count(), 1);
    EXPECT_EQ(single.id(0), m_control);
    EXPECT_EQ(single.text(0, QStringLiteral("NameDu")), QStringLiteral("Управление"));
    const RowList panel = conditions.panelConditions(m_roller);
    ASSERT_EQ(panel.count(), 2);
    EXPECT_EQ(panel.id(0), m_colour) << "in the order they were given to the product";
    EXPECT_EQ(panel.id(1), m_mount);
    EXPECT_TRUE(conditions.hasPanelConditions(m_roller));

    EXPECT_FALSE(conditions.hasPanelConditions(m_vertical));
    EXPECT_TRUE(conditions.singleConditions(m_vertical).isEmpty());
    EXPECT_TRUE(conditions.panelConditions(m_vertical).isEmpty());

    const RowList values = conditions.values(m_control);
    ASSERT_EQ(values.count(), 2);
    EXPECT_EQ(values.text(0, QStringLiteral("NameZnachDU")), QStringLiteral("Слева"));
    EXPECT_EQ(values.id(1), m_right);
    EXPECT_TRUE(conditions.values(m_mount).isEmpty());
}

TEST_P(LineConditionsTest, OneValuePerConditionIsChosenReplacedAndCleared)
{
    LineConditions conditions(services());
    EXPECT_FALSE(conditions.chosenValue(m_line, m_control));

    // A previous value of 0 adds a choice; the next call picks a value of another condition, so
    // both rows stay.
    conditions.choose(m_line, 0, m_left);
    conditions.choose(m_line, 0, m_white);
    EXPECT_EQ(conditions.chosenValue(m_line, m_control), m_left);
    EXPECT_EQ(conditions.chosenValue(m_line, m_colour), m_white);

    // Replacing m_left with m_right swaps the row rather than adding one, which keeps a single
    // value for the condition.
    conditions.choose(m_line, m_left, m_right);
    EXPECT_EQ(conditions.chosenValue(m_line, m_control), m_right);
    EXPECT_EQ(chosenRows(m_line), 2) << "the value before went";

    // A next value of 0 removes the row of the previous value and leaves nothing chosen for that
    // condition.
    conditions.choose(m_line, m_right, 0);
    EXPECT_FALSE(conditions.chosenValue(m_line, m_control));
    EXPECT_EQ(conditions.chosenValue(m_line, m_colour), m_white) << "the other condition stays";
    EXPECT_EQ(chosenRows(m_other), 0);
    EXPECT_FALSE(conditions.chosenValue(m_other, m_colour)) << "per line";
}

TEST_P(LineConditionsTest, TheOlderTextGoesFromTheLineAndAChoiceRollsBackWithItsCommand)
{
    // There is no WHERE, so every line gets the text, m_other included; this lets the end of the
    // test show that clearOlderText touches only its own line.
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET mech_uprav='цепь справа';"));
    LineConditions conditions(services());
    {
        Transaction tx(db());
        conditions.choose(m_line, 0, m_left);
        conditions.clearOlderText(m_line);
    } // not committed
    EXPECT_EQ(chosenRows(m_line), 0);
    EXPECT_EQ(lineField(m_line, "mech_uprav").toString(), QStringLiteral("цепь справа"));

    conditions.clearOlderText(m_line);
    EXPECT_TRUE(lineField(m_line, "mech_uprav").isNull());
    EXPECT_EQ(lineField(m_other, "mech_uprav").toString(), QStringLiteral("цепь справа"));
}

VORLAN_DB_TEST_SUITE(LineConditionsTest);

} // namespace
