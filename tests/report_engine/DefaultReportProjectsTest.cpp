/*
 * Tests that the default report project files install into a folder without overwriting files
 * already there. It also tests that every report in them renders to a one-page PDF showing the
 * expected texts. defaultCases builds, for each report, hand-made parameters, data sets,
 * master-detail links, charts and images, plus the texts its page must contain. The render test
 * prepares each case, writes a PDF, extracts its text and checks that no '{{' remains. It finally
 * checks that every report named in the installed files has a case.
 */
#include "report_engine/ReportChartsInstalled.h"
#include "EngineTestSupport.h"

#include "report_engine/DefaultReportProjects.h"
#include "report_engine/ReportProject.h"
#include "report_engine/ReportRun.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vorlan;
using vorlan::test::dataSet;
using vorlan::test::pdfText;

namespace {

// Returns an empty array when the file cannot be opened, so a comparison fails instead of the test
// stopping.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Header parameters shared by the period reports. Cases copy them and override single entries such
// as NameRep.
const QMap<QString, QString> kPeriodParams{
    {"NameOrg", "ООО «Жалюзи-Сервис»"},
    {"AdresOrg", "г. Самара, ул. Лесная, 5"},
    {"DateReport", "31.03.2026"},
    {"PerReport", "Период:  01.03.2026 - 31.03.2026"},
    {"KAFiltr", "По всем"},
    {"NameUser", "Петрова"},
    {"ProectFiltr", "По всем"},
    {"ValRub", "руб."},
    {"ValKop", "коп."},
    {"NameRep", "ОТЧЕТ ПРОИЗВОДСТВА"},
};

// Small data of each default report, with a text its page must show.
struct DefaultCase
{
    // File name of the project in the install folder.
    QString project;
    QString report;
    ReportData data;
    // Texts that must each appear in the page's text, which is compared after whitespace is
    // simplified.
    QStringList shown;
};

QList<DefaultCase> defaultCases()
{
    QList<DefaultCase> cases;
    // One day used for every dated row.
    const QDate day(2026, 3, 5);
    {
        ReportData d;
        // The discount parameters are left blank here; the last test fills them in to bring out
        // the discount lines.
        d.params = {{"NameOrg", "ООО «Жалюзи-Сервис»"},
                    {"AdresOrg", "г. Самара"},
                    {"DateReport", "05.03.2026"},
                    {"NumDoc", "17"},
                    {"DateDoc", "05.03.2026"},
                    {"SummaDOC", "1000.00"},
                    {"SummaDolg", "400"},
                    {"SummaWsego", ""},
                    {"SummaSkidka", ""},
                    {"Pometka", "срочно"},
                    {"NameKA", "Иванов И. И."},
                    {"AdresKA", "ул. Мира, 1"},
                    {"Oplata", "600"},
                    {"Str1", "1) Условие"}};
        // The third argument sets decimals per column. Under the comma separator, 3 turns 12.0
        // into '12,000', while -1 lets 650.0 print as '650'.
        d.dataSets["RvDSSakaz"]
            = dataSet({"ID", "idProd", "kod", "name", "a_param", "b_param", "kolvo", "cena",
                       "summa", "NameDopTovar", "SumUstanov"},
                      {{qint64(1), qint64(3), qint64(101), "Жалюзи вертикальные", 1200.0, 1500.0,
                        1.0, 1000.0, 1000.0, "Управление справа", 100.0}},
                      {{"a_param", -1}, {"b_param", -1}, {"kolvo", -1}});
        d.dataSets["Str"] = dataSet({"text"}, {{"1) Условие"}});
        // Sakaz_F1 must stay first, because the last test takes defaultCases().first().
        cases << DefaultCase{"DizudRep.rav",
                             "Sakaz_F1",
                             d,
                             {"ЗАКАЗ № 17 от 05.03.2026", "Иванов И. И.", "Управление справа",
                              "Итого", "Долг", "1) Условие", "Стр. 1 из 1"}};
    }
    {
        ReportData d;
        d.params = {{"NameOrg", "ООО «Жалюзи-Сервис»"},
                    {"NameRep", "Заказ №17 от 05.03.2026 г."},
                    {"DateReport", "05.03.2026"},
                    {"NameUser", "Петрова"}};
        d.dataSets["RvDSSakaz"] = dataSet({"ID", "kod", "name", "a_param", "b_param", "kolvo"},
                                          {{qint64(1), qint64(101), "Жалюзи", 1200.0, 1500.0, 1.0}},
                                          {{"a_param", -1}, {"b_param", -1}, {"kolvo", -1}});
        d.dataSets["RvDSSlave"]
            = dataSet({"id_poduct_str", "kod", "name", "kolvo", "EdIzm"},
                      {{qint64(1), qint64(501), "Ламель", 12.0, "шт"}}, {{"kolvo", 3}});
        // A link ties a detail set to its master by a pair of columns. Here the slave row with
        // id_poduct_str 1 belongs to the order row with ID 1.
        d.links = {{"RvDSSlave", "RvDSSakaz", "id_poduct_str", "ID"}};
        cases << DefaultCase{
            "DizudRep.rav", "SakazM_F5", d, {"Заказ №17 от 05.03.2026 г.", "Ламель", "12,000"}};
    }
    {
        ReportData d;
        d.params = kPeriodParams;
        // Two payments of one order on one day: one row, and the day counts both.
        d.dataSets["RvDS_MF_OPL"]
            = dataSet({"DateOPL", "SummaDay", "CountOPL"}, {{day, 1500.0, qint64(2)}});
        d.dataSets["RvDS_OPL"] = dataSet({"DateOPL", "numdoc", "NameKA", "SummaOPL"},
                                         {{day, qint64(17), "Иванов", 1500.0}});
        d.links = {{"RvDS_OPL", "RvDS_MF_OPL", "DateOPL", "DateOPL"}};
        // A chart has a name, a title and labels with matching values, here one label with the
        // value 1500.
        d.charts = {{"payments", "Оплаты по дням", {"05.03"}, {1500.0}}};
        // 1500.0 prints as '1 500,00', with a space between thousands and the comma separator.
        cases << DefaultCase{
            "DizudRep.rav",
            "Oplata_F6",
            d,
            {"ОТЧЕТ ПО ОПЛАТЕ", "Итого за 05.03.2026", "1 500,00", "(платежей: 2)"}};
    }
    {
        ReportData d;
        d.params = kPeriodParams;
        d.dataSets["RvDS_MF_OPL"]
            = dataSet({"ID", "numdoc", "DateZAK", "NameKA", "SummaDOC", "SummaOPL"},
                      {{qint64(4), qint64(17), day, "Иванов", 2000.0, 1500.0}});
        // Payments of 1000 and 500 on order 4 add up to the 1500 the page shows for that order.
        d.dataSets["RvDS_OPL"] = dataSet({"idDocZakaz", "DateOPL", "SummaOPL"},
                                         {{qint64(4), day, 1000.0}, {qint64(4), day, 500.0}});
        d.links = {{"RvDS_OPL", "RvDS_MF_OPL", "idDocZakaz", "ID"}};
        cases << DefaultCase{"DizudRep.rav", "Oplata_F7", d, {"Итого по заказу № 17", "1 500,00"}};
    }
    // Columns shared by the production reports; SalePR_F4 puts id_proect in front to link its rows
    // to a project.
    const QStringList po{"DateDoc", "numdoc", "NameKA", "summadoc", "SumOplata", "Dolg"};
    {
        ReportData d;
        d.params = kPeriodParams;
        d.dataSets["RvDS_PO"] = dataSet(po, {{day, qint64(17), "Иванов", 2000.0, 1500.0, 500.0}});
        cases << DefaultCase{"DizudRep.rav", "SalePR_F2", d, {"ОТЧЕТ ПРОИЗВОДСТВА", "500,00"}};
    }
    {
        ReportData d;
        d.params = kPeriodParams;
        d.params["NameRep"] = "ОТЧЕТ ПРОИЗВОДСТВА (НАЦЕНКА)";
        d.dataSets["RvDS_PO"]
            = dataSet({"DateDoc", "numdoc", "NameKA", "SummaTov", "summadoc", "SumNacenka"},
                      {{day, qint64(17), "Иванов", 1200.0, 2000.0, 800.0}});
        d.charts = {{"markup", "Наценка по заказам", {"17"}, {800.0}}};
        cases << DefaultCase{"DizudRep.rav", "SalePR_F3", d, {"(НАЦЕНКА)", "800,00"}};
    }
    {
        ReportData d;
        d.params = kPeriodParams;
        d.dataSets["RvDS_MF"] = dataSet({"ID", "name"}, {{qint64(2), "Офис"}});
        d.dataSets["RvDS_PO"]
            = dataSet(QStringList{"id_proect"} + po,
                      {{qint64(2), day, qint64(17), "Иванов", 2000.0, 1500.0, 500.0}});
        d.links = {{"RvDS_PO", "RvDS_MF", "id_proect", "ID"}};
        cases << DefaultCase{"DizudRep.rav", "SalePR_F4", d, {"Проект: Офис", "2 000,00"}};
    }
    {
        // The picture itself is printed by the scheme editor's tests; without one the page
        // still shows its texts.
        ReportData d;
        d.params = {{"NameOrg", "ООО «Жалюзи-Сервис»"},
                    {"AdresOrg", "г. Самара"},
                    {"DateReport", "05.03.2026"},
                    {"NameSHM", "Волна"}};
        d.dataSets["RvDSSchemaMF"] = dataSet({"PhotoFile"}, {{""}});
        cases << DefaultCase{"DizudRep.rav", "SchemaMF", d, {"Схема мультифактуры", "Волна"}};
    }
    // Both label sizes use the same parameters and expect the same texts.
    for (const char *label : {"Instr58x30", "Instr58x40"}) {
        ReportData d;
        d.params = {{"Str1", "Мыть тёплой водой"}, {"rsNumber", "ТУ 1"}, {"PrintRS", "1"}};
        cases << DefaultCase{"RepCenniks.rav", label, d, {"Мыть тёплой водой", "ТУ 1"}};
    }
    for (const char *ticket : {"Jarlyk_A6", "Jarlyk58x40"}) {
        // One ticket; its barcode is a picture of the data, here a plain black bar.
        ReportData d;
        d.params = {{"NameOrg", "ООО «Жалюзи-Сервис»"}, {"NumDoc", "17"},
                    {"DateDoc", "05.03.2026"},          {"NameKA", "Иванов И. И."},
                    {"NameKALabel", "Иванов И. И."},    {"TicketCount", "1"}};
        d.dataSets["RvDSJarlyk"]
            = dataSet({"ID", "Npp", "Item", "Items", "ItemText", "TicketKey", "name", "NameLabel",
                       "a_param", "b_param", "kolvo", "Barcode", "Scheme"},
                      {{qint64(42), 1, 1, 1, "1 из 1", "Z42-1", "Рулонная штора", "Рулонная штора",
                        650.0, 1400.0, 1.0, "Z42-1", ""}},
                      {{"a_param", -1}, {"b_param", -1}, {"kolvo", -1}});
        d.dataSets["RvDSJarlykDU"]
            = dataSet({"ID", "NameDU", "Znach"}, {{qint64(42), "Тип управления", "Цепочка"}});
        d.dataSets["RvDSJarlykMat"]
            = dataSet({"ID", "kod", "name", "kolvo", "EdIzm"},
                      {{qint64(42), 7, "Ткань Омега", 1.2, "м"}}, {{"kolvo", 3}});
        d.links = {{"RvDSJarlykDU", "RvDSJarlyk", "ID", "ID"},
                   {"RvDSJarlykMat", "RvDSJarlyk", "ID", "ID"}};
        // The image is keyed by the same text as the row's Barcode column.
        QImage bar(120, 40, QImage::Format_RGB32);
        bar.fill(Qt::black);
        d.images["Z42-1"] = bar;
        QStringList shown{"1 из 1", "Z42-1", "№ 17", "650 × 1400"};
        // Only the A6 ticket must also show the condition value, the material and its quantity 1.2
        // as '1,200'.
        if (QLatin1String(ticket) == QLatin1String("Jarlyk_A6"))
            shown << "Цепочка"
                  << "Ткань Омега"
                  << "1,200";
        cases << DefaultCase{"RepJarlyk.rav", ticket, d, shown};
    }
    // Every case gets its project file and report name, which ReportRun::prepare receives with the
    // data.
    for (DefaultCase &c : cases) {
        c.data.projectFile = c.project;
        c.data.reportName = c.report;
    }
    return cases;
}

} // namespace

TEST(DefaultReportProjectsTest, InstallsMissingFilesAndKeepsEditedOnes)
{
    QTemporaryDir dir;
    const QString dizud = dir.filePath("DizudRep.rav");
    QFile edited(dizud);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    // A user-edited DizudRep.rav already exists. The install must leave it unchanged and return
    // only the two files it wrote.
    edited.write("[report Sakaz_F1]\nbody = свой\n");
    edited.close();

    EXPECT_EQ(installDefaultReportProjects(dir.path()),
              (QStringList{dir.filePath("RepCenniks.rav"), dir.filePath("RepJarlyk.rav")}));
    EXPECT_EQ(readFile(dizud), "[report Sakaz_F1]\nbody = свой\n");
    EXPECT_EQ(readFile(dir.filePath("RepCenniks.rav")), defaultReportProject("RepCenniks.rav"));
    // A second run finds all the files present and installs nothing.
    EXPECT_TRUE(installDefaultReportProjects(dir.path()).isEmpty());

    // Installing into a folder that does not exist throws a ReportError whose message names the
    // folder. If nothing is thrown, the message stays empty and the check fails.
    const QString message = [&] {
        try {
            installDefaultReportProjects(dir.filePath("missing/folder"));
        } catch (const ReportError &e) {
            return e.message();
        }
        return QString();
    }();
    EXPECT_TRUE(message.contains(dir.filePath("missing/folder"))) << message.toStdString();
}

TEST(DefaultReportProjectsTest, EveryDefaultReportRenders)
{
    SKIP_WITHOUT_PDF_TOOLS();
    vorlan::test::testApplication();
    // The comma separator holds only for this test and sets how numbers such as '12,000' and '1
    // 500,00' print.
    vorlan::test::SeparatorGuard comma(QChar(','));
    QTemporaryDir dir;
    installDefaultReportProjects(dir.path());

    QStringList covered;
    for (const DefaultCase &c : defaultCases()) {
        SCOPED_TRACE(c.report.toStdString());
        covered << c.project + "/" + c.report;
        // Each case renders against the projects installed in dir, and its PDF is named after the
        // report.
        const ReportRun run = ReportRun::prepare(c.data, dir.path());
        EXPECT_EQ(run.pageCount(), 1);
        const QString pdf = dir.filePath(c.report + ".pdf");
        ASSERT_TRUE(run.writePdf(pdf));
        const QString text = pdfText(pdf).simplified();
        for (const QString &shown : c.shown)
            EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " not in\n"
                                              << text.toStdString();
        EXPECT_FALSE(text.contains("{{")) << text.toStdString();
    }
    // Every report of the default files is among the cases.
    for (const QString &file : defaultReportProjectNames()) {
        // Each project is loaded from the installed copy, so a report added to a default file
        // without a case fails here.
        for (const QString &report : ReportProject::load(dir.filePath(file)).reportNames())
            EXPECT_TRUE(covered.contains(file + "/" + report)) << report.toStdString();
    }
}

TEST(DefaultReportProjectsTest, OrderFormShowsDiscountLinesOnlyWithADiscount)
{
    SKIP_WITHOUT_PDF_TOOLS();
    vorlan::test::testApplication();
    QTemporaryDir dir;
    installDefaultReportProjects(dir.path());
    // The Sakaz_F1 data with blank discount parameters must show neither discount text.
    ReportData data = defaultCases().first().data;
    ASSERT_EQ(data.reportName, "Sakaz_F1");

    const QString pdf = dir.filePath("order.pdf");
    ASSERT_TRUE(ReportRun::prepare(data, dir.path()).writePdf(pdf));
    QString text = pdfText(pdf).simplified();
    EXPECT_FALSE(text.contains("Скидка")) << text.toStdString();
    EXPECT_FALSE(text.contains("без скидки")) << text.toStdString();

    // With a total of 1000, a discount of 100 and a document sum of 900.00, the page shows the sum
    // without the discount and the discount itself.
    data.params["SummaWsego"] = "1000";
    data.params["SummaSkidka"] = "100";
    data.params["SummaDOC"] = "900.00";
    ASSERT_TRUE(ReportRun::prepare(data, dir.path()).writePdf(pdf));
    text = pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains("Сумма без скидки: 1000")) << text.toStdString();
    EXPECT_TRUE(text.contains("Скидка: 100")) << text.toStdString();
}
