/*
 * Checks that the print preview built from a prepared run shows the title it is given and offers
 * the PDF and Excel export actions by their captions. It also checks that its printer uses the
 * report's own 58x40 mm page, and that the dialog paints at least once when shown.
 */
#include "EngineTestSupport.h"

#include "report_engine/ReportProject.h"
#include "report_engine/ReportRun.h"
#include "report_engine/ui/ReportPreview.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

using namespace vorlan;

TEST(ReportPreviewTest, PreviewHasTheTitleThePagesAndTheExportActions)
{
    vorlan::test::testApplication();
    // The second paragraph forces a new page through a CSS page break, so the preview has more
    // than one page.
    const ReportProject project
        = ReportProject::parse("[report Label]\npage = 58x40\nbody = <p>a</p><p "
                               "style=\"page-break-before: always\">b</p>\n",
                               "p.rav");
    ReportData data;
    data.reportName = "Label";
    const ReportRun run(project, data);
    std::unique_ptr<QPrintPreviewDialog> dialog(createReportPreview(run, data, "Отчет", nullptr));
    EXPECT_EQ(dialog->windowTitle(), "Отчет");
    QStringList captions;
    for (const QAction *action : dialog->findChildren<QAction *>())
        captions << action->text();
    EXPECT_TRUE(captions.contains("Сохранить в PDF"));
    EXPECT_TRUE(captions.contains("Экспорт в Excel"));
    EXPECT_EQ(dialog->printer()->pageLayout().pageSize().size(QPageSize::Millimeter),
              QSizeF(58, 40));

    int painted = 0;
    // Connected before show, so the paint that the first display triggers is counted.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, [&] { ++painted; });
    dialog->show();
    QApplication::processEvents();
    EXPECT_GE(painted, 1);
    dialog->close();
}
