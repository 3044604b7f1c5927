#pragma once

#include "calc/Composition.h"
#include "calc/TextCalc.h"

#include <QString>

namespace vorlan {

class LookupTables;

// A trial evaluation of a formula as it is entered, with sample values in place of the order
// line's: the calculator's answer when the formula gives no number, otherwise an empty text.
// An empty text is not tried (it means "none" wherever a formula is kept).
QString formulaProblem(const QString &text, const TVarArray &vars, const TVarArrayDV &varsDV = {},
                       LookupTables *tables = nullptr);

// The hint shown on a formula that failed the trial.
QString formulaHint(const QString &answer);

// Sample values: a width, a height, their product, a price so far (w, for price conditions)
// and the three goods properties (p1 to p3, for composition rows).
struct FormulaSample
{
    static constexpr double kWidth = 1200;
    static constexpr double kHeight = 1500;
    static constexpr double kPrice = 1000;
    static constexpr double kProperty = 1;
};
TVarArray sampleVars(bool withPrice, bool withProperties);

// A composition row for the trial: the goods properties are sample values.
CompositionRow sampleCompositionRow(const QString &bukva, const QString &kolvoSTR,
                                    std::optional<int> tochnost);
// The trial's line: the sample width and height, and a formula row that gives no number
// counts as 1 for the rows after it, so that only the faulty row itself is marked.
CompositionInput sampleCompositionInput(const TVarArrayDV &varsDV = {},
                                        LookupTables *tables = nullptr);
// The hint for a composition row's quantity text after the trial, or an empty text when it
// gives a number or is empty.
QString compositionHint(const QString &kolvoSTR, const CompositionValue &value);

} // namespace vorlan
