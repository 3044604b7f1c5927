/*
 * Renders a ReportChart into an off-screen image with Qt Charts and makes the report engine use
 * that renderer. drawReportChart puts one chart with a single bar set, a category axis of labels
 * and a value axis into a scene, sizes it in layout pixels and paints it into an image scale times
 * as fine. installReportCharts hands a wrapper with the default scale to setReportChartPainter.
 */
#include "report_engine/ui/ReportCharts.h"

#include "report_engine/ReportRun.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QPainter>
#include <QValueAxis>

namespace vorlan {

QImage drawReportChart(const ReportChart &chart, const QSizeF &size, int scale)
{
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The device pixel ratio lets the painter work in layout pixels: a 400×300 chart at scale 3 is
    // a 1200×900 image.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);

    // The scene owns the chart, and the chart its series and axes.
    QGraphicsScene scene;
    auto *view = new QChart;
    scene.addItem(view);
    view->setAnimationOptions(QChart::NoAnimation);
    view->setBackgroundVisible(false);
    view->legend()->hide();
    view->setTitle(chart.title);
    QFont titleFont = view->titleFont();
    titleFont.setPointSizeF(9);
    titleFont.setBold(true);
    view->setTitleFont(titleFont);
    view->setMargins(QMargins(2, 2, 2, 2));

    auto *set = new QBarSet(chart.title);
    set->setColor(QColor(0x4a, 0x7e, 0xbb));
    // Starting both at 0 keeps zero on the value axis, whatever the signs of the values.
    double top = 0, bottom = 0;
    // Labels and values pair by index; extra entries of the longer list are dropped.
    const int n = int(qMin(chart.labels.size(), chart.values.size()));
    for (int i = 0; i < n; ++i) {
        const double v = chart.values.at(i);
        *set << v;
        top = qMax(top, v);
        bottom = qMin(bottom, v);
    }
    auto *series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.8);
    view->addSeries(series);

    QFont axisFont;
    // Past 20 bars the labels shrink, past 12 they turn vertical, past 60 they are hidden.
    axisFont.setPointSizeF(n > 20 ? 6 : 7);
    auto *categories = new QBarCategoryAxis;
    categories->append(chart.labels.mid(0, n));
    categories->setLabelsFont(axisFont);
    if (n > 12)
        categories->setLabelsAngle(-90);
    if (n > 60)
        categories->setLabelsVisible(false);
    categories->setGridLineVisible(false);
    view->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    auto *values = new QValueAxis;
    values->setLabelsFont(axisFont);
    // Adds 5% above the highest bar; top equals bottom only when there are no values or all are
    // zero, and the range is then 0..1.
    values->setRange(bottom, top > bottom ? top * 1.05 : bottom + 1);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f"));
    view->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);

    view->setGeometry(QRectF(QPointF(0, 0), size));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Renders the scene's rectangle onto the same rectangle of the image, 1:1 in layout pixels.
    scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    painter.end();
    return image;
}

void installReportCharts()
{
    setReportChartPainter(
        [](const ReportChart &chart, const QSizeF &size) { return drawReportChart(chart, size); });
}

} // namespace vorlan
