/*
 * Edits two QDateTime values owned by the caller through date editors. Only the date parts are
 * shown and changed. accept writes them back with each value's original time of day, and Cancel
 * leaves both untouched.
 */
#include "shell/ui/TfrmPeriod.h"

#include "platform/ui/WindowKit.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace vorlan {

TfrmPeriod::TfrmPeriod(QDateTime &first, QDateTime &end, QWidget *parent)
    : QDialog(parent)
    , m_first(first)
    , m_end(end)
{
    setWindowTitle(QStringLiteral("Выбор периода отбора"));
    setWindowIcon(ui::moduleIcon());
    auto *form = new QFormLayout(this);
    // The editor starts on the date part only; the time is neither shown nor editable.
    dtpFirst = new QDateEdit(first.date(), this);
    dtpFirst->setObjectName(QStringLiteral("dtpFirst"));
    // The calendar popup lets a date be picked from a month view instead of typed.
    dtpFirst->setCalendarPopup(true);
    dtpEnd = new QDateEdit(end.date(), this);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    dtpEnd->setCalendarPopup(true);
    form->addRow(QStringLiteral("Дата начала:"), dtpFirst);
    form->addRow(QStringLiteral("Дата конца:"), dtpEnd);
    auto *buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Выполнить"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPeriod::accept()
{
    // Each date keeps its own time of day; a start after the end is accepted as it is.
    m_first = QDateTime(dtpFirst->date(), m_first.time());
    // For example, an end at 23:59 keeps 23:59 on whatever day is picked.
    m_end = QDateTime(dtpEnd->date(), m_end.time());
    QDialog::accept();
}

} // namespace vorlan
