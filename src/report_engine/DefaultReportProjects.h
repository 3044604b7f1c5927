#pragma once

#include "report_engine/ReportData.h"

#include <QString>
#include <QStringList>

namespace vorlan {

// The report project files the module ships, built into the program: "DizudRep.rav" (the
// order form, the material list, the payment and production reports), "RepCenniks.rav"
// (the instruction labels) and "RepJarlyk.rav" (the job tickets that travel with the blinds).
QStringList defaultReportProjectNames();
// The built-in text of one of them; empty for another name.
QByteArray defaultReportProject(const QString &fileName);

// Writes each default project file into the host directory when it is not there; a
// workshop's own (edited) copy is never overwritten. Returns the files written; ReportError
// naming the file when one cannot be written.
QStringList installDefaultReportProjects(const QString &hostDir);

} // namespace vorlan
