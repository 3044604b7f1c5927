#pragma once

#include "calc/TextArena.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string_view>
#include <vector>

namespace vorlan {

class LookupTables;

// A plain variable: its value is used exactly as given, a number in the workstation's format.
struct TVar
{
    QString Name;
    QString Value;
};
using TVarArray = QList<TVar>;

// A variable of an extra condition: a formula or plain number, optionally mapped through the
// lookup table IdTab (0 or less: none) with the comparison sign Usl ("<", ">", "=", "<=", ">="
// or empty).
struct TVarDV
{
    QString Name;
    QString Formula;
    QString Usl;
    qint32 IdTab = 0;
};
using TVarArrayDV = QList<TVarDV>;

// The pieces of one bracketed condition "[left op right|then|else]" while it is resolved.
// The texts are slices of the formula; the positions are those of "[" and "]" in it.
struct TUslSTR
{
    QStringView Left;
    QStringView Op;
    QStringView Right;
    QStringView ThenText;
    QStringView ElseText;
    qsizetype PosOpen = -1;
    qsizetype PosClose = -1;
};

// The way a calculation went, told step by step while a trace is set (TTextCalc::SetTrace):
// every bracketed condition with the values it compared and the part it took, every
// extra-condition variable with its value and the lookup it read. The steps of an inner
// calculation (the sides and parts of a condition, the formula of a variable) are told before
// the step they belong to, one depth deeper.
class CalcTrace
{
public:
    struct Condition
    {
        enum Outcome { Taken, LeftNoNumber, RightNoNumber, UnknownSign, PartNoNumber };
        Outcome outcome = Taken;
        int depth = 0;
        QString text;                  // the whole "[...]" as it stood in the formula
        QString op;                    // the comparison sign
        QString leftValue, rightValue; // the values compared (empty when not worked out)
        bool holds = false;
        QString part;  // the part taken
        QString value; // its value (empty when it gave no number)
    };
    struct VariableDV
    {
        enum Outcome {
            Value,       // a value: the number, or the lookup row's result, or 0 without row
            Unusable,    // "Error": the next variable of that name is tried
            Cycle,       // the variable refers to itself: cut as unusable
            RowNoNumber, // the lookup row's result is no number: the formula fails
            NotFound,    // no variable of any kind has the name: the formula fails
        };
        Outcome outcome = Value;
        int depth = 0;
        QString name;
        QString formula;
        QString probe; // the formula's value (empty when it gave none)
        qint32 idTab = 0;
        QString usl;
        bool lookup = false; // the table was searched
        bool noRow = false;  // the search found no row
        QString value;       // the variable's value
    };

    virtual ~CalcTrace();
    virtual void condition(const Condition &step) = 0;
    virtual void variableDV(const VariableDV &step) = 0;
};

// A trace as lines of text, one step a line, each step before the steps it needed and indented
// by their depth.
class CalcTraceLines : public CalcTrace
{
public:
    void condition(const Condition &step) override;
    void variableDV(const VariableDV &step) override;

    const QStringList &lines() const { return m_lines; }
    // The variables the formula itself read (not those read on their behalf), as in lines().
    const QStringList &variables() const { return m_variables; }
    void clear();

    static QString conditionText(const Condition &step);
    static QString variableText(const VariableDV &step);

private:
    void add(int depth, const QString &text);

    QStringList m_lines;
    QList<int> m_depths;
    QStringList m_variables;
};

// True when the text holds an operator, a parenthesis or a letter a to z, that is, when it
// needs the calculator rather than a plain number conversion.
bool IsExpression(QStringView text);

// The calculator of text formulas: arithmetic on number texts with variables, bracketed
// conditions and variables of extra conditions. Every intermediate result is written back as a
// text of at most 15 significant digits. Bad formulas raise nothing: the result text says it
// ("Ошибка!" for a formula that cannot be evaluated, "error" for a failed operation). Only a
// database error of a lookup reaches the caller.
class TTextCalc
{
public:
    TTextCalc();
    // Extra-condition variables with a lookup table read it through tables; without tables
    // (nullptr) every lookup finds no row.
    explicit TTextCalc(LookupTables *tables);
    ~TTextCalc();
    TTextCalc(const TTextCalc &) = delete;
    TTextCalc &operator=(const TTextCalc &) = delete;

    void SetFormula(const QString &text);
    int AddVar(const TVar &var);
    void SetVars(const TVarArray &vars);
    void SetVarsDV(const TVarArrayDV &vars);
    void SetLookupTables(LookupTables *tables) { m_tables = tables; }
    // Tells every step of the following calculations to trace; nullptr (the default) for none.
    void SetTrace(CalcTrace *trace) { m_trace = trace; }
    QString Calculate();

    QString formula() const { return FFormula; }

private:
    // A token: a slice of FFormula, of m_arena or of a constant text. Whether it reads as a
    // number is worked out once and kept.
    struct Token
    {
        enum Kind : unsigned char { Unknown, Number, NotNumber };
        const char16_t *text = nullptr;
        qsizetype size = 0;
        mutable double value = 0;
        mutable Kind kind = Unknown;

        std::u16string_view view() const { return {text, std::size_t(size)}; }
        bool is(char16_t c) const { return size == 1 && text[0] == c; }
    };
    // Extra-condition variables being worked out, innermost first, to cut cycles.
    struct ActiveVarDV
    {
        qsizetype index;
        const ActiveVarDV *outer;
    };
    enum class VarDVResult { Error, NotNumber, Number };

    TTextCalc(const TTextCalc &outer, bool withVarsDV, const ActiveVarDV *active);

    void setNormalizedFormula(QStringView text);
    bool evaluate(Token *result);
    bool number(const Token &token) const;

    bool ResolveConditions();
    bool evaluateCondition(TUslSTR &usl, QString *resolved);
    static void SplitCondition(QStringView text, TUslSTR &usl);
    bool Tokenize();
    bool SubstituteVars();
    VarDVResult CalcVarDV(qsizetype index, Token *value);
    void traceCondition(const TUslSTR &usl, CalcTrace::Condition::Outcome outcome,
                        const QString &left, const QString &right, bool holds,
                        const QString &value);
    VarDVResult traceVarDV(const TVarDV &var, VarDVResult result,
                           CalcTrace::VariableDV::Outcome outcome, const Token *probe,
                           const Token *value, bool lookup = false);
    int BracketDepth() const;
    void ReduceBrackets();
    Token CalcFlat(const Token *first, qsizetype count);
    Token ApplyOperation(const Token &left, const Token &right, char16_t op);

    Token copyText(std::u16string_view text);
    Token numberToken(double value);

    std::vector<Token> FTokens;
    QString FFormula;
    TVarArray FVars;
    TVarArrayDV FVarsDV;

    LookupTables *m_tables = nullptr;
    CalcTrace *m_trace = nullptr;
    char16_t m_separator = u'.';
    bool m_inner = false;
    int m_depth = 0;
    const ActiveVarDV *m_active = nullptr;
    TextArena m_arena;
    std::vector<Token> m_work;
    std::vector<Token> m_flat;
    std::vector<Token> m_pass;
    std::vector<qsizetype> m_openGroups;
};

} // namespace vorlan
