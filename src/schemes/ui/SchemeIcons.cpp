/*
 * Paints the scheme editor's tool-bar glyphs with QPainter and turns them into icons. schemeIcon
 * hands glyph::paintedIcon a closure that calls paintGlyph, which switches on the glyph and draws
 * it from vector primitives in coordinates running from about 1 to 23. Small helpers draw the
 * shapes several glyphs share: a two-fabric lamella, a four-column blind, a round plus or minus
 * sign, a diskette, a magnifier, a point marker and a leaning triangle. The colours and roundPen
 * come from the glyph namespace, except kLime, which is defined here.
 */
#include "schemes/ui/SchemeIcons.h"

#include "platform/ui/PaintedIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <utility>

namespace vorlan {

namespace {

using namespace glyph;

// Only the Mirror, Shift, Line and Curve glyphs use this colour, and each of them darkens it
// slightly before use.
const QColor kLime(60, 200, 60);

// A vertical lamella of two fabrics.
void paintLamella(QPainter &p, const QRectF &r)
{
    // The top 55% of the rectangle takes the first fabric and the rest takes the second. For the
    // 19-high lamella of AddLamella the split falls at y = 2.5 + 10.45 = 12.95. The outline is
    // drawn after the fills so that they cannot cover it.
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.55), kFabrics[0]);
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.55, r.width(), r.height() * 0.45),
               kFabrics[1]);
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

void paintBlind(QPainter &p, const QRectF &r)
{
    // Each of the four equal columns is split 60/40. Column i takes fabric i on top and fabric (i
    // + 2) % 4 below, so the bottoms run 2, 3, 0, 1 and no column shows one fabric twice. kFabrics
    // therefore needs at least four entries.
    const qreal w = r.width() / 4;
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRectF(r.left() + i * w, r.top(), w, r.height() * 0.6), kFabrics[i]);
        p.fillRect(QRectF(r.left() + i * w, r.top() + r.height() * 0.6, w, r.height() * 0.4),
                   kFabrics[(i + 2) % 4]);
    }
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // This band is 2.5 high and overhangs the blind by one unit on each side. It sits directly
    // above the top edge, outside r.
    p.fillRect(QRectF(r.left() - 1, r.top() - 2.5, r.width() + 2, 2.5), kInk);
}

// Draws a filled disc of radius 5 around c with a white bar 5.2 long through it. With plus the
// upright bar is added; otherwise the sign reads as a minus.
void paintSign(QPainter &p, const QPointF &c, bool plus, const QColor &color)
{
    p.setPen(QPen(color.darker(130), 0.8));
    p.setBrush(color);
    p.drawEllipse(c, 5, 5);
    p.setPen(roundPen(Qt::white, 1.8));
    p.drawLine(QPointF(c.x() - 2.6, c.y()), QPointF(c.x() + 2.6, c.y()));
    if (plus)
        p.drawLine(QPointF(c.x(), c.y() - 2.6), QPointF(c.x(), c.y() + 2.6));
}

void paintDiskette(QPainter &p)
{
    // The body's top-right corner is cut by the diagonal from (17.5, 3.5) to (20.5, 6.5). The
    // paper rectangles and the dark slot are filled over the body afterwards, so they must come
    // after drawPath.
    QPainterPath body;
    body.moveTo(3.5, 3.5);
    body.lineTo(17.5, 3.5);
    body.lineTo(20.5, 6.5);
    body.lineTo(20.5, 20.5);
    body.lineTo(3.5, 20.5);
    body.closeSubpath();
    p.setPen(QPen(kBlue.darker(140), 1));
    p.setBrush(kBlue);
    p.drawPath(body);
    p.fillRect(QRectF(7, 4, 9, 5.5), kPaper);
    p.fillRect(QRectF(13, 5, 2, 3.5), kBlue.darker(140));
    p.fillRect(QRectF(6.5, 13, 11, 7), kPaper);
    p.setPen(QPen(kInk.lighter(150), 0.8));
    p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
    p.drawLine(QPointF(8, 17.8), QPointF(16, 17.8));
}

void paintMagnifier(QPainter &p)
{
    // The handle is drawn first, so the filled lens drawn next covers the handle's inner end at
    // (14.5, 14.5).
    p.setPen(roundPen(kInk, 3));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    p.setPen(QPen(kInk, 1.8));
    p.setBrush(QColor(220, 236, 250));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
}

void paintPoint(QPainter &p, const QPointF &c)
{
    p.setPen(QPen(QColor(230, 200, 0), 1));
    p.setBrush(kRed);
    // A 4.4 by 4.4 square centred on c marks an end point of the Line and Curve glyphs.
    p.drawRect(QRectF(c.x() - 2.2, c.y() - 2.2, 4.4, 4.4));
}

// A lamella shape for the mirror and shift glyphs: a tall triangle leaning one way.
void paintFlag(QPainter &p, qreal x, bool left, const QColor &color)
{
    // The upright side runs from y 5 to y 19 at x, and the 7-wide base goes to the left of x or to
    // the right of it.
    QPolygonF f;
    if (left)
        f << QPointF(x, 5) << QPointF(x, 19) << QPointF(x - 7, 19);
    else
        f << QPointF(x, 5) << QPointF(x, 19) << QPointF(x + 7, 19);
    p.setPen(QPen(color.darker(140), 1));
    p.setBrush(color);
    p.drawPolygon(f);
}

void paintGlyph(QPainter &p, SchemeGlyph glyph)
{
    // Each case sets its own pen and brush before drawing, because a case cannot rely on the state
    // left by an earlier glyph or helper.
    switch (glyph) {
    case SchemeGlyph::Save:
        paintDiskette(p);
        break;
    case SchemeGlyph::SaveAs:
        paintDiskette(p);
        paintSign(p, QPointF(18, 18), true, kGreen);
        break;
    case SchemeGlyph::Print:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(7.5, 2.5, 9, 7));
        p.setBrush(QColor(150, 158, 166));
        p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(6.5, 14.5, 11, 7));
        p.fillRect(QRectF(7.5, 16, 5, 4), kFabrics[0]);
        p.fillRect(QRectF(12.5, 16, 4.5, 4), kFabrics[1]);
        break;
    case SchemeGlyph::SavePicture:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 3.5, 14, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF{QPointF(3, 15), QPointF(8, 8), QPointF(12, 13), QPointF(16, 15)});
        p.setBrush(kFabrics[1]);
        p.drawEllipse(QPointF(12.5, 7), 1.8, 1.8);
        p.setPen(roundPen(kBlue, 2.4));
        p.drawLine(QPointF(17, 11), QPointF(17, 20));
        p.drawLine(QPointF(13.5, 16.5), QPointF(17, 20.5));
        p.drawLine(QPointF(20.5, 16.5), QPointF(17, 20.5));
        break;
    case SchemeGlyph::Close:
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(196, 150, 100));
        p.drawRect(QRectF(4.5, 2.5, 10, 19));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(12, 12), 1, 1);
        p.setPen(roundPen(kRed, 2.4));
        p.drawLine(QPointF(13, 12), QPointF(21, 12));
        p.drawLine(QPointF(18, 9), QPointF(21, 12));
        p.drawLine(QPointF(18, 15), QPointF(21, 12));
        break;
    case SchemeGlyph::NewScheme: {
        paintBlind(p, QRectF(2.5, 5.5, 14, 15));
        // Ten points alternate between radius 5 and radius 2.2, starting straight up and stepping
        // 36 degrees each time. Point 0 is (18, 2) and point 1 lies at -54 degrees and radius 2.2,
        // about (19.3, 5.2). Together they give a five-pointed star centred at (18, 7).
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 2.2 : 5;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(18 + r * std::cos(a), 7 + r * std::sin(a));
        }
        p.setPen(QPen(QColor(200, 150, 0), 0.8));
        p.setBrush(QColor(255, 210, 40));
        p.drawPolygon(star);
        break;
    }
    case SchemeGlyph::SplitSegment:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFabrics[0]);
        p.drawRect(QRectF(7.5, 2.5, 9, 19));
        p.setPen(QPen(kRed, 1.6, Qt::DashLine));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case SchemeGlyph::DelSegment:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFabrics[0]);
        p.drawRect(QRectF(7.5, 2.5, 9, 8));
        p.setBrush(kFabrics[1]);
        p.drawRect(QRectF(7.5, 10.5, 9, 11));
        p.setPen(roundPen(kRed, 2.4));
        p.drawLine(QPointF(6, 12), QPointF(18, 20));
        p.drawLine(QPointF(18, 12), QPointF(6, 20));
        break;
    case SchemeGlyph::AddLamella:
        paintLamella(p, QRectF(3.5, 2.5, 8, 19));
        paintSign(p, QPointF(17, 17), true, kGreen);
        break;
    case SchemeGlyph::DelLamella:
        paintLamella(p, QRectF(3.5, 2.5, 8, 19));
        paintSign(p, QPointF(17, 17), false, kRed);
        break;
    case SchemeGlyph::ZoomIn:
    // ZoomIn and ZoomOut share the lens and the horizontal bar. Only ZoomIn adds the upright bar
    // that turns the minus into a plus.
    case SchemeGlyph::ZoomOut:
        paintMagnifier(p);
        p.setPen(roundPen(kInk, 1.8));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (glyph == SchemeGlyph::ZoomIn)
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        break;
    case SchemeGlyph::ZoomAll:
        paintBlind(p, QRectF(7.5, 8.5, 9, 9));
        p.setPen(roundPen(kBlue, 1.8));
        // Each corner gets two 4-unit arms pointing inward. For (21, 3), sx = -1 and sy = 1, so
        // the arms run left to (17, 3) and down to (21, 7).
        for (const QPointF &c : {QPointF(3, 3), QPointF(21, 3), QPointF(3, 21), QPointF(21, 21)}) {
            const qreal sx = c.x() < 12 ? 1 : -1;
            const qreal sy = c.y() < 12 ? 1 : -1;
            p.drawLine(c, c + QPointF(4 * sx, 0));
            p.drawLine(c, c + QPointF(0, 4 * sy));
        }
        break;
    case SchemeGlyph::Proportions:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFabrics[2]);
        p.drawRect(QRectF(7.5, 2.5, 14, 14));
        p.setPen(roundPen(kBlue, 1.6));
        p.drawLine(QPointF(7.5, 20.5), QPointF(21.5, 20.5));
        p.drawLine(QPointF(3.5, 2.5), QPointF(3.5, 16.5));
        p.drawLine(QPointF(18.5, 18.5), QPointF(21.5, 20.5));
        p.drawLine(QPointF(18.5, 22.5), QPointF(21.5, 20.5));
        p.drawLine(QPointF(1.5, 5.5), QPointF(3.5, 2.5));
        p.drawLine(QPointF(5.5, 5.5), QPointF(3.5, 2.5));
        break;
    case SchemeGlyph::Panel:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 3.5, 19, 17));
        p.fillRect(QRectF(3, 4, 18.5, 3), kBlue);
        p.fillRect(QRectF(3, 7, 6, 13.5), QColor(210, 220, 232));
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(4, 9 + i * 3.5, 4, 1.4), kInk.lighter(150));
        break;
    case SchemeGlyph::Refresh: {
        const QRectF box(4, 4, 16, 16);
        QPainterPath arc;
        // The arc starts at 80 degrees and sweeps 300 degrees clockwise (Qt counts positive angles
        // anticlockwise), which leaves a 60-degree gap near the top. The triangle drawn next is
        // the arrowhead at that gap.
        arc.arcMoveTo(box, 80);
        arc.arcTo(box, 80, -300);
        p.setPen(roundPen(kGreen, 2.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF{QPointF(8.5, 1.5), QPointF(14.5, 4.3), QPointF(9.2, 8.2)});
        break;
    }
    case SchemeGlyph::Values: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFabrics[1].lighter(130));
        p.drawRect(QRectF(2.5, 5.5, 19, 13));
        QFont font;
        font.setBold(true);
        font.setPixelSize(9);
        p.setFont(font);
        p.setPen(kInk);
        // The 9-pixel bold digits are centred in the same rectangle as the frame, so they move
        // with it.
        p.drawText(QRectF(2.5, 5.5, 19, 13), Qt::AlignCenter, QStringLiteral("123"));
        break;
    }
    case SchemeGlyph::Plates:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFabrics[0]);
        p.drawRect(QRectF(4.5, 2.5, 15, 8));
        p.setBrush(kFabrics[2]);
        p.drawRect(QRectF(4.5, 12.5, 15, 9));
        p.fillRect(QRectF(3, 9.5, 18, 4), QColor(240, 202, 166).darker(140));
        break;
    case SchemeGlyph::Colour:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(kFabrics[3]);
        p.drawEllipse(QPointF(8, 9), 5, 5);
        p.setBrush(kFabrics[1]);
        p.drawEllipse(QPointF(16, 9), 5, 5);
        p.setBrush(kFabrics[0]);
        p.drawEllipse(QPointF(12, 16), 5, 5);
        break;
    case SchemeGlyph::Mirror:
        // Two triangles lean away from each other at x 10 and x 14, and the dashed axis runs
        // between them at x 12.
        paintFlag(p, 10, true, kFabrics[0]);
        paintFlag(p, 14, false, kFabrics[0]);
        p.setPen(QPen(kLime.darker(120), 1.4, Qt::DashLine));
        p.drawLine(QPointF(12, 2), QPointF(12, 22));
        break;
    case SchemeGlyph::Shift:
        // Both triangles lean the same way. The second one is lighter and stands 11 units to the
        // right, past the dashed line at x 11.
        paintFlag(p, 9, true, kFabrics[0]);
        paintFlag(p, 20, true, kFabrics[0].lighter(130));
        p.setPen(QPen(kLime.darker(120), 1.4, Qt::DashLine));
        p.drawLine(QPointF(11, 2), QPointF(11, 22));
        break;
    case SchemeGlyph::Line:
        p.setPen(roundPen(kLime.darker(110), 2));
        p.drawLine(QPointF(4, 18), QPointF(20, 6));
        paintPoint(p, QPointF(4, 18));
        paintPoint(p, QPointF(20, 6));
        break;
    case SchemeGlyph::Curve: {
        QPainterPath path(QPointF(3, 18));
        path.cubicTo(QPointF(8, 2), QPointF(15, 24), QPointF(21, 7));
        p.setPen(roundPen(kLime.darker(110), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        paintPoint(p, QPointF(3, 18));
        paintPoint(p, QPointF(21, 7));
        break;
    }
    case SchemeGlyph::Finish:
        p.setPen(roundPen(kGreen, 3.2));
        p.drawPolyline(QPolygonF{QPointF(4, 12.5), QPointF(10, 18.5), QPointF(20, 5.5)});
        break;
    case SchemeGlyph::Pick:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (const qreal x : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(x, 16), 1.8, 1.8);
        break;
    case SchemeGlyph::FitSize:
        paintBlind(p, QRectF(6.5, 7.5, 11, 10));
        p.setPen(roundPen(kBlue, 1.6));
        // Each pair runs from a corner to an inner point, and the two short strokes at the inner
        // point form the arrowhead. For (1.5, 1.5) to (5, 5), from is above and left of to, so the
        // strokes go to (5, 2.5) and (2.5, 5), and the arrow points inward.
        for (const auto &[from, to] : {std::pair{QPointF(1.5, 1.5), QPointF(5, 5)},
                                       std::pair{QPointF(22.5, 1.5), QPointF(19, 5)},
                                       std::pair{QPointF(1.5, 22.5), QPointF(5, 19)},
                                       std::pair{QPointF(22.5, 22.5), QPointF(19, 19)}}) {
            p.drawLine(from, to);
            p.drawLine(to, QPointF(to.x(), to.y() + (from.y() < to.y() ? -2.5 : 2.5)));
            p.drawLine(to, QPointF(to.x() + (from.x() < to.x() ? -2.5 : 2.5), to.y()));
        }
        break;
    }
}

} // namespace

QIcon schemeIcon(SchemeGlyph glyph)
{
    // The glyph is captured by value, so the painting function does not depend on the caller's
    // argument.
    return glyph::paintedIcon([glyph](QPainter &p) { paintGlyph(p, glyph); });
}

} // namespace vorlan
