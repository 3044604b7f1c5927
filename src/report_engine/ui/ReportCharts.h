#pragma once

#include "report_engine/ReportData.h"

#include <QImage>
#include <QSizeF>

namespace vorlan {

// Draws a bar chart with Qt Charts off screen: `size` in layout pixels (1/96 inch), the image
// `scale` times as fine with that device pixel ratio. Needs a QApplication.
QImage drawReportChart(const ReportChart &chart, const QSizeF &size, int scale = 3);

// Makes the report engine draw its charts with drawReportChart.
void installReportCharts();

} // namespace vorlan
