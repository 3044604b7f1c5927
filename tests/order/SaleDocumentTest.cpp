/*
 * Tests that the order editor writes a linked sale document into tDocRaschod, with its rows in
 * tTabRaschod, and keeps the order's payments in step with the paid amount. Each test opens the
 * fixture's order with open(), calls updateSaleDocument, save or a payment setter, and then reads
 * the tables back through saleRows, sale and order. The editor holds a lock on the sale document
 * it shows, so a test resets the editor before opening it again or counting locks.
 */
#include "SaleFixture.h"

#include "order/PaymentHistory.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class SaleDocumentTest : public SaleFixture
{
protected:
    // Sorting by goods id and then price makes the comparison independent of insert order, and it
    // keeps the two tube rows at 70 and 80 as separate, predictable rows.
    QList<QVariantList> saleRows(qint64 doc)
    {
        Query q = db().query(QStringLiteral("SELECT id_tovar, kolvo, cena, summa FROM tTabRaschod "
                                            "WHERE id_doc=:pD ORDER BY id_tovar, cena;"));
        q.bindInt(QStringLiteral(":pD"), doc);
        q.exec();
        QList<QVariantList> rows;
        while (q.next())
            rows.append({q.toInt(0), q.toDouble(1), q.toDouble(2), q.toDouble(3)});
        return rows;
    }
    // The column name goes into the SQL text as written, and the document id goes in as a number,
    // so callers pass only literal column names.
    QVariant sale(qint64 doc, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM tDocRaschod WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(doc));
    }
    QList<QVariantList> payments() { return OrderFixture::payments(m_order); }
};

using Rows = QList<QVariantList>;

// Lines of 600 and 300 less the 10 % discount give 900. The rows sum to 750 + 70 + 80 + 100 for
// the service, which is 1000. A storno row of -100 therefore brings the document back to the
// order's 900.
TEST_P(SaleDocumentTest, TheWorkedExampleBalancesTheDocumentWithTheStornoService)
{
    auto doc = open();
    ASSERT_DOUBLE_EQ(doc->total(), 900);
    // ChangedHeader is expected because the refresh fills idDocReal and its label in the editor's
    // header.
    EXPECT_EQ(doc->updateSaleDocument(), ChangedHeader);
    const qint64 r = doc->header().idDocReal;
    ASSERT_GT(r, 0);
    EXPECT_EQ(order("id_DocReal").toLongLong(), r) << "the link is stored at once";
    // The two fabric rows of 2 and 1 at 250 merge into one row of 3, which is 750. The tubes at 80
    // and 70 keep their own rows because their prices differ. The service of the line, 2 × 50,
    // becomes a row too.
    EXPECT_EQ(saleRows(r), (Rows{{m_storno, 1.0, -100.0, -100.0},
                                 {m_fabric, 3.0, 250.0, 750.0},
                                 {m_tube, 1.0, 70.0, 70.0},
                                 {m_tube, 1.0, 80.0, 80.0},
                                 {m_service, 2.0, 50.0, 100.0}}));
    EXPECT_DOUBLE_EQ(sale(r, "summadoc").toDouble(), 900);
    EXPECT_EQ(sale(r, "numdoc").toLongLong(), 1);
    // The sale document is of kind 4, the same number that locks(4, r) counts under.
    EXPECT_EQ(sale(r, "kod_vid_doc").toInt(), 4);
    EXPECT_EQ(sale(r, "id_sklad").toLongLong(), m_warehouse);
    EXPECT_EQ(sale(r, "koment").toString(), QStringLiteral("Основание: Заказ №5 от 02.03.2026 г."));
    EXPECT_FALSE(sale(r, "fl_proved").toBool());
    EXPECT_TRUE(sale(r, "fl_actual").toBool());
    EXPECT_EQ(locks(4, r), 1) << "the window holds the new document";
    EXPECT_TRUE(
        doc->header().docRealLabel.startsWith(QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № 1 от ")));
    // id_DocReal is written to the order straight away, so the refresh does not clear the editor's
    // saved state.
    EXPECT_TRUE(doc->saved()) << "the unsaved marker is left alone";
    doc.reset();
    // Destroying the editor gives back its lock on the sale document.
    EXPECT_EQ(locks(4, r), 0);
}

// With id_usl_storn at 0 there is no goods item for the -100 balancing row, so the 1000 of rows
// cannot match the order's 900.
TEST_P(SaleDocumentTest, WithoutAStornoServiceADocumentThatWouldNotBalanceIsNotWritten)
{
    db().execute(
        QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_usl_storn=0 WHERE ID=%1;").arg(m_order));
    auto doc = open();
    EXPECT_EQ(doc->updateSaleDocument(), ChangedNothing);
    EXPECT_EQ(doc->header().idDocReal, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;")), 0);

    // Without a discount the document balances to the order and needs no storno row.
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET skidka=0 WHERE ID=%1;").arg(m_order));
    doc.reset(); // the window gives its lock back
    doc = open();
    doc->updateSaleDocument();
    const qint64 r = doc->header().idDocReal;
    // Fabric 750, the tubes 70 and 80, and the service 100 sum to 1000, which now equals the
    // order, so no storno row is added.
    EXPECT_EQ(saleRows(r).size(), 4);
    EXPECT_DOUBLE_EQ(sale(r, "summadoc").toDouble(), 1000);
}

// A second refresh reuses the same document id, date and number and replaces its rows. If the
// document is missing, the next refresh creates a new one.
TEST_P(SaleDocumentTest, ARefreshRewritesTheRowsAndAVanishedDocumentComesBackNumberedAnew)
{
    auto doc = open();
    doc->updateSaleDocument();
    const qint64 r = doc->header().idDocReal;
    const QVariant date = sale(r, "dt_doc");
    // This removes the tube row at 70, the only material row created with the last argument 2. The
    // rows are now 750 + 80 + 100 = 930, and the storno row becomes -30.
    db().execute(QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE type_calc=2;"));
    doc->updateSaleDocument();
    EXPECT_EQ(doc->header().idDocReal, r);
    EXPECT_EQ(sale(r, "dt_doc"), date);
    EXPECT_EQ(sale(r, "numdoc").toLongLong(), 1);
    EXPECT_EQ(saleRows(r).size(), 4);
    EXPECT_DOUBLE_EQ(saleRows(r).at(0).at(3).toDouble(), -30) << "900 - 930";

    // Deleted in the host: the next refresh makes a new one with the next number.
    db().execute(QStringLiteral("DELETE FROM tDocRaschod WHERE ID=%1;").arg(r));
    // A document of kind 4 numbered 7 already exists, so the expected 8 shows that the new number
    // follows it and does not reuse 1.
    db().execute(QStringLiteral("INSERT INTO tDocRaschod (numdoc, kod_vid_doc) VALUES (7, 4);"));
    doc->updateSaleDocument();
    const qint64 again = doc->header().idDocReal;
    EXPECT_NE(again, r);
    EXPECT_EQ(sale(again, "numdoc").toLongLong(), 8);
    EXPECT_EQ(order("id_DocReal").toLongLong(), again);
}

TEST_P(SaleDocumentTest, NothingIsWrittenWithoutADefaultWarehouseOrOnAPostedDocument)
{
    // Clearing tDefOptions removes the default warehouse that the fixture set for user 1.
    db().execute(QStringLiteral("DELETE FROM tDefOptions;"));
    auto doc = open();
    EXPECT_EQ(doc->updateSaleDocument(), ChangedNothing);
    EXPECT_EQ(m_prompter.infos(), QStringList{QStringLiteral(
                                      "Не установлен склад по-умолчанию!\rДокумент не создан!")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;")), 0);
    doc.reset();

    // The order is pointed at a posted document. The editor must then open read-only and leave
    // that document's rows untouched.
    const qint64 posted = saleDocument(3, true);
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=%1 WHERE ID=%2;")
                     .arg(posted)
                     .arg(m_order));
    doc = open();
    EXPECT_TRUE(doc->readOnly());
    EXPECT_EQ(doc->updateSaleDocument(), ChangedNothing);
    EXPECT_TRUE(saleRows(posted).isEmpty());
}

TEST_P(SaleDocumentTest, SavingAsksToRefreshTheLinkedDocument)
{
    auto doc = open();
    doc->updateSaleDocument();
    const qint64 r = doc->header().idDocReal;
    db().execute(QStringLiteral("DELETE FROM tTabRaschod;"));
    doc->setComment(QStringLiteral("другой"));
    // The answer is queued before save() because save() asks while it runs.
    m_prompter.answerConfirm(true);
    EXPECT_EQ(doc->save(), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_EQ(m_prompter.shown().front(),
              QStringLiteral("Обновить связанный документ?\r     РЕАЛИЗАЦИЯ ТМЦ"));
    EXPECT_EQ(saleRows(r).size(), 5);
    EXPECT_EQ(order("id_DocReal").toLongLong(), r);
}

// Each step opens the order, sets the paid flag and amount, and saves. The history is then
// checked: 500 is recorded on the order date. Raising it to 700 adds 200 dated today. Saving 700
// again adds nothing. Lowering it to 300 asks first, then leaves one payment of 300. Unchecking
// asks and removes every payment.
TEST_P(SaleDocumentTest, PaymentsFollowThePaidAmountOnSave)
{
    const QDate orderDate(2026, 3, 2);
    struct Step
    {
        bool oplata;
        double amount;
        Rows history;
        bool asks = false; // payments are removed: the save asks first
    } steps[] = {
        {true, 500, {{orderDate, 500.0}}},
        {true, 700, {{orderDate, 500.0}, {QDate::currentDate(), 200.0}}},
        {true, 700, {{orderDate, 500.0}, {QDate::currentDate(), 200.0}}},
        {true, 300, {{orderDate, 300.0}}, true},
        {false, 0, {}, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.amount);
        auto doc = open();
        if (s.asks)
            m_prompter.answerConfirm(true);
        // Checking "paid in full" first sets sumOplata to the order's 900; the amount of the step
        // then replaces it.
        doc->setPaidInFull(s.oplata);
        if (s.oplata) {
            EXPECT_DOUBLE_EQ(doc->header().sumOplata, 900) << "checked: paid in full";
            doc->setPaidAmount(s.amount);
        }
        // Either setter marks the editor unsaved, so save() has something to write.
        EXPECT_FALSE(doc->saved());
        ASSERT_EQ(doc->save(), OrderEditor::SaveOutcome::SavedClose);
        EXPECT_EQ(payments(), s.history);
        EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), s.amount);
    }
    // With no history, even 0 is written as a payment.
    auto doc = open();
    doc->setPaidInFull(true);
    doc->setPaidAmount(0);
    doc->save();
    EXPECT_EQ(payments(), (Rows{{orderDate, 0.0}}));
}

// PaymentHistory writes each add, edit and delete to the database at once. afterPaymentHistory
// then refreshes the open order's paid sum without marking it unsaved.
TEST_P(SaleDocumentTest, ThePaymentHistoryDialogWritesAtOnceAndTheOrderReadsItBack)
{
    PaymentHistory history(db(), m_prompter);
    history.Load(m_order);
    EXPECT_TRUE(history.rows().isEmpty());
    EXPECT_TRUE(history.addPayment({QDate(2026, 4, 1), 150}));
    ASSERT_EQ(history.rows().count(), 1) << "the empty list shows the first payment";
    EXPECT_TRUE(history.addPayment({QDate(2026, 4, 3), -20})); // stored as entered
    history.setCurrentRow(0);
    // Editing row 0 rewrites the 150 payment in place: the history then holds 180 and -20, and the
    // list total is 160.
    EXPECT_TRUE(history.editPayment({QDate(2026, 4, 2), 180}));
    EXPECT_EQ(payments(), (Rows{{QDate(2026, 4, 2), 180.0}, {QDate(2026, 4, 3), -20.0}}));
    EXPECT_DOUBLE_EQ(history.total(), 160);

    auto doc = open();
    doc->afterPaymentHistory();
    EXPECT_DOUBLE_EQ(doc->header().sumOplata, 160);
    EXPECT_TRUE(doc->saved());

    // A refused confirmation deletes nothing and returns false. Each accepted one removes a row,
    // and after two of them the list is empty.
    m_prompter.answerConfirm(false);
    EXPECT_FALSE(history.btnDelRec());
    m_prompter.answerConfirm(true);
    EXPECT_TRUE(history.btnDelRec());
    history.setCurrentRow(0);
    m_prompter.answerConfirm(true);
    EXPECT_TRUE(history.btnDelRec());
    EXPECT_TRUE(history.rows().isEmpty());
    doc->afterPaymentHistory();
    EXPECT_DOUBLE_EQ(doc->header().sumOplata, 0) << "no payment left reads as 0";
}

VORLAN_DB_TEST_SUITE(SaleDocumentTest);

} // namespace
