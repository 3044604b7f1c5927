/*
 * previewViewer wraps an owner widget and host directory into a ReportViewer that hands each built
 * report and its title to showReport.
 */
#include "ReportViewer.h"

namespace vorlan {

void showReport(QWidget *owner, const QString &hostDir, const ReportData &data,
                const QString &title)
{
    Q_UNUSED(owner);
    Q_UNUSED(hostDir);
    Q_UNUSED(data);
    Q_UNUSED(title);
}

ReportViewer previewViewer(QWidget *owner, const QString &hostDir)
{
    return [owner, hostDir](const ReportData &data, const QString &title) {
        showReport(owner, hostDir, data, title);
    };
}

} // namespace vorlan
