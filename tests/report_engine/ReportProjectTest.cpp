/*
 * Tests how report project text is read. A "[project]" section holds a style and partials, and
 * each "[report Name]" section holds key = value lines and <<MARKER blocks. Other tests cover the
 * errors for a missing file or report, malformed lines and text that is not UTF-8. reportErrorOf
 * turns a thrown ReportError into its message, so each error check is a plain string test.
 */
#include "EngineTestSupport.h"

#include "report_engine/ReportProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vorlan;

namespace {

// Uses each form the parser takes: a comment line, a <<CSS block, a partial, one-, two- and
// four-value margins, a decimal comma in spacing, and blocks ended by their own marker.
const char *kProject = R"(# a comment
[project]
style = <<CSS
td { padding: 1px; }
CSS
partial sign = Подпись: ______

[report Label]
title = Этикетка
page = 58x30
orientation = portrait
margins = 1 1.5
body = {{Str1}}

[report List]
page = a4
orientation = landscape
margins = 10 12 14 16
spacing = 3,5
header = <<END
<b>{{NameOrg}}</b>
END
body = <<HTML
  <table>
  {{#Rows}}<tr><td>{{name}}</td></tr>{{/Rows}}
  </table>
HTML
footer = Стр. {{page}} из {{pages}}
)";

// The message of the ReportError an action throws, or "" when it throws none.
template<typename F>
QString reportErrorOf(F &&action)
{
    // Only ReportError is caught; any other exception escapes and fails the test.
    try {
        action();
    } catch (const ReportError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(ReportProjectTest, ReadsReportsPagesAndTemplates)
{
    // The name given with the text is the one error messages use, as the Sakaz_F1 check below
    // shows.
    const ReportProject project = ReportProject::parse(QString::fromUtf8(kProject), "p.rav");
    EXPECT_EQ(project.reportNames(), (QStringList{"Label", "List"}));
    EXPECT_EQ(project.style().trimmed(), "td { padding: 1px; }");
    EXPECT_EQ(project.partials().value("sign"), "Подпись: ______");

    const ReportLayout &label = project.report("Label");
    EXPECT_EQ(label.title, "Этикетка");
    EXPECT_EQ(label.pageSize.size(QPageSize::Millimeter), QSizeF(58, 30));
    // QMarginsF takes left, top, right, bottom. With "1 1.5" the first value, 1, goes to top and
    // bottom, and the second, 1.5, goes to left and right.
    EXPECT_EQ(label.margins, QMarginsF(1.5, 1, 1.5, 1)); // vertical, horizontal
    EXPECT_EQ(label.body, "{{Str1}}");

    const ReportLayout &list = project.report("List");
    EXPECT_EQ(list.pageSize.id(), QPageSize::A4);
    EXPECT_EQ(list.orientation, QPageLayout::Landscape);
    // "10 12 14 16" reads as top 10, right 12, bottom 14, left 16, which is QMarginsF(left 16, top
    // 10, right 12, bottom 14).
    EXPECT_EQ(list.margins, QMarginsF(16, 10, 12, 14)); // top right bottom left, as in CSS
    // "spacing = 3,5" is read with a decimal comma as 3.5.
    EXPECT_DOUBLE_EQ(list.spacing, 3.5);
    EXPECT_EQ(list.header, "<b>{{NameOrg}}</b>");
    // A block keeps its lines as written, indentation included.
    EXPECT_TRUE(list.body.startsWith("  <table>\n  {{#Rows}}"));
    EXPECT_TRUE(list.body.endsWith("</table>"));
    EXPECT_EQ(list.footer, "Стр. {{page}} из {{pages}}");
    // Landscape A4 is 297 mm wide; less the left 16 and right 12 margins, the printable width is
    // 269 mm.
    EXPECT_EQ(list.pageLayout().paintRect(QPageLayout::Millimeter).width(), 297 - 16 - 12);
}

TEST(ReportProjectTest, MissingFileAndReportAreNamed)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("DizudRep.rav");
    // Loading an absent file throws, and the message holds the full path.
    QString message = reportErrorOf([&] { ReportProject::load(missing); });
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();

    const ReportProject project = ReportProject::parse(QString::fromUtf8(kProject), "p.rav");
    message = reportErrorOf([&] { project.report("Sakaz_F1"); });
    EXPECT_TRUE(message.contains("Sakaz_F1") && message.contains("p.rav")) << message.toStdString();

    // A folder by that name is no project file either.
    QDir(dir.path()).mkdir("Folder.rav");
    // A folder with a project's name must also fail to load, with its name in the message.
    message = reportErrorOf([&] { ReportProject::load(dir.filePath("Folder.rav")); });
    EXPECT_TRUE(message.contains("Folder.rav")) << message.toStdString();
}

TEST(ReportProjectTest, MalformedFilesNameTheFileAndLine)
{
    struct Case
    {
        const char *text;
        const char *expected; // in the message besides the file's name
    };
    // Each case pairs a malformed text with a fragment its message must hold: a line number in the
    // message's wording, or the offending value, key or report name.
    const Case cases[] = {
        {"title = x\n", "строка 1"},
        {"[report A]\nbody = x\nwhatever\n", "строка 3"},
        {"[report A]\nbody = <<END\nx\n", "строка 2"}, // a block never closed
        {"[report A]\npage = 58y30\nbody = x\n", "58y30"},
        {"[report A]\nmargins = 1 2 3\nbody = x\n", "строка 2"},
        {"[report A]\norientation = sideways\nbody = x\n", "sideways"},
        {"[report A]\nbody = x\n[report A]\nbody = y\n", "строка 3"}, // the same name twice
        {"[report A]\nbody = x\nbody = y\n", "строка 3"},
        {"[report A]\ncolour = red\nbody = x\n", "colour"},
        {"[report A]\ntitle = no body\n", "body"},
        {"[report A]\nmargins = 20\npage = 30x30\nbody = x\n", "«A»"}, // margins eat the page
        {"[rapport A]\n", "строка 1"},
    };
    for (const Case &c : cases) {
        const QString message
            = reportErrorOf([&] { ReportProject::parse(QString::fromUtf8(c.text), "bad.rav"); });
        // Every message must also name the file given to parse.
        EXPECT_TRUE(message.contains("bad.rav") && message.contains(QString::fromUtf8(c.expected)))
            << c.text << " -> " << message.toStdString();
    }
}

TEST(ReportProjectTest, LoadsUtf8WithByteOrderMarkAndWindowsLineEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.rav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "\xEF\xBB\xBF[report A]\r\nbody = <<END\r\n\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE\r\n"
        "END\r\n");
    file.close();
    // The file starts with a byte order mark and ends its lines with CR LF. The body must come
    // back as the bare word, with neither the mark nor a carriage return left in it.
    const ReportProject project = ReportProject::load(path);
    EXPECT_EQ(project.report("A").body, "Итого");

    // Reopening with WriteOnly truncates the file before the second write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[report A]\nbody = \xC8\xF2\xEE\xE3\xEE\n"); // Windows-1251
    file.close();
    // Bytes that do not decode as UTF-8 are refused rather than read in some other encoding, and
    // the message says UTF-8.
    const QString message = reportErrorOf([&] { ReportProject::load(path); });
    EXPECT_TRUE(message.contains("UTF-8")) << message.toStdString();
}
