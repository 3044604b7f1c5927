// vorlan order delete: "Удалить" of the order journal for one order.

#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "journal/OrderJournal.h"
#include "platform/Connection.h"

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// Answers Yes to the question the deletion asks (the command itself is the user's Yes) and
// keeps every text the journal shows; asks for nothing else.
class DeletePrompter : public Prompter
{
public:
    void info(const QString &text) override { messages << text; }
    bool confirm(const QString &text) override
    {
        messages << text;
        return true;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
    std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
    void error(const QString &text) override { messages << text; }

    QStringList messages;
};

} // namespace

int runOrderDelete(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] [--user ID] order delete ORDER_ID [--reason TEXT]"),
        QStringLiteral("Deletes the order as \"Удалить\" of the journal does, as the user given, "
                       "in one transaction, logged as action 450 with the reason; prints the "
                       "action log's text (vorlan order --help)."),
        {{"reason", "TEXT", "why the order is deleted (at most 250 characters are kept)",
          "delete: --reason needs a text"}},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) { return QStringLiteral("delete: unknown argument '%1'").arg(arg); },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    const qint64 user = session.user;
    const QString reason = line.value(QStringLiteral("reason"));
    std::optional<qint64> orderId;
    for (const QString &a : line.positional()) {
        if (orderId)
            return orderUsageError(table.unknownArgument(a));
        orderId = cli::positiveId(a);
        if (!orderId)
            return orderUsageError(
                QStringLiteral("delete: ORDER_ID must be a positive integer, not '%1'").arg(a));
    }
    if (!orderId)
        return orderUsageError(QStringLiteral("delete: the order ID is missing"));
    if (namesNoRow(*orderId)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*orderId));
        return 1;
    }

    using Outcome = OrderJournal::DeleteOutcome;
    DeletePrompter prompter;
    Outcome outcome = Outcome::NotAsked;
    QString deleted;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        const HostRecord userRecord = loadHostUser(*db, user);
        DataServices services(*db, userRecord.UserID);
        ModuleSettings settings;
        OrderJournal journal(services, prompter, settings, userRecord.UserLevel);
        outcome = journal.deleteDocument(DocOrder, *orderId, reason);
        deleted = journal.deletedText();
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    switch (outcome) {
    case Outcome::Deleted:
        std::fprintf(stdout, "%s\n", deleted.toUtf8().constData());
        std::fflush(stdout);
        return 0;
    case Outcome::NoReason:
        orderWarning(QStringLiteral("удаление документов требует причины (параметр 24): "
                                    "--reason TEXT; заказ %1 не удален")
                         .arg(*orderId));
        return 1;
    case Outcome::NotFound:
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*orderId));
        return 1;
    default:
        break;
    }
    // The refusals and the failure, as the journal shows them; the question asked first is
    // the command itself.
    const QStringList shown = prompter.messages.mid(1);
    for (const QString &m : shown)
        orderWarning(m);
    if (shown.isEmpty())
        orderWarning(QStringLiteral("заказ %1 не удален").arg(*orderId));
    return 1;
}

} // namespace vorlan
