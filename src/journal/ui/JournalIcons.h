#pragma once

#include <QIcon>
#include <QRectF>

class QPainter;

namespace vorlan {

// The journal's own glyphs; the buttons it shares with the order window use the order's.
enum class JournalGlyph {
    Period,    // a calendar leaf
    Kinds,     // a list with ticked boxes
    SaleFlags, // a sale document with a tick and a turning arrow
};

QIcon journalIcon(JournalGlyph glyph);

// The state icons of the journal's first column: 0 "Проект" (a sheet), 1 "В работе" (a clock
// on orange), 2 "Готово" (a tick on green); 3 to 5 the same with the posted sale document's
// badge. Painted into the given square.
void paintStateIcon(QPainter *painter, const QRectF &square, int image);
QIcon stateIcon(int image);

} // namespace vorlan
