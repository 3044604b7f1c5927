// vorlan order payments|pay|unpay: the payment history of an order, as the dialog «История
// оплаты» lists, adds and deletes its payments, through the same core.

#include "CliOutput.h"
#include "OrderCommand.h"

#include "order/OrderDocument.h"
#include "order/PaymentHistory.h"
#include "platform/Connection.h"
#include "platform/Money.h"
#include "platform/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// The largest amount the payment dialog takes.
constexpr double kMaxAmount = 1e12;

void print(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

QString money(double value)
{
    return OrderDocument::formatTotal(roundMoney(value));
}

QDate dayOf(const QVariant &value)
{
    const QDate date = value.toDateTime().date();
    return date.isValid() ? date : value.toDate();
}

// What the command prints: the order, its payments and their total, the stored paid amount.
struct PaymentsView
{
    qint64 orderId = 0;
    qint64 numdoc = 0;
    RowList payments;
    double total = 0;
    double paid = 0;
};

QByteArray renderText(const PaymentsView &v)
{
    QStringList out;
    out << QStringLiteral("Заказ №%1 (ID %2), платежей: %3")
               .arg(v.numdoc)
               .arg(v.orderId)
               .arg(v.payments.count());
    if (!v.payments.isEmpty()) {
        QStringList ids, amounts;
        for (int r = 0; r < v.payments.count(); ++r) {
            ids << QString::number(v.payments.id(r));
            amounts << money(v.payments.value(r, QStringLiteral("SummaOPL")).toDouble());
        }
        qsizetype idWidth = QStringLiteral("ID").size(), amountWidth = 5;
        for (int r = 0; r < v.payments.count(); ++r) {
            idWidth = std::max(idWidth, ids[r].size());
            amountWidth = std::max(amountWidth, amounts[r].size());
        }
        out << QStringLiteral("ID").leftJustified(idWidth) + QStringLiteral("  Дата оплаты  ")
                   + QStringLiteral("Сумма").rightJustified(amountWidth);
        for (int r = 0; r < v.payments.count(); ++r)
            out << ids[r].rightJustified(idWidth) + QStringLiteral("  ")
                       + dayOf(v.payments.value(r, QStringLiteral("DateOPL")))
                             .toString(QStringLiteral("dd.MM.yyyy"))
                             .leftJustified(11)
                       + QStringLiteral("  ") + amounts[r].rightJustified(amountWidth);
    }
    out << QStringLiteral("Итого платежей: %1").arg(money(v.total));
    out << QStringLiteral("Оплата по заказу: %1").arg(money(v.paid));
    return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QByteArray renderJson(const PaymentsView &v)
{
    QJsonArray payments;
    for (int r = 0; r < v.payments.count(); ++r)
        payments.append(QJsonObject{
            {QStringLiteral("id"), v.payments.id(r)},
            {QStringLiteral("date"),
             dayOf(v.payments.value(r, QStringLiteral("DateOPL"))).toString(Qt::ISODate)},
            {QStringLiteral("amount"),
             roundMoney(v.payments.value(r, QStringLiteral("SummaOPL")).toDouble())},
        });
    const QJsonObject root{
        {QStringLiteral("order"), v.orderId},         {QStringLiteral("numdoc"), v.numdoc},
        {QStringLiteral("payments"), payments},       {QStringLiteral("total"), v.total},
        {QStringLiteral("paid"), roundMoney(v.paid)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<qint64> orderNumber(Connection &db, qint64 orderId)
{
    Query q = db.query(QStringLiteral("SELECT numdoc FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    std::optional<qint64> number;
    if (q.next())
        number = q.toInt(0);
    q.finish();
    return number;
}

} // namespace

int runOrderPayments(const QString &database, qint64, const QStringList &argsIn)
{
    QStringList args = argsIn;
    std::optional<qint64> order;
    bool json = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--format")) {
            const QString f = args.isEmpty() ? QString() : args.takeFirst();
            if (f != QLatin1String("text") && f != QLatin1String("json"))
                return orderUsageError(QStringLiteral("--format needs text or json"));
            json = f == QLatin1String("json");
            continue;
        }
        if (order || !cli::positiveId(a))
            return orderUsageError(
                QStringLiteral("payments: expected one ORDER_ID (a positive integer), not '%1'")
                    .arg(a));
        order = cli::positiveId(a);
    }
    if (!order)
        return orderUsageError(QStringLiteral("payments: the order ID is missing"));
    if (namesNoRow(*order)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
        return 1;
    }

    PaymentsView view;
    view.orderId = *order;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadOnly);
        // The payments and the stored amount as one moment of the database: read in one
        // transaction, which writes nothing.
        Transaction tx(*db);
        const std::optional<qint64> number = orderNumber(*db, *order);
        if (!number) {
            orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
            return 1;
        }
        view.numdoc = *number;
        CollectingPrompter prompter;
        PaymentHistory history(*db, prompter);
        history.Load(*order);
        view.payments = history.rows();
        view.total = history.total();
        view.paid = PaymentHistory::storedPaidAmount(*db, *order).value_or(0.0);
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    print(json ? renderJson(view) : renderText(view));
    return 0;
}

int runOrderPay(const QString &database, qint64, const QStringList &argsIn)
{
    QStringList args = argsIn;
    std::optional<qint64> order;
    std::optional<double> amount;
    std::optional<QDate> date;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--date")) {
            date = args.isEmpty() ? std::nullopt : cli::parseDate(args.takeFirst());
            if (!date)
                return orderUsageError(
                    QStringLiteral("pay: --date needs a day as YYYY-MM-DD or DD.MM.YYYY"));
            continue;
        }
        if (!order) {
            order = cli::positiveId(a);
            if (!order)
                return orderUsageError(
                    QStringLiteral("pay: ORDER_ID must be a positive integer, not '%1'").arg(a));
            continue;
        }
        // A refund is a negative payment: "-20" is an amount, not an option.
        double value = 0;
        if (amount)
            return orderUsageError(QStringLiteral("pay: unknown argument '%1'").arg(a));
        if (!NumberFormat::parseNumber(a, &value) || !std::isfinite(value)
            || std::fabs(value) >= kMaxAmount)
            return orderUsageError(QStringLiteral("pay: AMOUNT must be a number, not '%1'").arg(a));
        amount = roundMoney(value);
    }
    if (!order || !amount)
        return orderUsageError(QStringLiteral("pay: expected ORDER_ID AMOUNT"));
    if (namesNoRow(*order)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
        return 1;
    }

    qint64 payment = 0;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadWrite);
        payment = PaymentHistory::insertPayment(*db, *order,
                                                {date.value_or(QDate::currentDate()), *amount});
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    if (payment < 1) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
        return 1;
    }
    print(QByteArray::number(payment) + '\n');
    return 0;
}

int runOrderUnpay(const QString &database, qint64, const QStringList &argsIn)
{
    if (argsIn.size() != 1 || !cli::positiveId(argsIn.first()))
        return orderUsageError(QStringLiteral("unpay: expected one PAYMENT_ID (a positive "
                                              "integer)"));
    const qint64 payment = *cli::positiveId(argsIn.first());
    if (namesNoRow(payment)) {
        orderWarning(QStringLiteral("платеж %1 не найден").arg(payment));
        return 1;
    }
    std::optional<qint64> order;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadWrite);
        order = PaymentHistory::deletePayment(*db, payment);
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    if (!order) {
        orderWarning(QStringLiteral("платеж %1 не найден").arg(payment));
        return 1;
    }
    return 0;
}

} // namespace vorlan
