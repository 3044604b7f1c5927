/*
 * Exercises the order payment service and the payment history without a window. These tests cover
 * how an order's paid state is derived, when a rebuild must remove payments, how a rebuild
 * reshapes the history to a new amount, and how settlePaidAmount writes the result back. The paid
 * state is a flag, an amount in kopecks and whether history exists; amounts are compared in
 * kopecks so that sums of doubles such as 700.20 + 100.10 compare exactly. A rebuild runs inside a
 * Transaction and takes the payment IDs the user agreed to remove.
 */
#include "OrderFixture.h"

#include "order/OrderPayments.h"
#include "order/PaymentHistory.h"
#include "platform/Money.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

using Rows = QList<QVariantList>;

// A stored order of 2 March 2026 and its payments, driven through the service alone.
class OrderPaymentsTest : public OrderFixture
{
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        if (IsSkipped())
            return;
        m_order = storedOrder({});
    }
    // Inserts through PaymentHistory and returns the new payment's ID.
    qint64 pay(const QDate &date, double amount)
    {
        return PaymentHistory::insertPayment(db(), m_order, {date, amount});
    }
    // Replaces the whole history table, for every order, with the given date and amount rows.
    void payments(const Rows &rows)
    {
        db().execute(QStringLiteral("DELETE FROM t_PIn1GzHistOPL;"));
        for (const QVariantList &row : rows)
            pay(row.at(0).toDate(), row.at(1).toDouble());
    }
    Rows payments() { return OrderFixture::payments(m_order); }
    // Lists the IDs of the whole history table in ID order, to compare against the IDs a removal
    // reports.
    QList<qint64> paymentIds()
    {
        QList<qint64> ids;
        Query q = db().query(QStringLiteral("SELECT ID FROM t_PIn1GzHistOPL ORDER BY ID;"));
        q.exec();
        while (q.next())
            ids << q.toInt(0);
        return ids;
    }
    // Writes the header amount alone, leaving the history untouched.
    void storeAmount(double amount)
    {
        db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET SumOplata=%1 WHERE ID=%2;")
                         .arg(amount)
                         .arg(m_order));
    }
    // The table name is spliced into the SQL, so it must be a literal.
    double stored(const char *table, qint64 id)
    {
        return scalar(QStringLiteral("SELECT SumOplata FROM %1 WHERE ID=%2;")
                          .arg(QLatin1String(table))
                          .arg(id))
            .toDouble();
    }

    const QDate m_orderDate{2026, 3, 2};
    qint64 m_order = 0;
};

void expectPaid(const OrderPayments::Paid &paid, bool isPaid, qint64 kopecks, bool history)
{
    EXPECT_EQ(paid.paid, isPaid);
    EXPECT_EQ(paid.kopecks, kopecks);
    EXPECT_EQ(paid.history, history);
}

TEST_P(OrderPaymentsTest, WhatAnOrderPaidIsItsHistoryOrElseTheAmountStoredAlone)
{
    OrderPayments service(services());
    // Nothing paid, and a missing order.
    expectPaid(service.paidAtLoad(m_order, 0), false, 0, false);
    expectPaid(service.paidNow(m_order + 100), false, 0, false);

    // An amount stored without history (an order written before payments were kept).
    storeAmount(250.5);
    // With no history, a stored 250.50 counts as paid at load (25050 kopecks), while paidNow keeps
    // the amount but reports it unpaid.
    expectPaid(service.paidAtLoad(m_order, 250.5), true, 25050, false);
    expectPaid(service.paidNow(m_order), false, 25050, false);

    // Payments that are not their sum as doubles; the history wins over any stored amount.
    pay(QDate(2026, 1, 15), 700.20);
    pay(QDate(2026, 2, 20), 100.10);
    // 700.20 + 100.10 gives 80030 kopecks from the history, and the stored 999 passed at load is
    // ignored.
    expectPaid(service.paidAtLoad(m_order, 999), true, 80030, true);
    expectPaid(service.paidNow(m_order), true, 80030, true);
    EXPECT_EQ(service.historyTotal(m_order), 80030);
    EXPECT_EQ(service.history(m_order).rows, 2);
}

TEST_P(OrderPaymentsTest, ARebuildRemovesPaymentsOnlyWhenTheAmountFallsBelowThemOrIsTakenBack)
{
    OrderPayments service(services());
    EXPECT_FALSE(service.removalFor(m_order, false, 0)) << "no history, nothing to remove";

    pay(m_orderDate, 500);
    pay(QDate(2026, 3, 10), 200.10);
    const struct
    {
        bool paid;
        qint64 kopecks;
        bool removes;
    } cases[] = {{true, 70010, false}, {true, 90000, false}, {true, 70009, true},
                 {true, 0, true},      {false, 0, true},     {false, 70010, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kopecks);
        const std::optional<OrderPayments::Removal> removal
            = service.removalFor(m_order, c.paid, c.kopecks);
        ASSERT_EQ(removal.has_value(), c.removes);
        if (!removal)
            continue;
        EXPECT_EQ(removal->kopecks, 70010);
        ASSERT_EQ(removal->payments.size(), 2);
        EXPECT_EQ(removal->payments.at(0).date, m_orderDate);
        EXPECT_DOUBLE_EQ(removal->payments.at(0).amount, 500);
        EXPECT_EQ(removal->payments.at(1).date, QDate(2026, 3, 10));
        EXPECT_EQ(removal->ids(), paymentIds());
    }
}

TEST_P(OrderPaymentsTest, ARebuildLeavesTheHistoryAtTheAmountAndTheStoredAmountsFollow)
{
    const QDate today = QDate::currentDate();
    // Expected histories: an empty history gets one row on the order's date even for 0; a rise
    // from 700 to 800.30 appends the 100.30 difference dated today; a drop to 300 replaces both
    // rows with one dated on the order; an unpaid order ends with none.
    const Rows two{{m_orderDate, 500.0}, {QDate(2026, 3, 10), 200.0}};
    const struct
    {
        Rows before;
        bool paid;
        qint64 kopecks;
        Rows after;
    } cases[] = {
        {{}, true, 0, {{m_orderDate, 0.0}}}, // even 0 is a payment
        {{}, true, 45055, {{m_orderDate, 450.55}}},
        {{}, false, 0, {}},
        {two, true, 70000, two},
        {two, true, 80030, two + Rows{{today, 100.30}}},
        {two, true, 30000, {{m_orderDate, 300.0}}},
        {two, false, 0, {}},
    };
    // Linking a sale document lets each case check that its SumOplata follows the header's.
    const qint64 sale = saleDocument(9, false);
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=%1 WHERE ID=%2;")
                     .arg(sale)
                     .arg(m_order));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kopecks);
        // Each case starts from its own history and a fresh service.
        payments(c.before);
        OrderPayments service(services());
        Transaction tx(db());
        const std::optional<OrderPayments::Removal> removal
            = service.removalFor(m_order, c.paid, c.kopecks);
        EXPECT_EQ(service.rebuild(m_order, c.paid, c.kopecks, m_orderDate,
                                  removal ? removal->ids() : QList<qint64>()),
                  OrderPayments::RebuildFailure::None);
        // Follows the history, so the amounts written are those just rebuilt, or 0 when unpaid.
        const OrderPayments::Paid paid = service.settlePaidAmount(m_order, c.paid, c.kopecks, true);
        tx.commit();
        EXPECT_EQ(payments(), c.after);
        const qint64 sum = c.paid ? c.kopecks : 0;
        expectPaid(paid, c.paid, sum, !c.after.isEmpty());
        EXPECT_EQ(toKopecks(stored("t_PIn1GzDocZakaz", m_order)), sum);
        EXPECT_EQ(toKopecks(stored("tDocRaschod", sale)), sum) << "the sale document's too";
    }
}

TEST_P(OrderPaymentsTest, ARebuildRemovesNoPaymentTheUserWasNotShown)
{
    const qint64 first = pay(m_orderDate, 500);
    // A drop to 100.00 must remove both rows, but neither agreed list contains the second ID, so
    // each rebuild throws and both rows are still there afterwards.
    pay(QDate(2026, 3, 12), 80); // added by another desk after the question
    OrderPayments service(services());
    for (const QList<qint64> &agreed : {QList<qint64>{first}, QList<qint64>{}}) {
        Transaction tx(db());
        EXPECT_THROW(service.rebuild(m_order, true, 10000, m_orderDate, agreed), DbError);
    }
    EXPECT_EQ(payments(), (Rows{{m_orderDate, 500.0}, {QDate(2026, 3, 12), 80.0}}));
}

TEST_P(OrderPaymentsTest, AnAmountStoredWithoutHistoryStaysUnlessTheHistoryIsFollowed)
{
    // Without history and without following it, the stored 250 stays even when the caller reports
    // the order unpaid.
    storeAmount(250);
    OrderPayments service(services());
    expectPaid(service.settlePaidAmount(m_order, true, 25000, false), true, 25000, false);
    EXPECT_DOUBLE_EQ(stored("t_PIn1GzDocZakaz", m_order), 250);
    expectPaid(service.settlePaidAmount(m_order, false, 0, false), false, 0, false);
    EXPECT_DOUBLE_EQ(stored("t_PIn1GzDocZakaz", m_order), 250) << "the header wrote it";

    // Payments written elsewhere are followed whatever the caller says.
    pay(m_orderDate, 120.55);
    storeAmount(250);
    expectPaid(service.settlePaidAmount(m_order, false, 0, false), true, 12055, true);
    EXPECT_DOUBLE_EQ(stored("t_PIn1GzDocZakaz", m_order), 120.55);

    // Followed with no history left: nothing paid is stored.
    db().execute(QStringLiteral("DELETE FROM t_PIn1GzHistOPL;"));
    // With the history emptied, following it stores 0 while the flag stays as the caller passed
    // it.
    expectPaid(service.settlePaidAmount(m_order, true, 12055, true), true, 0, false);
    EXPECT_DOUBLE_EQ(stored("t_PIn1GzDocZakaz", m_order), 0);
}

VORLAN_DB_TEST_SUITE(OrderPaymentsTest);

} // namespace
