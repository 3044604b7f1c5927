/*
 * Paints the order window's button glyphs and the product-line status icons with QPainter in fixed
 * design units, and wraps them as QIcon through glyph::paintedIcon. orderIcon hands paintedIcon a
 * callback that runs paintGlyph for one OrderGlyph on a 24 × 24 canvas. lineIcon does the same
 * with paintLineIcon on a 16 × 16 square. paintLineIcon is also public, so a grid can paint the
 * same picture straight into a cell of any size. Shared helpers draw the blind, the arced arrows
 * and the block arrows that several glyphs reuse.
 */
#include "order/ui/TfrmDOCZakazIcons.h"

#include "platform/ui/PaintedIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <functional>

namespace vorlan {

namespace {

using namespace glyph;

// A blind of several fabrics with its head rail, in the given rectangle.
void paintBlind(QPainter &p, const QRectF &r)
{
    // The blind is split into four equal vertical stripes, one per entry of kFabrics, so kFabrics
    // needs at least four colours; a 13-wide blind gives stripes of 3.25.
    const qreal w = r.width() / 4;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(r.left() + i * w, r.top(), w, r.height()), kFabrics[i]);
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // The head rail is drawn last, 2.5 high just above the top edge and one unit wider on each
    // side, so it caps the outline.
    p.fillRect(QRectF(r.left() - 1, r.top() - 2.5, r.width() + 2, 2.5), kInk);
}

// An arc of a circle with an arrow head at its end; angles in degrees, counter-clockwise.
void paintArrowArc(QPainter &p, const QPointF &centre, qreal radius, qreal start, qreal span,
                   const QColor &color)
{
    // This is the square that bounds the circle, as arcMoveTo and arcTo expect; their angles are
    // in degrees, with positive values turning counter-clockwise on screen.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, span);
    p.setPen(roundPen(color, 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);

    const qreal end = qDegreesToRadians(start + span);
    // Screen y grows downward, so the end point subtracts the sine; for start 200 and span -140
    // the end is at 60°.
    const QPointF tip(centre.x() + radius * qCos(end), centre.y() - radius * qSin(end));
    // The tangent in the direction of travel (counter-clockwise on screen).
    const qreal sign = span >= 0 ? 1 : -1;
    // The derivative of the end point by angle, (-sin, -cos), points counter-clockwise; the sign
    // flips it for a negative span, so the head points the way the arc was drawn.
    const QPointF along(-qSin(end) * sign, -qCos(end) * sign);
    const QPointF across(qCos(end), -qSin(end));
    QPolygonF head;
    // The head is a triangle whose apex lies 4.2 ahead along the tangent and whose base spans 7.2
    // across the arc, centred on the arc's end.
    head << tip + along * 4.2 << tip + across * 3.6 << tip - across * 3.6;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// Paints a block arrow, up or down, over most of the 24 × 24 canvas.
void paintArrow(QPainter &p, bool up)
{
    QPolygonF arrow;
    // The apex is at (12, 4), the head's base runs across y 13 from x 4 to 20, and the shaft is 6
    // wide down to y 20.
    arrow << QPointF(12, 4) << QPointF(20, 13) << QPointF(15, 13) << QPointF(15, 20)
          << QPointF(9, 20) << QPointF(9, 13) << QPointF(4, 13);
    if (!up) {
        // Mirroring about y 12 turns the up arrow into the down one: the apex moves to (12, 20)
        // and the shaft to y 4..11.
        for (QPointF &pt : arrow)
            pt.setY(24 - pt.y());
    }
    p.setPen(QPen(kBlue.darker(130), 1));
    p.setBrush(kBlue);
    p.drawPolygon(arrow);
}

// Paints a glyph on a 24 × 24 canvas.
void paintGlyph(QPainter &p, OrderGlyph glyph)
{
    switch (glyph) {
    case OrderGlyph::AddRow:
        p.setPen(roundPen(kGreen, 4));
        p.drawLine(QPointF(5.5, 12), QPointF(18.5, 12));
        p.drawLine(QPointF(12, 5.5), QPointF(12, 18.5));
        break;
    case OrderGlyph::DeleteRow:
        p.setPen(roundPen(kRed, 4));
        p.drawLine(QPointF(5.5, 12), QPointF(18.5, 12));
        break;
    case OrderGlyph::EditRow: {
        // The pencil is laid along the x axis around the origin, then the translate and the -45°
        // turn set it diagonally across the centre: body from -6 to 6, eraser to 9.5, cone to
        // -10.5 with its last 1.5 as the lead.
        p.translate(12, 12);
        p.rotate(-45);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(242, 182, 48));
        p.drawRect(QRectF(-6, -2.8, 12, 5.6));
        p.setBrush(QColor(229, 127, 143));
        p.drawRect(QRectF(6, -2.8, 3.5, 5.6));
        QPolygonF tip;
        tip << QPointF(-6, -2.8) << QPointF(-6, 2.8) << QPointF(-10.5, 0);
        p.setBrush(QColor(243, 217, 164));
        p.drawPolygon(tip);
        QPolygonF lead;
        lead << QPointF(-9, -0.95) << QPointF(-9, 0.95) << QPointF(-10.5, 0);
        p.setBrush(kInk);
        p.drawPolygon(lead);
        break;
    }
    case OrderGlyph::Scheme: {
        paintBlind(p, QRectF(2.5, 4.5, 13, 13));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(17.5, 17.5), 6, 6);
        p.setPen(roundPen(kGreen, 1.8));
        p.drawLine(QPointF(15, 15.5), QPointF(20, 15.5));
        p.drawLine(QPointF(17.5, 13.2), QPointF(17.5, 17.8));
        p.setPen(roundPen(kRed, 1.8));
        p.drawLine(QPointF(15, 20.2), QPointF(20, 20.2));
        break;
    }
    case OrderGlyph::ViewScheme: {
        paintBlind(p, QRectF(2.5, 4.5, 13, 13));
        p.setPen(roundPen(kInk, 2.6));
        // The handle is drawn before the lens so the lens covers its inner end; the lens fill has
        // alpha 200 of 255, so the blind shows faintly through it.
        p.drawLine(QPointF(18.5, 18.5), QPointF(22, 22));
        p.setPen(QPen(kInk, 1.6));
        QColor glass = kPaper;
        glass.setAlpha(200);
        p.setBrush(glass);
        p.drawEllipse(QPointF(15.5, 15.5), 4.6, 4.6);
        break;
    }
    case OrderGlyph::Rename: {
        QFont font;
        font.setBold(true);
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRectF(0, 3, 18, 18), Qt::AlignCenter, QStringLiteral("Аб"));
        p.setPen(roundPen(kBlue, 1.5));
        p.drawLine(QPointF(20, 5), QPointF(20, 19));
        p.drawLine(QPointF(18.2, 4.5), QPointF(21.8, 4.5));
        p.drawLine(QPointF(18.2, 19.5), QPointF(21.8, 19.5));
        break;
    }
    case OrderGlyph::Recalc:
        // Two clockwise arcs of 140° each, starting 180° apart: 200→60 and 20→-120. This leaves
        // 40° gaps at the upper right and lower left, and each head points into one of them.
        paintArrowArc(p, QPointF(12, 12), 7.5, 200, -140, kBlue);
        paintArrowArc(p, QPointF(12, 12), 7.5, 20, -140, kBlue);
        break;
    case OrderGlyph::AutoCalcOff: {
        p.setPen(QPen(kInk.darker(120), 1));
        p.setBrush(QColor(96, 108, 118));
        p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 2, 2);
        p.setBrush(QColor(205, 232, 205));
        p.drawRect(QRectF(6.5, 4.5, 11, 4.5));
        p.setPen(Qt::NoPen);
        // The keys form a 3 × 3 grid stepped 4 across and 3.6 down from (6.6, 11); the last key
        // ends at (17.4, 20.6), inside the body, and only the bottom-right key is orange.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                p.fillRect(QRectF(6.6 + col * 4, 11 + row * 3.6, 2.8, 2.4),
                           row == 2 && col == 2 ? kOrange : kPaper);
        break;
    }
    case OrderGlyph::Info: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(12, 7.4), 1.7, 1.7);
        p.drawRoundedRect(QRectF(10.6, 10.2, 2.8, 8.3), 0.8, 0.8);
        break;
    }
    case OrderGlyph::Print: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        // Drawing order sets the overlap: the input sheet goes under the body, and the printed
        // sheet goes over its front.
        p.drawRect(QRectF(7, 2.5, 10, 7));
        p.setBrush(QColor(109, 119, 129));
        p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 14.5, 10, 7));
        p.setPen(QPen(kInk.lighter(150), 0.9));
        p.drawLine(QPointF(8.5, 17), QPointF(15.5, 17));
        p.drawLine(QPointF(8.5, 19.2), QPointF(14, 19.2));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(18.5, 11.2), 1, 1);
        break;
    }
    case OrderGlyph::Previous:
        paintArrow(p, true);
        break;
    case OrderGlyph::Next:
        paintArrow(p, false);
        break;
    case OrderGlyph::SaleDoc: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 2.5, 12, 18));
        p.setPen(QPen(kInk.lighter(150), 0.9));
        // Lines are drawn at y 6, 8.5 and 11; the next value, 13.5, fails the test, so there are
        // three lines.
        for (qreal y = 6; y < 12; y += 2.5)
            p.drawLine(QPointF(5.5, y), QPointF(13.5, y));
        p.setPen(roundPen(kGreen, 2.6));
        p.drawLine(QPointF(10, 15.5), QPointF(18, 15.5));
        QPolygonF head;
        // The head reaches from x 17 to 22.5, covering the round cap of the shaft that ends at 18.
        head << QPointF(22.5, 15.5) << QPointF(17, 11) << QPointF(17, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(head);
        break;
    }
    case OrderGlyph::Payments: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(10, 10), 8, 8);
        p.setPen(roundPen(kBlue, 1.8));
        p.drawLine(QPointF(10, 10), QPointF(10, 5));
        p.drawLine(QPointF(10, 10), QPointF(13.5, 11.5));
        p.setPen(QPen(QColor(150, 110, 0), 1));
        p.setBrush(QColor(240, 190, 40));
        p.drawEllipse(QPointF(16.5, 16.5), 5.5, 5.5);
        p.setPen(QPen(QColor(150, 110, 0), 1.2));
        p.drawLine(QPointF(16.5, 13.8), QPointF(16.5, 19.2));
        break;
    }
    }
}

} // namespace

QIcon orderIcon(OrderGlyph glyph)
{
    return glyph::paintedIcon([glyph](QPainter &p) { paintGlyph(p, glyph); });
}

void paintLineIcon(QPainter *painter, const QRectF &square, int index)
{
    // Indexes 1 and 3 mean manual, and 2 and above mean a scheme. Index 0 is automatic without a
    // scheme, drawn as a 14-unit green disc with a 10-pixel letter.
    const bool manual = index == 1 || index == 3;
    const bool scheme = index >= 2;
    QPainter &p = *painter;
    // save and restore bracket the render hints, translation and scale, so the caller gets its
    // painter back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(square.topLeft());
    // The picture is designed on 16 units; a 32 × 32 square scales it by 2 each way, and a square
    // that is not square stretches it.
    p.scale(square.width() / 16, square.height() / 16);

    // Automatic: a green "А"; changed by hand: an orange "Р".
    const QRectF disc = scheme ? QRectF(0.5, 0.5, 12, 12) : QRectF(1, 1, 14, 14);
    const QColor color = manual ? kOrange : kGreen;
    p.setPen(QPen(color.darker(125), 0.8));
    p.setBrush(color);
    p.drawEllipse(disc);
    QFont font;
    font.setBold(true);
    // With a scheme, the disc shrinks to 12 units in the top left and the letter to 8 pixels,
    // leaving the lower right for the badge, which still overlaps the disc from 8.5 to 12.5.
    font.setPixelSize(scheme ? 8 : 10);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, manual ? QStringLiteral("Р") : QStringLiteral("А"));

    if (scheme) {
        // A small blind of three fabrics in the corner.
        const QRectF badge(8.5, 8.5, 7, 7);
        const qreal w = badge.width() / 3;
        p.setPen(Qt::NoPen);
        // The badge's three stripes, each 7/3 wide, take fabrics 0, 1 and 3.
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(badge.left() + i * w, badge.top(), w, badge.height()),
                       kFabrics[i == 2 ? 3 : i]);
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(badge);
    }
    p.restore();
}

QIcon lineIcon(int index)
{
    // The square matches the 16 design units, so the scale in paintLineIcon is 1.
    return glyph::paintedIcon(
        [index](QPainter &p) { paintLineIcon(&p, QRectF(0, 0, 16, 16), index); }, 16);
}

} // namespace vorlan
