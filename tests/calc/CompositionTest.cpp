/*
 * Checks EvaluateComposition, which takes an order's composition rows and a CompositionInput and
 * gives each row a value V, a status, a letter and an answer text, along with the list of letters
 * the rows defined. compositionOf builds the rows from short GivenRow entries, numbering them from
 * 1 and giving row n the goods id 100 + n, so that results can be matched back to their rows. The
 * fixture input has width 1.2 and height 1.5, which formulas read as a and b (with s as their
 * product), together with lookup table 1 and a few extra-condition variables.
 */
#include "CalcTestSupport.h"
#include "MemoryLookupTables.h"

#include "calc/Composition.h"

#include <optional>
#include <vector>

namespace vorlan {
namespace {

using Status = CompositionStatus;

struct GivenRow
{
    const char *bukva;
    const char *kolvoSTR;
    // The rounding digit: -2 rounds to hundredths, 0 to units and 1 to tens, so 1.2 * 1004 =
    // 1204.8 becomes 1200. None leaves the value as it is, as 1.2 * 1.5 / 8 = 0.225 shows.
    std::optional<int> tochnost = std::nullopt;
    // A non-empty p1 or p2 is a variable of that name, read ahead of the extra-condition
    // variables; an empty one defines nothing.
    const char *p1 = "";
    const char *p2 = "";
};

struct Outcome
{
    double V;
    Status status = Status::Value;
};

struct CompositionCase
{
    const char *what;
    std::vector<GivenRow> rows;
    std::vector<Outcome> expected;
};

CompositionRows compositionOf(const std::vector<GivenRow> &givenRows)
{
    CompositionRows rows;
    // numPP counts from 1, so idTovar runs 101, 102 and so on, which the check on idTovar below
    // relies on.
    int numPP = 0;
    for (const GivenRow &given : givenRows) {
        CompositionRow row;
        row.numPP = ++numPP;
        row.idTovar = 100 + numPP;
        row.bukva = QString::fromUtf8(given.bukva);
        row.kolvoSTR = QString::fromUtf8(given.kolvoSTR);
        row.tochnost = given.tochnost;
        row.p1 = QString::fromUtf8(given.p1);
        row.p2 = QString::fromUtf8(given.p2);
        rows << row;
    }
    return rows;
}

class CompositionTest : public ::testing::Test
{
protected:
    CompositionTest()
    {
        // Table 1 has bounds 1000 and 1500 with results 10 and 20. t = a*1000 = 1200 with "<"
        // finds bound 1500, so t is 20 and "t/10" gives 2.
        m_tables.addRow(1, 1000, 10);
        m_tables.addRow(1, 1500, 20);
        // A line of width 1.2 and height 1.5 with some extra-condition variables.
        m_input.width = 1.2;
        m_input.height = 1.5;
        m_input.tables = &m_tables;
        // d = a*10 = 12 makes "d+1" give 13. p1 = 7 is what a formula reads when the row's own p1
        // is empty, and g = 9 holds only until a row defines the letter g.
        m_input.varsDV = {
            {"d", "a*10", "", 0}, {"p1", "7", "", 0}, {"g", "9", "", 0}, {"t", "a*1000", "<", 1}};
    }

    MemoryLookupTables m_tables;
    CompositionInput m_input;
};

TEST_F(CompositionTest, RowsAreEvaluatedAsTheOrderDoes)
{
    // Worked values: a+1.3 = 2.5 rounds to 2 and b+2 = 3.5 rounds to 4, ties going to the even
    // neighbour. 254 acts as -2, the signed reading of its low byte. "3,5" counts as a number
    // under both separators. A letter that repeats a, or repeats an earlier n, leaves the earlier
    // value in force, so "a*10" and "n*10" both stay 12.
    const CompositionCase cases[] = {
        {"rounding to hundredths", {{"", "a*b", -2}}, {{1.8}}},
        {"rounding to units", {{"", "a*b", 0}}, {{2}}},
        {"no digit, no rounding", {{"", "a*b/8"}}, {{0.225}}},
        {"rounding to tens", {{"", "a*1004", 1}}, {{1200}}},
        {"the digit is the stored number's low byte", {{"", "a*b", 254}}, {{1.8}}},
        {"s is the area", {{"", "s+0", -2}}, {{1.8}}},
        {"ties go to the even neighbour, plain numbers are rounded too",
         {{"", "a+1.3", 0}, {"", "b+2", 0}, {"", "2.5", 0}, {"", "3,5", 0}},
         {{2}, {4}, {2}, {4}}},
        {"a letter carries the rounded value", {{"k", "a*b", 0}, {"", "k*10"}}, {{2}, {20}}},
        {"a plain number defines no letter",
         {{"m", "5"}, {"", "m*2"}},
         {{5}, {0, Status::FormulaFailed}}},
        {"a letter in upper case never matches",
         {{"K", "a*b", -2}, {"", "k*2"}, {"", "K*2"}},
         {{1.8}, {0, Status::FormulaFailed}, {0, Status::FormulaFailed}}},
        {"a letter repeating a name given before has no effect",
         {{"a", "b*2"}, {"", "a*10"}, {"n", "a"}, {"n", "b"}, {"", "n*10"}},
         {{3}, {12}, {1.2}, {1.5}, {12}}},
        {"properties only when not empty, before the extra conditions",
         {{"", "p1", std::nullopt, ""}, {"", "p1*2", std::nullopt, "2"}, {"", "p2"}},
         {{7}, {4}, {0, Status::FormulaFailed}}},
        {"a letter is a plain variable: it wins over a condition's variable",
         {{"", "g"}, {"g", "a*10"}, {"", "g"}},
         {{9}, {12}, {12}}},
        {"condition variables, with their lookup tables", {{"", "t/10"}, {"", "d+1"}}, {{2}, {13}}},
        {"a failed formula still defines its letter, as 0",
         {{"k", "q*2"}, {"", "k+1"}},
         {{0, Status::FormulaFailed}, {1}}},
        {"a text that is neither a formula nor a number",
         {{"", "12 руб"}, {"", ""}, {"", "[1<2|3|4]"}, {"", " 7 "}},
         {{0, Status::NotANumber}, {0, Status::NotANumber}, {0, Status::NotANumber}, {7}}},
    };
    // Every case runs under '.' and then ','. A fresh guard forces the separator for each pass,
    // and the last one restores the locale default.
    for (const QChar separator : {QChar('.'), QChar(',')}) {
        SeparatorGuard guard(separator);
        for (const CompositionCase &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", separator " + char(separator.unicode()));
            const CompositionResult result = EvaluateComposition(compositionOf(c.rows), m_input);
            // ASSERT ends the case before the row loop can index past the rows the result actually
            // has.
            ASSERT_EQ(result.rows.size(), qsizetype(c.expected.size()));
            for (std::size_t r = 0; r < c.expected.size(); ++r) {
                SCOPED_TRACE("row " + std::to_string(r + 1) + ": " + c.rows[r].kolvoSTR);
                EXPECT_DOUBLE_EQ(result.rows[r].V, c.expected[r].V);
                EXPECT_EQ(result.rows[r].status, c.expected[r].status);
                // idTovar is carried through unchanged, so row r keeps the id 101 + r that
                // compositionOf gave it.
                EXPECT_EQ(result.rows[r].idTovar, qint64(101 + r));
            }
        }
    }
}

TEST_F(CompositionTest, TheResultTellsWhatEachRowDefined)
{
    SeparatorGuard guard(QChar(','));
    const CompositionResult result = EvaluateComposition(
        compositionOf({{"k", "a*b", -2}, {"m", "5"}, {"n", "k*q"}, {"", "n+k"}, {"r", "oops"}}),
        m_input);
    // "5" is a plain number, so its row is no formula and defines no letter, while "oops" counts
    // as a formula. n = k*q fails, so n+k = 0 + 1.8 gives "1,8".
    const bool formula[] = {true, false, true, true, true};
    const char *letter[] = {"k", "", "n", "", "r"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(result.rows[r].formula, formula[r]) << r;
        EXPECT_EQ(result.rows[r].letter, letter[r]) << r;
    }
    EXPECT_EQ(result.rows[2].answer, "Ошибка!");
    EXPECT_EQ(result.rows[3].answer, "1,8");
    ASSERT_EQ(result.letters.size(), 3);
    // Only rows with a letter are listed, in row order, each with its value as text; a failed
    // formula's letter shows "0".
    const char *letters[][2] = {{"k", "1,8"}, {"n", "0"}, {"r", "0"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(result.letters[i].Name, letters[i][0]);
        EXPECT_EQ(result.letters[i].Value, letters[i][1]);
    }
    // firstNotANumber gives the 0-based index of the first NotANumber row, or -1 when there is
    // none. In the second call "x" fails as a formula, so the first such row is "1 1", at index 2.
    EXPECT_EQ(result.firstNotANumber(), -1);
    EXPECT_EQ(
        EvaluateComposition(compositionOf({{"", "1"}, {"", "x"}, {"", "1 1"}, {"", ""}}), m_input)
            .firstNotANumber(),
        2);
}

TEST_F(CompositionTest, ATrialCanCountAFailedFormulaAsOne)
{
    SeparatorGuard guard(QChar('.'));
    // With failedFormulaValue set to 1, k keeps the FormulaFailed status but is worth 1, so "10/k"
    // divides by 1 rather than by 0.
    m_input.failedFormulaValue = 1;
    const CompositionResult result
        = EvaluateComposition(compositionOf({{"k", "q*2"}, {"", "10/k"}}), m_input);
    EXPECT_EQ(result.rows[0].status, Status::FormulaFailed);
    EXPECT_EQ(result.rows[0].V, 1);
    EXPECT_EQ(result.rows[1].V, 10);
}

} // namespace
} // namespace vorlan
