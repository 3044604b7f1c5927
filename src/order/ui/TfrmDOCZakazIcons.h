#pragma once

#include <QIcon>
#include <QRectF>

class QPainter;

namespace vorlan {

// The glyphs of the order window, painted so that they stay sharp at any scale.
enum class OrderGlyph {
    AddRow,      // a green plus
    DeleteRow,   // a red minus
    EditRow,     // a pencil
    Scheme,      // a blind of several fabrics with a plus and a minus
    ViewScheme,  // a blind of several fabrics under a magnifier
    Rename,      // letters with a text cursor
    Recalc,      // two arrows in a circle
    AutoCalcOff, // a calculator
    Info,        // an "i" in a blue circle
    Print,       // a printer
    Previous,    // an arrow up
    Next,        // an arrow down
    SaleDoc,     // a sheet with an arrow out of it
    Payments,    // a clock face with a coin before it
};

// The icon of a glyph for buttons, in the usual sizes and a greyed form when disabled.
QIcon orderIcon(OrderGlyph glyph);

// The icon of the "А" cell of a product line: 0 automatic, 1 manual, 2 automatic with a
// scheme, 3 manual with a scheme; painted into the given square.
void paintLineIcon(QPainter *painter, const QRectF &square, int index);
QIcon lineIcon(int index);

} // namespace vorlan
