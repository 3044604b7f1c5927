/*
 * Checks how the order printout builds report data from an open order: project file, report name,
 * parameters, named data sets and master-detail links. Tab 0 gives the order form and tabs 1 and 2
 * give the material list. Tests seed products, materials and conditions through the fixture and
 * raw SQL, open an editor, sometimes change its header without saving, then read parameters and
 * columns back. The stored additional-information text and its split into numbered lines are
 * covered too. Two tests go further, reading the text of a printed PDF when the tools exist and
 * rendering HTML from the default report project.
 */
#include "LineFixture.h"

#include "order/OrderPrintout.h"
#include "report_engine/DefaultReportProjects.h"
#include "report_engine/ReportProject.h"
#include "report_engine/ReportRun.h"
#include "reports/PrintedReport.h"
#include "support/TestApplication.h"

#include <QRegularExpression>

using namespace vorlan;
using namespace vorlan::test;

namespace {

class OrderPrintoutTest : public LineFixture
{
protected:
    // Fixes the user name and the report date, so DateReport and NameUser in the material list's
    // parameters are known in advance.
    ReportContext context()
    {
        return ReportContext{services(), QStringLiteral("Мастер Олег"), 0, CurrencyRecord(),
                             QDate(2026, 4, 20)};
    }
    void exec(const QString &sql) { db().execute(sql); }
    // Adds a condition name and returns its new ID.
    qint64 condition(const QString &name)
    {
        Query q
            = db().insertQuery(QStringLiteral("INSERT INTO t_PIn1DUName (NameDu) VALUES (:pN);"));
        q.bindText(QStringLiteral(":pN"), name);
        return q.execInsert();
    }
    // Collects the text of one field from every row of a named data set, in row order.
    static QStringList column(const ReportData &data, const char *set, const char *field)
    {
        const RowList &rows = data.dataSets.value(QString::fromLatin1(set)).rows;
        QStringList out;
        for (int r = 0; r < rows.count(); ++r)
            out << rows.text(r, QString::fromLatin1(field));
        return out;
    }
};

TEST_P(OrderPrintoutTest, TheOrderFormShowsTheHeaderAsTheWindowDoesAndTheLines)
{
    services().WriteParam(12, QStringLiteral("ООО Жалюзи"));
    services().WriteParam(17, QStringLiteral("г. Тверь"));
    exec(QStringLiteral("UPDATE tKontra SET fulName='ООО \"Ромашка\"', adres='ул. Лесная, 3', "
                        "phone='55-12-34' WHERE ID=%1;")
             .arg(m_kontra));
    const qint64 first = productLine(m_roller, 120, 150, 2);
    const qint64 second = productLine(m_vertical, 80.5, 200, 1);
    // Lines of 600 and 400 give 1000; the 10 percent discount takes 100, leaving 900, and paid in
    // full makes the payment 900.00 and the debt 0.
    exec(QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=300, summa=600 WHERE ID=%1;").arg(first));
    exec(QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=400, summa=400, new_name_prod='Жалюзи "
                        "в спальню', mech_uprav='Цепочка справа' WHERE ID=%1;")
             .arg(second));
    // The first line's single-choice condition; a condition shown in the panel is not printed.
    const qint64 control = condition(QStringLiteral("Управление"));
    const qint64 colour = condition(QStringLiteral("Цвет"));
    exec(QStringLiteral("INSERT INTO t_PIn1DUSpr (id_product, id_du, show_one) VALUES (%1, %2, "
                        "1), (%1, %3, 0);")
             .arg(m_roller)
             .arg(control)
             .arg(colour));
    exec(QStringLiteral("INSERT INTO t_PIn1DUZnach (id_DU, NameZnachDU) VALUES (%1, 'Слева'), "
                        "(%2, 'Белый');")
             .arg(control)
             .arg(colour));
    // Attaches both condition values to the first line.
    exec(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) SELECT %1, ID FROM "
                        "t_PIn1DUZnach;")
             .arg(first));

    auto doc = open();
    // Unsaved changes of the header are printed as shown.
    ASSERT_TRUE(doc->setNumber(QStringLiteral("77")));
    ASSERT_TRUE(doc->setNote(QStringLiteral("к пятнице")));
    ASSERT_TRUE(doc->setDiscount(QStringLiteral("10")));
    ASSERT_NE(doc->setPaidInFull(true), ChangedNothing); // paid in full
    ASSERT_DOUBLE_EQ(doc->total(), 900);

    OrderPrintout printout(*doc, context());
    const ReportData data = printout.forTab(0);
    EXPECT_EQ(data.projectFile, QStringLiteral("DizudRep.rav"));
    EXPECT_EQ(data.reportName, QStringLiteral("Sakaz_F1"));
    const QMap<QString, QString> expected{
        {"NameOrg", "ООО Жалюзи"}, {"AdresOrg", "г. Тверь"},      {"DateReport", "02.03.2026"},
        {"NumDoc", "77"},          {"DateDoc", "02.03.2026"},     {"SummaDOC", "900.00"},
        {"SummaDolg", "0"},        {"SummaWsego", "1000"},        {"SummaSkidka", "100"},
        {"Pometka", "к пятнице"},  {"NameKA", "ООО \"Ромашка\""}, {"AdresKA", "ул. Лесная, 3"},
        {"PhoneKA", "55-12-34"},   {"Oplata", "900.00"},
    };
    EXPECT_EQ(data.params, expected) << "no Str lines while no text is stored";

    EXPECT_EQ(column(data, "RvDSSakaz", "ID"),
              QStringList({QString::number(first), QString::number(second)}));
    EXPECT_EQ(column(data, "RvDSSakaz", "name"),
              QStringList({"Рулонная штора", "Жалюзи в спальню"}));
    EXPECT_EQ(column(data, "RvDSSakaz", "NameDopTovar"), QStringList({"Слева", "Цепочка справа"}));
    // Sizes are printed without trailing zeros.
    EXPECT_EQ(column(data, "RvDSSakaz", "a_param"), QStringList({"120", "80.5"}));
    EXPECT_EQ(column(data, "RvDSSakaz", "summa"), QStringList({"600", "400"}));
    EXPECT_TRUE(data.links.isEmpty());
}

TEST_P(OrderPrintoutTest, DiscountAndDebtFollowTheOrderTotal)
{
    struct Case
    {
        double lines, installation;
        const char *discount;
        bool outside; // "без скидки"
        double paid;
        const char *total, *before, *off, *debt;
    };
    // Worked case: 1000 of lines plus 100 of installation is 1100, 10 percent takes 110, leaving
    // 990, and 400 paid leaves a debt of 590. With installation outside the discount only 1000 is
    // discounted, so 100 comes off and the total stays 1000.
    const Case cases[] = {
        {1000, 0, "10", false, 0, "900.00", "1000", "100", "900"},
        {1000, 0, "0", false, 0, "1000.00", "", "", "1000"},
        {1000, 0, "скидка", false, 0, "1000.00", "", "", "1000"}, // no number: no discount
        {1000, 100, "10", false, 400, "990.00", "1100", "110", "590"},
        {1000, 100, "10", true, 0, "1000.00", "1100", "100", "1000"},
        {1000, 0, "0", false, 1200, "1000.00", "", "", "-200"},
        {0.3, 0, "0", false, 0.1, "0.30", "", "", "0.2"},
        {0, 0, "0", false, 50, "0.00", "", "", "0"}, // nothing to pay: no debt
    };
    for (const Case &c : cases) {
        // Every case uses a fresh order with a single line.
        const qint64 id = storedOrder({});
        line(id, c.lines, 1, c.installation);
        OrderEditor doc(services(), m_prompter, m_settings);
        doc.load(id);
        ASSERT_TRUE(doc.setInstallationWithoutDiscount(c.outside));
        ASSERT_TRUE(doc.setDiscount(QString::fromUtf8(c.discount)));
        ASSERT_NE(doc.setPaidAmount(c.paid), ChangedNothing);
        const ReportData data = OrderPrintout(doc, context()).orderForm();
        EXPECT_EQ(data.params.value("SummaDOC"), QLatin1String(c.total))
            << c.lines << " " << c.discount;
        EXPECT_EQ(data.params.value("SummaWsego"), QLatin1String(c.before))
            << c.lines << " " << c.discount;
        EXPECT_EQ(data.params.value("SummaSkidka"), QLatin1String(c.off))
            << c.lines << " " << c.discount;
        EXPECT_EQ(data.params.value("SummaDolg"), QLatin1String(c.debt))
            << c.lines << " " << c.discount;
        EXPECT_TRUE(data.params.contains("SummaWsego")) << "set, empty without a discount";
    }
}

TEST_P(OrderPrintoutTest, AMissingCounterpartyLeavesItsParametersUnset)
{
    StoredOrder o;
    // The order points at a counterparty ID with no row, so the counterparty parameters are left
    // out rather than set empty.
    o.kontra = 9999; // deleted since
    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(storedOrder(o));
    const ReportData data = OrderPrintout(doc, context()).orderForm();
    for (const char *name : {"NameKA", "AdresKA", "PhoneKA"})
        EXPECT_FALSE(data.params.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(data.params.value("Oplata"), QStringLiteral("0.00"));
}

TEST_P(OrderPrintoutTest, TheAdditionalInformationIsOneStoredTextPrintedLineByLine)
{
    // With nothing stored, the four-line initial text is returned.
    EXPECT_EQ(OrderPrintout::additionalInfo(db()), OrderPrintout::kInitialInfoText);
    EXPECT_EQ(OrderPrintout::kInitialInfoText.split('\n').size(), 4);
    EXPECT_TRUE(OrderPrintout::kInitialInfoText.startsWith(QStringLiteral("   1) Стоимость")));

    OrderPrintout::saveAdditionalInfo(db(), QStringLiteral("первая\nвторая\n"));
    OrderPrintout::saveAdditionalInfo(db(),
                                      QStringLiteral("Условия:\r\nоплата вперед\nгарантия\n"));
    // Saving twice leaves one row, and the text comes back unchanged, line breaks included.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzPARAM;")), 1)
        << "the second save updates the row";
    EXPECT_EQ(OrderPrintout::additionalInfo(db()),
              QStringLiteral("Условия:\r\nоплата вперед\nгарантия\n"));

    auto doc = open();
    const ReportData data = OrderPrintout(*doc, context()).orderForm();
    // Lines are numbered from Str1; a \r\n break counts as one, and the trailing newline adds no
    // Str4.
    EXPECT_EQ(data.params.value("Str1"), QStringLiteral("Условия:"));
    EXPECT_EQ(data.params.value("Str2"), QStringLiteral("оплата вперед"));
    EXPECT_EQ(data.params.value("Str3"), QStringLiteral("гарантия"));
    EXPECT_FALSE(data.params.contains("Str4"));
    EXPECT_FALSE(data.params.contains("Str0"));

    // A failed write throws and leaves nothing behind.
    exec(QStringLiteral("DROP TABLE t_PIn1GzPARAM;"));
    EXPECT_THROW(OrderPrintout::saveAdditionalInfo(db(), QStringLiteral("x")), DbError);
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(OrderPrintoutTest, TheOtherTabsPrintTheMaterialListByLine)
{
    services().WriteParam(12, QStringLiteral("ООО Жалюзи"));
    const qint64 first = productLine(m_roller, 120, 150, 2);
    const qint64 second = productLine(m_vertical, 80, 200, 1);
    const qint64 loose = named("tTovar", QStringLiteral("Анкер")); // a goods item without unit
    materialRow(second, m_tube, 0.8, 80, 0);
    materialRow(first, m_tube, 1.2, 80, 0);
    materialRow(first, m_fabric, 3.645, 250, 0);
    materialRow(first, loose, 4, 5, 2);

    auto doc = open();
    // Tabs 1 and 2 produce the same material list.
    for (int page : {1, 2}) {
        const ReportData data = OrderPrintout(*doc, context()).forTab(page);
        EXPECT_EQ(data.reportName, QStringLiteral("SakazM_F5"));
        const QMap<QString, QString> expected{
            {"NameOrg", "ООО Жалюзи"},
            {"NameRep", "Заказ №5 от 02.03.2026 г."},
            {"DateReport", "20.04.2026"},
            {"NameUser", "Мастер Олег"},
        };
        EXPECT_EQ(data.params, expected);
        EXPECT_EQ(column(data, "RvDSSakaz", "name"),
                  QStringList({"Рулонная штора", "Вертикальные жалюзи"}));
        EXPECT_EQ(column(data, "RvDSSlave", "id_poduct_str"),
                  QStringList({QString::number(first), QString::number(first),
                               QString::number(first), QString::number(second)}));
        // Within a line, materials appear sorted by name, whatever their insertion order; the
        // unitless item prints an empty unit, and 3.645 keeps all three decimals.
        EXPECT_EQ(column(data, "RvDSSlave", "name"),
                  QStringList({"Анкер", "Ткань Лён", "Труба 25", "Труба 25"}));
        EXPECT_EQ(column(data, "RvDSSlave", "EdIzm"), QStringList({"", "м", "м", "м"}));
        EXPECT_EQ(column(data, "RvDSSlave", "kolvo").value(1), QStringLiteral("3.645"));
        // The one link joins each material to its product line through id_poduct_str and ID.
        ASSERT_EQ(data.links.size(), 1);
        EXPECT_EQ(data.links[0].master, QStringLiteral("RvDSSakaz"));
        EXPECT_EQ(data.links[0].detail, QStringLiteral("RvDSSlave"));
        EXPECT_EQ(data.links[0].detailField, QStringLiteral("id_poduct_str"));
        EXPECT_EQ(data.links[0].masterField, QStringLiteral("ID"));
    }
}

TEST_P(OrderPrintoutTest, AMaterialWhoseGoodsItemWasDeletedIsStillListedUnderItsLine)
{
    const qint64 first = productLine(m_roller, 120, 150, 2);
    const qint64 second = productLine(m_vertical, 80, 200, 1);
    const qint64 bracket = named("tTovar", QStringLiteral("Кронштейн"));
    materialRow(first, bracket, 2, 15, 2);
    materialRow(first, m_tube, 1.2, 80, 0);
    materialRow(second, m_fabric, 1.6, 250, 0);
    // The material row survives the deletion of its goods item.
    exec(QStringLiteral("DELETE FROM tTovar WHERE ID=") + QString::number(bracket)
         + QStringLiteral(";"));

    auto doc = open();
    const ReportData data = OrderPrintout(*doc, context()).materialList();
    // The orphaned row keeps its quantity, gets an empty code and is printed under its line after
    // the rows whose goods still exist.
    EXPECT_EQ(column(data, "RvDSSlave", "name"),
              QStringList({"Труба 25", OrderPrintout::kDeletedGoods, "Ткань Лён"}))
        << "after the goods of its line that still exist";
    EXPECT_EQ(
        column(data, "RvDSSlave", "id_poduct_str"),
        QStringList({QString::number(first), QString::number(first), QString::number(second)}));
    EXPECT_EQ(column(data, "RvDSSlave", "kolvo").value(1), QStringLiteral("2"));
    EXPECT_EQ(column(data, "RvDSSlave", "kod").value(1), QString());

    // On paper: each line's count is that of the materials printed under it, the total theirs.
    if (!havePdfTools())
        return;
    const QString text = printedText(data);
    EXPECT_TRUE(text.contains(OrderPrintout::kDeletedGoods)) << text.toStdString();
    static const QRegularExpression head(QStringLiteral("^\\s*\\d+\\. "));
    static const QRegularExpression count(QStringLiteral("Строк материалов по изделию: (\\d+)"));
    static const QRegularExpression total(
        QStringLiteral("Итого изделий: (\\d+), строк материалов: (\\d+)"));
    QList<int> printed, counted;
    int sum = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (head.match(line).hasMatch()) {
            printed << 0;
        } else if (const auto m = count.match(line); m.hasMatch()) {
            counted << m.captured(1).toInt();
            sum += counted.last();
        } else if (const auto m = total.match(line); m.hasMatch()) {
            EXPECT_EQ(m.captured(1).toInt(), printed.size());
            EXPECT_EQ(m.captured(2).toInt(), sum);
        } else if (!printed.isEmpty() && counted.size() < printed.size()
                   && !line.trimmed().isEmpty()) {
            ++printed.last();
        }
    }
    EXPECT_EQ(printed, QList<int>({2, 1})) << text.toStdString();
    EXPECT_EQ(counted, printed);
}

TEST_P(OrderPrintoutTest, ALineWrittenAgainstARuleSaysSoOnBothForms)
{
    productLine(m_roller, 120, 150, 2);
    const qint64 wide = productLine(m_vertical, 3200, 2000, 1);
    // Two rule messages are stored on the wide line, separated by a newline.
    Query q = db().query(QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_otmena=:pT WHERE ID=:pL;"));
    q.bindText(QStringLiteral(":pT"), QStringLiteral("Ширина 3200 мм вне диапазона\nПлощадь "
                                                     "6.4 м² вне диапазона"))
        .bindInt(QStringLiteral(":pL"), wide);
    q.exec();
    // The form prints the messages joined with "; ".
    const QString printed = QStringLiteral("Ширина 3200 мм вне диапазона; Площадь 6.4 м² вне "
                                           "диапазона");
    auto doc = open();
    // The application object must exist before the forms are laid out.
    testApplication(); // the forms are laid out as in the window
    const ReportProject project = ReportProject::parse(
        QString::fromUtf8(defaultReportProject(QStringLiteral("DizudRep.rav"))),
        QStringLiteral("DizudRep.rav"));
    // On both the order form and the material list, only the wide line carries the text, so the
    // marker phrase appears once in each rendered body.
    for (int page : {0, 1}) {
        const ReportData data = OrderPrintout(*doc, context()).forTab(page);
        EXPECT_EQ(column(data, "RvDSSakaz", "Ogr"), QStringList({QString(), printed})) << page;
        const QString html = ReportRun(project, data).bodyHtml();
        EXPECT_EQ(html.count(QStringLiteral("вопреки ограничению")), 1) << page;
        EXPECT_TRUE(html.contains(printed)) << page;
    }
}

VORLAN_DB_TEST_SUITE(OrderPrintoutTest);

} // namespace
