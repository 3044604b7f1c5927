#pragma once

#include "report_engine/ReportContext.h"

#include <QDateTime>

#include <utility>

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

// "Период:" with the pickers DT_Beg and DT_End, on the days of `from` and `to`.
std::pair<QDateEdit *, QDateEdit *> addPeriodRow(QGridLayout *grid, int row, const QDateTime &from,
                                                 const QDateTime &to);

struct FilterRow
{
    QLineEdit *edit = nullptr;
    QToolButton *pick = nullptr;
    QToolButton *clear = nullptr;
};

// "Контрагент:" (leKA, btnSelTMC, btnDelTMC) and "Проект:" (leProect, btnAddProect,
// btnDelProect): the edit showing the filter's text, its pick button and its "X".
FilterRow addCounterpartyRow(QGridLayout *grid, int row);
FilterRow addProjectRow(QGridLayout *grid, int row);

// The counterparty catalogue (kind 11, picking mode) and the selection dialog of projects
// (mode 3); nothing when the user cancels.
std::optional<PickedRow> pickCounterparty(Prompter &prompter, qint64 current);
std::optional<PickedRow> pickProject(Prompter &prompter, qint64 current);

} // namespace reportkit
} // namespace vorlan
