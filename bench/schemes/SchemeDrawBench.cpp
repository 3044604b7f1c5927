// The scheme picture of a blind of 60 vertical lamellas of 8 segments each, with plates and a
// horizontal lamella, in a paint box of 1600 × 1000: laying out and drawing it whole, and one
// step of dragging a boundary (one lamella laid out and redrawn, and its column copied to the
// screen), beside a bare QPainter fill of the same rectangles as the floor. A drag step should
// stay within one display frame (16.7 ms) and a full redraw within five drag steps.

#include "schemes/SchemeLayout.h"
#include "schemes/SchemeMouseTools.h"
#include "schemes/SchemePainter.h"

#include "platform/Prompter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

using namespace vorlan;

namespace {

constexpr int kLamellas = 60;
constexpr int kSegments = 8;
const QSize kPaintBox(1600, 1000);

SchemeModel blind()
{
    const qint64 colours[] = {0x3080C0, 0xC08030, 0x60C060, 0x7050A0, 0x20A0E0};
    SchemeModel m = SchemeModel::newScheme();
    m.CellsGL.clear();
    for (int s = 0; s < kSegments; ++s) {
        TYacheika y;
        y.count_delta = 75; // 8 × 75 steps of 10 mm: as long as the 60 lamellas
        y.id_mat_lam = 1 + s % 5;
        y.ColorLam = colours[s % 5];
        y.id_mat_pls = s + 1 < kSegments ? 9 : 0;
        y.ColorPLS = 0x202020;
        m.CellsGL << y;
    }
    for (int l = 0; l < kLamellas; ++l) {
        TArYacheika lamella;
        for (int s = 0; s < kSegments; ++s) {
            TYacheika y;
            y.count_delta = 8 + (l + 3 * s) % 9;
            y.id_mat_lam = 1 + (l + s) % 5;
            y.ColorLam = colours[(l + s) % 5];
            y.id_mat_pls = s + 1 < kSegments ? 9 : 0;
            y.ColorPLS = 0x202020;
            lamella << y;
        }
        m.CellsVL << lamella;
    }
    return m;
}

SchemeView viewOf(const SchemeModel &m, bool labels)
{
    SchemeView v;
    v.PaintSize = kPaintBox;
    v.ShowABC = labels;
    zoomAll(v, m);
    return v;
}

// Lay out and draw everything, then copy the picture to the screen, as a paint after a command
// that asks for a relayout.
void BM_FullRedraw(benchmark::State &state)
{
    SchemeModel m = blind();
    SchemeView v = viewOf(m, state.range(0) != 0);
    QImage screen(kPaintBox, QImage::Format_RGB32);
    for (auto _ : state) {
        v.Relayout = true;
        QPainter p(&screen);
        paintScheme(p, v, m);
    }
    benchmark::DoNotOptimize(screen.bits());
}
BENCHMARK(BM_FullRedraw)->ArgName("labels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One step of a drag: the mouse moves the boundary one grid step, the lamella is laid out and
// redrawn into the picture, and the paint copies its column (or, screen 1, the whole picture, as
// a paint without a clip region does) and draws the guide line.
void BM_DragStep(benchmark::State &state)
{
    SchemeModel m = blind();
    SchemeView v = viewOf(m, state.range(0) != 0);
    const bool wholeScreen = state.range(1) != 0;
    QImage screen(kPaintBox, QImage::Format_RGB32);
    {
        QPainter p(&screen);
        paintScheme(p, v, m);
    }
    ScriptedPrompter prompter;
    SchemeMouseTools tools(m, v, prompter);
    const QRect cell = m.CellsVL[kLamellas / 2][3].RectSeg;
    tools.mouseDown(cell.center());
    tools.mouseDown(QPoint(cell.center().x(), cell.bottom()));
    if (v.EditMode != ModeDragging) {
        state.SkipWithError("the drag did not start");
        return;
    }
    const int stepPx = int(m.header.delta_VL * v.ScaleY) + 1;
    int n = 0;
    for (auto _ : state) {
        const int y = cell.bottom() + (++n % 2 ? stepPx : -stepPx);
        const ToolResult r = tools.mouseMove(QPoint(cell.center().x(), y));
        QPainter p(&screen);
        if (wholeScreen)
            p.drawImage(0, 0, v.Picture);
        else
            p.drawImage(r.dirty.topLeft(), v.Picture, r.dirty);
        p.setPen(storedColor(SchemeColors::clNavy));
        p.drawLine(0, v.DragGuide, kPaintBox.width(), v.DragGuide);
    }
    benchmark::DoNotOptimize(screen.bits());
}
BENCHMARK(BM_DragStep)
    ->ArgNames({"labels", "screen"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The floor: the same rectangles filled with their colours and nothing else, for the whole
// scheme (0) or for the dragged lamella's column (1).
void BM_BareFill(benchmark::State &state)
{
    SchemeModel m = blind();
    SchemeView v = viewOf(m, false);
    RedrawScheme(v, m);
    QList<QPair<QRect, QColor>> rects;
    const auto add = [&](const QList<TYacheika> &cells) {
        for (const TYacheika &y : cells) {
            rects << qMakePair(y.RectSeg, storedColor(y.ColorLam));
            if (y.id_mat_pls > 0)
                rects << qMakePair(y.RectPL, storedColor(y.ColorPLS));
        }
    };
    QRect area(QPoint(0, 0), kPaintBox);
    if (state.range(0) == 0) {
        add(m.CellsGL);
        for (const TArYacheika &l : m.CellsVL)
            add(l);
    } else {
        const TArYacheika &l = m.CellsVL[kLamellas / 2];
        add(l);
        area = QRect(l[0].RectSeg.left(), l[0].RectSeg.top(), l[0].RectSeg.width(),
                     kPaintBox.height() - l[0].RectSeg.top());
    }
    QImage picture(kPaintBox, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&picture);
        p.fillRect(area, Qt::white);
        for (const auto &[r, c] : rects)
            p.fillRect(r, c);
    }
    benchmark::DoNotOptimize(picture.bits());
    state.counters["rects"] = double(rects.size());
}
BENCHMARK(BM_BareFill)->ArgName("column")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Text needs fonts: a GUI application, on the offscreen platform when there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
