#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace vorlan {

class Connection;
enum class DbAccess;
struct OrderSettings;

// vorlan [--db D] [--user ID] order show|recalc|explain|sale ORDER_ID ...
// args are the arguments after "order"; database is the --db target, user the --user ID (0: the
// first user). Returns 0, 1 on a missing order or a database failure, 2 on a usage error.
int runOrderCommand(const QString &database, qint64 user, const QStringList &args);

// order recalc and order explain (OrderRecalcCommand.cpp); args are those after the verb.
int runOrderRecalc(const QString &database, qint64 user, const QStringList &args);
int runOrderExplain(const QString &database, qint64 user, const QStringList &args);
// order preview-product (OrderPreviewCommand.cpp); args are those after the verb.
int runOrderPreviewProduct(const QString &database, qint64 user, const QStringList &args);
// order check (OrderCheckCommand.cpp): the lines against the restrictions of the catalogue.
int runOrderCheck(const QString &database, qint64 user, const QStringList &args);
// order set (OrderSetCommand.cpp): a header edit and its save.
int runOrderSet(const QString &database, qint64 user, const QStringList &args);
// order payments, pay and unpay (OrderPaymentCommand.cpp): the order's payment history.
int runOrderPayments(const QString &database, qint64 user, const QStringList &args);
int runOrderPay(const QString &database, qint64 user, const QStringList &args);
int runOrderUnpay(const QString &database, qint64 user, const QStringList &args);

// What the order commands share: the database the host made, opened shared (DbError when it
// has no host tables or its module tables are older than the program), and the order settings
// of the user and of this desk. A command that only reads opens it ReadOnly (it then serves a
// read-only file too); one that writes opens it ReadWrite and is refused at once by a
// database that cannot be written.
std::unique_ptr<Connection> openOrderDatabase(const QString &target, DbAccess access);
// DbError telling the user to run the upgrade when the module's tables are out of date.
void requireCurrentModuleTables(Connection &db);
OrderSettings orderSettings(qint64 user);
int orderUsageError(const QString &text);
void orderWarning(const QString &text);

} // namespace vorlan
