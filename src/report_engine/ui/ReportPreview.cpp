/*
 * Builds the print preview dialog for a prepared run, adding PDF save and Excel export to its tool
 * bar. The dialog's paintRequested handler paints the run's pages onto whichever printer it is
 * given, with a cancellable progress dialog. The two actions ask for a path in the home directory
 * and call ReportRun::writePdf or exportWorkbook. Every handler captures the run, and the export
 * also the data, by reference, and shows a ReportError as a warning instead of letting it leave
 * the handler.
 */
#include "report_engine/ui/ReportPreview.h"

#include "report_engine/ReportRun.h"
#include "report_engine/ReportWorkbook.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QToolBar>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace vorlan {

namespace {

// Progress of painting or saving many pages, with a cancel button.
ReportProgress pageProgress(QProgressDialog &dialog)
{
    // The lambda holds a reference to the progress dialog, so it is used only inside the block
    // where that dialog lives; it returns false once Cancel is pressed.
    return [&dialog](int done, int total) {
        dialog.setMaximum(total);
        dialog.setValue(done);
        return !dialog.wasCanceled();
    };
}

QString suggestedFile(const ReportRun &run, const QString &suffix)
{
    QString name = run.title();
    // Characters that file systems commonly reject become "_": a title "Оплата 1/2" suggests
    // "Оплата 1_2.pdf" in the home directory.
    for (const QChar ch : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(ch, QLatin1Char('_'));
    return QDir::home().filePath(name + suffix);
}

} // namespace

QPrintPreviewDialog *createReportPreview(const ReportRun &run, const ReportData &data,
                                         const QString &windowTitle, QWidget *parent)
{
    auto *dialog = new QPrintPreviewDialog(parent); // with a printer of its own
    dialog->printer()->setPageLayout(run.pageLayout());
    dialog->printer()->setDocName(run.title());
    dialog->setWindowTitle(windowTitle);
    // Most of the screen, so that a page reads without zooming and the tool bar shows whole.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog->resize(screen->availableGeometry().size() * 0.9);

    QObject::connect(
        dialog, &QPrintPreviewDialog::paintRequested, dialog, [&run, dialog](QPrinter *target) {
            // The maximum starts at the run's page count and pageProgress resets it to the total
            // the run reports; nothing appears for the first 500 ms.
            QProgressDialog progress(QStringLiteral("Подготовка страниц..."),
                                     QStringLiteral("Отмена"), 0, run.pageCount(), dialog);
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(500);
            try {
                // QPrinter gives 0 for both pages when no range was chosen; they reach paint
                // unchanged.
                run.paint(target, pageProgress(progress), target->fromPage(), target->toPage());
            } catch (const ReportError &e) {
                QMessageBox::warning(dialog, dialog->windowTitle(), e.message());
            }
        });

    // Without a tool bar the actions are added to the dialog itself.
    auto *toolBar = dialog->findChild<QToolBar *>();
    auto *savePdf = new QAction(QStringLiteral("Сохранить в PDF"), dialog);
    auto *saveXlsx = new QAction(QStringLiteral("Экспорт в Excel"), dialog);
    savePdf->setObjectName(QStringLiteral("actSavePdf"));
    saveXlsx->setObjectName(QStringLiteral("actExportExcel"));
    if (toolBar) {
        toolBar->addSeparator();
        toolBar->addAction(savePdf);
        toolBar->addAction(saveXlsx);
    } else {
        dialog->addAction(savePdf);
        dialog->addAction(saveXlsx);
    }

    QObject::connect(savePdf, &QAction::triggered, dialog, [&run, dialog] {
        const QString path = QFileDialog::getSaveFileName(
            dialog, QStringLiteral("Сохранить в PDF"), suggestedFile(run, QStringLiteral(".pdf")),
            QStringLiteral("PDF (*.pdf)"));
        // An empty path means the file dialog was canceled.
        if (path.isEmpty())
            return;
        QProgressDialog progress(QStringLiteral("Запись PDF..."), QStringLiteral("Отмена"), 0,
                                 run.pageCount(), dialog);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        try {
            run.writePdf(path, pageProgress(progress));
        } catch (const ReportError &e) {
            QMessageBox::warning(dialog, dialog->windowTitle(), e.message());
        }
    });
    QObject::connect(saveXlsx, &QAction::triggered, dialog, [&run, &data, dialog] {
        const QString path = QFileDialog::getSaveFileName(
            dialog, QStringLiteral("Экспорт в Excel"), suggestedFile(run, QStringLiteral(".xlsx")),
            QStringLiteral("Книга Excel (*.xlsx)"));
        if (path.isEmpty())
            return;
        try {
            // No progress dialog: the workbook is written in one call.
            exportWorkbook(data, path);
        } catch (const ReportError &e) {
            QMessageBox::warning(dialog, dialog->windowTitle(), e.message());
        }
    });
    return dialog;
}

void showReportPreview(const ReportRun &run, const ReportData &data, const QString &windowTitle,
                       QWidget *parent)
{
    // The unique_ptr deletes the dialog once exec returns, taking its actions and connections with
    // it.
    std::unique_ptr<QPrintPreviewDialog> dialog(
        createReportPreview(run, data, windowTitle, parent));
    dialog->exec();
}

} // namespace vorlan
