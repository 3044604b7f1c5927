/*
 * Edits a price type's name and whether VAT is included in the price, through a PriceTypeEditor
 * that loads, saves and keeps a modified flag. SetModified passes the flag to the editor and then
 * refreshes the window title and the Save button from it. Save copies both widgets into the editor
 * and closes with accept only when the editor saves.
 */
#include "catalogues/ui/TfrmEdTCG.h"

#include "platform/ui/WindowKit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

TfrmEdTCG::TfrmEdTCG(Connection &db, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_editor(db, prompter)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmEdTCG"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    leName
        = addLabeledEdit(grid, 0, 0, QStringLiteral("leName"), QStringLiteral("1. Наименование:"))
              .edit;
    leName->setMinimumWidth(300);
    layout->addLayout(grid);
    cbNDSinCena = named(new QCheckBox(QStringLiteral("НДС включен в цену")), "cbNDSinCena");
    layout->addWidget(cbNDSinCena);
    auto *buttons = new QHBoxLayout;
    btnSave = named(new QPushButton(QStringLiteral("Сохранить")), "btnSave");
    btnClose = named(new QPushButton(QStringLiteral("Закрыть")), "btnClose");
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // textEdited fires only on user typing, not on the setText in LoadTC, so loading the name
    // marks nothing modified.
    connect(leName, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    connect(cbNDSinCena, &QCheckBox::clicked, this, [this] { SetModified(true); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        guarded(m_prompter, [this] {
            m_editor.name = leName->text();
            m_editor.ndsInPrice = cbNDSinCena->isChecked();
            if (m_editor.save()) {
                // The flag is cleared before accept so the title and Save button show the saved
                // state.
                SetModified(false);
                accept();
            }
        });
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field presses no button: each command is a click of its own.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    placeDialog(this, QStringLiteral("Тип цены"));
}

void TfrmEdTCG::LoadTC(qint64 id)
{
    // The widgets are filled from the editor even when load fails, showing whatever values it then
    // holds.
    guarded(m_prompter, [&] { m_editor.load(id); });
    leName->setText(m_editor.name);
    cbNDSinCena->setChecked(m_editor.ndsInPrice);
    // Setting the check box while loading counts as a click on it.
    SetModified(m_editor.ndsInPrice);
}

void TfrmEdTCG::SetModified(bool changed)
{
    m_editor.setModified(changed);
    setWindowTitle(m_editor.caption());
    btnSave->setEnabled(m_editor.canSave());
}

} // namespace vorlan
