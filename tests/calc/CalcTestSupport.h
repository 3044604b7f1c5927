#pragma once

#include "platform/NumberFormat.h"
#include "calc/TextCalc.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlan {

// Runs each test with a forced decimal separator and gives the locale back afterwards.
class SeparatorGuard
{
public:
    explicit SeparatorGuard(QChar separator) { NumberFormat::forceDecimalSeparator(separator); }
    ~SeparatorGuard() { NumberFormat::forceDecimalSeparator(QChar()); }
};

inline std::string calculate(const QString &formula, const TVarArray &vars,
                             const TVarArrayDV &varsDV = {}, LookupTables *tables = nullptr)
{
    TTextCalc calc(tables);
    calc.SetFormula(formula);
    calc.SetVars(vars);
    calc.SetVarsDV(varsDV);
    return calc.Calculate().toStdString();
}

struct FormulaCase
{
    const char *formula;
    const char *expected;
};

} // namespace vorlan
