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

// Reads the arguments first, so a usage error returns before any database is opened. It then runs
// the journal's own deletion with a prompter that answers Yes, and maps the outcome to an exit
// status: 0 with the deleted text printed, 1 on any other outcome.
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
    // An absent --reason leaves this empty, and the journal may then answer NoReason rather than
    // deleting.
    const QString reason = line.value(QStringLiteral("reason"));
    qint64 order = 0;
    if (const auto done = readOrderId(table, line, "delete", &order))
        return *done;

    using Outcome = OrderJournal::DeleteOutcome;
    // The command itself is the user's Yes to the question the deletion asks; every text the
    // journal shows is kept.
    CollectingPrompter prompter;
    // The deletion's confirmation question is answered Yes without a terminal, and each text it
    // shows is collected in prompter.shown.
    prompter.confirmAnswer = true;
    Outcome outcome = Outcome::NotAsked;
    QString deleted;
    try {
        // Read-write because the deletion writes. A DbError from opening, from loading the user or
        // from the deletion itself ends in the catch below with status 1.
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        const HostRecord userRecord = loadHostUser(*db, user);
        DataServices services(*db, userRecord.UserID);
        ModuleSettings settings;
        OrderJournal journal(services, prompter, settings, userRecord.UserLevel);
        // The outcome and deletedText are read while the journal still exists, because both are
        // used after the try block has ended.
        outcome = journal.deleteDocument(DocOrder, order, reason);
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
                         .arg(order));
        return 1;
    case Outcome::NotFound:
        orderWarning(QStringLiteral("заказ %1 не найден").arg(order));
        return 1;
    // Every other outcome falls through to the prompter's texts below.
    default:
        break;
    }
    // The refusals and the failure, as the journal shows them; the question asked first is
    // the command itself.
    const QStringList shown = prompter.shown.mid(1);
    // mid(1) drops the question the command itself answered. With shown = [question, refusal],
    // only the refusal is printed.
    for (const QString &m : shown)
        orderWarning(m);
    // When nothing but the question was shown, this line still reports that the order was kept.
    if (shown.isEmpty())
        orderWarning(QStringLiteral("заказ %1 не удален").arg(order));
    return 1;
}

} // namespace vorlan
