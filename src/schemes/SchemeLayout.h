#pragma once

#include "schemes/SchemeModel.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace vorlan {

// Pixels at the left and at the top of the picture that hold the rulers; model millimetre 0
// lies there on both axes.
constexpr int kRulerPx = 25;
// Half the size of a hot band (drag handles, mirror lines) and of a point's square.
constexpr int kHandleHalf = 4;

// What the scheme picture is doing with the mouse.
enum SchemeEditMode {
    ModeIdle = 0,
    ModeSelected = 1,
    ModeDragging = 2,
    ModeMirrorLine = 3,
    ModeBoundaryLine = 4,
    ModeBoundaryCurve = 5,
};

// The drawing state of the scheme picture that the editor window owns: zoom and scale, the
// switches of the view, the selection, the current mouse tool with its points, and the two
// pictures. Millimetre values (grid steps and lamella widths) are read from the model's
// header.
struct SchemeView
{
    QSize PaintSize{800, 600}; // size of the paint box, pixels
    // The visible part of the paint box the scales fit the extents into; empty: the whole
    // paint box. A zoomed picture is larger than it and scrolls.
    QSize FitSize;
    bool FitAll = true; // the extents show the whole scheme ("Показать все", not zoomed)
    bool ReadOnly = false; // the scheme cannot be edited: a selection has no drag handles

    int ExtentX = 0;   // millimetres the picture must show across
    int ExtentY = 0;   // and down
    double ScaleX = 1; // pixels per millimetre
    double ScaleY = 1;
    int TopVL = kRulerPx; // pixel row where the vertical lamellas begin
    int PlatePx = 3;      // drawn thickness of a plate

    bool Relayout = true;  // the next paint lays out and redraws everything
    bool PropXY = false;   // "Пропорции по осям": one scale for both axes
    bool ShowPL = true;    // plates are drawn
    bool ColorMode = true; // "Цвет": segments filled with their fabric's colour
    bool ShowABC = false; // "Показать значения на схеме": lengths written on the segments

    int EditMode = ModeIdle;
    int SelLam = -1; // vertical: lamella; horizontal: segment index
    int SelSeg = -1; // vertical: segment; horizontal: 0
    bool SelIsGL = false;

    QList<QRect> Handles; // hot rectangles of the current mode
    int HandleIdx = -1;   // the one under the mouse
    bool OverHandle = false;

    QPoint LinePt1, LinePt2;
    int LineState = 0; // 1 waiting for the first point, 2 for the second

    std::array<QPoint, 4> CurvePts{}; // Q0 … Q3
    int CurveState = 0;      // 1 waiting for Q0, 2 for Q3, 0 points placed, 3 dragging a point
    QList<QPoint> CurvePath; // the curve flattened into pixel points

    int DragFrom = 0;  // pixel position of the dragged boundary when the drag began
    int DragCount = 0; // selected segment's steps then
    int DragNext = 0;  // its neighbour's steps then
    int DragShift = 0; // last applied shift, steps
    int DragGuide = 0; // where the guide line is drawn now

    int BoundaryIndex = 0;    // boundary of the line and curve tools: the bottom of segment k
    bool MirrorShift = false; // mode 3: false "Зеркало", true "Сдвиг"
    QList<int> MirrorLines;   // mode 3: x of each candidate line
    int MirrorHover = -1;     // the candidate under the mouse

    QString Status; // text of the status bar
    int Cursor = 0; // Qt::CursorShape the picture shows

    QImage Picture;    // the whole scheme, without the overlays of the mouse tools
    QImage SelPicture; // the selected segment's highlight

    bool hasSelection() const { return SelLam >= 0 && SelSeg >= 0; }
    // A mirror, line or curve tool waits for the mouse (Esc ends it).
    bool toolWaiting() const
    {
        return EditMode == ModeMirrorLine || EditMode == ModeBoundaryLine
               || EditMode == ModeBoundaryCurve;
    }
    void clearSelection()
    {
        SelLam = SelSeg = -1;
        SelIsGL = false;
        Handles.clear();
        HandleIdx = -1;
        OverHandle = false;
    }
};

// Millimetres the whole scheme takes across (the longer of the horizontal lamella and the row
// of vertical lamellas) and down (the longest vertical lamella and the horizontal lamella),
// each with a margin of 100.
int ModelWidth(const SchemeModel &model);
int ModelHeight(const SchemeModel &model);

// "Показать все": the extents show the whole scheme. "Увеличить" lowers both by 100, each no
// lower than 200; "Уменьшить" raises both by 100. Each asks for a full layout.
void zoomAll(SchemeView &view, const SchemeModel &model);
void zoomIn(SchemeView &view);
void zoomOut(SchemeView &view);
// After an edit: while the whole scheme is shown, a scheme that grew past the extents (a
// lamella lengthened past the bottom) is shown whole again. True when the extents changed.
bool refitGrownScheme(SchemeView &view, const SchemeModel &model);
// The size the paint box takes at the current scales: the visible part, or more when the
// zoomed scheme (with its margin) reaches beyond it, so that it scrolls.
QSize schemePictureSize(const SchemeView &view, const SchemeModel &model);

// Scales from the visible part of the paint box and the extents (4 decimal places, the smaller one
// on both axes with proportional axes), the plate thickness and the top of the vertical lamellas.
void CalcScale(SchemeView &view, const SchemeModel &model);

// Millimetres to pixels: a product truncated toward zero. The scales have 4 decimals, so the
// exact product is a multiple of 0.0001; the truncation ignores binary noise below that.
int mmToPx(double mm, double scale);

// The pixel where the rulers put millimetre mm: the origin plus the product, rounded. Every
// edge of the layout stands there, so the picture and the rulers agree at every zoom.
int mmToEdge(double mm, double scale);

// The smallest ruler step of 10, 20 … 510 mm whose length is above 15 pixels; 520 when none.
int rulerStep(double scale);

// Free pixels a ruler keeps between two neighbouring labels: room for the tick between them.
constexpr int kRulerLabelGap = 2;

// One mark of a ruler: the pixel it stands at and the millimetres there, written as a label
// or shown as a tick.
struct RulerMark
{
    int pos = 0;
    int value = 0;
    bool label = false;
    friend bool operator==(const RulerMark &, const RulerMark &) = default;
};

// The marks of a ruler over extent millimetres at scale pixels per millimetre, one per
// rulerStep from the origin (pixel kRulerPx): every k-th odd step is labelled (k = 1, 2, 5,
// 10, 20, 50 …, the smallest that leaves kRulerLabelGap pixels between labels as wide as
// textWidth gives for the longest value), every other even step is a tick. So 0 is never
// written, and at scales where labels fit every second step is labelled. A label that would
// run past endPx, the end of the ruler on the picture, is left out (its step keeps a tick
// when it is even).
QList<RulerMark> rulerMarks(double scale, int extent, int endPx,
                            const std::function<int(int)> &textWidth);

// Left and right pixel edges of vertical lamella i as the layout places it, also for an empty
// lamella (a gap keeps the place of the missing lamellas).
std::pair<int, int> lamellaSpan(const SchemeView &view, const SchemeModel &model, int lamella);
// The x of the centre of vertical lamella i that the line and curve tools and the mirror lines
// use.
int lamellaCentre(const SchemeView &view, const SchemeModel &model, int lamella);

// The layout sets RectSeg and RectPL with QRect::setCoords: left(), top(), right() and bottom()
// are the edges in pixels, and neighbouring segments share an edge (the bottom of one is the
// top of the next).
//
// Every edge is placed from the millimetres before it (mmToEdge): lamella i spans
// i × WidthVL … (i + 1) × WidthVL, a segment's far edge is where its lamella's running length
// ends. Rounding the running edge instead of each width keeps the errors from adding up.
//
// Rectangles of the horizontal lamella: segments left to right under the rulers, plates as
// vertical bands on their right edges; a strip as long as the row of vertical lamellas ends
// flush with the last one. Lay the vertical lamellas out first.
void LayoutGL(const SchemeView &view, SchemeModel &model);
// Rectangles of all vertical lamellas: segments from TopVL down, plates as horizontal bands on
// their bottom edges, and bottoms that differ by less than DeltaY div 4 pixels from the
// previous lamella's made equal (when DeltaY is above 4).
void LayoutVL(const SchemeView &view, SchemeModel &model);
// Rectangles of one vertical lamella, from TopVL down; no snapping.
void LayoutLamVL(const SchemeView &view, SchemeModel &model, int lamella);
// A plate band on the far edge of a segment.
QRect plateRect(const SchemeView &view, const QRect &segment, bool horizontal);

// A segment of the picture: the selection's three fields.
struct SchemeHit
{
    int lamella = -1; // vertical: lamella; horizontal: segment index
    int segment = -1; // vertical: segment; horizontal: 0
    bool horizontal = false;
    friend bool operator==(const SchemeHit &, const SchemeHit &) = default;
};

// The segment under a point. Borders belong to no segment: a point must lie strictly inside
// its rectangle across, and, below the horizontal lamella, strictly inside it down too.
std::optional<SchemeHit> HitTest(const SchemeView &view, const SchemeModel &model, QPoint pt);

// The selected segment, or nullptr.
const TYacheika *selectedCell(const SchemeView &view, const SchemeModel &model);
TYacheika *selectedCell(const SchemeView &view, SchemeModel &model);

// Drag handles of the selected segment: 0 a band of ±4 pixels around its far edge, 1 (not for
// the first segment of its lamella) around its near edge.
QList<QRect> selectionHandles(const SchemeView &view, const SchemeModel &model);

// The candidate lines of mirror and shift: the left edge and the centre of every vertical
// lamella but the first, then the right edge of the last one (index 2j − 2, 2j − 1, 2N − 2).
QList<int> mirrorLines(const SchemeView &view, const SchemeModel &model);

} // namespace vorlan
