/*
 * Database tests, run once per engine through the parameterized suite, that save a scheme, read it
 * back and check that it survives the round trip. saveScheme writes the header and segment rows
 * through the services, and loadScheme rebuilds the model from one connection, filling in names
 * and colours from the lookup tables. Rows are added by hand to check how the loader treats them,
 * and removeCollapsedSegments is checked in memory with its selection indices. The last test
 * builds the demo database on a fresh connection and checks that each demo scheme lists, loads and
 * prices.
 */
#include "SchemeFixture.h"

#include "demo/DemoDatabase.h"
#include "products/ProductCatalogue.h"
#include "schemes/SchemeModel.h"
#include "schemes/SchemeServices.h"

#include <QSet>

namespace vorlan::test {
namespace {

class SchemeModelTest : public SchemeFixture
{
};

// Builds one segment from its step count, fabric id and plate id; every other field keeps its
// default.
TYacheika seg(int steps, qint64 fabric, qint64 plate = 0)
{
    TYacheika y;
    y.count_delta = steps;
    y.id_mat_lam = fabric;
    y.id_mat_pls = plate;
    return y;
}

TEST_P(SchemeModelTest, SavedSchemeLoadsBackWithGapsColoursAndNames)
{
    const qint64 white = goods(QString::fromUtf8("Ткань белая")), plate = goods("Профиль");
    db().execute(
        QString("INSERT INTO t_PIn1_MatToColor (id_mat, color) VALUES (%1, 16777215);").arg(white));

    SchemeModel m = SchemeModel::newScheme();
    m.header.name = QString::fromUtf8("Новая");
    m.header.koment = QString::fromUtf8("к");
    m.header.SizeShowM = 7;
    m.header.koef_EI = 0.002;
    m.header.mode_rs = 1;
    m.header.id_TypeCena = m_priceType;
    m.header.NumSRC = 3;
    m.header.DopUSLCena = "w*1.2";
    m.header.roundCena = -2;
    m.CellsGL = {seg(4, white, plate), seg(6, 0)};
    m.CellsVL = {{seg(10, white, plate), seg(5, plate)}, {}, {seg(3, 0)}};
    // The first save of a new scheme returns its id, writes it into the header and gives it code
    // 1.
    const qint64 id = saveScheme(services(), m);
    ASSERT_GT(id, 0);
    EXPECT_EQ(m.header.ID, id);
    EXPECT_EQ(m.header.kod, 1);

    const std::optional<SchemeModel> back = loadScheme(db(), id);
    ASSERT_TRUE(back);
    const SchemeHeader &h = back->header;
    EXPECT_EQ(h.name, m.header.name);
    EXPECT_EQ(h.type_mf, 0);
    EXPECT_EQ(h.SizeShowM, 7);
    EXPECT_DOUBLE_EQ(h.koef_EI, 0.002);
    EXPECT_EQ(h.NameTC, QString::fromUtf8("Розничная"));
    EXPECT_EQ(h.NumSRC, 3);
    EXPECT_EQ(h.DopUSLCena, "w*1.2");
    EXPECT_EQ(h.roundCena, -2);
    ASSERT_EQ(back->CellsGL.size(), 2);
    EXPECT_EQ(back->CellsGL[0].MatLam, QString::fromUtf8("Ткань белая"));
    EXPECT_EQ(back->CellsGL[0].ColorLam, 16777215);
    EXPECT_EQ(back->CellsGL[0].MatPLS, "Профиль");
    EXPECT_EQ(back->CellsGL[0].ColorPLS, kNoColor) << "no colour row";
    ASSERT_EQ(back->CellsVL.size(), 3);
    EXPECT_EQ(back->CellsVL[0].size(), 2);
    EXPECT_TRUE(back->CellsVL[1].isEmpty()) << "the gap comes back";
    EXPECT_EQ(back->CellsVL[2][0].count_delta, 3);

    // Saved again: the same code and owner, the segments replaced, each save logged.
    m.CellsGL = {};
    m.CellsVL = {{seg(8, white)}};
    m.header.name = QString::fromUtf8("Другая");
    EXPECT_EQ(saveScheme(services(), m), id);
    const std::optional<SchemeModel> again = loadScheme(db(), id);
    EXPECT_EQ(again->header.kod, 1);
    EXPECT_EQ(again->header.name, QString::fromUtf8("Другая"));
    // A scheme saved with no strip rows loads back with the new scheme's default strip: 100 steps
    // in the window colour.
    ASSERT_EQ(again->CellsGL.size(), 1) << "no horizontal rows: the new scheme's strip";
    EXPECT_EQ(again->CellsGL[0].count_delta, 100);
    EXPECT_EQ(again->CellsGL[0].ColorLam, kClWindow);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;"), 1);
    // The action log holds one row per save, two here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=623;"), 2);

    // A hand-made row far beyond any blind does not grow the model.
    segment(id, SegVertical, 2000000000, 0, 5, white);
    segment(id, SegVertical, 0, 2000000000, 5, white);
    EXPECT_EQ(loadScheme(db(), id)->CellsVL.size(), 1);
    EXPECT_EQ(loadScheme(db(), id)->CellsVL.at(0).size(), 1);

    EXPECT_FALSE(loadScheme(db(), id + 1).has_value());
}

// Segments of no length are neither written nor read back: the ones after them take their
// numbers, so the editor shows what the materials and the price count.
TEST_P(SchemeModelTest, SegmentsOfNoLengthAreNeitherSavedNorLoaded)
{
    const qint64 a = goods("A"), b = goods("B"), plate = goods("plate");
    SchemeModel m = SchemeModel::newScheme();
    m.CellsGL = {seg(0, b, plate), seg(6, a)};
    m.CellsVL = {{seg(3, a), seg(0, b, plate), seg(4, b)}, {seg(0, a)}, {seg(2, a)}};
    const qint64 id = saveScheme(services(), m);
    // Only the rows with steps are written: 6 in the strip, then 3 and 4 in lamella 0 and 2 in
    // lamella 2, four rows in all.
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM t_PIn1_MF_Tab WHERE id_MF=%1;").arg(id)), 4);
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM t_PIn1_MF_Tab WHERE id_MF=%1 AND type_seg=0 "
                            "AND num_Lam=0 AND num_Seg=1 AND id_mat_lam=%2;")
                        .arg(id)
                        .arg(b)),
              1)
        << "the segment below the empty one takes its number";

    // As an older editor left them: rows of 0 steps in the strip, inside a lamella and alone.
    segment(id, SegHorizontal, 0, 2, 0, b);
    segment(id, SegVertical, 0, 2, 0, a, plate);
    segment(id, SegVertical, 1, 0, 0, a);
    const std::optional<SchemeModel> back = loadScheme(db(), id);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->CellsGL.size(), 1);
    EXPECT_EQ(back->CellsGL[0].count_delta, 6);
    ASSERT_EQ(back->CellsVL.size(), 3);
    ASSERT_EQ(back->CellsVL[0].size(), 2);
    EXPECT_EQ(back->CellsVL[0][1].id_mat_lam, b);
    EXPECT_EQ(back->CellsVL[0][1].count_delta, 4);
    EXPECT_TRUE(back->CellsVL[1].isEmpty()) << "a lamella of nothing is a gap";
    EXPECT_EQ(back->CellsVL[2][0].count_delta, 2);
}

// The edit that squeezes a segment to nothing removes it; the strip always keeps a segment.
TEST(SchemeCollapsedSegments, RemovedWithTheirLamellaAndTheSelectionFollows)
{
    SchemeModel m = SchemeModel::newScheme();
    // A strip whose segments are all empty keeps one segment of 1 step. The { 0, 0, 5 } lamella
    // keeps only its 5, so selected segment 2 becomes 0, and lamella 2, left empty, is removed.
    m.CellsGL = {seg(0, 1), seg(0, 2)};
    m.CellsVL = {{seg(3, 1)}, {seg(0, 1), seg(0, 2), seg(5, 3)}, {seg(0, 1)}, {seg(2, 4)}};
    int lam = 1, segment = 2;
    EXPECT_TRUE(removeCollapsedSegments(m, &lam, &segment));
    EXPECT_EQ(lam, 1);
    EXPECT_EQ(segment, 0) << "the selected segment moved up two places";
    ASSERT_EQ(m.CellsGL.size(), 1);
    EXPECT_EQ(m.CellsGL[0].count_delta, 1);
    ASSERT_EQ(m.CellsVL.size(), 3);
    EXPECT_EQ(m.CellsVL[1][0].id_mat_lam, 3);
    EXPECT_EQ(m.CellsVL[2][0].id_mat_lam, 4) << "the emptied lamella is gone";

    m.CellsVL = {{seg(3, 1)}, {seg(0, 1)}, {seg(2, 4)}};
    // Removing an emptied lamella to the left of the selection moves the selected lamella down by
    // one.
    lam = 2, segment = 0;
    EXPECT_TRUE(removeCollapsedSegments(m, &lam, &segment));
    EXPECT_EQ(lam, 1) << "a lamella on its left went";
    lam = 1, segment = 0;
    m.CellsVL[1][0].count_delta = 0;
    // Once the selected lamella itself is removed, both indices become -1. The call after it has
    // nothing left to remove, so it returns false.
    EXPECT_TRUE(removeCollapsedSegments(m, &lam, &segment));
    EXPECT_EQ(lam, -1);
    EXPECT_EQ(segment, -1);
    EXPECT_FALSE(removeCollapsedSegments(m));
}

TEST_P(SchemeModelTest, DemoSchemesAreListedAndPriceTheirLines)
{
    // The whole demo database on a fresh connection of the same engine.
    TestDatabase demo(GetParam());
    // The demo data goes into a separate database of the same engine, so the fixture's own tables
    // are left untouched.
    auto c = demo.open();
    createDemoDatabase(*c);
    DataServices s(*c, 1);
    ScriptedPrompter prompter;
    ProductCatalogue catalogue(s, prompter);
    catalogue.OpenSpr(KindSchemes);
    EXPECT_EQ(catalogue.caption(), QString::fromUtf8("Справочник: МУЛЬТИФАКТУРА"));
    const RowList list = catalogue.load();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(catalogue.columns().at(1).title, QString::fromUtf8("Код"));
    EXPECT_NE(list.text(0, "kod"), list.text(1, "kod")) << "two schemes told apart by the code";
    for (int i = 0; i < list.count(); ++i) {
        const std::optional<SchemeModel> m = loadScheme(*c, list.id(i));
        ASSERT_TRUE(m);
        SCOPED_TRACE(m->header.name.toStdString());
        EXPECT_FALSE(CalcSchemeMaterials(*c, list.id(i))->isEmpty());
        const SchemeBasePrice p = CalcSchemeBasePrice(
            s, list.id(i), m->header.NumSRC, m->header.id_TypeCena, QDateTime::currentDateTime());
        EXPECT_GT(p.price, 0);
        EXPECT_GE(p.fabricCount, 2);
        // A blind of at least 16 lamellas of one height under a strip exactly as wide.
        const SchemeHeader &h = m->header;
        ASSERT_GE(m->CellsVL.size(), 16);
        int strip = 0;
        for (const TYacheika &y : m->CellsGL) {
            // The strip's width in millimetres is its steps times delta_GL. For a 20-lamella demo
            // with 89 mm lamellas it must total 1780.
            strip += y.count_delta * h.delta_GL;
            EXPECT_GT(y.id_mat_lam, 0);
        }
        EXPECT_EQ(strip, m->CellsVL.size() * h.width_VL);
        int plates = 0;
        QSet<int> heights;
        for (const TArYacheika &lamella : m->CellsVL) {
            int height = 0;
            for (const TYacheika &y : lamella) {
                EXPECT_NE(y.ColorLam, 0) << "every demo fabric has a colour";
                height += y.count_delta;
                plates += y.id_mat_pls > 0;
            }
            heights << height;
        }
        // Every lamella has the same total number of steps, so the set holds a single height.
        EXPECT_EQ(heights.size(), 1);
        // The demo schemes hold at least as many plates as lamellas.
        EXPECT_GE(plates, m->CellsVL.size());
    }
}

VORLAN_DB_TEST_SUITE(SchemeModelTest);

} // namespace
} // namespace vorlan::test
