/*
 * Gives the module's windows one look and behaviour. setUpGrid fixes selection, row height and a
 * delegate that tints marked cells, then applies the QueryRowsModel's column specs. setCurrentRow
 * asks that model to read far enough before moving to a row. The width helpers build on each
 * other: fitColumnsToContents widens columns, columnsWidth adds them up with the frame and scroll
 * bar, and keepColumnsVisible makes that sum the grid's minimum width, capped by a share of the
 * screen.
 */
#include "platform/ui/WindowKit.h"

#include "platform/Connection.h"
#include "platform/QueryRowsModel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace vorlan::ui {

void guarded(Prompter &prompter, const std::function<void()> &handler)
{
    // DbError is tried first so that its message() is shown; thrown values that are neither
    // DbError nor std::exception are not caught here.
    try {
        handler();
    } catch (const DbError &e) {
        prompter.error(e.message());
    } catch (const std::exception &e) {
        prompter.error(QString::fromUtf8(e.what()));
    }
}

LabeledEdit addLabeledEdit(QGridLayout *grid, int row, int column, const QString &name,
                           const QString &caption, int columnSpan)
{
    LabeledEdit le;
    le.label = new QLabel(caption);
    le.edit = new QLineEdit;
    le.edit->setObjectName(name);
    le.label->setBuddy(le.edit);
    // Each logical row takes two grid rows, the label above the edit: row 1 puts the label on grid
    // row 2 and the edit on grid row 3.
    grid->addWidget(le.label, row * 2, column, 1, columnSpan);
    grid->addWidget(le.edit, row * 2 + 1, column, 1, columnSpan);
    return le;
}

namespace {
// Tints the cells the model marks.
class MarkedCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(QueryRowsModel::MarkRole).toBool())
            option->backgroundBrush = QBrush(QColor(255, 205, 205));
    }
};
} // namespace

void setUpGrid(QTableView *grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row height is the font's line height plus 6 pixels of padding.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setAlternatingRowColors(true);
    // A second call on the same grid keeps its tinting delegate instead of installing another.
    if (!dynamic_cast<MarkedCellDelegate *>(grid->itemDelegate()))
        grid->setItemDelegate(new MarkedCellDelegate(grid));
}

void setUpGrid(QTableView *grid, QueryRowsModel *model)
{
    setUpGrid(grid);
    grid->setModel(model);
    const int charWidth = grid->fontMetrics().averageCharWidth();
    for (int i = 0; i < model->columns().size(); ++i) {
        const ColumnSpec &c = model->columns().at(i);
        grid->setColumnHidden(i, c.hidden);
        if (c.width > 0)
            grid->setColumnWidth(i, std::max(3, c.width) * charWidth + 12);
    }
    grid->horizontalHeader()->setStretchLastSection(true);
}

int currentRow(const QAbstractItemView *view)
{
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void setCurrentRow(QTableView *grid, int row)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    // A lazy model may not yet have read as far as the row, so it is asked to before the row count
    // is checked.
    if (auto *rows = qobject_cast<QueryRowsModel *>(model))
        rows->ensureRow(row);
    if (row < 0 || row >= model->rowCount())
        return;
    // Keeps the current column, or column 0 when none is current (−1). A hidden column is replaced
    // by the first shown one, or by the last column when every column is hidden.
    int column = std::max(grid->currentIndex().column(), 0);
    if (grid->isColumnHidden(column)) {
        column = 0;
        while (column < model->columnCount() - 1 && grid->isColumnHidden(column))
            ++column;
    }
    const QModelIndex index = model->index(row, column);
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

namespace {
class SelectAllOnClick : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return false;
    }
};
} // namespace

void selectAllOnClick(QLineEdit *edit)
{
    edit->installEventFilter(new SelectAllOnClick(edit));
}

void placeDialog(QWidget *dialog, const QString &caption)
{
    dialog->setWindowTitle(caption);
    dialog->setWindowIcon(moduleIcon());
    dialog->adjustSize();
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Centres the dialog over its owner's top-level frame, or over the screen's free area when it
    // has no parent. adjustSize has already run, so the frame used here has the dialog's final
    // size.
    const QRect area = owner ? owner->frameGeometry() : dialog->screen()->availableGeometry();
    QRect r = dialog->frameGeometry();
    r.moveCenter(area.center());
    dialog->move(r.topLeft());
}

QIcon moduleIcon()
{
    return QIcon(QStringLiteral(":/vorlan/icons/blinds.png"));
}

namespace {
int lastVisibleColumn(const QTableView *view)
{
    const int columns = view->model() ? view->model()->columnCount() : 0;
    // Returns −1 when there is no model or every column is hidden, and the callers' loops then run
    // zero times.
    for (int c = columns - 1; c >= 0; --c) {
        if (!view->isColumnHidden(c))
            return c;
    }
    return -1;
}

// The width that shows a column's title and all its texts.
int contentWidth(const QTableView *view, int column)
{
    // QTableView keeps its override protected; the base class offers it.
    const QAbstractItemView *base = view;
    return std::max(base->sizeHintForColumn(column),
                    view->horizontalHeader()->sectionSizeHint(column));
}
} // namespace

void fitColumnsToContents(QTableView *view)
{
    const int last = lastVisibleColumn(view);
    for (int c = 0; c <= last; ++c) {
        if (view->isColumnHidden(c))
            continue;
        const int wanted = contentWidth(view, c);
        // Columns before the last only grow, keeping widths set earlier such as those from
        // setUpGrid. The last gets exactly its content width, since stretching covers the rest.
        view->setColumnWidth(c, c == last ? wanted : std::max(wanted, view->columnWidth(c)));
    }
}

int columnsWidth(const QTableView *view)
{
    // Counts both frame edges and the vertical scroll bar, so the columns still fit when that bar
    // appears.
    int width = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    const int last = lastVisibleColumn(view);
    for (int c = 0; c <= last; ++c) {
        // The last column is stretched over the grid: what it needs is its texts' width.
        if (!view->isColumnHidden(c))
            width += c == last ? contentWidth(view, c) : view->columnWidth(c);
    }
    return width;
}

void keepColumnsVisible(QTableView *view, double screenShare)
{
    fitColumnsToContents(view);
    const QScreen *screen = view->screen();
    // Without a screen, or with a limit of 0, the full column width becomes the minimum. With a
    // 1920-pixel screen and a share of 0.5, the minimum is capped at 960.
    const int limit = screen ? int(screen->availableGeometry().width() * screenShare) : 0;
    view->setMinimumWidth(limit > 0 ? std::min(columnsWidth(view), limit) : columnsWidth(view));
}

} // namespace vorlan::ui
