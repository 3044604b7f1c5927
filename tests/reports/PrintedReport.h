#pragma once

#include "report_engine/DefaultReportProjects.h"
#include "report_engine/EngineTestSupport.h"
#include "report_engine/ReportRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace vorlan::test {

// A report as it comes out on paper: laid out with the shipped project files, written as a PDF
// and read back with pdftotext, the workstation's separator a comma. Empty when the PDF tools
// are missing.
inline QString printedText(const ReportData &data)
{
    testApplication();
    SeparatorGuard comma(QChar(','));
    QTemporaryDir dir;
    installDefaultReportProjects(dir.path());
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    if (!ReportRun::prepare(data, dir.path()).writePdf(pdf))
        return {};
    return pdfText(pdf);
}

// The amounts printed on a line, in kopecks: the cells (apart by two spaces or more) that read
// as "1 234,50".
inline QList<qint64> printedAmounts(const QString &line)
{
    static const QRegularExpression cells(QStringLiteral("\\s{2,}"));
    static const QRegularExpression amount(QStringLiteral("^(-?)(\\d{1,3}(?: \\d{3})*),(\\d{2})$"));
    QList<qint64> out;
    for (const QString &cell : line.trimmed().split(cells)) {
        const auto m = amount.match(cell);
        if (!m.hasMatch())
            continue;
        const qint64 kopecks
            = m.captured(2).remove(QLatin1Char(' ')).toLongLong() * 100 + m.captured(3).toInt();
        out << (m.captured(1).isEmpty() ? kopecks : -kopecks);
    }
    return out;
}

// Checks a printed report's totals against its lines: the last `columns` amounts of each line
// that matches `detail` add up, column by column, to the next line that matches `subtotal`; the
// subtotals, and the lines, add up to the line that matches `total`.
struct PrintedTotals
{
    int details = 0;
    int subtotals = 0;
    int totals = 0;
    QStringList mismatches; // the subtotal or total lines that disagree, with the sums expected
};

inline PrintedTotals checkPrintedTotals(const QString &text, const QRegularExpression &detail,
                                        const QRegularExpression &subtotal,
                                        const QRegularExpression &total, int columns = 1)
{
    PrintedTotals result;
    QList<qint64> group(columns, 0), lines(columns, 0), subtotals(columns, 0);
    auto lastAmounts = [columns](const QString &line) {
        const QList<qint64> amounts = printedAmounts(line);
        return amounts.size() < columns ? QList<qint64>() : amounts.mid(amounts.size() - columns);
    };
    auto agree = [&result](const QString &line, const QList<qint64> &printed,
                           const QList<qint64> &expected) {
        if (printed != expected) {
            QStringList sums;
            for (const qint64 k : expected)
                sums << QString::number(k / 100.0, 'f', 2);
            result.mismatches << line.simplified() + QStringLiteral(" <> ") + sums.join(' ');
        }
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (total.match(line).hasMatch()) {
            ++result.totals;
            const QList<qint64> printed = lastAmounts(line);
            agree(line, printed, lines);
            if (result.subtotals > 0)
                agree(line, printed, subtotals);
            lines.fill(0);
            subtotals.fill(0);
        } else if (subtotal.match(line).hasMatch()) {
            ++result.subtotals;
            const QList<qint64> printed = lastAmounts(line);
            agree(line, printed, group);
            for (int c = 0; c < columns && c < printed.size(); ++c)
                subtotals[c] += printed.at(c);
            group.fill(0);
        } else if (detail.match(line).hasMatch()) {
            const QList<qint64> amounts = lastAmounts(line);
            if (amounts.isEmpty())
                continue;
            ++result.details;
            for (int c = 0; c < columns; ++c) {
                group[c] += amounts.at(c);
                lines[c] += amounts.at(c);
            }
        }
    }
    return result;
}

} // namespace vorlan::test
