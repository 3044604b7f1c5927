// The layout of a scheme on the picture (scales, rulers, rectangles, snapping), hit-testing, the
// stored colours and the drawing of whole schemes and single lamellas.

#include "schemes/SchemeLayout.h"
#include "schemes/SchemePainter.h"

#include "support/TestApplication.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace vorlan;

namespace {

TYacheika cell(int steps, qint64 fabric = 0, qint64 color = kNoColor)
{
    TYacheika y;
    y.count_delta = steps;
    y.id_mat_lam = fabric;
    y.ColorLam = color;
    return y;
}

TArYacheika lamella(std::initializer_list<int> steps)
{
    TArYacheika l;
    for (int s : steps)
        l << cell(s);
    return l;
}

// A view whose scales come out as given: the paint box is sized from the extents.
SchemeView viewAt(const SchemeModel &model, double scaleX, double scaleY)
{
    SchemeView v;
    v.ExtentX = v.ExtentY = 2000;
    v.PaintSize = QSize(kRulerPx + qRound(scaleX * 2000), kRulerPx + qRound(scaleY * 2000));
    CalcScale(v, model);
    return v;
}

QList<int> bottoms(const SchemeModel &m)
{
    QList<int> out;
    for (const TArYacheika &l : m.CellsVL)
        out << (l.isEmpty() ? -1 : l.last().RectSeg.bottom());
    return out;
}

} // namespace

TEST(SchemeLayout, ScalesPlatesAndTopFollowThePaintBoxAndTheExtents)
{
    SchemeModel m = SchemeModel::newScheme();
    SchemeView v;
    v.PaintSize = QSize(800, 600);
    v.ExtentX = 2100;
    v.ExtentY = 1400;
    CalcScale(v, m);
    EXPECT_DOUBLE_EQ(v.ScaleX, 0.3690);
    EXPECT_DOUBLE_EQ(v.ScaleY, 0.4107);
    EXPECT_EQ(v.PlatePx, 8);
    EXPECT_EQ(v.TopVL, kRulerPx + 41); // trunc(100 × 0.4107)

    v.PropXY = true;
    CalcScale(v, m);
    EXPECT_DOUBLE_EQ(v.ScaleX, 0.3690);
    EXPECT_DOUBLE_EQ(v.ScaleY, 0.3690);
    EXPECT_EQ(v.PlatePx, 7);

    // A tiny picture has no room: nothing is drawn at a negative scale, and plates keep 3 px.
    v.PaintSize = QSize(20, 20);
    CalcScale(v, m);
    EXPECT_EQ(v.ScaleX, 0);
    EXPECT_EQ(v.PlatePx, 3);
}

TEST(SchemeLayout, RulerStepIsTheFirstAboveFifteenPixels)
{
    const struct
    {
        double scale;
        int step;
    } cases[] = {
        {0.3690, 50},            // 40 mm are 14 px, 50 mm 18 px
        {1.6, 10},    {1.5, 20}, // 10 mm are exactly 15 px: not above
        {0.03, 520},             // even 510 mm are only 15 px
        {0, 520},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rulerStep(c.scale), c.step) << c.scale;
}

TEST(SchemeLayout, RulerLabelsNeverCrowdEachOther)
{
    // 7 pixels a digit, as the picture's font about writes them.
    const auto digits = [](int value) {
        return 7 * int(QString::number(value).size());
    };
    const auto wideDigits = [](int value) {
        return 9 * int(QString::number(value).size());
    };
    const int kNoEnd = 1 << 20; // a picture longer than any ruler
    const struct
    {
        double scale;
        int extent;
        int step;
        int labelEvery; // steps between two labels
    } cases[] = {
        {0.3690, 900, 50, 2},  // 36 px between labels of 3 digits (21 + 2 px): every odd step
        {0.3690, 2100, 50, 2}, // 4 digits need 28 + 2 px: they fit too
        {0.8, 1300, 20, 2},    // 32 px
        {0.2058, 2600, 80, 2}, // the editor's vertical ruler at 1280 × 800: 80, 240, 400 …
        {0.1, 2600, 160, 2},   // 32 px, just
        {0.8, 900, 20, 2},       {1.2, 5000, 20, 2}, // 48 px hold even "5000"
        {0.15, 20000, 110, 4},                       // 33 px for five digits (35 + 2): from 2 to 4
        {0.19, 2600, 90, 4},                         // 34.2 px for four digits of 9 px: 36
        {0.01, 100000, 520, 10},                     // 5.2 px a step: 2 and 4 steps are too short
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.extent);
        const auto &width = c.step == 90 ? wideDigits : digits;
        const QList<RulerMark> marks = rulerMarks(c.scale, c.extent, kNoEnd, width);
        ASSERT_FALSE(marks.isEmpty());
        EXPECT_EQ(marks.first(), (RulerMark{kRulerPx, 0, false})) << "0 is never written";
        QList<int> labels;
        const RulerMark *previous = nullptr;
        for (const RulerMark &m : marks) {
            EXPECT_EQ(m.value % c.step, 0);
            EXPECT_NEAR(m.pos, kRulerPx + m.value * c.scale, 0.5);
            if (!m.label)
                continue;
            labels << m.value / c.step;
            if (previous) {
                EXPECT_GE(m.pos - previous->pos,
                          (width(m.value) + width(previous->value)) / 2 + kRulerLabelGap);
            }
            previous = &m;
        }
        ASSERT_GE(labels.size(), 2);
        EXPECT_EQ(labels.first(), c.labelEvery / 2) << "the first label is on an odd step";
        EXPECT_EQ(labels[1] - labels[0], c.labelEvery);
        // Every even step without a label keeps its tick.
        EXPECT_EQ(marks.size(), c.extent / c.step / 2 + 1 + labels.size()
                                    - std::count_if(labels.begin(), labels.end(),
                                                    [](int i) { return i % 2 == 0; }));
    }

    // The steps the vertical ruler names at the editor's scale.
    QList<int> named;
    for (const RulerMark &m : rulerMarks(0.2058, 2600, kNoEnd, digits))
        if (m.label && named.size() < 4)
            named << m.value;
    EXPECT_EQ(named, (QList<int>{80, 240, 400, 560}));

    // A label that would run past the end of the picture is left out: "900" at its very end.
    const QList<RulerMark> clipped = rulerMarks(0.8, 900, kRulerPx + 720, digits);
    ASSERT_GE(clipped.size(), 2);
    EXPECT_EQ(clipped[clipped.size() - 2], (RulerMark{kRulerPx + 688, 860, true}));
    EXPECT_EQ(clipped.last(), (RulerMark{kRulerPx + 704, 880, false}));

    // A ruler too short for two labels keeps the one it has room for; none at scale 0.
    const QList<RulerMark> shortRuler = rulerMarks(0.8, 60, kNoEnd, [](int) { return 100; });
    EXPECT_EQ(std::count_if(shortRuler.begin(), shortRuler.end(),
                            [](const RulerMark &m) { return m.label; }),
              1);
    EXPECT_TRUE(rulerMarks(0, 2000, kNoEnd, digits).isEmpty());
}

TEST(SchemeLayout, ExtentsAndZoom)
{
    SchemeModel m = SchemeModel::newScheme(); // 100 horizontal steps of 10 mm
    m.CellsVL = {lamella({10, 5}), lamella({30}), {}};
    EXPECT_EQ(ModelWidth(m), 1000 + 100); // the strip is longer than 3 × 100 mm
    EXPECT_EQ(ModelHeight(m), 600 + 100 + 100);

    SchemeView v;
    zoomAll(v, m);
    EXPECT_EQ(v.ExtentX, 1100);
    EXPECT_EQ(v.ExtentY, 800);
    for (int i = 0; i < 10; ++i)
        zoomIn(v);
    EXPECT_EQ(v.ExtentX, 200);
    EXPECT_EQ(v.ExtentY, 200);
    zoomOut(v);
    EXPECT_EQ(v.ExtentX, 300);
}

TEST(SchemeLayout, VerticalLamellasSegmentsGapsAndPlates)
{
    SchemeModel m;
    m.header.delta_VL = 20;
    m.header.width_VL = 100;
    m.CellsVL = {{}, lamella({10, 3}), lamella({4}), {}, lamella({1})};
    m.CellsVL[1][0].id_mat_pls = 7;
    SchemeView v = viewAt(m, 0.3690, 0.5);
    ASSERT_EQ(v.TopVL, 75);
    LayoutVL(v, m);

    // An empty first lamella is a gap like any other: the next one keeps its place.
    const QRect &a = m.CellsVL[1][0].RectSeg;
    EXPECT_EQ(a.left(), 25 + 37);  // round(100 × 0.369)
    EXPECT_EQ(a.right(), 25 + 74); // round(200 × 0.369), not left + trunc(36.9)
    EXPECT_EQ(a.top(), 75);
    EXPECT_EQ(a.bottom(), 75 + 100); // trunc(10 × 20 × 0.5)
    EXPECT_EQ(m.CellsVL[1][1].RectSeg.top(), a.bottom());
    EXPECT_EQ(m.CellsVL[1][1].RectSeg.bottom(), 175 + 30);
    // The next lamella follows on; after a gap the place comes from the lamella's number.
    EXPECT_EQ(m.CellsVL[2][0].RectSeg.left(), a.right());
    EXPECT_EQ(m.CellsVL[4][0].RectSeg.left(), 25 + 148); // round(4 × 100 × 0.369)
    EXPECT_EQ(lamellaSpan(v, m, 3), std::make_pair(25 + 111, 25 + 148));
    EXPECT_EQ(lamellaCentre(v, m, 1), 25 + 37 + 18);

    const QRect &plate = m.CellsVL[1][0].RectPL;
    EXPECT_EQ(plate.left(), a.left());
    EXPECT_EQ(plate.right(), a.right());
    EXPECT_EQ(plate.top(), a.bottom() - v.PlatePx / 2);
    EXPECT_EQ(plate.bottom(), a.bottom() + v.PlatePx / 2);

    // One lamella again, after its counts changed, in the same column.
    m.CellsVL[2][0].count_delta = 6;
    LayoutLamVL(v, m, 2);
    EXPECT_EQ(m.CellsVL[2][0].RectSeg.left(), a.right());
    EXPECT_EQ(m.CellsVL[2][0].RectSeg.bottom(), 75 + 60);
}

TEST(SchemeLayout, CloseBottomsAreDrawnLevel)
{
    SchemeModel m;
    m.header.delta_VL = 20; // bottoms less than 5 px apart are levelled
    m.header.width_VL = 100;
    // At 0.05 px per mm a step of 20 mm is 1 px.
    m.CellsVL = {lamella({10}), lamella({8, 5}), {}, lamella({15}), lamella({17}), lamella({12})};
    SchemeView v = viewAt(m, 0.5, 0.05);
    const int top = v.TopVL;
    LayoutVL(v, m);
    // 13 is 3 px from 10: level with it; 15 then compares with 10 (5 px: stays); 17 with 15; 12
    // with 15 again after the move.
    EXPECT_EQ(bottoms(m), (QList<int>{top + 10, top + 10, -1, top + 15, top + 15, top + 15}));
    EXPECT_EQ(m.CellsVL[1][1].RectPL.bottom(), top + 10 + v.PlatePx / 2);

    // Grid steps of 4 mm or less are never levelled.
    m.header.delta_VL = 4;
    m.CellsVL = {lamella({50}), lamella({65})};
    LayoutVL(v, m);
    EXPECT_EQ(bottoms(m), (QList<int>{top + 10, top + 13}));
}

TEST(SchemeLayout, HorizontalLamellaEndsFlushWithTheVerticalOnes)
{
    SchemeModel m = SchemeModel::newScheme();
    m.CellsGL = {cell(30), cell(40)}; // 70 steps of 10 mm
    m.CellsGL[0].id_mat_pls = 3;
    for (int i = 0; i < 7; ++i)
        m.CellsVL << lamella({5});
    SchemeView v = viewAt(m, 0.3690, 0.5);
    LayoutVL(v, m);
    LayoutGL(v, m);
    const int lastRight = m.CellsVL[6][0].RectSeg.right();
    EXPECT_EQ(lastRight, 25 + 258); // round(700 × 0.369), not 7 × trunc(36.9)
    EXPECT_EQ(m.CellsGL[0].RectSeg, QRect(QPoint(25, 25), QPoint(25 + 111, 75)));
    EXPECT_EQ(m.CellsGL[1].RectSeg.right(), lastRight);
    EXPECT_EQ(m.CellsGL[1].RectPL.left(), lastRight - v.PlatePx / 2);
    EXPECT_EQ(m.CellsGL[0].RectPL.right(), 25 + 111 + v.PlatePx / 2);

    // A strip of another length keeps its own end.
    m.CellsGL[1].count_delta = 41;
    LayoutGL(v, m);
    EXPECT_EQ(m.CellsGL[1].RectSeg.right(), 25 + 262); // round(710 × 0.369)
}

// A 1780 mm blind: 20 lamellas of 89 mm under a strip of 178 steps of 10 mm, each lamella
// 37 + 23 + 29 steps of 20 mm. Every edge stands where the ruler puts its millimetre.
TEST(SchemeLayout, EdgesStandWhereTheRulerSaysAtEveryZoom)
{
    test::testApplication();
    SchemeModel m = SchemeModel::newScheme();
    m.header.width_VL = 89;
    m.CellsGL = {cell(100, 1), cell(78, 2)};
    for (int i = 0; i < 20; ++i)
        m.CellsVL << lamella({37, 23, 29});
    const auto ruler = [](int mm, double scale) {
        return kRulerPx + int(std::lround(mm * scale));
    };
    const struct
    {
        QSize paint;
        int zoomIns;
        bool prop;
    } cases[] = {
        {{1000, 560}, 0, false}, {{1000, 560}, 3, false},  {{1000, 560}, 0, true},
        {{777, 431}, 1, true},   {{1900, 1000}, 0, false}, {{640, 480}, 7, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.paint.width() << "x" << c.paint.height() << " +"
                                        << c.zoomIns << (c.prop ? " proportional" : ""));
        SchemeView v;
        v.PaintSize = v.FitSize = c.paint;
        v.PropXY = c.prop;
        zoomAll(v, m);
        for (int i = 0; i < c.zoomIns; ++i)
            zoomIn(v);
        v.PaintSize = schemePictureSize((CalcScale(v, m), v), m);
        RedrawScheme(v, m);
        for (int i = 0; i < 20; ++i) {
            const QRect &top = m.CellsVL[i][0].RectSeg;
            EXPECT_EQ(top.left(), ruler(89 * i, v.ScaleX)) << "lamella " << i;
            EXPECT_EQ(top.right(), ruler(89 * (i + 1), v.ScaleX)) << "lamella " << i;
            EXPECT_EQ(m.CellsVL[i][0].RectSeg.bottom(), ruler(100 + 740, v.ScaleY));
            EXPECT_EQ(m.CellsVL[i][1].RectSeg.bottom(), ruler(100 + 1200, v.ScaleY));
            EXPECT_EQ(m.CellsVL[i][2].RectSeg.bottom(), ruler(100 + 1780, v.ScaleY));
        }
        const int right = m.CellsVL[19][0].RectSeg.right();
        EXPECT_EQ(m.CellsGL[0].RectSeg.right(), ruler(1000, v.ScaleX));
        EXPECT_EQ(m.CellsGL[1].RectSeg.right(), right) << "the strip ends with the lamellas";

        // On the picture: the last lamella's outline is the pixel before its right edge, the
        // window after it; the ruler's mark for 1780 mm, when it has one, stands on that edge.
        const int y = m.CellsVL[19][1].RectSeg.center().y();
        EXPECT_EQ(v.Picture.pixelColor(right - 1, y), storedColor(SchemeColors::clGray));
        EXPECT_EQ(v.Picture.pixelColor(right, y), storedColor(kClWindow));
        const int step = rulerStep(v.ScaleX);
        if (1780 % step == 0) {
            const QList<RulerMark> marks
                = rulerMarks(v.ScaleX, v.ExtentX, v.Picture.width(), [](int) { return 20; });
            const auto mark = std::find_if(marks.begin(), marks.end(),
                                           [](const RulerMark &r) { return r.value == 1780; });
            if (mark != marks.end()) {
                EXPECT_EQ(mark->pos, right);
            }
        }
    }
}

TEST(SchemeLayout, ZoomedPictureScrollsAndAGrownSchemeIsShownWhole)
{
    SchemeModel m = SchemeModel::newScheme();
    m.CellsGL = {cell(30)};
    m.CellsVL = {lamella({50}), lamella({50}), lamella({50})};
    SchemeView v;
    v.PaintSize = v.FitSize = QSize(825, 625);
    zoomAll(v, m); // 400 × 1200 mm
    CalcScale(v, m);
    EXPECT_EQ(schemePictureSize(v, m), v.FitSize) << "the whole scheme fits";

    // A lamella dragged past the bottom: the whole scheme is shown again.
    m.CellsVL[1][0].count_delta = 80;
    EXPECT_TRUE(refitGrownScheme(v, m));
    EXPECT_EQ(v.ExtentY, ModelHeight(m));
    EXPECT_FALSE(refitGrownScheme(v, m)) << "it fits now";

    // Zoomed in, the picture is larger than the visible part, and scrolls; a scheme that grows
    // then keeps the zoom and the picture grows with it.
    zoomIn(v);
    zoomIn(v);
    CalcScale(v, m);
    const QSize zoomed = schemePictureSize(v, m);
    EXPECT_GT(zoomed.width(), v.FitSize.width());
    EXPECT_GT(zoomed.height(), v.FitSize.height());
    EXPECT_EQ(zoomed.height(), kRulerPx + int(ModelHeight(m) * v.ScaleY));
    m.CellsVL[1][0].count_delta = 100;
    EXPECT_FALSE(refitGrownScheme(v, m));
    EXPECT_GT(schemePictureSize(v, m).height(), zoomed.height());
}

TEST(SchemeLayout, HitTestIsStrictAtEveryBorder)
{
    SchemeModel m = SchemeModel::newScheme();
    m.CellsGL = {cell(10), cell(10)};
    m.CellsVL = {lamella({5, 0, 5}), lamella({10})};
    SchemeView v = viewAt(m, 0.5, 0.5); // lamellas 50 px wide from x 25, segments from y 75
    LayoutVL(v, m);
    LayoutGL(v, m);

    const struct
    {
        QPoint pt;
        std::optional<SchemeHit> hit;
    } cases[] = {
        {{50, 100}, SchemeHit{0, 0, false}},
        {{50, 125}, std::nullopt}, // the border between segments 0 and 1 (1 has no height)
        {{50, 150}, SchemeHit{0, 2, false}},
        {{75, 100}, std::nullopt}, // the border between lamellas
        {{25, 100}, std::nullopt}, // the left edge
        {{76, 100}, SchemeHit{1, 0, false}},
        {{100, 176}, std::nullopt}, // below every lamella
        {{50, 50}, SchemeHit{0, 0, true}},
        {{75, 50}, std::nullopt},          // the border between horizontal segments
        {{90, 75}, SchemeHit{1, 0, true}}, // the top of the lamellas is still the strip
        {{90, 24}, std::nullopt},          // the rulers
    };
    for (const auto &c : cases)
        EXPECT_EQ(HitTest(v, m, c.pt), c.hit) << c.pt.x() << "," << c.pt.y();

    v.SelLam = 0;
    v.SelSeg = 2;
    const QList<QRect> handles = selectionHandles(v, m);
    ASSERT_EQ(handles.size(), 2);
    EXPECT_EQ(handles[0], QRect(QPoint(25, 175 - 4), QPoint(75, 175 + 4)));
    EXPECT_EQ(handles[1], QRect(QPoint(25, 125 - 4), QPoint(75, 125 + 4)));
    v.SelSeg = 0; // the first segment has no near handle
    EXPECT_EQ(selectionHandles(v, m).size(), 1);
}

TEST(SchemePainter, StoredColours)
{
    EXPECT_EQ(storedColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(storedColor(0xF0CAA6), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(storedColor(kClWindow), QColor(Qt::white));
    EXPECT_EQ(storedColor(qint64(0xFF000005u)), QColor(Qt::white)); // stored unsigned
    EXPECT_EQ(storedColor(qint64(0xFF000008u)), QColor(Qt::black)); // window text
    EXPECT_EQ(storedColor(kNoColor), storedColor(kClWindow)) << "no colour row: the window's";
    EXPECT_EQ(storedColor(0), QColor(Qt::black)) << "a row may hold black";
    EXPECT_EQ(toStoredColor(QColor(0x12, 0x34, 0x56)), 0x563412);
}

class SchemePainterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::testApplication();
        m = SchemeModel::newScheme();
        m.CellsGL = {cell(20, 1, 0x00FF00)};
        m.CellsVL = {lamella({5, 5}), lamella({10}), lamella({4})};
        m.CellsVL[0][0].ColorLam = 0x0000FF; // red
        m.CellsVL[0][0].id_mat_pls = 9;      // with a blue plate below it
        m.CellsVL[0][0].ColorPLS = 0xFF0000;
        m.CellsVL[1][0].ColorLam = 0x00FFFF; // yellow
        m.CellsVL[2][0].ColorLam = 0xFF00FF; // magenta
        v = viewAt(m, 0.5, 0.5);
        v.Relayout = true;
    }
    SchemeModel m;
    SchemeView v;
};

TEST_F(SchemePainterTest, DrawsSegmentsPlatesAndTheSelection)
{
    QImage frame = renderScheme(v, m);
    EXPECT_FALSE(v.Relayout);
    ASSERT_EQ(frame.size(), v.PaintSize);
    EXPECT_EQ(frame.pixelColor(40, 90), QColor(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(40, 125), QColor(0, 0, 255)); // the plate on the bottom edge
    EXPECT_EQ(frame.pixelColor(40, 140), QColor(Qt::white)); // no colour row: the window's
    EXPECT_EQ(frame.pixelColor(100, 140), QColor(255, 255, 0));
    EXPECT_EQ(frame.pixelColor(50, 50), QColor(0, 255, 0));
    EXPECT_EQ(frame.pixelColor(300, 300), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(25, 90), storedColor(SchemeColors::clGray)); // outline

    // Without colours every segment is white with a black outline; plates stay.
    v.ColorMode = false;
    v.Relayout = true;
    frame = renderScheme(v, m);
    EXPECT_EQ(frame.pixelColor(40, 90), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(25, 90), QColor(Qt::black));
    EXPECT_EQ(frame.pixelColor(40, 125), QColor(0, 0, 255));

    // The selection of a segment below another: lime bands inside both of its edges.
    v.EditMode = ModeSelected;
    v.SelLam = 0;
    v.SelSeg = 1;
    ShowSelection(v, m);
    EXPECT_EQ(v.Handles.size(), 2);
    frame = renderScheme(v, m);
    const QColor lime(0, 255, 0);
    EXPECT_EQ(frame.pixelColor(40, 175 - 2), lime);
    EXPECT_EQ(frame.pixelColor(40, 125 + 2), lime);
    EXPECT_NE(frame.pixelColor(40, 137), lime);
}

TEST_F(SchemePainterTest, MaterialsWithoutColourDrawInTheWindowsColourAndReadOnlyHasNoHandles)
{
    // A plate without a colour row, and a new scheme's empty strip, are not black.
    m.CellsVL[0][1].id_mat_pls = 5;
    m.CellsGL = SchemeModel::newScheme().CellsGL;
    m.CellsGL[0].ColorLam = kNoColor; // as it loads back: the empty fabric has no colour row
    QImage frame = renderScheme(v, m);
    EXPECT_EQ(frame.pixelColor(40, 175), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(40, 50), QColor(Qt::white));

    // A read-only scheme shows the selection without its drag edges.
    v.ReadOnly = true;
    v.EditMode = ModeSelected;
    v.SelLam = 0;
    v.SelSeg = 1;
    ShowSelection(v, m);
    EXPECT_TRUE(v.Handles.isEmpty());
    frame = renderScheme(v, m);
    EXPECT_NE(frame.pixelColor(40, 175 - 2), QColor(0, 255, 0));
    EXPECT_NE(frame.pixelColor(40, 125 + 2), QColor(0, 255, 0));
}

TEST_F(SchemePainterTest, RedrawingOneLamellaTouchesOnlyItsColumn)
{
    RedrawScheme(v, m);
    const QImage before = v.Picture.copy();
    m.CellsVL[1][0].count_delta = 2;
    m.CellsVL[1][0].ColorLam = 0x00FF00;
    LayoutLamVL(v, m, 1);
    const QRect area = DrawLamVL(v, m, 1);
    EXPECT_EQ(area, QRect(75, 75, 50, v.Picture.height() - 75));

    // Inside: the shorter lamella in its new colour, white below it.
    EXPECT_EQ(v.Picture.pixelColor(100, 80), QColor(0, 255, 0));
    EXPECT_EQ(v.Picture.pixelColor(100, 140), QColor(Qt::white));
    // Outside the column nothing changed.
    int changedOutside = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (!area.contains(x, y) && before.pixel(x, y) != v.Picture.pixel(x, y))
                ++changedOutside;
    EXPECT_EQ(changedOutside, 0);

    // The same picture as a full redraw.
    const QImage partial = v.Picture.copy();
    v.Relayout = true;
    RedrawScheme(v, m);
    EXPECT_EQ(partial, v.Picture);
}
