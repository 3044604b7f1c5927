// The mouse on the scheme picture, driven with pixel coordinates: selection, dragging a boundary
// with its limits and snapping, the boundary along a line and along a curve, mirror and shift.

#include "schemes/SchemeMouseTools.h"
#include "schemes/SchemePainter.h"

#include "platform/Prompter.h"

#include "support/TestApplication.h"

#include <gtest/gtest.h>

using namespace vorlan;

namespace {

using Counts = QList<int>;

TArYacheika lamella(const Counts &steps, qint64 fabric = 0)
{
    TArYacheika l;
    for (int s : steps) {
        TYacheika y;
        y.count_delta = s;
        y.id_mat_lam = fabric;
        l << y;
    }
    return l;
}

Counts counts(const QList<TYacheika> &cells)
{
    Counts out;
    for (const TYacheika &y : cells)
        out << y.count_delta;
    return out;
}

// At 0.5 px per mm on both axes: lamellas of 100 mm are 50 px wide from x 25 (centres 50, 100,
// 150), vertical steps of 20 mm are 10 px from y 75, horizontal steps of 10 mm are 5 px.
class SchemeMouseToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::testApplication();
        v = SchemeView();
        prompter.clear();
        m = SchemeModel::newScheme();
        m.CellsGL = lamella({60, 40});
        m.CellsVL = {lamella({5, 7, 4}, 1), lamella({5, 7, 4}, 2), lamella({5, 7, 4}, 3)};
        scaleTo(0.5, 0.5);
    }

    void scaleTo(double sx, double sy)
    {
        v.ExtentX = v.ExtentY = 2000;
        v.PaintSize = QSize(kRulerPx + qRound(sx * 2000), kRulerPx + qRound(sy * 2000));
        v.Relayout = true;
        renderScheme(v, m);
    }

    SchemeModel m;
    SchemeView v;
    ScriptedPrompter prompter;
    SchemeMouseTools tools{m, v, prompter};
};

} // namespace

TEST_F(SchemeMouseToolsTest, ClicksSelectAndDeselect)
{
    ToolResult r = tools.mouseDown({100, 150});
    EXPECT_TRUE(r.selection);
    EXPECT_EQ(v.EditMode, ModeSelected);
    EXPECT_EQ((SchemeHit{v.SelLam, v.SelSeg, v.SelIsGL}), (SchemeHit{1, 1, false}));
    EXPECT_EQ(v.Handles.size(), 2);

    tools.mouseDown({100, 50}, Qt::RightButton); // other buttons do nothing
    EXPECT_EQ(v.SelLam, 1);

    tools.mouseDown({100, 50}); // another segment: the horizontal one
    EXPECT_EQ((SchemeHit{v.SelLam, v.SelSeg, v.SelIsGL}), (SchemeHit{0, 0, true}));

    tools.mouseDown({101, 51}); // the same segment again
    EXPECT_EQ(v.EditMode, ModeIdle);
    EXPECT_FALSE(v.hasSelection());

    r = tools.mouseDown({75, 100}); // a border: nothing
    EXPECT_EQ(v.EditMode, ModeIdle);
    EXPECT_FALSE(r.changed);

    tools.mouseDown({50, 100});
    tools.mouseMove({50, 128}); // over the far edge's handle
    EXPECT_TRUE(v.OverHandle);
    EXPECT_EQ(v.Cursor, int(Qt::SplitVCursor));
    tools.mouseMove({50, 110});
    EXPECT_FALSE(v.OverHandle);
}

TEST_F(SchemeMouseToolsTest, DraggingABoundaryKeepsItsLimits)
{
    const struct
    {
        const char *what;
        QPoint select, handle, to;
        Counts lamella0;
        Counts strip = {60, 40};
        // The selection after the drop (-1 none): a segment squeezed to nothing is gone.
        int selSeg = -2; // -2: where it was
    } cases[] = {
        {"far edge down two steps", {50, 100}, {50, 125}, {50, 145}, {7, 5, 4}},
        {"1.4 steps round to one", {50, 100}, {50, 125}, {50, 139}, {6, 6, 4}},
        {"no further than the next segment's end", {50, 100}, {50, 125}, {50, 225}, {12, 4}},
        {"near edge up past the segment above",
         {50, 150},
         {50, 125},
         {50, 45},
         {15, 4},
         {60, 40},
         0},
        {"last edge up past its top", {50, 210}, {50, 235}, {50, 175}, {5, 7}, {60, 40}, -1},
        {"last edge down", {50, 210}, {50, 235}, {50, 265}, {5, 7, 7}},
        {"horizontal far edge", {100, 50}, {325, 50}, {350, 50}, {5, 7, 4}, {65, 35}},
        {"horizontal near edge", {400, 50}, {323, 50}, {300, 50}, {5, 7, 4}, {55, 45}},
        {"horizontal far edge past the next one's end",
         {100, 50},
         {325, 50},
         {600, 50},
         {5, 7, 4},
         {100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        tools.mouseDown(c.select);
        ASSERT_EQ(v.EditMode, ModeSelected);
        const int selSeg = c.selSeg == -2 ? v.SelSeg : c.selSeg;
        tools.mouseDown(c.handle);
        ASSERT_EQ(v.EditMode, ModeDragging);
        // Moves on the way do not add up: every step starts from the counts of the press.
        tools.mouseMove(c.handle + QPoint(7, 7));
        tools.mouseMove(c.handle - QPoint(13, 13));
        tools.mouseMove(c.to);
        const ToolResult r = tools.mouseUp(c.to);
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(v.EditMode, selSeg < 0 ? ModeIdle : ModeSelected);
        EXPECT_EQ(v.SelSeg, selSeg);
        EXPECT_EQ(counts(m.CellsVL[0]), c.lamella0);
        EXPECT_EQ(counts(m.CellsVL[1]), (Counts{5, 7, 4}));
        EXPECT_EQ(counts(m.CellsGL), c.strip);
    }
}

TEST_F(SchemeMouseToolsTest, DragRedrawsOneLamellaAndTheGuideFollows)
{
    tools.mouseDown({100, 100});
    tools.mouseDown({100, 125});
    const QImage before = v.Picture.copy();
    ToolResult r = tools.mouseMove({100, 146});
    EXPECT_EQ(r.dirty, QRect(75, 75, 50, v.Picture.height() - 75));
    EXPECT_EQ(v.DragGuide, 145);
    EXPECT_NE(before.copy(r.dirty), v.Picture.copy(r.dirty));

    r = tools.mouseMove({100, 148}); // the same step: nothing to do
    EXPECT_FALSE(r.repaint);

    // Back where it started: not a change.
    tools.mouseMove({100, 125});
    EXPECT_FALSE(tools.mouseUp({100, 125}).changed);
    EXPECT_EQ(counts(m.CellsVL[1]), (Counts{5, 7, 4}));
}

TEST_F(SchemeMouseToolsTest, LastEdgeSnapsToThePreviousLamellasBottom)
{
    // 6.2 px per step: lamella 0 ends at 25 + round(320 × 0.31) = 124; lamella 1's ten steps
    // end at 25 + round(300 × 0.31) = 118, 6 px above: not levelled.
    m.CellsVL = {lamella({11}), lamella({1, 1, 1, 1, 1, 1, 1, 1, 1, 1})};
    scaleTo(0.5, 0.31);
    ASSERT_EQ(v.TopVL, 56);
    ASSERT_EQ(m.CellsVL[1].last().RectSeg.bottom(), 118);

    tools.mouseDown({100, 113});
    tools.mouseDown({100, 116});
    tools.mouseMove({100, 122}); // one step: as long as lamella 0, level with it
    EXPECT_EQ(m.CellsVL[1].last().count_delta, 2);
    EXPECT_EQ(m.CellsVL[1].last().RectSeg.bottom(), 124);
    EXPECT_EQ(m.CellsVL[1].last().RectPL.top(), 124 - v.PlatePx / 2);
    tools.mouseMove({100, 134}); // three steps: 13 px below lamella 0's: its own bottom
    EXPECT_EQ(m.CellsVL[1].last().RectSeg.bottom(), 25 + 112); // round(360 × 0.31)
}

TEST(SchemeBoundaryLine, MovesTheBoundaryOfTheLamellasBetweenItsPoints)
{
    const struct
    {
        const char *what;
        int k;
        QPoint p1, p2;
        QList<Counts> expected;
    } cases[] = {
        {"across part of the lamellas",
         0,
         {30, 145},
         {110, 145},
         {{7, 5, 4}, {7, 5, 4}, {5, 7, 4}}},
        {"below the next segment's end",
         0,
         {0, 305},
         {200, 305},
         {{12, 0, 4}, {12, 0, 4}, {12, 0, 4}}},
        {"above the segment's top", 1, {0, 100}, {200, 100}, {{5, 0, 11}, {5, 0, 11}, {5, 0, 11}}},
        {"the last segment", 2, {200, 275}, {0, 275}, {{5, 7, 8}, {5, 7, 8}, {5, 7, 8}}},
        {"no such segment", 3, {0, 275}, {200, 275}, {{5, 7, 4}, {5, 7, 4}, {5, 7, 4}}},
        {"sloping", 0, {0, 75}, {200, 275}, {{5, 7, 4}, {10, 2, 4}, {12, 0, 4}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SchemeModel m = SchemeModel::newScheme();
        m.CellsVL = {lamella({5, 7, 4}), lamella({5, 7, 4}), lamella({5, 7, 4})};
        SchemeView v;
        v.ExtentX = v.ExtentY = 2000;
        v.PaintSize = QSize(1025, 1025);
        CalcScale(v, m);
        LayoutVL(v, m);
        ASSERT_TRUE(applyBoundaryLine(v, m, c.k, c.p1, c.p2));
        QList<Counts> got;
        for (const TArYacheika &l : m.CellsVL)
            got << counts(l);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(SchemeMouseToolsTest, LineToolRefusesAVerticalLineAndThenApplies)
{
    tools.startLine();
    tools.setBoundaryIndex(0);
    EXPECT_EQ(v.EditMode, ModeBoundaryLine);
    EXPECT_EQ(v.Status, " Укажите первую точку");
    tools.mouseDown({30, 145});
    EXPECT_EQ(v.Status, " Укажите вторую точку");
    EXPECT_TRUE(tools.mouseMove({90, 160}).repaint);
    EXPECT_EQ(v.LinePt2, QPoint(90, 160));

    ToolResult r = tools.mouseDown({30, 300});
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(prompter.infos(), QStringList{QString::fromUtf8(kVerticalBoundaryLine)});
    EXPECT_EQ(v.EditMode, ModeBoundaryLine);
    EXPECT_EQ(counts(m.CellsVL[0]), (Counts{5, 7, 4}));

    r = tools.mouseDown({170, 145});
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(v.EditMode, ModeIdle);
    EXPECT_TRUE(v.Status.isEmpty());
    for (const TArYacheika &l : m.CellsVL)
        EXPECT_EQ(counts(l), (Counts{7, 5, 4}));
}

// A segment squeezed to nothing by a tool leaves its lamella with its plate in the same edit;
// a lamella left without a segment goes, as deleting its only segment does.
TEST_F(SchemeMouseToolsTest, SegmentsSqueezedToNothingLeaveTheirLamellas)
{
    const qint64 plate = 9;
    m.CellsVL = {lamella({5, 7, 4}, 1), lamella({3}, 2), lamella({5, 7, 4}, 3)};
    for (TArYacheika &l : m.CellsVL)
        l[0].id_mat_pls = plate;
    scaleTo(0.5, 0.5);
    tools.startLine();
    tools.setBoundaryIndex(0);
    tools.mouseDown({0, 60}); // above the lamellas' top (75): segment 0 gets no step
    const ToolResult r = tools.mouseDown({200, 60});
    EXPECT_TRUE(r.changed);
    ASSERT_EQ(m.CellsVL.size(), 2);
    for (const TArYacheika &l : m.CellsVL) {
        EXPECT_EQ(counts(l), (Counts{12, 4}));
        for (const TYacheika &y : l)
            EXPECT_EQ(y.id_mat_pls, 0) << "the plate went with its segment";
    }
    EXPECT_EQ(m.CellsVL[1][0].id_mat_lam, 3) << "the lamella after the removed one moved left";

    // The only segment of a lamella dragged up past its top: the lamella goes, nothing selected.
    m.CellsVL = {lamella({5, 7, 4}, 1), lamella({3}, 2), lamella({5, 7, 4}, 3)};
    scaleTo(0.5, 0.5);
    tools.mouseDown({100, 90});
    tools.mouseDown({100, 105});
    ASSERT_EQ(v.EditMode, ModeDragging);
    tools.mouseMove({100, 40});
    EXPECT_TRUE(tools.mouseUp({100, 40}).changed);
    EXPECT_EQ(v.EditMode, ModeIdle);
    EXPECT_FALSE(v.hasSelection());
    ASSERT_EQ(m.CellsVL.size(), 2);
    EXPECT_EQ(m.CellsVL[1][0].id_mat_lam, 3);
    EXPECT_EQ(m.CellsVL[1][0].RectSeg.left(), 75) << "laid out again";
}

TEST_F(SchemeMouseToolsTest, CurveToolBendsTheBoundary)
{
    tools.startCurve();
    tools.setBoundaryIndex(0);
    EXPECT_EQ(tools.finishCurve().changed, false); // no points yet
    tools.mouseDown({25, 145});
    EXPECT_EQ(v.Status, " Укажите последнюю точку кривой");
    tools.mouseMove({160, 145});
    tools.mouseDown({175, 145});
    EXPECT_EQ(v.CurveState, 0);
    EXPECT_EQ(v.Status, " Для завершения нажмите ГОТОВО");
    EXPECT_EQ(v.CurvePts, (std::array<QPoint, 4>{{{25, 145}, {75, 145}, {125, 145}, {175, 145}}}));
    ASSERT_EQ(v.Handles.size(), 4);

    // Pull the two inner points 60 px down.
    for (const QPoint q : {QPoint(75, 145), QPoint(125, 145)}) {
        tools.mouseMove(q);
        EXPECT_EQ(v.Cursor, int(Qt::PointingHandCursor));
        tools.mouseDown(q);
        EXPECT_EQ(v.CurveState, 3);
        tools.mouseMove(q + QPoint(0, 30));
        tools.mouseUp(q + QPoint(0, 60));
        EXPECT_EQ(v.CurveState, 0);
    }
    // The curve passes through its points.
    const auto yAt = [&](int x) {
        const QList<QPoint> &path = v.CurvePath;
        for (int i = 0; i + 1 < path.size(); ++i)
            if (path[i].x() <= x && x <= path[i + 1].x())
                return path[i].y()
                       + double(path[i + 1].y() - path[i].y()) * (x - path[i].x())
                             / std::max(path[i + 1].x() - path[i].x(), 1);
        return -1.0;
    };
    EXPECT_NEAR(yAt(75), 205, 1);
    EXPECT_NEAR(yAt(125), 205, 1);
    EXPECT_EQ(v.CurvePath.first(), QPoint(25, 145));
    EXPECT_EQ(v.CurvePath.last(), QPoint(175, 145));

    // Heights 182.5 at the outer centres and 212.5 in the middle: 11 and 14 steps, the middle
    // one limited by the 7 steps below it, which are all gone: that segment leaves its lamella.
    const ToolResult r = tools.finishCurve();
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(v.EditMode, ModeIdle);
    EXPECT_EQ(counts(m.CellsVL[0]), (Counts{11, 1, 4}));
    EXPECT_EQ(counts(m.CellsVL[1]), (Counts{12, 4}));
    EXPECT_EQ(counts(m.CellsVL[2]), (Counts{11, 1, 4}));
}

TEST(SchemeMirror, MirrorAndShiftAboutACandidateLine)
{
    const struct
    {
        const char *what;
        int lamellas, line;
        bool shift;
        Counts pattern; // which original lamella each result is
    } cases[] = {
        {"mirror about the centre of lamella 2", 8, 3, false, {0, 1, 2, 1, 0}},
        {"shift about the left edge of lamella 2", 8, 2, true, {0, 1, 0, 1}},
        {"mirror about the right edge of the last", 3, 4, false, {0, 1, 2, 2, 1, 0}},
        {"shift about the centre of lamella 2", 8, 3, true, {0, 1, 2, 0, 1}},
        {"mirror about the left edge of lamella 1", 2, 0, false, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SchemeModel m;
        for (int i = 0; i < c.lamellas; ++i) {
            m.CellsVL << lamella({i + 1, 2 * i + 1}, 100 + i);
            m.CellsVL.last()[1].id_mat_pls = 200 + i;
            m.CellsVL.last()[1].ColorPLS = 300 + i;
        }
        ASSERT_TRUE(mirrorLamellas(m, c.line, c.shift));
        Counts pattern;
        for (const TArYacheika &l : m.CellsVL) {
            const int source = l[0].count_delta - 1;
            pattern << source;
            EXPECT_EQ(l[1].count_delta, 2 * source + 1);
            EXPECT_EQ(l[0].id_mat_lam, 100 + source);
            EXPECT_EQ(l[1].id_mat_pls, 200 + source);
            EXPECT_EQ(l[1].ColorPLS, 300 + source);
        }
        EXPECT_EQ(pattern, c.pattern);
    }
    SchemeModel one;
    one.CellsVL = {lamella({1}), lamella({2})};
    EXPECT_FALSE(mirrorLamellas(one, 3, false)); // beyond the right edge of the last
    EXPECT_EQ(one.CellsVL.size(), 2);
}

TEST_F(SchemeMouseToolsTest, MirrorToolPicksTheLineUnderTheMouse)
{
    for (int i = 3; i < 8; ++i)
        m.CellsVL << lamella({i + 1});
    m.CellsVL[2][0].count_delta = 9;
    ToolResult r = tools.startMirror(false);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(v.EditMode, ModeMirrorLine);
    EXPECT_EQ(v.Status, " Укажите линию отражения");
    ASSERT_EQ(v.MirrorLines.size(), 15);
    EXPECT_EQ(v.MirrorLines.mid(0, 4), (QList<int>{75, 100, 125, 150}));

    EXPECT_TRUE(tools.mouseMove({153, 300}).repaint);
    EXPECT_EQ(v.MirrorHover, 3);
    tools.mouseMove({310, 300});
    EXPECT_EQ(v.MirrorHover, -1);
    EXPECT_FALSE(tools.mouseDown({137, 300}).changed); // between two lines

    r = tools.mouseDown({147, 300});
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(v.EditMode, ModeIdle);
    ASSERT_EQ(m.CellsVL.size(), 5);
    EXPECT_EQ(counts(m.CellsVL[2]), (Counts{9, 7, 4}));
    EXPECT_EQ(counts(m.CellsVL[3]), counts(m.CellsVL[1]));
    EXPECT_EQ(counts(m.CellsVL[4]), counts(m.CellsVL[0]));

    // With a single lamella there is nothing to mirror: the tool ends at once.
    m.CellsVL.resize(1);
    EXPECT_TRUE(tools.startMirror(true).finished);
    EXPECT_EQ(v.EditMode, ModeIdle);
}
