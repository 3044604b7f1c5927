#pragma once

#include "schemes/SchemeLayout.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>

namespace vorlan {

class Prompter;

// The refusal of a boundary line whose two points lie on one vertical.
extern const char *const kVerticalBoundaryLine;

// What a mouse event or a tool command changed, for the window to follow up.
struct ToolResult
{
    bool changed = false;   // the scheme changed: mark it unsaved
    bool repaint = false;   // the paint box must be repainted
    QRect dirty;            // the part of Picture that was redrawn (empty: none, or a relayout)
    bool selection = false; // the selection changed: refill the property panel and enable it
                            // when something is selected
    bool finished = false;  // the tool ended: release its button, hide cbNumSeg and btnFinish

    ToolResult &operator|=(const ToolResult &other);
};

// The boundary of the line and curve tools at a pixel height: segment k of the lamella gets
// the steps from its top down to there (none when above it), and the segment below gives up
// what k gains, at most all it has, so the boundary below it stays put. The last segment only
// changes its own length. Lamellas with fewer than k + 1 segments are left alone.
void applyBoundaryHeight(const SchemeView &view, SchemeModel &model, int lamella, int k,
                         int heightPx);

// The boundary below segment k along the straight line through two points, for every lamella
// whose centre lies between the points' x. False (and nothing changed) when the points share x.
bool applyBoundaryLine(const SchemeView &view, SchemeModel &model, int k, QPoint p1, QPoint p2);

// The boundary below segment k along a polyline, for every lamella whose centre it covers.
void applyBoundaryPath(const SchemeView &view, SchemeModel &model, int k,
                       const QList<QPoint> &path);

// The two inner points Q1, Q2 a new curve starts with: a third and two thirds of the way.
std::array<QPoint, 4> curveThrough(QPoint q0, QPoint q3);
// The cubic Bézier through Q0 … Q3 (at 0, 1/3, 2/3 and 1), flattened into pixel points.
QList<QPoint> flattenCurve(const std::array<QPoint, 4> &q);

// Mirror ("Зеркало") or repeat ("Сдвиг") the vertical lamellas about mirror line a (see
// mirrorLines): lamellas 0 … n + o stay (n = a div 2, o = 1 for a lamella's centre), n + 1
// copies of lamellas 0 … n follow them, reversed for a mirror, and the lamellas beyond go.
// False for a line that is not a candidate of the scheme.
bool mirrorLamellas(SchemeModel &model, int line, bool shift);

// The mouse on the scheme picture: selection, dragging a boundary, and the tools of tool bar 2
// (mirror and shift, boundary by line, boundary by curve). Works on the model and the view the
// window owns; every event returns what the window must do next (status text and cursor are in
// the view). Only the left button acts.
class SchemeMouseTools
{
public:
    SchemeMouseTools(SchemeModel &model, SchemeView &view, Prompter &prompter);

    ToolResult mouseDown(QPoint pt, Qt::MouseButton button = Qt::LeftButton);
    ToolResult mouseMove(QPoint pt);
    ToolResult mouseUp(QPoint pt, Qt::MouseButton button = Qt::LeftButton);

    // Back to mode 0 with nothing selected (every tool button does this first).
    ToolResult endMode();
    // "Зеркало" (shift false) or "Сдвиг" pressed: mode 3 with at least two vertical lamellas;
    // otherwise the tool ends at once.
    ToolResult startMirror(bool shift);
    // "Граница сегмента по линии" pressed: mode 4, waiting for the first point.
    ToolResult startLine();
    // "Граница сегмента по кривой" pressed: mode 5, waiting for the first point.
    ToolResult startCurve();
    // "Завершить операцию": applies the curve once its points are placed.
    ToolResult finishCurve();
    // A tool's button released: mode 0, status cleared.
    ToolResult releaseTool();
    // The boundary the line and curve tools set: the bottom of segment k (item of cbNumSeg).
    void setBoundaryIndex(int k) { m_view.BoundaryIndex = k; }

private:
    void ensureLayout();
    ToolResult select(QPoint pt);
    ToolResult startDrag(int handle);
    ToolResult dragTo(QPoint pt);
    ToolResult endDrag();
    ToolResult applied();
    void curveHandles();

    SchemeModel &m_model;
    SchemeView &m_view;
    Prompter &m_prompter;
};

} // namespace vorlan
