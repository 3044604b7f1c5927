#pragma once

#include "order/LineWork.h"

#include <QDateTime>
#include <QHash>

namespace vorlan {

class Connection;
class DataServices;

namespace linecalc {

// The price of every goods item asked for, the order's price type on the order's date: the
// newest price set on or before it; a goods item without a price is not in the answer (0).
// Set-wise: one statement for all of them (PostgreSQL).
QHash<qint64, double> lookUpPrices(DataServices &services, const QList<qint64> &goods,
                                   qint64 priceType, const QDateTime &when, bool setWise);

// The statements that put a worked-out line into the material table and the line. On
// PostgreSQL, where every statement is a round trip, the inserts and the re-pricing of a line
// are one statement each (set-wise); on SQLite a prepared statement per row costs less.
class LineRowsWriter
{
public:
    LineRowsWriter(Connection &db, qint64 orderId, qint64 lineId, bool setWise);

    // The rows that stay take a replacement row: swapped to the new goods item or dropped.
    void replaceStaying(const AppliedReplacement &replacement);
    // Puts the line's new rows, priced, in place of its calculated rows (and of its scheme rows
    // when these were rebuilt), in the order given.
    void writeRows(const QList<MaterialRow> &rows, bool schemeRebuilt);
    // Gives the staying rows their new price, where it changed.
    void repriceRows(const QList<MaterialRow> &rows);
    // A product without composition: its calculated rows go.
    void deleteCalculated();
    // A quantity of 0: every row of the line goes and its price is 0.
    void clearLine();
    // The sum of the line's rows as written.
    double materialSum();
    // What the line keeps of a calculation besides its rows, in one statement: its price and
    // sum (when priced), the goods for its restriction marks (when known; else, when asked,
    // marked unknown) and a size typed into it.
    struct LineFields
    {
        std::optional<double> price, sum;
        std::optional<QList<qint64>> goods;
        bool goodsUnknown = false;
        std::optional<double> width, height;
    };
    void writeLine(const LineFields &fields);

private:
    Connection &m_db;
    qint64 m_order;
    qint64 m_line;
    bool m_setWise;
};

} // namespace linecalc
} // namespace vorlan
