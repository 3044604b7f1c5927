#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vorlan {

class DataServices;

// A row of the sale document as the order gives it: one per goods item and price (materials,
// then installation services), the storno row last; money in kopecks.
struct SaleDocumentRow
{
    qint64 goodsId = 0;
    double quantity = 0;
    qint64 priceKopecks = 0;
    qint64 sumKopecks = 0;
};

// The sale document the order gives now: its rows, the value of its goods and services, the
// order total it balances to and its own total (the order's with a storno row, else the goods').
struct SaleDocumentPlan
{
    QList<SaleDocumentRow> rows;
    qint64 goodsKopecks = 0;
    qint64 orderKopecks = 0;
    qint64 totalKopecks = 0;
};

// The head of the sale document an order is linked to.
struct LinkedSaleDocument
{
    QString number;
    QDate date;
    bool posted = false;
};

// The sale document an order gives in the host's tables (tDocRaschod, tTabRaschod): its rows
// from the order's material rows and installation services, balanced to the order total with
// the storno service; whether the linked one is out of date; its write and rewrite. Money in
// kopecks. The write runs inside the caller's transaction (the editor's), with the order's link.
class OrderSaleDocument
{
public:
    // What the document's header is written with: the order's header as the editor holds it.
    struct Header
    {
        qint64 kontraId = 0;
        qint64 proectId = 0;
        qint64 priceTypeId = 0;
        qint64 cashDeskId = 0;
        qint64 userId = 0;
        QString orderNumber; // as typed
        QDate orderDate;
        double paid = 0;        // the paid amount, 0 when «Оплата» is unchecked
        qint64 warehouseId = 0; // a new document's
    };
    // A document written: its ID and, when it was made anew, its number and time.
    struct Written
    {
        qint64 docId = 0;
        bool created = false;
        qint64 number = 0;
        QDateTime when;
    };
    // A linked document as stored: its total and its rows.
    struct Stored
    {
        qint64 totalKopecks = 0;
        QList<SaleDocumentRow> rows;
    };

    explicit OrderSaleDocument(DataServices &services);

    // "ДВИЖЕНИЕ ТМЦ: Реализация № 1 от 02.03.2026 г."
    static QString label(qint64 number, const QDate &date);

    // The document the order's stored rows give: one row per goods item and price, then one per
    // installation service and price, then the storno row (`stornoServiceId` above 0) that
    // balances it to `orderKopecks`, the order total the caller worked out.
    SaleDocumentPlan plan(qint64 orderId, qint64 orderKopecks, qint64 stornoServiceId);
    // Whether the document comes to the order total; without a storno service it may not.
    static bool balances(const SaleDocumentPlan &plan);

    // The head of the linked document; nothing when it is gone.
    std::optional<LinkedSaleDocument> linked(qint64 docId);
    // Whether the document is posted now (a document that is gone is not).
    bool postedNow(qint64 docId);
    // The linked document as stored; nothing when it is missing, or posted (the host's then).
    std::optional<Stored> unposted(qint64 docId);
    // Whether the stored document differs from what the order gives now.
    static bool outOfDate(const Stored &stored, const SaleDocumentPlan &plan);

    // The user's default warehouse; 0 when none is set.
    qint64 userWarehouse(qint64 userId);

    // Writes the plan as the order's sale document: `docId` rewritten (its number, date,
    // warehouse, creator and posting stay, its rows are replaced) when it exists, else a new
    // one numbered inside the caller's transaction; the order is linked to it.
    Written write(qint64 orderId, qint64 docId, const Header &header, const SaleDocumentPlan &plan);

private:
    DataServices &m_services;
};

} // namespace vorlan
