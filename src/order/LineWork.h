#pragma once

// The stages of one line's calculation, used by LineCalculation: the line read, its material
// rows worked out in memory, then written (LineRowsWriter.h) and priced (LinePrice.h).

#include "order/LineCalculation.h"

#include "calc/Composition.h"

#include <QHash>

#include <optional>
#include <vector>

namespace vorlan {

class Connection;
class DataServices;

namespace linecalc {

constexpr int kCalculated = 0;
constexpr int kFromScheme = 1;

// The line with its product's price rules (productFound false: the product is missing).
struct LineRow
{
    qint64 productId = 0;
    double width = 0, height = 0, quantity = 0;
    qint64 schemeId = 0;
    int flAuto = 0;
    QString name;
    bool productFound = false;
    QString z1, z2, cena, fCena;
    int usl = -1;
    int roundCena = 0;
};

std::optional<LineRow> readLine(Connection &db, qint64 lineId);

// A material row of the line as the calculation leaves it: one it writes (id 0) or one that
// stays (a scheme row not rebuilt, the user's own row).
struct MaterialRow
{
    qint64 id = 0;
    qint64 goods = 0;
    double kolvo = 0;
    std::optional<int> typeCalc;       // none: a row older than the column (never replaced)
    bool dropped = false;              // a replacement row dropped it
    std::optional<double> cena, summa; // what a staying row holds
    double price = 0;
    double newSumma = 0;

    bool replaceable() const { return typeCalc && *typeCalc <= kFromScheme; }

    static MaterialRow written(qint64 goods, double kolvo, int typeCalc)
    {
        MaterialRow row;
        row.goods = goods;
        row.kolvo = kolvo;
        row.typeCalc = typeCalc;
        return row;
    }
};

// One replacement row of the line as it was applied: the rows it changed, and whether rows that
// stay were among them (they are changed by a statement of their own).
struct AppliedReplacement
{
    qint64 oldGoods = 0;
    qint64 newGoods = 0; // 0: the material is dropped
    int rowsChanged = 0;
    bool stayingChanged = false;
};

// The price rules of the line's scheme.
struct SchemePriceRules
{
    bool byScheme = false;
    qint64 priceType = 0, markupTable = 0;
    QString extraFormula;
    double coefficient = 1.0;
    int rounding = -2;
    QString refusal; // priced by the markup table: why it cannot be (the table is missing)
};

// A line worked out in memory, nothing written yet: what the calculation will write, and what
// its explanation and the restriction check read of it.
struct LineWork
{
    LineCalcOutcome::Status status = LineCalcOutcome::Skipped;
    std::optional<LineRow> line;
    TVarArrayDV varsDV;
    CompositionRows composition;
    CompositionResult result;
    std::vector<CalcTraceLines> traces; // per composition row, when traced
    bool schemeRebuilt = false;
    QList<MaterialRow> fresh;   // the rows written, in their order (dropped ones removed)
    QList<MaterialRow> staying; // the rows that stay, by ID
    QList<AppliedReplacement> replacements;
    SchemePriceRules scheme;
    bool priced = false; // the rows' prices are looked up (not for a quantity of 0)
    // A line of quantity 0 whose composition has a quantity that is no number: the message the
    // line would fail with (any other line throws it); its goods are unknown.
    QString notANumber;

    // The goods of the line's rows after the calculation, in the order of their IDs: the rows
    // that stay, then the rows written.
    QList<qint64> goods() const;
    // The goods of the rows the calculation makes, calculated and scheme rows, as the line keeps
    // them for its restriction marks (the user's own rows are read with the order).
    QList<qint64> calculatedGoods() const;
};

// What stays the same for every line one command over an order calculates, inside its one
// transaction: the price of each goods item (the order's price type on its date) and the
// composition of each product, each read once.
struct LineCalcCache
{
    QHash<qint64, double> prices;
    QHash<qint64, CompositionRows> compositions;
};

// What the materials stage needs to be told besides the input: a size typed but not written,
// and whether the calculator's way is traced for an explanation.
struct LineWorkOptions
{
    std::optional<double> width, height;
    std::optional<double> quantity; // the restriction check works out a line of 0 for one item
    bool traced = false;
    bool priceRows = true; // false: the goods alone are wanted, the line is not written
    LineCalcCache *cache = nullptr;
};

// Reads the line and works out its material rows and their prices, writing nothing. A
// composition quantity that is no number throws LineCalcError.
LineWork workOutLine(DataServices &services, const LineCalcInput &input,
                     const LineWorkOptions &options, bool setWise);

// The goods lists kept with a line (ogr_tovar): decimal IDs, comma-separated.
QString goodsListText(const QList<qint64> &goods);
QList<qint64> goodsListOf(const QString &text);

} // namespace linecalc
} // namespace vorlan
