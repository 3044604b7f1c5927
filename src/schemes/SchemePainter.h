#pragma once

#include "schemes/SchemeLayout.h"

#include <QColor>
#include <QRect>

class QPainter;

namespace vorlan {

// Colours as the scheme tables store them (0x00BBGGRR) and the named ones the drawing uses.
namespace SchemeColors {
constexpr qint64 clBlack = 0x000000;
constexpr qint64 clWhite = 0xFFFFFF;
constexpr qint64 clGray = 0x808080;
constexpr qint64 clSkyBlue = 0xF0CAA6;
constexpr qint64 clNavy = 0x800000;
constexpr qint64 clLime = 0x00FF00;
constexpr qint64 clYellow = 0x00FFFF;
constexpr qint64 clRed = 0x0000FF;
constexpr qint64 clMoneyGreen = 0xC0DCC0;
constexpr qint64 clActiveBorder = qint64(qint32(0xFF00000A));
} // namespace SchemeColors

// A stored colour as a QColor: 0x00BBGGRR, or a system colour constant (0xFF0000nn, signed or
// not), shown in the classic desktop scheme's shade since the core has no widget palette.
// Anything else (no colour, a value out of range) is the window colour.
QColor storedColor(qint64 value);
// A QColor as the tables store it (0x00BBGGRR).
qint64 toStoredColor(const QColor &color);

// Lays out (when Relayout is set) and draws the whole scheme into Picture, sized to the paint
// box: the background, the rulers, the horizontal lamella and every vertical lamella. Does not
// clear Relayout: the paint does, once it has redone the overlays' state.
void RedrawScheme(SchemeView &view, SchemeModel &model);

// Draws one vertical lamella (nothing for an empty one) or the horizontal lamella into Picture
// over what was there. Returns the area of Picture redrawn: the lamella's column down to the
// bottom of the picture, or the strip out to its right edge.
QRect DrawLamVL(SchemeView &view, const SchemeModel &model, int lamella);
QRect DrawLamGL(SchemeView &view, const SchemeModel &model);

// The selected segment's highlight into SelPicture, and its drag handles into Handles. Clears
// both when nothing is selected.
void ShowSelection(SchemeView &view, const SchemeModel &model);

// What the paint box shows: when Relayout is set, Picture is sized and redrawn, the selection
// and the mirror lines are redone and Relayout cleared; then Picture, and the overlay of the
// current mode (selection, guide line, mirror line, boundary line or curve with its points).
void paintScheme(QPainter &painter, SchemeView &view, SchemeModel &model);

// The paint box's content as one image, overlays included.
QImage renderScheme(SchemeView &view, SchemeModel &model);

} // namespace vorlan
