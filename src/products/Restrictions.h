#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorlan {

class Connection;

// Bounds of an order line's size: width a and height b in millimetres, area in square metres
// (a × b / 1 000 000). A bound that is not set does not restrict; a value equal to a bound is
// allowed.
struct SizeBounds
{
    std::optional<double> minA, maxA;
    std::optional<double> minB, maxB;
    std::optional<double> minS, maxS;

    bool isEmpty() const { return !minA && !maxA && !minB && !maxB && !minS && !maxS; }
    bool operator==(const SizeBounds &) const = default;
};

// A line's area in square metres from its width and height in millimetres.
double areaOf(double a, double b);

// The bounds as the editors show them: each bound a text, empty for none.
struct SizeBoundsText
{
    QString minA, maxA, minB, maxB, minS, maxS;
};
SizeBoundsText boundsText(const SizeBounds &bounds);
// Reads the texts (either decimal separator); the message for the first text that is no
// number, a negative bound, or a lower bound above its upper one, and nothing is taken then.
std::optional<SizeBounds> parseBounds(const SizeBoundsText &text, QString *problem);
// A short summary for the catalogue ("Ш 400–2400 мм; S ≤ 6 м²"): empty without bounds.
QString boundsSummary(const SizeBounds &bounds);

// The restrictions of a product: its size bounds and the formula of the width of the fabric
// piece it cuts (in a and b, for example a+100), checked against the usable width of the
// goods it consumes. An empty formula checks no usable width.
struct ProductRestrictions
{
    SizeBounds bounds;
    QString pieceWidthFormula;
    bool isEmpty() const { return bounds.isEmpty() && pieceWidthFormula.trimmed().isEmpty(); }
};

// The restrictions kept in the catalogue (module tables t_PIn1ProductOgr, t_PIn1DUZnachOgr,
// t_PIn1DUZnachIskl and t_PIn1TovarOgr): read and written here, one row per element, no row
// for an element without restrictions. Writes run in the caller's transaction.
class Restrictions
{
public:
    explicit Restrictions(Connection &db);

    ProductRestrictions product(qint64 productId);
    void saveProduct(qint64 productId, const ProductRestrictions &restrictions);

    SizeBounds value(qint64 valueId);
    void saveValue(qint64 valueId, const SizeBounds &bounds);
    // The values a value excludes, whichever of the two the pair was entered on.
    QList<qint64> excludedValues(qint64 valueId);
    // Makes the two values exclude each other, or lets them go together again.
    void setExcluded(qint64 valueId, qint64 otherValueId, bool excluded);

    // The usable width of a goods item (data/GoodsWidth.h).
    std::optional<double> goodsMaxWidth(qint64 goodsId);
    void saveGoodsMaxWidth(qint64 goodsId, std::optional<double> width);

    // The restrictions of an element that is deleted go with it.
    void forgetProduct(qint64 productId);
    void forgetValue(qint64 valueId);

private:
    Connection &m_db;
};

// One rule an order line breaks.
struct RestrictionViolation
{
    enum Rule {
        ProductWidth,
        ProductHeight,
        ProductArea,
        ValueWidth,
        ValueHeight,
        ValueArea,
        Exclusion,         // two chosen values exclude each other
        PieceWidth,        // the fabric piece is wider than a material's usable width
        PieceWidthUnknown, // the piece width formula gives no number
    };
    Rule rule = ProductWidth;
    double value = 0; // the line's value the rule was checked with
    std::optional<double> min, max;
    QString message; // the text shown, naming the rule, the value and the allowed range
};

// What the check of an order line needs: the product, the size, the chosen condition values
// and the goods of the line's material rows.
struct LineFacts
{
    qint64 productId = 0;
    double a = 0, b = 0;
    QList<qint64> values;
    QList<qint64> goods;
};

// Checks an order line against the restrictions of its product, of its chosen values and of
// the goods it consumes. A size still to be typed (0) is not checked: the width bounds need a
// width, the height bounds a height, the area and the piece width both.
class RestrictionChecker
{
public:
    explicit RestrictionChecker(Connection &db);
    QList<RestrictionViolation> check(const LineFacts &line);

private:
    Connection &m_db;
};

// The override text kept on a line: the messages of the violations accepted, one a line.
QString overrideText(const QList<RestrictionViolation> &violations);
QStringList overrideMessages(const QString &text);

} // namespace vorlan
