/*
 * Turns a scheme's millimetre grid into pixel rectangles for the picture and answers the picture's
 * mouse questions. The zoom functions set the extents in millimetres, and CalcScale turns them and
 * the paint box size into pixels per millimetre, the plate thickness and TopVL. LayoutVL and then
 * LayoutGL place every segment and plate from running millimetre totals through mmToEdge, the same
 * function that places the marks of rulerMarks. HitTest, selectedCell, selectionHandles and
 * mirrorLines then read the rectangles stored by the last layout and the view's selection fields.
 */
#include "schemes/SchemeLayout.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorlan {

namespace {

constexpr int kZoomStep = 100;
constexpr int kZoomMin = 200;
// Millimetres added to the scheme's size on each axis, so the whole-scheme extents leave room past
// the last edge.
constexpr int kModelMargin = 100;

// QRect's four-number constructor takes a width and height; setCoords takes the far edges
// themselves, so one segment's right or bottom can equal the next one's left or top.
QRect edges(int left, int top, int right, int bottom)
{
    QRect r;
    r.setCoords(left, top, right, bottom);
    return r;
}

// Segments of one vertical lamella between two x edges, from TopVL down, with their plates.
// Each edge is placed from the millimetres above it, so the rounding never adds up.
void layoutColumn(const SchemeView &view, const SchemeHeader &h, TArYacheika &lamella, int left,
                  int right)
{
    // The running total starts at WidthGL because the vertical lamellas hang below the horizontal
    // lamella. For example, WidthGL 50, DeltaVL 10 and counts 3 and 2 put the bottoms at
    // mmToEdge(80) and mmToEdge(100).
    int top = view.TopVL;
    qint64 mm = h.width_GL;
    for (TYacheika &cell : lamella) {
        mm += qint64(cell.count_delta) * h.delta_VL;
        const int bottom = mmToEdge(double(mm), view.ScaleY);
        cell.RectSeg = edges(left, top, right, bottom);
        // Each plate is a band on its segment's bottom edge, computed from the rectangle just set.
        cell.RectPL = plateRect(view, cell.RectSeg, false);
        top = bottom;
    }
}

} // namespace

int ModelWidth(const SchemeModel &model)
{
    // Sums in qint64 so that large step counts times the grid step cannot overflow int. For
    // example, strip counts 10, 10 and 10 at DeltaGL 20 give 600, and a row of 5 lamellas of 100
    // gives 500, so the width is 600 + 100 = 700.
    qint64 strip = 0;
    for (const TYacheika &cell : model.CellsGL)
        strip += qint64(cell.count_delta) * model.header.delta_GL;
    const qint64 row = qint64(model.CellsVL.size()) * model.header.width_VL;
    return int(std::max(strip, row) + kModelMargin);
}

int ModelHeight(const SchemeModel &model)
{
    // The longest lamella decides, not their sum. Lamellas of 800 and 950 mm with WidthGL 60 give
    // 950 + 60 + 100 = 1110; with no vertical lamellas the height is WidthGL + 100.
    qint64 longest = 0;
    for (const TArYacheika &lamella : model.CellsVL) {
        qint64 length = 0;
        for (const TYacheika &cell : lamella)
            length += qint64(cell.count_delta) * model.header.delta_VL;
        longest = std::max(longest, length);
    }
    return int(longest + model.header.width_GL + kModelMargin);
}

void zoomAll(SchemeView &view, const SchemeModel &model)
{
    view.ExtentX = ModelWidth(model);
    view.ExtentY = ModelHeight(model);
    // FitAll lets refitGrownScheme widen these extents after later edits; a zoom clears it.
    view.FitAll = true;
    view.Relayout = true;
}

void zoomIn(SchemeView &view)
{
    // 250 becomes 200, and 200 stays 200.
    view.ExtentX = std::max(view.ExtentX - kZoomStep, kZoomMin);
    view.ExtentY = std::max(view.ExtentY - kZoomStep, kZoomMin);
    view.FitAll = false;
    view.Relayout = true;
}

void zoomOut(SchemeView &view)
{
    // Zooming out has no upper limit.
    view.ExtentX += kZoomStep;
    view.ExtentY += kZoomStep;
    view.FitAll = false;
    view.Relayout = true;
}

bool refitGrownScheme(SchemeView &view, const SchemeModel &model)
{
    // Only growth refits. A scheme that shrank keeps the larger extents, and a zoomed view (FitAll
    // false) never refits.
    if (!view.FitAll || (ModelWidth(model) <= view.ExtentX && ModelHeight(model) <= view.ExtentY))
        return false;
    zoomAll(view, model);
    return true;
}

QSize schemePictureSize(const SchemeView &view, const SchemeModel &model)
{
    const QSize fit = view.FitSize.isValid() ? view.FitSize : view.PaintSize;
    // Rounded down: the extents of "Показать все" never ask for a pixel more than there is.
    const auto reach = [](int mm, double scale) {
        // Flooring keeps the picture inside the fitted part at "Показать все": 1110 mm at 0.5407
        // px/mm is 600.177, giving 25 + 600 = 625. A scale of 0 gives 0, so the fit size wins in
        // that dimension.
        return scale > 0 ? kRulerPx + int(std::floor(mm * scale)) : 0;
    };
    const int width = reach(ModelWidth(model), view.ScaleX);
    const int height = reach(ModelHeight(model), view.ScaleY);
    return fit.expandedTo(QSize(width, height));
}

int mmToEdge(double mm, double scale)
{
    // 100 mm at 0.5407 is 54.07, which rounds to 54 and stands at pixel 79.
    return kRulerPx + int(RoundTo(mm * scale, 0));
}

int mmToPx(double mm, double scale)
{
    const double px = mm * scale;
    // A product computed as 14.9999999 for 30 mm at 0.5 still yields 15. The nudge follows the
    // sign so that negative values truncate toward zero in the same way.
    return int(std::trunc(px + (px >= 0 ? 1e-7 : -1e-7)));
}

void CalcScale(SchemeView &view, const SchemeModel &model)
{
    // A picture no larger than the rulers, or no extent yet, shows nothing of the scheme.
    const auto scale = [](int pixels, int extent) {
        if (pixels <= 0 || extent <= 0)
            return 0.0;
        // For example, 800 free pixels over an extent of 1110 give 0.72072, stored as 0.7207.
        return RoundTo(double(pixels) / extent, -4);
    };
    const QSize fit = view.FitSize.isValid() ? view.FitSize : view.PaintSize;
    view.ScaleX = scale(fit.width() - kRulerPx, view.ExtentX);
    view.ScaleY = scale(fit.height() - kRulerPx, view.ExtentY);
    if (view.PropXY)
        view.ScaleX = view.ScaleY = std::min(view.ScaleX, view.ScaleY);
    // Twenty millimetres of height, at least 3 pixels: ScaleY 0.7207 gives 14.4, which rounds to
    // 14.
    view.PlatePx = std::max(3, int(RoundTo(view.ScaleY * 20, 0)));
    // This is the same edge LayoutGL gives the strip's bottom, so the vertical lamellas start
    // where the strip ends.
    view.TopVL = mmToEdge(model.header.width_GL, view.ScaleY);
}

int rulerStep(double scale)
{
    // At scale 0.5, steps 10, 20 and 30 give 5, 10 and 15 pixels, none above 15, so 40 (20 pixels)
    // is chosen.
    for (int step = 10; step <= 510; step += 10)
        if (mmToPx(step, scale) > 15)
            return step;
    return 520;
}

namespace {
// 1, 2, 5, 10, 20, 50, 100 …
int nextRoundCount(int k)
{
    int lead = k;
    while (lead >= 10)
        lead /= 10;
    // Doubles k unless its leading digit is 2, where k/2×5 turns 2 into 5 and 20 into 50, giving
    // the 1-2-5 series.
    return lead == 2 ? k / 2 * 5 : k * 2;
}
} // namespace

QList<RulerMark> rulerMarks(double scale, int extent, int endPx,
                            const std::function<int(int)> &textWidth)
{
    // A picture too small for any scale has nothing to measure.
    QList<RulerMark> marks;
    // A zero extent still yields one unlabelled tick at 0.
    if (extent < 0 || scale <= 0)
        return marks;
    const int step = rulerStep(scale);
    const int count = extent / step;
    const double stepPx = scale * step;
    // Labels stand 2k steps apart; the longest value is the widest text. Once a second label
    // no longer fits on the ruler, a lone label cannot crowd anything.
    const int widest = count > 0 ? textWidth(step * count) : 0;
    int every = 1;
    // With stepPx 20 and the widest label 40, every = 1 gives 40 < 42, so every becomes 2 and 80
    // is enough. Labels then fall where i % 4 == 2, that is at 2, 6 and 10. The count check stops
    // the growth once fewer than three spans of every remain.
    while (2 * every * stepPx < widest + kRulerLabelGap && 3 * every <= count)
        every = nextRoundCount(every);
    marks.reserve(count + 1);
    for (int i = 0; i <= count; ++i) {
        const int pos = mmToEdge(double(step) * i, scale);
        // Labels are centred on their pixel, so half the text width (rounded up) must end before
        // endPx.
        const bool label = i % (2 * every) == every && pos + (textWidth(step * i) + 1) / 2 < endPx;
        // An odd step that is not labelled gets no mark at all.
        if (label || i % 2 == 0)
            marks.append({pos, step * i, label});
    }
    return marks;
}

std::pair<int, int> lamellaSpan(const SchemeView &view, const SchemeModel &model, int lamella)
{
    const double width = model.header.width_VL;
    // Both edges come from millimetre multiples, so neighbouring lamellas share an edge. Width 100
    // at 0.5 places lamella 2 at 125…175.
    return {mmToEdge(lamella * width, view.ScaleX), mmToEdge((lamella + 1) * width, view.ScaleX)};
}

int lamellaCentre(const SchemeView &view, const SchemeModel &model, int lamella)
{
    // Half the width is added to the rounded left edge rather than taking the midpoint of the two
    // edges: 125 + 25 = 150.
    return lamellaSpan(view, model, lamella).first
           + int(RoundTo(model.header.width_VL * view.ScaleX / 2, 0));
}

QRect plateRect(const SchemeView &view, const QRect &segment, bool horizontal)
{
    // PlatePx 14 gives a band 7 pixels on each side of the far edge.
    const int half = view.PlatePx / 2;
    if (horizontal)
        return edges(segment.right() - half, segment.top(), segment.right() + half,
                     segment.bottom());
    return edges(segment.left(), segment.bottom() - half, segment.right(), segment.bottom() + half);
}

void LayoutGL(const SchemeView &view, SchemeModel &model)
{
    // An empty strip keeps its old rectangles.
    if (model.CellsGL.isEmpty())
        return;
    const SchemeHeader &h = model.header;
    const int top = kRulerPx;
    const int bottom = mmToEdge(h.width_GL, view.ScaleY);
    int left = kRulerPx;
    qint64 length = 0;
    for (TYacheika &cell : model.CellsGL) {
        length += qint64(cell.count_delta) * h.delta_GL;
        const int right = mmToEdge(double(length), view.ScaleX);
        cell.RectSeg = edges(left, top, right, bottom);
        left = right;
    }
    // As long as the row of vertical lamellas: flush with the last one.
    const int lamellas = int(model.CellsVL.size());
    // Only an exact millimetre match snaps the strip, and then the last right edge comes from the
    // same lamellaSpan call that places the last lamella.
    if (lamellas > 0 && length == qint64(lamellas) * h.width_VL) {
        QRect &last = model.CellsGL.last().RectSeg;
        last.setRight(lamellaSpan(view, model, lamellas - 1).second);
    }
    // Plates are placed after the snap, so the last plate sits on the final right edge.
    for (TYacheika &cell : model.CellsGL)
        cell.RectPL = plateRect(view, cell.RectSeg, true);
}

void LayoutVL(const SchemeView &view, SchemeModel &model)
{
    const SchemeHeader &h = model.header;
    for (int i = 0; i < model.CellsVL.size(); ++i) {
        const auto [left, right] = lamellaSpan(view, model, i);
        layoutColumn(view, h, model.CellsVL[i], left, right);
    }
    // Bottoms a few pixels apart are drawn level; the next lamella compares with the moved one.
    if (h.delta_VL <= 4)
        return;
    // DeltaVL 20 gives 5: bottoms 3 pixels apart are levelled, bottoms 5 apart are not. Empty
    // lamellas do not reset previous, so the comparison skips over them.
    const int near = h.delta_VL / 4;
    std::optional<int> previous;
    for (TArYacheika &lamella : model.CellsVL) {
        if (lamella.isEmpty())
            continue;
        TYacheika &last = lamella.last();
        const int bottom = last.RectSeg.bottom();
        if (previous && bottom != *previous && std::abs(bottom - *previous) < near
            && *previous >= last.RectSeg.top()) {
            last.RectSeg.setBottom(*previous);
            last.RectPL = plateRect(view, last.RectSeg, false);
        }
        previous = last.RectSeg.bottom();
    }
}

void LayoutLamVL(const SchemeView &view, SchemeModel &model, int lamella)
{
    // An index out of range lays out nothing.
    if (lamella < 0 || lamella >= model.CellsVL.size())
        return;
    const auto [left, right] = lamellaSpan(view, model, lamella);
    layoutColumn(view, model.header, model.CellsVL[lamella], left, right);
}

std::optional<SchemeHit> HitTest(const SchemeView &view, const SchemeModel &model, QPoint pt)
{
    const int x = pt.x();
    const int y = pt.y();
    // Below TopVL only the vertical lamellas count. All segments of a lamella share left and
    // right, so x is tested against the first one only. A point exactly on TopVL is tested against
    // the strip instead.
    if (y > view.TopVL) {
        for (int i = 0; i < model.CellsVL.size(); ++i) {
            const TArYacheika &lamella = model.CellsVL[i];
            if (lamella.isEmpty())
                continue;
            const QRect &first = lamella.first().RectSeg;
            if (!(first.left() < x && x < first.right()))
                continue;
            for (int j = 0; j < lamella.size(); ++j) {
                const QRect &r = lamella[j].RectSeg;
                if (r.top() < y && y < r.bottom())
                    return SchemeHit{i, j, false};
            }
        }
        return std::nullopt;
    }
    // Points inside the ruler band hit nothing; the strip is tested on x alone.
    if (y >= kRulerPx) {
        for (int i = 0; i < model.CellsGL.size(); ++i) {
            const QRect &r = model.CellsGL[i].RectSeg;
            if (r.left() < x && x < r.right())
                return SchemeHit{i, 0, true};
        }
    }
    return std::nullopt;
}

const TYacheika *selectedCell(const SchemeView &view, const SchemeModel &model)
{
    // The indices are range-checked because a selection can outlast edits that remove segments or
    // lamellas.
    if (!view.hasSelection())
        return nullptr;
    if (view.SelIsGL)
        return view.SelLam < model.CellsGL.size() ? &model.CellsGL[view.SelLam] : nullptr;
    if (view.SelLam >= model.CellsVL.size())
        return nullptr;
    const TArYacheika &lamella = model.CellsVL[view.SelLam];
    return view.SelSeg < lamella.size() ? &lamella[view.SelSeg] : nullptr;
}

TYacheika *selectedCell(const SchemeView &view, SchemeModel &model)
{
    // The const_cast only strips the const that was added by std::as_const, since the model passed
    // in is non-const.
    return const_cast<TYacheika *>(selectedCell(view, std::as_const(model)));
}

QList<QRect> selectionHandles(const SchemeView &view, const SchemeModel &model)
{
    QList<QRect> handles;
    const TYacheika *cell = selectedCell(view, model);
    if (!cell)
        return handles;
    const QRect &r = cell->RectSeg;
    // The first segment of its lamella has no near-edge handle, so handle 1 exists only for the
    // others.
    const bool first = view.SelIsGL ? view.SelLam == 0 : view.SelSeg == 0;
    constexpr int d = kHandleHalf;
    if (view.SelIsGL) {
        handles << edges(r.right() - d, r.top(), r.right() + d, r.bottom());
        if (!first)
            handles << edges(r.left() - d, r.top(), r.left() + d, r.bottom());
    } else {
        handles << edges(r.left(), r.bottom() - d, r.right(), r.bottom() + d);
        if (!first)
            handles << edges(r.left(), r.top() - d, r.right(), r.top() + d);
    }
    return handles;
}

QList<int> mirrorLines(const SchemeView &view, const SchemeModel &model)
{
    QList<int> lines;
    const int n = int(model.CellsVL.size());
    // Three lamellas give the left edge and centre of lamellas 1 and 2, then the right edge of
    // lamella 2: five lines, 2N − 1.
    if (n < 2)
        return lines;
    for (int j = 1; j < n; ++j) {
        lines << lamellaSpan(view, model, j).first;
        lines << lamellaCentre(view, model, j);
    }
    lines << lamellaSpan(view, model, n - 1).second;
    return lines;
}

} // namespace vorlan
