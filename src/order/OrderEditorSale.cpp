// The order editor's sale document: "Расход", its refusal, the question after a recalculation
// and the link the window shows. The document itself is OrderSaleDocument's.
#include "order/OrderEditor.h"
#include "order/OrderSaleDocument.h"

#include "platform/Money.h"

namespace vorlan {

QString OrderEditor::saleDocumentLabel(qint64 number, const QDate &date)
{
    return OrderSaleDocument::label(number, date);
}

SaleDocumentPlan OrderEditor::saleDocumentPlan()
{
    // The order total as the header gives it now, its discount not saved yet included.
    recomputeTotal();
    return OrderSaleDocument(m_services).plan(m_orderId, toKopecks(m_total), m_header.idUslStorno);
}

QString OrderEditor::saleDocumentRefusal()
{
    if (const OrderVerdict rule = orderrules::canWriteSaleDocument(facts()); !rule)
        return QStringLiteral("Документ расхода не записан: %1.").arg(rule.refusal);
    const SaleDocumentPlan plan = saleDocumentPlan();
    if (!OrderSaleDocument::balances(plan))
        return QStringLiteral("Сумма заказа %1 не равна сумме материалов и услуг %2, а услуга "
                              "сторнирования не выбрана: документ расхода не сошелся бы с "
                              "заказом.\rВыберите услугу сторнирования на вкладке «Список "
                              "материалов» («Услуга сторнирования:»). Документ расхода не "
                              "записан.")
            .arg(formatTotal(fromKopecks(plan.orderKopecks)),
                 formatTotal(fromKopecks(plan.goodsKopecks)));
    return {};
}

std::optional<bool> OrderEditor::saleDocumentOutOfDate()
{
    if (m_header.idDocReal < 1)
        return std::nullopt;
    const std::optional<OrderSaleDocument::Stored> stored
        = OrderSaleDocument(m_services).unposted(m_header.idDocReal);
    if (!stored)
        return std::nullopt;
    return OrderSaleDocument::outOfDate(*stored, saleDocumentPlan());
}

OrderChanges OrderEditor::updateSaleDocument()
{
    const QString refusal = saleDocumentRefusal();
    if (!refusal.isEmpty()) {
        m_prompter.info(refusal);
        return ChangedNothing;
    }
    const qint64 warehouse = saleWarehouse();
    if (warehouse <= 0)
        return ChangedNothing;
    // The document is written from the order as it is stored: header edits not yet saved are
    // saved with it, in the same transaction, or the document is not written.
    std::optional<OrderHeaderValues> header;
    if (m_headerEdited) {
        if (!m_prompter.confirm(QStringLiteral("Сохранить документ?"))) {
            m_prompter.info(QStringLiteral("Документ расхода не записан: изменения заказа не "
                                           "сохранены."));
            return ChangedNothing;
        }
        if (m_header.idKontra < 1 || m_header.idProect < 1) {
            m_prompter.info(QStringLiteral("Не заполнены обязательные поля!"));
            return ChangedNothing;
        }
        header = prepareExistingHeader();
        if (!header)
            return ChangedNothing;
    }
    SaleWrite sale;
    try {
        // The header, the document, its rows, the storno row and the order's link: all or
        // nothing.
        Transaction tx(m_db);
        refuseIfPostedNow();
        if (header)
            writeExistingHeader(*header);
        writeSaleDocument(warehouse, &sale);
        tx.commit();
    } catch (const OrderRefused &e) {
        m_prompter.info(e.message());
        return ChangedHeader;
    } catch (const DbError &e) {
        m_prompter.info(QStringLiteral("Ошибка при записи документа!\r") + e.message());
        return ChangedNothing;
    }
    if (sale.created)
        adoptSaleDocument(sale);
    if (header)
        headerWritten(*header);
    return ChangedHeader;
}

OrderChanges OrderEditor::refreshOutOfDateSaleDocument()
{
    const std::optional<bool> outOfDate = saleDocumentOutOfDate();
    if (!outOfDate || !*outOfDate)
        return ChangedNothing;
    if (!m_prompter.confirm(QStringLiteral("Обновить связанный документ?\r     РЕАЛИЗАЦИЯ ТМЦ")))
        return ChangedNothing;
    return updateSaleDocument();
}

qint64 OrderEditor::saleWarehouse()
{
    const qint64 warehouse = OrderSaleDocument(m_services).userWarehouse(m_settings.userId);
    if (warehouse <= 0)
        m_prompter.info(QStringLiteral("Не установлен склад по-умолчанию!\rДокумент не создан!"));
    return warehouse;
}

void OrderEditor::adoptSaleDocument(const SaleWrite &sale)
{
    m_header.idDocReal = sale.docId;
    m_header.docRealLabel = OrderSaleDocument::label(sale.number, sale.when.date());
    // Nobody else knows the new document yet: the lock is free.
    m_saleLock.take(sale.docId);
}

void OrderEditor::writeSaleDocument(qint64 warehouseId, SaleWrite *out)
{
    const SaleDocumentPlan plan = saleDocumentPlan();
    OrderSaleDocument::Header header;
    header.kontraId = m_header.idKontra;
    header.proectId = m_header.idProect;
    header.priceTypeId = m_header.idTypeCena;
    header.cashDeskId = m_header.idKassa;
    header.userId = m_settings.userId;
    header.orderNumber = m_header.numDoc;
    header.orderDate = m_header.dtDoc.date();
    header.paid = m_header.oplata ? roundMoney(m_header.sumOplata) : 0.0;
    header.warehouseId = warehouseId;
    const OrderSaleDocument::Written written
        = OrderSaleDocument(m_services).write(m_orderId, m_header.idDocReal, header, plan);
    *out = {written.docId, written.created, written.number, written.when};
}

} // namespace vorlan
