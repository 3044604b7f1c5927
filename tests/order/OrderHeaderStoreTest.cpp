/*
 * Checks OrderHeaderStore and OrderSaleDocument against the fixture's database. A header is
 * inserted, read back with its joined names and amounts, updated and read again, and the action
 * log is checked for the two entries those calls write. Lookups by IDs that match no row must come
 * back empty. A stored order's own number does not count as used elsewhere.
 */
#include "OrderFixture.h"

#include "order/OrderHeaderStore.h"
#include "order/OrderSaleDocument.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class OrderHeaderStoreTest : public OrderFixture
{
protected:
    // Reads every log text with action code 350, in insertion order, so the test can match entries
    // to the insert and the update in turn.
    QStringList actions()
    {
        QStringList texts;
        Query q = db().query(QStringLiteral(
            "SELECT ActionStr FROM tListActionUsers WHERE kod_action=350 ORDER BY ID;"));
        q.exec();
        while (q.next())
            texts << q.toText(0);
        return texts;
    }
};

TEST_P(OrderHeaderStoreTest, AnInsertedHeaderReadsBackWithItsNamesAndIsLogged)
{
    OrderHeaderStore store(services());
    OrderHeader h;
    h.idKontra = m_kontra;
    h.idProect = m_proect;
    h.idTypeCena = m_typeCena;
    h.idKassa = m_kassa;
    h.idUslStorno = m_storno;
    h.state = 1;
    h.koment = QStringLiteral("до обеда");
    h.pometka = QStringLiteral("срочно");
    h.modeSkd = true;
    h.autoCalc = true;
    h.oplata = true;
    h.sumOplata = 100.5;
    OrderHeaderValues values;
    values.skidka = 7.5;
    const QDateTime when(QDate(2026, 11, 3), QTime(23, 59));
    // insert fills values.numDoc itself, which the next check relies on; the total 1234.56 and the
    // date are stored as given.
    const qint64 id = store.insert(h, values, 1234.56, 1, when);
    ASSERT_GT(id, 0);
    EXPECT_GT(values.numDoc, 0); // numbered by the store

    const std::optional<StoredOrderHeader> stored = store.read(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->number, values.numDoc);
    // The header carries the number as text, so number 5 would read back as "5".
    EXPECT_EQ(stored->header.numDoc, QString::number(values.numDoc));
    EXPECT_EQ(stored->header.dtDoc, when);
    EXPECT_EQ(stored->header.nameKontra, QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(stored->header.nameProect, QStringLiteral("Офис"));
    EXPECT_EQ(stored->header.state, 1);
    EXPECT_EQ(stored->header.koment, h.koment);
    EXPECT_EQ(stored->header.pometka, h.pometka);
    // The discount goes in as a double and comes back as the text "7.5".
    EXPECT_EQ(stored->header.skidka, QStringLiteral("7.5"));
    EXPECT_TRUE(stored->header.modeSkd);
    EXPECT_TRUE(stored->header.autoCalc);
    EXPECT_EQ(stored->header.idKassa, m_kassa);
    EXPECT_EQ(stored->header.idUslStorno, m_storno);
    EXPECT_DOUBLE_EQ(stored->total, 1234.56);
    // paidAmount is sumOplata because oplata was set.
    EXPECT_DOUBLE_EQ(stored->paidAmount, 100.5);

    // dtDoc is set so the update keeps the same date, and the second log entry shows it again.
    h.dtDoc = when;
    h.koment = QStringLiteral("после обеда");
    h.oplata = false; // an unpaid order stores no amount
    values.numDoc = 77;
    // The 10 passed here replaces the total, and values.numDoc = 77 replaces the store's number.
    store.update(id, h, values, 10, 1);
    const std::optional<StoredOrderHeader> updated = store.read(id);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->number, 77);
    EXPECT_EQ(updated->header.koment, h.koment);
    EXPECT_DOUBLE_EQ(updated->paidAmount, 0);
    EXPECT_DOUBLE_EQ(updated->total, 10);
    const QStringList log = actions();
    // One entry from insert and one from update, nothing else under the code.
    ASSERT_EQ(log.size(), 2);
    // Only the ending is checked, because the start holds the number the store picked.
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" от 03.11.2026 СОЗДАН"))) << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("Документ Заказ Продукции №77 от 03.11.2026 сохранен"));
}

TEST_P(OrderHeaderStoreTest, WhatIsGoneReadsAsNothing)
{
    OrderHeaderStore store(services());
    const qint64 order = storedOrder({});
    // An ID past the only stored order gives an empty optional, not an error.
    EXPECT_FALSE(store.read(order + 100));
    EXPECT_TRUE(store.read(order));
    EXPECT_EQ(store.cashDeskName(m_kassa), QStringLiteral("Касса цеха"));
    EXPECT_FALSE(store.cashDeskName(m_kassa + 100));
    EXPECT_EQ(store.priceTypeName(m_typeCena), QStringLiteral("Розничная"));
    EXPECT_FALSE(store.priceTypeName(m_typeCena + 100));
    EXPECT_EQ(store.goodsName(m_storno), QStringLiteral("Сторно"));
    EXPECT_FALSE(store.goodsName(m_storno + 100));
}

TEST_P(OrderHeaderStoreTest, TheLinkedSaleDocumentAndNumbersUsedElsewhere)
{
    OrderSaleDocument sales(services());
    const qint64 open = saleDocument(41, false);
    const qint64 posted = saleDocument(42, true);
    const std::optional<LinkedSaleDocument> sale = sales.linked(posted);
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->number, QStringLiteral("42"));
    EXPECT_EQ(sale->date, QDate(2026, 3, 5));
    EXPECT_TRUE(sale->posted);
    EXPECT_TRUE(sales.postedNow(posted));
    EXPECT_FALSE(sales.postedNow(open));
    EXPECT_FALSE(sales.linked(12345));
    EXPECT_FALSE(sales.postedNow(12345));

    OrderHeaderStore store(services());

    StoredOrder first;
    first.numdoc = 5;
    first.dt = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
    const qint64 a = storedOrder(first);
    StoredOrder second;
    second.numdoc = 6;
    const qint64 b = storedOrder(second);
    // Number 5 belongs to the first order, so asked on behalf of the second order it returns the
    // first order's date.
    EXPECT_EQ(store.numberUsedElsewhere(5, b), QDate(2026, 2, 1));
    // Excluding the order itself means its own number is not reported.
    EXPECT_FALSE(store.numberUsedElsewhere(5, a)); // its own number
    EXPECT_FALSE(store.numberUsedElsewhere(8, a));
}

VORLAN_DB_TEST_SUITE(OrderHeaderStoreTest);

} // namespace
