// vorlan order sale (the order's sale document, as "Расход" writes it) and vorlan sale
// post|unpost (the host's posting of it).

#include "SaleCommand.h"

#include "CliOutput.h"
#include "OrderCommand.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "order/OrderDocument.h"
#include "order/SalePosting.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

const char kSaleUsage[]
    = "Usage: vorlan [--db D] sale post DOC_ID [--cost-price-type ID]\n"
      "       vorlan [--db D] sale unpost DOC_ID\n"
      "\n"
      "A stand-in for the accounting host's posting of a sale document (tDocRaschod), so that a\n"
      "database used without the host can be carried through to the production report. A real\n"
      "host posts its own documents; do not use this on a database the host keeps.\n"
      "\n"
      "  post     marks the document posted and writes its goods movements in money\n"
      "           (tRegDvigTMC, kind 4, dated by the document): one row per goods row of the\n"
      "           document, the cost of the quantity moved out as a negative amount. The cost\n"
      "           is the quantity times the goods item's price of the cost price type valid on\n"
      "           the document's date. Services (the storno service among them) and goods\n"
      "           without a price of that type move nothing and get no row. Prints the number\n"
      "           of movements and the cost.\n"
      "  unpost   clears the mark and deletes the document's movements.\n"
      "\n"
      "  --cost-price-type ID  the price type of the cost (default: the document's own)\n"
      "\n"
      "Each runs in one transaction. Posting a posted document or unposting an unposted one\n"
      "changes nothing and says so (status 0). A document open in an order window is posted\n"
      "all the same: the host posts the documents it holds.\n"
      "\n"
      "Exit status: 0 success, 1 no such document or price type, or a database failure,\n"
      "2 usage error.\n";

int saleUsageError(const QString &text)
{
    std::fprintf(stderr, "vorlan sale: %s\nTry 'vorlan sale --help'.\n", text.toUtf8().constData());
    return 2;
}

void saleNote(const QString &text)
{
    std::fprintf(stderr, "vorlan sale: %s\n", text.toUtf8().constData());
}

void out(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

bool positiveId(const QString &text, qint64 *value)
{
    const std::optional<qint64> id = cli::positiveId(text);
    *value = id.value_or(0);
    return id.has_value();
}

} // namespace

int runSaleCommand(const QString &database, const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        std::fputs(kSaleUsage, stdout);
        return 0;
    }
    if (args.isEmpty())
        return saleUsageError(QStringLiteral("expected post or unpost"));
    const QString verb = args.takeFirst();
    const bool post = verb == QLatin1String("post");
    if (!post && verb != QLatin1String("unpost"))
        return saleUsageError(QStringLiteral("expected post or unpost, not '%1'").arg(verb));
    std::optional<qint64> docId;
    std::optional<qint64> priceType;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (post && a == QLatin1String("--cost-price-type")) {
            qint64 type = 0;
            if (args.isEmpty() || priceType || !positiveId(args.first(), &type))
                return saleUsageError(
                    QStringLiteral("--cost-price-type needs one positive integer"));
            args.takeFirst();
            priceType = type;
            continue;
        }
        qint64 id = 0;
        if (a.startsWith(QLatin1Char('-')) || docId)
            return saleUsageError(QStringLiteral("%1: unknown argument '%2'").arg(verb, a));
        if (!positiveId(a, &id))
            return saleUsageError(
                QStringLiteral("%1: DOC_ID must be a positive integer, not '%2'").arg(verb, a));
        docId = id;
    }
    if (!docId)
        return saleUsageError(QStringLiteral("%1: the document ID is missing").arg(verb));
    // IDs no row can have are not found without asking the database.
    if (namesNoRow(*docId)) {
        saleNote(QStringLiteral("документ расхода %1 не найден").arg(*docId));
        return 1;
    }
    if (priceType && namesNoRow(*priceType)) {
        saleNote(QStringLiteral("тип цен %1 не найден: документ не проведен").arg(*priceType));
        return 1;
    }

    SalePosting::Result result;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadWrite);
        SalePosting posting(*db);
        result = post ? posting.post(*docId, priceType) : posting.unpost(*docId);
    } catch (const DbError &e) {
        saleNote(e.message());
        return 1;
    }
    switch (result.outcome) {
    case SalePosting::Outcome::Missing:
        saleNote(QStringLiteral("документ расхода %1 не найден").arg(*docId));
        return 1;
    case SalePosting::Outcome::UnknownPriceType:
        saleNote(QStringLiteral("тип цен %1 не найден: документ не проведен").arg(*priceType));
        return 1;
    case SalePosting::Outcome::NoChange:
        saleNote(
            post
                ? QStringLiteral("документ расхода %1 уже проведен: ничего не изменено").arg(*docId)
                : QStringLiteral("документ расхода %1 не проведен: ничего не изменено")
                      .arg(*docId));
        return 0;
    case SalePosting::Outcome::Done:
        break;
    }
    if (!post) {
        out(QStringLiteral("Документ расхода %1: проведение отменено, удалено движений: %2")
                .arg(*docId)
                .arg(result.movements));
        return 0;
    }
    if (result.costPriceType <= 0)
        saleNote(QStringLiteral("у документа нет типа цен: себестоимость не определена "
                                "(--cost-price-type)"));
    else if (result.goodsWithoutPrice > 0)
        saleNote(QStringLiteral("товаров без цены типа %1: %2; они в движения не вошли")
                     .arg(result.costPriceType)
                     .arg(result.goodsWithoutPrice));
    out(QStringLiteral("Документ расхода %1 проведен: движений: %2, себестоимость: %3")
            .arg(*docId)
            .arg(result.movements)
            .arg(NumberFormat::formatNumber(result.cost)));
    return 0;
}

int runOrderSale(const QString &database, qint64 user, const QStringList &argsIn)
{
    std::optional<qint64> orderId;
    for (const QString &a : argsIn) {
        qint64 id = 0;
        if (a.startsWith(QLatin1Char('-')) || orderId)
            return orderUsageError(QStringLiteral("sale: unknown argument '%1'").arg(a));
        if (!positiveId(a, &id))
            return orderUsageError(
                QStringLiteral("sale: ORDER_ID must be a positive integer, not '%1'").arg(a));
        orderId = id;
    }
    if (!orderId)
        return orderUsageError(QStringLiteral("sale: the order ID is missing"));
    if (namesNoRow(*orderId)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*orderId));
        return 1;
    }

    CollectingPrompter prompter;
    QString label;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadWrite);
        // The user the host would hand over: the one asked for, or the first one. The default
        // warehouse and the document's creator are that user's.
        const qint64 userId = loadHostUser(*db, user).UserID;
        DataServices services(*db, userId);
        // The document's locks are given back when it goes, at the end of this block.
        OrderDocument doc(services, prompter, orderSettings(userId));
        doc.LoadDocZakaz(*orderId);
        if (!doc.loaded()) {
            QString text = QStringLiteral("заказ %1 не найден").arg(*orderId);
            if (!prompter.shown.isEmpty())
                text += QStringLiteral(": ") + prompter.shown.join(QStringLiteral("; "));
            orderWarning(text);
            return 1;
        }
        if (doc.ReadOnlyDoc()) {
            orderWarning(QStringLiteral("заказ %1 только для чтения (%2): документ расхода не "
                                        "записан")
                             .arg(*orderId)
                             .arg(doc.readOnlyReason()));
            return 1;
        }
        // What loading showed (a cash desk that is gone) is only a warning here.
        const QStringList loadMessages = prompter.shown;
        prompter.shown.clear();
        for (const QString &m : loadMessages)
            orderWarning(m);
        if (doc.btnDocRealRefreshClick() == ChangedNothing) {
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
    out(label);
    return 0;
}

} // namespace vorlan
