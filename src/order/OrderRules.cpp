/*
 * Reads one stored order's facts and turns them into verdicts for each kind of command.
 * OrderFacts::read takes the calculation switch, the linked sale document, the line count and that
 * document's posting flag in a single query, then asks DataServices for locks on the sale document
 * and the order, and a read-only connection overrides any reason found. Most orderrules functions
 * start from canEdit, so a weaker rule's refusal is returned before the stronger rule's own
 * checks. canExplainLines and canPrint skip canEdit, so a read-only order can still be explained
 * or printed.
 */
#include "order/OrderRules.h"

#include "data/DataServices.h"
#include "platform/Connection.h"

namespace vorlan {

// An ID below 1 or an ID with no row returns default facts, with exists false, so canEdit,
// canExplainLines and canPrint refuse with "заказ не найден".
OrderFacts OrderFacts::read(DataServices &services, qint64 orderId)
{
    OrderFacts f;
    if (orderId < 1)
        return f;
    Connection &db = services.connection();
    Query q = db.query(QStringLiteral(
        "SELECT T1.auto_calc, T1.id_DocReal, (SELECT COUNT(*) FROM t_PIn1GzZakTpro P WHERE "
        "P.id_doc=T1.ID), (SELECT R.fl_proved FROM tDocRaschod R WHERE R.ID=T1.id_DocReal) FROM "
        "t_PIn1GzDocZakaz T1 WHERE T1.ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    if (!q.next()) {
        q.finish();
        return f;
    }
    f.exists = true;
    // A row found by its ID is a saved order by definition.
    f.saved = true;
    f.calculationOff = q.toInt(0) == 1;
    const qint64 saleDocument = q.toInt(1);
    f.lineCount = int(q.toInt(2));
    // A NULL flag counts as not posted; the subquery also gives NULL when id_DocReal matches no
    // sale document.
    const bool posted = !q.isNull(3) && q.toInt(3) != 0;
    q.finish();
    // A posted document already makes the order read-only, so its lock is only asked for when it
    // is linked and unposted.
    const bool saleHeld
        = saleDocument > 0 && !posted && services.IsBlocked(LockDocument, DocSale, saleDocument);
    const bool orderHeld = services.IsBlocked(LockDocument, DocOrder, orderId);
    f.readOnly = posted || saleHeld || orderHeld;
    if (f.readOnly) {
        // A posted document needs no holder. Otherwise the sale document's lock is described
        // before the order's, so when both are held the reason names the sale document's holder.
        const QString holder = posted ? QString()
                               : saleHeld
                                   ? services.DescribeLock(LockDocument, DocSale, saleDocument)
                                   : services.DescribeLock(LockDocument, DocOrder, orderId);
        f.readOnlyWhy = orderrules::readOnlyReason(posted, saleHeld, holder);
    }
    // Nothing is written through a connection that only reads, whoever holds the order.
    if (db.isReadOnly()) {
        // This replaces any reason from posting or a lock, so the window shows the database's
        // reason.
        f.databaseReadOnly = true;
        f.readOnly = true;
        f.readOnlyWhy = orderrules::databaseReadOnlyReason(db.readOnlyReason());
    }
    return f;
}

namespace orderrules {

// Posting wins over holds. The holder is appended in parentheses only when non-empty, e.g.
// saleHeldElsewhere with holder "H" gives "его документ расхода открыт в другом окне (H)".
QString readOnlyReason(bool salePosted, bool saleHeldElsewhere, const QString &holder)
{
    if (salePosted)
        return QStringLiteral("его документ расхода проведен");
    const QString held = saleHeldElsewhere
                             ? QStringLiteral("его документ расхода открыт в другом окне")
                             : QStringLiteral("он открыт в другом окне");
    return holder.isEmpty() ? held : held + QStringLiteral(" (") + holder + QLatin1Char(')');
}

QString databaseReadOnlyReason(const QString &whyDatabase)
{
    return whyDatabase.isEmpty() ? QStringLiteral("база данных открыта только для чтения")
                                 : whyDatabase;
}

OrderVerdict canEdit(const OrderFacts &order)
{
    if (!order.exists)
        return {QStringLiteral("заказ не найден")};
    if (order.readOnly)
        return {QStringLiteral("заказ открыт только для чтения: ") + order.readOnlyWhy};
    return {};
}

OrderVerdict canAddLines(const OrderFacts &order)
{
    // canEdit's refusal is passed on unchanged, so a missing order reports "not found" rather than
    // "not saved".
    if (OrderVerdict edit = canEdit(order); !edit)
        return edit;
    if (!order.saved)
        return {QStringLiteral("заказ еще не сохранен")};
    return {};
}

OrderVerdict canChangeLines(const OrderFacts &order)
{
    if (OrderVerdict add = canAddLines(order); !add)
        return add;
    if (order.lineCount < 1)
        return {QStringLiteral("в заказе нет изделий")};
    return {};
}

OrderVerdict canExplainLines(const OrderFacts &order)
{
    if (!order.exists)
        return {QStringLiteral("заказ не найден")};
    if (!order.saved)
        return {QStringLiteral("заказ еще не сохранен")};
    if (order.lineCount < 1)
        return {QStringLiteral("в заказе нет изделий")};
    return {};
}

// The checks run in a fixed order and the first failure wins: an order with its calculation off
// and no lines gets the calculation message.
OrderVerdict canWriteSaleDocument(const OrderFacts &order)
{
    if (OrderVerdict edit = canEdit(order); !edit)
        return edit;
    if (!order.saved)
        return {QStringLiteral("заказ еще не сохранен")};
    if (order.calculationOff)
        return {QStringLiteral("расчет материалов и цены в заказе отключен")};
    if (order.lineCount < 1)
        return {QStringLiteral("в заказе нет изделий")};
    return {};
}

OrderVerdict canPrint(const OrderFacts &order)
{
    if (!order.exists)
        return {QStringLiteral("заказ не найден")};
    if (!order.saved)
        return {QStringLiteral("заказ еще не сохранен")};
    if (order.calculationOff)
        return {QStringLiteral("расчет материалов и цены в заказе отключен")};
    return {};
}

OrderVerdict canPrintTickets(const OrderFacts &order)
{
    if (OrderVerdict print = canPrint(order); !print)
        return print;
    if (order.lineCount < 1)
        return {QStringLiteral("в заказе нет изделий")};
    return {};
}

} // namespace orderrules

} // namespace vorlan
