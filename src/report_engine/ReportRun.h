#pragma once

#include "report_engine/ReportData.h"
#include "report_engine/ReportProject.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QImage;
class QPagedPaintDevice;
class QSizeF;

namespace vorlan {

// Draws a chart of a report into a picture: `size` in layout pixels (1/96 inch). Set once by a
// program that has windows; without it a report with charts is refused with the reason.
using ReportChartPainter = std::function<QImage(const ReportChart &chart, const QSizeF &size)>;
void setReportChartPainter(ReportChartPainter painter);

// A report laid out into pages: its templates rendered over its data (charts drawn as images),
// the body paginated over the page less the page header and footer. Print, preview and PDF
// all paint the same pages. Laying out and painting need a QGuiApplication; charts are drawn by
// the chart painter a program with windows sets (they are widgets of a graphics scene), so a
// report with charts needs a QApplication; without a display run it on the offscreen platform.
class ReportRun
{
public:
    // The report `data.reportName` of the project file `data.projectFile` (a name in hostDir,
    // or a full path). ReportError naming the file when it is missing, unreadable or
    // malformed, naming the report when the file lacks it or a template of it is not valid.
    static ReportRun prepare(const ReportData &data, const QString &hostDir);
    ReportRun(const ReportProject &project, const ReportData &data);
    ~ReportRun();
    ReportRun(ReportRun &&) noexcept;
    ReportRun &operator=(ReportRun &&) noexcept;

    QString reportName() const;
    QString title() const; // the layout's title, else the report's name
    QPageLayout pageLayout() const;
    int pageCount() const;

    // The rendered HTML of the body, and of the page header and footer of a page (1-based).
    QString bodyHtml() const;
    QString headerHtml(int page) const;
    QString footerHtml(int page) const;

    // Paints pages firstPage..lastPage (1-based; 0 for lastPage: to the end) onto a printer or
    // PDF writer, one page each, after setting its page layout to the report's. `progress` is
    // called before each page with the pages painted and their number, and once after the
    // last; false stops. Returns false when stopped; ReportError when the device cannot be
    // painted on.
    bool paint(QPagedPaintDevice *device, const ReportProgress &progress = {}, int firstPage = 1,
               int lastPage = 0) const;

    // Writes the pages as a PDF file (real text, fonts embedded). Returns false when the
    // progress stopped it (nothing is written then); ReportError naming the file when it
    // cannot be written.
    bool writePdf(const QString &path, const ReportProgress &progress = {}) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vorlan
