/*
 * Tests OrderMaterials directly, without an editor, on two lines of the fixture's order. It checks
 * the per-line and whole-order row lists and their totals, pricing of hand-added goods and the
 * flag that makes a line manual. Repricing the whole order by another price type is also checked,
 * including a pass that stops at a row the database refuses.
 */
#include "LineFixture.h"

#include "order/OrderMaterials.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// Two lines of the fixture's order: the fabric on both (calculated, at one price), the tube on
// the first by hand.
class OrderMaterialsTest : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        // When the base set-up skipped the test, no rows are made.
        if (IsSkipped())
            return;
        // Width, height and quantity for each line; only the line IDs are used here.
        m_line = productLine(m_roller, 1000, 1000, 1);
        m_other = productLine(m_roller, 500, 500, 1);
        // Row sums: fabric 1.5 × 250 = 375, tube 1 × 80 = 80, other line's fabric 0.5 × 250 = 125.
        m_fabricRow = materialRow(m_line, m_fabric, 1.5, 250, 0);
        m_tubeRow = materialRow(m_line, m_tube, 1, 80, OrderMaterials::kByHand);
        m_otherRow = materialRow(m_other, m_fabric, 0.5, 250, 0);
    }

    // The order's date, used to choose which price applies.
    const QDateTime m_orderDate = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
    qint64 m_line = 0, m_other = 0, m_fabricRow = 0, m_tubeRow = 0, m_otherRow = 0;
};

using Rows = QList<QVariantList>;

TEST_P(OrderMaterialsTest, TheRowsOfALineAndOfTheWholeOrderWithTheirTotals)
{
    OrderMaterials materials(services());
    const RowList line = materials.lineRows(m_order, m_line);
    ASSERT_EQ(line.count(), 2);
    EXPECT_EQ(line.text(0, QStringLiteral("name")), QStringLiteral("Ткань Лён"));
    EXPECT_EQ(line.text(0, QStringLiteral("EdIzm")), QStringLiteral("м"));
    // The rows come in goods-name order, so the tube row is second.
    EXPECT_EQ(line.id(1), m_tubeRow) << "by the goods' name";
    EXPECT_EQ(line.value(1, QStringLiteral("type_calc")).toInt(), OrderMaterials::kByHand);

    const RowList all = materials.orderRows(m_order);
    ASSERT_EQ(all.count(), 2) << "the fabric of both lines in one row";
    // The order view merges the fabric of both lines: 1.5 + 0.5 = 2 units, 375 + 125 = 500.
    EXPECT_DOUBLE_EQ(all.value(0, QStringLiteral("kolvo")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(all.value(0, QStringLiteral("summa")).toDouble(), 500);

    // Line totals are 375 + 80 = 455 and 125, and the order total is 580; -1 would show an empty
    // result.
    EXPECT_DOUBLE_EQ(materials.lineTotal(m_order, m_line).value_or(-1), 455);
    EXPECT_DOUBLE_EQ(materials.lineTotal(m_order, m_other).value_or(-1), 125);
    EXPECT_DOUBLE_EQ(materials.orderTotal(m_order).value_or(-1), 580);

    StoredOrder empty;
    empty.numdoc = 6;
    const qint64 withoutLines = storedOrder(empty);
    // An order without lines and order 0 both give no total, but an unknown line of a real order
    // totals 0.
    EXPECT_FALSE(materials.orderTotal(withoutLines)) << "no lines: no total";
    EXPECT_FALSE(materials.lineTotal(withoutLines, m_line));
    EXPECT_FALSE(materials.orderTotal(0)) << "an order not saved yet";
    EXPECT_DOUBLE_EQ(materials.lineTotal(m_order, m_other + 1000).value_or(-1), 0);
}

TEST_P(OrderMaterialsTest, GoodsAddedByHandArePricedByTheOrdersPriceTypeAndDate)
{
    // The 95 starts after m_orderDate, so the added row still takes the price 80 that applies at
    // the order's date.
    services().SetPrice(m_tube, m_typeCena, 95, QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    OrderMaterials materials(services());
    materials.add(m_order, m_other, m_tube, m_typeCena, m_orderDate);
    EXPECT_EQ(materialRows(m_other),
              (Rows{{int(m_fabric), 0.5, 250.0, 125.0, 0}, {int(m_tube), 1.0, 80.0, 80.0, 2}}));
    EXPECT_EQ(lineField(m_other, "fl_auto").toInt(), 0) << "the line stays automatic";
}

TEST_P(OrderMaterialsTest, AQuantityByHandAndARemovalMakeTheLineManualOnlyWhenTold)
{
    OrderMaterials materials(services());
    // 2.5 × 80 = 200; with the last argument false the line stays automatic.
    materials.setQuantity(m_line, m_tubeRow, 80, 2.5, false);
    EXPECT_EQ(materialRows(m_line).back(), (QVariantList{int(m_tube), 2.5, 80.0, 200.0, 2}));
    EXPECT_EQ(lineField(m_line, "fl_auto").toInt(), 0);

    // 2 × 250 = 500, and the true flag makes only this line manual.
    materials.setQuantity(m_line, m_fabricRow, 250, 2, true);
    EXPECT_EQ(materialRows(m_line).front(), (QVariantList{int(m_fabric), 2.0, 250.0, 500.0, 0}));
    EXPECT_EQ(lineField(m_line, "fl_auto").toInt(), 1);
    EXPECT_EQ(lineField(m_other, "fl_auto").toInt(), 0);

    // The row belongs to m_other, so removing it under m_line does nothing, not even the flag.
    materials.remove(m_order, m_line, m_otherRow, true);
    EXPECT_EQ(materialRows(m_other).size(), 1) << "a row of another line is not the line's";
    EXPECT_EQ(lineField(m_other, "fl_auto").toInt(), 0);
    materials.remove(m_order, m_other, m_otherRow, false);
    EXPECT_TRUE(materialRows(m_other).isEmpty());
    EXPECT_EQ(lineField(m_other, "fl_auto").toInt(), 0);
    materials.remove(m_order, m_line, m_tubeRow, true);
    EXPECT_EQ(materialRows(m_line).size(), 1);
}

TEST(OrderMaterialsRule, WhatMakesALineManual)
{
    // makesLineManual is true only for a row that is not hand-added on a line whose fl_auto is 0.
    struct Case
    {
        int rowType;
        int lineAuto;
        bool manual;
    };
    for (const Case &c : {Case{0, 0, true}, Case{1, 0, true},
                          Case{OrderMaterials::kByHand, 0, false}, Case{0, 1, false}})
        EXPECT_EQ(OrderMaterials::makesLineManual(c.rowType, c.lineAuto), c.manual)
            << "type " << c.rowType << ", fl_auto " << c.lineAuto;
}

TEST_P(OrderMaterialsTest, AnotherPriceTypeRepricesEveryRowOfTheOrder)
{
    const qint64 wholesale = named("tTypeCena", QStringLiteral("Оптовая"));
    services().SetPrice(m_fabric, wholesale, 200, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    // Of the two wholesale prices only the 200 applies at the order's date, so the fabric rows
    // become 1.5 × 200 = 300 and 0.5 × 200 = 100.
    services().SetPrice(m_fabric, wholesale, 300, QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    EXPECT_TRUE(OrderMaterials(services()).reprice(m_order, wholesale, m_orderDate));
    EXPECT_EQ(materialRows(m_line),
              (Rows{{int(m_fabric), 1.5, 200.0, 300.0, 0}, {int(m_tube), 1.0, 0.0, 0.0, 2}}))
        << "a goods item without a price of the type is priced 0";
    EXPECT_EQ(materialRows(m_other), (Rows{{int(m_fabric), 0.5, 200.0, 100.0, 0}}));
}

TEST_P(OrderMaterialsTest, ARowThatCannotBeRepricedEndsThePassAndTheRowsBeforeKeepTheirPrices)
{
    const qint64 wholesale = named("tTypeCena", QStringLiteral("Оптовая"));
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0));
    services().SetPrice(m_fabric, wholesale, 200, from);
    services().SetPrice(m_tube, wholesale, 60, from);
    // Both branches add a trigger that makes any update of the tube row fail, in each database's
    // own syntax.
    if (m_database->isPostgres()) {
        db().execute(QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                                    "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql;"));
        db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON t_PIn1GzZakTmat FOR "
                                    "EACH ROW WHEN (NEW.ID = %1) EXECUTE FUNCTION refuse_row();")
                         .arg(m_tubeRow));
    } else {
        db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON t_PIn1GzZakTmat WHEN "
                                    "NEW.ID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                         .arg(m_tubeRow));
    }
    {
        // The caller's transaction wraps the reprice; committing it afterwards keeps the fabric
        // row that was repriced before the tube row failed.
        Transaction command(db()); // the editor's
        EXPECT_FALSE(OrderMaterials(services()).reprice(m_order, wholesale, m_orderDate));
        command.commit();
    }
    EXPECT_EQ(materialRows(m_line),
              (Rows{{int(m_fabric), 1.5, 200.0, 300.0, 0}, {int(m_tube), 1.0, 80.0, 80.0, 2}}));
    EXPECT_EQ(materialRows(m_other), (Rows{{int(m_fabric), 0.5, 250.0, 125.0, 0}}))
        << "the rows after it are not reached";
}

VORLAN_DB_TEST_SUITE(OrderMaterialsTest);

} // namespace
