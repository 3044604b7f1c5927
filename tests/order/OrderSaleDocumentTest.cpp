/*
 * Tests OrderSaleDocument, which turns an order into a sale document. plan() collects the order's
 * goods and service rows and, when given a storno service, adds one row that brings the total down
 * to the order's total. write() inserts or rewrites the document and links it to the order.
 * unposted() reads back an unposted document, which outOfDate() compares with a fresh plan. The
 * fixture supplies the order and catalogue ids, and header() fills the fields every write takes.
 */
#include "SaleFixture.h"

#include "order/OrderSaleDocument.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// The worked example (goods and services 1000.00, order total 900.00 after its discount),
// driven through the service alone.
class OrderSaleDocumentTest : public SaleFixture
{
protected:
    // Shared by every write; paid reads back as SumOplata, and the order number and date make up
    // the comment text.
    OrderSaleDocument::Header header()
    {
        OrderSaleDocument::Header h;
        h.kontraId = m_kontra;
        h.proectId = m_proect;
        h.priceTypeId = m_typeCena;
        h.cashDeskId = m_kassa;
        h.userId = 1;
        h.orderNumber = QStringLiteral("5");
        h.orderDate = QDate(2026, 3, 2);
        h.paid = 150.25;
        h.warehouseId = m_warehouse;
        return h;
    }
    // Each write runs in its own committed transaction, so the later queries see the rows and the
    // order link.
    OrderSaleDocument::Written write(qint64 docId, const SaleDocumentPlan &plan)
    {
        Transaction tx(db());
        const OrderSaleDocument::Written written
            = OrderSaleDocument(services()).write(m_order, docId, header(), plan);
        tx.commit();
        return written;
    }
    QVariant sale(qint64 doc, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM tDocRaschod WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(doc));
    }
    qint64 rowCount(qint64 doc)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(doc));
    }
};

using Rows = QList<QVariantList>;

// Flattens rows to plain values so the planned and expected lists compare as a whole.
Rows rowsOf(const QList<SaleDocumentRow> &rows)
{
    Rows out;
    for (const SaleDocumentRow &r : rows)
        out.append({r.goodsId, r.quantity, r.priceKopecks, r.sumKopecks});
    return out;
}

TEST_P(OrderSaleDocumentTest, ThePlanGroupsTheRowsAndTheStornoRowBalancesItToTheOrder)
{
    // 75000 + 7000 + 8000 + 10000 = 100000 kopecks; the two tube rows with different prices stay
    // separate.
    const QList<SaleDocumentRow> goods{{m_fabric, 3, 25000, 75000},
                                       {m_tube, 1, 7000, 7000},
                                       {m_tube, 1, 8000, 8000},
                                       {m_service, 2, 5000, 10000}};
    const struct
    {
        qint64 order;
        qint64 storno;
        qint64 total;
        bool storned;
    } cases[] = {
        {90000, m_storno, 90000, true},    // the discount as a negative storno row
        {100000, m_storno, 100000, false}, // balanced already: no storno row
        {90000, 0, 100000, false},         // no storno service: it would not balance
    };
    OrderSaleDocument service(services());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        SCOPED_TRACE(c.storno);
        // For an order of 90000 with a storno service the plan adds one row of quantity 1 and
        // price 90000 − 100000 = −10000, bringing the total to 90000; balances() holds only when
        // the total equals the order's.
        const SaleDocumentPlan plan = service.plan(m_order, c.order, c.storno);
        QList<SaleDocumentRow> rows = goods;
        if (c.storned)
            rows << SaleDocumentRow{m_storno, 1, c.order - 100000, c.order - 100000};
        EXPECT_EQ(rowsOf(plan.rows), rowsOf(rows));
        EXPECT_EQ(plan.goodsKopecks, 100000);
        EXPECT_EQ(plan.orderKopecks, c.order);
        EXPECT_EQ(plan.totalKopecks, c.total);
        EXPECT_EQ(OrderSaleDocument::balances(plan), c.total == c.order);
    }
}

TEST_P(OrderSaleDocumentTest, AWriteMakesTheDocumentAndARewriteKeepsItsNumberAndDate)
{
    OrderSaleDocument service(services());
    const SaleDocumentPlan plan = service.plan(m_order, 90000, m_storno);
    // Id 0 makes a new document, numbered 1 in the empty table.
    const OrderSaleDocument::Written made = write(0, plan);
    ASSERT_GT(made.docId, 0);
    EXPECT_TRUE(made.created);
    EXPECT_EQ(made.number, 1);
    EXPECT_EQ(order("id_DocReal").toLongLong(), made.docId) << "linked in the same transaction";
    // Four goods rows plus the storno row.
    EXPECT_EQ(rowCount(made.docId), 5);
    // summadoc is in roubles: 90000 kopecks is 900.
    EXPECT_DOUBLE_EQ(sale(made.docId, "summadoc").toDouble(), 900);
    EXPECT_DOUBLE_EQ(sale(made.docId, "SumOplata").toDouble(), 150.25);
    EXPECT_EQ(sale(made.docId, "koment").toString(),
              QStringLiteral("Основание: Заказ №5 от 02.03.2026 г."));
    EXPECT_EQ(sale(made.docId, "id_sklad").toLongLong(), m_warehouse);
    EXPECT_EQ(sale(made.docId, "id_kassa").toLongLong(), m_kassa);
    EXPECT_FALSE(sale(made.docId, "fl_proved").toBool());
    EXPECT_EQ(OrderSaleDocument::label(made.number, QDate(2026, 3, 5)),
              QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № 1 от 05.03.2026 г."));

    // Rewritten: the same document with the rows of the new plan.
    const QVariant date = sale(made.docId, "dt_doc");
    const OrderSaleDocument::Written again
        = write(made.docId, service.plan(m_order, 100000, m_storno));
    EXPECT_EQ(again.docId, made.docId);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(rowCount(made.docId), 4);
    EXPECT_DOUBLE_EQ(sale(made.docId, "summadoc").toDouble(), 1000);
    EXPECT_EQ(sale(made.docId, "numdoc").toLongLong(), 1);
    EXPECT_EQ(sale(made.docId, "dt_doc"), date);

    // Vanished in the host: made anew, numbered after the others.
    db().execute(QStringLiteral("DELETE FROM tDocRaschod WHERE ID=%1;").arg(made.docId));
    db().execute(QStringLiteral("INSERT INTO tDocRaschod (numdoc, kod_vid_doc) VALUES (7, 4);"));
    const OrderSaleDocument::Written anew = write(made.docId, plan);
    EXPECT_TRUE(anew.created);
    EXPECT_NE(anew.docId, made.docId);
    EXPECT_EQ(anew.number, 8);
    EXPECT_EQ(order("id_DocReal").toLongLong(), anew.docId);
}

TEST_P(OrderSaleDocumentTest, OnlyAnUnpostedLinkedDocumentIsOutOfDate)
{
    OrderSaleDocument service(services());
    // Nothing comes back for a missing id or for a posted document.
    EXPECT_FALSE(service.unposted(12345)) << "missing";
    EXPECT_FALSE(service.unposted(saleDocument(3, true))) << "posted: the host's";

    const SaleDocumentPlan plan = service.plan(m_order, 90000, m_storno);
    const qint64 doc = write(0, plan).docId;
    std::optional<OrderSaleDocument::Stored> stored = service.unposted(doc);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->totalKopecks, 90000);
    // A document matches the plan it was written from.
    EXPECT_FALSE(OrderSaleDocument::outOfDate(*stored, plan));
    EXPECT_TRUE(OrderSaleDocument::outOfDate(*stored, service.plan(m_order, 95000, m_storno)))
        << "another order total";

    // A total of 901 against the planned 900 marks it out of date; 900 is restored so the next
    // case changes only a row.
    db().execute(QStringLiteral("UPDATE tDocRaschod SET summadoc=901 WHERE ID=%1;").arg(doc));
    stored = service.unposted(doc);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(OrderSaleDocument::outOfDate(*stored, plan)) << "its total changed in the host";
    db().execute(QStringLiteral("UPDATE tDocRaschod SET summadoc=900 WHERE ID=%1;").arg(doc));

    // One more unit on the service row is enough to differ from the plan.
    db().execute(QStringLiteral("UPDATE tTabRaschod SET kolvo=kolvo+1 WHERE id_doc=%1 AND "
                                "id_tovar=%2;")
                     .arg(doc)
                     .arg(m_service));
    stored = service.unposted(doc);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(OrderSaleDocument::outOfDate(*stored, plan)) << "a row changed in the host";
}

TEST_P(OrderSaleDocumentTest, TheWarehouseIsTheUsersDefault)
{
    OrderSaleDocument service(services());
    // User 1 has the fixture warehouse as default; user 2 has none, giving 0.
    EXPECT_EQ(service.userWarehouse(1), m_warehouse);
    EXPECT_EQ(service.userWarehouse(2), 0);
}

VORLAN_DB_TEST_SUITE(OrderSaleDocumentTest);

} // namespace
