// The sale document an order gives, in the host's tables.
#include "order/OrderSaleDocument.h"

#include "data/DataServices.h"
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

namespace {

// The element kind passed to GetDefaultElement when userWarehouse looks up the user's default.
constexpr int kDefaultWarehouse = 2;

// Used both for the document's label and for the "Основание" comment written into its header.
QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Quantities are summed as they come; the noise of the sum stays out of the host's document.
double roundQuantity(double value)
{
    return RoundTo(value, -6);
}

// Both lists are taken by value so they can be sorted without touching the caller's lists. This
// makes the comparison ignore row order: stored rows [A, B] equal planned rows [B, A].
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
        // Goods, price and sum must match exactly. Quantities may differ by up to 1e-6, which
        // covers quantities that were rounded after summing.
        if (a[i].goodsId != b[i].goodsId || a[i].priceKopecks != b[i].priceKopecks
            || a[i].sumKopecks != b[i].sumKopecks || std::abs(a[i].quantity - b[i].quantity) > 1e-6)
            return false;
    }
    return true;
}

} // namespace

OrderSaleDocument::OrderSaleDocument(DataServices &services)
    : m_services(services)
{
}

QString OrderSaleDocument::label(qint64 number, const QDate &date)
{
    return QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № ") + QString::number(number)
           + QStringLiteral(" от ") + shortDate(date) + QStringLiteral(" г.");
}

// Both maps are keyed by (goods, price in kopecks), so one goods item at two prices gives two
// rows. Because QMap iterates in key order, rows come out sorted by goods ID and then price, not
// in the ORDER BY ID order the queries return.
SaleDocumentPlan OrderSaleDocument::plan(qint64 orderId, qint64 orderKopecks,
                                         qint64 stornoServiceId)
{
    Connection &db = m_services.connection();
    SaleDocumentPlan plan;
    // One row per goods item and price, then one per service and price, summed in kopecks.
    QMap<std::pair<qint64, qint64>, SaleDocumentRow> materials;
    Query m = db.query(QStringLiteral("SELECT id_tovar, kolvo, cena, summa FROM t_PIn1GzZakTmat "
                                      "WHERE id_doc=:pDoc ORDER BY ID;"));
    m.bindInt(QStringLiteral(":pDoc"), orderId);
    m.exec();
    while (m.next()) {
        const qint64 goods = m.toInt(0);
        // The price is converted to kopecks before it becomes part of the key, so prices that
        // round to the same kopeck merge into one row.
        const qint64 price = toKopecks(m.toDouble(2));
        SaleDocumentRow &row = materials[{goods, price}];
        row.goodsId = goods;
        row.priceKopecks = price;
        row.quantity += m.toDouble(1);
        // Material sums are the stored summa of each row, converted to kopecks before they are
        // added.
        row.sumKopecks += toKopecks(m.toDouble(3));
    }
    m.finish();
    QMap<std::pair<qint64, qint64>, SaleDocumentRow> services;
    Query u = db.query(QStringLiteral("SELECT id_ustanovka, kolvo, cena_ustanov FROM "
                                      "t_PIn1GzZakTpro WHERE ((id_doc=:pDoc) AND "
                                      "(id_ustanovka>0)) ORDER BY ID;"));
    u.bindInt(QStringLiteral(":pDoc"), orderId);
    u.exec();
    while (u.next()) {
        const qint64 service = u.toInt(0);
        const qint64 price = toKopecks(u.toDouble(2));
        SaleDocumentRow &row = services[{service, price}];
        row.goodsId = service;
        row.priceKopecks = price;
        row.quantity += u.toDouble(1);
        // A service's sum is its quantity times its price, rounded to kopecks separately for each
        // product line. For example, 2 × 150.50 adds 30100.
        row.sumKopecks += toKopecks(u.toDouble(1) * u.toDouble(2));
    }
    u.finish();
    // Materials come first and services second. Quantities are rounded only after all rows are
    // summed; the sums are already whole kopecks.
    for (auto *group : {&materials, &services}) {
        // The row is copied so that rounding leaves the map untouched.
        for (SaleDocumentRow row : std::as_const(*group)) {
            row.quantity = roundQuantity(row.quantity);
            plan.goodsKopecks += row.sumKopecks;
            plan.rows << row;
        }
    }
    plan.orderKopecks = orderKopecks;
    plan.totalKopecks = plan.goodsKopecks;
    // The storno row balances the document to the order total: negative for a discount.
    if (stornoServiceId > 0 && plan.orderKopecks != plan.goodsKopecks) {
        const qint64 d = plan.orderKopecks - plan.goodsKopecks;
        // The aggregate's fields, in order: goodsId, quantity, priceKopecks, sumKopecks.
        plan.rows << SaleDocumentRow{stornoServiceId, 1, d, d};
        plan.totalKopecks = plan.orderKopecks;
    }
    return plan;
}

bool OrderSaleDocument::balances(const SaleDocumentPlan &plan)
{
    return plan.totalKopecks == plan.orderKopecks;
}

std::optional<LinkedSaleDocument> OrderSaleDocument::linked(qint64 saleId)
{
    Query r = m_services.connection().query(
        QStringLiteral("SELECT numdoc, dt_doc, fl_proved FROM tDocRaschod WHERE ID=:pID;"));
    r.bindInt(QStringLiteral(":pID"), saleId);
    r.exec();
    std::optional<LinkedSaleDocument> sale;
    if (r.next())
        sale = LinkedSaleDocument{r.toText(0), r.toDateTime(1).date(), r.toInt(2) != 0};
    r.finish();
    return sale;
}

// A missing row or a NULL flag both give false.
bool OrderSaleDocument::postedNow(qint64 saleId)
{
    Query q = m_services.connection().query(
        QStringLiteral("SELECT fl_proved FROM tDocRaschod WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), saleId);
    q.exec();
    const bool posted = q.next() && !q.isNull(0) && q.toInt(0) != 0;
    q.finish();
    return posted;
}

// The header is read first, so a missing or posted document returns nothing without reading its
// rows.
std::optional<OrderSaleDocument::Stored> OrderSaleDocument::unposted(qint64 docId)
{
    Connection &db = m_services.connection();
    Query h
        = db.query(QStringLiteral("SELECT summadoc, fl_proved FROM tDocRaschod WHERE ID=:pID;"));
    h.bindInt(QStringLiteral(":pID"), docId);
    h.exec();
    if (!h.next()) {
        h.finish();
        return std::nullopt;
    }
    Stored stored;
    stored.totalKopecks = toKopecks(h.toDouble(0));
    const bool posted = !h.isNull(1) && h.toInt(1) != 0;
    h.finish();
    if (posted)
        return std::nullopt;
    Query r = db.query(
        QStringLiteral("SELECT id_tovar, kolvo, cena, summa FROM tTabRaschod WHERE id_doc=:pID;"));
    r.bindInt(QStringLiteral(":pID"), docId);
    r.exec();
    while (r.next())
        stored.rows << SaleDocumentRow{r.toInt(0), r.toDouble(1), toKopecks(r.toDouble(2)),
                                       toKopecks(r.toDouble(3))};
    r.finish();
    return stored;
}

bool OrderSaleDocument::outOfDate(const Stored &stored, const SaleDocumentPlan &plan)
{
    // The total is compared exactly in kopecks; the rows are compared through sameRows.
    return stored.totalKopecks != plan.totalKopecks || !sameRows(stored.rows, plan.rows);
}

qint64 OrderSaleDocument::userWarehouse(qint64 userId)
{
    const qint64 warehouse = m_services.GetDefaultElement(userId, kDefaultWarehouse).ID;
    // A default with an ID of 0 or below is reported as 0, meaning none is set.
    return warehouse > 0 ? warehouse : 0;
}

OrderSaleDocument::Written OrderSaleDocument::write(qint64 orderId, qint64 docId,
                                                    const Header &header,
                                                    const SaleDocumentPlan &plan)
{
    Connection &db = m_services.connection();
    const QDateTime now = QDateTime::currentDateTime();

    const SqlParams common{
        {QStringLiteral(":pSummadoc"), fromKopecks(plan.totalKopecks)},
        id(":pId_kontra", header.kontraId),
        id(":pId_proect", header.proectId),
        {QStringLiteral(":pKoment"), QStringLiteral("Основание: Заказ №") + header.orderNumber
                                         + QStringLiteral(" от ") + shortDate(header.orderDate)
                                         + QStringLiteral(" г.")},
        id(":pId_user", header.userId),
        id(":pId_typeCena", header.priceTypeId),
        {QStringLiteral(":pSOplat"), header.paid},
        id(":pKassaID", header.cashDeskId),
    };

    Written out;
    bool exists = false;
    // A docId below 1, or one with no row, leads to a new document.
    if (docId >= 1) {
        Query q = db.query(QStringLiteral("SELECT ID FROM tDocRaschod WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), docId);
        q.exec();
        exists = q.next();
        q.finish();
    }
    if (exists) {
        // Its number, date, warehouse, creator and posting flags stay.
        Query q = db.query(QStringLiteral(
            "UPDATE tDocRaschod SET summadoc=:pSummadoc, id_kontra=:pId_kontra, "
            "id_proect=:pId_proect, koment=:pKoment, id_user=:pId_user, "
            "id_typeCena=:pId_typeCena, SumOplata=:pSOplat, id_kassa=:pKassaID WHERE ID=:pID;"));
        q.bindAll(common);
        q.bindInt(QStringLiteral(":pID"), docId);
        q.exec();
        q.finish();
        // The old rows are deleted before the plan's rows are inserted below, so a rewrite
        // replaces the rows instead of adding to them.
        execBound(db, QStringLiteral("DELETE FROM tTabRaschod WHERE id_doc=:pID;"),
                  {id(":pID", docId)});
    } else {
        // Numbered inside the insert's transaction, found again by its insert.
        const qint64 number = m_services.NextDocNumber(DocSale);
        Query q = db.insertQuery(QStringLiteral(
            "INSERT INTO tDocRaschod (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_sklad, id_proect, koment, id_user_creater, id_user, fl_proved, fl_actual, "
            "id_typeCena, SumOplata, id_kassa) VALUES (:pNumdoc, :pDt_doc, :pSummadoc, "
            ":pKod_vid_doc, :pId_kontra, :pId_sklad, :pId_proect, :pKoment, :pId_user_Creater, "
            ":pId_user, :pFl_proved, :pFl_actual, :pId_typeCena, :pSOplat, :pKassaID);"));
        q.bindAll(common);
        q.bindInt(QStringLiteral(":pNumdoc"), number)
            .bindDateTime(QStringLiteral(":pDt_doc"), now)
            .bindInt(QStringLiteral(":pKod_vid_doc"), DocSale)
            .bindInt(QStringLiteral(":pId_sklad"), header.warehouseId)
            .bindInt(QStringLiteral(":pId_user_Creater"), header.userId)
            .bindBool(QStringLiteral(":pFl_proved"), false)
            .bindBool(QStringLiteral(":pFl_actual"), true);
        // execInsert returns the new row's ID. An ID below 1 throws, so neither the rows nor the
        // order's link are written.
        docId = q.execInsert();
        q.finish();
        if (docId < 1)
            throw DbError(QStringLiteral("Ошибка при записи документа!"));
        out.created = true;
        out.number = number;
        out.when = now;
    }

    // Every plan row is inserted for both a new and a rewritten document, with money converted
    // back from kopecks.
    for (const SaleDocumentRow &row : plan.rows)
        execBound(db,
                  QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar, kolvo, cena, summa) "
                                 "VALUES (:pIDDocReal, :pTovar, :pKolvo, :pCena, :pSumma);"),
                  {id(":pIDDocReal", docId),
                   id(":pTovar", row.goodsId),
                   {QStringLiteral(":pKolvo"), row.quantity},
                   {QStringLiteral(":pCena"), fromKopecks(row.priceKopecks)},
                   {QStringLiteral(":pSumma"), fromKopecks(row.sumKopecks)}});
    // The link is written on a rewrite too, when it already holds the same ID.
    execBound(db, QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=:pR WHERE ID=:pDoc;"),
              {id(":pR", docId), id(":pDoc", orderId)});
    out.docId = docId;
    return out;
}

} // namespace vorlan
