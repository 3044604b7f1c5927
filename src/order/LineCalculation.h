#pragma once

#include "calc/TextCalc.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>

namespace vorlan {

class DataServices;

// What one calculation of an order line is given: the order, its price type and date, the
// line, and whether the line's scheme rows are to be rebuilt.
struct LineCalcInput
{
    qint64 orderId = 0;
    qint64 lineId = 0;
    qint64 priceTypeId = 0;
    QDateTime date;
    bool schemeMarked = false;
};

// The input of the calculation of one line of an order of that price type and date.
inline LineCalcInput lineCalcInput(qint64 orderId, qint64 lineId, qint64 priceTypeId,
                                   const QDateTime &date, bool schemeMarked)
{
    return {orderId, lineId, priceTypeId, date, schemeMarked};
}

// How a line's calculation went, told back as the calculation saw it: the explanation of a
// line is this record, filled by the same run that writes the rows.
struct LineExplanation
{
    struct Variable
    {
        QString name;
        QString value;
    };
    // One composition row: its quantity text, what the calculator was given and answered.
    struct CompositionStep
    {
        int numPP = 0;
        qint64 goodsId = 0;
        QString goodsName;
        QString kolvoSTR;
        bool formula = false;
        QList<Variable> variables; // in the order given, letters of earlier rows included
        QString answer;            // the calculator's answer to a formula
        bool failed = false;       // the answer is no number and counts as 0
        QString tochnost;          // the rounding digit, empty for none
        double perItem = 0;        // the quantity per item after rounding
        double quantity = 0;       // per item times the line's quantity; 0 writes no row
        QString letter;            // the letter it defined
        QStringList trace;         // the calculator's way: conditions taken, lookups read
    };
    // One material row of the line after the calculation, priced.
    struct MaterialStep
    {
        qint64 rowId = 0;
        int typeCalc = 0;
        qint64 goodsId = 0;
        QString goodsName;
        qint64 replacedGoodsId = 0; // the goods item a replacement row swapped out, 0 for none
        QString replacedGoodsName;
        double kolvo = 0;
        double price = 0;
        QDateTime priceDate; // the date of the price found, invalid when none
        double summa = 0;
    };
    struct Replacement
    {
        qint64 oldGoodsId = 0;
        qint64 newGoodsId = 0; // 0: the material is dropped
        int rowsChanged = 0;
    };

    qint64 lineId = 0;
    qint64 productId = 0;
    QString lineName;
    double width = 0, height = 0, quantity = 0;
    qint64 schemeId = 0;
    QString skipped; // why nothing was calculated, empty when the line was calculated
    QList<Variable> conditionVariables; // the extra-condition variables: name = formula
    QStringList conditionTrace;         // how the condition variables were worked out
    QList<CompositionStep> composition;
    bool schemeRowsRebuilt = false;
    QList<Replacement> replacements;
    QList<MaterialStep> materials;
    qint64 priceTypeId = 0;

    // The item price: the rule that gave it and the values on the way.
    QString priceRule;
    QStringList priceSteps;
    double itemPrice = 0;
    double lineSum = 0;
};

// The outcome of one line's calculation, for the window's follow-up (totals, the scheme list,
// the unsaved marker, messages).
struct LineCalcOutcome
{
    enum Status {
        Skipped,       // nothing to calculate: no such line, or a manual one
        ZeroQuantity,  // the quantity is 0: the line's rows were cleared (when it had any)
        NoComposition, // the product has no composition: its calculated rows are gone
        Calculated,
    };
    Status status = Skipped;
    bool hadRows = false; // zero quantity: the line had rows before
    bool schemeRowsRebuilt = false;
    QString lineName; // the line's shown name
};

// A value the calculation cannot take (a quantity text that is no number, a price that is no
// number): the command rolls the line back and says which.
class LineCalcError : public std::runtime_error
{
public:
    explicit LineCalcError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

namespace linecalc {
struct LineWork;
struct LineWorkOptions;
struct LineCalcCache;
} // namespace linecalc

// Works out one order line: its calculated rows from the product's composition, its scheme
// rows while marked, the replacement rows, every row's price, and the price and sum of the
// line. Runs inside the caller's transaction. A value that cannot be taken throws
// LineCalcError and leaves nothing of the line written (it is found before the first write,
// or the writes have a savepoint of their own); a database failure throws DbError and the
// caller's transaction must be rolled back.
//
// In stages (LineWork.h, LinePrice.h, LineRowsWriter.h): the line is read and its rows are
// worked out in memory, writing nothing; then they are written, a row inserted with its goods
// item after the replacements and with its price (looked up once per goods item), the rows that
// stay getting the replacements and the new price by statements; then the item price is worked
// out and the line written, with the goods its restriction marks read. The explanation is told
// from what the stages found.
class LineCalculation
{
public:
    explicit LineCalculation(DataServices &services, LineExplanation *explanation = nullptr);
    LineCalcOutcome run(const LineCalcInput &input);

    // The line worked out in memory, nothing written: a size typed may be given in place of the
    // stored one. Throws LineCalcError as run does.
    linecalc::LineWork workOut(const LineCalcInput &input,
                               const linecalc::LineWorkOptions &options);
    // Writes a line worked out by workOut (with the size typed, when given) as run would.
    LineCalcOutcome write(const LineCalcInput &input, const linecalc::LineWork &work,
                          const linecalc::LineWorkOptions &options);

    // Prices and compositions read once for all the lines of one command (its transaction).
    void setCache(linecalc::LineCalcCache *cache) { m_cache = cache; }

    // The set-wise statements (PostgreSQL only, the default there) or a statement per row.
    void setSetWise(bool setWise) { m_setWise = setWise; }
    bool setWise() const { return m_setWise; }

private:
    bool setWiseHere() const;

    DataServices &m_services;
    LineExplanation *m_explain;
    linecalc::LineCalcCache *m_cache = nullptr;
    bool m_setWise;
};

} // namespace vorlan
