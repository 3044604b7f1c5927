#pragma once

#include "schemes/SchemeModel.h"

#include <QList>
#include <QString>

namespace vorlan {

// The size of the product a scheme is drawn for (an order line's width and height), mm.
struct ProductSize
{
    int width = 0;
    int height = 0;

    bool isValid() const { return width > 0 && height > 0; }
    bool operator==(const ProductSize &) const = default;
};

// The size a scheme stands for: across the longer of the horizontal lamella and the row of
// vertical lamellas, down the horizontal lamella and the longest vertical lamella.
ProductSize schemeSize(const SchemeModel &model);

// The number of lamellas of widthVL that covers width best (the nearest whole number, at
// least 1; 1 when widthVL is not above 0).
int lamellaCountFor(int width, int widthVL);

// total steps shared out in proportion to the weights (the largest remainders get the steps
// left after rounding down), summing to total exactly. Every positive weight gets at least one
// step while total allows it; weights that are all 0 share equally.
QList<int> spreadSteps(const QList<int> &weights, int total);

// Scales the segments of the horizontal lamella proportionally to total steps (at least 1 in
// all); a segment left with no step is removed with its plate.
void fitStripSteps(SchemeModel &model, int total);

// What «Подогнать под размер изделия» did.
struct FitResult
{
    bool fitted = false; // false: the size holds no grid step, nothing changed
    int lamellas = 0;    // vertical lamellas now
    ProductSize size;    // the scheme's size now (whole grid steps)
};

// Fits a scheme to a product size keeping its pattern: the row gets lamellaCountFor(width)
// lamellas, lamella j taking the segments of lamella j × old count div new count; every
// lamella's steps are scaled proportionally to the nearest whole number of steps of
// (height − WidthGL), keeping the proportions of its segments; the horizontal lamella is
// scaled likewise to the row's width. A segment left with no step is removed with its plate.
FitResult fitSchemeToSize(SchemeModel &model, ProductSize size);

// The status text of a scheme opened for a product of another size, empty when they agree or
// no product size is known.
QString sizeMismatchText(const SchemeModel &model, ProductSize size);

} // namespace vorlan
