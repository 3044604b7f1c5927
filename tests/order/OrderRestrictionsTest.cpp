/*
 * Exercises the product restriction rules from storage to the order screen. Restrictions stores
 * size bounds, a piece-width formula, a roll width per material, per-value bounds and pairs of
 * values that exclude each other. parseBounds and boundsText turn bound texts into numbers and
 * back, and RestrictionChecker turns a line's facts into messages. SetUp builds the catalogue
 * every test relies on, and check() feeds the checker directly without any document. The later
 * tests open a document on stored lines, answer its prompts through the prompter, and read back
 * the line columns ogr_otmena and ogr_tovar and the override action log.
 */
#include "LineFixture.h"

#include "products/Restrictions.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// A roller blind of 300…2800 × up to 3000 mm, at most 6 m², cutting its fabric piece a+100 wide
// from a roll 2500 wide; a control condition whose value "Мотор" excludes the "Цепь" of a
// second condition and allows widths from 600 mm only.
class OrderRestrictionsTest : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        // When the base fixture skips the run, none of the catalogue rows below are added.
        if (IsSkipped())
            return;
        // For a 1000 × 1500 mm line these composition formulas give 1.5 (area in m²) for the
        // fabric and 1 (width in m) for the tube.
        compositionRow(m_roller, 1, m_fabric, QStringLiteral("a*b/1000000"));
        compositionRow(m_roller, 2, m_tube, QStringLiteral("a/1000"));
        // Only minA, maxA, maxB and maxS are set; every other bound stays unset, and the first
        // test relies on minB reading back unset.
        ProductRestrictions r;
        r.bounds.minA = 300;
        r.bounds.maxA = 2800;
        r.bounds.maxB = 3000;
        r.bounds.maxS = 6;
        // The piece is 100 mm wider than the blind, so widths up to 2400 fit the 2500 roll: 2400 +
        // 100 = 2500.
        r.pieceWidthFormula = QStringLiteral("a+100");
        store().saveProduct(m_roller, r);
        store().saveGoodsMaxWidth(m_fabric, 2500);
        // The second argument goes in as showOne; the choosing test expects Привод, given 1, to be
        // the document's primary condition.
        m_drive = condition(QStringLiteral("Привод"), 1);
        m_motor = value(m_drive, QStringLiteral("Мотор"));
        m_manual = value(m_drive, QStringLiteral("Ручной"));
        m_control = condition(QStringLiteral("Управление"), 0);
        m_chain = value(m_control, QStringLiteral("Цепь"));
        // Only Мотор carries bounds; Ручной and Цепь have none, so lines with them obey just the
        // product's own bounds.
        SizeBounds motor;
        motor.minA = 600;
        store().saveValue(m_motor, motor);
        store().setExcluded(m_chain, m_motor, true); // entered on the other value
    }
    Restrictions store() { return Restrictions(db()); }
    qint64 condition(const QString &name, int showOne)
    {
        return productCondition(m_roller, name, showOne);
    }
    qint64 value(qint64 conditionId, const QString &name)
    {
        return conditionValue(conditionId, name);
    }
    void choose(qint64 line, qint64 valueId) { chooseValue(line, valueId); }
    // Runs the checker on hand-made facts with no line or document, keeping only the message texts
    // so a case compares the whole ordered list; values and goods default to empty.
    QStringList check(double a, double b, QList<qint64> values = {}, QList<qint64> goods = {})
    {
        LineFacts facts;
        facts.productId = m_roller;
        facts.a = a;
        facts.b = b;
        facts.values = values;
        facts.goods = goods;
        QStringList out;
        for (const RestrictionViolation &v : RestrictionChecker(db()).check(facts))
            out << v.message;
        return out;
    }
    // Counts action-log rows of the restriction-override kind; tests compare it before and after
    // an edit to see that a row is written only when the user accepts.
    qint64 overrideLogs()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=%1;")
                         .arg(LineChecks::kActionRestrictionOverride));
    }

    // Catalogue ids filled in by SetUp; they stay 0 when the run is skipped.
    qint64 m_drive = 0, m_motor = 0, m_manual = 0, m_control = 0, m_chain = 0;
};

// The width message for 3200 against the product's 300…2800 range, shared by the checker test and
// the document test.
const QString kWidth3200 = QStringLiteral("Ширина 3200 мм вне допустимого диапазона изделия "
                                          "«Рулонная штора»: от 300 до 2800 мм");
// Follows the messages in the confirmation text; the two leading carriage returns leave a blank
// line before the question.
const QString kQuestion = QStringLiteral("\r\rЗаписать, несмотря на ограничение?");

} // namespace

TEST_P(OrderRestrictionsTest, StoredRestrictionsReadBackAndExclusionsGoBothWays)
{
    const ProductRestrictions r = store().product(m_roller);
    EXPECT_EQ(r.bounds.minA, 300.0);
    EXPECT_FALSE(r.bounds.minB) << "a bound not given stays unset";
    EXPECT_EQ(r.pieceWidthFormula, QStringLiteral("a+100"));
    // The vertical product got no restrictions in SetUp, so it reads back empty.
    EXPECT_TRUE(store().product(m_vertical).isEmpty());
    EXPECT_EQ(store().goodsMaxWidth(m_fabric), 2500.0);
    // No roll width was saved for the tube, so it reads back unset.
    EXPECT_FALSE(store().goodsMaxWidth(m_tube));

    // One stored pair answers from both sides: each value lists the other.
    EXPECT_EQ(store().excludedValues(m_motor), QList<qint64>{m_chain});
    EXPECT_EQ(store().excludedValues(m_chain), QList<qint64>{m_motor});
    store().setExcluded(m_motor, m_chain, true); // again, the other way: still one pair
    // Setting the pair again from the other side keeps the table at a single row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUZnachIskl;")), 1);
    store().setExcluded(m_motor, m_chain, false);
    EXPECT_TRUE(store().excludedValues(m_chain).isEmpty());

    // Emptied restrictions leave no row; a deleted value takes its bounds and pairs with it.
    store().saveProduct(m_roller, {});
    // A nullopt width removes the material's row rather than keeping an empty one, as the two
    // counts below show.
    store().saveGoodsMaxWidth(m_fabric, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1ProductOgr;")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1TovarOgr;")), 0);
    store().setExcluded(m_chain, m_motor, true);
    // Forgetting Мотор removes its pair with Цепь and its own 600 mm lower bound.
    store().forgetValue(m_motor);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUZnachIskl;")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUZnachOgr;")), 0);
}

TEST_P(OrderRestrictionsTest, BoundsTextsAreCheckedBeforeTheyAreTaken)
{
    QString problem;
    SizeBoundsText t;
    t.minA = QStringLiteral("300");
    // A decimal comma is accepted, so "2800,5" reads as 2800.5, and a blank " " leaves maxS unset.
    t.maxA = QStringLiteral("2800,5");
    t.maxS = QStringLiteral(" ");
    const std::optional<SizeBounds> b = parseBounds(t, &problem);
    ASSERT_TRUE(b) << problem.toStdString();
    EXPECT_EQ(b->maxA, 2800.5);
    EXPECT_FALSE(b->maxS);
    // Written back with a point, not the comma it was typed with.
    EXPECT_EQ(boundsText(*b).maxA, QStringLiteral("2800.5"));

    SizeBoundsText inverted, notNumber, negative;
    inverted.minA = QStringLiteral("3000");
    inverted.maxA = QStringLiteral("2800");
    notNumber.minB = QStringLiteral("x");
    negative.minS = QStringLiteral("-1");
    // Each refused text names its dimension (Ширина for a, Высота for b, Площадь for S) and the
    // reason; parseBounds returns nothing and fills problem.
    const std::pair<SizeBoundsText, QString> refused[] = {
        {inverted, QStringLiteral("Ширина: наименьшее значение больше наибольшего")},
        {notNumber, QStringLiteral("Высота: \"x\" - неверное число")},
        {negative, QStringLiteral("Площадь: граница не может быть отрицательной")},
    };
    for (const auto &[text, expected] : refused) {
        // Cleared every round so one case's message cannot carry over into the next.
        problem.clear();
        EXPECT_FALSE(parseBounds(text, &problem));
        EXPECT_EQ(problem, expected);
    }
}

TEST_P(OrderRestrictionsTest, TheCheckNamesTheRuleTheValueAndTheRange)
{
    const struct
    {
        double a, b;
        QStringList expected;
    } cases[] = {
        {300, 3000, {}},  // both bounds met exactly
        {2800, 2000, {}}, // 5.6 m²
        {3200, 1500, {kWidth3200}},
        {299,
         0,
         {QStringLiteral("Ширина 299 мм вне допустимого диапазона изделия «Рулонная "
                         "штора»: от 300 до 2800 мм")}},
        {0,
         3100,
         {QStringLiteral("Высота 3100 мм вне допустимого диапазона изделия «Рулонная "
                         "штора»: не более 3000 мм")}},
        {2500,
         2500,
         {QStringLiteral("Площадь 6.25 м² вне допустимого диапазона изделия "
                         "«Рулонная штора»: не более 6 м²")}},
        {0, 0, {}}, // sizes still to be typed
    };
    // No values or goods here: 300 × 3000 is 0.9 m² and 2800 × 2000 is 5.6 m², both under the 6 m²
    // limit, while 2500 × 2500 is 6.25 m² and only the area is reported. A side of 0 is not held
    // to its bounds, so 299 × 0 gives only the width message.
    for (const auto &c : cases)
        EXPECT_EQ(check(c.a, c.b), c.expected) << c.a << " × " << c.b;

    // A value's bounds and a pair of values that exclude each other, found whichever value was
    // chosen first.
    EXPECT_EQ(check(500, 1000, {m_motor}),
              QStringList{QStringLiteral("Ширина 500 мм вне допустимого диапазона для значения "
                                         "«Мотор» условия «Привод»: не менее 600 мм")});
    // The same single message is expected whichever of Цепь and Мотор was chosen first.
    const QString excluded = QStringLiteral("Значение «Цепь» условия «Управление» несовместимо "
                                            "со значением «Мотор» условия «Привод»");
    EXPECT_EQ(check(1000, 1000, {m_chain, m_motor}), QStringList{excluded});
    EXPECT_EQ(check(1000, 1000, {m_motor, m_chain}).size(), 1);
    // Ручной has no pair with Цепь and no bounds, so a 1000 mm line with them passes.
    EXPECT_TRUE(check(1000, 1000, {m_manual, m_chain}).isEmpty());
}

TEST_P(OrderRestrictionsTest, ThePieceWidthIsCheckedAgainstTheRollOfEachMaterial)
{
    EXPECT_TRUE(check(2400, 1000, {}, {m_fabric, m_tube}).isEmpty()) << "2500 on a 2500 roll";
    // 2401 + 100 = 2501 exceeds 2500. The fabric listed twice still gives one message, and the
    // tube, with no roll width, adds none.
    EXPECT_EQ(check(2401, 1000, {}, {m_tube, m_fabric, m_fabric}),
              QStringList{QStringLiteral("Ширина полотна 2501 мм (формула «a+100» изделия "
                                         "«Рулонная штора») больше ширины рулона материала «Ткань "
                                         "Лён»: не более 2500 мм")});
    EXPECT_TRUE(check(2401, 1000, {}, {m_tube}).isEmpty()) << "no fabric on the line";

    // A formula that gives no number cannot be checked: said, not passed silently.
    ProductRestrictions r = store().product(m_roller);
    // A formula the checker cannot evaluate to a number becomes a violation of its own whenever a
    // material with a roll width is on the line.
    r.pieceWidthFormula = QStringLiteral("a+q");
    store().saveProduct(m_roller, r);
    const QStringList broken = check(1000, 1000, {}, {m_fabric});
    ASSERT_EQ(broken.size(), 1);
    EXPECT_TRUE(broken[0].startsWith(QStringLiteral("Формула ширины полотна «a+q» изделия "
                                                    "«Рулонная штора» не дает числа")))
        << broken[0].toStdString();
    EXPECT_TRUE(check(1000, 1000, {}, {m_tube}).isEmpty()) << "nothing to check it against";
}

TEST_P(OrderRestrictionsTest, AWidthOutsideItsBoundsIsWrittenOnlyWhenAccepted)
{
    // A 1000 × 1500 line of quantity 1; recalculating it first gives material rows to compare
    // after a refused edit.
    const qint64 line = productLine(m_roller, 1000, 1500, 1);
    auto doc = open();
    doc->recalcLine(line);
    const auto before = materialRows(line);
    const qint64 logsBefore = overrideLogs();

    // The fabric piece 3300 is also too wide for the roll: both are asked about at once.
    const QString piece = QStringLiteral("Ширина полотна 3300 мм (формула «a+100» изделия "
                                         "«Рулонная штора») больше ширины рулона материала «Ткань "
                                         "Лён»: не более 2500 мм");
    // Refused: the prompt joins both messages with '\r' before the question, and the width,
    // material rows, override column and log all stay as they were.
    m_prompter.answerConfirm(false);
    doc->editLine(LineColumn::Width, QStringLiteral("3200"));
    EXPECT_EQ(m_prompter.shown().last(), kWidth3200 + QLatin1Char('\r') + piece + kQuestion);
    EXPECT_EQ(lineField(line, "a_param").toDouble(), 1000.0) << "No writes nothing";
    EXPECT_EQ(materialRows(line), before);
    EXPECT_TRUE(lineField(line, "ogr_otmena").isNull());
    EXPECT_EQ(overrideLogs(), logsBefore);

    // Accepted: the width is written, ogr_otmena keeps the messages joined by '\n', and one log
    // row keeps them joined by "; ", cut to 250 characters.
    m_prompter.answerConfirm(true);
    doc->editLine(LineColumn::Width, QStringLiteral("3200"));
    EXPECT_EQ(lineField(line, "a_param").toDouble(), 3200.0);
    EXPECT_EQ(lineField(line, "ogr_otmena").toString(), kWidth3200 + QLatin1Char('\n') + piece);
    EXPECT_EQ(overrideLogs(), logsBefore + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT kod_STR FROM tListActionUsers WHERE kod_action=%1;")
                         .arg(LineChecks::kActionRestrictionOverride))
                  .toString(),
              (kWidth3200 + QStringLiteral("; ") + piece).left(250));
    EXPECT_NE(materialRows(line), before) << "the line was calculated with the width";
    // After acceptance the line counts as overridden rather than violating.
    EXPECT_FALSE(doc->lineCheck(line).violates());
    EXPECT_TRUE(doc->lineCheck(line).hasOverride());

    // A rule already accepted on the line is not asked again; once the line keeps every rule
    // the override goes.
    m_prompter.clear();
    // At 3200 × 1400 the line still breaks only the two rules already accepted (4.48 m² is within
    // 6), so nothing is asked and no second log row appears.
    doc->editLine(LineColumn::Height, QStringLiteral("1400"));
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(lineField(line, "b_param").toDouble(), 1400.0);
    EXPECT_EQ(overrideLogs(), logsBefore + 1);
    // At 2000 the piece is 2100 and every rule is kept, so the stored override is cleared without
    // a prompt.
    doc->editLine(LineColumn::Width, QStringLiteral("2000"));
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_TRUE(lineField(line, "ogr_otmena").isNull());
    EXPECT_FALSE(doc->lineCheck(line).hasOverride());
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderRestrictionsTest, ANewLineIsCheckedForTheFabricBeforeItsQuantityIsTyped)
{
    auto doc = open();
    // A fresh line has no sizes yet.
    doc->addLine(m_roller);
    const qint64 line = doc->currentLineId();
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << "no sizes yet: nothing to check";
    doc->editLine(LineColumn::Width, QStringLiteral("2450"));
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << "the height is still 0";
    m_prompter.answerConfirm(false);
    // Once both sides are in, the piece 2450 + 100 = 2550 > 2500 is asked about. Refusing keeps
    // height and quantity at 0.
    doc->editLine(LineColumn::Height, QStringLiteral("1000"));
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_TRUE(m_prompter.shown()[0].startsWith(QStringLiteral("Ширина полотна 2550 мм")));
    EXPECT_EQ(lineField(line, "b_param").toDouble(), 0.0);
    EXPECT_EQ(lineField(line, "kolvo").toDouble(), 0.0) << "the trial's quantity is not kept";
}

TEST_P(OrderRestrictionsTest, ChoosingAnExcludedValueOrAnotherProductAsksFirst)
{
    // Цепь is already stored on the line before the document opens.
    const qint64 line = productLine(m_roller, 1000, 1000, 1);
    choose(line, m_chain);
    auto doc = open();
    ASSERT_EQ(doc->primaryCondition().conditionId, m_drive);
    // The index in the primary condition's box that the test treats as Мотор.
    const int motorItem = 1;

    m_prompter.answerConfirm(false);
    // Refused: Мотор is not stored and the box returns to the stored choice.
    doc->choosePrimaryCondition(motorItem);
    EXPECT_TRUE(m_prompter.shown().last().startsWith(
        QStringLiteral("Значение «Цепь» условия «Управление» несовместимо")));
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUDoc WHERE id_DU_Znach=%1;").arg(m_motor)),
        0);
    EXPECT_EQ(doc->primaryCondition().current, 0) << "the box goes back to what is stored";

    m_prompter.answerConfirm(true);
    // Accepted: Мотор is stored and one override is logged; this test logged nothing before.
    doc->choosePrimaryCondition(motorItem);
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUDoc WHERE id_DU_Znach=%1;").arg(m_motor)),
        1);
    EXPECT_EQ(overrideLogs(), 1);

    // Another product for a line whose width it does not allow.
    ProductRestrictions narrow;
    // The vertical product now allows at most 800 mm, so the 1000 mm line breaks it.
    narrow.bounds.maxA = 800;
    store().saveProduct(m_vertical, narrow);
    m_prompter.answerConfirm(false);
    // Refused: the line keeps the roller product.
    doc->changeProduct(m_vertical);
    EXPECT_TRUE(m_prompter.shown().last().startsWith(
        QStringLiteral("Ширина 1000 мм вне допустимого диапазона изделия «Вертикальные жалюзи»")));
    EXPECT_EQ(lineField(line, "id_product").toLongLong(), m_roller);
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderRestrictionsTest, LinesBreakingARuleAfterACatalogueChangeAreMarked)
{
    // The pieces are 1100, 2700 and 2800 mm against the 2500 roll.
    const qint64 fine = productLine(m_roller, 1000, 1000, 1);
    const qint64 wide = productLine(m_roller, 2600, 1000, 1);
    const qint64 accepted = productLine(m_roller, 2700, 1000, 1);
    // The accepted line keeps exactly the message its piece would raise, so that rule counts as
    // overridden.
    Query q = db().query(QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_otmena=:pT WHERE ID=:pL;"));
    q.bindText(QStringLiteral(":pT"),
               QStringLiteral("Ширина полотна 2800 мм (формула «a+100» изделия «Рулонная штора») "
                              "больше ширины рулона материала «Ткань Лён»: не более 2500 мм"))
        .bindInt(QStringLiteral(":pL"), accepted);
    q.exec();
    // The stored material rows are as old as the lines: the check works them out anew.
    auto doc = open();
    // The check works out the goods itself and writes no material rows, as the count below
    // confirms.
    EXPECT_FALSE(doc->lineCheck(fine).violates());
    EXPECT_TRUE(doc->lineCheck(wide).violates());
    // The wide line breaks only the roll rule: 2600 is within 2800 and 2.6 m² within 6.
    EXPECT_EQ(doc->lineCheck(wide).violations.size(), 1);
    EXPECT_FALSE(doc->lineCheck(accepted).violates());
    EXPECT_TRUE(doc->lineCheck(accepted).hasOverride());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;")), 0)
        << "the check writes nothing";

    // A narrower roll later: the accepted line now breaks a rule it was not written against.
    store().saveGoodsMaxWidth(m_fabric, 2000);
    // Reopened so the check runs on a document opened after the catalogue change.
    doc = open();
    EXPECT_FALSE(doc->lineCheck(fine).violates());
    EXPECT_TRUE(doc->lineCheck(accepted).violates());
}

// Opening an order calculates nothing: a line keeps the goods its calculation made, and a line
// without them (of an older order) has them worked out once, a quantity still 0 for one item.
TEST_P(OrderRestrictionsTest, TheGoodsOfALinesMarksAreKeptWithItAndWorkedOutOnceWhenMissing)
{
    const qint64 wide = productLine(m_roller, 2600, 1000, 1);
    const qint64 untyped = productLine(m_roller, 2600, 1000, 0);
    // Lines made by the fixture start without kept goods.
    EXPECT_TRUE(lineField(wide, "ogr_tovar").isNull());
    auto doc = open();
    EXPECT_TRUE(doc->lineCheck(wide).violates());
    // A line of quantity 0 is checked too, once its goods are worked out.
    EXPECT_TRUE(doc->lineCheck(untyped).violates());
    // The goods are kept as comma-separated ids, fabric first, then tube.
    const QString kept = QStringLiteral("%1,%2").arg(m_fabric).arg(m_tube);
    EXPECT_EQ(lineField(wide, "ogr_tovar").toString(), kept);
    EXPECT_EQ(lineField(untyped, "ogr_tovar").toString(), kept);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;")), 0);

    // The next opening reads what the line keeps.
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_tovar='%1' WHERE ID=%2;")
                     .arg(m_tube)
                     .arg(wide));
    doc.reset(); // its lock goes with it
    doc = open();
    EXPECT_FALSE(doc->lineCheck(wide).violates());

    // A calculation keeps what it made; a size typed while the calculation is off leaves the
    // goods to be worked out again.
    doc->recalcLine(wide);
    EXPECT_EQ(lineField(wide, "ogr_tovar").toString(), kept);
    EXPECT_TRUE(doc->lineCheck(wide).violates());
    // With calculation off, a typed width is written but ogr_tovar is cleared and nothing is
    // asked.
    doc->setCalculationOff(true);
    doc->editLine(LineColumn::Width, QStringLiteral("1000"));
    EXPECT_EQ(lineField(wide, "a_param").toDouble(), 1000.0);
    EXPECT_TRUE(lineField(wide, "ogr_tovar").isNull());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

VORLAN_DB_TEST_SUITE(OrderRestrictionsTest);
