/*
 * Checks the calculation of an order line. A product's composition formulas become material rows
 * priced from the goods, and the item price follows the product's price rules or its scheme. A
 * line whose formula or price gives no number stays as it was, with an error prompted. Each test
 * writes composition, price rules, replacements and existing material rows through LineFixture
 * helpers, starts the calculation as the order window does (by retyping a size, setting one by
 * line ID, or recalculating every line), then reads the stored rows and fields back. Explanations
 * run the same calculation without writing, and the last test compares PostgreSQL's set-wise
 * writing with a statement per row.
 */
#include "LineFixture.h"

#include "order/LineExplanationText.h"
#include "platform/Money.h"
#include "schemes/SchemeServices.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// Lines of a product whose composition and price rules each test writes, calculated through
// the order document as the window's commands do.
class LineCalculationTest : public LineFixture
{
protected:
    void SetUp() override
    {
        // The fixture's setup may skip the test, so nothing more is built then.
        LineFixture::SetUp();
        if (IsSkipped())
            return;
        // Cord goods priced 10, whose name_sv1 of 2 the formulas read as p1, and a product with no
        // composition yet.
        m_cord = goods(QStringLiteral("Шнур"), 10);
        db().execute(QStringLiteral("UPDATE tTovar SET name_sv1='2' WHERE ID=%1;").arg(m_cord));
        m_blind = product(QStringLiteral("Римская штора"));
    }
    // Opens the order on the line and types its width again: the calculation of that line.
    std::unique_ptr<OrderEditor> calculate(qint64 line)
    {
        // Retyping the stored width, formatted as typed input, changes no value but runs the
        // calculation an edit runs; the editor is returned so a test can check its state.
        auto doc = open();
        doc->setCurrentLine(doc->lines().rowOfId(line));
        const QString width = NumberFormat::formatNumber(lineField(line, "a_param").toDouble());
        doc->editLine(LineColumn::Width, width);
        return doc;
    }
    qint64 m_cord = 0, m_blind = 0;
};

using Rows = QList<QVariantList>;

TEST_P(LineCalculationTest, TheCompositionBecomesPricedMaterialRowsAndTheLinePrice)
{
    // Per item, a*b/1000000 = 1.796704, rounded to hundredths, is 1.8 and is stored as k; doubled
    // for two items, that gives 3.6 at 250 = 900.
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a*b/1000000"), QStringLiteral("k"), -2);
    compositionRow(m_blind, 2, m_tube, QStringLiteral("a/1000"), QVariant(), -1);
    compositionRow(m_blind, 3, m_fabric, QStringLiteral("0,5")); // a plain number
    compositionRow(m_blind, 4, m_tube, QStringLiteral("k-1.8")); // 0: no row
    compositionRow(m_blind, 5, m_cord, QStringLiteral("p1*2"));  // the goods' property
    compositionRow(m_blind, 6, m_cord, QStringLiteral("2"), QStringLiteral("z")); // no letter
    compositionRow(m_blind, 7, m_cord, QStringLiteral("z+1"));                    // fails: 0
    // Two items of 1234 × 1456, so every per-item quantity is doubled in its row.
    const qint64 l = productLine(m_blind, 1234, 1456, 2);
    auto doc = calculate(l);

    // 1.234 × 1.456 = 1.796704 → 1.8 (k); 1.234 → 1.2 at tens of a tenth; the plain 0.5.
    EXPECT_EQ(materialRows(l), (Rows{{m_fabric, 3.6, 250.0, 900.0, 0},
                                     {m_tube, 2.4, 80.0, 192.0, 0},
                                     {m_fabric, 1.0, 250.0, 250.0, 0},
                                     {m_cord, 8.0, 10.0, 80.0, 0},
                                     {m_cord, 4.0, 10.0, 40.0, 0}}));
    // No price formula: the materials of one item.
    EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), 731);
    // 900 + 192 + 250 + 80 + 40 = 1462 for two items, which makes the item price 731.
    EXPECT_DOUBLE_EQ(lineField(l, "summa").toDouble(), 1462);
    EXPECT_DOUBLE_EQ(doc->total(), 1462);
    // The calculation is stored, yet the document still counts as not saved.
    EXPECT_FALSE(doc->saved());
    EXPECT_DOUBLE_EQ(doc->materialTotal(), 1462);
}

// Builds a product's price rules. fCena gives the item price, rounded at roundCena (-2 to
// hundredths, 0 to units, 1 to tens). When z1 compared by usl with z2 holds, cena replaces that
// price, with w standing for it. The cases below use usl 0 as <, 1 as >, 2 as =, and 7 as a
// comparison that never holds.
LineFixture::PriceRules rules(const QString &fCena, int roundCena, const QString &z1 = QString(),
                              int usl = 0, const QString &z2 = QString(),
                              const QString &cena = QString())
{
    LineFixture::PriceRules r;
    r.fCena = fCena;
    r.roundCena = roundCena;
    r.z1 = z1;
    r.usl = usl;
    r.z2 = z2;
    r.cena = cena;
    return r;
}

// A typed width is worked out and written once; the lines show the line as stored, the others
// and the cursor as they were.
TEST_P(LineCalculationTest, ATypedWidthShowsItsLineAsStoredAndLeavesTheOthers)
{
    // Three lines; the middle one, at row 1, gets the new width.
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a*b/1000000"));
    productLine(m_blind, 1000, 1000, 1);
    const qint64 edited = productLine(m_blind, 1200, 1000, 2);
    productLine(m_blind, 1400, 1000, 1);
    auto doc = open();
    doc->setCurrentLine(1);
    EXPECT_TRUE(doc->editLine(LineColumn::Width, QStringLiteral("1500")) & ChangedLines);
    EXPECT_EQ(doc->currentLineId(), edited);
    // 1.5 × 1.0 m per item over two items: 3.0 of fabric at 250 = 750, so 375 per item.
    EXPECT_DOUBLE_EQ(lineField(edited, "cena").toDouble(), 375) << "1.5 m² of fabric at 250";
    EXPECT_EQ(materialRows(edited), (Rows{{m_fabric, 3.0, 250.0, 750.0, 0}}));
    const QList<QVariantList> shown = doc->lines().rows;
    const double total = doc->total();
    // Closing and reopening shows only what was stored, so equal rows prove the open editor showed
    // each line as written.
    doc.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->lines().rows, shown) << "as a reading of every line shows them";
    EXPECT_TRUE(sameMoney(reopened->total(), total));
    // No prompt of any kind was raised.
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// The same through the editor's command by line ID: the cursor moves to the line; a column that
// is no size, or a line of another order, changes nothing.
TEST_P(LineCalculationTest, ASizeSetByLineIdMovesTheCursorAndWorksTheLineOut)
{
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a*b/1000000"));
    productLine(m_blind, 1000, 1000, 1);
    const qint64 edited = productLine(m_blind, 1200, 1000, 2);
    auto doc = open();
    doc->setCurrentLine(0);
    // Kolvo is not a size, and edited + 100 is no line of this order, so neither call changes
    // anything or moves the cursor from row 0.
    EXPECT_EQ(doc->setLineSize(edited, LineColumn::Kolvo, 5), ChangedNothing);
    EXPECT_EQ(doc->setLineSize(edited + 100, LineColumn::Width, 1500), ChangedNothing);
    EXPECT_EQ(doc->currentLine(), 0);
    // Height 2000 on width 1200 gives 2.4 m² per item.
    EXPECT_TRUE(doc->setLineSize(edited, LineColumn::Height, 2000) & ChangedLines);
    EXPECT_EQ(doc->currentLineId(), edited);
    EXPECT_DOUBLE_EQ(lineField(edited, "b_param").toDouble(), 2000);
    EXPECT_DOUBLE_EQ(lineField(edited, "cena").toDouble(), 600) << "2.4 m² of fabric at 250";
}

TEST_P(LineCalculationTest, TheItemPriceFollowsTheProductsRules)
{
    // a/1000 = 1.2 per item at 250 gives 300, and m holds 1.2 for the price formulas.
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a/1000"), QStringLiteral("m"));
    const struct
    {
        PriceRules rules;
        double price;
    } cases[] = {
        {rules(QString(), -2), 300},                // the materials of one item: 1.2 × 250
        {rules(QStringLiteral("0"), -2), 300},      // "0" counts as none
        {rules(QStringLiteral("m*1000"), 0), 1200}, // a formula with the letters
        {rules(QStringLiteral("1500"), 0), 1500},
        {rules(QStringLiteral("1234.567"), -2), 1234.57},
        {rules(QStringLiteral("1234.5"), 0), 1234}, // halves to the even neighbour
        {rules(QStringLiteral("1235"), 1), 1240},
        {rules(QStringLiteral("m*1000"), 0, QStringLiteral("w"), 0, QStringLiteral("2000"),
               QStringLiteral("w*2")),
         2400}, // 1200 < 2000 holds
        {rules(QStringLiteral("m*1000"), 0, QStringLiteral("w"), 1, QStringLiteral("2000"),
               QStringLiteral("w*2")),
         1200}, // 1200 > 2000 does not
        {rules(QStringLiteral("1500"), 0, QStringLiteral("a"), 2, QStringLiteral("1200"),
               QStringLiteral("w+5")),
         1505}, // a = 1200 holds
        {rules(QStringLiteral("1500"), 0, QStringLiteral("a"), 7, QStringLiteral("1200"),
               QStringLiteral("w+5")),
         1500}, // an unknown comparison never holds
        {rules(QStringLiteral("1500"), 0, QStringLiteral("a"), 2, QString(), QStringLiteral("w+5")),
         1500},                               // an empty operand: no comparison
        {rules(QStringLiteral("q*2"), 0), 0}, // an unknown name: the answer is no number
    };
    // Three items, so each case's sum is three times its price.
    const qint64 l = productLine(m_blind, 1200, 1000, 3);
    for (const auto &c : cases) {
        // Each case rewrites the rules and recalculates the same line; the editor of each pass is
        // dropped at once.
        priceRules(m_blind, c.rules);
        calculate(l);
        EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), c.price)
            << c.rules.fCena.toStdString() << " " << c.rules.z1.toStdString();
        EXPECT_DOUBLE_EQ(lineField(l, "summa").toDouble(), c.price * 3);
    }
}

TEST_P(LineCalculationTest, AZeroQuantityClearsTheLineAndMarksItsScheme)
{
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("1"));
    // Quantity 0 and no material rows yet: the price of 99 written by hand must survive.
    const qint64 l = productLine(m_blind, 1000, 1000, 0);
    // Without rows nothing is written.
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=99 WHERE ID=%1;").arg(l));
    auto doc = calculate(l);
    EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), 99);
    EXPECT_FALSE(doc->schemeRecalcMarked(l));
    doc.reset();

    // With rows present, the zero quantity removes all of them, the hand row of type 2 too, sets
    // the price to 0 and marks the scheme for recalculation.
    materialRow(l, m_fabric, 1, 250, 0);
    materialRow(l, m_tube, 1, 80, 2); // the user's own row goes too
    doc = calculate(l);
    EXPECT_TRUE(materialRows(l).isEmpty());
    EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), 0);
    EXPECT_TRUE(doc->schemeRecalcMarked(l));
}

TEST_P(LineCalculationTest, ReplacementsApplyInTheirOrderAndSpareRowsAddedByHand)
{
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("1"));
    compositionRow(m_blind, 2, m_tube, QStringLiteral("2"));
    const qint64 l = productLine(m_blind, 1000, 1000, 1);
    // A hand-added fabric row, type 2, which replacements leave alone.
    materialRow(l, m_fabric, 1, 0, 2);
    auto replace = [&](qint64 oldId, qint64 newId) {
        db().execute(QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_doc, id_Str_Doc_Prod, "
                                    "id_mat_old, id_mat_new) VALUES (%1, %2, %3, %4);")
                         .arg(m_order)
                         .arg(l)
                         .arg(oldId)
                         .arg(newId));
    };
    replace(m_fabric, m_tube);
    replace(m_tube, m_cord); // sees the fabric already turned into the tube
    calculate(l);
    // The calculated fabric row became tube and then cord, the calculated tube row became cord,
    // and the hand row kept its fabric.
    EXPECT_EQ(materialRows(l), (Rows{{m_fabric, 1.0, 250.0, 250.0, 2},
                                     {m_cord, 1.0, 10.0, 10.0, 0},
                                     {m_cord, 2.0, 10.0, 20.0, 0}}));

    db().execute(QStringLiteral("DELETE FROM t_PIn1GzZakTZ;"));
    replace(m_tube, 0); // dropped
    calculate(l);
    // The replacement to goods 0 removed the tube row, so hand 250 + calculated 250 gives 500 per
    // item.
    EXPECT_EQ(materialRows(l),
              (Rows{{m_fabric, 1.0, 250.0, 250.0, 2}, {m_fabric, 1.0, 250.0, 250.0, 0}}));
    EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), 500) << "the user's row counts in the price";
}

TEST_P(LineCalculationTest, ConditionVariablesReachTheComposition)
{
    valueVariable(77, QStringLiteral("h"), QStringLiteral("b/100"));
    compositionRow(m_blind, 1, m_cord, QStringLiteral("h*2"));
    const qint64 l = productLine(m_blind, 1000, 1500, 1);
    // Choosing value 77 makes h = b/100 = 15, so h*2 = 30 of cord at 10 = 300.
    chooseValue(l, 77);
    calculate(l);
    EXPECT_EQ(materialRows(l), (Rows{{m_cord, 30.0, 10.0, 300.0, 0}}));
}

TEST_P(LineCalculationTest, SchemeRowsAreRebuiltWhileMarkedAndTheSchemePriceRules)
{
    compositionRow(m_blind, 1, m_tube, QStringLiteral("1"));
    const qint64 l = productLine(m_blind, 1000, 1000, 2);
    // A scheme with mode_rs 0, priced from the composition's materials with DopUSLCena w+100 and
    // koef_Cena 1.5 on top; its one segment uses the fabric.
    Query s = db().insertQuery(QStringLiteral(
        "INSERT INTO t_PIn1_MF (kod, name, type_mf, delta_VL, width_VL, delta_GL, width_GL, "
        "koef_PL, koef_Cena, koef_EI, mode_rs, id_TypeCena, NumSRC, DopUSLCena, roundCena) "
        "VALUES (1, 'Схема', 0, 20, 89, 10, 100, 0, 1.5, 1, 0, :pTC, 1, 'w+100', 0);"));
    s.bindInt(QStringLiteral(":pTC"), m_typeCena);
    const qint64 scheme = s.execInsert();
    db().execute(QStringLiteral("INSERT INTO t_PIn1_MF_Tab (id_MF, type_seg, num_Lam, num_Seg, "
                                "count_delta, id_mat_lam, id_mat_pls) VALUES (%1, 0, 1, 1, 10, "
                                "%2, 0);")
                     .arg(scheme)
                     .arg(m_fabric));
    db().execute(
        QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_schema=%1 WHERE ID=%2;").arg(scheme).arg(l));
    // The scheme's consumption per item, worked out directly, to check the rebuilt row against.
    const std::optional<SchemeMaterials> consumption = CalcSchemeMaterials(db(), scheme);
    ASSERT_TRUE(consumption && consumption->size() == 1);
    const double perItem = consumption->front().quantity;

    // Not marked: the scheme rows are left as they are (none).
    auto doc = calculate(l);
    EXPECT_EQ(materialRows(l).size(), 1);
    // (80 per item + 100) × 1.5 rounded to units.
    EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), 270);

    // Once marked, the next edit rebuilds the scheme rows: one fabric row of type 1 holding the
    // per-item consumption times 2 items.
    doc->markSchemeRecalc(l);
    doc->editLine(LineColumn::Height, QStringLiteral("1000"));
    EXPECT_FALSE(doc->schemeRecalcMarked(l)) << "rebuilt, so no longer marked";
    const Rows rows = materialRows(l);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).at(0).toLongLong(), m_fabric);
    EXPECT_DOUBLE_EQ(rows.at(1).at(1).toDouble(), perItem * 2);
    EXPECT_EQ(rows.at(1).at(4).toInt(), 1);
    doc.reset();

    // Priced by the scheme: the markup table's base price, "x" for the extra formula.
    db().execute(QStringLiteral("UPDATE t_PIn1_MF SET mode_rs=1, DopUSLCena='w+x*10', "
                                "koef_Cena=2, roundCena=254 WHERE ID=%1;")
                     .arg(scheme)); // 254: the low byte is -2
    // Without its markup table the scheme has no price: the line stays as it was and says why,
    // in the calculation and in its explanation, instead of costing 0.
    const double before = lineField(l, "cena").toDouble();
    {
        // The scheme's price needs markup table Kod 1, which is absent, so the test expects one
        // error, an unchanged price, and an explainLine that throws LineCalcError instead of
        // returning.
        auto failing = calculate(l);
        ASSERT_EQ(m_prompter.errors().size(), 1);
        EXPECT_TRUE(m_prompter.errors().front().contains(
            QStringLiteral("цена по схеме не рассчитана: таблица наценок 1 не найдена")))
            << m_prompter.errors().front().toStdString();
        EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), before);
        try {
            failing->explainLine(l);
            ADD_FAILURE() << "the explanation prices at 0";
        } catch (const LineCalcError &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("таблица наценок 1 не найдена")));
        }
    }
    m_prompter.clear();
    // One markup row for Kod 1 makes the scheme price computable.
    db().execute(QStringLiteral("INSERT INTO t_PIn1_MFCena (Kod, StrNum, GranCenaM, Nacenka) "
                                "VALUES (1, 0, 0, 7);"));
    calculate(l);
    const SchemeBasePrice base = CalcSchemeBasePrice(services(), scheme, 1, m_typeCena,
                                                     QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
    // mode_rs 1: the base price, plus x (the fabric count) times 10 in DopUSLCena, times koef_Cena
    // 2, rounded to hundredths.
    EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(),
                     RoundTo((base.price + base.fabricCount * 10) * 2, -2));
    EXPECT_EQ(base.fabricCount, 1);
    EXPECT_GT(base.price, 7) << "the fabric's price and the markup of the table's one cell";
}

TEST_P(LineCalculationTest, AQuantityThatIsNoNumberLeavesTheLineAsItWas)
{
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("1"));
    // "12 шт" is not a number, so the line's calculation fails as a whole.
    compositionRow(m_blind, 2, m_tube, QStringLiteral("12 шт"));
    const qint64 l = productLine(m_blind, 1000, 1000, 1);
    materialRow(l, m_cord, 5, 10, 0);
    auto doc = open();
    doc->editLine(LineColumn::Width, QStringLiteral("1500"));
    // One error naming both the product and the formula that failed; the typed width itself is not
    // kept.
    ASSERT_EQ(m_prompter.errors().size(), 1);
    EXPECT_TRUE(m_prompter.errors().front().contains(QStringLiteral("Римская штора")));
    EXPECT_TRUE(m_prompter.errors().front().contains(QStringLiteral("12 шт")));
    EXPECT_DOUBLE_EQ(lineField(l, "a_param").toDouble(), 1000) << "nothing of the line changed";
    EXPECT_EQ(materialRows(l), (Rows{{m_cord, 5.0, 10.0, 50.0, 0}}));
}

TEST_P(LineCalculationTest, WithoutACompositionOnlyTheCalculatedRowsGo)
{
    const qint64 l = productLine(m_blind, 1000, 1000, 1);
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=42 WHERE ID=%1;").arg(l));
    materialRow(l, m_fabric, 1, 250, 0);
    materialRow(l, m_tube, 1, 80, 1);
    materialRow(l, m_cord, 1, 10, 2);
    // No composition for this product: an info is shown, only the calculated row of type 0 goes,
    // the scheme and hand rows stay, and the price 42 is kept.
    calculate(l);
    EXPECT_EQ(m_prompter.infos(),
              QStringList{
                  QStringLiteral("Нет списка материалов на изготовление изделия:\rРимская штора")});
    EXPECT_EQ(materialRows(l), (Rows{{m_tube, 1.0, 80.0, 80.0, 1}, {m_cord, 1.0, 10.0, 10.0, 2}}));
    EXPECT_DOUBLE_EQ(lineField(l, "cena").toDouble(), 42);
}

TEST_P(LineCalculationTest, RecalculatingEveryLineIsOneCommandThatSkipsManualLines)
{
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a/1000"));
    const qint64 product2 = product(QStringLiteral("Плиссе"));
    // "1 2" gives no number, so the line of this product fails and keeps its cord row.
    compositionRow(product2, 1, m_tube, QStringLiteral("1 2"));
    const qint64 a = productLine(m_blind, 1000, 1000, 1);
    const qint64 manual = productLine(m_blind, 2000, 1000, 1);
    // fl_auto=1 marks the line as priced by hand; recalculation skips it and keeps its 7.
    db().execute(
        QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=1, cena=7, summa=7 WHERE ID=%1;")
            .arg(manual));
    const qint64 broken = productLine(product2, 1000, 1000, 1);
    materialRow(broken, m_cord, 1, 10, 0);
    const qint64 c = productLine(m_blind, 3000, 1000, 1);

    // Cancelled half way: nothing is written.
    auto doc = open();
    // The handler returns false once done reaches 2, which cancels the run; the first line's empty
    // rows show nothing was written.
    doc->setProgressHandler([](int done, int) { return done < 2; });
    doc->recalcAll();
    EXPECT_TRUE(materialRows(a).isEmpty());

    QList<int> progress;
    doc->setProgressHandler([&](int done, int total) {
        progress.append(done);
        EXPECT_EQ(total, 4);
        return true;
    });
    // askRecalcAll asks first, and the prompter answers yes.
    m_prompter.answerConfirm(true);
    doc->askRecalcAll();
    // Progress runs from 0 to 4 over the four lines, counting the skipped and the failing ones.
    EXPECT_EQ(progress, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(materialRows(a), (Rows{{m_fabric, 1.0, 250.0, 250.0, 0}}));
    EXPECT_EQ(materialRows(c), (Rows{{m_fabric, 3.0, 250.0, 750.0, 0}}));
    EXPECT_TRUE(materialRows(manual).isEmpty());
    EXPECT_DOUBLE_EQ(lineField(manual, "cena").toDouble(), 7);
    EXPECT_EQ(materialRows(broken), (Rows{{m_cord, 1.0, 10.0, 10.0, 0}})) << "kept as it was";
    ASSERT_EQ(m_prompter.errors().size(), 1);
    EXPECT_TRUE(m_prompter.errors().front().contains(QStringLiteral("Плиссе")));
    EXPECT_EQ(doc->currentLineId(), c) << "the cursor ends on the last line";
    // Line prices 250, 7 and 750, plus the failing line's 0.
    EXPECT_DOUBLE_EQ(doc->total(), 250 + 7 + 0 + 750);
}

TEST_P(LineCalculationTest, AnExplanationIsTheCalculationRolledBack)
{
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a*b/1000000"), QStringLiteral("k"), -2);
    compositionRow(m_blind, 2, m_cord, QStringLiteral("p1+k"));
    priceRules(m_blind, rules(QStringLiteral("k*100"), 0));
    // 1200 × 1500 with two items gives k = 1.8, a cord row of p1 + k = 3.8 per item (7.6 in all),
    // and k*100 = 180 as the item price.
    const qint64 l = productLine(m_blind, 1200, 1500, 2);
    auto doc = open();
    const std::optional<LineExplanation> x = doc->explainLine(l);
    ASSERT_TRUE(x);
    EXPECT_TRUE(materialRows(l).isEmpty()) << "the explanation writes nothing";
    ASSERT_EQ(x->composition.size(), 2);
    const LineExplanation::CompositionStep &second = x->composition.at(1);
    QStringList given;
    for (const LineExplanation::Variable &v : second.variables)
        given << v.name + QLatin1Char('=') + v.value;
    // s is a*b = 1800000, and k is there because row 1 named it as its letter.
    EXPECT_EQ(given, (QStringList{QStringLiteral("a=1200"), QStringLiteral("b=1500"),
                                  QStringLiteral("s=1800000"), QStringLiteral("p1=2"),
                                  QStringLiteral("k=1.8")}));
    EXPECT_DOUBLE_EQ(second.perItem, 3.8);
    EXPECT_DOUBLE_EQ(second.quantity, 7.6);
    EXPECT_EQ(x->composition.at(0).letter, QStringLiteral("k"));
    ASSERT_EQ(x->materials.size(), 2);
    EXPECT_EQ(x->materials.at(0).goodsName, QStringLiteral("Ткань Лён"));
    EXPECT_EQ(x->materials.at(0).priceDate.date(), QDate(2026, 1, 1));
    EXPECT_EQ(x->priceRule, QStringLiteral("формула цены изделия"));
    EXPECT_DOUBLE_EQ(x->itemPrice, 180);
    // A line ID outside the order gives no explanation.
    EXPECT_FALSE(doc->explainLine(l + 1000));

    const QString text = LineExplanationText(*x);
    for (const char *part :
         {"дано: a = 1200, b = 1500, s = 1800000, p1 = 2, k = 1.8", "буква k = 1.8", "Ткань Лён (",
          "от 01.01.2026", "Цена изделия: формула цены изделия", "Цена 180, сумма 360"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
}

TEST_P(LineCalculationTest, TheExplanationTellsTheConditionsTakenAndTheLookupRowsRead)
{
    // The variable kf of a chosen value maps the width in metres through a table.
    db().execute(QStringLiteral("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) "
                                "VALUES (5, 1, 1.1), (5, 1.5, 1.2), (5, 2, 1.3);"));
    // Table 5 maps kf = a/1000 = 1.2; among the bounds 1, 1.5 and 2, it falls under 1.5 and gives
    // 1.2. The variable unused is defined but read by no formula.
    valueVariable(77, QStringLiteral("kf"), QStringLiteral("a/1000"), 5, 1);
    valueVariable(77, QStringLiteral("unused"), QStringLiteral("3"));
    // Row 1 takes 1200 > 1000 → 2, times kf 1.2 = 2.4, stored as k. Row 2 is kf + k = 3.6, and row
    // 3 names q, which exists nowhere.
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("[a>1000|2|3]*kf"), QStringLiteral("k"));
    compositionRow(m_blind, 2, m_tube, QStringLiteral("kf+k"));
    compositionRow(m_blind, 3, m_cord, QStringLiteral("q*2"));
    // k = 2.4 > 2, so the item price is 100.
    priceRules(m_blind, rules(QStringLiteral("[k>2|100|50]"), 0));
    const qint64 l = productLine(m_blind, 1200, 1500, 1);
    chooseValue(l, 77);
    auto doc = open();
    const std::optional<LineExplanation> x = doc->explainLine(l);
    ASSERT_TRUE(x);
    ASSERT_EQ(x->composition.size(), 3);
    EXPECT_EQ(x->composition.at(0).trace,
              (QStringList{QStringLiteral("условие [a>1000|2|3]: 1200 > 1000 — да → 2"),
                           QStringLiteral("kf = a/1000 = 1.2, таблица 5: 1.2 < граница → 1.2")}));
    EXPECT_DOUBLE_EQ(x->composition.at(0).perItem, 2.4);
    EXPECT_EQ(x->composition.at(1).trace,
              QStringList{QStringLiteral("kf = a/1000 = 1.2, таблица 5: 1.2 < граница → 1.2")});
    EXPECT_EQ(x->composition.at(2).trace,
              QStringList{QStringLiteral("q: переменной с таким именем нет")});
    // Each way a condition variable came out, once, with the rows that read it so.
    EXPECT_EQ(x->conditionTrace,
              QStringList{QStringLiteral(
                  "kf = a/1000 = 1.2, таблица 5: 1.2 < граница → 1.2 (строки состава 1, 2)")});
    EXPECT_DOUBLE_EQ(x->itemPrice, 100);

    const QString text = LineExplanationText(*x);
    for (const char *part : {"Переменные условий: kf = a/1000 (таблица 5, <), unused = 3",
                             "  kf = a/1000 = 1.2, таблица 5: 1.2 < граница → 1.2 (строки состава",
                             "     условие [a>1000|2|3]: 1200 > 1000 — да → 2",
                             "     q: переменной с таким именем нет", "  цена [k>2|100|50] = 100",
                             "    условие [k>2|100|50]: 2.4 > 2 — да → 100"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
}

TEST_P(LineCalculationTest, APriceRuleThatIsNoNumberLeavesItsLineAsItWas)
{
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a/1000"));
    const qint64 product2 = product(QStringLiteral("Плиссе"));
    compositionRow(product2, 1, m_tube, QStringLiteral("2"));
    // "12 руб" as a price formula gives no number, so that line fails while the other one is
    // written.
    priceRules(product2, rules(QStringLiteral("12 руб"), 0));
    const qint64 good = productLine(m_blind, 1000, 1000, 1);
    const qint64 broken = productLine(product2, 1000, 1000, 1);
    materialRow(broken, m_cord, 1, 10, 0);
    // A price of 5 written by hand must survive the failed recalculation.
    db().execute(
        QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=5, summa=5 WHERE ID=%1;").arg(broken));

    auto doc = open();
    doc->recalcAll();
    ASSERT_EQ(m_prompter.errors().size(), 1);
    EXPECT_TRUE(m_prompter.errors().front().contains(QStringLiteral("12 руб")));
    EXPECT_EQ(materialRows(good), (Rows{{m_fabric, 1.0, 250.0, 250.0, 0}}));
    EXPECT_EQ(materialRows(broken), (Rows{{m_cord, 1.0, 10.0, 10.0, 0}})) << "kept as it was";
    EXPECT_DOUBLE_EQ(lineField(broken, "cena").toDouble(), 5);
    // The good line's 250 plus the kept 5.
    EXPECT_DOUBLE_EQ(doc->total(), 250 + 5);
}

// On PostgreSQL a line is written by a few set-wise statements; what they leave must be what a
// statement per row leaves: calculated, scheme, hand-added and old rows, replacements that
// chain, swap scheme rows that stay and drop rows, prices looked up once per goods item.
TEST_P(LineCalculationTest, SetWiseStatementsLeaveWhatAStatementPerRowLeaves)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the set-wise statements are PostgreSQL's";
    // A further goods item at 3.3 to chain replacements through.
    const qint64 extra = goods(QStringLiteral("Фиксатор"), 3.3);
    db().execute(QStringLiteral("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) "
                                "VALUES (5, 1, 1.1), (5, 2, 1.3);"));
    valueVariable(77, QStringLiteral("kf"), QStringLiteral("a/1000"), 5, 1);
    compositionRow(m_blind, 1, m_fabric, QStringLiteral("a*b/1000000"), QStringLiteral("k"), -2);
    compositionRow(m_blind, 2, m_tube, QStringLiteral("[a>1000|k|1]*2"));
    compositionRow(m_blind, 3, m_cord, QStringLiteral("kf*3"), QVariant(), -1);
    compositionRow(m_blind, 4, m_cord, QStringLiteral("p1+k"));
    compositionRow(m_blind, 5, m_tube, QStringLiteral("k-k")); // 0: no row
    compositionRow(m_blind, 6, m_fabric, QStringLiteral("1/3"));
    Query s = db().insertQuery(QStringLiteral(
        "INSERT INTO t_PIn1_MF (kod, name, type_mf, delta_VL, width_VL, delta_GL, width_GL, "
        "koef_PL, koef_Cena, koef_EI, mode_rs, id_TypeCena, NumSRC, DopUSLCena, roundCena) "
        "VALUES (1, 'Схема', 0, 20, 89, 10, 100, 0, 1.5, 1, 0, :pTC, 1, 'w+100', 0);"));
    s.bindInt(QStringLiteral(":pTC"), m_typeCena);
    const qint64 scheme = s.execInsert();
    db().execute(QStringLiteral("INSERT INTO t_PIn1_MF_Tab (id_MF, type_seg, num_Lam, num_Seg, "
                                "count_delta, id_mat_lam, id_mat_pls) VALUES (%1, 0, 1, 1, 10, "
                                "%2, 0), (%1, 0, 2, 1, 10, %3, 0);")
                     .arg(scheme)
                     .arg(m_fabric)
                     .arg(m_tube));
    const QDateTime date
        = scalar(QStringLiteral("SELECT dt_doc FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(m_order))
              .toDateTime();

    // Each line carries a hand row, a scheme row, a calculated row, a row with no type, and the
    // replacements fabric→tube, tube→extra, cord→0 and extra→cord, so every kind of stored row and
    // a chain meet the calculation.
    auto makeLine = [&](double width, bool withScheme) {
        const qint64 l = productLine(m_blind, width, 1500, 3);
        chooseValue(l, 77);
        if (withScheme)
            db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_schema=%1 WHERE ID=%2;")
                             .arg(scheme)
                             .arg(l));
        materialRow(l, m_fabric, 2, 1, 2); // by hand: re-priced, never replaced
        materialRow(l, m_tube, 1.5, 1, 1); // a scheme row that stays unless rebuilt
        materialRow(l, m_fabric, 4, 0, 0); // calculated before: goes
        const qint64 old = materialRow(l, m_cord, 1, 10, 0);
        db().execute(
            QStringLiteral("UPDATE t_PIn1GzZakTmat SET type_calc=NULL WHERE ID=%1;").arg(old));
        for (const auto &[from, to] :
             {std::pair{m_fabric, m_tube}, {m_tube, extra}, {m_cord, qint64(0)}, {extra, m_cord}})
            db().execute(QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_doc, id_Str_Doc_Prod, "
                                        "id_mat_old, id_mat_new) VALUES (%1, %2, %3, %4);")
                             .arg(m_order)
                             .arg(l)
                             .arg(from)
                             .arg(to));
        return l;
    };
    // Runs LineCalculation directly in its own committed transaction, with set-wise writing on or
    // off, and returns whether it rebuilt the scheme rows.
    auto calculateWith = [&](qint64 line, bool setWise, bool schemeMarked) {
        LineCalcInput input;
        input.orderId = m_order;
        input.lineId = line;
        input.priceTypeId = m_typeCena;
        input.date = date;
        input.schemeMarked = schemeMarked;
        LineCalculation calc(services());
        EXPECT_TRUE(calc.setWise()) << "the default on PostgreSQL";
        // Switched only after the default is checked, so both paths start from the same setup.
        calc.setSetWise(setWise);
        Transaction tx(db());
        const LineCalcOutcome outcome = calc.run(input);
        tx.commit();
        return outcome.schemeRowsRebuilt;
    };
    // Widths 800 and 1234 fall on the two sides of a>1000, and their kf values of 0.8 and 1.234 on
    // the two sides of the table's bound 1.
    for (const bool withScheme : {false, true}) {
        for (const double width : {800.0, 1234.0}) {
            SCOPED_TRACE(
                QStringLiteral("width %1, scheme %2").arg(width).arg(withScheme).toStdString());
            // Two identical lines, one per path, so their results can be compared row by row.
            const qint64 setWise = makeLine(width, withScheme);
            const qint64 perRow = makeLine(width, withScheme);
            // Twice: the second time over what the first one wrote.
            for (const bool marked : {withScheme, false}) {
                // Scheme rows are rebuilt exactly when the line is marked.
                EXPECT_EQ(calculateWith(setWise, true, marked), marked);
                EXPECT_EQ(calculateWith(perRow, false, marked), marked);
                const Rows rows = materialRows(setWise);
                EXPECT_EQ(rows, materialRows(perRow));
                // At least five rows, so the comparison is never between two empty results.
                EXPECT_GE(rows.size(), 5);
                EXPECT_EQ(lineField(setWise, "cena"), lineField(perRow, "cena"));
                EXPECT_EQ(lineField(setWise, "summa"), lineField(perRow, "summa"));
            }
        }
    }
}

VORLAN_DB_TEST_SUITE(LineCalculationTest);

} // namespace
