#pragma once

#include "report_engine/ReportData.h"

#include <QMap>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

namespace vorlan {

// One named report of a project file: its page and the HTML templates (Mustache tags) of its
// page header, body and page footer. Lengths are millimetres.
struct ReportLayout
{
    QString name;
    QString title;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(15, 10, 10, 10); // left, top, right, bottom
    double spacing = 2; // between the page header, the body and the page footer
    QString style;      // CSS of this report, after the project's
    QString header;
    QString body;
    QString footer;

    QPageLayout pageLayout() const;
};

// A report project file: a text file of named reports, the CSS they share and the partial
// templates they may include (docs/report-projects.md describes the format).
class ReportProject
{
public:
    // Reads and parses a project file; ReportError naming the file when it is missing,
    // unreadable or malformed.
    static ReportProject load(const QString &path);
    // Parses the text of a project file; `fileName` names it in the errors.
    static ReportProject parse(const QString &text, const QString &fileName);

    QString fileName() const { return m_fileName; }
    QString style() const { return m_style; }
    const QMap<QString, QString> &partials() const { return m_partials; }
    QStringList reportNames() const { return m_reports.keys(); }
    bool contains(const QString &name) const { return m_reports.contains(name); }
    // ReportError naming the report and the file when the project has no such report.
    const ReportLayout &report(const QString &name) const;

private:
    QString m_fileName;
    QString m_style;
    QMap<QString, QString> m_partials;
    QMap<QString, ReportLayout> m_reports;
};

} // namespace vorlan
