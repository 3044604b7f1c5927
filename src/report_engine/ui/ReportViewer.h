#pragma once

#include "report_engine/ReportData.h"

#include <QString>

#include <functional>

class QWidget;

namespace vorlan {

// Shows a report the way the module's windows do: its project file is read from the host
// directory and the report runs to the print preview, from which it is printed, saved as PDF or
// exported to a workbook. A missing project file or report is a ReportError naming it.
void showReport(QWidget *owner, const QString &hostDir, const ReportData &data,
                const QString &title);

// What a window does with a report it has built: the preview, or in tests a recorder.
using ReportViewer = std::function<void(const ReportData &data, const QString &title)>;

// The preview for windows of `owner` over the host directory.
ReportViewer previewViewer(QWidget *owner, const QString &hostDir);

} // namespace vorlan
