#pragma once

#include "order/PaymentHistory.h"

#include <QDate>
#include <QList>

#include <optional>

namespace vorlan {

class DataServices;

// What an order has paid. Its payment history (t_PIn1GzHistOPL) is the one record of it; the
// paid amounts stored with the order and its sale document (SumOplata) follow the history's sum.
// The order's header changes the history only by a rebuild to the amount the user typed there.
// Money is summed and compared in kopecks. The writes run inside the caller's transaction (the
// save's); the reads too when there is one.
class OrderPayments
{
public:
    // What an order shows as paid: «Оплата», the amount, and whether payments stand behind it.
    struct Paid
    {
        bool paid = false;
        qint64 kopecks = 0;
        bool history = false; // the order has payments in its history
    };
    // One recorded payment.
    struct Payment
    {
        qint64 id = 0;
        QDate date;
        double amount = 0;
    };
    // The payments a rebuild would remove, in the order they were written, and their sum.
    struct Removal
    {
        QList<Payment> payments;
        qint64 kopecks = 0;
        QList<qint64> ids() const; // ascending
    };
    // The statement of a rebuild that failed on its own; the rest of the caller's work goes on.
    enum class RebuildFailure { None, Add, Remove };

    explicit OrderPayments(DataServices &services);

    // The history's rows and their sum.
    PaymentHistory::Summary history(qint64 orderId);
    qint64 historyTotal(qint64 orderId); // kopecks
    // What an order opened with `storedSumOplata` on its row has paid: the history's sum when it
    // has payments, else that stored amount when it is above zero (an order written before its
    // payments were kept holds it alone), else nothing paid.
    Paid paidAtLoad(qint64 orderId, double storedSumOplata);
    // What the order has paid after its history was changed on its own (the payment history
    // dialog): the history's sum, or the amount stored on the order when it has no payments
    // (0 for a missing order). `paid` tells only that payments stand behind it.
    Paid paidNow(qint64 orderId);

    // The payments a rebuild to `kopecks` (`paid` false: «Оплата» unchecked) would remove: all of
    // them, when the order is no longer paid or the amount is lowered below their sum; nothing
    // when it removes none.
    std::optional<Removal> removalFor(qint64 orderId, bool paid, qint64 kopecks);
    // Rebuilds the history to the amount: unpaid, every payment removed; no history, one payment
    // of the amount on the order's date; a higher amount, one payment of the difference today; a
    // lower one, the payments replaced by one of the amount on the order's date. Payments are
    // removed only when they are exactly `agreedRemovals` (the user was shown them): DbError
    // otherwise, nothing removed. The add and the removal each fail on their own, reported.
    RebuildFailure rebuild(qint64 orderId, bool paid, qint64 kopecks, const QDate &orderDate,
                           const QList<qint64> &agreedRemovals);
    // After the order's header was written with its paid amount (`paid` false: «Оплата»
    // unchecked, 0 written): the stored amounts of the order and its sale document are set to the
    // history's sum when it has payments or `followHistory` says so (it was rebuilt, or had
    // payments at the load); an amount stored without any history stays as the header wrote it.
    // What the order has paid then: payments make it paid.
    Paid settlePaidAmount(qint64 orderId, bool paid, qint64 kopecks, bool followHistory);

private:
    DataServices &m_services;
};

} // namespace vorlan
