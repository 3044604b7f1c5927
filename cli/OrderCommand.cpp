/*
 * Dispatches the "order" subcommands to their verb functions and implements "show". runOrderShow
 * opens the database read-only and calls readOrder. readOrder loads the order through the same
 * OrderEditor the window uses, steps through each line, and copies the header, lines, material
 * rows and totals into an OrderView. The view is then rendered either as aligned text via
 * TextColumns or as one JSON object, and written to stdout after the database is closed.
 * readOrderId, orderUsageError and orderWarning are shared helpers that the other verbs use to
 * parse ORDER_ID and to report errors under the "order" command name.
 */
#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "data/DataServices.h"
#include "order/OrderEditor.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// Printed by runOrderCommand only when --help or -h is the first argument after "order". The show
// verb's own table carries a separate usage line.
const char kOrderUsage[]
    = "Usage: vorlan [--db D] [--user ID] order show ORDER_ID [--format text|json]\n"
      "       vorlan [--db D] [--user ID] order recalc ORDER_ID [--line LINE_ID]\n"
      "                                   [--decimal-separator SEP] [--refresh-sale]\n"
      "       vorlan [--db D] [--user ID] order explain ORDER_ID [--line LINE_ID]\n"
      "                                   [--decimal-separator SEP]\n"
      "       vorlan [--db D] [--user ID] order check ORDER_ID\n"
      "       vorlan [--db D] [--user ID] order sale ORDER_ID\n"
      "       vorlan [--db D] [--user ID] order delete ORDER_ID [--reason TEXT]\n"
      "       vorlan [--db D] [--user ID] order preview-product PRODUCT_ID [--format text|json]\n"
      "                                   [--apply ORDER_ID[,ORDER_ID...] [--refresh-sale]]\n"
      "       vorlan [--db D] [--user ID] order set ORDER_ID [--comment T] [--mark T]\n"
      "                                   [--discount P] [--number N]\n"
      "                                   [--state project|work|ready]\n"
      "                                   [--paid AMOUNT | --unpaid] [--yes | --no]\n"
      "       vorlan [--db D] order payments ORDER_ID [--format text|json]\n"
      "       vorlan [--db D] order pay ORDER_ID AMOUNT [--date D]\n"
      "       vorlan [--db D] order unpay PAYMENT_ID\n"
      "\n"
      "  show     the order of that ID as the order window shows it: the header with the names\n"
      "           of its references, the product lines with their material rows, the order\n"
      "           total after discount and the material total of the whole order. Nothing is\n"
      "           written: the order's lock is never committed, so no other desk sees it taken.\n"
      "\n"
      "  recalc   works out the materials and prices of every line anew, as \"Пересчитать все\n"
      "           изделия\" does after Yes (manual lines are skipped), in one transaction; prints\n"
      "           nothing on success. With --line, that line only, as a width typed into it\n"
      "           would: a manual line is left as it is, and an order whose calculation is\n"
      "           switched off is refused. The order is locked while it runs; an order open in\n"
      "           another window (or with a posted sale document) is refused and nothing is\n"
      "           written. A line whose values cannot be taken keeps what it held and is\n"
      "           reported; the other lines are written. Warnings (a product without a\n"
      "           composition) go to standard error and leave the status 0. Interrupted\n"
      "           (Ctrl+C), the recalculation of every line writes nothing; the lock is\n"
      "           given back either way. The order total is stored with the lines. A sale\n"
      "           document (not posted) that the new lines put out of date is reported on\n"
      "           standard error; --refresh-sale rewrites it as \"Расход\" does.\n"
      "\n"
      "  explain  how the materials and the price of the line (or of every line) are worked\n"
      "           out now: each composition row with the variables given, the conditions\n"
      "           taken and the lookup rows read, the replacements, each material row with its\n"
      "           price and the way to the item price. The calculation is run and rolled back:\n"
      "           nothing is written and no lock outlives the command.\n"
      "\n"
      "  check    each line of the order against the restrictions of the catalogue, as the\n"
      "           order window marks it: the rules it breaks (size bounds of its product and\n"
      "           of its chosen condition values, values that exclude each other, a fabric\n"
      "           piece wider than the roll) worked out as a recalculation would leave the\n"
      "           line, and the rules it was written against (its override). Nothing is\n"
      "           written. Exit status 1 when a line breaks a rule it was not written against.\n"
      "\n"
      "  sale     writes the order's sale document, or rewrites the one it has, as \"Расход\"\n"
      "           does: its header in tDocRaschod and its rows (materials, installation, the\n"
      "           storno row) in tTabRaschod, in one transaction; prints the document's label.\n"
      "           Refused, with nothing written, when the user has no default warehouse, and\n"
      "           for an order that opens read-only (open in another window, or its sale\n"
      "           document posted or held elsewhere). No lock outlives the command.\n"
      "\n"
      "  delete   deletes the order as \"Удалить\" of the journal does, as the user given:\n"
      "           its lines, material rows, replacement rows and the schemes copied for it go\n"
      "           with it in one transaction, logged as action 450 with the reason; its\n"
      "           payments and the lines' condition values stay. Refused, with nothing\n"
      "           deleted, when the host forbids the user to delete documents (parameter 19\n"
      "           for users above level 1), when the order is open in a window, when it has a\n"
      "           sale document, and without --reason when parameter 24 asks for one. Prints\n"
      "           the action log's text.\n"
      "  --reason TEXT  why the order is deleted (at most 250 characters are kept)\n"
      "\n"
      "  preview-product  the open orders (\"Проект\" or \"В работе\", sale document not\n"
      "           posted) with lines of the product, and how each of those lines (materials,\n"
      "           item price, sum) and the order total would change if the order were\n"
      "           recalculated now, as \"Пересчитать все изделия\" does; manual lines and\n"
      "           orders whose calculation is switched off are shown as not recalculated. The\n"
      "           orders are worked out and rolled back: nothing is written.\n"
      "  --apply ORDER_ID[,ORDER_ID...]  recalculates those orders instead, each in a\n"
      "           transaction of its own under its lock, as \"Пересчитать все изделия\" of its\n"
      "           window, and stores the order total; an order that is not in the list, is open\n"
      "           in another window or has its calculation switched off is skipped. Prints\n"
      "           what became of each order and of its sale document (out of date, or\n"
      "           rewritten with --refresh-sale); exit status 1 when one was not recalculated\n"
      "           or, with --refresh-sale, a sale document could not be rewritten.\n"
      "\n"
      "  set      edits the order's header and saves it as \"Сохранить\" of its window does:\n"
      "           --comment, --mark, --discount (0 to 100 %), --number, --state, --paid AMOUNT\n"
      "           (\"Оплата\" checked with that amount) or --unpaid. The window's questions\n"
      "           (a number another order has, refreshing the sale document, payments that\n"
      "           would be removed) are answered by --yes or --no; without an answer the\n"
      "           command is refused and nothing is written. Prints \"Заказ № N сохранен\".\n"
      "\n"
      "  payments the order's payment history as \"История оплаты\" lists it (ID, date,\n"
      "           amount), the payments' total and the paid amount stored on the order.\n"
      "  pay      adds a payment to the order's history, as \"Новая запись\" of that dialog\n"
      "           does, dated D (YYYY-MM-DD or DD.MM.YYYY; default today); AMOUNT takes either\n"
      "           decimal separator and is kept in kopecks (a refund is negative). Prints the\n"
      "           new payment's ID.\n"
      "  unpay    deletes that payment, without a question.\n"
      "           Each change writes, in one transaction, the payment and the paid amount of\n"
      "           the order and of its sale document (SumOplata), which follow the history's\n"
      "           sum. A finished order (sale document posted) and an order open in a window\n"
      "           take payments too; the sale document's rows and posting stay as they are.\n"
      "\n"
      "  --format text  an aligned table in the workstation's number format (the default)\n"
      "  --format json  one object; numbers as numbers, dates in ISO 8601, null for none\n"
      "  --line LINE_ID  one product line of the order (its ID)\n"
      "  --decimal-separator SEP  use SEP ('.' or ',') as the workstation's separator\n"
      "                           (default: the locale's)\n"
      "\n"
      "Exit status: 0 success, 1 no such order, line or product, an order open elsewhere, a line\n"
      "that could not be calculated, a refused delete, an order not recalculated by --apply or\n"
      "a database failure, 2 usage error.\n";

// Local shorthands. usageError and warn forward to the shared "order" reporters, and failure warns
// and then returns exit status 1.
int usageError(const QString &text)
{
    return orderUsageError(text);
}

void warn(const QString &text)
{
    orderWarning(text);
}

int failure(const QString &text)
{
    warn(text);
    return 1;
}

// ---------------------------------------------------------------- what the window shows

struct MaterialRow
{
    // The material ID, followed by the columns of the materials grid. The QVariant fields keep a
    // null apart from zero, so text prints an empty cell and JSON prints null.
    qint64 id = 0;
    QVariant kod;
    QString name;
    QVariant kolvo;
    QString edIzm;
    QVariant cena;
    QVariant summa;
    // Comes from type_calc. 1 is a scheme row and 2 a manual row; 0 and any other value are
    // treated as composition by origin and originText.
    int typeCalc = 0;
};

struct LineRow
{
    // The line's ID in the order's line list.
    qint64 id = 0;
    // The 1-based position in the list, not a stored field.
    int npp = 0;
    // 1 marks a manual line; both renderers test only for 1.
    int flAuto = 0;
    QVariant kod;
    QString name;
    QVariant aParam, bParam, kolvo, cena, summa;
    // 0 when id_schema is null; the text Scheme column and the JSON schemeId use 0 to mean none.
    qint64 schemeId = 0;
    QList<MaterialRow> materials;
    // What doc.materialTotal() returned while this line was current and the editor showed only its
    // materials.
    double materialTotal = 0;
};

struct OrderView
{
    // Taken from the editor after loading, not copied from the requested ID.
    qint64 id = 0;
    OrderHeader header;
    // Whether the editor opened the order read-only; text marks it in the title and JSON reports
    // it as readOnly.
    bool readOnly = false;
    bool docRealProved = false;
    // The order total from doc.total(), printed as the order's total.
    double summaDoc = 0;
    // The material total of the whole order; it stays 0 for an order without lines.
    double materialTotal = 0;
    QList<LineRow> lines;
};

// A null value maps to 0, so absent IDs and flags compare as "none" without a separate null test.
qint64 rowId(const QVariant &v)
{
    return v.isNull() ? 0 : v.toLongLong();
}

// Copies every row of the editor's current materials list, in list order, into plain values that
// outlive the editor.
QList<MaterialRow> materialRows(const RowList &m)
{
    QList<MaterialRow> rows;
    for (int i = 0; i < m.count(); ++i) {
        MaterialRow r;
        r.id = m.id(i);
        r.kod = m.value(i, QStringLiteral("kod"));
        r.name = m.text(i, QStringLiteral("name"));
        r.kolvo = m.value(i, QStringLiteral("kolvo"));
        r.edIzm = m.text(i, QStringLiteral("EdIzm"));
        r.cena = m.value(i, QStringLiteral("cena"));
        r.summa = m.value(i, QStringLiteral("summa"));
        // Read through rowId, so a null type_calc becomes 0 and is shown as composition.
        r.typeCalc = int(rowId(m.value(i, QStringLiteral("type_calc"))));
        rows << r;
    }
    return rows;
}

// Loads the order through the document the window uses and reads what its grids and totals
// show, line by line as the materials tab steps through them. The whole reading is one
// transaction that is rolled back: the lock the load takes (and drops again) never reaches
// another desk, and nothing stays written even when the process is stopped half-way.
std::optional<OrderView> readOrder(DataServices &services, Prompter &prompter,
                                   const OrderSettings &settings, qint64 id)
{
    // Declared before doc, so the editor is destroyed before the transaction ends.
    Transaction tx(services.connection());
    OrderEditor doc(services, prompter, settings);
    doc.load(id);
    // A load that finds nothing yields nullopt; runOrderShow reports it as not found.
    if (!doc.loaded())
        return std::nullopt;
    OrderView v;
    v.id = doc.orderId();
    v.header = doc.header();
    v.readOnly = doc.readOnly();
    v.docRealProved = doc.saleDocumentPosted();
    v.summaDoc = doc.total();

    // Showing only the current line's materials must be set before stepping. Then
    // setCurrentLine(i) makes materials() and materialTotal() describe line i.
    doc.setShowAllMaterials(false);
    const RowList lines = doc.lines();
    for (int i = 0; i < lines.count(); ++i) {
        doc.setCurrentLine(i);
        LineRow l;
        l.id = lines.id(i);
        l.npp = i + 1;
        l.flAuto = int(rowId(lines.value(i, QStringLiteral("fl_auto"))));
        l.kod = lines.value(i, QStringLiteral("kod"));
        l.name = lines.text(i, QStringLiteral("name"));
        l.aParam = lines.value(i, QStringLiteral("a_param"));
        l.bParam = lines.value(i, QStringLiteral("b_param"));
        l.kolvo = lines.value(i, QStringLiteral("kolvo"));
        l.cena = lines.value(i, QStringLiteral("cena"));
        l.summa = lines.value(i, QStringLiteral("summa"));
        l.schemeId = rowId(lines.value(i, QStringLiteral("id_schema")));
        // Read after setCurrentLine(i); without that call, every line would get the materials of
        // whichever line was current.
        l.materials = materialRows(doc.materials());
        l.materialTotal = doc.materialTotal();
        v.lines << l;
    }
    // Switching to all materials gives the whole-order total. An empty order skips this, and
    // materialTotal stays 0.
    if (!lines.isEmpty()) {
        doc.setShowAllMaterials(true);
        v.materialTotal = doc.materialTotal();
    }
    return v;
}

// ---------------------------------------------------------------- text

const char *origin(int typeCalc)
{
    // English origin names used by the JSON output; 1 gives scheme, 2 manual, anything else
    // composition.
    switch (typeCalc) {
    case 1:
        return "scheme";
    case 2:
        return "manual";
    }
    return "composition";
}

QString originText(int typeCalc)
{
    // The Russian labels for the same three cases, used in the text material table's Тип column.
    switch (typeCalc) {
    case 1:
        return QStringLiteral("схема");
    case 2:
        return QStringLiteral("вручную");
    }
    return QStringLiteral("расчет");
}

QString number(const QVariant &v)
{
    // Null gives an empty cell; any other value is shown in the workstation's number format.
    return v.isNull() ? QString() : NumberFormat::formatNumber(v.toDouble());
}

QString code(const QVariant &v)
{
    // Null gives an empty cell; otherwise the code is printed as an integer, without number
    // formatting.
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// The discount as typed; a text that is not a number counts as 0, as for the total.
double discountValue(const QString &text)
{
    // For example, an empty or non-numeric skidka gives 0, and the same 0 is printed in text and
    // sent as discount in JSON.
    double d = 0;
    return NumberFormat::parseNumber(text, &d) ? d : 0;
}

// Columns aligned over all the rows given: a title row, then the rows; numbers to the right.
class TextColumns
{
public:
    // Each column starts as wide as its title. A row passed to measure or line must not have more
    // cells than there are titles.
    TextColumns(QStringList titles, QList<bool> rightAligned, QString indent = {})
        : m_right(std::move(rightAligned))
        , m_indent(std::move(indent))
        , m_titles(std::move(titles))
    {
        for (const QString &t : m_titles)
            m_widths << int(t.size());
    }
    // Widens each column to its longest cell. For example, the title "Код" (3) with a cell "12345"
    // gives width 5. Every row must be measured before any line() call, because line pads to the
    // widths as they stand.
    void measure(const QStringList &row)
    {
        for (int c = 0; c < row.size(); ++c)
            m_widths[c] = std::max(m_widths.at(c), int(row.at(c).size()));
    }
    QString titles() const { return line(m_titles); }
    QString line(const QStringList &cells) const
    {
        QString text = m_indent;
        for (int c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += QStringLiteral("  ");
            // Right-aligned columns are padded on the left, so numbers line up on their last
            // digit.
            text += m_right.at(c) ? cells.at(c).rightJustified(m_widths.at(c))
                                  : cells.at(c).leftJustified(m_widths.at(c));
        }
        // Trailing padding is dropped. A blank last cell, such as an empty Scheme cell, leaves no
        // spaces at the end of the line.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text + QLatin1Char('\n');
    }

private:
    QList<bool> m_right;
    QString m_indent;
    QStringList m_titles;
    QList<int> m_widths;
};

// Builds the text form: a title line, the header fields, one table row per line with its material
// table beneath, and then the two totals.
QString renderText(const OrderView &v)
{
    const OrderHeader &h = v.header;
    QString out = QStringLiteral("Заказ на производство № %1 от %2")
                      .arg(h.numDoc, h.dtDoc.date().toString(QStringLiteral("dd.MM.yyyy")));
    if (v.readOnly)
        out += QStringLiteral(" (Только чтение)");
    out += QLatin1Char('\n');

    const QString none = QStringLiteral("—");
    // A reference with an ID above 0 shows its trimmed name; otherwise it shows a dash.
    auto named = [&](qint64 id, const QString &name) {
        return id > 0 ? name.trimmed() : none;
    };
    const QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("Состояние:"), orderStateText(h.state)},
        {QStringLiteral("Контрагент:"), named(h.idKontra, h.nameKontra)},
        {QStringLiteral("Проект:"), named(h.idProect, h.nameProect)},
        {QStringLiteral("Тип цен для списания:"), named(h.idTypeCena, h.nameTypeCena)},
        {QStringLiteral("Комментарий:"), h.koment},
        {QStringLiteral("Пометка:"), h.pometka},
        {QStringLiteral("Скидка, %:"), NumberFormat::formatNumber(discountValue(h.skidka))},
        {QStringLiteral("без скидки:"), h.modeSkd ? QStringLiteral("да") : QStringLiteral("нет")},
        {QStringLiteral("Оплата:"),
         h.oplata ? NumberFormat::formatMoney(h.sumOplata) : QStringLiteral("нет")},
        {QStringLiteral("Касса:"), named(h.idKassa, h.nameKassa)},
        {QStringLiteral("Услуга сторно:"), named(h.idUslStorno, h.nameUslStorno)},
        {QStringLiteral("Документ расхода:"), h.docRealLabel.isEmpty() ? none : h.docRealLabel},
    };
    // Labels are padded to the longest label. Each line is trimmed, so an empty value such as a
    // blank comment leaves no trailing space.
    int width = 0;
    for (const auto &f : fields)
        width = std::max(width, int(f.first.size()));
    for (const auto &f : fields)
        out += (f.first.leftJustified(width) + QLatin1Char(' ') + f.second).trimmed()
               + QLatin1Char('\n');
    // A true autoCalc means calculation is switched off, which is what the JSON key autoCalcOff
    // also reports.
    if (h.autoCalc)
        out += QStringLiteral("Расчет материалов и цены отключен\n");

    if (v.lines.isEmpty()) {
        out += QStringLiteral("\nИзделий нет\n");
    } else {
        // The Scheme column is added only when at least one line has a scheme, so an order without
        // schemes has nine columns.
        bool schemes = false;
        for (const LineRow &l : v.lines)
            schemes = schemes || l.schemeId > 0;
        QStringList titles{QStringLiteral("№"),       QStringLiteral("А"),
                           QStringLiteral("Код"),     QStringLiteral("Наименование"),
                           QStringLiteral("Шир (а)"), QStringLiteral("Выс (b)"),
                           QStringLiteral("Кол-во"),  QStringLiteral("Цена"),
                           QStringLiteral("Сумма")};
        QList<bool> right{true, false, true, false, true, true, true, true, true};
        if (schemes) {
            titles << QStringLiteral("Схема");
            right << true;
        }
        TextColumns lineColumns(titles, right);
        // Material tables are indented six spaces under their product line, and every material
        // table in the order shares one set of widths.
        TextColumns materialColumns(
            {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
             QStringLiteral("Ед. изм."), QStringLiteral("Цена"), QStringLiteral("Сумма"),
             QStringLiteral("Тип")},
            {true, false, true, false, true, true, false}, QStringLiteral("      "));
        // Two passes over the lines. The first builds and measures every cell, and the second
        // prints, so columns line up across the whole order rather than per line.
        QList<QStringList> lineCells;
        QList<QList<QStringList>> materialCells;
        for (const LineRow &l : v.lines) {
            QStringList row{QString::number(l.npp),
                            l.flAuto == 1 ? QStringLiteral("ручн") : QStringLiteral("авто"),
                            code(l.kod),
                            l.name,
                            number(l.aParam),
                            number(l.bParam),
                            number(l.kolvo),
                            number(l.cena),
                            number(l.summa)};
            if (schemes)
                row << (l.schemeId > 0 ? QString::number(l.schemeId) : QString());
            lineColumns.measure(row);
            lineCells << row;
            QList<QStringList> rows;
            for (const MaterialRow &r : l.materials) {
                rows << QStringList{code(r.kod),    r.name,          number(r.kolvo),       r.edIzm,
                                    number(r.cena), number(r.summa), originText(r.typeCalc)};
                materialColumns.measure(rows.back());
            }
            materialCells << rows;
        }
        out += QLatin1Char('\n') + lineColumns.titles();
        for (int i = 0; i < v.lines.size(); ++i) {
            out += lineColumns.line(lineCells.at(i));
            // A line without material rows gets a single note instead of an empty table and its
            // total.
            if (materialCells.at(i).isEmpty()) {
                out += QStringLiteral("      материалов нет\n");
                continue;
            }
            out += materialColumns.titles();
            for (const QStringList &row : materialCells.at(i))
                out += materialColumns.line(row);
            out += QStringLiteral("      Материалы изделия: %1 руб\n")
                       .arg(NumberFormat::formatMoney(v.lines.at(i).materialTotal));
        }
    }
    // The totals are printed even for an order without lines; the material total is then 0.
    out += QStringLiteral("\nВсего: %1 руб\nМатериалы по заказу: %2 руб\n")
               .arg(NumberFormat::formatMoney(v.summaDoc),
                    NumberFormat::formatMoney(v.materialTotal));
    return out;
}

// ---------------------------------------------------------------- JSON

QJsonValue jsonNumber(const QVariant &v)
{
    // Null becomes JSON null and anything else a JSON number. Codes use jsonCode so they stay
    // integers.
    return v.isNull() ? QJsonValue() : QJsonValue(v.toDouble());
}

QJsonValue jsonCode(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toLongLong());
}

QJsonValue jsonRef(qint64 id, const QString &name)
{
    // A reference without an ID above 0 is null; otherwise it becomes an object with the id and
    // trimmed name.
    if (id < 1)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name.trimmed()}};
}

// Builds the JSON form from the same OrderView, so text and JSON always describe the same reading
// of the order.
QByteArray renderJson(const OrderView &v)
{
    const OrderHeader &h = v.header;
    QJsonArray lines;
    for (const LineRow &l : v.lines) {
        QJsonArray materials;
        for (const MaterialRow &r : l.materials)
            materials.append(QJsonObject{
                {QStringLiteral("id"), r.id},
                {QStringLiteral("code"), jsonCode(r.kod)},
                {QStringLiteral("name"), r.name},
                {QStringLiteral("quantity"), jsonNumber(r.kolvo)},
                {QStringLiteral("unit"), r.edIzm},
                {QStringLiteral("price"), jsonNumber(r.cena)},
                {QStringLiteral("sum"), jsonNumber(r.summa)},
                {QStringLiteral("typeCalc"), r.typeCalc},
                {QStringLiteral("origin"), QLatin1String(origin(r.typeCalc))},
            });
        lines.append(QJsonObject{
            {QStringLiteral("id"), l.id},
            {QStringLiteral("npp"), l.npp},
            {QStringLiteral("manual"), l.flAuto == 1},
            {QStringLiteral("code"), jsonCode(l.kod)},
            {QStringLiteral("name"), l.name},
            {QStringLiteral("width"), jsonNumber(l.aParam)},
            {QStringLiteral("height"), jsonNumber(l.bParam)},
            {QStringLiteral("quantity"), jsonNumber(l.kolvo)},
            {QStringLiteral("price"), jsonNumber(l.cena)},
            {QStringLiteral("sum"), jsonNumber(l.summa)},
            {QStringLiteral("schemeId"), l.schemeId > 0 ? QJsonValue(l.schemeId) : QJsonValue()},
            {QStringLiteral("materials"), materials},
            {QStringLiteral("materialTotal"), l.materialTotal},
        });
    }
    // The number is sent as a JSON integer when the whole text parses as one; for example, "105"
    // gives 105. Otherwise it is kept as the original string.
    bool numberOk = false;
    const qint64 numDoc = h.numDoc.toLongLong(&numberOk);
    QJsonValue saleDocument;
    // The sale document is null when it has no label. With a label, its id is null unless
    // idDocReal is above 0.
    if (!h.docRealLabel.isEmpty())
        saleDocument = QJsonObject{
            {QStringLiteral("id"), h.idDocReal > 0 ? QJsonValue(h.idDocReal) : QJsonValue()},
            {QStringLiteral("label"), h.docRealLabel},
            {QStringLiteral("posted"), v.docRealProved},
        };
    const QJsonObject order{
        {QStringLiteral("id"), v.id},
        {QStringLiteral("number"), numberOk ? QJsonValue(numDoc) : QJsonValue(h.numDoc)},
        {QStringLiteral("date"), h.dtDoc.toString(Qt::ISODate)},
        {QStringLiteral("state"), h.state},
        {QStringLiteral("stateText"), orderStateText(h.state)},
        {QStringLiteral("readOnly"), v.readOnly},
        {QStringLiteral("counterparty"), jsonRef(h.idKontra, h.nameKontra)},
        {QStringLiteral("project"), jsonRef(h.idProect, h.nameProect)},
        {QStringLiteral("priceType"), jsonRef(h.idTypeCena, h.nameTypeCena)},
        {QStringLiteral("comment"), h.koment},
        {QStringLiteral("mark"), h.pometka},
        {QStringLiteral("discount"), discountValue(h.skidka)},
        {QStringLiteral("installationWithoutDiscount"), h.modeSkd},
        {QStringLiteral("autoCalcOff"), h.autoCalc},
        {QStringLiteral("paid"), h.oplata ? h.sumOplata : 0.0},
        {QStringLiteral("cashDesk"), jsonRef(h.idKassa, h.nameKassa)},
        {QStringLiteral("stornoService"), jsonRef(h.idUslStorno, h.nameUslStorno)},
        {QStringLiteral("saleDocument"), saleDocument},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("totals"), QJsonObject{{QStringLiteral("order"), v.summaDoc},
                                               {QStringLiteral("materials"), v.materialTotal}}},
    };
    return QJsonDocument(order).toJson(QJsonDocument::Indented);
}

} // namespace

// Shared by the verbs that take one ORDER_ID. It returns the exit status to stop with (2 for
// usage, 1 for not found), or nullopt after storing the ID in *orderId. *orderId is written only
// on success.
std::optional<int> readOrderId(const cli::CommandTable &table, const cli::CommandLine &line,
                               const char *verb, qint64 *orderId)
{
    std::optional<qint64> id;
    for (const QString &a : line.positional()) {
        // A second positional is an unknown argument. The first one must be a positive ID, and the
        // message names the verb.
        if (id)
            return orderUsageError(table.unknownArgument(a));
        id = cli::positiveId(a);
        if (!id)
            return orderUsageError(
                QStringLiteral("%1: ORDER_ID must be a positive integer, not '%2'")
                    .arg(QLatin1String(verb), a));
    }
    if (!id)
        return orderUsageError(
            QStringLiteral("%1: the order ID is missing").arg(QLatin1String(verb)));
    // An ID that namesNoRow reports is refused with status 1 before the caller opens anything.
    if (namesNoRow(*id)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*id));
        return 1;
    }
    *orderId = *id;
    return std::nullopt;
}

int orderUsageError(const QString &text)
{
    return cli::usageError("order", text);
}

void orderWarning(const QString &text)
{
    cli::warning("order", text);
}

int runOrderCommand(const cli::Session &session, const QStringList &argsIn)
{
    QStringList args = argsIn;
    // Help is recognised only directly after "order"; a later --help reaches the verb's own table.
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")))
        return cli::printHelp(kOrderUsage);
    if (args.isEmpty())
        return usageError(QStringLiteral(
            "expected show, recalc, explain, sale, delete, check, set, payments, pay, unpay or "
            "preview-product"));
    using Verb = int (*)(const cli::Session &, const QStringList &);
    // Verbs are matched exactly and case-sensitively. takeFirst has already removed the verb, so
    // each verb function receives only its own arguments.
    static const QList<std::pair<QLatin1String, Verb>> verbs{
        {QLatin1String("show"), &runOrderShow},
        {QLatin1String("recalc"), &runOrderRecalc},
        {QLatin1String("explain"), &runOrderExplain},
        {QLatin1String("check"), &runOrderCheck},
        {QLatin1String("sale"), &runOrderSale},
        {QLatin1String("delete"), &runOrderDelete},
        {QLatin1String("preview-product"), &runOrderPreviewProduct},
        {QLatin1String("set"), &runOrderSet},
        {QLatin1String("payments"), &runOrderPayments},
        {QLatin1String("pay"), &runOrderPay},
        {QLatin1String("unpay"), &runOrderUnpay},
    };
    const QString verb = args.takeFirst();
    for (const auto &[name, run] : verbs)
        if (verb == name)
            return run(session, args);
    return usageError(
        QStringLiteral(
            "expected show, recalc, explain, sale, delete, check, set, payments, pay, unpay or "
            "preview-product, not '%1'")
            .arg(verb));
}

// Validates the arguments, reads the order through a read-only connection and prints it. Returns 0
// on success, 1 for not found or a database failure, and 2 for usage errors.
int runOrderShow(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] [--user ID] order show ORDER_ID [--format text|json]"),
        QStringLiteral("Prints the order of that ID as the order window shows it: the header "
                       "with the names of its references, the product lines with their "
                       "material rows, the order total after discount and the material total "
                       "of the whole order. Nothing is written."),
        {{"format", "text|json",
          "text: an aligned table in the workstation's number format (the default); json: one "
          "object, numbers as numbers, dates in ISO 8601, null for none",
          "--format needs text or json"}},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) { return QStringLiteral("show: unknown argument '%1'").arg(arg); },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    bool json = false;
    // Without --format the output is text; any value other than text or json is a usage error.
    if (line.isSet(QStringLiteral("format"))) {
        const QString f = line.value(QStringLiteral("format"));
        if (f != QLatin1String("text") && f != QLatin1String("json"))
            return usageError(QStringLiteral("--format needs text or json, not '%1'").arg(f));
        json = f == QLatin1String("json");
    }
    // The order of checks decides which error is shown. "show" alone reports the missing ID, "show
    // x 8" reports x, and "show 7 8" reports 8 as unknown.
    const QStringList &ids = line.positional();
    if (ids.isEmpty())
        return usageError(QStringLiteral("show: the order ID is missing"));
    const std::optional<qint64> id = cli::positiveId(ids.first());
    if (!id)
        return usageError(
            QStringLiteral("show: ORDER_ID must be a positive integer, not '%1'").arg(ids.first()));
    if (ids.size() > 1)
        return usageError(table.unknownArgument(ids.at(1)));
    // Refused with status 1 before the database is opened.
    if (namesNoRow(*id))
        return failure(QStringLiteral("заказ %1 не найден").arg(*id));

    CollectingPrompter prompter;
    std::optional<OrderView> view;
    try {
        // Opened read-only, unlike check, which asks for a connection it might write.
        auto db = cli::openDatabase(session, DbAccess::ReadOnly);
        DataServices services(*db, session.user);
        view = readOrder(services, prompter, cli::orderSettings(session, session.user), *id);
    } catch (const DbError &e) {
        return failure(e.message());
    }
    // When the load finds nothing, any messages the editor raised are appended to the not-found
    // text, joined by semicolons.
    if (!view) {
        QString text = QStringLiteral("заказ %1 не найден").arg(*id);
        if (!prompter.shown.isEmpty())
            text += QStringLiteral(": ") + prompter.shown.join(QStringLiteral("; "));
        return failure(text);
    }
    // What the window would have shown in a box (a missing cash desk): a warning here.
    for (const QString &m : prompter.shown)
        warn(m);
    // Printed only after the document is gone: a closed pipe cannot cut the reading short.
    const QByteArray text = json ? renderJson(*view) : renderText(*view).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace vorlan
