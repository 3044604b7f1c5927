#pragma once

#include "report_engine/ui/ReportCharts.h"

namespace vorlan::test {

// The reports of a test program draw their charts as the programs with windows do.
inline const bool reportChartsInstalled = (installReportCharts(), true);

} // namespace vorlan::test
