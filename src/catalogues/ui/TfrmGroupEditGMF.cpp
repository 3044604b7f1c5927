/*
 * Edits one group of a catalogue of the given kind under a parent group, through an editor built
 * with both. LoadGroup fills the code, name and comment from the editor, and Save writes the three
 * edits back into the editor's fields and closes only when the editor saves.
 */
#include "catalogues/ui/TfrmGroupEditGMF.h"

#include "platform/ui/WindowKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

TfrmGroupEditGMF::TfrmGroupEditGMF(DataServices &services, Prompter &prompter, int kind,
                                   qint64 parentGroup, QWidget *parent)
    : QDialog(parent)
    , m_editor(services, prompter, kind, parentGroup)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmGroupEditGMF"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    leKod = addLabeledEdit(grid, 0, 0, QStringLiteral("leKod"), QStringLiteral("Код:")).edit;
    leName = addLabeledEdit(grid, 1, 0, QStringLiteral("leName"), QStringLiteral("Наименование:"))
                 .edit;
    leKoment
        = addLabeledEdit(grid, 2, 0, QStringLiteral("leKoment"), QStringLiteral("Комментарий:"))
              .edit;
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    btnSave = named(new QPushButton(QStringLiteral("Сохранить")), "btnSave");
    btnCancel = named(new QPushButton(QStringLiteral("Отменить")), "btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(360);
    leName->setMinimumWidth(320);

    // Cancel rejects without touching the editor.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSave, &QPushButton::clicked, this, [this] {
        guarded(m_prompter, [this] {
            // The braces assign in the fields' order of code, name, comment; on a failed save the
            // dialog stays open with the typed text.
            m_editor.fields() = {leKod->text(), leName->text(), leKoment->text()};
            if (m_editor.save())
                accept();
        });
    });
    // Enter in a field presses no button: each command is a click of its own.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    placeDialog(this, QStringLiteral("Элемент группы"));
}

bool TfrmGroupEditGMF::LoadGroup(qint64 id)
{
    bool ok = false;
    // The edits are filled even when load fails, from whatever fields the editor then holds; the
    // result only reports success.
    guarded(m_prompter, [&] { ok = m_editor.load(id); });
    leKod->setText(m_editor.fields().kod);
    leName->setText(m_editor.fields().name);
    leKoment->setText(m_editor.fields().koment);
    return ok;
}

} // namespace vorlan
