// Feeds arbitrary texts to the formula calculator. The first byte picks the decimal separator;
// the rest is the formula, as UTF-8. The variables cover plain values, lookups, extra-condition
// variables that refer to each other in a cycle, and conditions inside them.

#include "calc/MemoryLookupTables.h"
#include "calc/TextCalc.h"
#include "platform/NumberFormat.h"

#include <cstddef>
#include <cstdint>

using namespace vorlan;

namespace {
MemoryLookupTables &tables()
{
    static MemoryLookupTables tables = [] {
        MemoryLookupTables t;
        t.addRow(1, 1, 10);
        t.addRow(1, 2, 20);
        t.addRow(1, 3, 0.00005);
        t.addRow(2, 1.5, 7);
        return t;
    }();
    return tables;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    NumberFormat::forceDecimalSeparator(QChar((data[0] & 1) ? ',' : '.'));
    const QString formula
        = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TTextCalc calc(&tables());
    calc.SetFormula(formula);
    calc.AddVar({"a", "1200"});
    calc.AddVar({"b", "1500"});
    calc.AddVar({"s", "1.8"});
    calc.AddVar({"p1", "5E-5"});
    calc.AddVar({"e", ""});
    calc.SetVarsDV({{"k", "a/1000", "<", 1},
                    {"m", "k*2+n", "", 0},
                    {"n", "m-1", "", 0},
                    {"n", "3", "", 0},
                    {"t", "[a>1000|1,5|1.5]", "=", 2},
                    {"u", "7", ">=", 0},
                    {"v", "x", "<", 1}});
    calc.Calculate();
    return 0;
}
