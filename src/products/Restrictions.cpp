/*
 * Converts size bounds between optional numbers, editor texts and a catalogue summary, stores
 * product and condition-value restrictions and value exclusion pairs through the Connection, and
 * checks an order line against them. Restrictions does the reads and writes. Each save deletes the
 * element's row, inserts a new one only when something is set, and commits a Transaction opened
 * for that save. RestrictionChecker::check reads through a Restrictions built on the same
 * connection and collects violations in this order: product bounds, value bounds, exclusion pairs,
 * then fabric piece width against goods width. overrideText and overrideMessages join and split
 * the accepted messages by line.
 */
#include "products/Restrictions.h"

#include "calc/TextCalc.h"
#include "data/GoodsWidth.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "platform/RowList.h"

#include <QSet>

#include <algorithm>

namespace vorlan {

namespace {

// An unset bound becomes a null QVariant typed as double, so the parameter is bound as NULL rather
// than as 0.
QVariant nullable(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

// A NULL column gives nullopt, so "no bound" survives the read and stays distinct from a bound of
// 0.
std::optional<double> optionalDouble(const Query &q, const char *column)
{
    const QString name = QString::fromLatin1(column);
    if (q.isNull(name))
        return std::nullopt;
    return q.toDouble(name);
}

// The query must already stand on a row. The six bound columns are read by name.
SizeBounds readBounds(const Query &q)
{
    SizeBounds b;
    b.minA = optionalDouble(q, "min_a");
    b.maxA = optionalDouble(q, "max_a");
    b.minB = optionalDouble(q, "min_b");
    b.maxB = optionalDouble(q, "max_b");
    b.minS = optionalDouble(q, "min_s");
    b.maxS = optionalDouble(q, "max_s");
    return b;
}

// The placeholder names must match both INSERT statements below, which share these six parameters.
SqlParams boundParams(const SizeBounds &b)
{
    return {
        {QStringLiteral(":pMinA"), nullable(b.minA)}, {QStringLiteral(":pMaxA"), nullable(b.maxA)},
        {QStringLiteral(":pMinB"), nullable(b.minB)}, {QStringLiteral(":pMaxB"), nullable(b.maxB)},
        {QStringLiteral(":pMinS"), nullable(b.minS)}, {QStringLiteral(":pMaxS"), nullable(b.maxS)}};
}

// Used only for statements without result rows: prepare, bind, execute, finish.
void run(Connection &db, const QString &sql, const SqlParams &params)
{
    Query q = db.query(sql);
    q.bindAll(params);
    q.exec();
    q.finish();
}

SqlParam idParam(const char *name, qint64 value)
{
    return {QString::fromLatin1(name), value};
}

QString number(double v)
{
    return NumberFormat::formatNumber(v);
}

// "от 300 до 2800 мм", "не менее 300 мм", "не более 2800 мм".
QString rangeText(const std::optional<double> &min, const std::optional<double> &max,
                  const QString &unit)
{
    if (min && max)
        return QStringLiteral("от %1 до %2 %3").arg(number(*min), number(*max), unit);
    if (min)
        return QStringLiteral("не менее %1 %2").arg(number(*min), unit);
    // From checkBounds this is reached only with max set, because a violation needs at least one
    // bound.
    return QStringLiteral("не более %1 %2").arg(number(max.value_or(0)), unit);
}

// A value equal to a bound is inside. An unset bound never makes a value outside, e.g. min 300
// with v 300 gives false.
bool outside(double v, const std::optional<double> &min, const std::optional<double> &max)
{
    return (min && v < *min) || (max && v > *max);
}

const QString kMm = QStringLiteral("мм");
const QString kM2 = QStringLiteral("м²");

// The size rules of one set of bounds; `whose` names the owner in the message
// ("изделия «…»", "значения «…» условия «…»").
void checkBounds(const SizeBounds &bounds, const LineFacts &line, const QString &whose,
                 bool ofProduct, QList<RestrictionViolation> &out)
{
    // Holds the product rule and the value rule side by side, so one loop serves both owners. The
    // unit refers to the file-level constant, which outlives the array.
    struct Dimension
    {
        RestrictionViolation::Rule productRule, valueRule;
        const char *what;
        double value;
        bool known;
        std::optional<double> min, max;
        const QString &unit;
    };
    // The area is checked only when both sides are typed, since a 0 side would give area 0 and a
    // false "too small".
    const bool bothKnown = line.a > 0 && line.b > 0;
    const Dimension dims[] = {
        {RestrictionViolation::ProductWidth, RestrictionViolation::ValueWidth, "Ширина", line.a,
         line.a > 0, bounds.minA, bounds.maxA, kMm},
        {RestrictionViolation::ProductHeight, RestrictionViolation::ValueHeight, "Высота", line.b,
         line.b > 0, bounds.minB, bounds.maxB, kMm},
        {RestrictionViolation::ProductArea, RestrictionViolation::ValueArea, "Площадь",
         areaOf(line.a, line.b), bothKnown, bounds.minS, bounds.maxS, kM2},
    };
    for (const Dimension &d : dims) {
        // A size of 0 means "not typed yet" and is skipped rather than reported as too small.
        if (!d.known || !outside(d.value, d.min, d.max))
            continue;
        RestrictionViolation v;
        v.rule = ofProduct ? d.productRule : d.valueRule;
        v.value = d.value;
        v.min = d.min;
        v.max = d.max;
        // For example, width 3000 against max 2800 gives "Ширина 3000 мм изделия «…» вне
        // допустимого диапазона изделия: не более 2800 мм".
        v.message = QStringLiteral("%1 %2 %3 вне допустимого диапазона %4: %5")
                        .arg(QString::fromUtf8(d.what), number(d.value), d.unit, whose,
                             rangeText(d.min, d.max, d.unit));
        out << v;
    }
}

// Empty text means no bound and is not an error. *problem is written without a null check, so the
// caller must pass a real string, as parseBounds does with its local.
std::optional<double> parseBound(const QString &text, const char *what, QString *problem)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double v = 0;
    if (!NumberFormat::parseNumber(t, &v)) {
        *problem = QStringLiteral("%1: \"%2\" - неверное число").arg(QString::fromUtf8(what), t);
        return std::nullopt;
    }
    if (v < 0) {
        *problem = QStringLiteral("%1: граница не может быть отрицательной")
                       .arg(QString::fromUtf8(what));
        return std::nullopt;
    }
    return v;
}

} // namespace

// Millimetres to square metres, e.g. 2000 × 1500 / 1 000 000 = 3.
double areaOf(double a, double b)
{
    return a * b / 1'000'000.0;
}

// Each unset bound becomes an empty text, the form parseBounds reads back as "no bound".
SizeBoundsText boundsText(const SizeBounds &b)
{
    const auto t = [](const std::optional<double> &v) {
        return v ? number(*v) : QString();
    };
    return {t(b.minA), t(b.maxA), t(b.minB), t(b.maxB), t(b.minS), t(b.maxS)};
}

// Each pair parses its min, then its max only if the min was good, then checks their order (min
// equal to max is allowed). The first problem stops the loop, and the message goes out only if
// problem is non-null.
std::optional<SizeBounds> parseBounds(const SizeBoundsText &text, QString *problem)
{
    QString why;
    SizeBounds b;
    struct Pair
    {
        const QString &minText, &maxText;
        const char *name;
        std::optional<double> *min, *max;
    };
    // The pointers aim into b, so the loop fills the result in place.
    const Pair pairs[] = {
        {text.minA, text.maxA, "Ширина", &b.minA, &b.maxA},
        {text.minB, text.maxB, "Высота", &b.minB, &b.maxB},
        {text.minS, text.maxS, "Площадь", &b.minS, &b.maxS},
    };
    for (const Pair &p : pairs) {
        *p.min = parseBound(p.minText, p.name, &why);
        if (why.isEmpty())
            *p.max = parseBound(p.maxText, p.name, &why);
        if (why.isEmpty() && *p.min && *p.max && **p.min > **p.max)
            why = QStringLiteral("%1: наименьшее значение больше наибольшего")
                      .arg(QString::fromUtf8(p.name));
        if (!why.isEmpty()) {
            if (problem)
                *problem = why;
            return std::nullopt;
        }
    }
    return b;
}

QString boundsSummary(const SizeBounds &b)
{
    // Short for a catalogue column: "Ш 400–2400 мм; В ≤ 3000 мм; S ≤ 6 м²".
    QStringList parts;
    const auto part = [&](const char *letter, const std::optional<double> &min,
                          const std::optional<double> &max, const QString &unit) {
        if (!min && !max)
            return;
        // Both bounds give "400–2400", only a min gives "≥ 400", only a max gives "≤ 3000".
        const QString range = min && max ? QStringLiteral("%1–%2").arg(number(*min), number(*max))
                              : min      ? QStringLiteral("≥ %1").arg(number(*min))
                                         : QStringLiteral("≤ %1").arg(number(*max));
        parts << QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(letter), range, unit);
    };
    part("Ш", b.minA, b.maxA, kMm);
    part("В", b.minB, b.maxB, kMm);
    part("S", b.minS, b.maxS, kM2);
    return parts.join(QStringLiteral("; "));
}

// --- Storage ---

Restrictions::Restrictions(Connection &db)
    : m_db(db)
{
}

// With several rows for a product the lowest ID wins. With none, every bound stays unset and the
// formula empty.
ProductRestrictions Restrictions::product(qint64 productId)
{
    ProductRestrictions r;
    Query q = m_db.query(
        QStringLiteral("SELECT min_a, max_a, min_b, max_b, min_s, max_s, f_shir_polotna FROM "
                       "t_PIn1ProductOgr WHERE id_product=:pP ORDER BY ID;"));
    q.bindAll({idParam(":pP", productId)});
    q.exec();
    if (q.next()) {
        r.bounds = readBounds(q);
        r.pieceWidthFormula = q.toText(QStringLiteral("f_shir_polotna"));
    }
    q.finish();
    return r;
}

// Deleting first keeps at most one row per product. Empty restrictions leave no row at all, and
// the formula is stored trimmed.
void Restrictions::saveProduct(qint64 productId, const ProductRestrictions &r)
{
    Transaction tx(m_db);
    forgetProduct(productId);
    if (!r.isEmpty()) {
        SqlParams p = boundParams(r.bounds);
        p << idParam(":pP", productId)
          << SqlParam{QStringLiteral(":pF"), r.pieceWidthFormula.trimmed()};
        run(m_db,
            QStringLiteral("INSERT INTO t_PIn1ProductOgr (id_product, min_a, max_a, min_b, max_b, "
                           "min_s, max_s, f_shir_polotna) VALUES (:pP, :pMinA, :pMaxA, :pMinB, "
                           ":pMaxB, :pMinS, :pMaxS, :pF);"),
            p);
    }
    tx.commit();
}

// Same reading rule as product(): the lowest ID row, or all bounds unset when there is none.
SizeBounds Restrictions::value(qint64 valueId)
{
    SizeBounds b;
    Query q = m_db.query(QStringLiteral("SELECT min_a, max_a, min_b, max_b, min_s, max_s FROM "
                                        "t_PIn1DUZnachOgr WHERE id_du_znach=:pV ORDER BY ID;"));
    q.bindAll({idParam(":pV", valueId)});
    q.exec();
    if (q.next())
        b = readBounds(q);
    q.finish();
    return b;
}

// Delete then insert, so a value has at most one bounds row and none when its bounds are empty.
void Restrictions::saveValue(qint64 valueId, const SizeBounds &bounds)
{
    Transaction tx(m_db);
    run(m_db, QStringLiteral("DELETE FROM t_PIn1DUZnachOgr WHERE id_du_znach=:pV;"),
        {idParam(":pV", valueId)});
    if (!bounds.isEmpty()) {
        SqlParams p = boundParams(bounds);
        p << idParam(":pV", valueId);
        run(m_db,
            QStringLiteral("INSERT INTO t_PIn1DUZnachOgr (id_du_znach, min_a, max_a, min_b, "
                           "max_b, min_s, max_s) VALUES (:pV, :pMinA, :pMaxA, :pMinB, :pMaxB, "
                           ":pMinS, :pMaxS);"),
            p);
    }
    tx.commit();
}

// A pair is stored once, on either value. The CASE returns the other side whichever column
// matched. Each placeholder has its own name, so the same id is bound three times. Repeats are
// dropped and row ID order is kept.
QList<qint64> Restrictions::excludedValues(qint64 valueId)
{
    QList<qint64> out;
    Query q = m_db.query(QStringLiteral(
        "SELECT CASE WHEN id_du_znach=:pV1 THEN id_du_znach_iskl ELSE id_du_znach END FROM "
        "t_PIn1DUZnachIskl WHERE ((id_du_znach=:pV2) OR (id_du_znach_iskl=:pV3)) ORDER BY ID;"));
    q.bindAll({idParam(":pV1", valueId), idParam(":pV2", valueId), idParam(":pV3", valueId)});
    q.exec();
    while (q.next()) {
        const qint64 other = q.toInt(0);
        if (!out.contains(other))
            out << other;
    }
    q.finish();
    return out;
}

// Ids below 1 and a value paired with itself are ignored. Deleting the pair in both directions
// before the single insert means toggling never leaves two rows for one pair.
void Restrictions::setExcluded(qint64 valueId, qint64 otherValueId, bool excluded)
{
    if (valueId < 1 || otherValueId < 1 || valueId == otherValueId)
        return;
    Transaction tx(m_db);
    // One pair, whichever way it was entered.
    run(m_db,
        QStringLiteral("DELETE FROM t_PIn1DUZnachIskl WHERE (((id_du_znach=:pV1) AND "
                       "(id_du_znach_iskl=:pO1)) OR ((id_du_znach=:pO2) AND "
                       "(id_du_znach_iskl=:pV2)));"),
        {idParam(":pV1", valueId), idParam(":pO1", otherValueId), idParam(":pO2", otherValueId),
         idParam(":pV2", valueId)});
    if (excluded)
        run(m_db,
            QStringLiteral("INSERT INTO t_PIn1DUZnachIskl (id_du_znach, id_du_znach_iskl) VALUES "
                           "(:pV, :pO);"),
            {idParam(":pV", valueId), idParam(":pO", otherValueId)});
    tx.commit();
}

// Delegates to the free function of the same name on this connection.
std::optional<double> Restrictions::goodsMaxWidth(qint64 goodsId)
{
    return vorlan::goodsMaxWidth(m_db, goodsId);
}

void Restrictions::saveGoodsMaxWidth(qint64 goodsId, std::optional<double> width)
{
    vorlan::saveGoodsMaxWidth(m_db, goodsId, width);
}

// Opens no transaction of its own.
void Restrictions::forgetProduct(qint64 productId)
{
    run(m_db, QStringLiteral("DELETE FROM t_PIn1ProductOgr WHERE id_product=:pP;"),
        {idParam(":pP", productId)});
}

// Removes the value's bounds and every exclusion pair naming it on either side.
void Restrictions::forgetValue(qint64 valueId)
{
    run(m_db, QStringLiteral("DELETE FROM t_PIn1DUZnachOgr WHERE id_du_znach=:pV;"),
        {idParam(":pV", valueId)});
    run(m_db,
        QStringLiteral("DELETE FROM t_PIn1DUZnachIskl WHERE ((id_du_znach=:pV1) OR "
                       "(id_du_znach_iskl=:pV2));"),
        {idParam(":pV1", valueId), idParam(":pV2", valueId)});
}

// --- The check of a line ---

RestrictionChecker::RestrictionChecker(Connection &db)
    : m_db(db)
{
}

QList<RestrictionViolation> RestrictionChecker::check(const LineFacts &line)
{
    QList<RestrictionViolation> out;
    Restrictions store(m_db);

    // The product's own bounds.
    QString productName;
    {
        // The product name is used only in messages and stays empty if the product row is missing.
        Query q = m_db.query(QStringLiteral("SELECT name FROM t_PIn1Product WHERE ID=:pP;"));
        q.bindAll({idParam(":pP", line.productId)});
        q.exec();
        if (q.next())
            productName = q.toText(0);
        q.finish();
    }
    const ProductRestrictions product = store.product(line.productId);
    const QString ofProduct = QStringLiteral("изделия «%1»").arg(productName);
    checkBounds(product.bounds, line, ofProduct, true, out);

    // The bounds of each chosen value, then the pairs among them that exclude each other.
    struct Value
    {
        qint64 id;
        QString text; // «значение» условия «условие»
    };
    QList<Value> values;
    // Ids below 1 and repeats are skipped. A value whose row is not found is dropped, so it gets
    // neither a bounds check nor an exclusion check.
    for (const qint64 v : line.values) {
        if (v < 1 || std::any_of(values.cbegin(), values.cend(), [v](const Value &x) {
                return x.id == v;
            }))
            continue;
        Query q = m_db.query(
            QStringLiteral("SELECT T1.NameZnachDU, T2.NameDu FROM t_PIn1DUZnach T1 LEFT JOIN "
                           "t_PIn1DUName T2 ON (T1.id_DU=T2.ID) WHERE T1.ID=:pV;"));
        q.bindAll({idParam(":pV", v)});
        q.exec();
        if (q.next())
            values << Value{v, QStringLiteral("«%1» условия «%2»").arg(q.toText(0), q.toText(1))};
        q.finish();
    }
    for (const Value &v : values)
        checkBounds(store.value(v.id), line, QStringLiteral("для значения ") + v.text, false, out);
    // Each pair i < j is looked at once. Since excludedValues already covers both stored
    // directions, looking for j in i's list is enough.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QList<qint64> excluded = store.excludedValues(values[i].id);
        for (qsizetype j = i + 1; j < values.size(); ++j) {
            if (!excluded.contains(values[j].id))
                continue;
            RestrictionViolation x;
            x.rule = RestrictionViolation::Exclusion;
            x.message = QStringLiteral("Значение %1 несовместимо со значением %2")
                            .arg(values[i].text, values[j].text);
            out << x;
        }
    }

    // The fabric piece against the usable width of each material that has one.
    if (line.a <= 0 || line.b <= 0)
        return out;
    const QString formula = product.pieceWidthFormula.trimmed();
    if (formula.isEmpty())
        return out;
    QSet<qint64> seen;
    std::optional<double> piece;
    QString answer;
    bool evaluated = false;
    // Each distinct goods is checked once, and goods without a usable width are skipped. The
    // formula is calculated only when the first goods with a width is met, and only once.
    for (const qint64 g : line.goods) {
        if (seen.contains(g))
            continue;
        seen.insert(g);
        const std::optional<double> maxWidth = store.goodsMaxWidth(g);
        if (!maxWidth)
            continue;
        if (!evaluated) {
            evaluated = true;
            TTextCalc calc;
            calc.SetFormula(formula);
            // The values are passed as formatted text. s is a × b in square millimetres, e.g. 1200
            // and 2500 give 3000000.
            calc.SetVars({{QStringLiteral("a"), number(line.a)},
                          {QStringLiteral("b"), number(line.b)},
                          {QStringLiteral("s"), number(line.a * line.b)}});
            answer = calc.Calculate();
            double v = 0;
            // A result that is not a number leaves piece unset, so every goods with a width gets
            // PieceWidthUnknown.
            if (NumberFormat::parseNumber(answer, &v))
                piece = v;
        }
        QString goodsName;
        {
            Query q = m_db.query(QStringLiteral("SELECT name FROM tTovar WHERE ID=:pG;"));
            q.bindAll({idParam(":pG", g)});
            q.exec();
            if (q.next())
                goodsName = q.toText(0);
            q.finish();
        }
        RestrictionViolation x;
        x.max = maxWidth;
        // An empty calculator answer is shown as "Ошибка!" in the message.
        if (!piece) {
            x.rule = RestrictionViolation::PieceWidthUnknown;
            x.message = QStringLiteral("Формула ширины полотна «%1» изделия «%2» не дает числа "
                                       "(%3): ширину рулона материала «%4» (%5 мм) проверить "
                                       "нельзя")
                            .arg(formula, productName,
                                 answer.isEmpty() ? QStringLiteral("Ошибка!") : answer, goodsName,
                                 number(*maxWidth));
            out << x;
            continue;
        }
        // A piece exactly as wide as the roll is allowed.
        if (*piece <= *maxWidth)
            continue;
        x.rule = RestrictionViolation::PieceWidth;
        x.value = *piece;
        x.message = QStringLiteral("Ширина полотна %1 мм (формула «%2» изделия «%3») больше "
                                   "ширины рулона материала «%4»: не более %5 мм")
                        .arg(number(*piece), formula, productName, goodsName, number(*maxWidth));
        out << x;
    }
    return out;
}

// Joins the messages one per line. overrideMessages splits them back, dropping empty lines, so a
// message keeps its identity only while it has no line break of its own.
QString overrideText(const QList<RestrictionViolation> &violations)
{
    QStringList lines;
    for (const RestrictionViolation &v : violations)
        lines << v.message;
    return lines.join(QLatin1Char('\n'));
}

QStringList overrideMessages(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace vorlan
