// vorlan order payments|pay|unpay: the payment history of an order, as the dialog «История
// оплаты» lists, adds and deletes its payments, through the same core.

#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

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

// Writes the bytes as they are and flushes, so the whole output reaches a pipe at once.
void print(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// The desk's money format; JSON keeps plain numbers.
QString money(double value)
{
    return NumberFormat::formatMoney(value);
}

// Takes the day of a date-time value. When that conversion yields no valid date, it falls back to
// reading the value as a date. An unreadable value gives an invalid QDate, which prints as an
// empty string.
QDate dayOf(const QVariant &value)
{
    const QDate date = value.toDateTime().date();
    return date.isValid() ? date : value.toDate();
}

// What the command prints: the order, its payments and their total, the stored paid amount.
struct PaymentsView
{
    qint64 orderId = 0;
    // The order's numdoc from t_PIn1GzDocZakaz, which is printed as its number.
    qint64 numdoc = 0;
    RowList payments;
    // The sum that PaymentHistory::total() gives over the loaded payments.
    double total = 0;
    // The paid amount stored on the order, or 0 when storedPaidAmount returns nothing.
    double paid = 0;
};

// Prints a header line, then a table only when there are payments, then the two total lines.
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
        // The ID column is as wide as the longer of "ID" and the longest ID, and the amount column
        // at least 5 wide, the width of "Сумма". With IDs 7 and 1234, idWidth is 4.
        qsizetype idWidth = QStringLiteral("ID").size(), amountWidth = 5;
        for (int r = 0; r < v.payments.count(); ++r) {
            idWidth = std::max(idWidth, ids[r].size());
            amountWidth = std::max(amountWidth, amounts[r].size());
        }
        // The date header is 11 characters between two spaces. Each date, "dd.MM.yyyy" with 10
        // characters, is padded to 11 so the rows line up under it.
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

// Dates are in ISO form, amounts are rounded with roundMoney, and the numbers stay plain JSON
// numbers, unlike the desk format of the text output.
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

// Reads the order's numdoc; an empty result means no row has that ID.
std::optional<qint64> orderNumber(Connection &db, qint64 orderId)
{
    Query q = db.query(QStringLiteral("SELECT numdoc FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    std::optional<qint64> number;
    if (q.next())
        number = q.toInt(0);
    // The query is finished before returning, whether or not a row was read.
    q.finish();
    return number;
}

} // namespace

// Validates the format and the one ORDER_ID, then reads the number, the payments and the stored
// amount under one transaction, and prints after the database work ends.
int runOrderPayments(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] order payments ORDER_ID [--format text|json]"),
        QStringLiteral("The order's payment history as \"История оплаты\" lists it (ID, date, "
                       "amount), the payments' total and the paid amount stored on the order."),
        {{"format", "text|json", "text (the default) or json", "--format needs text or json"}},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) {
            return QStringLiteral("payments: expected one ORDER_ID (a positive integer), not '%1'")
                .arg(arg);
        },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    bool json = false;
    // The value is checked here as well, so a word other than text or json is a usage error with
    // status 2.
    if (line.isSet(QStringLiteral("format"))) {
        const QString f = line.value(QStringLiteral("format"));
        if (f != QLatin1String("text") && f != QLatin1String("json"))
            return orderUsageError(QStringLiteral("--format needs text or json"));
        json = f == QLatin1String("json");
    }
    const QStringList &ids = line.positional();
    if (ids.isEmpty())
        return orderUsageError(QStringLiteral("payments: the order ID is missing"));
    const std::optional<qint64> order = cli::positiveId(ids.first());
    if (!order || ids.size() > 1)
        return orderUsageError(table.unknownArgument(ids.at(order ? 1 : 0)));
    // When namesNoRow holds for the ID, the command warns and returns 1 before opening the
    // database.
    if (namesNoRow(*order)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
        return 1;
    }

    PaymentsView view;
    view.orderId = *order;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadOnly);
        // The payments and the stored amount as one moment of the database: read in one
        // transaction, which writes nothing.
        Transaction tx(*db);
        const std::optional<qint64> number = orderNumber(*db, *order);
        // An ID with no row in the order table returns 1 from inside the try.
        if (!number) {
            orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
            return 1;
        }
        view.numdoc = *number;
        CollectingPrompter prompter;
        PaymentHistory history(*db, prompter);
        // Load must run before rows() and total() are read.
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

// Takes ORDER_ID then AMOUNT as positionals, with an optional day, and inserts one payment in
// read-write mode. It prints the new payment's ID, or returns 1 when no payment was written.
int runOrderPay(const cli::Session &session, const QStringList &args)
{
    // A refund is a negative payment: "-20" is an amount, not an option.
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] order pay ORDER_ID AMOUNT [--date D]"),
        QStringLiteral("Adds a payment to the order's history, as \"Новая запись\" of \"История "
                       "оплаты\" does; AMOUNT takes either decimal separator and is kept in "
                       "kopecks (a refund is negative). Prints the new payment's ID."),
        {{"date", "D", "the payment's day, YYYY-MM-DD or DD.MM.YYYY (default: today)",
          "pay: --date needs a day as YYYY-MM-DD or DD.MM.YYYY"}},
        {{"ORDER_ID", "the order's ID"}, {"AMOUNT", "the amount paid"}},
        {},
        cli::DashedPositionals::Unknown,
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    // When --date is not given, this stays empty and today's date is taken at the moment of the
    // insert.
    std::optional<QDate> date;
    if (line.isSet(QStringLiteral("date"))) {
        date = cli::parseDate(line.value(QStringLiteral("date")));
        if (!date)
            return orderUsageError(
                QStringLiteral("pay: --date needs a day as YYYY-MM-DD or DD.MM.YYYY"));
    }
    std::optional<qint64> order;
    std::optional<double> amount;
    // The first positional must be the order ID and the second the amount. A third word is a usage
    // error, as in "pay 5 10 3".
    for (const QString &a : line.positional()) {
        if (!order) {
            order = cli::positiveId(a);
            if (!order)
                return orderUsageError(
                    QStringLiteral("pay: ORDER_ID must be a positive integer, not '%1'").arg(a));
            continue;
        }
        double value = 0;
        if (amount)
            return orderUsageError(QStringLiteral("pay: unknown argument '%1'").arg(a));
        // The amount must parse, be finite and stay below 1e12 in size. "-20" is accepted as a
        // refund, while "1e12" and "inf" are rejected.
        if (!NumberFormat::parseNumber(a, &value) || !std::isfinite(value)
            || std::fabs(value) >= kMaxAmount)
            return orderUsageError(QStringLiteral("pay: AMOUNT must be a number, not '%1'").arg(a));
        // The amount is rounded with roundMoney before it reaches the insert.
        amount = roundMoney(value);
    }
    // A lone ORDER_ID, as in "pay 5", leaves amount empty and is a usage error.
    if (!order || !amount)
        return orderUsageError(QStringLiteral("pay: expected ORDER_ID AMOUNT"));
    if (namesNoRow(*order)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
        return 1;
    }

    qint64 payment = 0;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        payment = PaymentHistory::insertPayment(*db, *order,
                                                {date.value_or(QDate::currentDate()), *amount});
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    // An ID below 1 from insertPayment is taken to mean that the order was missing.
    if (payment < 1) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*order));
        return 1;
    }
    print(QByteArray::number(payment) + '\n');
    return 0;
}

int runOrderUnpay(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] order unpay PAYMENT_ID"),
        QStringLiteral("Deletes that payment, without a question, and writes the paid amount of "
                       "the order and of its sale document anew."),
        {},
        {{"PAYMENT_ID", "the payment's ID"}},
        [](const QString &) {
            return QStringLiteral("unpay: expected one PAYMENT_ID (a positive integer)");
        },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    const QStringList &ids = line.positional();
    // Exactly one positive ID is accepted; anything else is a usage error with status 2.
    if (ids.size() != 1 || !cli::positiveId(ids.first()))
        return orderUsageError(table.unknownArgument({}));
    // The check above ensures that this optional holds a value.
    const qint64 payment = *cli::positiveId(ids.first());
    if (namesNoRow(payment)) {
        orderWarning(QStringLiteral("платеж %1 не найден").arg(payment));
        return 1;
    }
    std::optional<qint64> order;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        // The optional order is taken as the result: an empty one means no payment had that ID.
        order = PaymentHistory::deletePayment(*db, payment);
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    if (!order) {
        orderWarning(QStringLiteral("платеж %1 не найден").arg(payment));
        return 1;
    }
    // On success the command prints nothing.
    return 0;
}

} // namespace vorlan
