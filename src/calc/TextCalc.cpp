#include "calc/TextCalc.h"

#include "calc/CalcNumber.h"
#include "calc/LookupTables.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vorlan {

namespace {
// Conditions and extra-condition variables are worked out by inner calculators, one level of
// recursion each. Real formulas nest a few levels; deeper nesting is refused ("Ошибка!") so that
// no text can exhaust the stack.
constexpr int kMaxNesting = 100;

constexpr char16_t kNoNumber[] = u"(((";    // the flat evaluation's "no result"
constexpr char16_t kErrorText[] = u"error"; // a failed operation
constexpr char16_t kZero[] = u"0";

QString calcError()
{
    return QStringLiteral("Ошибка!");
}

bool isOperator(char16_t c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'^';
}
bool isParenthesis(char16_t c)
{
    return c == u'(' || c == u')';
}
// Only Latin lower-case letters start a variable name; Cyrillic and other letters are ordinary
// characters of the token they stand in.
bool isLetter(char16_t c)
{
    return c >= u'a' && c <= u'z';
}
bool isConditionChar(char16_t c)
{
    return c == u'[' || c == u']' || c == u'|';
}
bool isComparison(char16_t c)
{
    return c == u'<' || c == u'=' || c == u'>';
}

std::u16string_view viewOf(QStringView text)
{
    return {text.utf16(), std::size_t(text.size())};
}

QString textOf(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}
} // namespace

CalcTrace::~CalcTrace() = default;

QString CalcTraceLines::conditionText(const Condition &step)
{
    using C = Condition;
    QString text = QStringLiteral("условие %1: ").arg(step.text);
    switch (step.outcome) {
    case C::LeftNoNumber:
        return text
               + (step.op.isEmpty() ? QStringLiteral("нет знака сравнения")
                                    : QStringLiteral("левая часть не число"));
    case C::RightNoNumber:
        return text + QStringLiteral("правая часть не число");
    case C::UnknownSign:
        return text + QStringLiteral("знак «%1» не годится").arg(step.op);
    case C::Taken:
    case C::PartNoNumber:
        break;
    }
    text += QStringLiteral("%1 %2 %3 — %4 → ")
                .arg(step.leftValue, step.op, step.rightValue,
                     step.holds ? QStringLiteral("да") : QStringLiteral("нет"));
    if (step.outcome == C::PartNoNumber)
        return text + QStringLiteral("«%1» не число").arg(step.part);
    return text
           + (step.part == step.value ? step.value
                                      : step.part + QStringLiteral(" = ") + step.value);
}

QString CalcTraceLines::variableText(const VariableDV &step)
{
    using V = VariableDV;
    if (step.outcome == V::Cycle)
        return QStringLiteral("%1: ссылается сама на себя, пропущена").arg(step.name);
    if (step.outcome == V::NotFound)
        return QStringLiteral("%1: переменной с таким именем нет").arg(step.name);
    QString text = step.name + QStringLiteral(" = ") + step.formula;
    if (step.probe.isEmpty())
        return text + QStringLiteral(": не число, переменная пропущена");
    if (step.probe != step.formula)
        text += QStringLiteral(" = ") + step.probe;
    if (step.idTab <= 0)
        return text;
    text += QStringLiteral(", таблица %1").arg(step.idTab);
    if (!step.lookup)
        return text + QStringLiteral(" без знака сравнения: переменная пропущена");
    text += QStringLiteral(": %1 %2 граница → ").arg(step.probe, step.usl);
    if (step.noRow)
        return text + QStringLiteral("строки нет, 0");
    if (step.outcome == V::RowNoNumber)
        return text + QStringLiteral("результат строки не число");
    return text + step.value;
}

void CalcTraceLines::condition(const Condition &step)
{
    add(step.depth, conditionText(step));
}

void CalcTraceLines::variableDV(const VariableDV &step)
{
    const QString text = variableText(step);
    if (step.depth == 0 && step.outcome != VariableDV::NotFound)
        m_variables << text;
    add(step.depth, text);
}

void CalcTraceLines::clear()
{
    m_lines.clear();
    m_depths.clear();
    m_variables.clear();
}

// A step comes after the deeper steps it needed: it goes in before them.
void CalcTraceLines::add(int depth, const QString &text)
{
    qsizetype at = m_lines.size();
    while (at > 0 && m_depths.at(at - 1) > depth)
        --at;
    m_lines.insert(at, QString(2 * depth, QLatin1Char(' ')) + text);
    m_depths.insert(at, depth);
}

bool IsExpression(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isOperator(c) || isParenthesis(c) || isLetter(c))
            return true;
    }
    return false;
}

TTextCalc::TTextCalc() = default;

TTextCalc::TTextCalc(LookupTables *tables)
    : m_tables(tables)
{
}

TTextCalc::TTextCalc(const TTextCalc &outer, bool withVarsDV, const ActiveVarDV *active)
    : FVars(outer.FVars)
    , FVarsDV(withVarsDV ? outer.FVarsDV : TVarArrayDV())
    , m_tables(outer.m_tables)
    , m_trace(outer.m_trace)
    , m_separator(outer.m_separator)
    , m_inner(true)
    , m_depth(outer.m_depth + 1)
    , m_active(active)
{
}

TTextCalc::~TTextCalc() = default;

void TTextCalc::SetFormula(const QString &text)
{
    // An inner calculator works with the separator of the calculation it belongs to.
    if (!m_inner)
        m_separator = NumberFormat::decimalSeparator().unicode();
    // Formulas may be typed with either separator, whatever the workstation uses.
    QString formula = text.toLower();
    if (m_separator == u',')
        formula.replace(QLatin1Char('.'), QLatin1Char(','));
    else if (m_separator == u'.')
        formula.replace(QLatin1Char(','), QLatin1Char('.'));
    FTokens.clear();
    FFormula = std::move(formula);
}

void TTextCalc::setNormalizedFormula(QStringView text)
{
    FTokens.clear();
    FFormula = text.toString();
}

int TTextCalc::AddVar(const TVar &var)
{
    FVars.append(var);
    return int(FVars.size());
}

void TTextCalc::SetVars(const TVarArray &vars)
{
    FVars = vars;
}

void TTextCalc::SetVarsDV(const TVarArrayDV &vars)
{
    FVarsDV = vars;
}

QString TTextCalc::Calculate()
{
    if (!m_inner)
        m_separator = NumberFormat::decimalSeparator().unicode();
    Token result;
    if (!evaluate(&result))
        return calcError();
    return QString(reinterpret_cast<const QChar *>(result.text), result.size);
}

bool TTextCalc::evaluate(Token *result)
{
    FTokens.clear();
    m_arena.clear();
    if (m_depth > kMaxNesting)
        return false;
    if (!ResolveConditions() || !Tokenize() || !SubstituteVars())
        return false;
    const int depth = BracketDepth();
    if (depth < 0)
        return false;
    if (depth > 0)
        ReduceBrackets();
    for (const Token &token : FTokens) {
        if (token.size > 0 && isParenthesis(token.text[0]))
            return false;
    }
    *result = CalcFlat(FTokens.data(), qsizetype(FTokens.size()));
    return true;
}

bool TTextCalc::number(const Token &token) const
{
    if (token.kind == Token::Unknown) {
        token.kind = parseCalcNumber(token.view(), m_separator, &token.value) ? Token::Number
                                                                              : Token::NotNumber;
    }
    return token.kind == Token::Number;
}

// Step 1: every "[condition|then|else]" is replaced by the value of the part it chooses.
// The conditions are resolved left to right, each outermost one as a whole (the inner
// calculator resolves what is nested in its parts). After a condition is replaced, everything
// before it has been seen with the nesting counter back at 0, so the scan goes on behind it.
bool TTextCalc::ResolveConditions()
{
    const QStringView formula(FFormula);
    const auto conditionChar = [](QChar ch) {
        return isConditionChar(ch.unicode());
    };
    if (std::none_of(formula.begin(), formula.end(), conditionChar))
        return true;
    // A lone "[", "]" or "|" is no formula at all.
    if (formula.size() == 1)
        return false;

    qsizetype end = formula.size();
    if (isComparison(formula[end - 1].unicode()))
        --end; // a comparison sign at the very end is dropped
    QString resolved;
    qsizetype copied = 0;
    int nesting = 0;
    int bars = 0;
    qsizetype lastSeparator = -1;
    TUslSTR usl;
    QStringView condition;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = formula[i].unicode();
        if (c == u'[') {
            if (++nesting == 1) {
                usl = TUslSTR();
                usl.PosOpen = lastSeparator = i;
                condition = {};
                bars = 0;
            }
        } else if (c == u'|') {
            // A third bar at the same level is no separator: it stays in the else part.
            if (nesting == 1 && bars < 2) {
                const QStringView part = formula.sliced(lastSeparator + 1, i - lastSeparator - 1);
                if (bars++ == 0)
                    condition = part;
                else
                    usl.ThenText = part;
                lastSeparator = i;
            }
        } else if (c == u']') {
            if (--nesting == 0) {
                usl.ElseText = formula.sliced(lastSeparator + 1, i - lastSeparator - 1);
                usl.PosClose = i;
                SplitCondition(condition, usl);
                resolved.append(formula.sliced(copied, usl.PosOpen - copied));
                if (!evaluateCondition(usl, &resolved))
                    return false;
                copied = i + 1;
                lastSeparator = -1;
                bars = 0;
            }
        }
    }
    resolved.append(formula.sliced(copied, end - copied));
    FFormula = std::move(resolved);
    return true;
}

// Evaluates one condition with the plain variables only and appends the chosen value.
bool TTextCalc::evaluateCondition(TUslSTR &usl, QString *resolved)
{
    using Step = CalcTrace::Condition;
    TTextCalc inner(*this, false, nullptr);
    Token value;
    QString leftText, rightText; // for the trace only
    inner.setNormalizedFormula(usl.Left);
    if (!inner.evaluate(&value) || !inner.number(value)) {
        if (m_trace) [[unlikely]]
            traceCondition(usl, Step::LeftNoNumber, {}, {}, false, {});
        return false;
    }
    const double left = value.value;
    if (m_trace) [[unlikely]]
        leftText = textOf(value.view());
    inner.setNormalizedFormula(usl.Right);
    if (!inner.evaluate(&value) || !inner.number(value)) {
        if (m_trace) [[unlikely]]
            traceCondition(usl, Step::RightNoNumber, leftText, {}, false, {});
        return false;
    }
    const double right = value.value;
    if (m_trace) [[unlikely]]
        rightText = textOf(value.view());

    bool holds;
    if (usl.Op == u"<")
        holds = left < right;
    else if (usl.Op == u"=")
        holds = left == right;
    else if (usl.Op == u">")
        holds = left > right;
    else if (usl.Op == u">=")
        holds = left >= right;
    else if (usl.Op == u"<=")
        holds = left <= right;
    else {
        if (m_trace) [[unlikely]]
            traceCondition(usl, Step::UnknownSign, leftText, rightText, false, {});
        return false;
    }

    inner.setNormalizedFormula(holds ? usl.ThenText : usl.ElseText);
    if (!inner.evaluate(&value) || !inner.number(value)) {
        if (m_trace) [[unlikely]]
            traceCondition(usl, Step::PartNoNumber, leftText, rightText, holds, {});
        return false;
    }
    // The value goes back into the formula as text. In exponent notation (5E-5) the next split
    // would read the exponent's minus as an operator, so such values go back in fixed notation.
    const std::u16string_view text = value.view();
    const qsizetype start = resolved->size();
    if (text.find_first_of(u"eE") != std::u16string_view::npos) {
        const std::u16string fixed = formatCalcNumberFixed(value.value, m_separator);
        resolved->append(reinterpret_cast<const QChar *>(fixed.data()), qsizetype(fixed.size()));
    } else {
        resolved->append(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
    }
    if (m_trace) [[unlikely]]
        traceCondition(usl, Step::Taken, leftText, rightText, holds, resolved->sliced(start));
    return true;
}

void TTextCalc::traceCondition(const TUslSTR &usl, CalcTrace::Condition::Outcome outcome,
                               const QString &left, const QString &right, bool holds,
                               const QString &value)
{
    CalcTrace::Condition step;
    step.outcome = outcome;
    step.depth = m_depth;
    step.text
        = QStringView(FFormula).sliced(usl.PosOpen, usl.PosClose - usl.PosOpen + 1).toString();
    step.op = usl.Op.toString();
    step.leftValue = left;
    step.rightValue = right;
    step.holds = holds;
    step.part = (holds ? usl.ThenText : usl.ElseText).toString();
    step.value = value;
    m_trace->condition(step);
}

// Cuts a condition at its first comparison sign outside nested brackets; two signs in a row
// form one operator. Without such a sign all three pieces are empty.
void TTextCalc::SplitCondition(QStringView text, TUslSTR &usl)
{
    int nesting = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'[') {
            ++nesting;
        } else if (c == u']') {
            --nesting;
        } else if (nesting == 0 && isComparison(c)) {
            const qsizetype opSize
                = i + 1 < text.size() && isComparison(text[i + 1].unicode()) ? 2 : 1;
            usl.Left = text.first(i);
            usl.Op = text.sliced(i, opSize);
            usl.Right = text.sliced(i + opSize);
            return;
        }
    }
    usl.Left = usl.Op = usl.Right = QStringView();
}

// Step 2: operators and parentheses are tokens of their own, every run of other characters
// (blanks included) is one token; an operator at the very end is dropped.
bool TTextCalc::Tokenize()
{
    FTokens.clear();
    const char16_t *text = QStringView(FFormula).utf16();
    const qsizetype size = FFormula.size();
    if (size == 0)
        return false;
    if (size == 1) {
        FTokens.push_back({text, 1});
        return true;
    }
    FTokens.reserve(std::size_t(std::min<qsizetype>(size, 32)));
    qsizetype runStart = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        const bool op = isOperator(c);
        if (!op && !isParenthesis(c)) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        if (runStart >= 0)
            FTokens.push_back({text + runStart, i - runStart});
        runStart = -1;
        if (!op || i != size - 1)
            FTokens.push_back({text + i, 1});
    }
    if (runStart >= 0)
        FTokens.push_back({text + runStart, size - runStart});
    return true;
}

// Step 3: names are replaced by values, plain variables first, then extra-condition variables
// (the first of equal name that gives a value wins).
bool TTextCalc::SubstituteVars()
{
    for (Token &token : FTokens) {
        if (token.size == 0 || !isLetter(token.text[0]))
            continue;
        const QStringView name(token.text, token.size);
        bool found = false;
        for (const TVar &var : std::as_const(FVars)) {
            if (var.Name == name) {
                token = copyText(viewOf(var.Value));
                found = true;
                break;
            }
        }
        for (qsizetype k = 0; !found && k < FVarsDV.size(); ++k) {
            if (FVarsDV.at(k).Name != name)
                continue;
            Token value;
            switch (CalcVarDV(k, &value)) {
            case VarDVResult::Error:
                continue;
            case VarDVResult::NotNumber:
                return false;
            case VarDVResult::Number:
                token = value;
                found = true;
                break;
            }
        }
        if (!found) {
            if (m_trace) [[unlikely]] {
                const auto named = [&](const TVarDV &v) {
                    return v.Name == name;
                };
                if (std::none_of(FVarsDV.begin(), FVarsDV.end(), named)) {
                    CalcTrace::VariableDV step;
                    step.outcome = CalcTrace::VariableDV::NotFound;
                    step.depth = m_depth;
                    step.name = name.toString();
                    m_trace->variableDV(step);
                }
            }
            return false;
        }
    }
    return true;
}

// The value of one extra-condition variable: its formula or plain number, mapped through its
// lookup table when it has one.
TTextCalc::VarDVResult TTextCalc::CalcVarDV(qsizetype index, Token *value)
{
    using Step = CalcTrace::VariableDV;
    const TVarDV &var = FVarsDV.at(index);
    // A variable that is being worked out already refers to itself, directly or through others:
    // that reference is cut as if the variable gave no value.
    for (const ActiveVarDV *active = m_active; active; active = active->outer) {
        if (active->index == index) {
            if (m_trace) [[unlikely]]
                return traceVarDV(var, VarDVResult::Error, Step::Cycle, nullptr, nullptr);
            return VarDVResult::Error;
        }
    }
    Token probe;
    if (IsExpression(var.Formula)) {
        const ActiveVarDV active{index, m_active};
        TTextCalc inner(*this, true, &active);
        inner.SetFormula(var.Formula);
        Token result;
        if (!inner.evaluate(&result) || !inner.number(result)) {
            if (m_trace) [[unlikely]]
                return traceVarDV(var, VarDVResult::Error, Step::Unusable, nullptr, nullptr);
            return VarDVResult::Error;
        }
        probe = copyText(result.view());
        probe.value = result.value;
        probe.kind = Token::Number;
    } else {
        // A plain number is taken as it stands, with the workstation's separator only.
        probe = copyText(viewOf(var.Formula));
        if (!number(probe)) {
            if (m_trace) [[unlikely]]
                return traceVarDV(var, VarDVResult::Error, Step::Unusable, nullptr, nullptr);
            return VarDVResult::Error;
        }
    }
    if (var.IdTab <= 0) {
        *value = probe;
        if (m_trace) [[unlikely]]
            return traceVarDV(var, VarDVResult::Number, Step::Value, &probe, value);
        return VarDVResult::Number;
    }
    if (var.Usl.isEmpty()) {
        if (m_trace) [[unlikely]]
            return traceVarDV(var, VarDVResult::Error, Step::Unusable, &probe, nullptr);
        return VarDVResult::Error;
    }
    const std::optional<double> rezult
        = m_tables ? m_tables->firstRezult(var.IdTab, var.Usl, probe.value) : std::nullopt;
    if (!rezult) {
        *value = {kZero, 1, 0.0, Token::Number};
        if (m_trace) [[unlikely]]
            return traceVarDV(var, VarDVResult::Number, Step::Value, &probe, nullptr, true);
        return VarDVResult::Number;
    }
    if (!std::isfinite(*rezult)) {
        if (m_trace) [[unlikely]]
            return traceVarDV(var, VarDVResult::NotNumber, Step::RowNoNumber, &probe, nullptr,
                              true);
        return VarDVResult::NotNumber;
    }
    *value = numberToken(*rezult);
    if (m_trace) [[unlikely]]
        return traceVarDV(var, VarDVResult::Number, Step::Value, &probe, value, true);
    return VarDVResult::Number;
}

// Tells the trace how a variable was worked out; value null with a lookup: no row was found.
TTextCalc::VarDVResult TTextCalc::traceVarDV(const TVarDV &var, VarDVResult result,
                                             CalcTrace::VariableDV::Outcome outcome,
                                             const Token *probe, const Token *value, bool lookup)
{
    CalcTrace::VariableDV step;
    step.outcome = outcome;
    step.depth = m_depth;
    step.name = var.Name;
    step.formula = var.Formula;
    step.idTab = var.IdTab;
    step.usl = var.Usl;
    step.lookup = lookup;
    if (probe)
        step.probe = textOf(probe->view());
    if (value)
        step.value = textOf(value->view());
    else if (lookup && outcome == CalcTrace::VariableDV::Value)
        step.noRow = true;
    m_trace->variableDV(step);
    return result;
}

// Step 4: the greatest nesting of parentheses, or -1 when they do not balance.
int TTextCalc::BracketDepth() const
{
    int level = 0;
    int deepest = 0;
    for (const Token &token : FTokens) {
        if (token.is(u'('))
            deepest = std::max(deepest, ++level);
        else if (token.is(u')'))
            --level;
    }
    return level == 0 ? deepest : -1;
}

// Step 5: every group is replaced by the value of its content, innermost groups first. Each
// ")" that brings the nesting down from 1 or more closes the "(" opened last; its content is
// flat by then. A "(" that the nesting reaches at 0 or below (after a stray ")") is never a
// group and stays, which fails the formula afterwards.
void TTextCalc::ReduceBrackets()
{
    m_work.clear();
    m_openGroups.clear();
    int level = 0;
    for (const Token &token : FTokens) {
        if (token.is(u'(')) {
            ++level;
            m_openGroups.push_back(qsizetype(m_work.size()));
            m_work.push_back(token);
        } else if (token.is(u')') && level >= 1) {
            const qsizetype open = m_openGroups.back();
            m_openGroups.pop_back();
            const Token value
                = CalcFlat(m_work.data() + open + 1, qsizetype(m_work.size()) - open - 1);
            m_work.resize(std::size_t(open));
            m_work.push_back(value);
            --level;
        } else {
            if (token.is(u')'))
                --level;
            m_work.push_back(token);
        }
    }
    FTokens.swap(m_work);
}

// Step 7: the value of a flat token list. "^" first, then "*" and "/", then "+" and "-", each
// left to right. A minus is a sign only for a list of exactly a minus and one operand.
TTextCalc::Token TTextCalc::CalcFlat(const Token *first, qsizetype count)
{
    const Token noNumber{kNoNumber, 3, 0.0, Token::NotNumber};
    if (count == 0)
        return noNumber;
    if (count == 1)
        return first[0];
    if (count == 2) {
        if (!first[0].is(u'-'))
            return first[1];
        const qsizetype size = first[1].size + 1;
        char16_t *text = m_arena.allocate(size);
        text[0] = u'-';
        std::memcpy(text + 1, first[1].text, sizeof(char16_t) * std::size_t(first[1].size));
        return {text, size};
    }

    static constexpr char16_t kPasses[3][2] = {{u'^', u'^'}, {u'*', u'/'}, {u'+', u'-'}};
    m_flat.assign(first, first + count);
    m_pass.reserve(m_flat.size());
    for (const auto &ops : kPasses) {
        m_pass.clear();
        m_pass.push_back(m_flat.front());
        const std::size_t size = m_flat.size();
        for (std::size_t i = 1; i < size; ++i) {
            const Token &token = m_flat[i];
            if (!token.is(ops[0]) && !token.is(ops[1])) {
                m_pass.push_back(token);
                continue;
            }
            if (i + 1 == size)
                return noNumber;
            m_pass.back() = ApplyOperation(m_pass.back(), m_flat[i + 1], token.text[0]);
            ++i;
        }
        m_flat.swap(m_pass);
    }
    return m_flat.front();
}

TTextCalc::Token TTextCalc::ApplyOperation(const Token &left, const Token &right, char16_t op)
{
    const Token error{kErrorText, 5, 0.0, Token::NotNumber};
    if (!number(left) || !number(right))
        return error;
    const double a = left.value;
    const double b = right.value;
    double result = 0;
    switch (op) {
    case u'*':
        result = a * b;
        break;
    case u'+':
        result = a + b;
        break;
    case u'-':
        result = a - b;
        break;
    case u'/':
        if (b == 0)
            return error;
        result = a / b;
        break;
    default:
        result = std::pow(a, b);
        break;
    }
    // A power without a real value (NaN) or a result beyond the range of a double is a failed
    // operation, as a division by zero is.
    if (!std::isfinite(result))
        return error;
    return numberToken(result);
}

TTextCalc::Token TTextCalc::copyText(std::u16string_view text)
{
    char16_t *copy = m_arena.allocate(qsizetype(text.size()));
    std::memcpy(copy, text.data(), sizeof(char16_t) * text.size());
    return {copy, qsizetype(text.size())};
}

TTextCalc::Token TTextCalc::numberToken(double value)
{
    char16_t buffer[kCalcNumberMaxChars];
    double written = 0;
    const int size = formatCalcNumber(value, m_separator, buffer, &written);
    Token token = copyText({buffer, std::size_t(size)});
    token.value = written;
    token.kind = Token::Number;
    return token;
}

} // namespace vorlan
