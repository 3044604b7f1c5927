#pragma once

#include "platform/RowList.h"

#include <QDateTime>

#include <optional>

namespace vorlan {

class DataServices;

// The material rows of an order (t_PIn1GzZakTmat): those of one line or the whole order
// grouped, the goods added by hand, quantities typed by hand, rows removed, their totals and
// their prices of the order's price type. A row's type_calc tells who made it: 0 the
// calculation, 1 the line's scheme, 2 a hand. The writes run inside the caller's transaction;
// storing the order total is the caller's. Database errors propagate (DbError).
class OrderMaterials
{
public:
    static constexpr int kByHand = 2;

    explicit OrderMaterials(DataServices &services)
        : m_services(services)
    {
    }

    // ID, id_poduct_str, id_tovar, kod, name, kolvo, EdIzm, cena, summa, type_calc of the line's
    // rows, by the goods' name.
    RowList lineRows(qint64 orderId, qint64 line);
    // kod, name, kolvo, EdIzm, cena, summa of the whole order, grouped by goods item and price
    // ("Показать все"), by the goods' name.
    RowList orderRows(qint64 orderId);
    // The sum of the line's rows, or of the whole order's; nothing when the order has no lines.
    std::optional<double> lineTotal(qint64 orderId, qint64 line);
    std::optional<double> orderTotal(qint64 orderId);

    // A change by hand to a row the calculation or the scheme made, on an automatic line (fl_auto
    // 0), makes the line manual: its materials are no longer worked out.
    static bool makesLineManual(int rowType, int lineAuto)
    {
        return rowType != kByHand && lineAuto == 0;
    }
    // A goods item added to the line by hand: one of it, at its price of the order's price type
    // on the order's date.
    void add(qint64 orderId, qint64 line, qint64 goodsId, qint64 priceType, const QDateTime &when);
    // The row's quantity typed by hand, its sum at the row's price; the line made manual when
    // told so (makesLineManual). The line's own price stays.
    void setQuantity(qint64 line, qint64 row, double price, double quantity, bool makeManual);
    // The row removed from the line; the line made manual when told so (makesLineManual).
    void remove(qint64 orderId, qint64 line, qint64 row, bool makeManual);
    // Every row of the order takes its price of the price type on the day, where it differs;
    // the lines' prices follow with their next calculation. A row that cannot be written ends
    // the pass (false); the rows done before it keep their new prices.
    bool reprice(qint64 orderId, qint64 priceType, const QDateTime &when);

private:
    std::optional<double> total(qint64 orderId, const qint64 *line);
    void makeManual(qint64 line);

    DataServices &m_services;
};

} // namespace vorlan
