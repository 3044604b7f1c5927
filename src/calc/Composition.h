#pragma once

#include "calc/TextCalc.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vorlan {

class LookupTables;

// One row of a product's composition (t_PIn1ProductTab) with the properties of its goods item.
struct CompositionRow
{
    qint64 ID = 0;
    int numPP = 0;
    qint64 idTovar = 0;
    QString bukva;               // the row's letter; empty for none
    QString kolvoSTR;            // quantity per item: a number or a formula
    std::optional<int> tochnost; // rounding digit; none for no rounding
    QString p1, p2, p3;          // the goods item's properties; empty when it is missing
};
using CompositionRows = QList<CompositionRow>;

// The rounding digit of a stored precision: its low byte taken as signed (-2 hundredths, 0 units).
int RoundingDigit(int stored);

// The calculator's answer as a number: its own number texts, or a text that is a number with
// either separator; false for anything else ("Ошибка!").
bool AnswerNumber(const QString &answer, double *value);


// What a composition is evaluated with: the line's width (a) and height (b), the extra-condition
// variables of the line and the lookup tables they search.
struct CompositionInput
{
    double width = 0;
    double height = 0;
    TVarArrayDV varsDV;
    LookupTables *tables = nullptr;
    // The value a formula row takes when its result is no number: 0, as the order counts it. A
    // trial evaluation may take 1, so that one faulty row does not fail the rows that use its
    // letter.
    double failedFormulaValue = 0;
    // For an explanation: asked before the formula of row i (an index into the rows) is
    // calculated, for the trace that is told how it goes (nullptr: none). Unset: no trace.
    std::function<CalcTrace *(int i)> trace;
};

enum class CompositionStatus {
    Value,         // a number, from the formula or the plain number
    FormulaFailed, // a formula whose result is no number; the value is failedFormulaValue
    NotANumber,    // a text that is neither a formula nor a number (an empty one too); value 0
};

// The outcome of one composition row.
struct CompositionValue
{
    qint64 idTovar = 0;
    CompositionStatus status = CompositionStatus::Value;
    bool formula = false; // the quantity text needed the calculator
    double V = 0;         // quantity per item, rounded to the row's digit
    QString answer;       // the calculator's answer, for formula rows
    QString letter;       // the letter this row defined; empty when it defined none
};

struct CompositionResult
{
    QList<CompositionValue> rows; // one per composition row, in the same order
    TVarArray letters; // the letter variables in order of definition, for the formulas after
    // The first row whose quantity text is no number, or -1.
    int firstNotANumber() const;
};

// Evaluates the rows in order, each once. A formula row is given "a", "b", "s", then "p1" to
// "p3" (those not empty), the extra-condition variables, and the letters of the rows before it;
// its value is rounded when the row has a digit, and it defines its letter (when it has one)
// with that value. A plain number is converted (either separator), rounded likewise and defines
// no letter. A letter in upper case is defined but never matches, a letter that repeats a name
// given earlier has no effect: the first variable of a name wins.
CompositionResult EvaluateComposition(const CompositionRows &rows, const CompositionInput &input);

} // namespace vorlan
