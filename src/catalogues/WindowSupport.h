#pragma once

#include "platform/Connection.h"
#include "platform/Prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <functional>

class QAbstractItemView;
class QGridLayout;
class QTableView;

namespace vorlan::catalogue_ui {

// Runs one handler of a window; a database error that ends it is shown as an error box and
// the window goes on.
void guarded(Prompter &prompter, const std::function<void()> &handler);

// A line edit with its label above it, as the module's labelled edits look.
struct LabeledEdit
{
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
};
LabeledEdit addLabeledEdit(QGridLayout *grid, int row, int column, const QString &name,
                           const QString &caption, int columnSpan = 1);

// A read-only grid with whole-row selection, as every list of the module shows.
void setUpGrid(QTableView *grid);
// The current row of a grid, -1 without one.
int currentRow(QAbstractItemView *view);
// Makes the row current when it exists (reading on in a lazy model as needed).
void setCurrentRow(QTableView *grid, int row);

// A click in the edit selects all of its text.
void selectAllOnClick(QLineEdit *edit);

// Sets a window's caption and centres it over its owner (or the screen).
void placeDialog(QWidget *dialog, const QString &caption);

// The name of a control, as the module names it ("btnSave"), for tests and style sheets.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace vorlan::catalogue_ui
