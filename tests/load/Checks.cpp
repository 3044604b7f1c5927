/*
 * Reads back what the load desks stored and judges it against what they reported, using read-only
 * queries. The row helpers turn numbers into fixed four-decimal text, so stored values can be
 * compared exactly as strings. newLines and newMaterials gather the lines and material rows of
 * every order whose ID is above a given ID, such as the result of maxOrderId. Each check collects
 * problems in a Faults object and returns a Verdict: a failure carrying the fault text, or a pass
 * with a summary. editCounters, orderState and materialOfEveryLine take snapshots that callers
 * compare across a run.
 */
#include "Checks.h"

#include "DeskWork.h"

#include "platform/NumberFormat.h"
#include "platform/RowList.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vorlan::load {

namespace {

// Fixed four-decimal text makes equal amounts compare equal as strings, e.g. 1.5 becomes "1.5000";
// a value that does not convert reads as "0.0000".
QString fixed(const QVariant &v)
{
    return QString::number(v.toDouble(), 'f', 4);
}

// Binds the single :pID parameter that the "ID above" queries below use.
SqlParams above(qint64 id)
{
    return {{QStringLiteral(":pID"), id}};
}

// Joins IDs for an IN list, e.g. {3, 7} gives "3,7"; an empty list gives an empty string, which
// editCounters never sends.
QString idList(const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

// At most a few examples of what went wrong, so that a failure reads in one line.
class Faults
{
public:
    // Every fault is counted, but only the first three texts are kept as examples.
    void add(const QString &text)
    {
        if (m_count++ < 3)
            m_examples << text;
    }
    bool none() const { return m_count == 0; }
    // With five faults this gives the three kept examples followed by "; and 2 more".
    QString text() const
    {
        QString t = m_examples.join(QStringLiteral("; "));
        if (m_count > m_examples.size())
            t += QStringLiteral("; and %1 more").arg(m_count - m_examples.size());
        return t;
    }

private:
    int m_count = 0;
    QStringList m_examples;
};

// One stored order line, flattened to text. `inputs` is the key under which lines typed alike are
// grouped, and `price` is part of what such lines must share.
struct LineRow
{
    qint64 order = 0;
    qint64 id = 0;
    QString inputs; // product, width, height, quantity
    QString price;  // price and sum
    double summa = 0;
    // True only when width, height and quantity are all above zero.
    bool typed = false;
};

// The rows are ordered by line ID, so in checkAlikeAndTotals the first line of each kind is the
// one with the lowest ID.
QList<LineRow> newLines(Connection &db, qint64 maxIdBefore)
{
    const RowList rows = loadRows(
        db,
        QStringLiteral("SELECT id_doc, ID, id_product, a_param, b_param, kolvo, cena, summa FROM "
                       "t_PIn1GzZakTpro WHERE id_doc>:pID ORDER BY ID;"),
        above(maxIdBefore));
    QList<LineRow> lines;
    for (const QVariantList &r : rows.rows) {
        LineRow l;
        l.order = r.at(0).toLongLong();
        l.id = r.at(1).toLongLong();
        l.inputs
            = QStringList{r.at(2).toString(), fixed(r.at(3)), fixed(r.at(4)), fixed(r.at(5))}.join(
                QLatin1Char(' '));
        l.price = fixed(r.at(6)) + QLatin1Char(' ') + fixed(r.at(7));
        l.summa = r.at(7).toDouble();
        l.typed = r.at(3).toDouble() > 0 && r.at(4).toDouble() > 0 && r.at(5).toDouble() > 0;
        lines << l;
    }
    return lines;
}

// The material rows of the orders above an ID, by line: "goods kind quantity price sum" each,
// sorted; and for each line the orders its rows say they belong to.
struct MaterialRows
{
    QHash<qint64, QStringList> byLine;
    QHash<qint64, QSet<qint64>> ordersOfLine;
    QHash<qint64, QSet<int>> kindsOfLine;
};

// Each material row is stored without its own row ID, and each line's list is sorted afterwards.
// Two lines with the same materials therefore compare equal whatever order their rows were stored
// in.
MaterialRows newMaterials(Connection &db, qint64 maxIdBefore)
{
    const RowList rows
        = loadRows(db,
                   QStringLiteral("SELECT id_doc, id_poduct_str, id_tovar, type_calc, kolvo, cena, "
                                  "summa FROM t_PIn1GzZakTmat WHERE id_doc>:pID;"),
                   above(maxIdBefore));
    MaterialRows m;
    for (const QVariantList &r : rows.rows) {
        // Material rows are grouped by the line ID held in id_poduct_str.
        const qint64 line = r.at(1).toLongLong();
        m.byLine[line] << QStringList{r.at(2).toString(), r.at(3).toString(), fixed(r.at(4)),
                                      fixed(r.at(5)), fixed(r.at(6))}
                              .join(QLatin1Char(' '));
        m.ordersOfLine[line].insert(r.at(0).toLongLong());
        // type_calc values are collected so that checkLinesAndMaterials can require every row of a
        // line to be of kind 0.
        m.kindsOfLine[line].insert(r.at(3).toInt());
    }
    for (QStringList &list : m.byLine)
        list.sort();
    return m;
}

} // namespace

// Returns 0 when the query gives no row.
qint64 maxOrderId(Connection &db)
{
    const RowList r = loadRows(db, QStringLiteral("SELECT MAX(ID) FROM t_PIn1GzDocZakaz;"));
    return r.isEmpty() ? 0 : r.rows.first().first().toLongLong();
}

// The list is sorted so that two snapshots can be compared directly as lists.
QStringList lockRows(Connection &db)
{
    const RowList rows = loadRows(db, QStringLiteral("SELECT kodTypeElementa, kodTypeSprDoc, "
                                                     "id_sprdoc FROM tBlockingSprDoc;"));
    QStringList out;
    for (const QVariantList &r : rows.rows)
        out << QStringLiteral("%1:%2:%3")
                   .arg(r.at(0).toInt())
                   .arg(r.at(1).toInt())
                   .arg(r.at(2).toLongLong());
    out.sort();
    return out;
}

// Orders and goods share one map keyed by (isGoods, ID), which checkNoLostUpdate compares before
// and after a run.
std::map<RecordKey, int> editCounters(Connection &db, const QList<qint64> &orders,
                                      const QList<qint64> &goods)
{
    // Only decimal IDs go into the text of these statements.
    std::map<RecordKey, int> counters;
    const auto read = [&](bool isGoods, const QString &table, const QList<qint64> &ids) {
        if (ids.isEmpty())
            return;
        const RowList rows = loadRows(
            db,
            QStringLiteral("SELECT ID, koment FROM %1 WHERE ID IN (%2);").arg(table, idList(ids)));
        // Every requested ID first gets -1. Only rows that still exist overwrite it, so a deleted
        // record shows as -1 instead of being absent.
        for (const qint64 id : ids)
            counters[{isGoods, id}] = -1; // a record that is gone
        for (const QVariantList &r : rows.rows)
            counters[{isGoods, r.at(0).toLongLong()}] = editCount(r.at(1).toString());
    };
    read(false, QStringLiteral("t_PIn1GzDocZakaz"), orders);
    read(true, QStringLiteral("tTovar"), goods);
    return counters;
}

// Compares the reported count with the stored count, and each stored number with its desk's
// report. The sorted numbers must then run base+1 upward. Finally, no number above base may appear
// twice within the scope.
Verdict checkNumbers(Connection &db, const QList<ReportedOrder> &reported, int expected,
                     qint64 maxIdBefore, qint64 base, bool byYear, bool wholeFromOne)
{
    Faults faults;
    QHash<qint64, qint64> reportedNumber;
    for (const ReportedOrder &o : reported)
        reportedNumber.insert(o.id, o.number);
    if (reported.size() != expected)
        faults.add(QStringLiteral("the desks reported %1 new orders, not %2")
                       .arg(reported.size())
                       .arg(expected));

    const RowList rows = loadRows(
        db,
        QStringLiteral("SELECT ID, numdoc FROM t_PIn1GzDocZakaz WHERE ID>:pID ORDER BY numdoc;"),
        above(maxIdBefore));
    if (rows.count() != expected)
        faults.add(QStringLiteral("%1 new orders stored, not %2").arg(rows.count()).arg(expected));
    QList<qint64> numbers;
    for (const QVariantList &r : rows.rows) {
        const qint64 id = r.at(0).toLongLong();
        const qint64 number = r.at(1).toLongLong();
        numbers << number;
        // A stored order that no desk reported is itself a fault; when a desk did report it, the
        // numbers must also agree.
        if (!reportedNumber.contains(id))
            faults.add(QStringLiteral("order %1 (№%2) was made by no desk").arg(id).arg(number));
        else if (reportedNumber.value(id) != number)
            faults.add(QStringLiteral("order %1 is stored as №%2, its desk saved it as №%3")
                           .arg(id)
                           .arg(number)
                           .arg(reportedNumber.value(id)));
    }
    // For example, with base 100 and stored numbers 101, 102, 102: at i=2 the number 103 is due,
    // and 102 equals its predecessor, so the fault reads "given twice". Only the first break in
    // the sequence is reported.
    for (int i = 0; i < numbers.size(); ++i) {
        if (numbers.at(i) != base + 1 + i) {
            faults.add(
                i > 0 && numbers.at(i) == numbers.at(i - 1)
                    ? QStringLiteral("№%1 given twice").arg(numbers.at(i))
                    : QStringLiteral("№%1 where №%2 was due").arg(numbers.at(i)).arg(base + 1 + i));
            break;
        }
    }

    // The numbering's scope: every order, or this year's.
    const QString scope = byYear ? QStringLiteral(" WHERE dt_doc>=:pStart") : QString();
    SqlParams params;
    if (byYear)
        params.append(
            {QStringLiteral(":pStart"), QDate(QDate::currentDate().year(), 1, 1).startOfDay()});
    const RowList twice = loadRows(
        db,
        QStringLiteral("SELECT numdoc, COUNT(*) FROM t_PIn1GzDocZakaz%1 GROUP BY numdoc HAVING "
                       "COUNT(*)>1 ORDER BY numdoc;")
            .arg(scope),
        params);
    // Duplicate numbers at or below base are ignored; only numbers above it become faults.
    for (const QVariantList &r : twice.rows)
        if (r.at(0).toLongLong() > base)
            faults.add(QStringLiteral("№%1 carried by %2 orders")
                           .arg(r.at(0).toLongLong())
                           .arg(r.at(1).toLongLong()));
    QString whole;
    if (wholeFromOne) {
        const RowList all = loadRows(
            db, QStringLiteral("SELECT numdoc FROM t_PIn1GzDocZakaz%1 ORDER BY numdoc;").arg(scope),
            params);
        // For example, stored numbers 1, 2, 4 fail at i=2, where 3 was due.
        for (int i = 0; i < all.count(); ++i) {
            if (all.rows.at(i).first().toLongLong() != i + 1) {
                faults.add(QStringLiteral("the orders are not numbered 1..%1 without a gap")
                               .arg(all.count()));
                break;
            }
        }
        whole = QStringLiteral(", all orders 1..%1").arg(all.count());
    }
    if (!faults.none())
        return {false, faults.text()};
    return {true, QStringLiteral("%1 new orders numbered %2..%3 once each, no gap%4")
                      .arg(expected)
                      .arg(base + 1)
                      .arg(base + expected)
                      .arg(whole)};
}

// Per line, the else-if chain reports only the first material problem: no rows, rows naming
// another order, or a kind other than 0. After the loop come material rows whose line is not among
// the new lines, and then line counts that differ from what the desks reported.
Verdict checkLinesAndMaterials(Connection &db, const QList<ReportedOrder> &reported,
                               qint64 maxIdBefore)
{
    Faults faults;
    const QList<LineRow> lines = newLines(db, maxIdBefore);
    const MaterialRows materials = newMaterials(db, maxIdBefore);
    QHash<qint64, int> linesOfOrder;
    QSet<qint64> knownLines;
    qint64 materialRows = 0;
    for (const LineRow &l : lines) {
        ++linesOfOrder[l.order];
        knownLines.insert(l.id);
        if (!l.typed)
            faults.add(QStringLiteral("line %1 of order %2 lacks a typed dimension or quantity")
                           .arg(l.id)
                           .arg(l.order));
        const QStringList rows = materials.byLine.value(l.id);
        materialRows += rows.size();
        if (rows.isEmpty())
            faults.add(
                QStringLiteral("line %1 of order %2 has no material rows").arg(l.id).arg(l.order));
        else if (materials.ordersOfLine.value(l.id) != QSet<qint64>{l.order})
            faults.add(QStringLiteral("material rows of line %1 name another order than %2")
                           .arg(l.id)
                           .arg(l.order));
        else if (materials.kindsOfLine.value(l.id) != QSet<int>{0})
            faults.add(QStringLiteral("line %1 has material rows not worked out from the "
                                      "composition")
                           .arg(l.id));
    }
    for (auto it = materials.byLine.cbegin(); it != materials.byLine.cend(); ++it)
        if (!knownLines.contains(it.key()))
            faults.add(QStringLiteral("%1 material rows of a line %2 that is not there")
                           .arg(it.value().size())
                           .arg(it.key()));
    // A reported order with no stored lines counts as 0 lines.
    for (const ReportedOrder &o : reported)
        if (linesOfOrder.value(o.id) != o.lines)
            faults.add(QStringLiteral("order %1 has %2 lines, its desk typed %3")
                           .arg(o.id)
                           .arg(linesOfOrder.value(o.id))
                           .arg(o.lines));
    if (!faults.none())
        return {false, faults.text()};
    return {true, QStringLiteral("%1 orders, %2 lines, %3 material rows, each line with its own")
                      .arg(reported.size())
                      .arg(lines.size())
                      .arg(materialRows)};
}

// A line's result is its price text plus its sorted material rows. The first line with given
// inputs fixes the expected result, and every later line with the same inputs must produce
// identical text. Each order's summadoc is then checked against the sum of its lines' summa.
Verdict checkAlikeAndTotals(Connection &db, qint64 maxIdBefore)
{
    Faults faults;
    const QList<LineRow> lines = newLines(db, maxIdBefore);
    const MaterialRows materials = newMaterials(db, maxIdBefore);
    QHash<QString, QPair<qint64, QString>> firstOfKind; // inputs: the first line and its result
    QHash<qint64, double> sumOfOrder;
    for (const LineRow &l : lines) {
        sumOfOrder[l.order] += l.summa;
        const QString result = l.price + QStringLiteral(" | ")
                               + materials.byLine.value(l.id).join(QStringLiteral(", "));
        const auto first = firstOfKind.constFind(l.inputs);
        if (first == firstOfKind.cend())
            firstOfKind.insert(l.inputs, {l.id, result});
        else if (first->second != result)
            faults.add(QStringLiteral("lines %1 and %2 are typed alike (%3) but came out "
                                      "differently")
                           .arg(first->first)
                           .arg(l.id)
                           .arg(l.inputs));
    }
    const RowList orders
        = loadRows(db, QStringLiteral("SELECT ID, summadoc FROM t_PIn1GzDocZakaz WHERE ID>:pID;"),
                   above(maxIdBefore));
    for (const QVariantList &r : orders.rows) {
        const qint64 id = r.at(0).toLongLong();
        // An order with no lines sums to 0. The stored total may differ from the RoundTo result by
        // at most 0.005.
        const double expected = RoundTo(sumOfOrder.value(id), -2);
        if (std::abs(r.at(1).toDouble() - expected) > 0.005)
            faults.add(QStringLiteral("order %1 totals %2, its lines %3")
                           .arg(id)
                           .arg(r.at(1).toDouble(), 0, 'f', 2)
                           .arg(expected, 0, 'f', 2));
    }
    if (!faults.none())
        return {false, faults.text()};
    return {true, QStringLiteral("%1 kinds of typed lines, each calculated alike; %2 totals "
                                 "equal their lines")
                      .arg(firstOfKind.size())
                      .arg(orders.count())};
}

// Walks every record in `before`. A missing save count reads as 0, and a record missing from
// `after` reads as -1. For example, with start 4, 3 saves and now 6, only 2 edits were counted, so
// 1 is reported lost.
Verdict checkNoLostUpdate(const std::map<RecordKey, int> &before,
                          const std::map<RecordKey, int> &after,
                          const std::map<RecordKey, int> &saves)
{
    Faults faults;
    int total = 0;
    for (const auto &[key, start] : before) {
        const int saved = saves.count(key) ? saves.at(key) : 0;
        // The total only includes saves for records in `before`; saves for any other key are
        // reported as faults below.
        total += saved;
        const int now = after.count(key) ? after.at(key) : -1;
        const QString name
            = QStringLiteral("%1 %2")
                  .arg(key.first ? QStringLiteral("goods item") : QStringLiteral("order"))
                  .arg(key.second);
        if (saved == 0)
            faults.add(name + QStringLiteral(" was never saved"));
        else if (now != start + saved)
            faults.add(QStringLiteral("%1 counts %2 edits, %3 were saved (%4 lost)")
                           .arg(name)
                           .arg(now - start)
                           .arg(saved)
                           .arg(saved - (now - start)));
    }
    for (const auto &[key, n] : saves)
        if (!before.count(key))
            faults.add(QStringLiteral("a save reported for record %1 that was not shared")
                           .arg(key.second));
    if (!faults.none())
        return {false, faults.text()};
    return {
        true,
        QStringLiteral("%1 records, %2 saves, every one counted").arg(before.size()).arg(total)};
}

// Builds each line's value as "price sum", then " | " and its sorted material rows. The QMap is
// keyed by line ID, so two snapshots of the same order compare equal when nothing changed.
OrderState orderState(Connection &db, qint64 orderId)
{
    const SqlParams params{{QStringLiteral(":pID"), orderId}};
    OrderState state;
    const RowList lines = loadRows(
        db, QStringLiteral("SELECT ID, cena, summa FROM t_PIn1GzZakTpro WHERE id_doc=:pID;"),
        params);
    for (const QVariantList &r : lines.rows)
        state.insert(r.at(0).toLongLong(), fixed(r.at(1)) + QLatin1Char(' ') + fixed(r.at(2)));
    const RowList rows = loadRows(
        db,
        QStringLiteral("SELECT id_poduct_str, id_tovar, type_calc, kolvo, cena, summa FROM "
                       "t_PIn1GzZakTmat WHERE id_doc=:pID;"),
        params);
    QHash<qint64, QStringList> byLine;
    for (const QVariantList &r : rows.rows)
        byLine[r.at(0).toLongLong()] << QStringList{r.at(1).toString(), r.at(2).toString(),
                                                    fixed(r.at(3)), fixed(r.at(4)), fixed(r.at(5))}
                                            .join(QLatin1Char(' '));
    for (auto it = byLine.begin(); it != byLine.end(); ++it) {
        it.value().sort();
        // Rows of a line the order does not have show up as a line of their own.
        state[it.key()] += QStringLiteral(" | ") + it.value().join(QStringLiteral(", "));
    }
    return state;
}

// Counts the order's lines, then groups its material rows by goods item, largest SUM(summa) first.
// It returns the first goods item that appears in as many distinct lines as the order has and
// whose sum is positive.
qint64 materialOfEveryLine(Connection &db, qint64 orderId)
{
    const SqlParams params{{QStringLiteral(":pID"), orderId}};
    const RowList lines = loadRows(
        db, QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE id_doc=:pID;"), params);
    const qint64 count = lines.isEmpty() ? 0 : lines.rows.first().first().toLongLong();
    const RowList rows = loadRows(
        db,
        QStringLiteral("SELECT id_tovar, COUNT(DISTINCT id_poduct_str), SUM(summa) FROM "
                       "t_PIn1GzZakTmat WHERE id_doc=:pID GROUP BY id_tovar ORDER BY 3 DESC;"),
        params);
    for (const QVariantList &r : rows.rows)
        if (count > 0 && r.at(1).toLongLong() == count && r.at(2).toDouble() > 0)
            return r.at(0).toLongLong();
    return 0;
}

} // namespace vorlan::load
