/*
 * Shared helpers for the catalogue windows. guarded runs a handler and turns DbError and standard
 * exceptions into an error box. The other helpers set up read-only grids, read and set their
 * current row, add labelled edits, make a click select an edit's text and centre a dialog over its
 * owner.
 */
#include "WindowSupport.h"

#include "QueryRowsModel.h"

#include "platform/Connection.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QEvent>

namespace vorlan::catalogue_ui {

void guarded(Prompter &prompter, const std::function<void()> &handler)
{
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
    // Each logical row takes two grid rows, label above edit: row 1 puts the label in grid row 2
    // and the edit in row 3.
    grid->addWidget(le.label, row * 2, column, 1, columnSpan);
    grid->addWidget(le.edit, row * 2 + 1, column, 1, columnSpan);
    return le;
}

void setUpGrid(QTableView *grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height is the font height plus 6 px of padding.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setAlternatingRowColors(true);
}

int currentRow(QAbstractItemView *view)
{
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void setCurrentRow(QTableView *grid, int row)
{
    auto *rows = dynamic_cast<QueryRowsModel *>(grid->model());
    // ensureRow runs before the bounds check, so a row past those fetched so far can still be
    // reached. Other models skip this step.
    if (rows)
        rows->ensureRow(row);
    if (row < 0 || row >= grid->model()->rowCount())
        return;
    // Keeps the current column; with no current index the column is -1 and becomes 0.
    const int column = std::max(grid->currentIndex().column(), 0);
    const QModelIndex index = grid->model()->index(row, column);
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
    // The filter is a child of the edit and goes away with it.
    edit->installEventFilter(new SelectAllOnClick(edit));
}

void placeDialog(QWidget *dialog, const QString &caption)
{
    dialog->setWindowTitle(caption);
    dialog->adjustSize();
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // The owner's top-level frame is used when there is one, else the screen's available area.
    const QRect area = owner ? owner->frameGeometry() : dialog->screen()->availableGeometry();
    QRect r = dialog->frameGeometry();
    r.moveCenter(area.center());
    dialog->move(r.topLeft());
}

} // namespace vorlan::catalogue_ui
