/*
 * Builds ReportData for the two printed forms of the order window, from the OrderEditor's header
 * and the order's stored rows, and reads and writes the module's additional information text.
 * orderForm fills the header parameters, debt, discount, customer and info lines, plus the product
 * lines data set. materialList fills the lines and their materials, linked by line id. forTab
 * picks one form by tab index, and both forms collapse each line's Ogr text onto one line after
 * reading it.
 */
#include "order/OrderPrintout.h"

#include "context/ModuleParams.h"
#include "order/OrderEditor.h"
#include "platform/NumberFormat.h"
#include "report_engine/ReportRows.h"

#include <QRegularExpression>

namespace vorlan {

namespace {

// Row NumParam of t_PIn1GzPARAM that keeps the additional information text.
constexpr int kAdditionalInfoParam = 1;

using Kind = ReportColumnKind;

// Binds the order id as :pID, the parameter name every query in this file uses.
SqlParam orderParam(qint64 id)
{
    return {QStringLiteral(":pID"), id};
}

// Splits on CRLF, CR or LF, and drops only one trailing empty line. "a\nb\n" gives a and b, while
// "a\n\n" gives a and an empty line.
QStringList textLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break starts no new line
    return lines;
}

// Both forms come from the same project file; only the report name differs.
ReportData formData(const QString &reportName)
{
    ReportData data;
    data.projectFile = QStringLiteral("DizudRep.rav");
    data.reportName = reportName;
    return data;
}

// The line's name: the one given in the order, else the product's.
// The rules a line was written against are kept one a line; the forms print them in one.
void overridesInOneLine(ReportDataSet &lines)
{
    // A data set without an Ogr field is left as it is. Non-null values are split on LF, empty
    // pieces dropped, and joined with "; ", so "A\n\nB\n" becomes "A; B"; null values stay null.
    const int field = lines.rows.fieldIndex(QStringLiteral("Ogr"));
    if (field < 0)
        return;
    for (QVariantList &row : lines.rows.rows) {
        if (!row.value(field).isNull())
            row[field] = row[field]
                             .toString()
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                             .join(QStringLiteral("; "));
    }
}

// SQL text pasted into both line queries, so it depends on the aliases T1 and TP that both of them
// use.
const char kLineName[] = "CASE WHEN T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod "
                         "END";

} // namespace

// Returned by additionalInfo while no text is stored. orderForm prints only stored text, so it
// never prints this one.
const QString OrderPrintout::kInitialInfoText = QStringLiteral(
    "   1) Стоимость изделия S менее 1 кв.м.=стоимости изделия 1 кв.м. 2) При высоте изделия "
    "менее\n"
    "150 см стоимость увеличивется на 10% (только для вертикальных жалюзи). 3) В случае отказа "
    "от\n"
    "изготовления после замера предоплата не возвращается. 4) Установка одного вертикального\n"
    "изделия - 100 руб. 5) Установка одного горизонтального изделия - 70 руб");

const QString OrderPrintout::kDeletedGoods = QStringLiteral("(товар удален)");

const QString OrderPrintout::kWriteFailedText = QStringLiteral("Ошибка при записи данных в БД!");

// Keeps a reference to the editor, which must outlive this object, and holds its own copy of the
// context.
OrderPrintout::OrderPrintout(const OrderEditor &document, const ReportContext &context)
    : m_doc(document)
    , m_context(context)
{
}

// Any page other than 0, negative ones included, gives the material list.
ReportData OrderPrintout::forTab(int page)
{
    return page == 0 ? orderForm() : materialList();
}

// Uses the header's current values and the editor's total, saved or not. Queries the database only
// for the discount base, the customer, the stored info text and the lines.
ReportData OrderPrintout::orderForm()
{
    Connection &db = m_context.db();
    const OrderHeader &h = m_doc.header();
    const qint64 id = m_doc.orderId();
    const double summaDoc = m_doc.total();
    ReportData data = formData(QStringLiteral("Sakaz_F1"));
    auto set = [&data](const char *name, const QString &value) {
        data.params.insert(QString::fromLatin1(name), value);
    };

    set("NameOrg", paramText(m_context.services, 12));
    set("AdresOrg", paramText(m_context.services, 17));
    // One formatted header date serves as both the report date and the document date.
    const QString date = reportDate(h.dtDoc.date());
    set("DateReport", date);
    set("NumDoc", h.numDoc);
    set("DateDoc", date);
    set("SummaDOC", OrderEditor::formatTotal(summaDoc)); // stWsego

    // The paid amount as sOpl shows it: two decimals, the workstation's separator.
    const QString paidText = OrderEditor::formatTotal(h.sumOplata);
    // The paid amount is formatted and then parsed back, so the debt uses it at two decimals: a
    // total of 1000 and paid 250.456, shown as 250.46, give a debt of 749.54. A zero total or text
    // that cannot be parsed gives a debt of "0".
    double paid = 0;
    const bool paidConverts = NumberFormat::parseNumber(paidText, &paid);
    set("SummaDolg", summaDoc == 0 || !paidConverts
                         ? QStringLiteral("0")
                         : NumberFormat::formatNumber(RoundTo(summaDoc - paid, -2)));
    set("Oplata", paidText.isEmpty() ? QStringLiteral("0") : paidText);

    // A skidka text that does not parse counts as no discount. Only a positive discount fills the
    // before-discount total and the discount amount; otherwise both are empty.
    double discount = 0;
    if (!NumberFormat::parseNumber(h.skidka, &discount))
        discount = 0;
    if (discount > 0) {
        double lines = 0;
        double installation = 0;
        Query q = db.query(QStringLiteral("SELECT SUM(summa), SUM(kolvo*cena_ustanov) FROM "
                                          "t_PIn1GzZakTpro WHERE id_doc=:pID;"));
        q.bindInt(QStringLiteral(":pID"), id);
        q.exec();
        if (q.next()) {
            lines = q.toDouble(0);
            installation = q.toDouble(1);
        }
        q.finish();
        // Line sums 900 plus installation 100 give SummaWsego 1000; with a document total of 850,
        // SummaSkidka is 150.
        const double before = RoundTo(lines + installation, -2);
        set("SummaWsego", NumberFormat::formatNumber(before));
        set("SummaSkidka", NumberFormat::formatNumber(RoundTo(before - summaDoc, -2)));
    } else {
        set("SummaWsego", QString());
        set("SummaSkidka", QString());
    }
    set("Pometka", h.pometka);

    // The customer fields are set only for a positive id whose row is found; otherwise NameKA,
    // AdresKA and PhoneKA are not inserted at all.
    if (h.idKontra > 0) {
        Query q
            = db.query(QStringLiteral("SELECT fulName, adres, phone FROM tKontra WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), h.idKontra);
        q.exec();
        if (q.next()) {
            set("NameKA", q.toText(0));
            set("AdresKA", q.toText(1));
            set("PhoneKA", q.toText(2));
        }
        q.finish();
    }

    // Nothing is added when no text is stored. Parameters are numbered from 1, so three lines give
    // Str1, Str2 and Str3.
    if (const std::optional<QString> info = storedAdditionalInfo(db)) {
        const QStringList lines = textLines(*info);
        // One parameter per line, and the same lines as the data set "Str" for a layout that
        // lists them whatever their number.
        ReportDataSet set;
        set.rows.fields = {QStringLiteral("text")};
        for (int i = 0; i < lines.size(); ++i) {
            data.params.insert(QStringLiteral("Str") + QString::number(i + 1), lines.at(i));
            set.rows.rows.append({lines.at(i)});
        }
        data.dataSets.insert(QStringLiteral("Str"), set);
    }

    // The lines with the value of their single-choice condition (or the older text kept in
    // mech_uprav) and their installation.
    data.dataSets.insert(
        QStringLiteral("RvDSSakaz"),
        readDataSet(
            db,
            QStringLiteral("SELECT T1.ID, TP.ID AS idProd, TP.kod, ") + QLatin1String(kLineName)
                + QStringLiteral(
                    " AS name, T1.a_param, T1.b_param, T1.kolvo, T1.cena, T1.summa, "
                    "CASE WHEN T1.mech_uprav<>'' THEN T1.mech_uprav ELSE (SELECT "
                    "MIN(M2.NameZnachDU) FROM t_PIn1DUDoc M1, t_PIn1DUZnach M2, t_PIn1DUSpr M3 "
                    "WHERE ((M1.id_str_prod=T1.ID) AND (M2.ID=M1.id_DU_Znach) AND "
                    "(M2.id_DU=M3.id_du) AND (M3.id_product=T1.id_product) AND "
                    "(M3.show_one=1))) END AS NameDopTovar, (T1.kolvo*T1.cena_ustanov) AS "
                    "SumUstanov, T1.ogr_otmena AS Ogr FROM t_PIn1GzZakTpro T1, t_PIn1Product TP "
                    "WHERE "
                    "((T1.id_doc=:pID) AND (T1.id_product=TP.ID)) ORDER BY T1.ID;"),
            {orderParam(id)},
            {{"ID", Kind::Integer},
             {"idProd", Kind::Integer},
             {"kod", Kind::Integer},
             {"name", Kind::Text},
             {"a_param", Kind::Number},
             {"b_param", Kind::Number},
             {"kolvo", Kind::Number},
             {"cena", Kind::Money},
             {"summa", Kind::Money},
             {"NameDopTovar", Kind::Text},
             {"SumUstanov", Kind::Money},
             {"Ogr", Kind::Text}}));
    // Runs after readDataSet, rewriting the Ogr values of the built rows in place.
    overridesInOneLine(data.dataSets[QStringLiteral("RvDSSakaz")]);
    return data;
}

ReportData OrderPrintout::materialList()
{
    Connection &db = m_context.db();
    const OrderHeader &h = m_doc.header();
    const qint64 id = m_doc.orderId();
    ReportData data = formData(QStringLiteral("SakazM_F5"));
    data.params.insert(QStringLiteral("NameOrg"), paramText(m_context.services, 12));
    data.params.insert(QStringLiteral("NameRep"),
                       QStringLiteral("Заказ №") + h.numDoc + QStringLiteral(" от ")
                           + reportDate(h.dtDoc.date()) + QStringLiteral(" г."));
    // DateReport is the context's current date, while NameRep carries the order's own date.
    data.params.insert(QStringLiteral("DateReport"), reportDate(m_context.today));
    data.params.insert(QStringLiteral("NameUser"), m_context.userName);

    data.dataSets.insert(
        QStringLiteral("RvDSSakaz"),
        readDataSet(db,
                    QStringLiteral("SELECT T1.ID, TP.kod, ") + QLatin1String(kLineName)
                        + QStringLiteral(" AS name, T1.a_param, T1.b_param, T1.kolvo, "
                                         "T1.ogr_otmena AS Ogr FROM "
                                         "t_PIn1GzZakTpro T1, t_PIn1Product TP WHERE "
                                         "((T1.id_doc=:pID) AND (T1.id_product=TP.ID)) ORDER BY "
                                         "T1.ID;"),
                    {orderParam(id)},
                    {{"ID", Kind::Integer},
                     {"kod", Kind::Integer},
                     {"name", Kind::Text},
                     {"a_param", Kind::Number},
                     {"b_param", Kind::Number},
                     {"kolvo", Kind::Number},
                     {"Ogr", Kind::Text}}));
    overridesInOneLine(data.dataSets[QStringLiteral("RvDSSakaz")]);
    // Every material of the order is listed, a goods item without a unit too, and one whose
    // goods item was deleted as kDeletedGoods after the others of its line: the line still
    // consumes it, and the list's counts are those of the order's material rows.
    ReportDataSet materials = readDataSet(
        db,
        QStringLiteral("SELECT T1.id_poduct_str, tTovar.kod, tTovar.name, T1.kolvo, tOKEI.name AS "
                       "EdIzm, tTovar.ID FROM t_PIn1GzZakTmat T1 LEFT JOIN tTovar ON "
                       "T1.id_tovar=tTovar.ID LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID WHERE "
                       "(T1.id_doc=:pID) ORDER BY T1.id_poduct_str, CASE WHEN tTovar.ID IS NULL "
                       "THEN 1 ELSE 0 END, tTovar.name, T1.ID;"),
        {orderParam(id)},
        {{"id_poduct_str", Kind::Integer},
         {"kod", Kind::Integer},
         {"name", Kind::Text},
         {"kolvo", Kind::Number, 3},
         {"EdIzm", Kind::Text},
         {"idTovar", Kind::Integer}});
    // Column 5 is tTovar.ID, and null there means the goods item is missing, so the name in column
    // 2 is replaced. That column is then dropped from each row and from the fields, leaving the
    // five documented fields.
    for (QVariantList &row : materials.rows.rows) {
        if (row.at(5).isNull())
            row[2] = kDeletedGoods;
        row.removeLast();
    }
    materials.rows.fields.removeLast();
    data.dataSets.insert(QStringLiteral("RvDSSlave"), materials);
    // Nests each RvDSSlave row under the RvDSSakaz row whose ID equals its id_poduct_str.
    data.links << ReportLink{QStringLiteral("RvDSSlave"), QStringLiteral("RvDSSakaz"),
                             QStringLiteral("id_poduct_str"), QStringLiteral("ID")};
    return data;
}

// The text stored in the param row kAdditionalInfoParam, or nullopt when none is stored.
std::optional<QString> OrderPrintout::storedAdditionalInfo(Connection &db)
{
    return moduleMemoParam(db, kAdditionalInfoParam);
}

QString OrderPrintout::additionalInfo(Connection &db)
{
    // Falls back to kInitialInfoText, so the window always has a text to show.
    return storedAdditionalInfo(db).value_or(kInitialInfoText);
}

// Writes to the same param row that storedAdditionalInfo reads, so the next additionalInfo returns
// this text.
void OrderPrintout::saveAdditionalInfo(Connection &db, const QString &text)
{
    setModuleMemoParam(db, kAdditionalInfoParam, text);
}

} // namespace vorlan
