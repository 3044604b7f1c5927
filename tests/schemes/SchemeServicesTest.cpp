#include "SchemeFixture.h"

#include "schemes/SchemeModel.h"
#include "schemes/SchemeServices.h"

#include <QDate>

namespace vorlan::test {
namespace {

using Materials = std::vector<std::pair<qint64, double>>;

Materials plain(const SchemeMaterials &list)
{
    Materials m;
    for (const SchemeMaterial &e : list)
        m.emplace_back(e.goodsId, e.quantity);
    return m;
}

// The same materials in the same order, quantities equal to the last place that matters.
void expectMaterials(const Materials &actual, const Materials &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << "entry " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << "entry " << i;
    }
}

class SchemeMaterialsTest : public SchemeFixture
{
protected:
    Materials materials(qint64 id)
    {
        const std::optional<SchemeMaterials> m = CalcSchemeMaterials(db(), id);
        EXPECT_TRUE(m.has_value());
        return m ? plain(*m) : Materials{};
    }
};

TEST_P(SchemeMaterialsTest, OneSegmentGetsBothEndSeams)
{
    const qint64 fabric = goods("A");
    const qint64 id
        = scheme({.delta_VL = 20, .showV = 5, .showM = 3, .showN = 7, .koef_EI = 0.001});
    segment(id, SegVertical, 0, 0, 10, fabric);
    expectMaterials(materials(id), (Materials{{fabric, 0.212}}));
}

TEST_P(SchemeMaterialsTest, InnerJointsCostTheMiddleSeamOnBothSidesInEveryLamella)
{
    const qint64 top = goods("top"), mid = goods("mid"), bottom = goods("bottom");
    const qint64 id = scheme({.delta_VL = 10, .showV = 100, .showM = 1000, .showN = 10000});
    // Lamella 2 first in the table and its rows out of order; lamella 0 of one segment.
    segment(id, SegVertical, 2, 2, 3, bottom);
    segment(id, SegVertical, 2, 0, 1, top);
    segment(id, SegVertical, 2, 1, 2, mid);
    segment(id, SegVertical, 0, 0, 5, mid);
    expectMaterials(materials(id), (Materials{
                                       {mid, 50 + 100 + 10000 + 20 + 2 * 1000}, // lamella 0 first
                                       {top, 10 + 100 + 1000},
                                       {bottom, 30 + 1000 + 10000},
                                   }));
}

TEST_P(SchemeMaterialsTest, HorizontalLamellaPlatesAccumulationAndMaterialZero)
{
    const qint64 fabric = goods("fabric"), other = goods("other"), plate = goods("plate");
    const qint64 id = scheme({.delta_VL = 20,
                              .delta_GL = 10,
                              .showV = 1,
                              .showM = 2,
                              .showN = 3,
                              .showLR = 4,
                              .koef_PL = 50,
                              .koef_EI = 0.01});
    // Horizontal: the side seams at its ends, the middle one inside; a segment without fabric.
    segment(id, SegHorizontal, 0, 0, 5, fabric, plate);
    segment(id, SegHorizontal, 0, 1, 6, 0, plate);
    segment(id, SegHorizontal, 0, 2, 7, fabric);
    // Two lamellas of the same fabric add up.
    segment(id, SegVertical, 0, 0, 10, fabric, plate);
    segment(id, SegVertical, 0, 1, 1, other);
    segment(id, SegVertical, 3, 0, 10, fabric);
    const double h = (50 + 4 + 2) + (70 + 2 + 4);
    const double v = (200 + 1 + 2) + (200 + 1 + 3);
    expectMaterials(
        materials(id),
        (Materials{{fabric, RoundTo((h + v) * 0.01, -4)}, {plate, 1.5}, {0, 0.64}, {other, 0.25}}));
}

TEST_P(SchemeMaterialsTest, QuantitiesRoundToFourPlacesAndMissingSchemeGivesNothing)
{
    const qint64 fabric = goods("A");
    const qint64 id = scheme({.delta_VL = 1, .koef_EI = 0.00001});
    segment(id, SegVertical, 0, 0, 12344, fabric); // 0.12344 → 0.1234
    expectMaterials(materials(id), (Materials{{fabric, 0.1234}}));
    EXPECT_FALSE(CalcSchemeMaterials(db(), id + 100).has_value());
    EXPECT_TRUE(CalcSchemeMaterials(db(), scheme({}))->isEmpty()) << "a scheme without segments";
}

// Rows of no length an older editor stored book nothing, and their neighbours join as if they
// were not there: the seams go by the segments that are left.
TEST_P(SchemeMaterialsTest, SegmentsOfNoLengthBookNothing)
{
    const qint64 a = goods("A"), b = goods("B"), ghost = goods("ghost"), plate = goods("plate");
    const qint64 id = scheme({.delta_VL = 10,
                              .delta_GL = 10,
                              .showV = 1,
                              .showM = 2,
                              .showN = 3,
                              .showLR = 4,
                              .koef_PL = 5,
                              .koef_EI = 1});
    segment(id, SegHorizontal, 0, 0, 10, a);
    segment(id, SegHorizontal, 0, 1, 0, ghost, plate); // last by number, but no length
    segment(id, SegVertical, 0, 0, 0, ghost, plate);   // first by number, no length
    segment(id, SegVertical, 0, 1, 3, a);
    segment(id, SegVertical, 0, 2, 4, b, plate);
    segment(id, SegVertical, 1, 0, 0, ghost); // a lamella of nothing
    // Strip: 100 + 4 + 4 (alone: both side seams). Lamella 0: A on top (30 + 1 + 2), B at the
    // bottom (40 + 2 + 3) with its plate.
    expectMaterials(materials(id), (Materials{{a, 108 + 33}, {b, 45}, {plate, 5}}));
}

TEST(SchemeMaterialList, AddAccumulatesInFirstSeenOrder)
{
    SchemeMaterials list;
    AddSchemeMaterial(list, 7, 1);
    AddSchemeMaterial(list, 3, 2);
    AddSchemeMaterial(list, 7, 0.5);
    EXPECT_EQ(plain(list), (Materials{{7, 1.5}, {3, 2}}));
}

class SchemePriceTest : public SchemeFixture
{
protected:
    SchemeBasePrice price(qint64 id, qint64 table = 1)
    {
        return CalcSchemeBasePrice(services(), id, table, m_priceType,
                                   QDate(2026, 3, 1).startOfDay());
    }
    // A scheme with one vertical segment per fabric, fabrics inserted in the given order (so
    // their material IDs ascend in that order).
    qint64 schemeOfPrices(const QList<double> &prices)
    {
        const qint64 id = scheme({});
        for (int i = 0; i < prices.size(); ++i)
            segment(id, SegVertical, i, 0, 10, goods(QStringLiteral("F%1").arg(i), prices.at(i)));
        return id;
    }
};

TEST_P(SchemePriceTest, DearestFabricPicksTheColumnAndTheRunnerUpTheRow)
{
    // Column by threshold 0, 100, 200; the markup tells row and column apart.
    markupTable(1, {0, 100, 200}, {{1, 2, 3}, {10, 20, 30}, {100, 200, 300}});
    const struct
    {
        QList<double> prices;
        double expected;
    } cases[] = {
        {{150, 250}, 250 + 30},      // B first (column 200), A second (row 1)
        {{250, 150}, 250 + 30},      // the same with the IDs the other way round
        {{300, 100, 200}, 300 + 30}, // the true runner-up is 200 (row 1), not 0
        {{100, 50}, 100 + 1},        // exactly on a threshold: the lower category
        {{100.01, 100}, 100.01 + 2}, // just above it: the next one
        {{120}, 120 + 2},            // one fabric: the runner-up is 0, row 0
        {{220, 220}, 220 + 300},     // equal prices: both in the top category
        {{0}, 0 + 1},                // no price at all: row 0, column of threshold 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<double>(c.prices.begin(), c.prices.end())));
        const SchemeBasePrice p = price(schemeOfPrices(c.prices));
        EXPECT_DOUBLE_EQ(p.price, c.expected);
        EXPECT_EQ(p.fabricCount, c.prices.size());
    }
}

TEST_P(SchemePriceTest, ThresholdsAreSortedHereAndFewerThanTwoMeanCategoryZero)
{
    // Stored out of order: the columns are 200, 0, 100; rows follow the categories.
    markupTable(2, {200, 0, 100}, {{3, 1, 2}, {30, 10, 20}, {300, 100, 200}});
    EXPECT_DOUBLE_EQ(price(schemeOfPrices({150, 250}), 2).price, 250 + 30);

    markupTable(3, {0}, {{7}});
    EXPECT_DOUBLE_EQ(price(schemeOfPrices({150, 250}), 3).price, 250 + 7);
    markupTable(4, {50}, {{7}});
    EXPECT_DOUBLE_EQ(price(schemeOfPrices({150, 250}), 4).price, 0) << "no cell of threshold 0";
    EXPECT_DOUBLE_EQ(price(schemeOfPrices({150, 250}), 99).price, 0) << "no such table";

    // A price at or below the first threshold (not 0) looks for threshold 0: no cell.
    markupTable(5, {50, 100}, {{1, 2}, {3, 4}});
    EXPECT_DOUBLE_EQ(price(schemeOfPrices({40}), 5).price, 0);
    EXPECT_DOUBLE_EQ(price(schemeOfPrices({60}), 5).price, 60 + 1) << "row 0, threshold 50";
}

TEST_P(SchemePriceTest, OnlyVerticalFabricsCountAndTheDateChoosesThePrice)
{
    markupTable(1, {0, 100, 200}, {{1, 2, 3}, {10, 20, 30}, {100, 200, 300}});
    const qint64 id = scheme({});
    const qint64 dear = goods("dear", 500), cheap = goods("cheap", 150);
    segment(id, SegHorizontal, 0, 0, 10, dear);
    EXPECT_EQ(price(id).fabricCount, 0);
    EXPECT_DOUBLE_EQ(price(id).price, 0);
    segment(id, SegVertical, 0, 0, 10, cheap);
    segment(id, SegVertical, 0, 1, 10, cheap);
    segment(id, SegVertical, 1, 0, 10, 0);   // an unfilled segment is a fabric of price 0
    segment(id, SegVertical, 1, 1, 0, dear); // no length: not part of the blind
    EXPECT_EQ(price(id).fabricCount, 2);
    EXPECT_DOUBLE_EQ(price(id).price, 150 + 2);
    services().SetPrice(cheap, m_priceType, 260, QDate(2026, 5, 1).startOfDay());
    EXPECT_DOUBLE_EQ(price(id).price, 150 + 2) << "a later price does not count yet";
}

class SchemeCopyTest : public SchemeFixture
{
protected:
    qint64 order()
    {
        return db().insertQuery("INSERT INTO t_PIn1GzDocZakaz (numdoc) VALUES (12);").execInsert();
    }
};

TEST_P(SchemeCopyTest, CopyTakesEveryColumnAndSegmentUnderANewCodeAndOwner)
{
    const qint64 fabric = goods("A"), plate = goods("P");
    const qint64 source = scheme({.showV = 5, .koef_PL = 3, .roundCena = 2, .kod = 41});
    segment(source, SegHorizontal, 0, 0, 4, fabric, plate);
    segment(source, SegVertical, 0, 0, 10, fabric);
    segment(source, SegVertical, 2, 1, 11, plate, fabric);
    const qint64 other = scheme({.kod = 7});
    segment(other, SegVertical, 0, 0, 99, fabric);

    const qint64 owner = order();
    const qint64 copy
        = CopyScheme(services(), source, owner, QString::fromUtf8("СХЕМА по док. заказа №12"));
    ASSERT_GT(copy, 0);
    const std::optional<SchemeModel> a = loadScheme(db(), source), b = loadScheme(db(), copy);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->header.kod, 42);
    EXPECT_EQ(b->header.type_mf, owner);
    EXPECT_EQ(b->header.name, QString::fromUtf8("СХЕМА по док. заказа №12"));
    EXPECT_EQ(b->header.roundCena, 2);
    SchemeHeader expected = a->header;
    expected.ID = copy;
    expected.kod = 42;
    expected.type_mf = owner;
    expected.name = b->header.name;
    EXPECT_EQ(
        std::tie(b->header.delta_VL, b->header.width_VL, b->header.delta_GL, b->header.width_GL,
                 b->header.SizeShowV, b->header.SizeShowM, b->header.SizeShowN, b->header.SizeLR_G,
                 b->header.koef_PL, b->header.koef_Cena, b->header.koef_EI, b->header.koment,
                 b->header.mode_rs, b->header.id_TypeCena, b->header.NumSRC, b->header.DopUSLCena),
        std::tie(expected.delta_VL, expected.width_VL, expected.delta_GL, expected.width_GL,
                 expected.SizeShowV, expected.SizeShowM, expected.SizeShowN, expected.SizeLR_G,
                 expected.koef_PL, expected.koef_Cena, expected.koef_EI, expected.koment,
                 expected.mode_rs, expected.id_TypeCena, expected.NumSRC, expected.DopUSLCena));
    expectMaterials(plain(*CalcSchemeMaterials(db(), copy)),
                    plain(*CalcSchemeMaterials(db(), source)));
    EXPECT_EQ(b->CellsVL.size(), 3);
    EXPECT_TRUE(b->CellsVL.at(1).isEmpty());
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM t_PIn1_MF_Tab WHERE id_MF=%1;").arg(copy)), 3);
}

TEST_P(SchemeCopyTest, MissingSourceOrOrderOrFailedSegmentCopyLeavesNothing)
{
    const qint64 source = scheme({});
    segment(source, SegVertical, 0, 0, 10, goods("A"));
    const qint64 owner = order();
    const struct
    {
        qint64 source, order;
        SchemeCopy::Outcome outcome;
    } refused[] = {
        {source + 50, owner, SchemeCopy::NoSource},
        {source, owner + 50, SchemeCopy::NoOrder},
        {source, 0, SchemeCopy::NoOrder}, // 0 would make the copy a catalogue scheme
    };
    for (const auto &r : refused) {
        const SchemeCopy copy = copySchemeForOrder(services(), r.source, r.order, "x");
        EXPECT_EQ(copy.outcome, r.outcome) << r.source << " " << r.order;
        EXPECT_EQ(copy.id, 0);
        EXPECT_EQ(CopyScheme(services(), r.source, r.order, "x"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;"), 1);
    }

    // The segments' table is gone: the header insert succeeds, the segment copy fails.
    db().execute("ALTER TABLE t_PIn1_MF_Tab RENAME TO t_PIn1_MF_Tab_away;");
    EXPECT_THROW(CopyScheme(services(), source, owner, "x"), DbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 1) << "no half copy";
}

VORLAN_DB_TEST_SUITE(SchemeMaterialsTest);
VORLAN_DB_TEST_SUITE(SchemePriceTest);
VORLAN_DB_TEST_SUITE(SchemeCopyTest);

} // namespace
} // namespace vorlan::test
