#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Connection.h"

namespace vorlan::faults {

// What the database of a round holds before the command starts.
enum class Start {
    Demo,   // the demo database (vorlan init --demo)
    Host,   // the host database alone, the module's tables in their oldest form (vorlan init)
    Nothing // no database yet
};

// One writing command of the vorlan program as the fault runs start and judge it.
struct FaultCommand
{
    QString name; // the test's name: letters, digits and '_'
    Start start = Start::Demo;
    // Commands that set the round's database up (each must succeed), then statements run on it.
    QList<QStringList> prepare;
    QStringList prepareSql;
    QStringList args; // the command killed
    // A kill leaves the command's whole effect or none of it. False for a command made of
    // several transactions; its retry must still complete it.
    bool allOrNothing = true;
    // The number of the order a live desk edits after the kill, to show that no lock of the
    // killed process stands in its way; 0 when the command touches no order a desk could edit.
    int liveOrder = 0;
};

// Every writing command, on the demo database's records. Their arguments name records by what
// the demo holds, the IDs of each engine's database being its own: {order:N} the order
// numbered N, {line:N:K} its K-th line, {product:N:K} that line's product, {ticket:N:K:I} the
// job ticket of item I of that line, {payment:N} the order's first payment, {sale:N} its sale
// document, {scheme:K} the catalogue scheme of code K.
const QList<FaultCommand> &faultCommands();

// The arguments with the records they name looked up in the database; DbError when one is not
// there.
QStringList resolveArguments(Connection &db, const QStringList &args);
qint64 orderOfNumber(Connection &db, int number);

} // namespace vorlan::faults
