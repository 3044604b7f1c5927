/*
 * Database tests for the calculator's lookup tables and per-line variables. The fixture forces '.'
 * as the decimal separator for each test and restores the default afterwards. Its helpers insert
 * table rows, variables and a line's chosen values. One test probes DbLookupTables::firstRezult
 * sign by sign. The other loads a line's variables with LoadLineVarsDV and runs them through
 * TTextCalc.
 */
#include "support/TestDatabase.h"

#include "calc/DbLookupTables.h"
#include "calc/LineVarsDV.h"
#include "calc/TextCalc.h"
#include "platform/NumberFormat.h"

namespace vorlan::test {
namespace {

class CalcDatabaseTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fixed '.' keeps number texts such as "a/1000" and the expected "44" independent of the
        // machine's locale.
        NumberFormat::forceDecimalSeparator(QChar('.'));
    }
    void TearDown() override
    {
        // An empty QChar lifts the override before the base fixture tears down.
        NumberFormat::forceDecimalSeparator(QChar());
        DbTest::TearDown();
    }

    void addTableRow(int idTab, double znachRight, double rezult)
    {
        db().query("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) "
                   "VALUES (:pIdTab, :pRight, :pRezult);")
            .bindInt(":pIdTab", idTab)
            .bindDouble(":pRight", znachRight)
            .bindDouble(":pRezult", rezult)
            .exec();
    }
    void addVar(int idZnach, const QString &name, const QString &formula, int uslovie, int idTab)
    {
        db().query("INSERT INTO t_PIn1DUVar (id_du_znach, NameVarDU, formula, uslovie, "
                   "id_tab_search) VALUES (:pZnach, :pName, :pFormula, :pUsl, :pTab);")
            .bindInt(":pZnach", idZnach)
            .bindText(":pName", name)
            .bindText(":pFormula", formula)
            .bindInt(":pUsl", uslovie)
            .bindInt(":pTab", idTab)
            .exec();
    }
    void choose(int lineId, int idZnach)
    {
        db().query("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (:pLine, :pZnach);")
            .bindInt(":pLine", lineId)
            .bindInt(":pZnach", idZnach)
            .exec();
    }
};

// Table 4 holds 1000→2, 1500→3 and 2000→4. The row in table 5 must never answer. The cases show
// '<' and '>' accept an equal value while '<=' and '>=' do not: '<' at 1500 gives 3, but '<=' at
// 1500 gives 4.
TEST_P(CalcDatabaseTest, LookupPicksTheRowBySign)
{
    addTableRow(4, 1500, 3);
    addTableRow(4, 1000, 2);
    addTableRow(4, 2000, 4);
    addTableRow(5, 1200, 99); // another table
    DbLookupTables tables(db());
    struct Case
    {
        const char16_t *usl;
        double probe;
        std::optional<double> rezult;
    };
    for (const Case &c :
         {Case{u"<", 1200, 3}, Case{u"<", 1500, 3}, Case{u"<", 2500, {}}, Case{u"<=", 1500, 4},
          Case{u"<=", 999.5, 2}, Case{u">", 1200, 2}, Case{u">", 1500, 3}, Case{u">=", 1500, 2},
          Case{u">=", 1000, {}}, Case{u"=", 1500, 3}, Case{u"=", 1200, {}}, Case{u"?", 2000, 4}}) {
        // Labels each failure with its sign and probe value.
        SCOPED_TRACE(QStringView(c.usl).toString().toStdString() + " " + std::to_string(c.probe));
        EXPECT_EQ(tables.firstRezult(4, QStringView(c.usl), c.probe), c.rezult);
    }
}

TEST_P(CalcDatabaseTest, LineVariablesFeedTheCalculator)
{
    addTableRow(4, 1, 10);
    addTableRow(4, 2, 20);
    addTableRow(4, 3, 30);
    addVar(10, "k", "a/1000", 1, 4);
    addVar(10, "m", "2", 0, 0);
    addVar(11, "n", "3", 9, 0);
    addVar(11, "p", "4", 5, 0);
    addVar(12, "q", "5", 2, 0); // a value nobody chose
    choose(100, 10);
    choose(100, 11);
    choose(200, 11);

    const TVarArrayDV vars = LoadLineVarsDV(db(), 100);
    ASSERT_EQ(vars.size(), 4);
    const char *expected[][3]
        = {{"k", "a/1000", "<"}, {"m", "2", ""}, {"n", "3", ""}, {"p", "4", ">="}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vars[i].Name, expected[i][0]);
        EXPECT_EQ(vars[i].Formula, expected[i][1]);
        EXPECT_EQ(vars[i].Usl, expected[i][2]);
    }
    EXPECT_EQ(vars[0].IdTab, 4);
    EXPECT_EQ(vars[1].IdTab, 0);
    // A line with no chosen values loads no variables.
    EXPECT_TRUE(LoadLineVarsDV(db(), 300).isEmpty());

    DbLookupTables tables(db());
    TTextCalc calc(&tables);
    calc.SetFormula("k*m+p");
    calc.AddVar({"a", "1200"});
    calc.SetVarsDV(vars);
    // a=1200 makes k look up 1.2 with "<" in table 4. That finds 2→20, so k*m+p = 20*2+4 = 44.
    EXPECT_EQ(calc.Calculate(), "44");
    calc.SetVars({{"a", "3500"}}); // beyond the last row
    calc.SetFormula("k*m+p");
    // 3500/1000 = 3.5 is past the last row 3, so k finds nothing. The expected 4 is p alone, which
    // means k*m adds nothing.
    EXPECT_EQ(calc.Calculate(), "4");
}

VORLAN_DB_TEST_SUITE(CalcDatabaseTest);

} // namespace
} // namespace vorlan::test
