#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace vorlan {

// The " №" cell of the product line grid: the line's number in the list, 5 pixels from the
// cell's left edge.
class LineNumberDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// The "А" cell of the product line grid: the icon of the line (automatic or manual, with or
// without a scheme) as the document tells it by row, 2 pixels from the cell's left edge.
class LineIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using IconIndex = std::function<int(int row)>;
    LineIconDelegate(IconIndex iconIndex, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    IconIndex m_iconIndex;
};

// The "Наименование" cell of the product line grid: tinted red for a line that breaks a
// restriction of the catalogue, amber for a line written against one (its override), as the
// document tells it by row (0 none, 1 breaks, 2 override); the rules are its tool tip.
class LineRestrictionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using State = std::function<int(int row)>;
    LineRestrictionDelegate(State state, QObject *parent = nullptr);
    static QColor tint(int state);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    State m_state;
};

// The "Кол-во" cell of the material grid: a yellow frame inside the cell for a row taken from
// the line's scheme, a red one for a row added by hand, as the document tells it by row
// (0 none, 1 yellow, 2 red).
class MaterialFrameDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Frame = std::function<int(int row)>;
    MaterialFrameDelegate(Frame frame, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    static QColor frameColor(int frame);

private:
    Frame m_frame;
};

// The "Действительный материал" cell of the replacement table: a row that drops its material
// (no actual material) shows "НЕТ" 50 pixels right of the cell's left edge and 2 pixels below
// its top, as the document tells it by row.
class DroppedMaterialDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Dropped = std::function<bool(int row)>;
    DroppedMaterialDelegate(Dropped dropped, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    Dropped m_dropped;
};

} // namespace vorlan
