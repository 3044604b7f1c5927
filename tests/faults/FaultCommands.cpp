/*
 * Builds the list of writing commands the fault runs kill, and turns the record references in
 * their arguments into the IDs of one particular database. makeCommands fills the list once, and
 * faultCommands keeps it in a function-local static. The list's order gives each command's test
 * index. resolveArguments finds each {kind:N...} reference in an argument, parses its numbers and
 * hands them to resolve, which picks a query for that kind and takes the wanted row through
 * firstId. A malformed reference, an unknown kind or a record that is not there ends in DbError.
 */
#include "FaultCommands.h"

#include "platform/RowList.h"

#include <QRegularExpression>

namespace vorlan::faults {

namespace {

// Splits on single spaces and drops empty parts, so an argument that must keep a space is written
// with '_' and restored at the end of makeCommands.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Every price 10 % up, so that a recalculation rewrites every line, its materials and the
// order's total.
const QStringList kRaisePrices{QStringLiteral("UPDATE tCena SET Cena=Cena*1.1;")};

// Only name, args and liveOrder are set here; start stays Demo and allOrNothing stays true unless
// the caller overrides them.
FaultCommand command(const char *name, const char *args, int liveOrder)
{
    FaultCommand c;
    c.name = QString::fromUtf8(name);
    c.args = words(args);
    c.liveOrder = liveOrder;
    return c;
}

QList<FaultCommand> makeCommands()
{
    // The demo's orders: №1 and №2 have posted sale documents; №3 has two lines (12 and 6
    // items, their job tickets scanned), a payment and no sale document; №4 has one line, a
    // scheme copied for it and a payment; №5 a scheme copied for it and two lines, the second of
    // the product of №4's line. A recalculation changes nothing on the demo as it is made:
    // kRaisePrices gives it work.
    QList<FaultCommand> list;
    // Reused for every entry: each `c = command(...)` replaces every field, so a prepare or
    // prepareSql set for one command never carries into the next.
    FaultCommand c;

    // Both init commands create the database themselves, so their rounds start with none.
    c = command("init_demo", "init --demo", 0);
    c.start = Start::Nothing;
    list << c;

    c = command("init", "init", 0);
    c.start = Start::Nothing;
    list << c;

    // Starts from the host tables in their oldest form, so the upgrade has stages to run.
    c = command("upgrade", "upgrade", 0);
    c.start = Start::Host;
    c.allOrNothing = false; // a transaction per stage; the version says how far it came
    list << c;

    // The last word becomes one argument with spaces once the final loop turns its '_' back.
    list << command("param_set", "param set 12 ООО_«Новая_мастерская»", 0);

    list << command("scheme_copy", "scheme copy {scheme:1} --order {order:3} --name Копия_схемы",
                    3);

    c = command("order_recalc", "order recalc {order:3}", 3);
    c.prepareSql = kRaisePrices;
    list << c;

    c = command("order_recalc_line", "order recalc {order:3} --line {line:3:2}", 3);
    c.prepareSql = kRaisePrices;
    list << c;

    // The set-up gives order №3 the sale document the demo lacks, so the killed recalculation has
    // one to refresh.
    c = command("order_recalc_refresh_sale", "order recalc {order:3} --refresh-sale", 3);
    c.prepare = {words("order sale {order:3}")};
    c.prepareSql = kRaisePrices;
    list << c;

    list << command("order_sale", "order sale {order:3}", 3);

    // The killed `order sale` runs on an order that already has a sale document and whose discount
    // the set-up changed after it was made.
    c = command("order_sale_rewrite", "order sale {order:3}", 3);
    c.prepare = {words("order sale {order:3}"), words("order set {order:3} --discount 12 --no")};
    list << c;

    // The live-desk check runs only while order №4 still exists, so a deletion that completed
    // skips it.
    list << command("order_delete", "order delete {order:4} --reason Заказ_отменен", 4);

    c = command("order_preview_apply", "order preview-product {product:3:1} --apply {order:3}", 3);
    c.prepareSql = kRaisePrices;
    list << c;

    // Only №5, the second order, is edited by the live desk.
    c = command("order_preview_apply_two",
                "order preview-product {product:4:1} --apply {order:4},{order:5}", 5);
    c.prepareSql = kRaisePrices;
    c.allOrNothing = false; // a transaction per order
    list << c;

    c = command("order_preview", "order preview-product {product:4:1}", 5);
    c.prepareSql = kRaisePrices;
    list << c;

    c = command("order_explain", "order explain {order:3}", 3);
    c.prepareSql = kRaisePrices;
    list << c;

    list << command(
        "order_set",
        "order set {order:5} --comment Срочно --mark М-7 --discount 7 --state work --yes", 5);
    list << command("order_set_paid", "order set {order:5} --paid 5000 --yes", 5);
    list << command("order_set_unpaid", "order set {order:4} --unpaid --yes", 4);

    c = command("order_set_refresh_sale", "order set {order:3} --discount 9 --yes", 3);
    c.prepare = {words("order sale {order:3}")};
    list << c;

    list << command("order_pay", "order pay {order:3} 1500,50 --date 2026-12-01", 3);
    // Resolves to the lowest-ID payment row of order №3.
    list << command("order_unpay", "order unpay {payment:3}", 3);

    // {sale:3} is resolved after the set-up has run, so it finds the sale document that `order
    // sale` made; on the bare demo it would throw.
    c = command("sale_post", "sale post {sale:3}", 0);
    c.prepare = {words("order sale {order:3}")};
    list << c;

    list << command("sale_unpost", "sale unpost {sale:1}", 0);

    // {ticket:3:1:2} becomes "Z<line ID>-2", item 2 of order №3's first line; ticket_scan_last
    // names item 6 of the second line, which has 6 items.
    list << command("ticket_scan", "ticket scan {ticket:3:1:2}", 3);
    list << command("ticket_scan_last", "ticket scan {ticket:3:2:6} --stage Готово", 3);

    // Words of one argument are joined by '_' above; the spaces go back in here.
    for (FaultCommand &f : list)
        for (QString &a : f.args)
            if (!a.startsWith(QLatin1Char('-')))
                a.replace(QLatin1Char('_'), QLatin1Char(' '));
    return list;
}

// Returns the first column of the position-th row, counting from 1. Fewer rows, or a value below
// 1, throw DbError; a NULL, which converts to 0, throws too, as {sale:3} does on the demo's order
// №3.
qint64 firstId(Connection &db, const QString &sql, const SqlParams &params, int position = 1)
{
    const RowList rows = loadRows(db, sql, params);
    if (rows.count() < position || rows.rows.at(position - 1).first().toLongLong() < 1)
        throw DbError(QStringLiteral("the demo database has no such record"), sql);
    return rows.rows.at(position - 1).first().toLongLong();
}

// Checks that the reference carries the number of values its kind needs, then runs that kind's
// query. Line, product and ticket share one query over the order's lines in ID order, so the K-th
// line is always the same row. For example, {line:3:2} gives n=[3,2] and takes the ID of the
// second line of the order numbered 3.
QString resolve(Connection &db, const QString &kind, const QList<int> &n)
{
    const auto need = [&](int count) {
        if (n.size() != count)
            throw DbError(QStringLiteral("bad reference to a %1").arg(kind));
    };
    const auto number = [&](int i) {
        return SqlParams{{QStringLiteral(":pNum"), n.at(i)}};
    };
    const QString lines = QStringLiteral(
        "SELECT P.%1 FROM t_PIn1GzZakTpro P JOIN t_PIn1GzDocZakaz Z ON Z.ID=P.id_doc WHERE "
        "Z.numdoc=:pNum ORDER BY P.ID;");
    if (kind == QLatin1String("order")) {
        need(1);
        return QString::number(orderOfNumber(db, n.at(0)));
    }
    if (kind == QLatin1String("line") || kind == QLatin1String("product")) {
        need(2);
        return QString::number(
            firstId(db,
                    lines.arg(kind == QLatin1String("line") ? QStringLiteral("ID")
                                                            : QStringLiteral("id_product")),
                    number(0), n.at(1)));
    }
    // Formats the ticket as 'Z', the line's ID, '-', and the item number, which is taken as given
    // and not looked up.
    if (kind == QLatin1String("ticket")) {
        need(3);
        return QStringLiteral("Z%1-%2")
            .arg(firstId(db, lines.arg(QStringLiteral("ID")), number(0), n.at(1)))
            .arg(n.at(2));
    }
    if (kind == QLatin1String("payment")) {
        need(1);
        return QString::number(
            firstId(db,
                    QStringLiteral("SELECT H.ID FROM t_PIn1GzHistOPL H JOIN t_PIn1GzDocZakaz Z ON "
                                   "Z.ID=H.idDocZakaz WHERE Z.numdoc=:pNum ORDER BY H.ID;"),
                    number(0)));
    }
    if (kind == QLatin1String("sale")) {
        need(1);
        return QString::number(firstId(
            db, QStringLiteral("SELECT id_DocReal FROM t_PIn1GzDocZakaz WHERE numdoc=:pNum;"),
            number(0)));
    }
    // Only rows with type_mf 0 match, so a scheme copied for an order is never picked.
    if (kind == QLatin1String("scheme")) {
        need(1);
        return QString::number(
            firstId(db, QStringLiteral("SELECT ID FROM t_PIn1_MF WHERE kod=:pNum AND type_mf=0;"),
                    number(0)));
    }
    throw DbError(QStringLiteral("unknown reference '%1'").arg(kind));
}

} // namespace

// Looks up the ID of the order with this number; throws DbError when there is none.
qint64 orderOfNumber(Connection &db, int number)
{
    return firstId(db, QStringLiteral("SELECT ID FROM t_PIn1GzDocZakaz WHERE numdoc=:pNum;"),
                   {{QStringLiteral(":pNum"), number}});
}

// Each argument is matched repeatedly, and each time the first reference left in it is replaced,
// so "{order:4},{order:5}" takes two passes. The replacements hold no braces, so the loop ends.
// Text that only looks like a reference but has no ":digits" part is left as it is.
QStringList resolveArguments(Connection &db, const QStringList &args)
{
    // For "{line:3:2}", group 1 is "line" and group 2 is ":3:2", which the split turns into 3 and
    // 2.
    static const QRegularExpression reference(QStringLiteral("\\{(\\w+)((?::\\d+)+)\\}"));
    QStringList out;
    for (const QString &arg : args) {
        QString text = arg;
        QRegularExpressionMatch m;
        while ((m = reference.match(text)).hasMatch()) {
            QList<int> numbers;
            for (const QString &part : m.captured(2).split(QLatin1Char(':'), Qt::SkipEmptyParts))
                numbers << part.toInt();
            text.replace(m.capturedStart(), m.capturedLength(),
                         resolve(db, m.captured(1), numbers));
        }
        out << text;
    }
    return out;
}

// The test instantiation reads this list's size at static initialisation, and the test names use
// its indices, so the order of makeCommands must stay stable for a seed to replay.
const QList<FaultCommand> &faultCommands()
{
    static const QList<FaultCommand> list = makeCommands();
    return list;
}

} // namespace vorlan::faults
