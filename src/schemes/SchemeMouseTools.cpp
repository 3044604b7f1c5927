/*
 * Turns mouse events and tool-bar commands into edits of the scheme model and the view's state,
 * each returning a ToolResult that the window acts on. The view's EditMode decides what an event
 * means: in idle mode a click selects, and the handles of a selected segment start a drag that
 * moves one boundary in whole grid steps. The mirror, line and curve tools each pick their points
 * through their own states (LineState, CurveState). A drag keeps the starting lengths in the view,
 * so each move is recomputed from them rather than added up. A tool ends through applied(), which
 * drops collapsed segments and asks for a relayout; the free functions do the geometry.
 */
#include "schemes/SchemeMouseTools.h"

#include "schemes/SchemePainter.h"

#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorlan {

// Shown by mouseDown when the line tool's second click has the first point's x, because
// applyBoundaryLine cannot take a slope there and refuses.
const char *const kVerticalBoundaryLine
    = "Граница по вертикальной линии невозможна: укажите вторую точку левее или правее "
      "первой.";

namespace {

// Rounds to a whole pixel or step count through RoundTo with 0 digits.
int roundPx(double value)
{
    return int(RoundTo(value, 0));
}

// The handle square around a point: QRect corners are inclusive, so the side is 2 * kHandleHalf +
// 1 pixels.
QRect pointSquare(QPoint pt)
{
    QRect r;
    r.setCoords(pt.x() - kHandleHalf, pt.y() - kHandleHalf, pt.x() + kHandleHalf,
                pt.y() + kHandleHalf);
    return r;
}

// The first handle containing the point, so where handles overlap the lower index wins; -1 when
// none does.
int handleAt(const QList<QRect> &handles, QPoint pt)
{
    for (int i = 0; i < handles.size(); ++i)
        if (handles[i].contains(pt))
            return i;
    return -1;
}

} // namespace

// Merges two results so that mouseUp can report a final dragTo and endDrag together: each flag is
// set if either result set it, and the dirty rect becomes their union.
ToolResult &ToolResult::operator|=(const ToolResult &other)
{
    changed = changed || other.changed;
    repaint = repaint || other.repaint;
    dirty = dirty.united(other.dirty);
    selection = selection || other.selection;
    finished = finished || other.finished;
    return *this;
}

// Example: delta_VL 20 and ScaleY 0.5 give stepPx 10; top 100 and heightPx 173 give n = 7. With
// old 5 and next 1, d = min(2, 1) = 1, so k gets 6 and the next segment gets 0. That zero-length
// segment is left for removeCollapsedSegments.
void applyBoundaryHeight(const SchemeView &view, SchemeModel &model, int lamella, int k,
                         int heightPx)
{
    if (lamella < 0 || lamella >= model.CellsVL.size() || k < 0)
        return;
    TArYacheika &cells = model.CellsVL[lamella];
    const double stepPx = model.header.delta_VL * view.ScaleY;
    if (cells.size() < k + 1 || stepPx <= 0)
        return;
    const int old = cells[k].count_delta;
    // Steps from the segment's top to the pointer, clamped at 0 when the pointer is above the top.
    int n = std::max(roundPx((heightPx - cells[k].RectSeg.top()) / stepPx), 0);
    if (k + 1 < cells.size()) {
        const int next = cells[k + 1].count_delta;
        // d may be negative: then segment k shrinks, the segment below grows by the same amount,
        // and the boundary beneath them does not move.
        const int d = std::min(n - old, next);
        cells[k].count_delta = old + d;
        cells[k + 1].count_delta = next - d;
    } else {
        cells[k].count_delta = n;
    }
}

bool applyBoundaryLine(const SchemeView &view, SchemeModel &model, int k, QPoint p1, QPoint p2)
{
    if (p1.x() == p2.x())
        return false;
    // The line y = m·x + c. Example: (10,100) and (110,200) give m = 1 and c = 90, so a lamella
    // centred at x 60 gets its boundary at y 150.
    const double m = double(p2.y() - p1.y()) / (p2.x() - p1.x());
    const double c = p1.y() - p1.x() * m;
    // The x range is inclusive, and the points may come in either order. The result is true even
    // when no lamella's centre falls inside the range.
    const int from = std::min(p1.x(), p2.x());
    const int to = std::max(p1.x(), p2.x());
    for (int i = 0; i < model.CellsVL.size(); ++i) {
        if (model.CellsVL[i].size() < k + 1)
            continue;
        const int cx = lamellaCentre(view, model, i);
        if (cx < from || cx > to)
            continue;
        applyBoundaryHeight(view, model, i, k, roundPx(c + m * cx));
    }
    return true;
}

// For each lamella, the y is taken from the first vertex at its centre's x or from the first
// polyline piece that strictly straddles that x. A vertical piece can never straddle strictly, so
// its slope is never computed. Lamellas the path does not reach keep their lengths.
void applyBoundaryPath(const SchemeView &view, SchemeModel &model, int k, const QList<QPoint> &path)
{
    for (int i = 0; i < model.CellsVL.size(); ++i) {
        if (model.CellsVL[i].size() < k + 1)
            continue;
        const int cx = lamellaCentre(view, model, i);
        std::optional<int> y;
        for (int v = 0; v < path.size() && !y; ++v) {
            const QPoint a = path[v];
            if (a.x() == cx) {
                y = a.y();
            } else if (v + 1 < path.size()) {
                const QPoint b = path[v + 1];
                if ((a.x() < cx && cx < b.x()) || (b.x() < cx && cx < a.x())) {
                    const double slope = double(b.y() - a.y()) / (b.x() - a.x());
                    const double offset = a.y() - a.x() * slope;
                    y = roundPx(cx * slope + offset);
                }
            }
        }
        if (y)
            applyBoundaryHeight(view, model, i, k, *y);
    }
}

// The inner points lie at the thirds of the straight line, so a new curve starts out straight
// until its handles are moved.
std::array<QPoint, 4> curveThrough(QPoint q0, QPoint q3)
{
    const QPoint d = q3 - q0;
    const QPoint q1 = q0 + QPoint(roundPx(d.x() / 3.0), roundPx(d.y() / 3.0));
    const QPoint q2 = q0 + QPoint(roundPx(2 * d.x() / 3.0), roundPx(2 * d.y() / 3.0));
    return {q0, q1, q2, q3};
}

// Fits a Bézier to four points the curve passes through, then uses QPainterPath to flatten it into
// pixel points, dropping each point that repeats the one before it.
QList<QPoint> flattenCurve(const std::array<QPoint, 4> &q)
{
    // Control points of the cubic that passes through the four points at 0, 1/3, 2/3 and 1.
    const auto control = [](int a, int b, int c, int d) {
        // The formula (18·a + 2·b − 5·c − 9·d) / 6 gives both controls, depending on argument
        // order. For example, the straight points x 0, 30, 60 and 90 give a first control x of
        // (540 + 180 − 0 − 540) / 6 = 30.
        return roundPx((18.0 * a + 2.0 * b - 5.0 * c - 9.0 * d) / 6);
    };
    const QPoint c1(control(q[1].x(), q[3].x(), q[0].x(), q[2].x()),
                    control(q[1].y(), q[3].y(), q[0].y(), q[2].y()));
    const QPoint c2(control(q[2].x(), q[0].x(), q[3].x(), q[1].x()),
                    control(q[2].y(), q[0].y(), q[3].y(), q[1].y()));
    QPainterPath path(q[0]);
    path.cubicTo(c1, c2, q[3]);
    QList<QPoint> points;
    for (const QPolygonF &polygon : path.toSubpathPolygons())
        for (const QPointF &p : polygon) {
            const QPoint pt(roundPx(p.x()), roundPx(p.y()));
            if (points.isEmpty() || points.last() != pt)
                points << pt;
        }
    return points;
}

bool mirrorLamellas(SchemeModel &model, int line, bool shift)
{
    const int lamellas = int(model.CellsVL.size());
    if (lamellas < 2 || line < 0 || line > 2 * lamellas - 2)
        return false;
    const int n = line / 2;
    const int o = line % 2;
    // The first resize drops the lamellas beyond the kept ones. The second resize appends slots,
    // and the loop fills every one of them. Sources are at most n, so no copy reads a slot that
    // was just overwritten.
    model.CellsVL.resize(n + o + 1);
    model.CellsVL.resize(2 * n + 2 + o);
    for (int i = 0; i <= n; ++i) {
        const int to = shift ? n + 1 + o + i : 2 * n + 1 + o - i;
        model.CellsVL[to] = model.CellsVL[i];
    }
    return true;
}

// Holds references only: the model, the view and the prompter must outlive the tools.
SchemeMouseTools::SchemeMouseTools(SchemeModel &model, SchemeView &view, Prompter &prompter)
    : m_model(model)
    , m_view(view)
    , m_prompter(prompter)
{
}

void SchemeMouseTools::ensureLayout()
{
    // The pixels the user points at are those of the next paint; lay them out now if a command
    // asked for a relayout that has not been painted yet (the paint still redraws).
    if (!m_view.Relayout)
        return;
    CalcScale(m_view, m_model);
    LayoutVL(m_view, m_model);
    LayoutGL(m_view, m_model);
}

// A right or middle click returns an empty result and changes nothing.
ToolResult SchemeMouseTools::mouseDown(QPoint pt, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return {};
    ensureLayout();
    ToolResult r;
    switch (m_view.EditMode) {
    case ModeIdle:
        return select(pt);
    case ModeSelected: {
        if (const int h = handleAt(m_view.Handles, pt); h >= 0)
            return startDrag(h);
        const std::optional<SchemeHit> hit = HitTest(m_view, m_model, pt);
        const SchemeHit current{m_view.SelLam, m_view.SelSeg, m_view.SelIsGL};
        // A click on another cell moves the selection there. A click on the same cell or on empty
        // space drops the selection.
        if (hit && *hit != current)
            return select(pt);
        return endMode();
    }
    case ModeMirrorLine: {
        const QList<int> &lines = m_view.MirrorLines;
        int line = -1;
        // The first mirror line within kHandleHalf pixels of the pointer's x is the one chosen.
        for (int i = 0; i < lines.size() && line < 0; ++i)
            if (std::abs(pt.x() - lines[i]) <= kHandleHalf)
                line = i;
        if (line < 0 || !mirrorLamellas(m_model, line, m_view.MirrorShift))
            return r;
        return applied();
    }
    case ModeBoundaryLine:
        // Both points start at the first click, so the rubber line drawn by mouseMove starts as a
        // single point.
        if (m_view.LineState == 1) {
            m_view.LinePt1 = m_view.LinePt2 = pt;
            m_view.LineState = 2;
            m_view.Status = QStringLiteral(" Укажите вторую точку");
            r.repaint = true;
            return r;
        }
        m_view.LinePt2 = pt;
        if (!applyBoundaryLine(m_view, m_model, m_view.BoundaryIndex, m_view.LinePt1, pt)) {
            // The first point stays: the user picks another second one.
            m_prompter.info(QString::fromUtf8(kVerticalBoundaryLine));
            r.repaint = true;
            return r;
        }
        return applied();
    case ModeBoundaryCurve:
        // CurveState: 1 waits for the first point, 2 follows the pointer to the last point, 0
        // means the points are placed and their handles can be moved, and 3 means a handle is
        // being dragged.
        if (m_view.CurveState == 1) {
            // All four points start at the click, so the preview before the second click is a
            // single point.
            m_view.CurvePts.fill(pt);
            m_view.CurveState = 2;
            m_view.Status = QStringLiteral(" Укажите последнюю точку кривой");
            r.repaint = true;
        } else if (m_view.CurveState == 2) {
            m_view.CurvePts = curveThrough(m_view.CurvePts[0], pt);
            m_view.CurvePath = flattenCurve(m_view.CurvePts);
            m_view.CurveState = 0;
            m_view.Status = QStringLiteral(" Для завершения нажмите ГОТОВО");
            curveHandles();
            r.repaint = true;
        } else if (m_view.CurveState == 0) {
            // HandleIdx indexes CurvePts directly, because curveHandles builds one handle per
            // curve point in the same order.
            m_view.HandleIdx = handleAt(m_view.Handles, pt);
            if (m_view.HandleIdx >= 0)
                m_view.CurveState = 3;
        }
        return r;
    default:
        return r;
    }
}

ToolResult SchemeMouseTools::mouseMove(QPoint pt)
{
    ToolResult r;
    switch (m_view.EditMode) {
    case ModeSelected: {
        m_view.HandleIdx = handleAt(m_view.Handles, pt);
        m_view.OverHandle = m_view.HandleIdx >= 0;
        // Over a handle, the horizontal lamella's boundaries move sideways and the vertical
        // lamellas' boundaries move up and down.
        m_view.Cursor = !m_view.OverHandle ? Qt::ArrowCursor
                        : m_view.SelIsGL   ? Qt::SplitHCursor
                                           : Qt::SplitVCursor;
        return r;
    }
    case ModeDragging:
        return dragTo(pt);
    case ModeMirrorLine: {
        int hover = -1;
        for (int i = 0; i < m_view.MirrorLines.size() && hover < 0; ++i)
            if (std::abs(pt.x() - m_view.MirrorLines[i]) <= kHandleHalf)
                hover = i;
        // Repaints only when the highlighted line changes, not on every move.
        r.repaint = hover != m_view.MirrorHover;
        m_view.MirrorHover = hover;
        return r;
    }
    case ModeBoundaryLine:
        if (m_view.LineState == 2) {
            m_view.LinePt2 = pt;
            r.repaint = true;
        }
        return r;
    case ModeBoundaryCurve:
        if (m_view.CurveState == 2) {
            m_view.CurvePts[3] = pt;
            r.repaint = true;
        } else if (m_view.CurveState == 3) {
            m_view.CurvePts[m_view.HandleIdx] = pt;
            m_view.CurvePath = flattenCurve(m_view.CurvePts);
            r.repaint = true;
        } else if (m_view.CurveState == 0) {
            m_view.Cursor
                = handleAt(m_view.Handles, pt) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
        }
        return r;
    default:
        return r;
    }
}

// Only the release of the left button ends a drag or places a moved curve handle.
ToolResult SchemeMouseTools::mouseUp(QPoint pt, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return {};
    if (m_view.EditMode == ModeDragging) {
        ToolResult r = dragTo(pt);
        r |= endDrag();
        return r;
    }
    if (m_view.EditMode == ModeBoundaryCurve && m_view.CurveState == 3) {
        m_view.CurvePts[m_view.HandleIdx] = pt;
        m_view.CurvePath = flattenCurve(m_view.CurvePts);
        m_view.CurveState = 0;
        curveHandles();
        ToolResult r;
        r.repaint = true;
        return r;
    }
    return {};
}

// Always reports a changed selection; a click on empty space returns to idle with nothing
// selected.
ToolResult SchemeMouseTools::select(QPoint pt)
{
    ToolResult r;
    r.repaint = r.selection = true;
    const std::optional<SchemeHit> hit = HitTest(m_view, m_model, pt);
    if (!hit) {
        m_view.EditMode = ModeIdle;
        m_view.clearSelection();
        return r;
    }
    m_view.SelLam = hit->lamella;
    m_view.SelSeg = hit->segment;
    m_view.SelIsGL = hit->horizontal;
    m_view.EditMode = ModeSelected;
    ShowSelection(m_view, m_model);
    return r;
}

// Handle 0 is the selected segment's far edge (its bottom, or its right side on the horizontal
// lamella), and any other handle is its near edge. DragCount and DragNext keep the lengths on both
// sides of that edge as they were at the start.
ToolResult SchemeMouseTools::startDrag(int handle)
{
    const TYacheika *cell = selectedCell(m_view, m_model);
    if (!cell)
        return endMode();
    const QList<TYacheika> &cells
        = m_view.SelIsGL ? m_model.CellsGL : m_model.CellsVL[m_view.SelLam];
    const int index = m_view.SelIsGL ? m_view.SelLam : m_view.SelSeg;
    const QRect &rect = cell->RectSeg;
    m_view.HandleIdx = handle;
    m_view.DragShift = 0;
    m_view.DragCount = cell->count_delta;
    if (handle == 0) {
        m_view.DragFrom = m_view.SelIsGL ? rect.right() : rect.bottom();
        // Dragging the far edge of the last segment has no neighbour to trade steps with, so
        // DragNext is 0.
        m_view.DragNext = index + 1 < cells.size() ? cells[index + 1].count_delta : 0;
    } else {
        m_view.DragFrom = m_view.SelIsGL ? rect.left() : rect.top();
        m_view.DragNext = cells[index - 1].count_delta;
    }
    m_view.DragGuide = m_view.DragFrom;
    m_view.EditMode = ModeDragging;
    ToolResult r;
    r.repaint = true;
    return r;
}

ToolResult SchemeMouseTools::dragTo(QPoint pt)
{
    ToolResult r;
    const bool gl = m_view.SelIsGL;
    const SchemeHeader &h = m_model.header;
    const double stepPx = gl ? h.delta_GL * m_view.ScaleX : h.delta_VL * m_view.ScaleY;
    if (stepPx <= 0)
        return r;
    // The pointer's distance from the starting edge, in whole steps. For example, stepPx 20 with
    // the pointer 47 pixels past the edge gives 2 steps; an unchanged step count returns without
    // redrawing.
    const int shift = roundPx(((gl ? pt.x() : pt.y()) - m_view.DragFrom) / stepPx);
    if (shift == m_view.DragShift)
        return r;
    m_view.DragShift = shift;

    QList<TYacheika> &cells = gl ? m_model.CellsGL : m_model.CellsVL[m_view.SelLam];
    const int index = gl ? m_view.SelLam : m_view.SelSeg;
    const bool farEdge = m_view.HandleIdx == 0;
    const bool lastEdge = farEdge && index + 1 == cells.size();
    if (lastEdge) {
        cells[index].count_delta = std::max(m_view.DragCount + shift, 0);
    } else {
        // A is the segment above (left of) the boundary, B the one below (right of) it.
        const int a = farEdge ? index : index - 1;
        const int savedA = farEdge ? m_view.DragCount : m_view.DragNext;
        const int savedB = farEdge ? m_view.DragNext : m_view.DragCount;
        // Clamping the shift to savedB stops the segment after the boundary from going below zero.
        // Example: savedA 5, savedB 3 and shift 2 give 7 and 1.
        const int s = std::min(shift, savedB);
        cells[a].count_delta = std::max(savedA + s, 0);
        cells[a + 1].count_delta = savedB - s;
    }

    if (gl) {
        LayoutGL(m_view, m_model);
        r.dirty = DrawLamGL(m_view, m_model);
    } else {
        LayoutLamVL(m_view, m_model, m_view.SelLam);
        if (lastEdge && h.delta_VL > 4) {
            // Level with the previous lamella's bottom when it comes close.
            for (int i = m_view.SelLam - 1; i >= 0; --i) {
                if (m_model.CellsVL[i].isEmpty())
                    continue;
                const int previous = m_model.CellsVL[i].last().RectSeg.bottom();
                TYacheika &last = cells.last();
                // Only the drawn rectangles are snapped; count_delta keeps its value. The
                // tolerance is delta_VL / 4 pixels in integer division, which is 5 for 20, and
                // only the nearest non-empty lamella to the left is tried.
                if (std::abs(last.RectSeg.bottom() - previous) < h.delta_VL / 4
                    && previous >= last.RectSeg.top()) {
                    last.RectSeg.setBottom(previous);
                    last.RectPL = plateRect(m_view, last.RectSeg, false);
                }
                break;
            }
        }
        r.dirty = DrawLamVL(m_view, m_model, m_view.SelLam);
    }
    const QRect &moved = cells[index].RectSeg;
    // The guide follows the edge's position after layout, so it lands on whole steps rather than
    // on the raw pointer.
    m_view.DragGuide
        = gl ? (farEdge ? moved.right() : moved.left()) : (farEdge ? moved.bottom() : moved.top());
    r.repaint = true;
    return r;
}

ToolResult SchemeMouseTools::endDrag()
{
    ToolResult r;
    m_view.EditMode = ModeSelected;
    // A drag that ends where it started does not mark the scheme as changed.
    r.changed = m_view.DragShift != 0;
    // A segment dragged down to nothing leaves its lamella with its plate, in this same edit.
    if (removeCollapsedSegments(m_model, &m_view.SelLam, &m_view.SelSeg, m_view.SelIsGL)) {
        m_view.Relayout = true;
        if (!m_view.hasSelection()) {
            ToolResult ended = endMode();
            ended.changed = true;
            ended.selection = true;
            m_view.Relayout = true;
            RedrawScheme(m_view, m_model);
            return ended;
        }
    }
    RedrawScheme(m_view, m_model);
    ShowSelection(m_view, m_model);
    r.repaint = r.selection = true;
    return r;
}

// Resets every tool's state but leaves the status text, which releaseTool clears. The selection
// flag is set only when something was selected before.
ToolResult SchemeMouseTools::endMode()
{
    ToolResult r;
    r.repaint = true;
    r.selection = m_view.hasSelection();
    m_view.EditMode = ModeIdle;
    m_view.clearSelection();
    m_view.LineState = 0;
    m_view.CurveState = 0;
    m_view.CurvePath.clear();
    m_view.MirrorLines.clear();
    m_view.MirrorHover = -1;
    m_view.Cursor = Qt::ArrowCursor;
    return r;
}

ToolResult SchemeMouseTools::startMirror(bool shift)
{
    ToolResult r = endMode();
    r.selection = true;
    // The mirror candidates are pixel positions, so any pending layout must be done before they
    // are computed.
    ensureLayout();
    if (m_model.CellsVL.size() < 2) {
        r.finished = true;
        return r;
    }
    m_view.EditMode = ModeMirrorLine;
    m_view.MirrorShift = shift;
    m_view.MirrorLines = mirrorLines(m_view, m_model);
    m_view.Status = QStringLiteral(" Укажите линию отражения");
    return r;
}

ToolResult SchemeMouseTools::startLine()
{
    ToolResult r = endMode();
    r.selection = true;
    m_view.EditMode = ModeBoundaryLine;
    m_view.LineState = 1;
    m_view.Status = QStringLiteral(" Укажите первую точку");
    return r;
}

ToolResult SchemeMouseTools::startCurve()
{
    ToolResult r = endMode();
    r.selection = true;
    m_view.EditMode = ModeBoundaryCurve;
    m_view.CurveState = 1;
    m_view.Status = QStringLiteral(" Укажите первую точку кривой");
    return r;
}

ToolResult SchemeMouseTools::finishCurve()
{
    // The EditMode check is needed because CurveState is also 0 outside the curve tool, after
    // endMode.
    if (m_view.EditMode != ModeBoundaryCurve || m_view.CurveState != 0)
        return {};
    ensureLayout();
    applyBoundaryPath(m_view, m_model, m_view.BoundaryIndex, m_view.CurvePath);
    return applied();
}

ToolResult SchemeMouseTools::releaseTool()
{
    ToolResult r = endMode();
    m_view.Status.clear();
    r.finished = true;
    return r;
}

// Called after any tool edit. The selection was already cleared by endMode, so collapsed segments
// are removed without tracking indexes.
ToolResult SchemeMouseTools::applied()
{
    ToolResult r = releaseTool();
    r.changed = true;
    // The boundaries may have squeezed segments to nothing: they go with their plates.
    removeCollapsedSegments(m_model);
    m_view.Relayout = true;
    return r;
}

// Replaces the drawn handles with one square per curve point, so mouseDown and mouseMove find the
// curve points through handleAt.
void SchemeMouseTools::curveHandles()
{
    m_view.Handles.clear();
    for (const QPoint &q : m_view.CurvePts)
        m_view.Handles << pointSquare(q);
}

} // namespace vorlan
