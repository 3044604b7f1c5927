/*
 * Prepares a report run under a wait cursor and opens its print preview. previewViewer wraps this
 * in a ReportViewer bound to one owner window and host directory.
 */
#include "report_engine/ui/ReportViewer.h"

#include "report_engine/ReportRun.h"
#include "report_engine/ui/ReportPreview.h"

#include <QApplication>
#include <QCursor>

#include <optional>

namespace vorlan {

void showReport(QWidget *owner, const QString &hostDir, const ReportData &data,
                const QString &title)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    std::optional<ReportRun> run;
    try {
        run.emplace(ReportRun::prepare(data, hostDir));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    showReportPreview(*run, data, title, owner);
}

ReportViewer previewViewer(QWidget *owner, const QString &hostDir)
{
    // owner is captured as a pointer, hostDir by value.
    return [owner, hostDir](const ReportData &data, const QString &title) {
        showReport(owner, hostDir, data, title);
    };
}

} // namespace vorlan
