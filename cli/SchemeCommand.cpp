/*
 * Runs the three "scheme" verbs: materials, price and copy. runSchemeCommand takes the verb off
 * the front and parses the rest against that verb's CommandTable from verbTable. It then checks
 * the scheme ID and the option values, and drops any ID for which namesNoRow holds before a
 * database is opened. The database is opened read-write only for copy and read-only otherwise.
 * Results go to stdout one line at a time through out, with tab-separated fields, and a DbError
 * thrown during the database work is reported through failure.
 */
#include "SchemeCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/RowId.h"
#include "schemes/SchemeModel.h"
#include "schemes/SchemeServices.h"

#include <QDate>

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {
// Printed only when --help or -h is the very first argument after "scheme"; a verb's own help
// comes from its CommandTable.
const char kSchemeUsage[]
    = "Usage: vorlan [--db D] scheme materials ID\n"
      "       vorlan [--db D] scheme price ID [--table KOD] [--price-type ID] "
      "[--date YYYY-MM-DD]\n"
      "       vorlan [--db D] scheme copy ID --order ORDER_ID --name TEXT\n"
      "\n"
      "  materials  the scheme's consumption: GOODS_ID<TAB>QUANTITY per material, in the order\n"
      "             the scheme first uses it\n"
      "  price      the base price by the markup table: PRICE<TAB>FABRIC_COUNT; the table and\n"
      "             the price type default to the scheme's own, the date to today\n"
      "  copy       copy the scheme for an order under a new name; prints the new scheme's ID\n"
      "             (the order must exist)\n"
      "\n"
      "Exit status: 0 success, 1 no such scheme or order, or a database failure, 2 usage error.\n";

// Both reporting helpers pass the command name "scheme" to the shared cli functions, so every
// message of this file carries the same prefix.
int usageError(const QString &text)
{
    return cli::usageError("scheme", text);
}

int failure(const QString &text)
{
    return cli::failure("scheme", text);
}

void out(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    // Flushed at once so a script reading through a pipe gets each line as soon as it is written,
    // in order with anything sent to stderr.
    std::fflush(stdout);
}

// Numbers for scripts: the general form with a point, whatever the workstation uses.
QString plainNumber(double value)
{
    // QString::number always formats in the C locale, so 12.5 prints as "12.5" and 1/3 as
    // "0.333333333333333"; 15 significant digits keep the value without the float noise of 17.
    return QString::number(value, 'g', 15);
}

using cli::positiveId;

// Each table is built once, as a function-local static, and returned by reference, so the second
// call in runSchemeCommand gets the same object. An unknown verb falls back to materials, but
// runSchemeCommand has already rejected such verbs.
const cli::CommandTable &verbTable(const QString &verb)
{
    const auto table = [](const QString &verb, const QString &usage, const QString &description,
                          const QList<cli::OptionSpec> &options) {
        return cli::CommandTable{
            "scheme",
            usage,
            description,
            options,
            {{"ID", "the scheme's ID"}},
            [verb](const QString &arg) {
                // The verb is captured by value so the message names it, e.g. "price: unknown
                // argument 'x'".
                return QStringLiteral("%1: unknown argument '%2'").arg(verb, arg);
            },
            // What names no option is the scheme's ID or an argument too many.
            cli::DashedPositionals::Unknown,
        };
    };
    static const cli::CommandTable materials = table(
        QStringLiteral("materials"), QStringLiteral("vorlan [--db D] scheme materials ID"),
        QStringLiteral("The scheme's consumption: GOODS_ID<TAB>QUANTITY per material, in the "
                       "order the scheme first uses it."),
        {});
    static const cli::CommandTable price = table(
        QStringLiteral("price"),
        QStringLiteral("vorlan [--db D] scheme price ID [--table KOD] [--price-type ID] "
                       "[--date YYYY-MM-DD]"),
        QStringLiteral("The base price by the markup table: PRICE<TAB>FABRIC_COUNT; the table "
                       "and the price type default to the scheme's own, the date to today."),
        {{"table", "KOD", "the markup table"},
         {"price-type", "ID", "the price type"},
         {"date", "YYYY-MM-DD", "the day of the prices (default: today)"}});
    static const cli::CommandTable copy = table(
        QStringLiteral("copy"),
        QStringLiteral("vorlan [--db D] scheme copy ID --order ORDER_ID --name TEXT"),
        QStringLiteral("Copies the scheme for an order under a new name; prints the new "
                       "scheme's ID (the order must exist)."),
        {{"order", "ORDER_ID", "the order the copy is for"}, {"name", "TEXT", "the copy's name"}});
    return verb == QLatin1String("price")  ? price
           : verb == QLatin1String("copy") ? copy
                                           : materials;
}

QString missingScheme(qint64 id)
{
    return QStringLiteral("схема %1 не найдена").arg(id);
}
} // namespace

// The order of checks is usage first (verb, parse, ID, extra argument, option values, copy's
// required options), then the namesNoRow pre-checks, and only then the database. A usage error
// therefore never opens the database.
int runSchemeCommand(const cli::Session &session, const QStringList &argsIn)
{
    // A copy is taken because takeFirst removes the verb, and argsIn is const.
    QStringList args = argsIn;
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")))
        return cli::printHelp(kSchemeUsage);
    if (args.isEmpty())
        return usageError(QStringLiteral("expected materials, price or copy"));
    const QString verb = args.takeFirst();
    if (verb != QLatin1String("materials") && verb != QLatin1String("price")
        && verb != QLatin1String("copy"))
        return usageError(QStringLiteral("expected materials, price or copy, not '%1'").arg(verb));
    const cli::CommandTable &verbArguments = verbTable(verb);
    const cli::CommandLine line(verbArguments, args);
    // When the parser has already settled the run, its status is returned unchanged.
    if (const auto done = line.finished())
        return *done;
    const QStringList &ids = line.positional();
    if (ids.isEmpty())
        return usageError(QStringLiteral("%1: the scheme ID is missing").arg(verb));
    // Only the first positional is read as the ID, so a bad ID is reported before any extra
    // argument is.
    const std::optional<qint64> id = positiveId(ids.first());
    if (!id)
        return usageError(QStringLiteral("%1: ID must be a positive integer").arg(verb));
    // A second positional gets the verb's unknown-argument message, e.g. "materials: unknown
    // argument '7'".
    if (ids.size() > 1)
        return usageError(verbArguments.unknownArgument(ids.at(1)));

    // The options of price and copy, each with a value; a later one replaces an earlier one.
    std::optional<qint64> table, priceType, order;
    std::optional<QDate> date;
    std::optional<QString> name;
    // Only the options the verb declares are visited: none for materials, table/price-type/date
    // for price, and order/name for copy. The final else therefore only ever sees --name.
    for (const cli::OptionSpec &option : verbTable(verb).options) {
        if (!line.isSet(option.name))
            continue;
        const QString opt = QStringLiteral("--") + option.name;
        const QString v = line.value(option.name);
        bool ok = true;
        if (option.name == QLatin1String("table")) {
            // Unlike --order, --table and --price-type accept zero and negative numbers; only text
            // that is not an integer, such as "abc", fails.
            table = v.toLongLong(&ok);
        } else if (option.name == QLatin1String("price-type")) {
            priceType = v.toLongLong(&ok);
        } else if (option.name == QLatin1String("date")) {
            date = cli::parseDate(v);
            ok = date.has_value();
        } else if (option.name == QLatin1String("order")) {
            order = positiveId(v);
            ok = order.has_value();
        } else {
            name = v;
        }
        // The first option with a bad value ends the run, e.g. "--date: bad value '31.02'".
        if (!ok)
            return usageError(QStringLiteral("%1: bad value '%2'").arg(opt, v));
    }
    // price never reads order or name, so only copy needs both.
    if (verb == QLatin1String("copy") && (!order || !name))
        return usageError(QStringLiteral("copy needs --order ORDER_ID and --name TEXT"));

    // A number no row can have names no scheme and no order, on either engine.
    if (namesNoRow(*id))
        return failure(missingScheme(*id));
    // order is set only for copy, so this check is skipped for the other verbs.
    if (order && namesNoRow(*order))
        return failure(QStringLiteral("заказ %1 не найден").arg(*order));
    try {
        // copy is the only verb that writes.
        auto db = cli::openDatabase(session, verb == QLatin1String("copy") ? DbAccess::ReadWrite
                                                                           : DbAccess::ReadOnly);
        DataServices services(*db, session.user);
        if (verb == QLatin1String("materials")) {
            const std::optional<SchemeMaterials> materials = CalcSchemeMaterials(*db, *id);
            // An empty optional means no such scheme. An existing scheme with no materials prints
            // nothing and still returns 0.
            if (!materials)
                return failure(missingScheme(*id));
            for (const SchemeMaterial &m : *materials)
                out(QString::number(m.goodsId) + QLatin1Char('\t') + plainNumber(m.quantity));
            return 0;
        }
        if (verb == QLatin1String("price")) {
            const std::optional<SchemeModel> scheme = loadScheme(*db, *id);
            if (!scheme)
                return failure(missingScheme(*id));
            // Prices set on the day count: the day's end is the moment of the look-up.
            const QDateTime when(date.value_or(QDate::currentDate()), QTime(23, 59, 59));
            // Each omitted option takes the scheme header's own value (NumSRC for the table,
            // id_TypeCena for the price type).
            const qint64 tableKod = table.value_or(scheme->header.NumSRC);
            const qint64 priceTypeId = priceType.value_or(scheme->header.id_TypeCena);
            // A non-empty refusal is reported as the failure message, and the price is not
            // computed.
            if (const QString refusal = SchemePriceRefusal(*db, tableKod, priceTypeId);
                !refusal.isEmpty())
                return failure(refusal);
            const SchemeBasePrice p
                = CalcSchemeBasePrice(services, *id, tableKod, priceTypeId, when);
            // E.g. a price of 1250.5 from 3 fabrics prints "1250.5\t3".
            out(plainNumber(p.price) + QLatin1Char('\t') + QString::number(p.fabricCount));
            return 0;
        }
        // The pre-checks above only rule out numbers no row can have, so a positive ID can still
        // name nothing; copy's outcome reports that case.
        const SchemeCopy copy = copySchemeForOrder(services, *id, *order, *name);
        if (copy.outcome == SchemeCopy::NoOrder)
            return failure(QStringLiteral("заказ %1 не найден").arg(*order));
        if (copy.outcome == SchemeCopy::NoSource)
            return failure(missingScheme(*id));
        out(QString::number(copy.id));
        return 0;
    } catch (const DbError &e) {
        // Covers DbError thrown by the open as well as by any of the verbs' database work.
        return failure(e.message());
    }
}

} // namespace vorlan
