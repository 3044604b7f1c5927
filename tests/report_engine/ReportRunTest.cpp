/*
 * The ReportRunTest fixture gives each test a temporary folder for project files and a comma
 * decimal separator for as long as the test runs. Tests prepare a ReportRun from ReportData and
 * that folder, write a PDF, and read it back with pdftotext or pdfinfo; they skip when those tools
 * are absent. The checks cover master-detail nesting with totals, page breaks and numbering,
 * progress and stopping, error messages, and label page sizes.
 */
#include "EngineTestSupport.h"

#include "report_engine/DefaultReportProjects.h"
#include "report_engine/ReportRun.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vorlan;
using vorlan::test::dataSet;
using vorlan::test::pdfText;

namespace {

class ReportRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vorlan::test::testApplication();
        // SetUp creates the test application first; a temporary folder that could not be made
        // stops the test here.
        ASSERT_TRUE(m_dir.isValid());
    }

    // Writes a project file into the temporary folder and returns its name there.
    QString writeProject(const QString &name, const QString &text)
    {
        QFile file(m_dir.filePath(name));
        // A failed open is recorded but the test goes on. The bare name is returned because
        // ReportData.projectFile takes a name relative to the folder passed to prepare.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return name;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Made with the fixture, so every test in it formats numbers with a comma; the destructor
    // clears the forced separator.
    vorlan::test::SeparatorGuard m_separator{QChar(',')};
};

// Orders are grouped under projects. The inner O section lists one project's orders, the
// O_total.summa inside P sums that project's rows, and the one after {{/P}} sums every row.
const char *kOrdersProject = R"([report Orders]
title = Заказы по проектам
page = A5
margins = 10
header = <<END
<p>{{NameOrg}} · заголовок</p>
END
body = <<END
<table width="100%" cellspacing="0">
<thead><tr><th>№ заказа</th><th>Сумма</th></tr></thead>
{{#P}}
<tr><td colspan="2">Проект {{name}}</td></tr>
{{#O}}<tr><td>заказ-{{numdoc}}</td><td align="right">{{summa}}</td></tr>{{/O}}
<tr><td>Итого по проекту {{name}}</td><td align="right">{{O_total.summa}}</td></tr>
{{/P}}
<tr><td>Итого</td><td align="right">{{O_total.summa}}</td></tr>
</table>
END
footer = <p>Стр. {{page}} из {{pages}}</p>
)";

// Order i goes to project 1 when i is odd and to project 2 when even, with amount 1000 + i/100.
// For three orders: 1000.01 and 1000.03 under project 1, and 1000.02 under project 2.
ReportData ordersData(int orders)
{
    ReportData data;
    data.projectFile = "orders.rav";
    data.reportName = "Orders";
    data.params["NameOrg"] = "ООО «Ромашка»";
    data.dataSets["P"] = dataSet({"ID", "name"}, {{qint64(1), "Север"}, {qint64(2), "Юг"}});
    QList<QVariantList> rows;
    for (int i = 1; i <= orders; ++i)
        rows << QVariantList{qint64(i % 2 ? 1 : 2), qint64(i), 1000.0 + i / 100.0};
    data.dataSets["O"] = dataSet({"id_proect", "numdoc", "summa"}, rows);
    // Links an O row to the P row whose ID equals the O row's id_proect.
    data.links = {{"O", "P", "id_proect", "ID"}};
    return data;
}

// The words of a text, spaces of any width run together.
QString simplified(const QString &text)
{
    return text.simplified();
}

} // namespace

TEST_F(ReportRunTest, MasterDetailWithTotalsReadsBackFromThePdf)
{
    SKIP_WITHOUT_PDF_TOOLS();
    writeProject("orders.rav", QString::fromUtf8(kOrdersProject));
    const ReportRun run = ReportRun::prepare(ordersData(3), m_dir.path());
    EXPECT_EQ(run.pageCount(), 1);
    EXPECT_EQ(run.title(), "Заказы по проектам");
    ASSERT_TRUE(run.writePdf(path("out.pdf")));

    // pdfText turns the no-break group separators into spaces, and simplified closes up the
    // layout's column gaps. So 1000.01 reads as "1 000,01" right after its order number.
    const QString text = simplified(pdfText(path("out.pdf")));
    // Totals: Север is 1000.01 + 1000.03 = 2000.04, Юг is 1000.02, and all three come to 3000.06.
    const QStringList expected{"ООО «Ромашка» · заголовок",
                               "Проект Север",
                               "заказ-1 1 000,01",
                               "заказ-3 1 000,03",
                               "Итого по проекту Север 2 000,04",
                               "Проект Юг",
                               "заказ-2 1 000,02",
                               "Итого по проекту Юг 1 000,02",
                               "Итого 3 000,06",
                               "Стр. 1 из 1"};
    qsizetype at = 0;
    for (const QString &line : expected) {
        // Searching from the end of the previous match means the lines count only if they appear
        // in this order.
        const qsizetype found = text.indexOf(line, at);
        EXPECT_GE(found, 0) << "\"" << line.toStdString() << "\" in order in:\n"
                            << text.toStdString();
        // A miss leaves the position where it was, so the lines after it are still checked.
        if (found >= 0)
            at = found + line.size();
    }
}

TEST_F(ReportRunTest, LongTablesBreakIntoNumberedPagesLosingNoRow)
{
    SKIP_WITHOUT_PDF_TOOLS();
    writeProject("orders.rav", QString::fromUtf8(kOrdersProject));
    const int orders = 120;
    const ReportRun run = ReportRun::prepare(ordersData(orders), m_dir.path());
    ASSERT_GE(run.pageCount(), 3);
    QList<int> progress;
    // The callback checks each progress report against the page count and returns true to keep
    // writing.
    ASSERT_TRUE(run.writePdf(path("long.pdf"), [&](int done, int total) {
        EXPECT_EQ(total, run.pageCount());
        progress << done;
        return true;
    }));
    // Progress starts at 0 pages done and ends with all of them done.
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(progress.last(), run.pageCount());

    QMap<int, int> seen;
    // The hyphen keeps the "№ заказа" header cell from matching, so only order cells count.
    static const QRegularExpression order(QStringLiteral("заказ-(\\d+)"));
    const QString pages = QString::number(run.pageCount());
    for (int page = 1; page <= run.pageCount(); ++page) {
        const QString text = pdfText(path("long.pdf"), page);
        // Every page has the page header, the table's header row and its number.
        EXPECT_TRUE(text.contains("· заголовок")) << page;
        EXPECT_TRUE(text.contains("№ заказа")) << page;
        EXPECT_TRUE(text.contains(QString("Стр. %1 из %2").arg(page).arg(pages))) << page;
        for (auto it = order.globalMatch(text); it.hasNext();)
            ++seen[it.next().captured(1).toInt()];
    }
    // All 120 order numbers appear, each exactly once across the pages, so a page break neither
    // drops nor repeats a row.
    EXPECT_EQ(seen.size(), orders);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "order " << it.key() << " printed " << it.value() << " times";
}

TEST_F(ReportRunTest, TwoPagesAreNumberedOneOfTwo)
{
    SKIP_WITHOUT_PDF_TOOLS();
    writeProject("two.rav",
                 "[report Two]\n"
                 "body = <p>первая</p><p style=\"page-break-before: always\">вторая</p>\n"
                 "footer = Стр. {{page}} из {{pages}}\n");
    ReportData data;
    data.projectFile = path("two.rav"); // a full path works as well as a name
    data.reportName = "Two";
    // The folder given does not exist, so prepare must take the project from the full path alone.
    const ReportRun run = ReportRun::prepare(data, "/nonexistent");
    ASSERT_EQ(run.pageCount(), 2);
    ASSERT_TRUE(run.writePdf(path("two.pdf")));
    EXPECT_TRUE(pdfText(path("two.pdf"), 1).contains("Стр. 1 из 2"));
    EXPECT_TRUE(pdfText(path("two.pdf"), 2).contains("Стр. 2 из 2"));
    EXPECT_TRUE(pdfText(path("two.pdf"), 2).contains("вторая"));
}

TEST_F(ReportRunTest, ErrorsNameTheFileAndTheReport)
{
    writeProject("bad.rav", "[report Good]\nbody = ok\n"
                            "[report Bad]\nbody = <<END\n<table>\n{{#Rows}}<tr>\nEND\n"
                            "[report BadFooter]\nbody = ok\nfooter = {{/page}}\n");
    // Returns the message of the ReportError that prepare throws, or an empty string when prepare
    // succeeds.
    auto messageOf = [&](const QString &file, const QString &report) {
        ReportData data;
        data.projectFile = file;
        data.reportName = report;
        try {
            ReportRun::prepare(data, m_dir.path());
        } catch (const ReportError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_TRUE(messageOf("bad.rav", "Good").isEmpty());
    const struct
    {
        QString file, report;
        QStringList named;
    } cases[] = {
        {"DizudRep.rav", "Sakaz_F1", {path("DizudRep.rav")}},
        {"bad.rav", "Sakaz_F1", {"Sakaz_F1", "bad.rav"}},
        {"bad.rav", "Bad", {"«Bad»", "bad.rav", "body", "Rows"}},
        {"bad.rav", "BadFooter", {"«BadFooter»", "footer"}},
    };
    for (const auto &c : cases) {
        const QString message = messageOf(c.file, c.report);
        for (const QString &name : c.named)
            EXPECT_TRUE(message.contains(name))
                << message.toStdString() << " lacks " << name.toStdString();
    }
}

TEST_F(ReportRunTest, StoppedOrUnwritablePdfLeavesNoFile)
{
    writeProject("orders.rav", QString::fromUtf8(kOrdersProject));
    const ReportRun run = ReportRun::prepare(ordersData(120), m_dir.path());
    // The callback returns true for 0 pages done and false at 1, so writing stops after the first
    // page. writePdf then returns false and must leave no partial file.
    EXPECT_FALSE(run.writePdf(path("stopped.pdf"), [](int done, int) { return done < 1; }));
    EXPECT_FALSE(QFileInfo::exists(path("stopped.pdf")));

    const QString unwritable = path("no/such/folder/out.pdf");
    // An unwritable path throws instead of returning false, and the message names the path.
    try {
        run.writePdf(unwritable);
        ADD_FAILURE() << "no error for an unwritable file";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(unwritable)) << e.message().toStdString();
    }
}

TEST_F(ReportRunTest, LabelsFitTheirSmallPages)
{
    SKIP_WITHOUT_PDF_TOOLS();
    // Writes the default projects into the folder, RepCenniks.rav among them.
    installDefaultReportProjects(m_dir.path());
    const struct
    {
        const char *report;
        int lines;
        QSizeF pageSize; // millimetres
    } cases[] = {{"Instr58x30", 13, {58, 30}}, {"Instr58x40", 15, {58, 40}}};
    for (const auto &c : cases) {
        ReportData data;
        data.projectFile = "RepCenniks.rav";
        data.reportName = c.report;
        for (int i = 1; i <= c.lines; ++i)
            data.params[QString("Str%1").arg(i)] = QString("Строка инструкции %1").arg(i);
        data.params["rsNumber"] = "ТУ 5000-001";
        data.params["PrintRS"] = "1";
        const ReportRun run = ReportRun::prepare(data, m_dir.path());
        EXPECT_EQ(run.pageCount(), 1) << c.report;
        const QString pdf = path(QString(c.report) + ".pdf");
        ASSERT_TRUE(run.writePdf(pdf));
        const QString info = vorlan::test::toolOutput("pdfinfo", {pdf});
        // pdfinfo gives the page in points, whole ones as the writer rounds them.
        static const QRegularExpression pageSize(
            QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
        const auto m = pageSize.match(info);
        ASSERT_TRUE(m.hasMatch()) << info.toStdString();
        // 58 mm is 58 × 72 / 25.4 ≈ 164.4 pt, 30 mm ≈ 85.0 pt and 40 mm ≈ 113.4 pt; one point of
        // tolerance covers the rounding.
        EXPECT_NEAR(m.captured(1).toDouble(), c.pageSize.width() * 72 / 25.4, 1) << c.report;
        EXPECT_NEAR(m.captured(2).toDouble(), c.pageSize.height() * 72 / 25.4, 1) << c.report;
        const QString text = pdfText(pdf);
        // The last instruction line is in the text, so nothing was cut off the small page.
        EXPECT_TRUE(text.contains(QString("Строка инструкции %1").arg(c.lines))) << c.report;
        EXPECT_TRUE(text.contains("ТУ 5000-001")) << c.report;

        // With PrintRS set to 0 the rsNumber text must be left out; the changed data is prepared
        // again before writing.
        data.params["PrintRS"] = "0";
        ASSERT_TRUE(ReportRun::prepare(data, m_dir.path()).writePdf(pdf));
        EXPECT_FALSE(pdfText(pdf).contains("ТУ 5000-001")) << c.report;
    }
}
