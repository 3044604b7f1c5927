#pragma once

#include "platform/NumberFormat.h"
#include "report_engine/ReportData.h"
#include "support/TestApplication.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

namespace vorlan::test {

// A data set from field names and rows.
inline ReportDataSet dataSet(const QStringList &fields, const QList<QVariantList> &rows,
                             const QMap<QString, int> &decimals = {})
{
    ReportDataSet set;
    set.rows.fields = fields;
    set.rows.rows = rows;
    set.decimals = decimals;
    return set;
}

// Runs a tool and gives its standard output; empty when the tool is missing or fails.
inline QString toolOutput(const QString &tool, const QStringList &args)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return {};
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool havePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// The text of a PDF file as pdftotext -layout reads it, no-break spaces as spaces.
inline QString pdfText(const QString &path, int page = 0)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << path << QStringLiteral("-");
    return toolOutput(QStringLiteral("pdftotext"), args).replace(QChar(0x00A0), QLatin1Char(' '));
}

// Keeps the decimal separator a test forces for its own duration.
class SeparatorGuard
{
public:
    explicit SeparatorGuard(QChar separator) { NumberFormat::forceDecimalSeparator(separator); }
    ~SeparatorGuard() { NumberFormat::forceDecimalSeparator(QChar()); }
};

} // namespace vorlan::test

#define SKIP_WITHOUT_PDF_TOOLS()                                                                   \
    if (!vorlan::test::havePdfTools())                                                             \
    GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) are not installed"
