#pragma once

#include "order/OrderHeader.h"

#include <QDate>

#include <optional>

namespace vorlan {

class Connection;
class DataServices;

// An order's header row as it is stored, with the names its references show.
struct StoredOrderHeader
{
    OrderHeader header; // the paid amount and «Оплата» are the payment history's to set
    qint64 number = 0;
    double total = 0;      // summadoc
    double paidAmount = 0; // SumOplata as stored
};

// The header of an order in t_PIn1GzDocZakaz: read, numbered, inserted and updated with its
// action-log entry. The writes run inside the caller's transaction.
class OrderHeaderStore
{
public:
    explicit OrderHeaderStore(DataServices &services);

    // What a new order starts with: the next number, now, and the user's default counterparty,
    // project and price type. The cash desk, the storno service and the discount mode are the
    // caller's settings.
    OrderHeader newHeader(qint64 userId);
    // The stored header of the order, nothing when there is no such order.
    std::optional<StoredOrderHeader> read(qint64 orderId);
    // The names the header shows for its cash desk, its price type and its storno service;
    // nothing when the row is gone.
    std::optional<QString> cashDeskName(qint64 id);
    std::optional<QString> priceTypeName(qint64 id);
    std::optional<QString> goodsName(qint64 id);
    // The date of another order that has this number, the earliest; nothing when none has.
    std::optional<QDate> numberUsedElsewhere(qint64 number, qint64 orderId);

    // Writes the header of a stored order and logs the save.
    void update(qint64 orderId, const OrderHeader &header, const OrderHeaderValues &values,
                double total, qint64 userId);
    // Inserts a new order dated `when`, numbered here (inside the caller's transaction, so two
    // desks never write the same number), and logs it; the number goes to `values`.
    qint64 insert(const OrderHeader &header, OrderHeaderValues &values, double total, qint64 userId,
                  const QDateTime &when);

private:
    std::optional<QString> nameOf(const QString &sql, qint64 id);

    DataServices &m_services;
    Connection &m_db;
};

} // namespace vorlan
