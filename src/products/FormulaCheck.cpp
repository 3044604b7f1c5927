#include "FormulaCheck.h"

#include "platform/NumberFormat.h"

namespace vorlan {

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
    if (NumberFormat::parseNumber(answer, &value))
        return {};
    return answer.isEmpty() ? QStringLiteral("Ошибка!") : answer;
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

} // namespace vorlan
