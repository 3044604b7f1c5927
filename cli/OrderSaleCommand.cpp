// vorlan order sale: the order's sale document, as "Расход" of the order window writes it.

#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "order/OrderEditor.h"
#include "platform/Connection.h"

#include <cstdio>
#include <optional>

namespace vorlan {

int runOrderSale(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] [--user ID] order sale ORDER_ID"),
        QStringLiteral("Writes the order's sale document, or rewrites the one it has, as "
                       "\"Расход\" does, in one transaction; prints the document's label "
                       "(vorlan order --help)."),
        {},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) { return QStringLiteral("sale: unknown argument '%1'").arg(arg); },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    const qint64 user = session.user;
    qint64 order = 0;
    if (const auto done = readOrderId(table, line, "sale", &order))
        return *done;

    CollectingPrompter prompter;
    QString label;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        // The user the host would hand over: the one asked for, or the first one. The default
        // warehouse and the document's creator are that user's.
        const qint64 userId = loadHostUser(*db, user).UserID;
        DataServices services(*db, userId);
        // The document's locks are given back when it goes, at the end of this block.
        OrderEditor doc(services, prompter, cli::orderSettings(session, userId));
        doc.load(order);
        if (!doc.loaded()) {
            QString text = QStringLiteral("заказ %1 не найден").arg(order);
            if (!prompter.shown.isEmpty())
                text += QStringLiteral(": ") + prompter.shown.join(QStringLiteral("; "));
            orderWarning(text);
            return 1;
        }
        if (!orderrules::canEdit(doc.facts())) {
            orderWarning(QStringLiteral("заказ %1 только для чтения (%2): документ расхода не "
                                        "записан")
                             .arg(order)
                             .arg(doc.readOnlyReason()));
            return 1;
        }
        // What loading showed (a cash desk that is gone) is only a warning here.
        const QStringList loadMessages = prompter.shown;
        prompter.shown.clear();
        for (const QString &m : loadMessages)
            orderWarning(m);
        if (doc.updateSaleDocument() == ChangedNothing) {
            QStringList shown = prompter.shown;
            if (shown.isEmpty())
                shown << QStringLiteral("документ расхода не записан");
            for (const QString &m : shown)
                orderWarning(m);
            return 1;
        }
        for (const QString &m : prompter.shown)
            orderWarning(m);
        label = doc.header().docRealLabel;
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    std::fprintf(stdout, "%s\n", label.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace vorlan
