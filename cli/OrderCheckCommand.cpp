// vorlan order check: the lines of an order against the restrictions of the catalogue, as the
// order window marks them.

#include "OrderCommand.h"
#include "CliOutput.h"

#include "data/DataServices.h"
#include "order/OrderDocument.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <cstdio>

namespace vorlan {

int runOrderCheck(const QString &database, qint64 user, const QStringList &argsIn)
{
    QStringList args = argsIn;
    qint64 order = 0;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = false;
        const qint64 v = a.toLongLong(&ok);
        if (a.startsWith(QLatin1Char('-')) || order > 0 || !ok || v <= 0)
            return orderUsageError(
                QStringLiteral("check: expected one ORDER_ID (a positive integer), not '%1'")
                    .arg(a));
        order = v;
    }
    if (order < 1)
        return orderUsageError(QStringLiteral("check: the order ID is missing"));
    if (namesNoRow(order)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(order));
        return 1;
    }

    CollectingPrompter prompter;
    QStringList out;
    bool violates = false;
    try {
        // The check rehearses the calculation in a transaction it rolls back, which needs a
        // database it could write; one that cannot be written is checked as it is stored.
        auto db = openOrderDatabase(database, DbAccess::Automatic);
        DataServices services(*db, user);
        // The load, its lock and the check's trial calculation are one transaction that is
        // rolled back: nothing stays written.
        Transaction tx(*db);
        OrderDocument doc(services, prompter, orderSettings(user));
        doc.LoadDocZakaz(order);
        if (!doc.loaded()) {
            orderWarning(QStringLiteral("заказ %1 не найден").arg(order));
            return 1;
        }
        const RowList &lines = doc.lines();
        out << QStringLiteral("Заказ №%1 (ID %2), строк: %3")
                   .arg(doc.header().numDoc)
                   .arg(order)
                   .arg(lines.count());
        for (int row = 0; row < lines.count(); ++row) {
            const qint64 line = lines.id(row);
            const LineRestrictionCheck check = doc.lineCheck(line);
            QString head = QStringLiteral("Строка %1 (ID %2) «%3» %4 × %5")
                               .arg(row + 1)
                               .arg(line)
                               .arg(lines.text(row, QStringLiteral("name")),
                                    NumberFormat::formatNumber(
                                        lines.value(row, QStringLiteral("a_param")).toDouble()),
                                    NumberFormat::formatNumber(
                                        lines.value(row, QStringLiteral("b_param")).toDouble()));
            if (!check.violates() && !check.hasOverride()) {
                out << head + QStringLiteral(": ограничения соблюдены");
                continue;
            }
            out << head + QLatin1Char(':');
            for (const QString &m : check.violations)
                out << QStringLiteral("  нарушение: ") + m;
            for (const QString &m : check.overridden)
                out << QStringLiteral("  записано вопреки ограничению: ") + m;
            violates = violates || check.violates();
        }
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    const QByteArray text = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    for (const QString &m : prompter.shown)
        orderWarning(m);
    return violates ? 1 : 0;
}

} // namespace vorlan
