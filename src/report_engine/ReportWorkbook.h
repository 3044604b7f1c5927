#pragma once

#include "report_engine/ReportData.h"

#include <QString>

namespace vorlan {

// Writes a report's data as an Excel workbook: a sheet per data set (named after the set, a
// header row of its field names, numbers as numbers with the set's decimals, dates and
// date-times as dates) and a sheet "Параметры" of the parameters. ReportError naming the file
// when it cannot be written.
void exportWorkbook(const ReportData &data, const QString &path);

} // namespace vorlan
