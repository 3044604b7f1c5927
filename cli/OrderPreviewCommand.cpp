// vorlan order preview-product: how the open orders with lines of a product would change if
// they were recalculated now, and the recalculation of the orders chosen from that list.

#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "data/DataServices.h"
#include "order/ProductChangePreview.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// The parsed command line. An empty apply means preview only, and refreshSale is accepted only
// together with apply.
struct PreviewArgs
{
    qint64 product = 0;
    bool json = false;
    std::optional<QList<qint64>> apply;
    bool refreshSale = false;
};

// Returns the arguments, or nothing with *exitCode set: either to finished()'s status or to 2 from
// orderUsageError.
std::optional<PreviewArgs> parseArgs(const QStringList &args, int *exitCode)
{
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] [--user ID] order preview-product PRODUCT_ID "
                       "[--format text|json]\n"
                       "                                   [--apply ORDER_ID[,ORDER_ID...] "
                       "[--refresh-sale]]"),
        QStringLiteral("The open orders with lines of the product, and how each of those lines "
                       "and the order total would change if the order were recalculated now; "
                       "nothing is written. --apply recalculates the orders chosen instead "
                       "(vorlan order --help)."),
        {{"format", "text|json", "text (the default) or json",
          "preview-product: --format needs text or json"},
         {"apply", "ORDER_ID[,ORDER_ID...]", "recalculate those orders",
          "preview-product: --apply needs one list of order IDs"},
         {"refresh-sale", {}, "with --apply: rewrite the sale documents put out of date"}},
        {{"PRODUCT_ID", "the product's ID"}},
        [](const QString &arg) {
            return QStringLiteral("preview-product: unknown argument '%1'").arg(arg);
        },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished()) {
        *exitCode = *done;
        return std::nullopt;
    }
    PreviewArgs parsed;
    // Prefixes "preview-product: ", stores the status of 2 and yields nullopt, which converts to
    // the function's empty result.
    const auto usage = [exitCode](const QString &text) {
        *exitCode = orderUsageError(QStringLiteral("preview-product: ") + text);
        return std::nullopt;
    };
    if (line.isSet(QStringLiteral("format"))) {
        const QString f = line.value(QStringLiteral("format"));
        if (f != QLatin1String("text") && f != QLatin1String("json"))
            return usage(QStringLiteral("--format needs text or json"));
        parsed.json = f == QLatin1String("json");
    }
    parsed.refreshSale = line.isSet(QStringLiteral("refresh-sale"));
    // --apply given twice, as in "--apply 1 --apply 2", is rejected; a single comma list such as
    // "--apply 1,2" is the accepted form.
    const QStringList applied = line.values(QStringLiteral("apply"));
    if (applied.size() > 1)
        return usage(QStringLiteral("--apply needs one list of order IDs"));
    if (!applied.isEmpty()) {
        QList<qint64> ids;
        // Each part is trimmed and duplicates are dropped, keeping the first order. "3, 5,3"
        // becomes [3, 5], and an empty part such as in "3,,5" goes to positiveId and is rejected
        // when it finds no positive ID.
        for (const QString &part : applied.first().split(QLatin1Char(','))) {
            const std::optional<qint64> id = cli::positiveId(part.trimmed());
            if (!id)
                return usage(
                    QStringLiteral("--apply: an order ID must be a positive integer, not '%1'")
                        .arg(part));
            if (!ids.contains(*id))
                ids << *id;
        }
        parsed.apply = ids;
    }
    // Exactly one PRODUCT_ID is needed: none, a non-positive word or a second word is each a usage
    // error.
    const QStringList &products = line.positional();
    if (products.isEmpty())
        return usage(QStringLiteral("the product ID is missing"));
    const std::optional<qint64> id = cli::positiveId(products.first());
    if (!id)
        return usage(QStringLiteral("PRODUCT_ID must be a positive integer, not '%1'")
                         .arg(products.first()));
    if (products.size() > 1)
        return usage(QStringLiteral("unknown argument '%1'").arg(products.at(1)));
    parsed.product = *id;
    // Checked last, after the product ID, so "--refresh-sale" without --apply is reported only
    // when the rest parsed.
    if (parsed.refreshSale && !parsed.apply)
        return usage(QStringLiteral("--refresh-sale goes with --apply"));
    return parsed;
}

// The desk's money format; JSON keeps plain numbers.
QString money(double value)
{
    return NumberFormat::formatMoney(value);
}

QString number(double value)
{
    return NumberFormat::formatNumber(value);
}

// Marks the change kind: "+" added, "-" removed, "~" changed, "=" otherwise. renderText calls this
// only for kinds other than Unchanged.
QString materialLine(const MaterialChange &m)
{
    const char *mark = m.kind == MaterialChange::Added     ? "+"
                       : m.kind == MaterialChange::Removed ? "-"
                       : m.kind == MaterialChange::Changed ? "~"
                                                           : "=";
    return QStringLiteral("      %1 %2: %3 -> %4 %5, цена %6 -> %7, сумма %8 -> %9\n")
        .arg(QLatin1String(mark), m.name, number(m.kolvoBefore), number(m.kolvoAfter), m.unit,
             money(m.priceBefore), money(m.priceAfter), money(m.summaBefore), money(m.summaAfter));
}

// The header counts the orders where changed() holds: 4 orders with 1 changed prints 4 and 1. Each
// order then lists its totals, the reason it is blocked if any, and its lines with their changed
// materials.
QString renderText(const ChangePreview &p)
{
    int changed = 0;
    for (const OrderPreview &o : p.orders)
        changed += o.changed() ? 1 : 0;
    QString out = QStringLiteral("Изделие %1 «%2»: открытых заказов с ним %3, изменятся при "
                                 "пересчете %4. Ничего не записано.\n")
                      .arg(p.scope.productId)
                      .arg(p.scopeName)
                      .arg(p.orders.size())
                      .arg(changed);
    for (const OrderPreview &o : p.orders) {
        out += QStringLiteral("\nЗаказ № %1 (ID %2) от %3, «%4», %5\n")
                   .arg(o.numDoc)
                   .arg(o.orderId)
                   .arg(o.date.date().toString(QStringLiteral("dd.MM.yyyy")),
                        orderStateText(o.state), o.kontra);
        out += QStringLiteral("  Сумма заказа: %1 -> %2 руб (%3)\n")
                   .arg(money(o.totalBefore), money(o.totalAfter),
                        signedTotal(o.totalAfter - o.totalBefore));
        if (!o.blocked.isEmpty())
            out += QStringLiteral("  Не пересчитать сейчас: %1\n").arg(o.blocked);
        for (const LinePreview &l : o.lines) {
            out += QStringLiteral("  Строка %1 «%2» %3 x %4, %5 шт: %6")
                       .arg(l.lineId)
                       .arg(l.name, number(l.width), number(l.height), number(l.quantity),
                            lineStatusText(l.status));
            // A line's note is shown in parentheses unless it is empty or the line's status is
            // CalculationOff.
            out += l.note.isEmpty() || l.status == LinePreview::CalculationOff
                       ? QStringLiteral("\n")
                       : QStringLiteral(" (%1)\n").arg(l.note);
            out += QStringLiteral("    Цена изделия: %1 -> %2, сумма: %3 -> %4 (%5)\n")
                       .arg(money(l.priceBefore), money(l.priceAfter), money(l.sumBefore),
                            money(l.sumAfter), signedTotal(l.sumAfter - l.sumBefore));
            out += QStringLiteral("    Материалы: %1 -> %2 руб; %3\n")
                       .arg(money(l.materialsBefore), money(l.materialsAfter), materialsSummary(l));
            for (const MaterialChange &m : l.materials) {
                if (m.kind != MaterialChange::Unchanged)
                    out += materialLine(m);
            }
        }
        // The count of the order's other lines that would change is printed only when it is above
        // zero.
        if (o.otherLinesChanged > 0)
            out += QStringLiteral("  Другие строки заказа, которые изменятся при пересчете: %1\n")
                       .arg(o.otherLinesChanged);
    }
    return out;
}

// Unchanged, and any value the switch does not name, yield "unchanged".
QJsonValue materialKind(MaterialChange::Kind kind)
{
    switch (kind) {
    case MaterialChange::Added:
        return QStringLiteral("added");
    case MaterialChange::Removed:
        return QStringLiteral("removed");
    case MaterialChange::Changed:
        return QStringLiteral("changed");
    case MaterialChange::Unchanged:
        break;
    }
    return QStringLiteral("unchanged");
}

// Recalculated, and any value the switch does not name, yield "recalculated".
QJsonValue lineStatus(LinePreview::Status status)
{
    switch (status) {
    case LinePreview::Manual:
        return QStringLiteral("manual");
    case LinePreview::CalculationOff:
        return QStringLiteral("calculationOff");
    case LinePreview::NoComposition:
        return QStringLiteral("noComposition");
    case LinePreview::Failed:
        return QStringLiteral("failed");
    case LinePreview::Recalculated:
        break;
    }
    return QStringLiteral("recalculated");
}

// Holds the same data as renderText, nested as product, then orders, then lines, then materials.
// Empty notes and blocked texts become JSON null, and canRecalculate is taken from canApply().
QByteArray renderJson(const ChangePreview &p)
{
    QJsonArray orders;
    for (const OrderPreview &o : p.orders) {
        QJsonArray lines;
        for (const LinePreview &l : o.lines) {
            QJsonArray materials;
            for (const MaterialChange &m : l.materials)
                materials.append(QJsonObject{
                    {QStringLiteral("goodsId"), m.goodsId},
                    {QStringLiteral("name"), m.name},
                    {QStringLiteral("unit"), m.unit},
                    {QStringLiteral("typeCalc"), m.typeCalc},
                    {QStringLiteral("change"), materialKind(m.kind)},
                    {QStringLiteral("quantityBefore"), m.kolvoBefore},
                    {QStringLiteral("quantityAfter"), m.kolvoAfter},
                    {QStringLiteral("priceBefore"), m.priceBefore},
                    {QStringLiteral("priceAfter"), m.priceAfter},
                    {QStringLiteral("sumBefore"), m.summaBefore},
                    {QStringLiteral("sumAfter"), m.summaAfter},
                });
            lines.append(QJsonObject{
                {QStringLiteral("id"), l.lineId},
                {QStringLiteral("name"), l.name},
                {QStringLiteral("width"), l.width},
                {QStringLiteral("height"), l.height},
                {QStringLiteral("quantity"), l.quantity},
                {QStringLiteral("status"), lineStatus(l.status)},
                {QStringLiteral("note"), l.note.isEmpty() ? QJsonValue() : QJsonValue(l.note)},
                {QStringLiteral("changed"), l.changed()},
                {QStringLiteral("priceBefore"), l.priceBefore},
                {QStringLiteral("priceAfter"), l.priceAfter},
                {QStringLiteral("sumBefore"), l.sumBefore},
                {QStringLiteral("sumAfter"), l.sumAfter},
                {QStringLiteral("materialsBefore"), l.materialsBefore},
                {QStringLiteral("materialsAfter"), l.materialsAfter},
                {QStringLiteral("materials"), materials},
            });
        }
        orders.append(QJsonObject{
            {QStringLiteral("id"), o.orderId},
            {QStringLiteral("number"), o.numDoc},
            {QStringLiteral("date"), o.date.toString(Qt::ISODate)},
            {QStringLiteral("state"), o.state},
            {QStringLiteral("stateText"), orderStateText(o.state)},
            {QStringLiteral("counterparty"), o.kontra},
            {QStringLiteral("changed"), o.changed()},
            {QStringLiteral("canRecalculate"), o.canApply()},
            {QStringLiteral("blocked"), o.blocked.isEmpty() ? QJsonValue() : QJsonValue(o.blocked)},
            {QStringLiteral("calculationOff"), o.calculationOff},
            {QStringLiteral("totalBefore"), o.totalBefore},
            {QStringLiteral("totalAfter"), o.totalAfter},
            {QStringLiteral("otherLinesChanged"), o.otherLinesChanged},
            {QStringLiteral("lines"), lines},
        });
    }
    const QJsonObject root{
        {QStringLiteral("product"), QJsonObject{{QStringLiteral("id"), p.scope.productId},
                                                {QStringLiteral("name"), p.scopeName}}},
        {QStringLiteral("orders"), orders},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Skipped, and any value the switch does not name, yield "skipped".
QJsonValue applyStatus(OrderApplyResult::Status status)
{
    switch (status) {
    case OrderApplyResult::Recalculated:
        return QStringLiteral("recalculated");
    case OrderApplyResult::Failed:
        return QStringLiteral("failed");
    case OrderApplyResult::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

// What became of the order's sale document: null without one (or posted), "current",
// "outOfDate", "refreshed" or "notRefreshed".
QJsonValue saleStatus(OrderApplyResult::Sale sale)
{
    switch (sale) {
    case OrderApplyResult::SaleCurrent:
        return QStringLiteral("current");
    case OrderApplyResult::SaleOutOfDate:
        return QStringLiteral("outOfDate");
    case OrderApplyResult::SaleRefreshed:
        return QStringLiteral("refreshed");
    case OrderApplyResult::SaleNotRefreshed:
        return QStringLiteral("notRefreshed");
    case OrderApplyResult::SaleNone:
        break;
    }
    return QJsonValue();
}

// The number is null when numDoc is not positive, and empty notes become null. The messages go out
// as a string array.
QByteArray renderJson(const ApplyReport &report)
{
    QJsonArray orders;
    for (const OrderApplyResult &o : report.orders)
        orders.append(QJsonObject{
            {QStringLiteral("id"), o.orderId},
            {QStringLiteral("number"), o.numDoc > 0 ? QJsonValue(o.numDoc) : QJsonValue()},
            {QStringLiteral("status"), applyStatus(o.status)},
            {QStringLiteral("note"), o.note.isEmpty() ? QJsonValue() : QJsonValue(o.note)},
            {QStringLiteral("messages"), QJsonArray::fromStringList(o.messages)},
            {QStringLiteral("totalBefore"), o.totalBefore},
            {QStringLiteral("totalAfter"), o.totalAfter},
            {QStringLiteral("saleDocument"), saleStatus(o.sale)},
            {QStringLiteral("saleNote"),
             o.saleNote.isEmpty() ? QJsonValue() : QJsonValue(o.saleNote)},
        });
    return QJsonDocument(QJsonObject{{QStringLiteral("orders"), orders}})
        .toJson(QJsonDocument::Indented);
}

} // namespace

// Parses the arguments and rejects an unknown product before any database work. Then it either
// computes the preview, or recalculates the chosen orders, and prints the result only at the end.
int runOrderPreviewProduct(const cli::Session &session, const QStringList &argsIn)
{
    const qint64 user = session.user;
    int exitCode = 0;
    const std::optional<PreviewArgs> args = parseArgs(argsIn, &exitCode);
    if (!args)
        return exitCode;
    // When namesNoRow holds for the product, the command returns cli::failure's status without
    // opening the database.
    if (namesNoRow(args->product))
        return cli::failure("order", QStringLiteral("изделие %1 не найдено").arg(args->product));

    QByteArray text;
    bool allDone = true;
    try {
        // The preview is the calculation run and rolled back: it needs a database it could
        // write, and says so clearly on one that cannot be written.
        auto db
            = cli::openDatabase(session, args->apply ? DbAccess::ReadWrite : DbAccess::Automatic);
        DataServices services(*db, user);
        ProductChangePreview preview(services, cli::orderSettings(session, user));
        const PreviewScope scope = PreviewScope::product(args->product);
        if (!args->apply) {
            const ChangePreview p = preview.compute(scope);
            // A product the preview does not find returns failure, and nothing is printed.
            if (!p.found)
                return cli::failure("order",
                                    QStringLiteral("изделие %1 не найдено").arg(args->product));
            text = args->json ? renderJson(p) : renderText(p).toUtf8();
        } else {
            bool found = false;
            // Only the found flag is used here; the name itself is discarded, so a missing product
            // is rejected before any order is touched.
            preview.scopeName(scope, &found);
            if (!found)
                return cli::failure("order",
                                    QStringLiteral("изделие %1 не найдено").arg(args->product));
            preview.setRefreshSaleDocuments(args->refreshSale);
            const ApplyReport report = preview.apply(scope, *args->apply);
            // Only the found flag is used from scopeName. The exit status is 1 when any order was
            // not recalculated, or when --refresh-sale was given and some sale document is still
            // out of date. Example: every order is recalculated, but one sale stays out of date
            // under --refresh-sale, so the status is 1.
            allDone = report.allRecalculated()
                      && !(args->refreshSale && !report.saleOutOfDate().isEmpty());
            text = args->json ? renderJson(report) : (report.text() + QLatin1Char('\n')).toUtf8();
        }
    } catch (const DbError &e) {
        return cli::failure("order", e.message());
    }
    // Printed only after the work is done: a closed pipe cannot cut it short.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    // Status 1 here still comes with the full report printed.
    return allDone ? 0 : 1;
}

} // namespace vorlan
