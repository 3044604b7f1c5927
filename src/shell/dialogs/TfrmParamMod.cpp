/*
 * Shows the module's order numbering mode in a combo box and writes the choice back through the
 * data services. The constructor reads the stored mode with numberingMode and selects it. The Save
 * button runs accept, which stores the combo's index with setNumberingMode before closing. The
 * Close button rejects, so nothing is written.
 */
#include "TfrmParamMod.h"

#include "context/ModuleParams.h"
#include "platform/widgets/WindowKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlan {

TfrmParamMod::TfrmParamMod(DataServices &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
{
    setWindowTitle(QStringLiteral("Параметры работы модуля..."));
    setWindowIcon(ui::moduleIcon());
    setObjectName(QStringLiteral("frmParamMod"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("1. Нумерация ЗАКАЗ НА ПРОИЗВОДСТВО:"), this));
    cbNewNumSakaz = new QComboBox(this);
    cbNewNumSakaz->setObjectName(QStringLiteral("cbNewNumSakaz"));
    cbNewNumSakaz->addItems({QStringLiteral("Сквозная"), QStringLiteral("С нового года")});
    const int mode = numberingMode(services);
    // A stored mode outside the combo's range leaves nothing selected. For example, a mode of 2
    // with two items gives index -1.
    cbNewNumSakaz->setCurrentIndex(mode >= 0 && mode < cbNewNumSakaz->count() ? mode : -1);
    layout->addWidget(cbNewNumSakaz);
    auto *buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Закрыть"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmParamMod::accept()
{
    // The mode is written before QDialog::accept, so it changes only on Save. A -1 index, with
    // nothing selected, is passed on as it is.
    setNumberingMode(m_services, cbNewNumSakaz->currentIndex());
    QDialog::accept();
}

} // namespace vorlan
