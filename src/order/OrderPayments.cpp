// What an order has paid: its payment history and the paid amounts that follow it.
#include "order/OrderPayments.h"

#include "data/DataServices.h"
#include "order/OrderSql.h"
#include "platform/Money.h"

#include <algorithm>

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

namespace {

// Accepts a date-time or a plain date. The date part of the date-time is used when it is valid;
// otherwise the value is read as a QDate.
QDate paymentDate(const QVariant &value)
{
    const QDate date = value.toDateTime().date();
    return date.isValid() ? date : value.toDate();
}

// Turns history rows into Payments, keeping the order the list returned them in, with each row's
// id, its DateOPL date and its SummaOPL amount.
QList<OrderPayments::Payment> recorded(const RowList &history)
{
    QList<OrderPayments::Payment> payments;
    for (int r = 0; r < history.count(); ++r)
        payments << OrderPayments::Payment{history.id(r),
                                           paymentDate(history.value(r, QStringLiteral("DateOPL"))),
                                           history.value(r, QStringLiteral("SummaOPL")).toDouble()};
    return payments;
}

// Each amount is converted to kopecks before adding, so the sum is an exact integer.
qint64 sumKopecks(const QList<OrderPayments::Payment> &payments)
{
    qint64 kopecks = 0;
    for (const OrderPayments::Payment &p : payments)
        kopecks += toKopecks(p.amount);
    return kopecks;
}

} // namespace

// The ids are sorted so that rebuild can compare them with agreedRemovals by plain list equality;
// that list must be sorted ascending too, or the check always fails.
QList<qint64> OrderPayments::Removal::ids() const
{
    QList<qint64> ids;
    for (const Payment &p : payments)
        ids << p.id;
    std::sort(ids.begin(), ids.end());
    return ids;
}

OrderPayments::OrderPayments(DataServices &services)
    : m_services(services)
{
}

PaymentHistory::Summary OrderPayments::history(qint64 orderId)
{
    return PaymentHistory::summary(m_services.connection(), orderId);
}

qint64 OrderPayments::historyTotal(qint64 orderId)
{
    return history(orderId).kopecks;
}

// The history wins whenever it has rows, even if their sum is zero. Only without rows does a
// stored SumOplata above zero count: 150.00 becomes 15000 kopecks with history false.
OrderPayments::Paid OrderPayments::paidAtLoad(qint64 orderId, double storedSumOplata)
{
    const PaymentHistory::Summary h = history(orderId);
    if (h.rows > 0)
        return {true, h.kopecks, true};
    if (compareMoney(storedSumOplata, 0) > 0)
        return {true, toKopecks(storedSumOplata), false};
    return {};
}

// Unlike paidAtLoad, an order without history returns its stored amount with paid false, and a
// missing stored amount counts as 0.
OrderPayments::Paid OrderPayments::paidNow(qint64 orderId)
{
    const PaymentHistory::Summary h = history(orderId);
    if (h.rows > 0)
        return {true, h.kopecks, true};
    return {
        false,
        toKopecks(PaymentHistory::storedPaidAmount(m_services.connection(), orderId).value_or(0.0)),
        false};
}

// Returns nullopt when the order has no payments, or when it stays paid with an amount at least
// their sum. Otherwise every payment is returned with the sum: payments of 3000 and 2000 and a new
// 4000 give a Removal of both, 5000.
std::optional<OrderPayments::Removal> OrderPayments::removalFor(qint64 orderId, bool paid,
                                                                qint64 kopecks)
{
    const QList<Payment> payments
        = recorded(PaymentHistory::list(m_services.connection(), orderId));
    if (payments.isEmpty())
        return std::nullopt;
    const qint64 sum = sumKopecks(payments);
    if (paid && kopecks >= sum)
        return std::nullopt;
    return Removal{payments, sum};
}

// The history is reread here rather than taken from removalFor, so payments added elsewhere since
// then are seen. The Removal's sum is left 0, because only its payments and ids are used.
OrderPayments::RebuildFailure OrderPayments::rebuild(qint64 orderId, bool paid, qint64 kopecks,
                                                     const QDate &orderDate,
                                                     const QList<qint64> &agreedRemovals)
{
    Connection &db = m_services.connection();
    // The history as it is now, another desk's payments included.
    const Removal history{recorded(PaymentHistory::list(db, orderId)), 0};
    // Each statement in a savepoint of its own: a failure is undone alone and reported.
    auto add = [&](const QDate &date, qint64 amount) {
        // The insert runs in its own Transaction. A DbError is caught and reported as Add rather
        // than propagated.
        try {
            Transaction row(db);
            execBound(db,
                      QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, DateOPL, SummaOPL) "
                                     "VALUES (:pDoc, :pDateOPL, :pSummaOPL);"),
                      {id(":pDoc", orderId),
                       {QStringLiteral(":pDateOPL"), date},
                       {QStringLiteral(":pSummaOPL"), fromKopecks(amount)}});
            row.commit();
            return RebuildFailure::None;
        } catch (const DbError &) {
            return RebuildFailure::Add;
        }
    };
    auto clear = [&]() {
        // Only the payments the user was shown and agreed to remove: one another desk added
        // since the question stops the caller, nothing written.
        if (history.ids() != agreedRemovals)
            throw DbError(QStringLiteral("Платежи заказа изменились на другом рабочем месте. "
                                         "Сохраните заказ еще раз."));
        // Deletes every payment of the order in one statement, not only the listed ids; the id
        // check above is what limits it. That check's DbError is thrown before this try, so it
        // reaches the caller instead of becoming Remove.
        try {
            Transaction row(db);
            execBound(db, QStringLiteral("DELETE FROM t_PIn1GzHistOPL WHERE idDocZakaz=:pDoc;"),
                      {id(":pDoc", orderId)});
            row.commit();
            return RebuildFailure::None;
        } catch (const DbError &) {
            return RebuildFailure::Remove;
        }
    };
    // Worked cases with a history of 5000 kopecks: unpaid clears everything; 7000 adds 2000 dated
    // today; 3000 clears and then adds 3000 on the order's date; 5000 writes nothing.
    if (!paid)
        return history.payments.isEmpty() ? RebuildFailure::None : clear();
    if (history.payments.isEmpty())
        return add(orderDate, kopecks);
    const qint64 sum = sumKopecks(history.payments);
    if (kopecks > sum)
        return add(QDate::currentDate(), kopecks - sum);
    if (kopecks < sum) {
        // The history is replaced by a single payment on the order's date.
        const RebuildFailure removed = clear();
        // The add runs only after a successful clear; a failed clear is returned without adding.
        return removed == RebuildFailure::None ? add(orderDate, kopecks) : removed;
    }
    return RebuildFailure::None;
}

// The amount becomes storePaidAmount's result whenever the history has rows or followHistory is
// set. Otherwise the typed kopecks, or 0 when unpaid, are returned unchanged. The result is paid
// when the box was checked or the history has rows.
OrderPayments::Paid OrderPayments::settlePaidAmount(qint64 orderId, bool paid, qint64 kopecks,
                                                    bool followHistory)
{
    const PaymentHistory::Summary h = history(orderId);
    qint64 amount = paid ? kopecks : 0;
    if (followHistory || h.rows > 0)
        amount = PaymentHistory::storePaidAmount(m_services.connection(), orderId);
    return {paid || h.rows > 0, amount, h.rows > 0};
}

} // namespace vorlan
