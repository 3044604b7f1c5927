/*
 * Works out the price of one item of a line and records each step taken. PriceFormulas evaluates
 * rule texts with a, b and s from the line, optionally w (the price so far), and the line's
 * letters. priceLine starts from the scheme's base price or from the product's rule (material sum
 * per item, or a formula), may apply a condition, then the scheme's extra formula and coefficient,
 * and finally rounds. explainPrice turns the recorded steps into explanation text.
 * priceRuleMayFail predicts, without calculating anything, whether priceLine can throw on a text
 * that is not a number.
 */
#include "order/LinePrice.h"

#include "platform/NumberFormat.h"
#include "schemes/SchemeServices.h"

namespace vorlan::linecalc {

namespace {

// The price rules of a product or a scheme are evaluated with "a", "b", "s", optionally "w",
// then the letters; an answer that is no number counts as 0. A plain number is converted, and
// one that does not convert stops the line.
class PriceFormulas
{
public:
    // a, b and s are fixed at construction as formatted text; s is height × width, so 1.2 × 0.8
    // gives 0.96.
    PriceFormulas(const LineRow &line, const TVarArray &letters)
        : m_letters(letters)
    {
        m_base = {{QStringLiteral("a"), NumberFormat::formatNumber(line.width)},
                  {QStringLiteral("b"), NumberFormat::formatNumber(line.height)},
                  {QStringLiteral("s"), NumberFormat::formatNumber(line.height * line.width)}};
    }
    // w changes as the price evolves, so callers set it before every step that reads it.
    void setW(double w) { m_w = w; }
    void appendLetter(const TVar &var) { m_letters.append(var); }

    // A plain text is parsed, and on failure it throws LineCalcError naming the line, the text and
    // the field. An expression is calculated and shown as its answer; an answer that is not a
    // number yields 0 and does not throw. The trace is collected only when a list is given.
    double value(const QString &text, bool withW, const QString &field, const QString &line,
                 QString *shown, QStringList *trace) const
    {
        if (!IsExpression(text)) {
            double v = 0;
            if (!NumberFormat::parseNumber(text, &v))
                throw LineCalcError(
                    QStringLiteral("Строка \"%1\": значение \"%2\" поля %3 не является числом.")
                        .arg(line, text, field));
            *shown = text;
            return v;
        }
        // Variables are supplied as base first, then w when asked for, then the letters.
        TVarArray vars = m_base;
        if (withW)
            vars.append({QStringLiteral("w"), NumberFormat::formatNumber(m_w)});
        vars.append(m_letters);
        TTextCalc calc;
        calc.SetFormula(text);
        calc.SetVars(vars);
        CalcTraceLines lines;
        if (trace)
            calc.SetTrace(&lines);
        const QString answer = calc.Calculate();
        if (trace)
            *trace = lines.lines();
        *shown = answer;
        double v = 0;
        return AnswerNumber(answer, &v) ? v : 0.0;
    }

private:
    TVarArray m_base;
    TVarArray m_letters;
    double m_w = 0;
};

// A text of a price rule that the calculation converts as a number but that is none.
bool notANumber(const QString &text)
{
    // True only for plain text that fails to parse. An expression never counts, since a non-number
    // answer becomes 0 instead of an error.
    double v = 0;
    return !IsExpression(text) && !NumberFormat::parseNumber(text, &v);
}

bool ruleSet(const QString &text)
{
    // The rule is unset when blank or exactly "0" after trimming: " 0 " is unset, but "0.0" counts
    // as set.
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("0");
}

bool comparisonHolds(int code, double z1, double z2)
{
    // usl codes: 0 means <, 1 means >, 2 means exact equality. Any other code never holds.
    switch (code) {
    case 0:
        return z1 < z2;
    case 1:
        return z1 > z2;
    case 2:
        return z1 == z2;
    default:
        return false;
    }
}

} // namespace

bool priceRuleMayFail(const LineRow &line, const SchemePriceRules &scheme)
{
    // Mirrors the points where priceLine throws. A scheme's extra formula is checked for any line
    // with a scheme, the refusal only when pricing by scheme.
    if (line.schemeId > 0 && ruleSet(scheme.extraFormula) && notANumber(scheme.extraFormula))
        return true;
    if (line.schemeId > 0 && scheme.byScheme && !scheme.refusal.isEmpty())
        return true;
    // Pricing by scheme never reads the product's rules, so they cannot fail.
    if (scheme.byScheme)
        return false;
    if (ruleSet(line.fCena) && notANumber(line.fCena))
        return true;
    // The condition texts count only when all three are non-empty, because priceLine evaluates
    // them only in that case.
    return !line.z1.isEmpty() && !line.z2.isEmpty() && !line.cena.isEmpty()
           && (notANumber(line.z1) || notANumber(line.z2) || notANumber(line.cena));
}

LinePrice priceLine(DataServices &services, const LineCalcInput &in, const LineWork &work,
                    const std::function<double()> &materialSum, bool traced)
{
    const LineRow &line = *work.line;
    const SchemePriceRules &scheme = work.scheme;
    LinePrice price;
    PriceFormulas formulas(line, work.result.letters);
    // A formula step: its value, with what the calculator showed and its way when traced.
    auto formulaStep = [&](PriceStep::Kind kind, const QString &text, bool withW,
                           const QString &field, double *value) {
        // Each formula step records its kind and text, writes its value through `value`, and
        // collects the calculator's trace only when `traced` is set.
        PriceStep step;
        step.kind = kind;
        step.formula = text;
        *value = formulas.value(text, withW, field, line.name, &step.shown,
                                traced ? &step.trace : nullptr);
        return step;
    };
    double w = 0;
    // The scheme's rounding digit is the default. A product-priced line whose product was found
    // uses the product's digit instead.
    int rounding = scheme.rounding;
    if (scheme.byScheme) {
        // A price without its markup table would be 0, and 0 is no price.
        if (!scheme.refusal.isEmpty())
            throw LineCalcError(QStringLiteral("Строка \"%1\": цена по схеме не рассчитана: %2.")
                                    .arg(line.name, scheme.refusal));
        const SchemeBasePrice base = CalcSchemeBasePrice(
            services, line.schemeId, scheme.markupTable, scheme.priceType, in.date);
        w = base.price;
        // The scheme's fabric count becomes letter x for the formulas that follow, which is the
        // scheme's extra formula.
        formulas.appendLetter({QStringLiteral("x"), QString::number(base.fabricCount)});
        PriceStep step;
        step.kind = PriceStep::SchemeBase;
        step.value = w;
        step.count = base.fabricCount;
        price.steps << step;
    } else {
        if (line.productFound)
            rounding = RoundingDigit(line.roundCena);
        const QString fCenaTrimmed = line.fCena.trimmed();
        // Same test as ruleSet: with no product formula, the item price is the material sum per
        // item.
        if (fCenaTrimmed.isEmpty() || fCenaTrimmed == QLatin1String("0")) {
            const double sum = materialSum();
            // The material sum is asked for only here. For example, 3000 for a quantity of 2 gives
            // w = 1500.
            w = sum / line.quantity;
            PriceStep step;
            step.kind = PriceStep::MaterialSum;
            step.value = sum;
            step.value2 = line.quantity;
            price.steps << step;
        } else {
            price.steps << formulaStep(PriceStep::ProductFormula, line.fCena, false,
                                       QStringLiteral("«Цена»"), &w);
        }
        // w is set before the condition, so both condition sides and the condition price can use
        // the product price.
        formulas.setW(w);
        if (!line.z1.isEmpty() && !line.z2.isEmpty() && !line.cena.isEmpty()) {
            double v1 = 0, v2 = 0;
            // Both sides are always evaluated. The second side's formula, answer and trace are
            // folded into the first side's step, so one step describes the whole comparison.
            PriceStep step = formulaStep(PriceStep::Condition, line.z1, true,
                                         QStringLiteral("«Условие 1»"), &v1);
            const PriceStep second = formulaStep(PriceStep::Condition, line.z2, true,
                                                 QStringLiteral("«Условие 2»"), &v2);
            step.formula2 = second.formula;
            step.shown2 = second.shown;
            step.trace += second.trace;
            step.usl = line.usl;
            step.holds = comparisonHolds(line.usl, v1, v2);
            price.steps << step;
            // When the condition holds, its price replaces w, and w is refreshed for the scheme's
            // formulas below.
            if (step.holds) {
                price.steps << formulaStep(PriceStep::ConditionPrice, line.cena, true,
                                           QStringLiteral("«Цена по условию»"), &w);
                formulas.setW(w);
            }
        }
    }
    // Any line with a scheme, whichever branch priced it, gets the extra formula and then the
    // coefficient. For example, w 1000 with coefficient 1.1 gives 1100 before rounding.
    if (line.schemeId > 0) {
        formulas.setW(w);
        if (ruleSet(scheme.extraFormula))
            price.steps << formulaStep(PriceStep::SchemeExtra, scheme.extraFormula, true,
                                       QStringLiteral("«Доп. цена схемы»"), &w);
        w *= scheme.coefficient;
        PriceStep step;
        step.kind = PriceStep::Coefficient;
        step.value = scheme.coefficient;
        price.steps << step;
    }
    // Rounding always comes last, and its step carries the digit and the final price.
    w = RoundTo(w, rounding);
    PriceStep step;
    step.kind = PriceStep::Rounding;
    step.count = rounding;
    step.value = w;
    price.steps << step;
    price.itemPrice = w;
    return price;
}

void explainPrice(const LinePrice &price, const SchemePriceRules &scheme, LineExplanation &x)
{
    // Each note is one line of priceSteps, followed by its trace lines indented by two spaces.
    auto note = [&x](const QString &text, const QStringList &trace = {}) {
        x.priceSteps.append(text);
        for (const QString &t : trace)
            x.priceSteps.append(QStringLiteral("  ") + t);
    };
    // priceRule is overwritten by each step that names a rule, so a condition price that held
    // replaces the product formula as the stated rule. Condition, extra and coefficient steps only
    // add notes.
    for (const PriceStep &s : price.steps) {
        switch (s.kind) {
        case PriceStep::SchemeBase:
            x.priceRule = QStringLiteral("по схеме (таблица наценок %1)").arg(scheme.markupTable);
            note(QStringLiteral("базовая цена схемы %1, тканей x = %2")
                     .arg(NumberFormat::formatNumber(s.value))
                     .arg(s.count));
            break;
        case PriceStep::MaterialSum:
            x.priceRule = QStringLiteral("сумма материалов на одно изделие");
            note(QStringLiteral("сумма материалов %1 / количество %2")
                     .arg(NumberFormat::formatNumber(s.value),
                          NumberFormat::formatNumber(s.value2)));
            break;
        case PriceStep::ProductFormula:
            x.priceRule = QStringLiteral("формула цены изделия");
            note(QStringLiteral("цена %1 = %2").arg(s.formula, s.shown), s.trace);
            break;
        case PriceStep::Condition:
            note(QStringLiteral("условие: %1 = %2 %3 %4 = %5: %6")
                     .arg(s.formula, s.shown,
                          s.usl == 0   ? QStringLiteral("<")
                          : s.usl == 1 ? QStringLiteral(">")
                          : s.usl == 2 ? QStringLiteral("=")
                                       : QStringLiteral("?"),
                          s.formula2, s.shown2,
                          s.holds ? QStringLiteral("выполнено") : QStringLiteral("не выполнено")),
                 s.trace);
            break;
        case PriceStep::ConditionPrice:
            x.priceRule = QStringLiteral("цена по условию");
            note(QStringLiteral("цена по условию %1 = %2").arg(s.formula, s.shown), s.trace);
            break;
        case PriceStep::SchemeExtra:
            note(QStringLiteral("доп. цена схемы %1 = %2").arg(s.formula, s.shown), s.trace);
            break;
        case PriceStep::Coefficient:
            note(QStringLiteral("коэффициент цены %1").arg(NumberFormat::formatNumber(s.value)));
            break;
        case PriceStep::Rounding:
            note(QStringLiteral("округление до %1: %2")
                     .arg(s.count)
                     .arg(NumberFormat::formatNumber(s.value)));
            break;
        }
    }
    x.itemPrice = price.itemPrice;
}

} // namespace vorlan::linecalc
