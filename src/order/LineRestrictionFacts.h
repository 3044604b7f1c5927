#pragma once

// What the restriction check of order lines reads, without a calculation: whether a line can
// break a rule at all, the goods its calculation left (kept with the line), its chosen values
// and its rows.

#include "order/LineCalculation.h"

#include <QHash>
#include <QList>

#include <optional>

namespace vorlan {

class Connection;
class DataServices;

namespace linecalc {
struct LineWork;
}

// A line as the restriction check finds it stored.
struct StoredLineRules
{
    qint64 productId = 0;
    double a = 0, b = 0;
    int flAuto = 0;
    QString override; // ogr_otmena
    // The goods of the rows its last calculation made (ogr_tovar); none: not known.
    std::optional<QList<qint64>> calculatedGoods;
    // A rule of its product or of one of its chosen values exists: without one the line breaks
    // nothing.
    bool mayBreak = false;
    // Its product has a piece-width formula: only then are the line's goods checked.
    bool needsGoods = false;
};

// The order's lines that may break a rule, by ID; and one line.
QHash<qint64, StoredLineRules> readOrderLineRules(Connection &db, qint64 orderId);
std::optional<StoredLineRules> readLineRules(Connection &db, qint64 lineId);

// The values chosen on a line, in their order; of every line of an order.
QList<qint64> lineValues(Connection &db, qint64 lineId);
QHash<qint64, QList<qint64>> orderLineValues(Connection &db, qint64 orderId);
// The goods of a line's rows in the order of their IDs.
QList<qint64> lineRowGoods(Connection &db, qint64 lineId);
// The goods of the user's own rows of every line of an order (rows the calculation keeps).
QHash<qint64, QList<qint64>> orderOwnRowGoods(Connection &db, qint64 orderId);

// The goods of the line's rows after the calculation worked out in `work`, in the order of their
// IDs; none when the calculation would stop at a value it cannot take or leave the line as it
// is (a manual line): the line's rows are checked as they are then.
std::optional<QList<qint64>> goodsAfterCalculation(DataServices &services,
                                                   const LineCalcInput &input,
                                                   const linecalc::LineWork &work);

} // namespace vorlan
