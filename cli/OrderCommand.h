#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlan {

namespace cli {
struct Session;
}

// vorlan [--db D] [--user ID] order VERB ...: the order window's and the journal's commands on
// one order. args are the arguments after "order". Returns 0, 1 on a missing order or a
// database failure, 2 on a usage error.
int runOrderCommand(const cli::Session &session, const QStringList &args);

// The verbs, each in a file of its own; args are those after the verb.
// order show (OrderCommand.cpp).
int runOrderShow(const cli::Session &session, const QStringList &args);
// order recalc and order explain (OrderRecalcCommand.cpp).
int runOrderRecalc(const cli::Session &session, const QStringList &args);
int runOrderExplain(const cli::Session &session, const QStringList &args);
// order preview-product (OrderPreviewCommand.cpp).
int runOrderPreviewProduct(const cli::Session &session, const QStringList &args);
// order check (OrderCheckCommand.cpp): the lines against the restrictions of the catalogue.
int runOrderCheck(const cli::Session &session, const QStringList &args);
// order set (OrderSetCommand.cpp): a header edit and its save.
int runOrderSet(const cli::Session &session, const QStringList &args);
// order payments, pay and unpay (OrderPaymentCommand.cpp): the order's payment history.
int runOrderPayments(const cli::Session &session, const QStringList &args);
int runOrderPay(const cli::Session &session, const QStringList &args);
int runOrderUnpay(const cli::Session &session, const QStringList &args);
// order sale (OrderSaleCommand.cpp): "Расход" of the order window; prints the sale document's
// label. Returns 1 when nothing could be written.
int runOrderSale(const cli::Session &session, const QStringList &args);
// order delete (OrderDeleteCommand.cpp): "Удалить" of the journal for that order. Returns 1 on
// a refusal, a missing order or reason, or a failure.
int runOrderDelete(const cli::Session &session, const QStringList &args);

namespace cli {
struct CommandTable;
class CommandLine;
}
// The one ORDER_ID a verb takes: a second argument, one that is no positive integer or none is
// a usage error (2), an ID that names no order a warning (1). The exit status, or nothing when
// *orderId holds the order.
std::optional<int> readOrderId(const cli::CommandTable &table, const cli::CommandLine &line,
                               const char *verb, qint64 *orderId);

// "vorlan order: TEXT" and the hint to the order commands' help; returns 2.
int orderUsageError(const QString &text);
// "vorlan order: TEXT".
void orderWarning(const QString &text);

} // namespace vorlan
