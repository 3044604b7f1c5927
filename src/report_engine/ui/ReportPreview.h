#pragma once

#include "report_engine/ReportData.h"

#include <QString>

class QPrintPreviewDialog;
class QWidget;

namespace vorlan {

class ReportRun;

// A print preview of a run's pages with the window title given, printing through the same
// painter, and the tool-bar actions "Сохранить в PDF" and "Экспорт в Excel" (a workbook of the
// data). The run and the data must outlive the dialog, which the caller owns.
QPrintPreviewDialog *createReportPreview(const ReportRun &run, const ReportData &data,
                                         const QString &windowTitle, QWidget *parent);
// Shows that preview modally.
void showReportPreview(const ReportRun &run, const ReportData &data, const QString &windowTitle,
                       QWidget *parent);

} // namespace vorlan
