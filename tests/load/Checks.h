#pragma once

// The driver's judgement of a run: statements of its own that only read, never anything a
// desk does.

#include "platform/Connection.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>

namespace vorlan::load {

struct Verdict
{
    bool passed = false;
    QString detail;
};

// A new order as its desk reported it.
struct ReportedOrder
{
    qint64 id = 0;
    qint64 number = 0;
    int lines = 0;
    qint64 saveMicros = 0;
    qint64 totalMicros = 0;
};

// A record the editors changed: an order or a goods item.
using RecordKey = std::pair<bool, qint64>; // goods?, ID

qint64 maxOrderId(Connection &db);
// Every lock row, as "element:kind:id", sorted.
QStringList lockRows(Connection &db);
// The edit counters kept in the records' comments.
std::map<RecordKey, int> editCounters(Connection &db, const QList<qint64> &orders,
                                      const QList<qint64> &goods);

// The orders above `maxIdBefore` are exactly the reported ones, numbered `base` + 1 ... `base` +
// `expected` once each; no other order of the numbering (this year's with `byYear`) carries
// one of those numbers. With `wholeFromOne` every order of the numbering is numbered 1 ... its
// count.
Verdict checkNumbers(Connection &db, const QList<ReportedOrder> &reported, int expected,
                     qint64 maxIdBefore, qint64 base, bool byYear, bool wholeFromOne);

// Every new order has the lines its desk typed, every line its dimensions and material rows
// worked out from the composition, every material row belongs to a line of its own order.
Verdict checkLinesAndMaterials(Connection &db, const QList<ReportedOrder> &reported,
                               qint64 maxIdBefore);
// Lines typed alike (product, width, height, quantity) came out alike: the same price and the
// same material rows; every order's total is the sum of its lines.
Verdict checkAlikeAndTotals(Connection &db, qint64 maxIdBefore);

// Every record's counter moved by exactly the saves the editors reported.
Verdict checkNoLostUpdate(const std::map<RecordKey, int> &before,
                          const std::map<RecordKey, int> &after,
                          const std::map<RecordKey, int> &saves);

// The state of every line of an order: its price and sum and its material rows (without row
// IDs, which a recalculation renews), by line ID.
using OrderState = QMap<qint64, QString>;
OrderState orderState(Connection &db, qint64 orderId);

// The materials of the order with the largest amount among those found in every one of its
// lines; 0 when no material is in every line.
qint64 materialOfEveryLine(Connection &db, qint64 orderId);

} // namespace vorlan::load
