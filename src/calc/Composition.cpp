/*
 * Evaluates a product's composition rows in order, turning each row's quantity text into a number
 * rounded to the row's digit. Formula rows go through one calculator reused for every row. Its
 * variables are rebuilt for each row from the fixed "a", "b" and "s", the row's non-empty
 * properties, and the letters that earlier formula rows defined. Plain numbers skip the calculator
 * and define no letter.
 */
#include "calc/Composition.h"

#include "calc/CalcNumber.h"
#include "platform/NumberFormat.h"

#include <cmath>

namespace vorlan {

namespace {
// Without a digit the value is kept as it is. If rounding gives a non-finite result, the unrounded
// value is returned instead.
double rounded(double value, const std::optional<int> &tochnost)
{
    if (!tochnost)
        return value;
    const double r = RoundTo(value, RoundingDigit(*tochnost));
    return std::isfinite(r) ? r : value;
}

// The calculator's answer as a number: its own number texts, or a text passed through as it
// stands with either separator.
bool answerNumber(const QString &answer, char16_t separator, double *value)
{
    const std::u16string_view text(reinterpret_cast<const char16_t *>(answer.utf16()),
                                   std::size_t(answer.size()));
    return parseCalcNumber(text, separator, value) || NumberFormat::parseNumber(answer, value);
}
} // namespace

// The low byte of the stored number, taken as signed: a digit far out of range can then never
// turn a quantity into an infinity or NaN.
int RoundingDigit(int stored)
{
    // For example, a stored 0x1FE keeps the low byte 0xFE, which is read as -2.
    return int(static_cast<qint8>(static_cast<quint8>(stored & 0xFF)));
}

bool AnswerNumber(const QString &answer, double *value)
{
    return answerNumber(answer, NumberFormat::decimalSeparator().unicode(), value);
}

int CompositionResult::firstNotANumber() const
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).status == CompositionStatus::NotANumber)
            return i;
    }
    // -1 also when the list is empty.
    return -1;
}

CompositionResult EvaluateComposition(const CompositionRows &rows, const CompositionInput &input)
{
    CompositionResult result;
    result.rows.reserve(rows.size());
    const char16_t separator = NumberFormat::decimalSeparator().unicode();

    // "a", "b", "s", then the row's properties, then the letters so far.
    TVarArray vars{{QStringLiteral("a"), NumberFormat::formatNumber(input.width)},
                   {QStringLiteral("b"), NumberFormat::formatNumber(input.height)},
                   {QStringLiteral("s"), NumberFormat::formatNumber(input.height * input.width)}};
    // This is 3. Shrinking back to it before each formula row drops the previous row's properties
    // and letters.
    const qsizetype fixedVars = vars.size();
    const QString propertyNames[]
        = {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")};
    TTextCalc calc(input.tables);
    calc.SetVarsDV(input.varsDV);

    for (int i = 0; i < rows.size(); ++i) {
        const CompositionRow &row = rows.at(i);
        CompositionValue value;
        value.idTovar = row.idTovar;
        value.formula = IsExpression(row.kolvoSTR);
        if (value.formula) {
            vars.resize(fixedVars);
            const QString *properties[] = {&row.p1, &row.p2, &row.p3};
            for (int p = 0; p < 3; ++p) {
                if (!properties[p]->isEmpty())
                    vars.append({propertyNames[p], *properties[p]});
            }
            // The letters come after the properties, so a property of the same name is found
            // first.
            vars.append(result.letters);
            calc.SetFormula(row.kolvoSTR);
            calc.SetVars(vars);
            if (input.trace)
                calc.SetTrace(input.trace(i));
            value.answer = calc.Calculate();
            double v = 0;
            // A failed formula still gets rounded and still defines its letter, using
            // failedFormulaValue.
            if (!answerNumber(value.answer, separator, &v)) {
                value.status = CompositionStatus::FormulaFailed;
                v = input.failedFormulaValue;
            }
            value.V = rounded(v, row.tochnost);
            if (!row.bukva.isEmpty()) {
                value.letter = row.bukva;
                // The letter stores the rounded value as text, so later formulas see exactly V.
                result.letters.append({row.bukva, NumberFormat::formatNumber(value.V)});
            }
        } else {
            double v = 0;
            // Even if the row has a letter, a plain number never defines it.
            if (NumberFormat::parseNumber(row.kolvoSTR, &v))
                value.V = rounded(v, row.tochnost);
            else
                value.status = CompositionStatus::NotANumber;
        }
        result.rows.append(std::move(value));
    }
    return result;
}

} // namespace vorlan
