#pragma once

#include "platform/Prompter.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <functional>

class QAbstractItemView;
class QGridLayout;
class QTableView;

namespace vorlan {
class QueryRowsModel;
}

// What every window of the module is built from: guarded handlers, labelled edits, grids and
// their current row, dialog placement, control names and the module's icon.
namespace vorlan::ui {

// Runs one handler of a window. A database error or any other error that ends it is shown as
// an error box, and the window goes on.
void guarded(Prompter &prompter, const std::function<void()> &handler);

// A line edit with its label above it, as the module's labelled edits look.
struct LabeledEdit
{
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
};
LabeledEdit addLabeledEdit(QGridLayout *grid, int row, int column, const QString &name,
                           const QString &caption, int columnSpan = 1);

// A grid with whole-row selection and no editing, as every list of the module shows; cells the
// model marks (QueryRowsModel::MarkRole) are tinted.
void setUpGrid(QTableView *grid);
// The same over a list model, with the model's column widths (in characters) and hidden
// columns; the last column takes the rest of the width.
void setUpGrid(QTableView *grid, QueryRowsModel *model);
// The current row of a grid, -1 without one.
int currentRow(const QAbstractItemView *view);
// Widens the columns of a list grid so that their titles and texts show whole; the last
// visible column takes the width of its own texts and stretches over whatever is left.
void fitColumnsToContents(QTableView *view);
// The width a grid needs to show every visible column without scrolling sideways.
int columnsWidth(const QTableView *view);
// Lets a dialog's grid ask for the width of its columns, at most the given share of the
// screen's width, so that the dialog opens (and grows) wide enough for them.
void keepColumnsVisible(QTableView *view, double screenShare);

// Makes the row current when it exists (reading on in a lazy model as needed), keeping the
// current column when it is shown.
void setCurrentRow(QTableView *grid, int row);

// A click in the edit selects all of its text.
void selectAllOnClick(QLineEdit *edit);

// Sets a dialog's caption and the module's icon, and centres it over its owner (or the
// screen).
void placeDialog(QWidget *dialog, const QString &caption);

// The module's own icon: a window with lowered blinds.
QIcon moduleIcon();

// The name of a control, as the module names it ("btnSave"), for tests and style sheets.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace vorlan::ui
