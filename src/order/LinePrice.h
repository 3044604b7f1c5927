#pragma once

// The price of one item of a line, from its product's price rules or its scheme's, worked out
// after its material rows are in place.

#include "order/LineWork.h"

#include <functional>

namespace vorlan {

class DataServices;

namespace linecalc {

// One step on the way to the item price, with the values it was taken with.
struct PriceStep
{
    enum Kind {
        SchemeBase,     // value: the scheme's base price, count: its fabrics
        MaterialSum,    // value: the sum of the materials, value2: the quantity
        ProductFormula, // formula = shown
        Condition,      // formula = shown, usl, formula2 = shown2, holds
        ConditionPrice, // formula = shown
        SchemeExtra,    // formula = shown
        Coefficient,    // value
        Rounding,       // count: the digit, value: the price
    };
    Kind kind = Rounding;
    double value = 0, value2 = 0;
    int count = 0;
    QString formula, shown, formula2, shown2;
    int usl = -1;
    bool holds = false;
    QStringList trace; // the calculator's way, when traced
};

struct LinePrice
{
    double itemPrice = 0;
    QList<PriceStep> steps;
};

// Whether working out the item price may stop at a number of the price rules that is none, or
// at a scheme's missing markup table (LineCalcError); the condition's price counts whether or
// not the condition will hold.
bool priceRuleMayFail(const LineRow &line, const SchemePriceRules &scheme);

// Works out the item price. `materialSum` gives the sum of the line's material rows when the
// product's rule asks for it. A number of a rule that is none throws LineCalcError.
LinePrice priceLine(DataServices &services, const LineCalcInput &in, const LineWork &work,
                    const std::function<double()> &materialSum, bool traced);

// The price rule and the steps of an explanation, told from the steps taken.
void explainPrice(const LinePrice &price, const SchemePriceRules &scheme,
                  LineExplanation &explanation);

} // namespace linecalc
} // namespace vorlan
