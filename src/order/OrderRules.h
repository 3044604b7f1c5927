#pragma once

#include <QString>

namespace vorlan {

class Connection;
class DataServices;

// What the rules of the order window look at: an order as a window holds it, or as it is
// stored when no window is involved (the journal, the command line).
struct OrderFacts
{
    bool exists = false;   // loaded, or found in the database
    bool saved = false;    // the order has its ID (a new window's order has none)
    bool readOnly = false; // another window holds it, or its sale document is posted or held
    QString readOnlyWhy; // why, when readOnly: "его документ расхода проведен", ...
    bool databaseReadOnly = false; // the connection writes nothing (the database cannot be written)
    bool calculationOff = false;   // auto_calc: the automatic calculation is switched off
    int lineCount = 0;             // product lines

    // The stored order of that ID; readOnly then says only whether its sale document is
    // posted or whether a window holds the order or its sale document.
    static OrderFacts read(DataServices &services, qint64 orderId);
};

// The answer of a rule: allowed, or refused with the reason the window shows in its hint and
// the command line prints.
struct OrderVerdict
{
    QString refusal;
    bool allowed() const { return refusal.isEmpty(); }
    explicit operator bool() const { return allowed(); }
};

// The rules every path to an order obeys: the window enables its controls by them, the
// command line and the other windows refuse with their reasons.
namespace orderrules {

// Header and line commands: the order is loaded and not read-only.
OrderVerdict canEdit(const OrderFacts &order);
// Adding product lines and recalculating the order: an editable order that has its ID.
OrderVerdict canAddLines(const OrderFacts &order);
// Changing a line, its materials, replacements, installation and conditions: as adding, and
// the order has a line to change.
OrderVerdict canChangeLines(const OrderFacts &order);
// How a line is worked out: a saved order with lines, read-only or not.
OrderVerdict canExplainLines(const OrderFacts &order);
// "Расход": an editable saved order with product lines and the calculation switched on.
OrderVerdict canWriteSaleDocument(const OrderFacts &order);
// The order form and the material list: a saved order worked out by the calculation.
OrderVerdict canPrint(const OrderFacts &order);
// Job tickets: as printing, and there must be product lines to ticket.
OrderVerdict canPrintTickets(const OrderFacts &order);

// Why an order that opened read-only cannot be written, in the words of the command line.
// `holder` (DataServices::DescribeLock) follows the lock's reason: who holds it and how to free it.
QString readOnlyReason(bool salePosted, bool saleHeldElsewhere, const QString &holder = {});
// The same when the connection writes nothing: the reason the database cannot be written
// (Connection::readOnlyReason()), or that it was opened only to read.
QString databaseReadOnlyReason(const QString &whyDatabase);

} // namespace orderrules

} // namespace vorlan
