/*
 * Checks against a real database the loaders that feed the text calculator and the evaluation that
 * uses them. The loaders covered are a product's composition rows joined with goods properties,
 * the variables of a product's conditions, and the variables of the values an order line chose.
 * Fixture helpers insert raw rows into the tables those loaders read, so each test builds exactly
 * the data it checks. The decimal separator is forced to '.' around every test, so inputs like
 * "2.5" and results like "44" compare as plain text.
 */
#include "support/TestDatabase.h"

#include "calc/TextCalc.h"
#include "order/LineVarsDV.h"
#include "platform/NumberFormat.h"
#include "products/CompositionLoader.h"
#include "products/ConditionVars.h"
#include "products/DbLookupTables.h"

#include <optional>

namespace vorlan::test {
namespace {

class CalcDatabaseTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Forced after the base setup, so numbers are parsed and printed with '.' whatever the
        // locale.
        NumberFormat::forceDecimalSeparator(QChar('.'));
    }
    void TearDown() override
    {
        // An empty QChar undoes the forcing before the base class tears down.
        NumberFormat::forceDecimalSeparator(QChar());
        DbTest::TearDown();
    }

    // One row of lookup table idTab: the key znachRight maps to rezult.
    void addTableRow(int idTab, double znachRight, double rezult)
    {
        db().query("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) "
                   "VALUES (:pIdTab, :pRight, :pRezult);")
            .bindInt(":pIdTab", idTab)
            .bindDouble(":pRight", znachRight)
            .bindDouble(":pRezult", rezult)
            .exec();
    }
    // A variable of condition value idZnach; uslovie is the numeric comparison code and idTab the
    // lookup table it searches, 0 for none.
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
    // Marks value idZnach as chosen on line lineId; LoadLineVarsDV returns variables only of
    // chosen values.
    void choose(int lineId, int idZnach)
    {
        db().query("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (:pLine, :pZnach);")
            .bindInt(":pLine", lineId)
            .bindInt(":pZnach", idZnach)
            .exec();
    }
    // The goods name is fixed, only the three property texts vary; returns the new id.
    qint64 addGoods(const QString &sv1, const QString &sv2, const QString &sv3)
    {
        return db()
            .insertQuery("INSERT INTO tTovar (name, name_sv1, name_sv2, name_sv3) "
                         "VALUES ('Ткань', :pSv1, :pSv2, :pSv3);")
            .bindText(":pSv1", sv1)
            .bindText(":pSv2", sv2)
            .bindText(":pSv3", sv3)
            .execInsert();
    }
    void addRow(qint64 product, int numPP, qint64 goods, const QString &bukva, const QString &kolvo,
                std::optional<int> tochnost)
    {
        Query q = db().query("INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, bukva, "
                             "kolvoSTR, tochnost) VALUES (:pProd, :pNum, :pTovar, :pBukva, "
                             ":pKolvo, :pTochnost);");
        q.bindInt(":pProd", product).bindInt(":pNum", numPP).bindInt(":pTovar", goods);
        q.bindText(":pBukva", bukva).bindText(":pKolvo", kolvo);
        // Without a precision the column is bound as a typed integer NULL, which the loader
        // reports as an empty optional (the row added with nullopt expects exactly that).
        if (tochnost)
            q.bindInt(":pTochnost", *tochnost);
        else
            q.bindNull(":pTochnost", vorlan::ParamType::Integer);
        q.exec();
    }
    // showOne=1 marks the condition whose variables LoadProductVarsDV puts first.
    void link(qint64 product, qint64 condition, int showOne)
    {
        db().query("INSERT INTO t_PIn1DUSpr (id_product, id_du, show_one) "
                   "VALUES (:pProd, :pDu, :pShow);")
            .bindInt(":pProd", product)
            .bindInt(":pDu", condition)
            .bindInt(":pShow", showOne)
            .exec();
    }
    qint64 addValue(qint64 condition)
    {
        return db()
            .insertQuery("INSERT INTO t_PIn1DUZnach (id_DU, NameZnachDU) VALUES (:pDu, 'x');")
            .bindInt(":pDu", condition)
            .execInsert();
    }
};

// Rows come back sorted by numPP, not by insertion order; a row whose goods id has no goods row is
// still returned, with empty properties, and rows of product 8 are left out.
TEST_P(CalcDatabaseTest, ACompositionComesInOrderWithItsGoodsProperties)
{
    const qint64 cord = addGoods("2.5", "", "белый");
    const qint64 fabric = addGoods("", "", "");
    addRow(7, 3, fabric, "", "k*2", std::nullopt);
    addRow(7, 1, cord, "k", "a*b", -2);
    addRow(7, 2, 999, QString(), "1,5", 0); // its goods item is gone
    addRow(8, 1, cord, "z", "9", 0);        // another product

    const CompositionRows rows = LoadComposition(db(), 7);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].numPP, 1);
    EXPECT_EQ(rows[0].idTovar, cord);
    EXPECT_EQ(rows[0].bukva, "k");
    EXPECT_EQ(rows[0].kolvoSTR, "a*b");
    EXPECT_EQ(rows[0].tochnost, -2);
    EXPECT_EQ(rows[0].p1, "2.5");
    EXPECT_TRUE(rows[0].p2.isEmpty());
    EXPECT_EQ(rows[0].p3, "белый");
    EXPECT_EQ(rows[1].idTovar, 999);
    EXPECT_TRUE(rows[1].bukva.isEmpty());
    EXPECT_EQ(rows[1].tochnost, 0);
    EXPECT_TRUE(rows[1].p1.isEmpty() && rows[1].p2.isEmpty() && rows[1].p3.isEmpty());
    EXPECT_EQ(rows[2].idTovar, fabric);
    EXPECT_EQ(rows[2].tochnost, std::nullopt);
    EXPECT_TRUE(LoadComposition(db(), 9).isEmpty());
}

// Product 7 links conditions 31 and 32, so four variables become three; the show_one=1 condition's
// "kc" comes first, then side's values in insertion order, and the numeric code 1 is returned as
// "<".
TEST_P(CalcDatabaseTest, AProductOffersTheVariablesOfAllItsConditionsMainFirst)
{
    const qint64 side = 31, control = 32, other = 33;
    const qint64 left = addValue(side), right = addValue(side);
    const qint64 chain = addValue(control);
    addVar(int(left), "ks", "1", 0, 0);
    addVar(int(chain), "kc", "2", 1, 4);
    addVar(int(right), "ks", "3", 0, 0);
    addVar(int(addValue(other)), "ko", "4", 0, 0);
    link(7, side, 0);
    link(7, control, 1);
    link(8, other, 1);

    const TVarArrayDV vars = LoadProductVarsDV(db(), 7);
    ASSERT_EQ(vars.size(), 3);
    EXPECT_EQ(vars[0].Name, "kc");
    EXPECT_EQ(vars[0].Usl, "<");
    EXPECT_EQ(vars[0].IdTab, 4);
    EXPECT_EQ(vars[1].Formula, "1");
    EXPECT_EQ(vars[2].Formula, "3");
    EXPECT_TRUE(LoadProductVarsDV(db(), 9).isEmpty());
}

// With width 1.2 and height 1.5, "a*b" is 1.8 and precision 0 gives 2; "kf" searches table 4 for
// 1.2 under "<" and finds the key 2, giving 20.
TEST_P(CalcDatabaseTest, ALineEvaluatesItsCompositionWithItsChoicesAndTables)
{
    addTableRow(4, 1, 10);
    addTableRow(4, 2, 20);
    addVar(10, "kf", "a", 1, 4);
    choose(100, 10);
    const qint64 cord = addGoods("2.5", "", "");
    addRow(7, 1, cord, "k", "a*b", 0);
    addRow(7, 2, cord, "", "(k+kf)*p1", -2);

    DbLookupTables tables(db());
    CompositionInput input;
    input.width = 1.2;
    input.height = 1.5;
    input.varsDV = LoadLineVarsDV(db(), 100);
    input.tables = &tables;
    const CompositionResult result = EvaluateComposition(LoadComposition(db(), 7), input);
    ASSERT_EQ(result.rows.size(), 2);
    EXPECT_EQ(result.rows[0].V, 2);
    EXPECT_EQ(result.rows[1].V, 55); // (2 + 20) * 2.5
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
    EXPECT_TRUE(LoadLineVarsDV(db(), 300).isEmpty());

    DbLookupTables tables(db());
    TTextCalc calc(&tables);
    // "k" is a/1000 = 1.2, looked up under "<" to 20, so k*m+p = 20*2+4 = 44.
    calc.SetFormula("k*m+p");
    calc.AddVar({"a", "1200"});
    calc.SetVarsDV(vars);
    EXPECT_EQ(calc.Calculate(), "44");
    // a=3500 gives 3.5, past the largest key 3, and the result 4 shows k then counts as 0.
    calc.SetVars({{"a", "3500"}}); // beyond the last row
    calc.SetFormula("k*m+p");
    EXPECT_EQ(calc.Calculate(), "4");
}

VORLAN_DB_TEST_SUITE(CalcDatabaseTest);

} // namespace
} // namespace vorlan::test
