// The order's sale document in the host's tables.
#include "order/OrderDocument.h"
#include "order/OrderSql.h"

#include "platform/Money.h"
#include "platform/NumberFormat.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vorlan {

using ordersql::execBound;
using ordersql::id;
using ordersql::param;

namespace {

constexpr int kDefaultWarehouse = 2;

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Quantities are summed as they come; the noise of the sum stays out of the host's document.
double roundQuantity(double value)
{
    return RoundTo(value, -6);
}

bool sameRows(QList<SaleDocumentRow> a, QList<SaleDocumentRow> b)
{
    if (a.size() != b.size())
        return false;
    const auto order = [](const SaleDocumentRow &x, const SaleDocumentRow &y) {
        return std::tie(x.goodsId, x.priceKopecks, x.sumKopecks, x.quantity)
               < std::tie(y.goodsId, y.priceKopecks, y.sumKopecks, y.quantity);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].goodsId != b[i].goodsId || a[i].priceKopecks != b[i].priceKopecks
            || a[i].sumKopecks != b[i].sumKopecks || std::abs(a[i].quantity - b[i].quantity) > 1e-6)
            return false;
    }
    return true;
}

} // namespace

QString OrderDocument::saleDocumentLabel(qint64 number, const QDate &date)
{
    return QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № ") + QString::number(number)
           + QStringLiteral(" от ") + shortDate(date) + QStringLiteral(" г.");
}

SaleDocumentPlan OrderDocument::saleDocumentPlan()
{
    SaleDocumentPlan plan;
    // One row per goods item and price, then one per service and price, summed in kopecks.
    QMap<std::pair<qint64, qint64>, SaleDocumentRow> materials;
    Query m = m_db.query(QStringLiteral("SELECT id_tovar, kolvo, cena, summa FROM t_PIn1GzZakTmat "
                                        "WHERE id_doc=:pDoc ORDER BY ID;"));
    m.bindInt(QStringLiteral(":pDoc"), m_idDoc);
    m.exec();
    while (m.next()) {
        const qint64 goods = m.toInt(0);
        const qint64 price = toKopecks(m.toDouble(2));
        SaleDocumentRow &row = materials[{goods, price}];
        row.goodsId = goods;
        row.priceKopecks = price;
        row.quantity += m.toDouble(1);
        row.sumKopecks += toKopecks(m.toDouble(3));
    }
    m.finish();
    QMap<std::pair<qint64, qint64>, SaleDocumentRow> services;
    Query u = m_db.query(QStringLiteral("SELECT id_ustanovka, kolvo, cena_ustanov FROM "
                                        "t_PIn1GzZakTpro WHERE ((id_doc=:pDoc) AND "
                                        "(id_ustanovka>0)) ORDER BY ID;"));
    u.bindInt(QStringLiteral(":pDoc"), m_idDoc);
    u.exec();
    while (u.next()) {
        const qint64 service = u.toInt(0);
        const qint64 price = toKopecks(u.toDouble(2));
        SaleDocumentRow &row = services[{service, price}];
        row.goodsId = service;
        row.priceKopecks = price;
        row.quantity += u.toDouble(1);
        row.sumKopecks += toKopecks(u.toDouble(1) * u.toDouble(2));
    }
    u.finish();
    for (auto *group : {&materials, &services}) {
        for (SaleDocumentRow row : std::as_const(*group)) {
            row.quantity = roundQuantity(row.quantity);
            plan.goodsKopecks += row.sumKopecks;
            plan.rows << row;
        }
    }
    ReCalcSummaDoc();
    plan.orderKopecks = toKopecks(m_summaDoc);
    plan.totalKopecks = plan.goodsKopecks;
    // The storno row balances the document to the order total: negative for a discount.
    if (m_header.idUslStorno > 0 && plan.orderKopecks != plan.goodsKopecks) {
        const qint64 d = plan.orderKopecks - plan.goodsKopecks;
        plan.rows << SaleDocumentRow{m_header.idUslStorno, 1, d, d};
        plan.totalKopecks = plan.orderKopecks;
    }
    return plan;
}

QString OrderDocument::saleDocumentRefusal()
{
    if (const OrderVerdict rule = orderrules::canWriteSaleDocument(facts()); !rule)
        return QStringLiteral("Документ расхода не записан: %1.").arg(rule.refusal);
    const SaleDocumentPlan plan = saleDocumentPlan();
    if (plan.totalKopecks != plan.orderKopecks)
        return QStringLiteral("Сумма заказа %1 не равна сумме материалов и услуг %2, а услуга "
                              "сторнирования не выбрана: документ расхода не сошелся бы с "
                              "заказом.\rВыберите услугу сторнирования на вкладке «Список "
                              "материалов» («Услуга сторнирования:»). Документ расхода не "
                              "записан.")
            .arg(formatTotal(fromKopecks(plan.orderKopecks)),
                 formatTotal(fromKopecks(plan.goodsKopecks)));
    return {};
}

std::optional<bool> OrderDocument::saleDocumentOutOfDate()
{
    if (m_header.idDocReal < 1)
        return std::nullopt;
    Query h
        = m_db.query(QStringLiteral("SELECT summadoc, fl_proved FROM tDocRaschod WHERE ID=:pID;"));
    h.bindInt(QStringLiteral(":pID"), m_header.idDocReal);
    h.exec();
    if (!h.next()) {
        h.finish();
        return std::nullopt;
    }
    const qint64 stored = toKopecks(h.toDouble(0));
    const bool posted = !h.isNull(1) && h.toInt(1) != 0;
    h.finish();
    if (posted)
        return std::nullopt;
    QList<SaleDocumentRow> rows;
    Query r = m_db.query(
        QStringLiteral("SELECT id_tovar, kolvo, cena, summa FROM tTabRaschod WHERE id_doc=:pID;"));
    r.bindInt(QStringLiteral(":pID"), m_header.idDocReal);
    r.exec();
    while (r.next())
        rows << SaleDocumentRow{r.toInt(0), r.toDouble(1), toKopecks(r.toDouble(2)),
                                toKopecks(r.toDouble(3))};
    r.finish();
    const SaleDocumentPlan plan = saleDocumentPlan();
    return stored != plan.totalKopecks || !sameRows(rows, plan.rows);
}

OrderChanges OrderDocument::btnDocRealRefreshClick()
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

OrderChanges OrderDocument::refreshOutOfDateSaleDocument()
{
    const std::optional<bool> outOfDate = saleDocumentOutOfDate();
    if (!outOfDate || !*outOfDate)
        return ChangedNothing;
    if (!m_prompter.confirm(QStringLiteral("Обновить связанный документ?\r     РЕАЛИЗАЦИЯ ТМЦ")))
        return ChangedNothing;
    return btnDocRealRefreshClick();
}

qint64 OrderDocument::saleWarehouse()
{
    const DefaultElement warehouse
        = m_services.GetDefaultElement(m_settings.userId, kDefaultWarehouse);
    if (warehouse.ID <= 0) {
        m_prompter.info(QStringLiteral("Не установлен склад по-умолчанию!\rДокумент не создан!"));
        return 0;
    }
    return warehouse.ID;
}

void OrderDocument::adoptSaleDocument(const SaleWrite &sale)
{
    m_header.idDocReal = sale.docId;
    m_header.docRealLabel = saleDocumentLabel(sale.number, sale.when.date());
    // Nobody else knows the new document yet: the lock is free.
    if (m_services.TryBlocking(LockDocument, DocSale, sale.docId))
        m_docRealLockId = sale.docId;
}

void OrderDocument::writeSaleDocument(qint64 warehouseId, SaleWrite *out)
{
    const SaleDocumentPlan plan = saleDocumentPlan();
    const QDateTime now = QDateTime::currentDateTime();

    const SqlParams common{
        {QStringLiteral(":pSummadoc"), fromKopecks(plan.totalKopecks)},
        id(":pId_kontra", m_header.idKontra),
        id(":pId_proect", m_header.idProect),
        {QStringLiteral(":pKoment"), QStringLiteral("Основание: Заказ №") + m_header.numDoc
                                         + QStringLiteral(" от ") + shortDate(m_header.dtDoc.date())
                                         + QStringLiteral(" г.")},
        id(":pId_user", m_settings.userId),
        id(":pId_typeCena", m_header.idTypeCena),
        {QStringLiteral(":pSOplat"), m_header.oplata ? roundMoney(m_header.sumOplata) : 0.0},
        id(":pKassaID", m_header.idKassa),
    };

    qint64 docId = m_header.idDocReal;
    bool exists = false;
    if (docId >= 1) {
        Query q = m_db.query(QStringLiteral("SELECT ID FROM tDocRaschod WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), docId);
        q.exec();
        exists = q.next();
        q.finish();
    }
    if (exists) {
        // Its number, date, warehouse, creator and posting flags stay.
        Query q = m_db.query(QStringLiteral(
            "UPDATE tDocRaschod SET summadoc=:pSummadoc, id_kontra=:pId_kontra, "
            "id_proect=:pId_proect, koment=:pKoment, id_user=:pId_user, "
            "id_typeCena=:pId_typeCena, SumOplata=:pSOplat, id_kassa=:pKassaID WHERE ID=:pID;"));
        q.bindAll(common);
        q.bindInt(QStringLiteral(":pID"), docId);
        q.exec();
        q.finish();
        execBound(m_db, QStringLiteral("DELETE FROM tTabRaschod WHERE id_doc=:pID;"),
                  {id(":pID", docId)});
    } else {
        // Numbered inside the insert's transaction, found again by its insert.
        const qint64 number = m_services.NextDocNumber(DocSale);
        Query q = m_db.insertQuery(QStringLiteral(
            "INSERT INTO tDocRaschod (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_sklad, id_proect, koment, id_user_creater, id_user, fl_proved, fl_actual, "
            "id_typeCena, SumOplata, id_kassa) VALUES (:pNumdoc, :pDt_doc, :pSummadoc, "
            ":pKod_vid_doc, :pId_kontra, :pId_sklad, :pId_proect, :pKoment, :pId_user_Creater, "
            ":pId_user, :pFl_proved, :pFl_actual, :pId_typeCena, :pSOplat, :pKassaID);"));
        q.bindAll(common);
        q.bindInt(QStringLiteral(":pNumdoc"), number)
            .bindDateTime(QStringLiteral(":pDt_doc"), now)
            .bindInt(QStringLiteral(":pKod_vid_doc"), DocSale)
            .bindInt(QStringLiteral(":pId_sklad"), warehouseId)
            .bindInt(QStringLiteral(":pId_user_Creater"), m_settings.userId)
            .bindBool(QStringLiteral(":pFl_proved"), false)
            .bindBool(QStringLiteral(":pFl_actual"), true);
        docId = q.execInsert();
        q.finish();
        if (docId < 1)
            throw DbError(QStringLiteral("Ошибка при записи документа!"));
        out->created = true;
        out->number = number;
        out->when = now;
    }

    for (const SaleDocumentRow &row : plan.rows)
        execBound(m_db,
                  QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar, kolvo, cena, summa) "
                                 "VALUES (:pIDDocReal, :pTovar, :pKolvo, :pCena, :pSumma);"),
                  {id(":pIDDocReal", docId),
                   id(":pTovar", row.goodsId),
                   {QStringLiteral(":pKolvo"), row.quantity},
                   {QStringLiteral(":pCena"), fromKopecks(row.priceKopecks)},
                   {QStringLiteral(":pSumma"), fromKopecks(row.sumKopecks)}});
    execBound(m_db, QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=:pR WHERE ID=:pDoc;"),
              {id(":pR", docId), id(":pDoc", m_idDoc)});
    out->docId = docId;
}

} // namespace vorlan
