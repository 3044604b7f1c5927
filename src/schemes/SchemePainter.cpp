/*
 * Draws a scheme into a cached image (view.Picture) and paints that image plus a per-mode overlay
 * onto the caller's painter. paintScheme is the entry point. When Relayout is set or no picture
 * exists yet, it has RedrawScheme lay out and redraw the background, rulers and every lamella,
 * then rebuilds the selection image and the mirror lines. The overlay is drawn on the target
 * painter, not into Picture, so the guide lines and tool shapes can change on every paint without
 * a redraw. Colours are kept as stored integers and pass through storedColor at each use.
 * Rectangles follow canvasRect's convention, where a rectangle ends one pixel before its right and
 * bottom coordinates.
 */
#include "schemes/SchemePainter.h"

#include "platform/NumberFormat.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace vorlan {

namespace {

using namespace SchemeColors;

// The classic desktop scheme's shades of the system colour constants, by index (RGB).
constexpr std::array<QRgb, 31> kSystemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5D5FF, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// The one background colour for the picture, the label boxes and every cleared area, so all of
// them match.
QColor windowColor()
{
    return storedColor(kClWindow);
}

const QFont &schemeFont()
{
    // Built once, on the first call. The pixel size does not depend on the screen's resolution, so
    // text metrics and label positions stay the same across displays.
    static const QFont font = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        return f;
    }();
    return font;
}

// A rectangle as the host's canvas draws one: the outline inside left … right − 1 and
// top … bottom − 1, the inside filled with the brush. Empty rectangles draw nothing.
void canvasRect(QPainter &p, const QRect &r, const QColor &pen, const QColor &brush)
{
    // The width is right − left, one less than QRect::width(). For example, coordinates
    // (10,20)–(30,50) fill 20×30 pixels from (10,20), with the outline over x 10…29 and y 20…49. A
    // QRect one pixel wide therefore counts as empty here.
    const int w = r.right() - r.left();
    const int h = r.bottom() - r.top();
    if (w <= 0 || h <= 0)
        return;
    p.fillRect(r.left(), r.top(), w, h, brush);
    p.setPen(QPen(pen, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.left(), r.top(), w - 1, h - 1);
}

// A length text on its opaque window-coloured background, its top-left corner at (x, y).
void drawLabel(QPainter &p, int x, int y, const QString &text)
{
    const QFontMetrics fm(p.font());
    const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
    // The opaque fill hides any tick or cell edge under the text.
    p.fillRect(box, windowColor());
    p.setPen(storedColor(clBlack));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

void drawLength(QPainter &p, const QRect &r, int millimetres, bool horizontal, QPoint offset)
{
    const QString text = QString::number(millimetres);
    const QFontMetrics fm(p.font());
    const int width = r.right() - r.left();
    // The label is centred across r. For example, with left 100, right 160 and text 20 pixels
    // wide, x = 100 + (60 − 20)/2 = 120. Across a horizontal cell it is also centred vertically;
    // in a vertical cell it sits 20 pixels above the bottom. The offset lets the same call draw
    // into an image whose origin is r's top-left corner.
    const int x = r.left() + (width - fm.horizontalAdvance(text)) / 2;
    const int y = horizontal ? r.top() + (r.bottom() - r.top() - fm.height()) / 2 : r.bottom() - 20;
    drawLabel(p, x - offset.x(), y - offset.y(), text);
}

void drawCells(QPainter &p, const SchemeView &view, const QList<TYacheika> &cells, int delta,
               bool horizontal)
{
    // The cells are drawn in three passes (fills, then plates, then labels), so a later cell's
    // fill can never cover an earlier cell's plate or label.
    for (const TYacheika &cell : cells) {
        if (view.ColorMode)
            canvasRect(p, cell.RectSeg, storedColor(clGray), storedColor(cell.ColorLam));
        else
            canvasRect(p, cell.RectSeg, storedColor(clBlack), windowColor());
    }
    if (view.ShowPL) {
        for (const TYacheika &cell : cells)
            if (cell.id_mat_pls > 0)
                canvasRect(p, cell.RectPL, storedColor(clSkyBlue), storedColor(cell.ColorPLS));
    }
    if (view.ShowABC) {
        p.setFont(schemeFont());
        for (const TYacheika &cell : cells)
            drawLength(p, cell.RectSeg, cell.count_delta * delta, horizontal, QPoint());
    }
}

void ensurePicture(SchemeView &view)
{
    // A QPainter cannot paint on a null image, so the size is at least 1×1. The image is
    // reallocated only when the size or format changes; otherwise the old pixels stay and callers
    // paint over them.
    const QSize size = view.PaintSize.expandedTo(QSize(1, 1));
    if (view.Picture.size() != size || view.Picture.format() != QImage::Format_RGB32)
        view.Picture = QImage(size, QImage::Format_RGB32);
}

void drawRulers(QPainter &p, const SchemeView &view)
{
    const int width = view.Picture.width();
    const int height = view.Picture.height();
    p.setFont(schemeFont());
    const QFontMetrics fm(p.font());
    const QColor black = storedColor(clBlack);

    const auto textWidth = [&fm](int value) {
        return fm.horizontalAdvance(QString::number(value));
    };

    // A picture larger than the extents (zoomed, it scrolls) is measured to its edge.
    const auto extent = [](int extentMm, int pixels, double scale) {
        // The extent shown is the larger of the stored extent and what fits past the ruler. For
        // example, 800 pixels past kRulerPx at scale 2 hold 400 mm, so an ExtentX of 300 shows
        // 400.
        return scale > 0 ? std::max(extentMm, int((pixels - kRulerPx) / scale)) : extentMm;
    };
    // Ticks first: a label's opaque box may cover one beside it, never the other way round.
    const QList<RulerMark> across
        = rulerMarks(view.ScaleX, extent(view.ExtentX, width, view.ScaleX), width, textWidth);
    p.setPen(black);
    for (const RulerMark &m : across)
        if (!m.label)
            p.drawLine(m.pos, 13, m.pos, 10);
    for (const RulerMark &m : across)
        if (m.label)
            drawLabel(p, m.pos - textWidth(m.value) / 2, 5, QString::number(m.value));
    p.setPen(black);
    // The horizontal ruler's frame: lines at y 4 and 19 from kRulerPx to the right edge, closed at
    // kRulerPx.
    p.drawLine(kRulerPx, 4, width - 1, 4);
    p.drawLine(kRulerPx, 19, width - 1, 19);
    p.drawLine(kRulerPx, 4, kRulerPx, 19);

    const QList<RulerMark> down
        = rulerMarks(view.ScaleY, extent(view.ExtentY, height, view.ScaleY), height, textWidth);
    p.setPen(black);
    for (const RulerMark &m : down)
        if (!m.label)
            p.drawLine(13, m.pos, 10, m.pos);
    for (const RulerMark &m : down) {
        if (!m.label)
            continue;
        // Reading upwards: the text's top faces the left edge.
        p.save();
        // After the −90° rotation, text drawn along +x runs up the screen. Starting half the text
        // width below the mark centres the label on it.
        p.translate(5, m.pos + textWidth(m.value) / 2);
        p.rotate(-90);
        drawLabel(p, 0, 0, QString::number(m.value));
        // Restoring the state keeps the rotation out of the next label and the frame lines.
        p.restore();
    }
    p.setPen(black);
    // The vertical ruler's frame, mirroring the horizontal one: lines at x 4 and 20 from kRulerPx
    // down, closed at kRulerPx.
    p.drawLine(4, kRulerPx, 4, height - 1);
    p.drawLine(20, kRulerPx, 20, height - 1);
    p.drawLine(4, kRulerPx, 20, kRulerPx);
}

void drawPointSquare(QPainter &p, QPoint pt)
{
    p.setPen(QPen(storedColor(clYellow), 1));
    p.setBrush(storedColor(clRed));
    // A square centred on pt. It is shortened by one pixel at the right and bottom so it spans
    // 2·kHandleHalf pixels from pt − kHandleHalf.
    p.drawRect(QRect(pt - QPoint(kHandleHalf, kHandleHalf), pt + QPoint(kHandleHalf, kHandleHalf))
                   .adjusted(0, 0, -1, -1));
}

QPen toolPen()
{
    return QPen(storedColor(clLime), 2);
}

} // namespace

QColor storedColor(qint64 value)
{
    // Truncating to 32 bits makes a sign-extended negative value such as clActiveBorder read as
    // 0xFF00000A. This is what lets system constants arrive signed or unsigned.
    const quint32 v = quint32(value);
    // A high byte of 0xFF marks a system constant whose low 24 bits index kSystemColors. An index
    // past the table gives white.
    if ((v & 0xFF000000u) == 0xFF000000u) {
        const quint32 index = v & 0x00FFFFFFu;
        return index < kSystemColors.size() ? QColor::fromRgb(kSystemColors[index])
                                            : QColor(Qt::white);
    }
    if ((v & 0xFF000000u) != 0)
        return QColor(Qt::white);
    // The low byte is red, then green, then blue: clRed, 0x0000FF, becomes (255, 0, 0).
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint64 toStoredColor(const QColor &color)
{
    // The inverse for plain colours. Alpha is dropped and the high byte is always 0, so the result
    // is never read back as a system constant.
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

void RedrawScheme(SchemeView &view, SchemeModel &model)
{
    if (view.Relayout) {
        CalcScale(view, model);
        LayoutVL(view, model);
        LayoutGL(view, model);
    }
    ensurePicture(view);
    {
        QPainter p(&view.Picture);
        p.fillRect(view.Picture.rect(), windowColor());
        drawRulers(p, view);
    }
    // The horizontal lamella is drawn first; each vertical lamella then clears and draws its own
    // area over it wherever the two overlap.
    DrawLamGL(view, model);
    for (int i = 0; i < model.CellsVL.size(); ++i)
        DrawLamVL(view, model, i);
}

QRect DrawLamVL(SchemeView &view, const SchemeModel &model, int lamella)
{
    if (lamella < 0 || lamella >= model.CellsVL.size() || model.CellsVL[lamella].isEmpty())
        return {};
    ensurePicture(view);
    const TArYacheika &cells = model.CellsVL[lamella];
    const QRect &first = cells.first().RectSeg;
    // The area starts at the first cell's corner, is one canvas width wide and reaches the
    // picture's bottom. Clearing it first leaves no trace of cells that have since shrunk or
    // moved. The returned area lets a caller repaint just that part.
    const QRect area(first.left(), first.top(), first.right() - first.left(),
                     view.Picture.height() - first.top());
    QPainter p(&view.Picture);
    p.fillRect(area, windowColor());
    drawCells(p, view, cells, model.header.delta_VL, false);
    return area;
}

QRect DrawLamGL(SchemeView &view, const SchemeModel &model)
{
    if (model.CellsGL.isEmpty())
        return {};
    ensurePicture(view);
    const QRect &first = model.CellsGL.first().RectSeg;
    // The horizontal counterpart: the area runs from the first cell to the picture's right edge,
    // over the first cell's height.
    const QRect area(first.left(), first.top(), view.Picture.width() - first.left(),
                     first.bottom() - first.top());
    QPainter p(&view.Picture);
    p.fillRect(area, windowColor());
    drawCells(p, view, model.CellsGL, model.header.delta_GL, true);
    return area;
}

void ShowSelection(SchemeView &view, const SchemeModel &model)
{
    const TYacheika *cell = selectedCell(view, model);
    // A read-only scheme shows what is selected but offers no edge to drag.
    view.Handles = view.ReadOnly ? QList<QRect>() : selectionHandles(view, model);
    // The hover state referred to the old handles, so it is reset along with them.
    view.HandleIdx = -1;
    view.OverHandle = false;
    if (!cell) {
        view.SelPicture = QImage();
        return;
    }
    const QRect &r = cell->RectSeg;
    const int w = r.right() - r.left();
    const int h = r.bottom() - r.top();
    if (w <= 0 || h <= 0) {
        view.SelPicture = QImage();
        return;
    }
    view.SelPicture = QImage(w, h, QImage::Format_RGB32);
    QPainter p(&view.SelPicture);
    const QRect all(0, 0, w, h);
    // setCoords makes right() equal w, so canvasRect fills the whole w×h image. The other
    // rectangle, all, ends at w − 1 for pixel-exact frames.
    const QRect whole = [&] {
        QRect e;
        e.setCoords(0, 0, w, h);
        return e;
    }();
    if (view.ColorMode)
        canvasRect(p, whole, storedColor(clGray), storedColor(cell->ColorLam));
    else
        canvasRect(p, whole, storedColor(clBlack), windowColor());

    // A dotted frame one pixel inside, and a white one beside it across the lamella.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(storedColor(clBlack), 1, Qt::DotLine));
    p.drawRect(all.adjusted(1, 1, -2, -2));
    p.setPen(QPen(storedColor(clWhite), 1, Qt::DotLine));
    // The white frame is shifted one pixel across the lamella: downwards for the horizontal one,
    // rightwards for a vertical one.
    p.drawRect(view.SelIsGL ? all.adjusted(1, 2, -2, -1) : all.adjusted(2, 1, -1, -2));

    // The edges that can be dragged.
    const bool first = view.SelIsGL ? view.SelLam == 0 : view.SelSeg == 0;
    p.setPen(QPen(storedColor(clLime), 3, Qt::SolidLine, Qt::FlatCap));
    if (view.ReadOnly) {
        // Nothing to drag.
    } else if (view.SelIsGL) {
        // Horizontal segments lie side by side, so their draggable edges are vertical lines two
        // pixels inside the right side and, unless this is the first one, the left side. The
        // vertical branch uses the bottom and top instead.
        p.drawLine(w - 2, 0, w - 2, h);
        if (!first)
            p.drawLine(2, 0, 2, h);
    } else {
        p.drawLine(0, h - 2, w, h - 2);
        if (!first)
            p.drawLine(0, 2, w, 2);
    }
    if (view.ShowABC) {
        p.setFont(schemeFont());
        const int delta = view.SelIsGL ? model.header.delta_GL : model.header.delta_VL;
        // Passing r's top-left as the offset turns picture coordinates into the selection image's
        // coordinates.
        drawLength(p, r, cell->count_delta * delta, view.SelIsGL, r.topLeft());
    }
}

void paintScheme(QPainter &painter, SchemeView &view, SchemeModel &model)
{
    if (view.Relayout || view.Picture.isNull()) {
        // A missing picture forces a full layout as well, because RedrawScheme lays out only when
        // Relayout is set. Relayout is cleared only after the selection and mirror lines are
        // rebuilt from the new layout.
        view.Relayout = true;
        RedrawScheme(view, model);
        if (view.EditMode == ModeSelected)
            ShowSelection(view, model);
        if (view.EditMode == ModeMirrorLine)
            view.MirrorLines = mirrorLines(view, model);
        view.Relayout = false;
    }
    painter.drawImage(0, 0, view.Picture);
    const int width = view.Picture.width();
    const int height = view.Picture.height();

    switch (view.EditMode) {
    case ModeSelected:
        if (const TYacheika *cell = selectedCell(view, model); cell && !view.SelPicture.isNull())
            painter.drawImage(cell->RectSeg.topLeft(), view.SelPicture);
        break;
    case ModeDragging:
        painter.setPen(QPen(storedColor(clNavy), 1));
        if (view.SelIsGL)
            painter.drawLine(view.DragGuide, 0, view.DragGuide, height);
        else
            painter.drawLine(0, view.DragGuide, width, view.DragGuide);
        break;
    case ModeMirrorLine:
        // MirrorHover is checked against the current list, since a relayout can rebuild
        // MirrorLines with fewer entries.
        if (view.MirrorHover >= 0 && view.MirrorHover < view.MirrorLines.size()) {
            const int x = view.MirrorLines[view.MirrorHover];
            painter.setPen(toolPen());
            painter.drawLine(x, 0, x, height);
        }
        break;
    case ModeBoundaryLine:
        if (view.LineState == 2) {
            painter.setPen(toolPen());
            painter.drawLine(view.LinePt1, view.LinePt2);
            drawPointSquare(painter, view.LinePt1);
            drawPointSquare(painter, view.LinePt2);
        }
        break;
    case ModeBoundaryCurve:
        if (view.CurveState == 2) {
            painter.setPen(toolPen());
            // In state 2 only the chord between the first and last points is drawn. States 0 and 3
            // draw the whole path with every control point.
            painter.drawLine(view.CurvePts[0], view.CurvePts[3]);
            drawPointSquare(painter, view.CurvePts[0]);
            drawPointSquare(painter, view.CurvePts[3]);
        } else if (view.CurveState == 0 || view.CurveState == 3) {
            painter.setPen(toolPen());
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(QPolygon(view.CurvePath));
            for (const QPoint &q : view.CurvePts)
                drawPointSquare(painter, q);
        }
        break;
    default:
        break;
    }
}

QImage renderScheme(SchemeView &view, SchemeModel &model)
{
    // The frame has the size ensurePicture gives Picture, so the image drawn at (0,0) covers it.
    QImage frame(view.PaintSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&frame);
    paintScheme(p, view, model);
    return frame;
}

} // namespace vorlan
