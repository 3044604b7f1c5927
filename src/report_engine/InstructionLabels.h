#pragma once

#include "report_engine/ReportData.h"

#include <QStringList>

namespace vorlan {

// The instruction labels of a goods item ("Инструкция"): its instruction lines and standard
// number on a label of 58x30 mm ("Instr58x30", 13 lines) or 58x40 mm ("Instr58x40", 15 lines)
// from the project file "RepCenniks.rav". The parameters are "Str1".. (the first lines, as many
// as the label holds), "rsNumber" (the standard) and "PrintRS" ("1" with a standard, else "0").
class InstructionLabels
{
public:
    enum Format { Label58x30 = 0, Label58x40 = 1 }; // the items of cbTypeRep

    static int capacity(int format); // 13 or 15
    static QString reportName(int format);
    static ReportData build(const QStringList &lines, const QString &standard, int format);
};

} // namespace vorlan
