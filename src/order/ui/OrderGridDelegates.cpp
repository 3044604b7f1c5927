/*
 * Paints cells of the order's grids. Each delegate asks its row callback for a per-row value (an
 * icon index, a restriction state, a frame kind or a dropped flag) and draws over or instead of
 * the standard item. Three of them start from the shared empty-cell helper, so the selection and
 * row colours match the grid's other cells. An unset callback always leaves the plain look.
 */
#include "order/ui/OrderGridDelegates.h"

#include "order/ui/TfrmDOCZakazIcons.h"

#include <QApplication>
#include <QPainter>

namespace vorlan {

namespace {

// The cell's background as the grid paints it (selection, alternate rows), without its text.
void paintEmptyCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The copy keeps the state, the palette and the rectangle. Clearing the text, the icon and
    // their feature flags makes the style draw the background alone.
    QStyleOptionViewItem cell = option;
    cell.index = index;
    cell.text.clear();
    cell.icon = QIcon();
    cell.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    // Without a widget, the application's style is used.
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

} // namespace

void LineNumberDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    paintEmptyCell(painter, option, index);
    // The pen follows the selection, so the number stays readable on the highlight.
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    // The number comes from the index's row plus one (row 0 shows "1"), so it follows the row's
    // place in the grid, not any stored value.
    painter->drawText(option.rect.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::number(index.row() + 1));
    painter->restore();
}

LineIconDelegate::LineIconDelegate(IconIndex iconIndex, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_iconIndex(std::move(iconIndex))
{
}

void LineIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    paintEmptyCell(painter, option, index);
    // With no callback, or with a negative index, only the background is painted.
    const int icon = m_iconIndex ? m_iconIndex(index.row()) : -1;
    if (icon < 0)
        return;
    // The icon is at most 16 pixels and 2 less than the cell height, and it is centred vertically:
    // a 20-pixel cell gives 16 with a 2-pixel offset, and a 12-pixel cell gives 10 with 1.
    const int side = std::min(16, option.rect.height() - 2);
    const QRectF square(option.rect.left() + 2,
                        option.rect.top() + (option.rect.height() - side) / 2, side, side);
    paintLineIcon(painter, square, icon);
}

LineRestrictionDelegate::LineRestrictionDelegate(State state, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(std::move(state))
{
}

// Any state other than 1 or 2 gives an invalid colour, which leaves the background unchanged.
QColor LineRestrictionDelegate::tint(int state)
{
    switch (state) {
    case 1:
        return QColor(255, 190, 190);
    case 2:
        return QColor(255, 228, 160);
    default:
        return QColor();
    }
}

void LineRestrictionDelegate::initStyleOption(QStyleOptionViewItem *option,
                                              const QModelIndex &index) const
{
    // The base fills the text and the font first; only a valid tint then replaces the style's
    // background brush.
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor colour = tint(m_state ? m_state(index.row()) : 0);
    if (colour.isValid())
        option->backgroundBrush = QBrush(colour);
}

MaterialFrameDelegate::MaterialFrameDelegate(Frame frame, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_frame(std::move(frame))
{
}

QColor MaterialFrameDelegate::frameColor(int frame)
{
    switch (frame) {
    case 1:
        return QColor(235, 195, 0);
    case 2:
        return QColor(220, 30, 30);
    default:
        return QColor();
    }
}

void MaterialFrameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The standard cell is painted first, so the frame lies over its text and background.
    QStyledItemDelegate::paint(painter, option, index);
    const QColor color = frameColor(m_frame ? m_frame(index.row()) : 0);
    if (!color.isValid())
        return;
    // Along the inside of the cell's border: top left to top right, down, along the bottom and
    // back up.
    painter->save();
    // With antialiasing off, the 2-pixel pen sits on whole pixels. The rectangle inset by 1
    // centres the pen on it, so a cell spanning 0 to 100 gets a rectangle from 1 to 99 whose
    // stroke covers 0 to 100.
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color, 2);
    // A miter join keeps the frame's corners square.
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

DroppedMaterialDelegate::DroppedMaterialDelegate(Dropped dropped, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_dropped(std::move(dropped))
{
}

void DroppedMaterialDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // Rows that are not dropped, and every row when there is no callback, keep their normal text.
    if (!m_dropped || !m_dropped(index.row())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A dropped row's own text is suppressed and "НЕТ" is drawn in its place, in the colours used
    // for selected or unselected text.
    paintEmptyCell(painter, option, index);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(50, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      QStringLiteral("НЕТ"));
    painter->restore();
}

} // namespace vorlan
