#include "CalcTestSupport.h"
#include "MemoryLookupTables.h"

#include <limits>

namespace vorlan {
namespace {

class ExtraConditionVarsTest : public ::testing::Test
{
protected:
    std::string calc(const char *formula, const TVarArrayDV &varsDV,
                     const TVarArray &vars = {{"a", "1200"}, {"b", "1500"}})
    {
        return calculate(QString::fromUtf8(formula), vars, varsDV, &m_tables);
    }

    SeparatorGuard m_separator{QChar('.')};
    MemoryLookupTables m_tables;
};

TEST_F(ExtraConditionVarsTest, AVariableMapsItsValueThroughItsTable)
{
    m_tables.addRow(7, 1, 10);
    m_tables.addRow(7, 2, 20);
    m_tables.addRow(7, 3, 30);
    EXPECT_EQ(calc("k", {{"k", "a/1000", "<", 7}}), "20");
    EXPECT_EQ(calc("k", {{"k", "a/1000", ">", 7}}), "10");
    EXPECT_EQ(calc("k", {{"k", "a/1000", "<", 7}}, {{"a", "3500"}}), "0");

    // A formula that is no expression must be a number: an upper-case name is neither.
    EXPECT_EQ(calc("k", {{"k", "A", "<", 7}}), "Ошибка!");
}

TEST_F(ExtraConditionVarsTest, EveryOccurrenceSearchesAgain)
{
    m_tables.addRow(1, 10, 0.00005);
    EXPECT_EQ(calc("k+k*2", {{"k", "5", "<", 1}}), "0.00015");
    EXPECT_EQ(m_tables.searches(), 2);
}

TEST_F(ExtraConditionVarsTest, ValuesWithoutLookup)
{
    for (const FormulaCase &c : std::initializer_list<FormulaCase>{
             {"k*2", "5"},             // plain number as it stands
             {"m", "2.5"},             // the plain text itself
             {"n", "Ошибка!"},         // plain number with the other separator
             {"p*2", "2.4"},           // an expression, with upper case letters
             {"q", "Ошибка!"},         // a lookup table but no sign
             {"r", "Ошибка!"},         // an expression that gives no number
             {"[k>1|1|0]", "Ошибка!"}, // conditions see plain variables only
             {"a", "1200"},            // plain variables shadow equal names
         }) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(calc(c.formula, {{"k", "2.5", "", 0},
                                   {"m", "2.5", "", 0},
                                   {"n", "2,5", "", 0},
                                   {"p", "A/1000", "", 0},
                                   {"q", "2", "", 3},
                                   {"r", "z+1", "", 0},
                                   {"a", "5", "", 0}}),
                  c.expected);
    }
}

TEST_F(ExtraConditionVarsTest, AnUnusableEntryGivesWayToTheNextOfItsName)
{
    const TVarArrayDV vars = {{"k", "2", "", 5}, {"k", "[a>1000|7|8]", "", 0}};
    EXPECT_EQ(calc("k*k", vars), "49");
}

TEST_F(ExtraConditionVarsTest, SelfReferenceIsCut)
{
    EXPECT_EQ(calc("k", {{"k", "k+1", "", 0}}), "Ошибка!");
    EXPECT_EQ(calc("k1", {{"k1", "k2*2", "", 0}, {"k2", "k1+1", "", 0}}), "Ошибка!");
    // Inside its own formula the reference falls through to the next k.
    EXPECT_EQ(calc("k", {{"k", "k+1", "", 0}, {"k", "7", "", 0}}), "8");
    EXPECT_EQ(calc("k2", {{"k1", "a/100", "", 0}, {"k2", "k1+k1", "", 0}}), "24");
}

TEST_F(ExtraConditionVarsTest, LookupWithoutTablesFindsNoRow)
{
    EXPECT_EQ(calculate("k+1", {}, {{"k", "5", "<", 1}}, nullptr), "1");
}

TEST_F(ExtraConditionVarsTest, ARowWithoutResultFailsTheFormula)
{
    m_tables.addRow(1, 10, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(calc("k", {{"k", "5", "<", 1}}), "Ошибка!");
}

} // namespace
} // namespace vorlan
