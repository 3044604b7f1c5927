// Time per formula of the text calculator, next to muparser parsing and evaluating the same
// arithmetic from scratch each time (conditions written as ?:). Each run covers what a
// composition row costs: create, set the formula, hand over the variables, calculate.

#include "calc/TextCalc.h"
#include "platform/NumberFormat.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstddef>
#include <iterator>

using namespace vorlan;

namespace {

struct Formula
{
    const char *name;
    const char *text;   // the calculator's formula
    const char *muText; // the same arithmetic for muparser
};

const Formula kFormulas[] = {
    {"area", "a*b/1000000", "a*b/1000000"},
    {"allowance", "(a+40)*2/1000", "(a+40)*2/1000"},
    {"condition", "[a>1000|2|3]*b/1000+0.15", "(a>1000?2:3)*b/1000+0.15"},
    {"minimum", "[s<1|1|s]*1.1", "(s<1?1:s)*1.1"},
    {"rows", "(a+b)*2/1000*p1+p2", "(a+b)*2/1000*p1+p2"},
    {"extra", "kf*a/1000+kd", "kf*a/1000+kd"},
};

// range(0): the formula; range(1): 1 forces the separator, 0 asks the locale every time.
void BM_TextCalc(benchmark::State &state)
{
    if (state.range(1))
        NumberFormat::forceDecimalSeparator(QChar('.'));
    const Formula &formula = kFormulas[state.range(0)];
    const QString text = QString::fromLatin1(formula.text);
    const TVar vars[] = {{"a", "1200"}, {"b", "1500"}, {"s", "1.8"}, {"p1", "2"}, {"p2", "0.5"}};
    const TVarArrayDV varsDV = {{"kf", "1.5", "", 0}, {"kd", "2", "", 0}};
    for (auto _ : state) {
        TTextCalc calc;
        calc.SetFormula(text);
        for (const TVar &var : vars)
            calc.AddVar(var);
        calc.SetVarsDV(varsDV);
        benchmark::DoNotOptimize(calc.Calculate());
    }
    state.SetLabel(formula.name);
    NumberFormat::forceDecimalSeparator(QChar());
}

void BM_MuParser(benchmark::State &state)
{
    const Formula &formula = kFormulas[state.range(0)];
    double a = 1200, b = 1500, s = 1.8, p1 = 2, p2 = 0.5, kf = 1.5, kd = 2;
    for (auto _ : state) {
        mu::Parser parser;
        parser.DefineVar("a", &a);
        parser.DefineVar("b", &b);
        parser.DefineVar("s", &s);
        parser.DefineVar("p1", &p1);
        parser.DefineVar("p2", &p2);
        parser.DefineVar("kf", &kf);
        parser.DefineVar("kd", &kd);
        parser.SetExpr(formula.muText);
        benchmark::DoNotOptimize(parser.Eval());
    }
    state.SetLabel(formula.name);
}

constexpr long kCount = long(std::size(kFormulas));
BENCHMARK(BM_TextCalc)->ArgsProduct({benchmark::CreateDenseRange(0, kCount - 1, 1), {1}});
BENCHMARK(BM_TextCalc)->Args({0, 0});
BENCHMARK(BM_MuParser)->DenseRange(0, kCount - 1);

} // namespace

BENCHMARK_MAIN();
