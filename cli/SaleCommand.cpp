// vorlan sale post|unpost: the host's posting of a sale document.

#include "SaleCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "order/SalePosting.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// Printed by "vorlan sale --help" when it is the first word. The per-verb tables in verbTable hold
// the shorter texts.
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

// Reports a usage error under the command name "sale".
int saleUsageError(const QString &text)
{
    return cli::usageError("sale", text);
}

// Notes go to stderr with the "vorlan sale:" prefix, so stdout carries only the result line.
void saleNote(const QString &text)
{
    std::fprintf(stderr, "vorlan sale: %s\n", text.toUtf8().constData());
}

// Flushed at once, so the result line is written before the status is returned.
void out(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Returns the table for post or unpost. Both tables are built together on the first call and live
// for the rest of the process.
const cli::CommandTable &verbTable(bool post)
{
    const auto table = [](bool post) {
        // The verb is captured by the unknown-argument text, so that text names post or unpost.
        const QString verb = post ? QStringLiteral("post") : QStringLiteral("unpost");
        cli::CommandTable t{
            "sale",
            post ? QStringLiteral("vorlan [--db D] sale post DOC_ID [--cost-price-type ID]")
                 : QStringLiteral("vorlan [--db D] sale unpost DOC_ID"),
            post ? QStringLiteral("Marks the sale document posted and writes its goods movements "
                                  "at cost; prints the number of movements and the cost "
                                  "(vorlan sale --help).")
                 : QStringLiteral("Clears the posted mark and deletes the document's movements "
                                  "(vorlan sale --help)."),
            {},
            {{"DOC_ID", "the sale document's ID"}},
            [verb](const QString &arg) {
                return QStringLiteral("%1: unknown argument '%2'").arg(verb, arg);
            },
        };
        // Only post takes --cost-price-type; the unpost table is built without options.
        if (post)
            t.options << cli::OptionSpec{"cost-price-type", "ID",
                                         "the price type of the cost (default: the document's "
                                         "own)",
                                         "--cost-price-type needs one positive integer"};
        return t;
    };
    static const cli::CommandTable postTable = table(true), unpostTable = table(false);
    return post ? postTable : unpostTable;
}

} // namespace

// A --help or -h only counts as the first word. After the verb it goes to the verb's table.
int runSaleCommand(const cli::Session &session, const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")))
        return cli::printHelp(kSaleUsage);
    if (args.isEmpty())
        return saleUsageError(QStringLiteral("expected post or unpost"));
    const QString verb = args.takeFirst();
    // Any word other than post or unpost is refused before a table is chosen.
    const bool post = verb == QLatin1String("post");
    if (!post && verb != QLatin1String("unpost"))
        return saleUsageError(QStringLiteral("expected post or unpost, not '%1'").arg(verb));
    const cli::CommandTable &table = verbTable(post);
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    std::optional<qint64> priceType;
    // A second --cost-price-type is refused even when both values are equal. A single bad value
    // gets the same message.
    if (const QStringList given = line.values(QStringLiteral("cost-price-type"));
        !given.isEmpty()) {
        priceType = cli::positiveId(given.first());
        if (given.size() > 1 || !priceType)
            return saleUsageError(QStringLiteral("--cost-price-type needs one positive integer"));
    }
    std::optional<qint64> docId;
    // The first positional word is the document ID. Any second word is reported as unknown,
    // whether or not the first one parsed.
    for (const QString &a : line.positional()) {
        if (docId)
            return saleUsageError(table.unknownArgument(a));
        docId = cli::positiveId(a);
        if (!docId)
            return saleUsageError(
                QStringLiteral("%1: DOC_ID must be a positive integer, not '%2'").arg(verb, a));
    }
    if (!docId)
        return saleUsageError(QStringLiteral("%1: the document ID is missing").arg(verb));
    // IDs no row can have are not found without asking the database.
    if (namesNoRow(*docId)) {
        // Same message as the Missing outcome below, so both paths read alike.
        saleNote(QStringLiteral("документ расхода %1 не найден").arg(*docId));
        return 1;
    }
    // A price type that can name no row is refused without opening the database, and the document
    // is left as it is.
    if (priceType && namesNoRow(*priceType)) {
        saleNote(QStringLiteral("тип цен %1 не найден: документ не проведен").arg(*priceType));
        return 1;
    }

    SalePosting::Result result;
    try {
        // Opened read-write inside the try, so a failing open ends with status 1 like any database
        // error.
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        SalePosting posting(*db);
        // An empty priceType leaves the choice of cost price type to the posting, which the usage
        // text describes as the document's own.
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
    // Posting a posted document or unposting an unposted one returns status 0, with the note on
    // stderr.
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
    // unpost prints how many movements were deleted.
    if (!post) {
        out(QStringLiteral("Документ расхода %1: проведение отменено, удалено движений: %2")
                .arg(*docId)
                .arg(result.movements));
        return 0;
    }
    // The warnings come before the summary. Without a cost price type the cost is undetermined;
    // otherwise a count of goods left out for lack of a price is given.
    if (result.costPriceType <= 0)
        saleNote(QStringLiteral("у документа нет типа цен: себестоимость не определена "
                                "(--cost-price-type)"));
    else if (result.goodsWithoutPrice > 0)
        saleNote(QStringLiteral("товаров без цены типа %1: %2; они в движения не вошли")
                     .arg(result.costPriceType)
                     .arg(result.goodsWithoutPrice));
    // The summary gives the number of movements and the cost in the module's money format.
    out(QStringLiteral("Документ расхода %1 проведен: движений: %2, себестоимость: %3")
            .arg(*docId)
            .arg(result.movements)
            .arg(NumberFormat::formatMoney(result.cost)));
    return 0;
}

} // namespace vorlan
