/*
 * Turns instruction lines and a standard number into the parameters of one label report in
 * "RepCenniks.rav", the report and line count picked by format.
 */
#include "report_engine/InstructionLabels.h"

namespace vorlan {

int InstructionLabels::capacity(int format)
{
    // Any value other than Label58x40 is treated as the 58x30 label.
    return format == Label58x40 ? 15 : 13;
}

QString InstructionLabels::reportName(int format)
{
    return format == Label58x40 ? QStringLiteral("Instr58x40") : QStringLiteral("Instr58x30");
}

ReportData InstructionLabels::build(const QStringList &lines, const QString &standard, int format)
{
    ReportData data;
    data.projectFile = QStringLiteral("RepCenniks.rav");
    data.reportName = reportName(format);
    // Extra lines are dropped: 20 lines on a 58x30 label fill Str1 to Str13, and slots past the
    // given lines stay unset.
    const int count = std::min(int(lines.size()), capacity(format));
    for (int i = 0; i < count; ++i)
        data.params.insert(QStringLiteral("Str") + QString::number(i + 1), lines.at(i));
    data.params.insert(QStringLiteral("rsNumber"), standard);
    data.params.insert(QStringLiteral("PrintRS"),
                       standard.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    return data;
}

} // namespace vorlan
