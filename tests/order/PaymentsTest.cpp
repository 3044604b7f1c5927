/*
 * Checks that an order's paid amount and its payment history stay consistent across three writers:
 * the order editor, the PaymentHistory dialog, and the static insert, update and delete helpers.
 * The fixture stores one order. pay() writes payments straight into the history, open() builds
 * editors on the order, and order() and payments() read the results back. The tests interleave
 * dialog writes, editor saves and direct inserts to find out which change survives. They also
 * check the exact question asked before payments are removed, and that refusing it writes nothing
 * at all.
 */
#include "OrderFixture.h"

#include "order/PaymentHistory.h"
#include "platform/Money.h"

#include <memory>

using namespace vorlan;
using namespace vorlan::test;

namespace {

using Rows = QList<QVariantList>;

// A stored order of 2 March 2026 (total 999.00) and the payments of its history, written as the
// dialog writes them.
class PaymentsTest : public OrderFixture
{
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        // When the base fixture skipped the run, no order is stored and m_order stays 0.
        if (IsSkipped())
            return;
        // Every helper below works on this one order through m_order.
        m_order = storedOrder({});
    }
    // Each call builds a new editor sharing m_prompter and m_settings. Answers queued on
    // m_prompter are therefore consumed by whichever editor or dialog asks next.
    std::unique_ptr<OrderEditor> open()
    {
        auto doc = std::make_unique<OrderEditor>(services(), m_prompter, m_settings);
        doc->load(m_order);
        return doc;
    }
    qint64 pay(const QDate &date, double amount)
    {
        // Writes a payment through the dialog's static insert, bypassing any editor. The returned
        // id is 0 when the order does not exist, as the missing-order test checks.
        return PaymentHistory::insertPayment(db(), m_order, {date, amount});
    }
    Rows payments() { return OrderFixture::payments(m_order); }
    QVariant order(const char *column)
    {
        // The column name is pasted into the SQL text, so it must be a bare column name such as
        // SumOplata.
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzDocZakaz WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(m_order));
    }
    // Another change of the header than the payment, then the save.
    OrderEditor::SaveOutcome saveWithComment(OrderEditor &doc, const QString &comment)
    {
        // A non-fatal check: if the comment is refused, the test still goes on to the save.
        EXPECT_TRUE(doc.setComment(comment));
        return doc.save();
    }

    // Payments dated with this appear as 02.03.2026 in the removal question, and the single
    // replacement payment takes this date.
    const QDate m_orderDate{2026, 3, 2};
    qint64 m_order = 0;
};

TEST_P(PaymentsTest, ASaveThatLeavesTheAmountAloneKeepsTheHistoryAndItsDates)
{
    // Sums that are not their amount as doubles (700.20 + 100.10 = 800.3000000000001).
    const struct
    {
        double first, second;
    } cases[] = {{700.20, 100.10}, {100.10, 200.20}, {0.10, 0.20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // Clears every history row of any order, so each case starts from exactly the two payments
        // written next.
        db().execute(QStringLiteral("DELETE FROM t_PIn1GzHistOPL;"));
        pay(QDate(2026, 1, 15), c.first);
        pay(QDate(2026, 2, 20), c.second);
        const Rows history{{QDate(2026, 1, 15), c.first}, {QDate(2026, 2, 20), c.second}};
        // roundMoney turns the raw double sum into money, for example 800.30 for the first case.
        // The stored SumOplata must match the rounded value, not the raw sum.
        const double paid = roundMoney(c.first + c.second);
        // The history insert alone keeps the order's SumOplata in step, before any editor is
        // opened.
        EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), paid);

        auto doc = open();
        EXPECT_TRUE(doc->header().oplata);
        EXPECT_DOUBLE_EQ(doc->header().sumOplata, paid);
        // A loaded amount equal to the history's rounded sum is not a payment change. The save
        // therefore must return the history unchanged, row for row, with its dates.
        EXPECT_FALSE(doc->paymentChanged());
        ASSERT_EQ(saveWithComment(*doc, QStringLiteral("позвонить")),
                  OrderEditor::SaveOutcome::SavedClose);
        EXPECT_EQ(payments(), history) << "no payment replaced or added";
        EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), paid);

        // The same amount typed again is no change either.
        doc.reset(); // its lock goes with it
        doc = open();
        // Passes the unrounded double sum. Against the stored rounded amount, 800.3000000000001
        // versus 800.30 must still count as no change.
        doc->setPaidAmount(c.first + c.second);
        EXPECT_FALSE(doc->paymentChanged());
        ASSERT_EQ(doc->save(), OrderEditor::SaveOutcome::SavedClose);
        EXPECT_EQ(payments(), history);
    }
    // A raise adds the difference in whole kopecks, dated today.
    auto doc = open();
    // After the last case the history holds 0.10 and 0.20, and this value is 100.30000000000001 as
    // a double. The raise over the stored 0.30 is 100.00. That is appended as one payment of 100.0
    // dated today, and the old rows keep their dates.
    doc->setPaidAmount(0.10 + 0.20 + 100);
    ASSERT_EQ(doc->save(), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_EQ(payments(), (Rows{{QDate(2026, 1, 15), 0.10},
                                {QDate(2026, 2, 20), 0.20},
                                {QDate::currentDate(), 100.0}}));
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 100.30);
    // No question or message may have been shown during the whole test. On failure, the shown
    // texts are printed.
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.shown().join('\n').toStdString();
}

TEST_P(PaymentsTest, WhatTheDialogChangedStaysWhateverTheOrderWindowDoesNext)
{
    pay(m_orderDate, 500);
    auto doc = open();
    // The dialog must be reachable from this order before the steps below use it.
    ASSERT_TRUE(doc->paymentHistoryOpen());

    // Added in the dialog: the order's amount is written with it, and the header follows.
    PaymentHistory dialog(db(), m_prompter);
    // The dialog writes to the database independently of the editor. The editor learns of those
    // writes only through afterPaymentHistory().
    dialog.Load(m_order);
    ASSERT_TRUE(dialog.addPayment({QDate(2026, 3, 20), 200}));
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 700) << "in the dialog's transaction";
    // Re-reads what the dialog wrote. The next two checks require the header to hold 700 and no
    // pending payment change.
    doc->afterPaymentHistory();
    EXPECT_DOUBLE_EQ(doc->header().sumOplata, 700);
    EXPECT_FALSE(doc->paymentChanged());
    ASSERT_EQ(saveWithComment(*doc, QStringLiteral("a")), OrderEditor::SaveOutcome::SavedClose);
    const Rows both{{m_orderDate, 500.0}, {QDate(2026, 3, 20), 200.0}};
    EXPECT_EQ(payments(), both);

    // The window closed with "Нет" after the dialog: the next save keeps the payment all the same.
    doc.reset(); // its lock goes with it
    doc = open();
    // The same dialog object is reloaded each round so it sees the history as it now is.
    dialog.Load(m_order);
    ASSERT_TRUE(dialog.addPayment({QDate(2026, 3, 25), 50}));
    doc->afterPaymentHistory();
    EXPECT_TRUE(doc->setComment(QStringLiteral("b")));
    m_prompter.answerConfirm(false); // "Сохранить документ?"
    // The refused question closes the window unsaved. The dialog's 50 is already stored, and the
    // reopened editor shows 750.
    EXPECT_TRUE(doc->mayClose());
    doc.reset(); // its lock goes with it
    doc = open();
    EXPECT_DOUBLE_EQ(doc->header().sumOplata, 750);
    ASSERT_EQ(saveWithComment(*doc, QStringLiteral("c")), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_EQ(payments().size(), 3);
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 750);

    // Deleted in the dialog, saved or closed without saving: it stays deleted.
    for (bool save : {true, false}) {
        SCOPED_TRACE(save);
        doc.reset(); // its lock goes with it
        doc = open();
        dialog.Load(m_order);
        // Deletes the last row listed. Between them, the two rounds remove the 50 and the 200,
        // leaving only the order date's 500.
        dialog.setCurrentRow(dialog.rows().count() - 1);
        // Answers the dialog's delete confirmation.
        m_prompter.answerConfirm(true);
        ASSERT_TRUE(dialog.btnDelRec());
        doc->afterPaymentHistory();
        if (save) {
            ASSERT_EQ(saveWithComment(*doc, QStringLiteral("d")),
                      OrderEditor::SaveOutcome::SavedClose);
        } else {
            EXPECT_TRUE(doc->setComment(QStringLiteral("e")));
            // Refuses the save question so the window closes unsaved; the deletion made in the
            // dialog must still hold.
            m_prompter.answerConfirm(false);
            doc->mayClose();
            doc.reset(); // its lock goes with it
            doc = open();
            ASSERT_EQ(saveWithComment(*doc, QStringLiteral("f")),
                      OrderEditor::SaveOutcome::SavedClose);
        }
    }
    EXPECT_EQ(payments(), (Rows{{m_orderDate, 500.0}}));
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 500);

    // A payment another desk adds while the order is open is kept, and counted.
    doc.reset(); // its lock goes with it
    doc = open();
    // Written behind the open editor's back. Its save must keep this row and count it: 500 +
    // 120.55 = 620.55.
    pay(QDate(2026, 4, 1), 120.55);
    ASSERT_EQ(saveWithComment(*doc, QStringLiteral("g")), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_EQ(payments().size(), 2);
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 620.55);
    // Every queued answer was consumed, so each confirmation expected above was actually asked.
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(PaymentsTest, RemovingRecordedPaymentsAsksFirstAndNoWritesNothing)
{
    pay(m_orderDate, 500);
    pay(QDate(2026, 3, 10), 200);
    const Rows history{{m_orderDate, 500.0}, {QDate(2026, 3, 10), 200.0}};
    // Both payments as the question lists them, one per line, then their total; \r separates the
    // lines.
    const QString listed = QStringLiteral("\r    02.03.2026 — 500.00\r    10.03.2026 — 200.00"
                                          "\rвсего 700.00");
    // Clearing the paid flag ends with an empty history and SumOplata 0. Lowering to 300 ends with
    // one 300.0 payment on the order date. Each case carries the full question text expected.
    const struct
    {
        bool oplata;
        double amount;
        QString question;
        Rows after;
    } cases[] = {
        {false,
         0,
         QStringLiteral("Снять оплату заказа?\rБудут удалены платежи:") + listed + ".",
         {}},
        {true,
         300,
         QStringLiteral("Уменьшить оплату заказа до 300.00?\rБудут удалены платежи:") + listed
             + QStringLiteral(",\rвместо них будет записан один платеж 300.00 от 02.03.2026."),
         {{m_orderDate, 300.0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        // Read before editing, so a refused save can be shown to leave this header column
        // unchanged too.
        const QString koment = order("koment").toString();
        // Each case is refused first, then accepted. The refusal must leave both payments in place
        // for the accepted run.
        for (bool yes : {false, true}) {
            // Resets the prompter so shown() holds only this run's question.
            m_prompter.clear();
            auto doc = open();
            if (c.oplata)
                doc->setPaidAmount(c.amount);
            else
                doc->setPaidInFull(false);
            // A header change alongside the payment change. It shows that a refusal holds back the
            // whole save, not only the payments.
            doc->setComment(koment + QStringLiteral(" и еще"));
            ASSERT_TRUE(doc->paymentChanged());
            m_prompter.answerConfirm(yes);
            const auto outcome = doc->save();
            // Exactly one question appears, with the same text whether the answer is yes or no.
            EXPECT_EQ(m_prompter.shown(), QStringList{c.question});
            if (!yes) {
                EXPECT_EQ(outcome, OrderEditor::SaveOutcome::NotSaved);
                EXPECT_FALSE(doc->saved());
                EXPECT_EQ(payments(), history);
                EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 700);
                EXPECT_EQ(order("koment").toString(), koment)
                    << "nothing of the header written either";
                continue;
            }
            EXPECT_EQ(outcome, OrderEditor::SaveOutcome::SavedClose);
            EXPECT_EQ(payments(), c.after);
            EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), c.amount);
        }
        // Restores the two payments the accepted run removed; the inserts also bring SumOplata
        // back to 700 for the next case.
        db().execute(QStringLiteral("DELETE FROM t_PIn1GzHistOPL;"));
        pay(m_orderDate, 500);
        pay(QDate(2026, 3, 10), 200);
    }
}

// Says Yes, but only after another desk added a payment to the order.
class LatePaymentPrompter : public ScriptedPrompter
{
public:
    // Run after the answer has been taken and before it is returned to the caller.
    std::function<void()> meanwhile;
    bool confirm(const QString &text) override
    {
        // Queues a yes just before each question, so every confirmation is answered yes however
        // many are asked.
        answerConfirm(true);
        const bool yes = ScriptedPrompter::confirm(text);
        meanwhile();
        return yes;
    }
};

TEST_P(PaymentsTest, APaymentAddedWhileTheQuestionIsOpenStopsTheSave)
{
    pay(m_orderDate, 500);
    LatePaymentPrompter prompter;
    prompter.meanwhile = [&] {
        pay(QDate(2026, 3, 12), 80);
    };
    OrderEditor doc(services(), prompter, m_settings);
    doc.load(m_order);
    // Lowering 500 to 100 needs the removal question, and the 80 payment is written only once that
    // question has been answered yes.
    doc.setPaidAmount(100);
    // The save stops because the history no longer matches what the user agreed to. Nothing is
    // deleted, and SumOplata counts the new payment: 500 + 80 = 580.
    EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::NotSaved);
    EXPECT_EQ(payments(), (Rows{{m_orderDate, 500.0}, {QDate(2026, 3, 12), 80.0}}))
        << "the payment the user was not shown is not removed";
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 580);
    // The first text is the removal question; the second reports that the payments changed.
    ASSERT_EQ(prompter.shown().size(), 2);
    EXPECT_TRUE(prompter.shown().last().contains(QStringLiteral("Платежи заказа изменились")));
}

TEST_P(PaymentsTest, AFinishedOrderTakesPaymentsAndItsPostedSaleDocumentFollows)
{
    // Creates a posted sale document with one row and links the order to it through id_DocReal.
    // The editor then opens read-only.
    const qint64 sale = saleDocument(9, true);
    db().execute(QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar, kolvo, cena, summa) "
                                "VALUES (%1, 1, 2, 10, 20);")
                     .arg(sale));
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=%1 WHERE ID=%2;")
                     .arg(sale)
                     .arg(m_order));
    auto doc = open();
    ASSERT_TRUE(doc->readOnly());
    EXPECT_FALSE(doc->header().oplata);
    EXPECT_TRUE(doc->paymentHistoryOpen());
    EXPECT_TRUE(doc->paymentHistoryShown()) << "reachable with no payment yet";

    PaymentHistory dialog(db(), m_prompter);
    dialog.Load(m_order);
    ASSERT_TRUE(dialog.addPayment({QDate(2026, 3, 20), 400.40}));
    ASSERT_TRUE(dialog.addPayment({QDate(2026, 3, 21), 200.20}));
    dialog.setCurrentRow(0);
    // Row 0 is the 400.40 payment. Lowering it to 300.30 leaves 300.30 + 200.20 = 500.50.
    ASSERT_TRUE(dialog.editPayment({QDate(2026, 3, 20), 300.30}));
    const auto saleValue = [&](const char *column) {
        return scalar(QStringLiteral("SELECT %1 FROM tDocRaschod WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(sale));
    };
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 500.50);
    // The sale document's SumOplata follows the order's, while its posted flag and its rows stay
    // as they were.
    EXPECT_DOUBLE_EQ(saleValue("SumOplata").toDouble(), 500.50);
    EXPECT_TRUE(saleValue("fl_proved").toBool()) << "still posted";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1 AND "
                                   "summa=20;")
                        .arg(sale)),
              1)
        << "its rows as they were";

    // The window shows what was paid, and stays read-only.
    EXPECT_EQ(doc->afterPaymentHistory(), ChangedHeader);
    EXPECT_TRUE(doc->header().oplata);
    EXPECT_DOUBLE_EQ(doc->header().sumOplata, 500.50);
    EXPECT_TRUE(doc->readOnly());
    EXPECT_EQ(doc->caption(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));

    m_prompter.answerConfirm(true);
    // Each delete needs its own yes. After both, the order and the sale document drop to 0.
    ASSERT_TRUE(dialog.btnDelRec());
    m_prompter.answerConfirm(true);
    ASSERT_TRUE(dialog.btnDelRec());
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 0);
    EXPECT_DOUBLE_EQ(saleValue("SumOplata").toDouble(), 0);
    doc->afterPaymentHistory();
    EXPECT_DOUBLE_EQ(doc->header().sumOplata, 0);
}

TEST_P(PaymentsTest, APaymentOfAMissingOrderOrAMissingPaymentWritesNothing)
{
    // An order id beyond the stored one: insert returns 0, and update and delete of an unknown
    // payment id return false. No history row exists afterwards.
    EXPECT_EQ(PaymentHistory::insertPayment(db(), m_order + 100, {m_orderDate, 10}), 0);
    EXPECT_FALSE(PaymentHistory::updatePayment(db(), 12345, {m_orderDate, 10}));
    EXPECT_FALSE(PaymentHistory::deletePayment(db(), 12345));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzHistOPL;")), 0);

    // The dialog's add reports its failure with its own message.
    PaymentHistory dialog(db(), m_prompter);
    // A dialog loaded on a missing order reports the failed add with exactly one message.
    dialog.Load(m_order + 100);
    EXPECT_FALSE(dialog.addPayment({m_orderDate, 10}));
    EXPECT_EQ(m_prompter.shown(), QStringList{QStringLiteral("Ошибка добавления записи!")});
}

TEST_P(PaymentsTest, AnOrderWithAPaidAmountButNoHistoryKeepsIt)
{
    // An order written before its payments were kept: the amount alone.
    db().execute(
        QStringLiteral("UPDATE t_PIn1GzDocZakaz SET SumOplata=250 WHERE ID=%1;").arg(m_order));
    // The history is empty but SumOplata is 250. The editor shows the order as paid, and the save
    // keeps 250 without adding a payment row.
    auto doc = open();
    EXPECT_TRUE(doc->header().oplata);
    EXPECT_DOUBLE_EQ(doc->header().sumOplata, 250);
    ASSERT_EQ(saveWithComment(*doc, QStringLiteral("x")), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_TRUE(payments().isEmpty());
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 250);
}

VORLAN_DB_TEST_SUITE(PaymentsTest);

} // namespace
