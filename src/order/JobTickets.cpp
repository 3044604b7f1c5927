/*
 * Reads an order's product lines for printing job tickets and builds the report that prints them,
 * one ticket per blind. read works through the header and its print rule, then the lines, then the
 * ticket limit, and only then the conditions and materials, which it attaches to lines through an
 * id-to-index map. report walks the lines in order and, for each blind, adds a ticket row and a
 * Code 128 barcode image named by the ticket key; on A6 each line also gets one scheme drawing
 * shared by its tickets. Conditions and materials go into detail data sets linked to the ticket
 * rows by the line ID. pageName and pageFromName map the two page forms to and from their short
 * names.
 */
#include "order/JobTickets.h"
#include "order/OrderRules.h"

#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "report_engine/Barcode.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemePainter.h"

#include <QHash>

namespace vorlan {

namespace {

// Pictures are drawn for this resolution (the PDF's and a common printer's) and shown at their
// size in millimetres, so a barcode module is a whole number of dots on paper.
constexpr double kPrintDpi = 600;
constexpr double kCssDpi = 96;

// Millimetres to printer dots at 600 dpi, truncated: 48 mm is 1133.86, so 1133 dots.
int dots(double mm)
{
    return int(mm * kPrintDpi / 25.4);
}

// Where a page puts its barcode: the widest it may be, how tall, and the widest module.
struct BarcodeBox
{
    double maxWidthMm;
    double heightMm;
    double maxModuleMm;
};

// A6 gets at most 48 mm of width, 15 mm of height and modules up to 0.45 mm; every other page gets
// 55, 21 and 0.5.
BarcodeBox barcodeBox(JobTicketPage page)
{
    // The label's barcode takes the label's width and half its height: it is what the
    // scanner reads at the workplace. The A6 ticket puts it beside the order's number.
    return page == JobTicketPage::A6 ? BarcodeBox{48, 15, 0.45} : BarcodeBox{55, 21, 0.5};
}

// The barcode of a key as large as the box allows with modules of whole dots.
QImage barcodePicture(const QString &key, const BarcodeBox &box)
{
    // Drawn at one dot per module, the image's width is the key's module count.
    const QImage unit = code128Image(key, 1, 1);
    const int modules = unit.width();
    // The widest whole-dot module that keeps the code inside the box, at least 1 and at most
    // maxModuleMm: a 90-module key on A6 gets 1133/90 = 12, capped at dots(0.45) = 10, so 900 dots
    // wide.
    const int moduleDots
        = qBound(1, dots(box.maxWidthMm) / qMax(1, modules), qMax(1, dots(box.maxModuleMm)));
    QImage image = code128Image(key, moduleDots, dots(box.heightMm));
    // 600/96 = 6.25 device pixels per CSS pixel, so a 900-dot image lays out as 144 CSS pixels,
    // that is 38.1 mm.
    image.setDevicePixelRatio(kPrintDpi / kCssDpi);
    return image;
}

// The line's scheme as the editor draws it with proportional axes and its rulers, within
// 90 × 34 mm (twice as fine as the CSS pixel): the picture takes the scheme's proportions.
QImage schemePicture(Connection &db, qint64 schemeId)
{
    std::optional<SchemeModel> model = loadScheme(db, schemeId);
    // A null image makes report leave the line's Scheme field empty.
    if (!model)
        return {};
    constexpr int kMaxWidth = 680, kMaxHeight = 256;
    // Width over height, each at least 1, so an empty model cannot divide by zero.
    const double aspect = double(qMax(1, ModelWidth(*model))) / qMax(1, ModelHeight(*model));
    // Full width first, with the height following the aspect below the ruler strip; if that comes
    // out taller than 256, the height is fixed at 256 and the width follows the aspect instead.
    QSize size(kMaxWidth, kRulerPx + int((kMaxWidth - kRulerPx) / aspect));
    if (size.height() > kMaxHeight)
        size = QSize(kRulerPx + int((kMaxHeight - kRulerPx) * aspect), kMaxHeight);
    SchemeView view;
    // At least four ruler widths each way, even for a very thin scheme.
    view.PaintSize = size.expandedTo(QSize(kRulerPx * 4, kRulerPx * 4));
    view.PropXY = true;
    zoomAll(view, *model);
    RedrawScheme(view, *model);
    QImage picture = view.Picture;
    // Ratio 2 lays the picture out at half its pixel size.
    picture.setDevicePixelRatio(2);
    return picture;
}

// A text cut to the characters a label's line holds.
QString cut(const QString &text, int chars)
{
    const QString simple = text.simplified();
    if (simple.size() <= chars)
        return simple;
    // One character is left for the ellipsis: "ab cd" cut to 3 gives "ab…".
    return simple.left(chars - 1).trimmed() + QChar(0x2026);
}

// The name typed on the order line, or the product's own name when that one is NULL or empty.
const char kLineName[] = "CASE WHEN T1.new_name_prod IS NULL OR T1.new_name_prod='' THEN TP.name "
                         "ELSE T1.new_name_prod END";

} // namespace

int JobTicketOrder::ticketCount() const
{
    int count = 0;
    // Each line adds its items(), the blinds ticketItemCount finds in its quantity.
    for (const JobTicketLine &line : lines)
        count += line.items();
    return count;
}

QList<TicketKey> JobTicketOrder::keys() const
{
    QList<TicketKey> keys;
    for (const JobTicketLine &line : lines)
        for (int item = 1; item <= line.items(); ++item)
            keys.append(TicketKey{line.lineId, item});
    return keys;
}

JobTicketOrder JobTickets::read(Connection &db, qint64 orderId)
{
    // A new order not yet written has no lines either.
    if (orderId < 1)
        throw ReportRefused(QStringLiteral("В заказе нет изделий: печатать ярлыки не для чего."));
    JobTicketOrder order;
    order.orderId = orderId;
    const SqlParams params{{QStringLiteral(":pID"), orderId}};
    {
        Query q = db.query(
            QStringLiteral("SELECT T1.numdoc, T1.dt_doc, (SELECT K.name FROM tKontra K WHERE "
                           "K.ID=T1.id_kontra), T1.auto_calc FROM t_PIn1GzDocZakaz T1 WHERE "
                           "T1.ID=:pID;"));
        q.bindAll(params);
        q.exec();
        const bool found = q.next();
        bool calculationOff = false;
        if (found) {
            // The order number is read as an integer and kept as text for the report and the
            // refusals.
            order.numDoc = QString::number(q.toInt(0));
            order.date = q.toDateTime(1).date();
            order.customer = q.isNull(2) ? QString() : q.toText(2);
            calculationOff = q.toInt(3) == 1;
        }
        // The query is finished before any refusal is thrown.
        q.finish();
        if (!found)
            throw ReportRefused(QStringLiteral("Заказ %1 не найден").arg(orderId));
        // The rule of the order window: no printing while the calculation is switched off.
        OrderFacts facts;
        // The row was found, so the order counts as existing and saved; auto_calc = 1 is the one
        // fact taken from it.
        facts.exists = facts.saved = true;
        facts.calculationOff = calculationOff;
        facts.lineCount = 1; // the lines are counted below
        if (const OrderVerdict rule = orderrules::canPrintTickets(facts); !rule)
            throw ReportRefused(QStringLiteral("Заказ № %1: ярлыки не печатаются: %2.")
                                    .arg(order.numDoc, rule.refusal));
    }
    {
        Query q = db.query(QStringLiteral("SELECT T1.ID, ") + QLatin1String(kLineName)
                           + QStringLiteral(", T1.a_param, T1.b_param, T1.kolvo, T1.id_schema, "
                                            "T1.mech_uprav FROM t_PIn1GzZakTpro T1, "
                                            "t_PIn1Product TP WHERE ((T1.id_doc=:pID) AND "
                                            "(T1.id_product=TP.ID)) ORDER BY T1.ID;"));
        q.bindAll(params);
        q.exec();
        // Lines come in ID order, which sets the order of the tickets and their Npp.
        while (q.next()) {
            JobTicketLine line;
            line.lineId = q.toInt(0);
            line.product = q.toText(1);
            line.width = q.toDouble(2);
            line.height = q.toDouble(3);
            line.quantity = q.toDouble(4);
            line.schemeId = q.isNull(5) ? 0 : q.toInt(5);
            // The control mechanism typed in before conditions had values of their own.
            const QString legacy = q.isNull(6) ? QString() : q.toText(6).trimmed();
            // A stored control mechanism becomes the line's first condition, ahead of those read
            // below.
            if (!legacy.isEmpty())
                line.conditions.append({QStringLiteral("Управление"), legacy});
            order.lines.append(line);
        }
        q.finish();
    }
    if (order.lines.isEmpty())
        throw ReportRefused(
            QStringLiteral("В заказе № %1 нет изделий: печатать ярлыки не для чего.")
                .arg(order.numDoc));
    const int count = order.ticketCount();
    // The limit is tested before conditions and materials are read, so an oversized order costs no
    // further query.
    if (count > kMaxTickets)
        throw ReportRefused(QStringLiteral("Ярлыков для заказа № %1: %2, а за один раз "
                                           "печатается не больше %3.")
                                .arg(order.numDoc)
                                .arg(count)
                                .arg(kMaxTickets));

    // Line id to its index in order.lines; condition and material rows of an id not found here are
    // skipped.
    QHash<qint64, int> lineOf;
    for (int i = 0; i < order.lines.size(); ++i)
        lineOf.insert(order.lines.at(i).lineId, i);
    {
        Query q = db.query(QStringLiteral(
            "SELECT D.id_str_prod, N.NameDu, Z.NameZnachDU FROM t_PIn1DUDoc D, t_PIn1DUZnach Z, "
            "t_PIn1DUName N, t_PIn1GzZakTpro T1 WHERE ((T1.id_doc=:pID) AND "
            "(D.id_str_prod=T1.ID) AND (Z.ID=D.id_DU_Znach) AND (N.ID=Z.id_DU)) ORDER BY "
            "D.id_str_prod, D.ID;"));
        q.bindAll(params);
        q.exec();
        while (q.next()) {
            const auto line = lineOf.constFind(q.toInt(0));
            if (line != lineOf.cend())
                order.lines[*line].conditions.append({q.toText(1), q.toText(2)});
        }
        q.finish();
    }
    {
        // A goods item may come more than once on a line (calculated and added by hand): the
        // ticket shows what the blind needs of it in all.
        Query q = db.query(QStringLiteral(
            "SELECT M.id_poduct_str, G.ID, G.kod, G.name, SUM(M.kolvo), U.name FROM "
            "t_PIn1GzZakTmat M INNER JOIN tTovar G ON M.id_tovar=G.ID LEFT JOIN tOKEI U ON "
            "G.id_bas_ei=U.ID WHERE M.id_doc=:pID GROUP BY M.id_poduct_str, G.ID, G.kod, "
            "G.name, U.name ORDER BY M.id_poduct_str, G.name, G.ID;"));
        q.bindAll(params);
        q.exec();
        while (q.next()) {
            const auto line = lineOf.constFind(q.toInt(0));
            if (line == lineOf.cend())
                continue;
            JobTicketMaterial m;
            m.goodsId = q.toInt(1);
            m.kod = q.isNull(2) ? 0 : q.toInt(2);
            m.name = q.toText(3);
            m.quantity = RoundTo(q.toDouble(4), -6);
            m.unit = q.isNull(5) ? QString() : q.toText(5);
            order.lines[*line].materials.append(m);
        }
        q.finish();
    }
    return order;
}

ReportData JobTickets::report(const ReportContext &context, const JobTicketOrder &order,
                              JobTicketPage page)
{
    ReportData data;
    data.projectFile = QStringLiteral("RepJarlyk.rav");
    data.reportName
        = page == JobTicketPage::A6 ? QStringLiteral("Jarlyk_A6") : QStringLiteral("Jarlyk58x40");
    data.params.insert(QStringLiteral("NameOrg"), paramText(context.services, 12));
    data.params.insert(QStringLiteral("NumDoc"), order.numDoc);
    data.params.insert(QStringLiteral("DateDoc"), reportDate(order.date));
    data.params.insert(QStringLiteral("NameKA"), order.customer);
    // The customer is cut to 34 characters for the label form; NameKA keeps the whole name.
    data.params.insert(QStringLiteral("NameKALabel"), cut(order.customer, 34));
    data.params.insert(QStringLiteral("TicketCount"), QString::number(order.ticketCount()));

    ReportDataSet tickets;
    tickets.rows.fields
        = {QStringLiteral("ID"),      QStringLiteral("Npp"),       QStringLiteral("Item"),
           QStringLiteral("Items"),   QStringLiteral("ItemText"),  QStringLiteral("TicketKey"),
           QStringLiteral("name"),    QStringLiteral("NameLabel"), QStringLiteral("a_param"),
           QStringLiteral("b_param"), QStringLiteral("kolvo"),     QStringLiteral("Barcode"),
           QStringLiteral("Scheme")};
    // Sizes and quantities as the order's forms show them: the number as it is.
    for (const char *field : {"a_param", "b_param", "kolvo"})
        tickets.decimals.insert(QString::fromLatin1(field), -1);
    ReportDataSet conditions;
    conditions.rows.fields
        = {QStringLiteral("ID"), QStringLiteral("NameDU"), QStringLiteral("Znach")};
    ReportDataSet materials;
    materials.rows.fields = {QStringLiteral("ID"), QStringLiteral("kod"), QStringLiteral("name"),
                             QStringLiteral("kolvo"), QStringLiteral("EdIzm")};
    // Material quantities show three decimals, unlike the sizes of the tickets.
    materials.decimals.insert(QStringLiteral("kolvo"), 3);

    const BarcodeBox box = barcodeBox(page);
    Connection &db = context.db();
    // Npp is the line's position from 1, not its ID.
    for (int i = 0; i < order.lines.size(); ++i) {
        const JobTicketLine &line = order.lines.at(i);
        QString scheme;
        // The scheme is drawn once per line, only on A6, and its image name goes into every ticket
        // row of the line.
        if (page == JobTicketPage::A6 && line.schemeId > 0) {
            const QImage picture = schemePicture(db, line.schemeId);
            if (!picture.isNull()) {
                scheme = QStringLiteral("scheme") + QString::number(line.lineId);
                data.images.insert(scheme, picture);
            }
        }
        const int items = line.items();
        for (int item = 1; item <= items; ++item) {
            // The key names the barcode image and fills both TicketKey and Barcode, so a duplicate
            // key would replace the earlier image.
            const QString key = ticketKey(line.lineId, item);
            data.images.insert(key, barcodePicture(key, box));
            tickets.rows.rows.append(
                {QVariant(line.lineId), QVariant(i + 1), QVariant(item), QVariant(items),
                 QVariant(QStringLiteral("%1 из %2").arg(item).arg(items)), QVariant(key),
                 QVariant(line.product), QVariant(cut(line.product, 34)), QVariant(line.width),
                 QVariant(line.height), QVariant(line.quantity), QVariant(key), QVariant(scheme)});
        }
        // Conditions and materials are added once per line, not once per ticket; the ID link
        // places them under each of the line's tickets.
        for (const JobTicketCondition &c : line.conditions)
            conditions.rows.rows.append(
                {QVariant(line.lineId), QVariant(c.name), QVariant(c.value)});
        for (const JobTicketMaterial &m : line.materials)
            materials.rows.rows.append({QVariant(line.lineId), QVariant(m.kod), QVariant(m.name),
                                        QVariant(m.quantity), QVariant(m.unit)});
    }
    data.dataSets.insert(QStringLiteral("RvDSJarlyk"), tickets);
    data.dataSets.insert(QStringLiteral("RvDSJarlykDU"), conditions);
    data.dataSets.insert(QStringLiteral("RvDSJarlykMat"), materials);
    // Both detail sets hang on RvDSJarlyk, their ID matched to its ID.
    for (const char *detail : {"RvDSJarlykDU", "RvDSJarlykMat"})
        data.links << ReportLink{QString::fromLatin1(detail), QStringLiteral("RvDSJarlyk"),
                                 QStringLiteral("ID"), QStringLiteral("ID")};
    return data;
}

QString JobTickets::pageName(JobTicketPage page)
{
    // Any page but A6 is named 58x40.
    return page == JobTicketPage::A6 ? QStringLiteral("a6") : QStringLiteral("58x40");
}

std::optional<JobTicketPage> JobTickets::pageFromName(const QString &name)
{
    // Case and surrounding spaces are ignored, so " A6 " gives A6; any other name gives nullopt.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("a6"))
        return JobTicketPage::A6;
    if (n == QLatin1String("58x40"))
        return JobTicketPage::Label58x40;
    return std::nullopt;
}

} // namespace vorlan
