/*
 * Tries formulas on fixed sample values before they are stored. formulaProblem runs the calculator
 * on a formula with the given variables, and it reports the answer only when that answer does not
 * parse as a number. sampleVars, sampleCompositionRow and sampleCompositionInput build the trial
 * inputs from FormulaSample. compositionHint turns a composition row's trial result into a hint,
 * or into an empty text when there is nothing to show.
 */
#include "products/FormulaCheck.h"

#include "platform/NumberFormat.h"

namespace vorlan {

namespace {
QString answerOrError(const QString &answer)
{
    // An empty answer from the calculator would give a blank hint, so the fixed error text is
    // shown instead.
    return answer.isEmpty() ? QStringLiteral("Ошибка!") : answer;
}
} // namespace

QString formulaProblem(const QString &text, const TVarArray &vars, const TVarArrayDV &varsDV,
                       LookupTables *tables)
{
    if (text.trimmed().isEmpty())
        return {};
    TTextCalc calc(tables);
    calc.SetFormula(text);
    calc.SetVars(vars);
    calc.SetVarsDV(varsDV);
    const QString answer = calc.Calculate();
    double value = 0;
    // Any answer that parses as a number passes, whatever its value, including zero or a negative
    // number.
    if (NumberFormat::parseNumber(answer, &value))
        return {};
    return answerOrError(answer);
}

QString formulaHint(const QString &answer)
{
    return QStringLiteral("Формула не дает числа при пробном расчете: ") + answer;
}

TVarArray sampleVars(bool withPrice, bool withProperties)
{
    const auto text = [](double v) {
        return NumberFormat::formatNumber(v);
    };
    // Each sample goes in as formatted text. s is the product of the two samples: 1200 × 1500 =
    // 1800000.
    TVarArray vars{{QStringLiteral("a"), text(FormulaSample::kWidth)},
                   {QStringLiteral("b"), text(FormulaSample::kHeight)},
                   {QStringLiteral("s"), text(FormulaSample::kWidth * FormulaSample::kHeight)}};
    if (withProperties) {
        for (const char *p : {"p1", "p2", "p3"})
            vars << TVar{QString::fromLatin1(p), text(FormulaSample::kProperty)};
    }
    if (withPrice)
        vars << TVar{QStringLiteral("w"), text(FormulaSample::kPrice)};
    return vars;
}

CompositionRow sampleCompositionRow(const QString &bukva, const QString &kolvoSTR,
                                    std::optional<int> tochnost)
{
    CompositionRow row;
    row.bukva = bukva;
    row.kolvoSTR = kolvoSTR;
    row.tochnost = tochnost;
    row.p1 = row.p2 = row.p3 = NumberFormat::formatNumber(FormulaSample::kProperty);
    return row;
}

CompositionInput sampleCompositionInput(const TVarArrayDV &varsDV, LookupTables *tables)
{
    CompositionInput input;
    input.width = FormulaSample::kWidth;
    input.height = FormulaSample::kHeight;
    input.varsDV = varsDV;
    input.tables = tables;
    input.failedFormulaValue = 1;
    return input;
}

QString compositionHint(const QString &kolvoSTR, const CompositionValue &value)
{
    if (kolvoSTR.trimmed().isEmpty())
        return {};
    switch (value.status) {
    case CompositionStatus::Value:
        return {};
    case CompositionStatus::FormulaFailed:
        // A formula that failed with an empty answer still gets the fixed error text through
        // answerOrError.
        return formulaHint(answerOrError(value.answer));
    case CompositionStatus::NotANumber:
        break;
    }
    // For NotANumber the hint quotes the row's own quantity text rather than a calculator answer.
    return formulaHint(kolvoSTR);
}

} // namespace vorlan
