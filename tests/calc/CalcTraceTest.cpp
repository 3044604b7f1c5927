/*
 * Checks the lines a TTextCalc writes into a CalcTraceLines while it evaluates a formula. The
 * fixture's trace helper sets the formula, the plain variables a and b, any extra-condition
 * variables and the trace, then runs Calculate and returns the answer followed by the trace lines.
 * It also evaluates the same formula untraced through calculate and expects the same answer. The
 * tests expect one line per condition or variable read, with the work that line needed indented
 * two spaces beneath it, and numbers written with the forced separator.
 */
#include "CalcTestSupport.h"
#include "MemoryLookupTables.h"

#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vorlan {
namespace {

class CalcTraceTest : public ::testing::Test
{
protected:
    // Table 7 gets right bounds 1, 2 and 3 with results 10, 20 and 30. A probe of 1.2 with "<"
    // finds bound 2 and gives 20, and with ">" finds bound 1 and gives 10. A probe of 3.5 with "<"
    // finds no row, so the variable becomes 0.
    CalcTraceTest()
    {
        m_tables.addRow(7, 1, 10);
        m_tables.addRow(7, 2, 20);
        m_tables.addRow(7, 3, 30);
    }
    // The answer, and the trace's lines, of a formula with a = 1200, b = 1500.
    QStringList trace(const char *formula, const TVarArrayDV &varsDV = {}, const char *a = "1200")
    {
        // a is a parameter so that one case can move the probe, as a = 3500 does for k; b stays
        // 1500.
        const TVarArray vars{{"a", a}, {"b", "1500"}};
        TTextCalc calc(&m_tables);
        calc.SetFormula(QString::fromUtf8(formula));
        calc.SetVars(vars);
        calc.SetVarsDV(varsDV);
        // The same m_lines serves every call within a test, so it is emptied before each run;
        // otherwise a case's lines would follow those of the case before it.
        m_lines.clear();
        calc.SetTrace(&m_lines);
        const QString answer = calc.Calculate();
        // Tracing changes nothing of the answer.
        EXPECT_EQ(answer.toStdString(),
                  calculate(QString::fromUtf8(formula), vars, varsDV, &m_tables))
            << formula;
        // The answer goes first so that one comparison checks both; for "2*3" nothing is traced
        // and the list holds only "6".
        return QStringList{answer} + m_lines.lines();
    }

    // Declared first, the guard is built before the tables and the lines and destroyed after them.
    // It keeps '.' as separator so that expected texts such as "1.5" and "1.2" hold on any
    // workstation.
    SeparatorGuard m_separator{QChar('.')};
    MemoryLookupTables m_tables;
    CalcTraceLines m_lines;
};

TEST_F(CalcTraceTest, AConditionTellsTheValuesComparedAndThePartTaken)
{
    // A failing condition gives "Ошибка!" with a line saying why: a sign that is no comparison, no
    // sign at all, a side that is no number with the unknown name beneath it, or, for
    // "[a>1000|2]", a true comparison that takes an empty part.
    const struct
    {
        const char *formula;
        QStringList expected; // the answer, then the lines
    } cases[] = {
        {"[a>1000|2|3]", {"2", "условие [a>1000|2|3]: 1200 > 1000 — да → 2"}},
        {"[a<1000|2|b/1000]*2",
         {"3", "условие [a<1000|2|b/1000]: 1200 < 1000 — нет → b/1000 = 1.5"}},
        {"[a>1000|1|2]+[b>2000|10|20]",
         {"21", "условие [a>1000|1|2]: 1200 > 1000 — да → 1",
          "условие [b>2000|10|20]: 1500 > 2000 — нет → 20"}},
        // The outer condition first, the inner one it needed under it.
        {"[[a>1000|1|0]=1|7|8]",
         {"7", "условие [[a>1000|1|0]=1|7|8]: 1 = 1 — да → 7",
          "  условие [a>1000|1|0]: 1200 > 1000 — да → 1"}},
        {"[1<2|[a>1|5|6]|7]",
         {"5", "условие [1<2|[a>1|5|6]|7]: 1 < 2 — да → [a>1|5|6] = 5",
          "  условие [a>1|5|6]: 1200 > 1 — да → 5"}},
        // Where a condition fails.
        {"[1<>2|1|0]", {"Ошибка!", "условие [1<>2|1|0]: знак «<>» не годится"}},
        {"[x<1|1|0]",
         {"Ошибка!", "условие [x<1|1|0]: левая часть не число",
          "  x: переменной с таким именем нет"}},
        {"[1<x|1|0]",
         {"Ошибка!", "условие [1<x|1|0]: правая часть не число",
          "  x: переменной с таким именем нет"}},
        {"[1|2|3]", {"Ошибка!", "условие [1|2|3]: нет знака сравнения"}},
        {"[a>1000|2]", {"Ошибка!", "условие [a>1000|2]: 1200 > 1000 — да → «» не число"}},
        {"2*3", {"6"}},
        {"q*2", {"Ошибка!", "q: переменной с таким именем нет"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trace(c.formula), c.expected) << c.formula;
}

TEST_F(CalcTraceTest, AVariableTellsItsValueAndTheLookupRowItRead)
{
    // The entries cover each way a variable ends. k and g read table 7 with opposite signs, h is a
    // plain number, and q names table 3 without a sign and is skipped. r and c give no number,
    // through an unknown z and a self-reference. m is a condition, and n reads two others: k*h =
    // 20 * 2.5 = 50.
    const TVarArrayDV vars{{"k", "a/1000", "<", 7},      {"g", "a/1000", ">", 7},
                           {"h", "2.5", "", 0},          {"q", "2", "", 3},
                           {"r", "z+1", "", 0},          {"c", "c+1", "", 0},
                           {"m", "[a>1000|2|1]", "", 0}, {"n", "k*h", "", 0}};
    const struct
    {
        const char *formula;
        const char *a;
        QStringList expected;
    } cases[] = {
        {"k", "1200", {"20", "k = a/1000 = 1.2, таблица 7: 1.2 < граница → 20"}},
        {"g", "1200", {"10", "g = a/1000 = 1.2, таблица 7: 1.2 > граница → 10"}},
        {"k", "3500", {"0", "k = a/1000 = 3.5, таблица 7: 3.5 < граница → строки нет, 0"}},
        {"h*2", "1200", {"5", "h = 2.5"}},
        {"q", "1200", {"Ошибка!", "q = 2, таблица 3 без знака сравнения: переменная пропущена"}},
        {"r",
         "1200",
         {"Ошибка!", "r = z+1: не число, переменная пропущена",
          "  z: переменной с таким именем нет"}},
        {"c",
         "1200",
         {"Ошибка!", "c = c+1: не число, переменная пропущена",
          "  c: ссылается сама на себя, пропущена"}},
        {"m*2",
         "1200",
         {"4", "m = [a>1000|2|1] = 2", "  условие [a>1000|2|1]: 1200 > 1000 — да → 2"}},
        // A variable read on behalf of another sits under it.
        {"n",
         "1200",
         {"50", "n = k*h = 50", "  k = a/1000 = 1.2, таблица 7: 1.2 < граница → 20", "  h = 2.5"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trace(c.formula, vars, c.a), c.expected) << c.formula;

    // The variables the formula read itself, each occurrence.
    trace("n+k*2", vars);
    // variables() holds only the variables the formula itself read, one line per occurrence: for
    // "n+k*2" that is n and k, but not the k and h that n read beneath it.
    EXPECT_EQ(m_lines.variables(),
              (QStringList{"n = k*h = 50", "k = a/1000 = 1.2, таблица 7: 1.2 < граница → 20"}));
}

TEST_F(CalcTraceTest, TheTraceFollowsTheWorkstationSeparator)
{
    // This guard overrides the fixture's '.' to the end of the test; its destructor restores the
    // locale default rather than '.'.
    SeparatorGuard comma{QChar(',')};
    EXPECT_EQ(trace("[a<1000|2|b/1000]", {{"k", "a/1000", "<", 7}}),
              (QStringList{"1,5", "условие [a<1000|2|b/1000]: 1200 < 1000 — нет → b/1000 = 1,5"}));
    EXPECT_EQ(trace("k", {{"k", "a/1000", "<", 7}}),
              (QStringList{"20", "k = a/1000 = 1,2, таблица 7: 1,2 < граница → 20"}));
}

} // namespace
} // namespace vorlan
