// Time per formula of the text calculator, next to muparser parsing and evaluating the same
// arithmetic from scratch each time (conditions written as ?:). Each run covers what a
// composition row costs: create, set the formula, hand over the variables, calculate.
// Then a whole 20-row composition evaluated in one pass, next to a calculator made per row
// with its variables added one by one.

#include "calc/Composition.h"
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

// A product of 20 rows as the catalogue holds them: letters used by later rows, rounding,
// goods properties, an extra-condition variable and a few plain numbers.
CompositionRows twentyRows()
{
    struct Row
    {
        const char *bukva;
        const char *kolvo;
        int tochnost; // -99: none
        const char *p1;
    };
    static const Row rows[] = {
        {"k", "a*b/1000000", -2, ""}, {"l", "(a+40)*2/1000", -2, ""},
        {"", "k*1.1", -99, ""},       {"", "l+0.15", -2, ""},
        {"n", "[a>1000|2|3]", 0, ""}, {"", "n*2", -99, ""},
        {"", "1", -99, ""},           {"m", "[s<1000000|1|s/1000000]*1.1", -2, ""},
        {"", "m*kf", -2, ""},         {"", "(a+b)*2/1000*p1", -2, "2"},
        {"", "b/1000+0.3", -2, ""},   {"", "4", -99, ""},
        {"r", "a/100", 0, ""},        {"", "r*2+2", -99, ""},
        {"", "k+l+m", -2, ""},        {"", "b/1000*n", -2, ""},
        {"", "p1*k", -2, "0.5"},      {"", "2", -99, ""},
        {"", "kf*a/1000+kd", -2, ""}, {"", "(k+l)*0.05", -3, ""},
    };
    CompositionRows composition;
    int numPP = 0;
    for (const Row &r : rows) {
        CompositionRow row;
        row.numPP = ++numPP;
        row.idTovar = numPP;
        row.bukva = QString::fromLatin1(r.bukva);
        row.kolvoSTR = QString::fromLatin1(r.kolvo);
        if (r.tochnost != -99)
            row.tochnost = r.tochnost;
        row.p1 = QString::fromLatin1(r.p1);
        composition << row;
    }
    return composition;
}

const TVarArrayDV kCompositionVarsDV = {{"kf", "1.5", "", 0}, {"kd", "2", "", 0}};

void BM_Composition(benchmark::State &state)
{
    NumberFormat::forceDecimalSeparator(QChar('.'));
    const CompositionRows rows = twentyRows();
    CompositionInput input;
    input.width = 1200;
    input.height = 1500;
    input.varsDV = kCompositionVarsDV;
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateComposition(rows, input));
    state.SetItemsProcessed(state.iterations() * rows.size());
    NumberFormat::forceDecimalSeparator(QChar());
}

// The reference: a new calculator for every formula row, its variables added one at a time.
void BM_CompositionCalcPerRow(benchmark::State &state)
{
    NumberFormat::forceDecimalSeparator(QChar('.'));
    const CompositionRows rows = twentyRows();
    for (auto _ : state) {
        TVarArray letters;
        double total = 0;
        for (const CompositionRow &row : rows) {
            double v = 0;
            if (IsExpression(row.kolvoSTR)) {
                TTextCalc calc;
                calc.SetFormula(row.kolvoSTR);
                calc.AddVar({"a", "1200"});
                calc.AddVar({"b", "1500"});
                calc.AddVar({"s", "1800000"});
                if (!row.p1.isEmpty())
                    calc.AddVar({"p1", row.p1});
                for (const TVar &letter : std::as_const(letters))
                    calc.AddVar(letter);
                calc.SetVarsDV(kCompositionVarsDV);
                if (!NumberFormat::parseNumber(calc.Calculate(), &v))
                    v = 0;
                if (row.tochnost)
                    v = RoundTo(v, *row.tochnost);
                if (!row.bukva.isEmpty())
                    letters.append({row.bukva, NumberFormat::formatNumber(v)});
            } else {
                NumberFormat::parseNumber(row.kolvoSTR, &v);
            }
            total += v;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
    NumberFormat::forceDecimalSeparator(QChar());
}

constexpr long kCount = long(std::size(kFormulas));
BENCHMARK(BM_TextCalc)->ArgsProduct({benchmark::CreateDenseRange(0, kCount - 1, 1), {1}});
BENCHMARK(BM_TextCalc)->Args({0, 0});
BENCHMARK(BM_MuParser)->DenseRange(0, kCount - 1);
BENCHMARK(BM_Composition);
BENCHMARK(BM_CompositionCalcPerRow);

} // namespace

BENCHMARK_MAIN();
