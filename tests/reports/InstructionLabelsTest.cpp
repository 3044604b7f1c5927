/*
 * Checks that InstructionLabels::build turns the lines a label format keeps into Str1, Str2, ...
 * parameters of the RepCenniks.rav project, with the standard's number and a print flag beside
 * them.
 */
#include "report_engine/InstructionLabels.h"

#include <gtest/gtest.h>

using namespace vorlan;

namespace {

TEST(InstructionLabels, ALabelHoldsAsManyLinesAsItsFormat)
{
    QStringList lines;
    for (int i = 1; i <= 14; ++i)
        lines << QStringLiteral("строка %1").arg(i);
    struct Case
    {
        int format;
        const char *report;
        int printed;
    };
    // Of the 14 lines given, 58x30 keeps the first 13 and 58x40 keeps all 14.
    const Case cases[] = {{InstructionLabels::Label58x30, "Instr58x30", 13},
                          {InstructionLabels::Label58x40, "Instr58x40", 14}};
    for (const Case &c : cases) {
        const ReportData data = InstructionLabels::build(lines, QStringLiteral("ГОСТ 1"), c.format);
        EXPECT_EQ(data.projectFile, QStringLiteral("RepCenniks.rav"));
        EXPECT_EQ(data.reportName, QString::fromLatin1(c.report));
        EXPECT_EQ(data.params.value(QStringLiteral("Str%1").arg(c.printed)),
                  QStringLiteral("строка %1").arg(c.printed));
        EXPECT_FALSE(data.params.contains(QStringLiteral("Str%1").arg(c.printed + 1)));
        // Numbering starts at Str1.
        EXPECT_FALSE(data.params.contains(QStringLiteral("Str0")));
        EXPECT_EQ(data.params.value(QStringLiteral("rsNumber")), QStringLiteral("ГОСТ 1"));
        EXPECT_EQ(data.params.value(QStringLiteral("PrintRS")), QStringLiteral("1"));
        // Only the printed lines plus rsNumber and PrintRS are present: 13 + 2 = 15 for 58x30.
        EXPECT_EQ(data.params.size(), c.printed + 2);
    }

    // Format 0 with an empty number still gives Str1, and PrintRS is "0".
    const ReportData bare = InstructionLabels::build({QStringLiteral("одна")}, QString(), 0);
    EXPECT_EQ(bare.params.value(QStringLiteral("PrintRS")), QStringLiteral("0"));
    EXPECT_EQ(bare.params.value(QStringLiteral("rsNumber")), QString());
    EXPECT_EQ(bare.params.value(QStringLiteral("Str1")), QStringLiteral("одна"));
}

} // namespace
