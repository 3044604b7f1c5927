/*
 * Checks that exportWorkbook turns ReportData into an xlsx file with one sheet per data set plus
 * one for the parameters, with typed cells and number formats, and that an unwritable path raises
 * a ReportError naming it. The zip parts are read back with the unzip tool; without it only the
 * file's zip signature is checked and the test is skipped.
 */
#include "EngineTestSupport.h"

#include "report_engine/ReportWorkbook.h"

#include <QTemporaryDir>

using namespace vorlan;
using vorlan::test::dataSet;

namespace {

// One part of the workbook's zip file, or "" when unzip is missing.
QString part(const QString &xlsx, const QString &name)
{
    // With -p, unzip writes the named member to standard output, so the part's XML comes back as
    // text.
    return vorlan::test::toolOutput("unzip", {"-p", xlsx, name});
}

} // namespace

TEST(ReportWorkbookTest, SheetPerDataSetWithTypedCellsAndParameters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.xlsx");
    ReportData data;
    data.params = {{"NameOrg", "ООО «Ромашка»"}, {"PerReport", "Период: 01.03.2026 - 31.03.2026"}};
    data.dataSets["RvDS_PO"] = dataSet(
        {"DateDoc", "numdoc", "NameKA", "summadoc", "kolvo"},
        {{QStringLiteral("2026-03-05 00:00:00"), qint64(17), "Иванов", 1234.5, 2.0},
         {QDateTime(QDate(2026, 3, 6), QTime(14, 30)), qint64(18), "=1+2", 10.0, QVariant()}},
        {{"kolvo", 3}});
    // Each of the characters : / * ? [ ] becomes '_', which gives the sheet name checked below.
    data.dataSets["Bad:Name/Of*A?Set[1]"] = dataSet({"x"}, {{qint64(1)}});
    exportWorkbook(data, path);

    const QString workbook = part(path, "xl/workbook.xml");
    // An empty result is taken to mean that unzip is missing.
    if (workbook.isEmpty()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // An xlsx file is a zip archive, and a zip archive's first bytes are "PK".
        EXPECT_EQ(file.read(2), "PK");
        GTEST_SKIP() << "unzip is not installed: checked the file's signature only";
    }
    EXPECT_TRUE(workbook.contains("name=\"RvDS_PO\"")) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains("name=\"Параметры\"")) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains("name=\"Bad_Name_Of_A_Set_1_\"")) << workbook.toStdString();

    // Sheets in the order of the sets ("Bad..." first), then the parameters.
    const QString sheet = part(path, "xl/worksheets/sheet2.xml");
    const QString strings = part(path, "xl/sharedStrings.xml");
    const QString styles = part(path, "xl/styles.xml");
    // Header names, text cells and parameters are all looked for in the shared strings rather than
    // inline in the sheet.
    for (const char *text : {"DateDoc", "summadoc", "Иванов", "=1+2", "ООО «Ромашка»", "NameOrg"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text)))
            << text << " not among the texts: " << strings.toStdString();
    // Numbers are numbers, dates are day numbers (05.03.2026 is 46086), a formula-like text is
    // a text.
    EXPECT_TRUE(sheet.contains("<v>1234.5</v>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<v>17</v>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<v>46086</v>")) << sheet.toStdString();
    // 14:30 is 14.5/24 = 0.6041666... of a day after 46087, so only the leading digits are
    // compared.
    EXPECT_TRUE(sheet.contains("<v>46087.604166")) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains("<f>")) << sheet.toStdString();
    EXPECT_TRUE(styles.contains("formatCode=\"dd.mm.yyyy\"")) << styles.toStdString();
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00\"")) << styles.toStdString();
    // The {"kolvo", 3} entry given to dataSet is the only three in the input, and this
    // three-decimal format is expected beside the two-decimal one.
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.000\"")) << styles.toStdString();
}

TEST(ReportWorkbookTest, UnwritableFileIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/report.xlsx");
    try {
        exportWorkbook(ReportData{}, path);
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        // The message is required only to contain the path, not any fixed wording.
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
}
