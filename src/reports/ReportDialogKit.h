#pragma once

#include "reports/ReportContext.h"

#include <QDateTime>

class QDateEdit;
class QGridLayout;
class QLineEdit;
class QToolButton;

namespace vorlan {

class Prompter;

// The parts the report dialogs share: the period's two date pickers (the dialog's period runs
// from 00:00:00 of the first day to 23:59:59 of the last, whatever date is picked), and a
// filter row — a read-only edit with its pick button and its "X".
namespace reportkit {

// A date picker with a calendar, on the day of `value`.
QDateEdit *periodPicker(const char *name, const QDateTime &value);

struct FilterRow
{
    QLineEdit *edit = nullptr;
    QToolButton *pick = nullptr;
    QToolButton *clear = nullptr;
};

// "Контрагент:"/"Проект:" rows: label, the edit showing the filter's text, the buttons.
FilterRow addFilterRow(QGridLayout *grid, int row, const QString &label, const char *editName,
                       const char *pickName, const char *clearName);

// The counterparty catalogue (kind 11, picking mode) and the selection dialog of projects
// (mode 3); nothing when the user cancels.
std::optional<PickedRow> pickCounterparty(Prompter &prompter, qint64 current);
std::optional<PickedRow> pickProject(Prompter &prompter, qint64 current);

} // namespace reportkit
} // namespace vorlan
