/*
 * Builds the widgets that the report dialogs share and opens the pickers for their filters.
 * addPeriodRow lays two date pickers into one cell spanning grid columns 1 to 3, and each filter
 * row fills columns 0 to 3 with a label, a read-only edit and two tool buttons. The pick functions
 * send the current ID to the Prompter and return its choice. Every widget gets its name through
 * ui::named.
 */
#include "report_engine/ui/ReportDialogKit.h"

#include "platform/Prompter.h"
#include "platform/ui/WindowKit.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vorlan::reportkit {

namespace {

QDateEdit *periodPicker(const char *name, const QDateTime &value)
{
    // Only the day of `value` is shown; its time is dropped.
    auto *edit = ui::named(new QDateEdit(value.date()), name);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

FilterRow addFilterRow(QGridLayout *grid, int row, const QString &label, const char *editName,
                       const char *pickName, const char *clearName)
{
    FilterRow r;
    grid->addWidget(new QLabel(label), row, 0);
    // The edit starts with ReportFilter::kAll and is read-only: the user cannot type into it, so
    // its text is set only from code.
    r.edit = ui::named(new QLineEdit(ReportFilter::kAll), editName);
    r.edit->setReadOnly(true);
    r.edit->setMinimumWidth(260);
    r.pick = ui::named(new QToolButton, pickName);
    r.pick->setText(QStringLiteral("..."));
    r.clear = ui::named(new QToolButton, clearName);
    r.clear->setText(QStringLiteral("X"));
    grid->addWidget(r.edit, row, 1);
    grid->addWidget(r.pick, row, 2);
    grid->addWidget(r.clear, row, 3);
    return r;
}

} // namespace

std::pair<QDateEdit *, QDateEdit *> addPeriodRow(QGridLayout *grid, int row, const QDateTime &from,
                                                 const QDateTime &to)
{
    grid->addWidget(new QLabel(QStringLiteral("Период:")), row, 0);
    auto *period = new QHBoxLayout;
    QDateEdit *first = periodPicker("DT_Beg", from);
    QDateEdit *last = periodPicker("DT_End", to);
    period->addWidget(first);
    period->addWidget(new QLabel(QStringLiteral("-")));
    period->addWidget(last);
    period->addStretch();
    // Spanning columns 1 to 3 lines the period up with the filter rows' edits and buttons.
    grid->addLayout(period, row, 1, 1, 3);
    return {first, last};
}

FilterRow addCounterpartyRow(QGridLayout *grid, int row)
{
    FilterRow r
        = addFilterRow(grid, row, QStringLiteral("Контрагент:"), "leKA", "btnSelTMC", "btnDelTMC");
    r.pick->setToolTip(QStringLiteral("Выбрать контрагента"));
    return r;
}

FilterRow addProjectRow(QGridLayout *grid, int row)
{
    FilterRow r = addFilterRow(grid, row, QStringLiteral("Проект:"), "leProect", "btnAddProect",
                               "btnDelProect");
    r.pick->setToolTip(QStringLiteral("Выбрать проект"));
    return r;
}

std::optional<PickedRow> pickCounterparty(Prompter &prompter, qint64 current)
{
    PickRequest request;
    // The current ID goes with the request; the catalogue's choice is returned as it comes, empty
    // when canceled.
    request.mode = 11;
    request.currentId = current;
    return prompter.pickCatalogue(request);
}

std::optional<PickedRow> pickProject(Prompter &prompter, qint64 current)
{
    PickRequest request;
    // Unlike the counterparty, projects go through pickSelection rather than pickCatalogue.
    request.mode = 3;
    request.currentId = current;
    return prompter.pickSelection(request);
}

} // namespace vorlan::reportkit
