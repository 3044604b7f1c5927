/*
 * Edits one counterparty through a CounterpartyEditor: LoadKA copies the editor's fields, bank
 * accounts and read-only state into the widgets, and toFields copies the widgets back before each
 * save or close check. Every editor call goes through run, which wraps it in guarded with the
 * prompter. Closing by any path ends in done, which asks the editor whether the dialog may close;
 * Cancel first marks the record unsaved when the user typed into the name, full name or comment.
 */
#include "catalogues/ui/TfrmEditKAm.h"

#include "platform/ui/WindowKit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

TfrmEditKAm::TfrmEditKAm(ModuleContext &context, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_prompter(prompter)
    , m_editor(*context.services, prompter)
{
    setObjectName(QStringLiteral("TfrmEditKAm"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 180);
    grid->setColumnMinimumWidth(1, 320);
    leKod = addLabeledEdit(grid, 0, 0, QStringLiteral("leKod"), QStringLiteral("Код:")).edit;
    leName = addLabeledEdit(grid, 0, 1, QStringLiteral("leName"), QStringLiteral("Наименование:"))
                 .edit;
    leFulName = addLabeledEdit(grid, 1, 0, QStringLiteral("leFulName"),
                               QStringLiteral("Полное наименование:"), 2)
                    .edit;
    leINN = addLabeledEdit(grid, 2, 0, QStringLiteral("leINN"), QStringLiteral("ИНН:")).edit;
    leKPP = addLabeledEdit(grid, 2, 1, QStringLiteral("leKPP"), QStringLiteral("КПП:")).edit;
    leAdres
        = addLabeledEdit(grid, 3, 0, QStringLiteral("leAdres"), QStringLiteral("Адрес:"), 2).edit;
    lePhone
        = addLabeledEdit(grid, 4, 0, QStringLiteral("lePhone"), QStringLiteral("Телефон:")).edit;
    leKoment
        = addLabeledEdit(grid, 4, 1, QStringLiteral("leKoment"), QStringLiteral("Комментарий:"))
              .edit;
    grid->addWidget(new QLabel(QStringLiteral("Расчетный счет:")), 10, 0, 1, 2);
    cbRS = named(new QComboBox, "cbRS");
    grid->addWidget(cbRS, 11, 0, 1, 2);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    btnSave = named(new QPushButton(QStringLiteral("Сохранить")), "btnSave");
    btnCancel = named(new QPushButton(QStringLiteral("Закрыть")), "btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Only these three edits set m_userChanged, and textEdited ignores setText, so loading a
    // record never sets it.
    for (QLineEdit *e : {leName, leFulName, leKoment})
        connect(e, &QLineEdit::textEdited, this, [this] { m_userChanged = true; });
    // activated fires only on a user choice, so filling the combo in LoadKA does not call
    // chooseAccount.
    connect(cbRS, &QComboBox::activated, this,
            [this](int index) { m_editor.chooseAccount(index); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        run([this] {
            toFields();
            if (m_editor.save()) {
                // After a successful save the title is refreshed from the editor before accept,
                // which still passes through done and its mayClose check.
                setWindowTitle(m_editor.caption());
                accept();
            }
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (m_userChanged) {
            // Typed changes are marked unsaved before reject reaches done and its mayClose check.
            m_editor.markUnsaved();
            setWindowTitle(m_editor.caption());
        }
        reject();
    });
    // Enter in a field presses no button: each command is a click of its own.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    placeDialog(this, m_editor.caption());
}

void TfrmEditKAm::run(const std::function<void()> &handler)
{
    guarded(m_prompter, handler);
}

bool TfrmEditKAm::LoadKA(qint64 value)
{
    bool ok = false;
    run([&] { ok = m_editor.load(value); });
    // The widgets are filled even when load fails, from whatever the editor then holds; the result
    // only reports success.
    const CounterpartyFields &f = m_editor.fields();
    leKod->setText(f.kod);
    leName->setText(f.name);
    leFulName->setText(f.fulName);
    leINN->setText(f.inn);
    leKPP->setText(f.kpp);
    leAdres->setText(f.adres);
    lePhone->setText(f.phone);
    leKoment->setText(f.koment);
    cbRS->clear();
    cbRS->addItems(m_editor.accountItems());
    cbRS->setCurrentIndex(m_editor.accountIndex());
    const bool ro = m_editor.isReadOnly();
    // Read-only disables Save and locks only the code, name and comment edits; the other edits
    // stay editable.
    btnSave->setEnabled(!ro);
    for (QLineEdit *e : {leKod, leName, leKoment})
        e->setReadOnly(ro);
    setWindowTitle(m_editor.caption());
    return ok;
}

void TfrmEditKAm::toFields()
{
    CounterpartyFields &f = m_editor.fields();
    f.kod = leKod->text();
    f.name = leName->text();
    f.fulName = leFulName->text();
    f.inn = leINN->text();
    f.kpp = leKPP->text();
    f.adres = leAdres->text();
    f.phone = lePhone->text();
    f.koment = leKoment->text();
}

void TfrmEditKAm::done(int result)
{
    // A call to done made while mayClose is still running returns at once without closing.
    if (m_closing)
        return;
    // mayClose starts true, so the dialog closes unless the editor's mayClose actually returns
    // false.
    bool mayClose = true;
    m_closing = true;
    run([&] {
        toFields();
        mayClose = m_editor.mayClose();
    });
    m_closing = false;
    if (!mayClose)
        return;
    QDialog::done(result);
}

} // namespace vorlan
