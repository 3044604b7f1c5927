/*
 * Wraps a painting function in a QIconEngine so that an icon draws itself at any requested size.
 * paint maps the function's square of `units` onto the largest square centred in the target rect.
 * pixmap and scaledPixmap paint into a transparent pixmap through that same path. roundPen gives
 * the round-capped, round-joined pen the glyphs share.
 */
#include "platform/ui/PaintedIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace vorlan::glyph {

namespace {

class PaintedIconEngine : public QIconEngine
{
public:
    PaintedIconEngine(std::function<void(QPainter &)> paint, qreal units)
        : m_paint(std::move(paint))
        , m_units(units)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The smaller side sets the square. A 32×24 rect gives side 24, a shift of (32−24)/2 = 4
        // pixels in x, and with 24 units a scale of 1.
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2);
        painter->scale(side / m_units, side / m_units);
        // The opacity is set after the save, so the restore below resets it along with the
        // transform.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        m_paint(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // The pixmap has size × scale device pixels but declares that ratio, so painting into the
        // logical rect fills it. At scale 2, a 16×16 icon becomes 32×32 pixels.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // QIcon needs its own engine when it is copied and detached; the clone is built from the same
    // paint function and units.
    QIconEngine *clone() const override { return new PaintedIconEngine(m_paint, m_units); }

private:
    std::function<void(QPainter &)> m_paint;
    qreal m_units;
};

} // namespace

QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QIcon paintedIcon(std::function<void(QPainter &)> paint, qreal units)
{
    return QIcon(new PaintedIconEngine(std::move(paint), units));
}

} // namespace vorlan::glyph
