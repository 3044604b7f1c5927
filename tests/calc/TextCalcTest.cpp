/*
 * Checks TTextCalc end to end through calculate, mostly with a = 1200 and b = 1500 and '.' as
 * separator. The expected texts tell three outcomes apart: a number, "error" when arithmetic on
 * the tokens fails, and "Ошибка!" when the formula cannot be evaluated at all. Leftover tokens
 * come back as text. Conditions written as [comparison|then|else] are resolved before the
 * arithmetic, and a calculator keeps its formula, with them resolved, between calls.
 */
#include "CalcTestSupport.h"

namespace vorlan {
namespace {

const TVarArray kLine = {{"a", "1200"}, {"b", "1500"}};

// Each case runs under SCOPED_TRACE, so a failure names its formula.
void expectAll(std::initializer_list<FormulaCase> cases, const TVarArray &vars = kLine)
{
    for (const FormulaCase &c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(calculate(QString::fromUtf8(c.formula), vars), c.expected);
    }
}

// The fixture holds only the guard, so every TEST_F of it runs with '.'.
class TextCalcTest : public ::testing::Test
{
    SeparatorGuard m_separator{QChar('.')};
};

TEST_F(TextCalcTest, ArithmeticRanksAndGroups)
{
    // "2^3^2" gives 64, so powers group from the left as (2^3)^2. A trailing "+" or a trailing e
    // is passed over: "2+" gives 2 and "5e*2" gives 10.
    expectAll({
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"10-4-3", "3"},
        {"7/2", "3.5"},
        {"2^3^2", "64"},
        {"2*3^2", "18"},
        {"((1+2)*3)+(4)", "13"},
        {"a*b/1000000", "1.8"},
        {"A*B/1000000", "1.8"},
        {"2,5*2", "5"},
        {" 2 + 3 ", "5"},
        {"2+", "2"},
        {"5e*2", "10"},
        {"2e3*1", "2000"},
    });
}

TEST_F(TextCalcTest, EveryStepIsRoundedTo15Digits)
{
    // 1/3 is kept as 0.333333333333333, so times 3 it gives 0.999999999999999 rather than 1.
    // Results from 1E15 up, or below 0.0001, are written with E, as 1E15 and 1.5E-5.
    expectAll({
        {"1/3*3", "0.999999999999999"},
        {"2/3", "0.666666666666667"},
        {"999999999999999+1", "1E15"},
        {"999999999999999*1", "999999999999999"},
        {"123456789012345678*1", "1.23456789012346E17"},
        {"0.0001*1", "0.0001"},
        {"0.00001*1", "1E-5"},
        {"0.000015*1", "1.5E-5"},
        {"0.1+0.2", "0.3"},
        {"0-0", "0"},
    });
}

TEST_F(TextCalcTest, SignsAndFailedOperations)
{
    // A minus is a sign only at the start or after "(": "2*(-5)" gives -10, but "2*-5" and "--5"
    // fail, and "-2*3" comes back as "-". Division by zero, a root of a negative number, a
    // negative power of 0 and overflow all give "error".
    expectAll({
        {"-5", "-5"},
        {"2*(-5)", "-10"},
        {"2*-5", "error"},
        {"-2*3", "-"},
        {"--5", "error"},
        {"1/0", "error"},
        {"1/0+5", "error"},
        {"(0-8)^(1/3)", "error"},
        {"0^(0-1)", "error"},
        {"1e308*10", "error"},
        {"2x+1", "error"},
        {"1.5.5*1", "error"},
        {"Ф+1", "error"},
    });
}

TEST_F(TextCalcTest, FormulasThatCannotBeEvaluated)
{
    // Unlike " 2 + 3 ", which gives 5, "a * b" with spaces between names cannot be evaluated.
    expectAll({
        {"", "Ошибка!"},
        {"q", "Ошибка!"},
        {"a * b", "Ошибка!"},
        {"()", "Ошибка!"},
        {"(2+3", "Ошибка!"},
        {")(", "Ошибка!"},
        {"2+3)", "Ошибка!"},
        {"(2*3+)", "Ошибка!"},
    });
}

TEST_F(TextCalcTest, LeftoverTokensComeBackAsTheyAre)
{
    // "Ф" comes back as "ф", so leftovers are returned in lower case.
    expectAll({
        {"2x", "2x"},
        {"(2+)", "+"},
        {"Ф", "ф"},
        {"1<2", "1<2"},
    });
}

TEST_F(TextCalcTest, Conditions)
{
    // With two parts, a false comparison yields the second part, 2, while a true one takes an
    // empty part and fails. A resolved -1 still needs brackets after "*", as a plain negative
    // number does.
    expectAll({
        {"[a>1000|2|3]", "2"},
        {"[a<1000|2|3]", "3"},
        {"[a>=1200|1|0]*10", "10"},
        {"[a<=1200|1|0]", "1"},
        {"[a=1200|1|0]", "1"},
        {"[a>1000|2]", "Ошибка!"},
        {"[a<1000|2]", "2"},
        {"[[a>1000|1|0]=1|7|8]", "7"},
        {"[1<2|[a>1|5|6]|7]", "5"},
        {"[a>1000|a|b]*2", "2400"},
        {"[a>1000|1|2]+[b>2000|10|20]", "21"},
        {"2*([a>1000|-1|1])", "-2"},
        {"2*[a>1000|-1|1]", "error"},
        {"[1<2|1|2|3]", "1"},
        {"[1<2|3|4]<", "3"},
    });
}

TEST_F(TextCalcTest, ConditionsThatFail)
{
    // An unclosed "[1<2|1" comes back unchanged, and "]+1" gets as far as arithmetic, which gives
    // "error".
    expectAll({
        {"[1<>2|1|0]", "Ошибка!"},
        {"[1=<2|1|0]", "Ошибка!"},
        {"[1==1|1|0]", "Ошибка!"},
        {"[1|2|3]", "Ошибка!"},
        {"[]", "Ошибка!"},
        {"[x<1|1|0]", "Ошибка!"},
        {"[1<2|x|0]", "Ошибка!"},
        {"[1>2|1|2|3]", "Ошибка!"},
        {"[", "Ошибка!"},
        {"]", "Ошибка!"},
        {"|", "Ошибка!"},
        {"]+1", "error"},
        {"[1<2|1", "[1<2|1"},
    });
}

TEST_F(TextCalcTest, SmallConditionValuesSurviveTheSplit)
{
    // 5E-5 would split into 5E, minus and 5; it goes back as 0.00005.
    expectAll({
        {"[a>1000|0.00001*5|1]*2", "0.0001"},
        {"[a>1000|0.00001*5|1]", "0.00005"},
    });
}

TEST(TextCalcComma, FormulasAndResultsUseTheWorkstationSeparator)
{
    SeparatorGuard separator(QChar(','));
    const TVarArray vars = {{"a", "1200"}, {"x", "1,5"}, {"y", "1.5"}};
    // Literals in a formula take either separator, so "2.5*2" gives 5. A variable's value must use
    // ',': x = "1,5" doubles to 3, while y = "1.5" fails.
    expectAll(
        {
            {"2.5*2", "5"},
            {"7/2", "3,5"},
            {"a/1000", "1,2"},
            {"1/3", "0,333333333333333"},
            {"x*2", "3"},
            {"y*2", "error"},
            {"[a>1000|0.5|1]*2", "1"},
            {"0.000015*1", "1,5E-5"},
            {"[1<2|0,00001*5|1]*2", "0,0001"},
        },
        vars);
}

TEST_F(TextCalcTest, VariablesAreMatchedWholeAndUsedAsGiven)
{
    const TVarArray vars = {{"a", "1200"}, {"a", "7"}, {"ab", " 3 "}, {"e", ""}};
    // Names match whole, so ab is never a followed by b. A value alone is returned exactly as
    // given, " 3 " with its spaces, and an empty value is no number.
    expectAll(
        {
            {"a+1", "1201"}, // the first of equal names wins
            {"ab*2", "6"},
            {"ab", " 3 "},
            {"e", ""}, // an empty value is no number
            {"e+1", "error"},
            {"[e<1|1|0]", "Ошибка!"},
        },
        vars);
}

TEST_F(TextCalcTest, CalculatorKeepsResolvedFormulaAndVariables)
{
    // AddVar returns the number of variables held. After Calculate, formula() gives the text with
    // the condition resolved and B in lower case, and calculating again gives the same answer.
    // SetFormula and SetVars replace what was there.
    TTextCalc calc;
    EXPECT_EQ(calc.AddVar({"a", "1200"}), 1);
    EXPECT_EQ(calc.AddVar({"b", "1500"}), 2);
    calc.SetFormula("[a>1000|2|3]*B");
    EXPECT_EQ(calc.Calculate(), "3000");
    EXPECT_EQ(calc.formula(), "2*b");
    EXPECT_EQ(calc.Calculate(), "3000");
    calc.SetFormula("a+b");
    EXPECT_EQ(calc.Calculate(), "2700");
    calc.SetVars({{"a", "1"}, {"b", "2"}});
    EXPECT_EQ(calc.Calculate(), "3");
}

TEST_F(TextCalcTest, HostileTextsGiveAResult)
{
    const int n = 100000;
    // 100000 levels of brackets, and 100000 additions or conditions in a row, still give an
    // answer. 100000 "[" followed by "1" come back at full length, n + 1 characters.
    EXPECT_EQ(calculate(QString(n, '(') + "1" + QString(n, ')'), {}), "1");
    EXPECT_EQ(calculate(QString(n, '(') + "1", {}), "Ошибка!");
    EXPECT_EQ(calculate(QString(n, '(') + QString(n, ')'), {}), "Ошибка!");
    EXPECT_EQ(calculate(QString(n, '[') + QString(n, ']'), {}), "Ошибка!");
    EXPECT_EQ(calculate(QString(n, '[') + "1", {}).size(), std::size_t(n + 1));
    EXPECT_EQ(calculate(QString("1+").repeated(n) + "1", {}), "100001");
    EXPECT_EQ(calculate(QString("[1<2|1|0]*").repeated(n) + "1", {}), "1");
}

TEST_F(TextCalcTest, NestingIsBoundedNotUnlimited)
{
    auto nested = [](int depth) {
        QString formula = "1";
        for (int i = 0; i < depth; ++i)
            formula = "[" + formula + "=1|1|0]";
        return formula;
    };
    // 50 nested conditions evaluate, but 150 give "Ошибка!", so nesting depth has a limit between
    // the two.
    EXPECT_EQ(calculate(nested(50), {}), "1");
    EXPECT_EQ(calculate(nested(150), {}), "Ошибка!");
}

} // namespace
} // namespace vorlan
