/*
 * Works out an order's total after discount from its lines and keeps the stored header total in
 * step with it. orderLineSums reads the lines and sums them row by row in kopecks,
 * orderTotalAfterDiscount applies the header's discount, and storeOrderTotal chains the two and
 * writes the result only when it differs from what is stored.
 */
#include "order/OrderTotals.h"

#include "platform/Connection.h"
#include "platform/Money.h"
#include "platform/NumberFormat.h"

namespace vorlan {

double orderTotalAfterDiscount(double lines, double installation, double discountPercent,
                               bool installationOutsideDiscount)
{
    const qint64 linesK = toKopecks(lines);
    const qint64 installationK = toKopecks(installation);
    const double base = fromKopecks(installationOutsideDiscount ? linesK : linesK + installationK);
    const qint64 discountK = toKopecks(RoundTo(base * discountPercent / 100, 0));
    return fromKopecks(linesK + installationK - discountK);
}

OrderLineSums orderLineSums(Connection &db, qint64 orderId)
{
    OrderLineSums sums;
    // An ID below 1 names no order, so zeros are returned without a query.
    if (orderId < 1)
        return sums;
    // Summed row by row in kopecks: SUM over doubles carries their noise.
    Query q = db.query(
        QStringLiteral("SELECT summa, kolvo*cena_ustanov FROM t_PIn1GzZakTpro WHERE id_doc=:pID;"));
    q.bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    qint64 lines = 0, installation = 0;
    while (q.next()) {
        lines += toKopecks(q.toDouble(0));
        installation += toKopecks(q.toDouble(1));
    }
    q.finish();
    sums.lines = fromKopecks(lines);
    sums.installation = fromKopecks(installation);
    return sums;
}

double storeOrderTotal(Connection &db, qint64 orderId)
{
    Query h = db.query(QStringLiteral(
        "SELECT skidka, ModeCalcSkd, summadoc FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
    h.bindInt(QStringLiteral(":pID"), orderId);
    h.exec();
    // When there is no header row, nothing is written and 0 is returned.
    if (!h.next()) {
        h.finish();
        return 0;
    }
    const double discount = h.toDouble(0);
    // A NULL ModeCalcSkd counts as installation inside the discount.
    const bool outside = !h.isNull(1) && h.toInt(1) == 1;
    const double stored = h.toDouble(2);
    const bool storedNull = h.isNull(2);
    h.finish();
    const OrderLineSums sums = orderLineSums(db, orderId);
    const double total = orderTotalAfterDiscount(sums.lines, sums.installation, discount, outside);
    // The total is written only when the stored one is NULL or sameMoney tells it apart from the
    // computed one, so an unchanged order causes no UPDATE.
    if (storedNull || !sameMoney(stored, total)) {
        Query u = db.query(
            QStringLiteral("UPDATE t_PIn1GzDocZakaz SET summadoc=:pSummadoc WHERE ID=:pID;"));
        u.bindDouble(QStringLiteral(":pSummadoc"), total).bindInt(QStringLiteral(":pID"), orderId);
        u.exec();
        u.finish();
    }
    return total;
}

} // namespace vorlan
