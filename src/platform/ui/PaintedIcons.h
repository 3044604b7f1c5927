#pragma once

#include <QColor>
#include <QIcon>
#include <QPen>

#include <functional>

class QPainter;

// The module's tool-bar glyphs are painted in code: one palette, one pen, and icons that paint
// themselves at whatever size a tool bar or menu asks for.
namespace vorlan::glyph {

inline const QColor kGreen(46, 157, 58);
inline const QColor kRed(210, 60, 60);
inline const QColor kBlue(47, 111, 181);
inline const QColor kOrange(224, 123, 26);
inline const QColor kInk(70, 78, 86);
inline const QColor kPaper(252, 252, 250);
// The fabrics of a multi-texture blind, left to right.
inline const QColor kFabrics[]
    = {QColor(79, 129, 189), QColor(242, 193, 78), QColor(155, 187, 89), QColor(192, 80, 77)};

QPen roundPen(const QColor &color, qreal width);

// An icon drawn by `paint` in a square of `units` × `units`, scaled to the size asked for;
// dimmed when disabled.
QIcon paintedIcon(std::function<void(QPainter &)> paint, qreal units = 24);

} // namespace vorlan::glyph
