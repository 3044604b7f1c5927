// vorlan order check: the lines of an order against the restrictions of the catalogue, as the
// order window marks them.

#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "data/DataServices.h"
#include "order/OrderEditor.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <cstdio>

namespace vorlan {

// Takes exactly one ORDER_ID, loads the order as the window does and prints one block per line.
// Returns 2 on a usage error and 1 for an order not found or a database failure. It also returns 1
// when any line breaks a rule; otherwise it returns 0.
int runOrderCheck(const cli::Session &session, const QStringList &args)
{
    // Built once per process. The lambda words the message for a positional that is not a single
    // positive ID.
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] [--user ID] order check ORDER_ID"),
        QStringLiteral("Each line of the order against the restrictions of the catalogue, as the "
                       "order window marks it; nothing is written. Exit status 1 when a line "
                       "breaks a rule it was not written against."),
        {},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) {
            return QStringLiteral("check: expected one ORDER_ID (a positive integer), not '%1'")
                .arg(arg);
        },
    };
    // When finished() yields a status, parsing has already settled the outcome, and that status is
    // returned unchanged.
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    const qint64 user = session.user;
    qint64 order = 0;
    // Only one positional is accepted. A second one, or one that is not a positive ID, is reported
    // through unknownArgument; for example, "check 12 13" fails on "13".
    for (const QString &a : line.positional()) {
        const std::optional<qint64> id = cli::positiveId(a);
        if (order > 0 || !id)
            return orderUsageError(table.unknownArgument(a));
        order = *id;
    }
    // With no positional, order keeps its starting value 0 and is rejected here.
    if (order < 1)
        return orderUsageError(QStringLiteral("check: the order ID is missing"));
    // Checked before any database is opened. It is reported as not found with status 1, the same
    // as a load that finds nothing.
    if (namesNoRow(order)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(order));
        return 1;
    }

    CollectingPrompter prompter;
    QStringList out;
    bool violates = false;
    try {
        // Opening an order works out, once, the goods of a line calculated before they were
        // kept with it, which needs a database it could write; one that cannot be written is
        // checked as it is stored.
        auto db = cli::openDatabase(session, DbAccess::Automatic);
        DataServices services(*db, user);
        // The load, its lock and what opening works out are one transaction that is rolled
        // back: nothing stays written.
        Transaction tx(*db);
        OrderEditor doc(services, prompter, cli::orderSettings(session, user));
        doc.load(order);
        // The load itself can still find no row, which gives the same message and status.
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
            // A line with neither violations nor an override gets a single closing phrase. Lines
            // with either list each message under the heading.
            if (!check.violates() && !check.hasOverride()) {
                out << head + QStringLiteral(": ограничения соблюдены");
                continue;
            }
            out << head + QLatin1Char(':');
            for (const QString &m : check.violations)
                out << QStringLiteral("  нарушение: ") + m;
            for (const QString &m : check.overridden)
                out << QStringLiteral("  записано вопреки ограничению: ") + m;
            // Only violations set the exit status; a rule the line was written against (an
            // override) is printed but still allows status 0.
            violates = violates || check.violates();
        }
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    // The report is built inside the try block but written only after it. By then the editor,
    // transaction and database are gone, and a database failure prints no partial report.
    const QByteArray text = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    // Messages the editor would have shown in a box go to standard error after the report.
    for (const QString &m : prompter.shown)
        orderWarning(m);
    return violates ? 1 : 0;
}

} // namespace vorlan
