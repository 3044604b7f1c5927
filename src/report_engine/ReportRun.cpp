/*
 * Lays a report out into pages and paints those pages on a paged device. The constructor does most
 * of the work. It renders the templates through ReportTemplateData and draws the charts with the
 * chart painter. It then measures the page header and footer as rendered for page 1 and paginates
 * the body once, at the height they leave. paint draws each page in three parts: a freshly
 * rendered header, the band of the body that falls on that page, and a freshly rendered footer.
 * writePdf sends the same painting through a PDF writer into a file that appears only when
 * painting finishes.
 */
#include "report_engine/ReportRun.h"

#include "report_engine/ReportTemplateData.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTime>
#include <QUrl>

namespace vorlan {

namespace {
// The painter is a function-local static, so it exists on first use. setReportChartPainter
// replaces it, and the constructor refuses charts while it is empty.
ReportChartPainter &chartPainter()
{
    static ReportChartPainter painter;
    return painter;
}
} // namespace

void setReportChartPainter(ReportChartPainter painter)
{
    chartPainter() = std::move(painter);
}

namespace {

// Pages are laid out at a fixed resolution, whatever the screen, so they are the same in the
// preview, on the printer and in the PDF; painting scales them. It is four times the pixel of
// CSS, because fonts measure their lines in whole layout pixels: at 96 dots per inch a 5 pt
// line would take 9 pixels instead of 8. The document layout keeps pixel lengths of templates
// (paddings, borders, widths, images) at their CSS size on any resolution.
constexpr double kCssDpi = 96.0;
constexpr int kPixelScale = 4;
// 96 × 4 = 384 dots per inch, so one CSS pixel is four layout pixels.
constexpr double kLayoutDpi = kCssDpi * kPixelScale;

// Converts millimetres to layout pixels. For example, 210 mm gives 210 × 384 / 25.4 ≈ 3174.8.
double mmToLayout(double mm)
{
    return mm * kLayoutDpi / 25.4;
}

// A 1×1 image whose resolution is the layout resolution (384 / 0.0254 ≈ 15118 dots per metre).
// Documents measure their fonts against it, so the layout never depends on a screen. It is built
// once, on the first call.
QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(kLayoutDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kLayoutDpi / 0.0254));
        return image;
    }();
    return &device;
}

// The families are tried in order. The font is 9 pt at the layout resolution.
QFont defaultReportFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPointSizeF(9);
    return font;
}

// The CSS goes into a style block ahead of the content, so the body, header and footer documents
// all get the same rules.
QString wrapHtml(const QString &css, const QString &content)
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>%1</style></head>"
                          "<body>%2</body></html>")
        .arg(css, content);
}

// The pictures a document may show by name: the charts ("chart:NAME") and the report's own
// images ("image:NAME").
struct DocumentImages
{
    const QMap<QString, QImage> *charts = nullptr;
    const QMap<QString, QImage> *images = nullptr;
};

// A document of the given width; with a page height, paginated (laid out once either way).
std::unique_ptr<QTextDocument> makeDocument(const QString &html, double width,
                                            double pageHeight = 0, DocumentImages pictures = {})
{
    auto doc = std::make_unique<QTextDocument>();
    // The paint device is set before any HTML, so text is measured at kLayoutDpi rather than at a
    // screen's resolution.
    doc->documentLayout()->setPaintDevice(layoutDevice());
    doc->setUseDesignMetrics(true);
    // A zero margin makes the laid-out width exactly the printable width passed in.
    doc->setDocumentMargin(0);
    doc->setDefaultFont(defaultReportFont());
    // Registers each picture under its scheme plus its name, so that <img src="chart:NAME"> finds
    // it. A null set adds nothing.
    const auto add = [&doc](const QMap<QString, QImage> *set, const QString &scheme) {
        if (!set)
            return;
        for (auto it = set->cbegin(); it != set->cend(); ++it)
            doc->addResource(QTextDocument::ImageResource, QUrl(scheme + it.key()), it.value());
    };
    add(pictures.charts, QStringLiteral("chart:"));
    add(pictures.images, QStringLiteral("image:"));
    // With a page height, the document paginates and pageCount reports its pages. With zero, it is
    // one page of the given width whose height is the measured size.
    if (pageHeight > 0)
        doc->setPageSize(QSizeF(width, pageHeight));
    else
        doc->setTextWidth(width);
    // The pictures are registered before the HTML, so they are already present when it is laid
    // out.
    doc->setHtml(html);
    return doc;
}

void drawDocument(QPainter &painter, QTextDocument &doc, const QRectF &clip)
{
    QAbstractTextDocumentLayout::PaintContext context;
    // Text is forced to black, so the application's palette cannot tint report text.
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = clip;
    // The clip goes into the context and also onto the painter, intersected with any clip already
    // set. The save and restore keep it from reaching the next part that is drawn.
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

// Holds everything the constructor computes and paint reads back. All heights are layout pixels of
// the printable area.
struct ReportRun::Private
{
    QString fileName;
    ReportLayout layout;
    QString css;
    std::unique_ptr<ReportTemplateData> context;
    QMap<QString, QImage> charts;
    QMap<QString, QImage> images;
    QString bodyHtml;
    std::unique_ptr<QTextDocument> body;
    double width = 0;        // of the page's printable area, layout pixels
    double pageHeight = 0;   // of the page's printable area
    double headerHeight = 0; // room kept for the page header, spacing included
    double footerHeight = 0;
    // The page height less the header and footer rooms. Each page of the paginated body document
    // is this tall.
    double bodyHeight = 0;
    // At least 1 once construction has finished.
    int pages = 0;

    DocumentImages pictures() const { return {&charts, &images}; }

    // The message names the template part, the report and the project file.
    [[noreturn]] void templateError(const QString &part, const QString &message) const
    {
        throw ReportError(QStringLiteral("Ошибка в шаблоне %1 отчета «%2» файла %3: %4")
                              .arg(part, layout.name, fileName, message));
    }

    // Renders against the shared context. A failure becomes a ReportError rather than an empty
    // result.
    QString render(const QString &part, const QString &text) const
    {
        QString result, error;
        if (!context->render(text, &result, &error))
            templateError(part, error);
        return result;
    }

    // A whitespace-only template yields an empty string, which callers treat as "no header or
    // footer" and skip. page and pages are written into the shared context even from this const
    // method, because the context is held through a pointer.
    QString pageHtml(const QString &part, const QString &text, int page) const
    {
        if (text.trimmed().isEmpty())
            return {};
        context->setText(QStringLiteral("page"), QString::number(page));
        context->setText(QStringLiteral("pages"), QString::number(pages));
        return render(part, text);
    }
};

// A relative projectFile is resolved against hostDir; QDir::filePath passes a full path through
// unchanged.
ReportRun ReportRun::prepare(const ReportData &data, const QString &hostDir)
{
    const QString path = QDir(hostDir).filePath(data.projectFile);
    return ReportRun(ReportProject::load(path), data);
}

ReportRun::ReportRun(const ReportProject &project, const ReportData &data)
    : d(std::make_unique<Private>())
{
    d->fileName = project.fileName();
    d->layout = project.report(data.reportName);
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw ReportError(QStringLiteral("Отчет «%1» строится только в графическом приложении")
                              .arg(data.reportName));
    // The project style comes first and the report's style after it, so the report's rules win
    // over project rules of equal specificity.
    d->css = project.style() + QLatin1Char('\n') + d->layout.style;
    d->context = std::make_unique<ReportTemplateData>(data);
    d->images = data.images;
    d->context->setPartials(project.partials());
    d->context->setText(QStringLiteral("report_name"), d->layout.name);
    // title() reads d->layout, which is already set by this point.
    d->context->setText(QStringLiteral("report_title"), title());
    const QDateTime now = QDateTime::currentDateTime();
    d->context->setText(QStringLiteral("printed_date"), now.toString(QStringLiteral("dd.MM.yyyy")));
    d->context->setText(QStringLiteral("printed_time"), now.toString(QStringLiteral("HH:mm")));

    // Only the printable rectangle is laid out. The margins come from the page layout that paint
    // gives the device.
    const QRectF paintMm = d->layout.pageLayout().paintRect(QPageLayout::Millimeter);
    d->width = mmToLayout(paintMm.width());
    d->pageHeight = mmToLayout(paintMm.height());
    const double spacing = mmToLayout(d->layout.spacing);

    if (!data.charts.isEmpty()) {
        const ReportChartPainter &drawReportChart = chartPainter();
        QCoreApplication *application = QCoreApplication::instance();
        if (!drawReportChart || !application || !application->inherits("QApplication"))
            throw ReportError(
                QStringLiteral("Диаграммы отчета «%1» строятся только в приложении с окнами")
                    .arg(data.reportName));
        // Drawn in CSS pixels: the document shows an image at its size in CSS pixels.
        const QSizeF size
            = QSizeF(d->width, qMin(d->width * 0.38, d->pageHeight * 0.5)) / kPixelScale;
        // The charts are drawn in CSS pixels. For example, with width 3000 and pageHeight 4000,
        // min(1140, 2000) = 1140, giving 3000×1140 layout pixels, drawn as 750×285.
        for (const ReportChart &chart : data.charts) {
            d->charts.insert(chart.name, drawReportChart(chart, size));
            // Sets chart_NAME to "1", so a template can wrap a chart in {{#chart_NAME}}.
            d->context->setText(QStringLiteral("chart_") + chart.name, QStringLiteral("1"));
        }
    }

    // The page header and footer keep the room they take on the first page on every page.
    const QString header = d->pageHtml(QStringLiteral("header"), d->layout.header, 1);
    // At this point pages is still 0, so both parts are measured with page 1 and pages 0.
    const QString footer = d->pageHtml(QStringLiteral("footer"), d->layout.footer, 1);
    // Each room is the part's natural height at full width plus the spacing. An empty part takes
    // no room.
    if (!header.isEmpty())
        d->headerHeight
            = makeDocument(wrapHtml(d->css, header), d->width, 0, d->pictures())->size().height()
              + spacing;
    if (!footer.isEmpty())
        d->footerHeight
            = makeDocument(wrapHtml(d->css, footer), d->width, 0, d->pictures())->size().height()
              + spacing;
    d->bodyHeight = d->pageHeight - d->headerHeight - d->footerHeight;
    // The body must keep at least a fifth of the page. For example, on a 4000-pixel page, a header
    // and footer totalling more than 3200 throw.
    if (d->bodyHeight < d->pageHeight * 0.2)
        throw ReportError(QStringLiteral("Верхний и нижний колонтитулы отчета «%1» файла %2 не "
                                         "оставляют места на странице")
                              .arg(d->layout.name, d->fileName));

    // The body is rendered once; it uses the chart and image keys set above.
    d->bodyHtml = d->render(QStringLiteral("body"), d->layout.body);
    d->body = makeDocument(wrapHtml(d->css, d->bodyHtml), d->width, d->bodyHeight, d->pictures());
    // An empty body reports 0 pages. One page is kept so the header and footer still print.
    d->pages = qMax(1, d->body->pageCount());
}

ReportRun::~ReportRun() = default;
ReportRun::ReportRun(ReportRun &&) noexcept = default;
ReportRun &ReportRun::operator=(ReportRun &&) noexcept = default;

QString ReportRun::reportName() const
{
    return d->layout.name;
}

QString ReportRun::title() const
{
    return d->layout.title.isEmpty() ? d->layout.name : d->layout.title;
}

QPageLayout ReportRun::pageLayout() const
{
    return d->layout.pageLayout();
}

int ReportRun::pageCount() const
{
    return d->pages;
}

QString ReportRun::bodyHtml() const
{
    return d->bodyHtml;
}

QString ReportRun::headerHtml(int page) const
{
    return d->pageHtml(QStringLiteral("header"), d->layout.header, page);
}

QString ReportRun::footerHtml(int page) const
{
    return d->pageHtml(QStringLiteral("footer"), d->layout.footer, page);
}

bool ReportRun::paint(QPagedPaintDevice *device, const ReportProgress &progress, int firstPage,
                      int lastPage) const
{
    // For example, with 5 pages, firstPage 2 and lastPage 0 give pages 2..5 and a total of 4; a
    // firstPage of 9 becomes 5.
    firstPage = qBound(1, firstPage, d->pages);
    lastPage = lastPage <= 0 ? d->pages : qBound(firstPage, lastPage, d->pages);
    const int total = lastPage - firstPage + 1;
    // progress is asked before the device is touched, so stopping here leaves the device
    // unchanged.
    if (progress && !progress(0, total))
        return false;

    device->setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(device))
        throw ReportError(
            QStringLiteral("Не удалось начать печать отчета «%1»").arg(d->layout.name));
    // Pictures go to the PDF as they are, not recompressed as JPEG: a barcode's edges and a
    // drawing's lines stay sharp.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // Scales layout pixels to device pixels. At 600 dpi the factor is 600 / 384 = 1.5625.
    const double sx = device->logicalDpiX() / kLayoutDpi;
    const double sy = device->logicalDpiY() / kLayoutDpi;
    const double spacing = mmToLayout(d->layout.spacing);

    for (int page = firstPage; page <= lastPage; ++page) {
        // A new page starts only between pages. The stop check comes first, and a stop ends the
        // painter on the pages already drawn.
        if (page > firstPage) {
            if (progress && !progress(page - firstPage, total)) {
                painter.end();
                return false;
            }
            device->newPage();
        }
        // The outer save undoes the scale and the footer translation at the end of the page.
        painter.save();
        painter.scale(sx, sy);
        // The header is rendered and built again for every page, so its page number is current.
        const QString header = headerHtml(page);
        if (!header.isEmpty()) {
            auto doc = makeDocument(wrapHtml(d->css, header), d->width, 0, d->pictures());
            // The clip leaves out the spacing, which forms the gap below the header.
            drawDocument(painter, *doc, QRectF(0, 0, d->width, d->headerHeight - spacing));
        }
        painter.save();
        // Shifts the body so that page N's band, which starts at (N−1)·bodyHeight, lands just
        // under the header. For example, on page 3 with a header of 400 and a body height of 3000,
        // the shift is 400 − 6000 = −5600.
        painter.translate(0, d->headerHeight - (page - 1) * d->bodyHeight);
        drawDocument(painter, *d->body,
                     QRectF(0, (page - 1) * d->bodyHeight, d->width, d->bodyHeight));
        painter.restore();
        const QString footer = footerHtml(page);
        if (!footer.isEmpty()) {
            auto doc = makeDocument(wrapHtml(d->css, footer), d->width, 0, d->pictures());
            // The footer's top sits footerHeight − spacing above the bottom of the page, leaving
            // the spacing as a gap above it.
            painter.translate(0, d->pageHeight - (d->footerHeight - spacing));
            drawDocument(painter, *doc, QRectF(0, 0, d->width, d->footerHeight - spacing));
        }
        painter.restore();
    }
    painter.end();
    // The final call's result is ignored, because everything is already painted.
    if (progress)
        progress(total, total);
    return true;
}

bool ReportRun::writePdf(const QString &path, const ReportProgress &progress) const
{
    // QSaveFile writes elsewhere until commit, so nothing appears at path before then.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    bool done = false;
    {
        // The writer lives in an inner block, so it is destroyed before the file is committed or
        // cancelled.
        QPdfWriter writer(&file);
        writer.setTitle(title());
        writer.setCreator(QStringLiteral("Vorlan"));
        // This resolution fixes the scale factors that paint computes.
        writer.setResolution(600);
        done = paint(&writer, progress);
    }
    if (!done) {
        // A stopped run leaves no new file at path.
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw ReportError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace vorlan
