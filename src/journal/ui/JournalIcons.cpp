/*
 * Paints the journal's tool glyphs and its order-state icons with QPainter paths, tool glyphs on a
 * 24-unit canvas and state icons on a 16-unit one. journalIcon and stateIcon hand a drawing lambda
 * to paintedIcon to get a QIcon. paintStateIcon is also called directly, by the grid delegate, to
 * paint into a cell. paintSheet and paintTick are shared by both kinds of icon. paintStateIcon
 * saves and restores the painter, so its translate and scale stay inside the call.
 */
#include "journal/ui/JournalIcons.h"

#include "platform/ui/PaintedIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace vorlan {

namespace {

using namespace glyph;

// A sheet with a folded corner in the rectangle, with a few text lines.
void paintSheet(QPainter &p, const QRectF &r, const QColor &fill, const QColor &lines)
{
    // The fold is about a third of the width: on a 12-wide sheet it is 3.84, so the top edge stops
    // 3.84 short of the right and the diagonal drops just as far.
    const qreal fold = r.width() * 0.32;
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    // Pen widths follow the rectangle's size, so one helper serves both the 12-wide tool sheet and
    // the 6-wide badge.
    p.setPen(QPen(kInk, r.width() / 12));
    p.setBrush(fill);
    p.drawPath(sheet);
    p.setPen(QPen(lines, r.height() / 14));
    for (int i = 1; i <= 3; ++i) {
        // The three lines sit below the fold, a 4.5th of the remaining height apart. For height 16
        // and fold 3.84 they fall at 6.54, 9.24 and 11.95 below the top, which leaves a margin at
        // the bottom.
        const qreal y = r.top() + fold + i * (r.height() - fold) / 4.5;
        p.drawLine(QPointF(r.left() + r.width() * 0.2, y), QPointF(r.right() - r.width() * 0.2, y));
    }
}

// Draws the open polyline a → b → c with a round pen and no brush, so the tick is a stroke and not
// a filled triangle.
void paintTick(QPainter &p, const QPointF &a, const QPointF &b, const QPointF &c, qreal width,
               const QColor &color)
{
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    QPolygonF tick;
    tick << a << b << c;
    p.drawPolyline(tick);
}

// Paints a tool glyph on a 24 × 24 canvas.
void paintGlyph(QPainter &p, JournalGlyph glyph)
{
    switch (glyph) {
    case JournalGlyph::Period: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(3.5, 5.5, 17, 15), 1.5, 1.5);
        // The red band fills the top of the leaf inside its border; the two rings at x 8 and 16
        // are stroked over it afterwards.
        p.fillRect(QRectF(4, 6, 16, 4), kRed);
        p.setPen(roundPen(kInk, 1.8));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 7.5));
        p.drawLine(QPointF(16, 3.5), QPointF(16, 7.5));
        p.setPen(Qt::NoPen);
        // Twelve cells in a 3 × 4 grid; the one in the middle row and third column is blue, the
        // rest a lighter ink.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.fillRect(QRectF(5.6 + col * 3.4, 11.6 + row * 2.8, 2.2, 1.8),
                           row == 1 && col == 2 ? kBlue : kInk.lighter(170));
        break;
    }
    case JournalGlyph::Kinds:
        // Three rows, 6 units apart from y 4, each with a box and a bar. Only the first and third
        // boxes get the green tick.
        for (int i = 0; i < 3; ++i) {
            const qreal y = 4 + i * 6;
            p.setPen(QPen(kInk, 1));
            p.setBrush(kPaper);
            p.drawRect(QRectF(3.5, y + 0.5, 5, 5));
            if (i != 1)
                paintTick(p, QPointF(4.6, y + 3), QPointF(6, y + 4.6), QPointF(8.6, y + 1.2), 1.4,
                          kGreen);
            p.setPen(roundPen(kInk.lighter(130), 1.6));
            p.drawLine(QPointF(11.5, y + 3), QPointF(20.5, y + 3));
        }
        break;
    case JournalGlyph::SaleFlags: {
        paintSheet(p, QRectF(2.5, 2.5, 12, 16), kPaper, kInk.lighter(160));
        paintTick(p, QPointF(5, 13), QPointF(7.5, 15.5), QPointF(12, 10), 1.8, kGreen);
        // A turning arrow: the links are read anew.
        const QRectF box(11, 11, 10, 10);
        QPainterPath arc;
        // The path starts at 110° on the box's ellipse, and the negative span sweeps 290°
        // clockwise to 180°, leaving the gap at the upper left. The head drawn below sits near the
        // start point, about (14.3, 11.3).
        arc.arcMoveTo(box, 110);
        arc.arcTo(box, 110, -290);
        p.setPen(roundPen(kBlue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        QPolygonF head;
        head << QPointF(14.2, 9.2) << QPointF(18.2, 11.6) << QPointF(14.0, 13.8);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(head);
        break;
    }
    }
}

} // namespace

QIcon journalIcon(JournalGlyph glyph)
{
    // The glyph is captured by value, so the lambda keeps no reference to the argument once this
    // call returns.
    return glyph::paintedIcon([glyph](QPainter &p) { paintGlyph(p, glyph); });
}

void paintStateIcon(QPainter *painter, const QRectF &square, int image)
{
    // Folds any integer into 0..2, negatives too: -1 gives ((-1 % 3) + 3) % 3 = 2, and 4 gives 1.
    const int state = ((image % 3) + 3) % 3;
    // Any image from 3 up carries the badge; image 4, for example, is the clock with the badge.
    const bool posted = image >= 3;
    QPainter &p = *painter;
    // save/restore keeps the translation, scale and render hint out of the caller's painter, which
    // the delegate goes on using for the rest of the grid.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(square.topLeft());
    // From here on, drawing is in a 16 × 16 space; a 24-pixel square scales each unit by 1.5.
    p.scale(square.width() / 16, square.height() / 16);

    // The state fills the square, or its upper left part beside the badge.
    const QRectF r = posted ? QRectF(0.5, 0.5, 12, 12) : QRectF(1, 1, 14, 14);
    // u shrinks drawings laid out for 14 units: 12 / 14 ≈ 0.857 beside the badge, 1 otherwise.
    const qreal u = r.width() / 14; // one unit of the full-size glyph
    switch (state) {
    case 0: // a project: a blank sheet
        // A 10 × 14-unit sheet, centred by a 2-unit indent in the 14-wide area.
        paintSheet(p, QRectF(r.left() + 2 * u, r.top(), 10 * u, 14 * u), kPaper, kInk.lighter(170));
        break;
    case 1: { // at work: a clock on orange
        p.setPen(QPen(kOrange.darker(125), 0.8));
        p.setBrush(kOrange);
        p.drawEllipse(r);
        p.setPen(roundPen(Qt::white, 1.6 * u));
        const QPointF c = r.center();
        p.drawLine(c, c + QPointF(0, -4.5 * u));
        p.drawLine(c, c + QPointF(3.2 * u, 1.8 * u));
        break;
    }
    default: // done: a tick on green
        p.setPen(QPen(kGreen.darker(125), 0.8));
        p.setBrush(kGreen);
        p.drawEllipse(r);
        paintTick(p, r.topLeft() + QPointF(3.5 * u, 7.4 * u), r.topLeft() + QPointF(6 * u, 10 * u),
                  r.topLeft() + QPointF(10.8 * u, 4.4 * u), 2 * u, Qt::white);
        break;
    }
    if (posted) {
        // The posted sale document: a blue sheet in the corner.
        paintSheet(p, QRectF(9.5, 7.5, 6, 8), kBlue, Qt::white);
    }
    p.restore();
}

QIcon stateIcon(int image)
{
    // The 16 matches the 16 × 16 square handed to paintStateIcon.
    return paintedIcon([image](QPainter &p) { paintStateIcon(&p, QRectF(0, 0, 16, 16), image); },
                       16);
}

} // namespace vorlan
