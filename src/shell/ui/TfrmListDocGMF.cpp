/*
 * Edits a qint16 of document kinds owned by the caller through a checkable list, one item per
 * kind. The constructor turns the kinds into ticks with ticksFromKinds. accept turns the ticks
 * back with kindsFromTicks and writes them through the reference. Cancel leaves the caller's value
 * unchanged. The referenced variable must outlive the dialog.
 */
#include "shell/ui/TfrmListDocGMF.h"

#include "context/ModuleParams.h"
#include "platform/ui/WindowKit.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlan {

TfrmListDocGMF::TfrmListDocGMF(qint16 &kinds, QWidget *parent)
    : QDialog(parent)
    , m_kinds(kinds)
{
    setWindowTitle(QStringLiteral("Список документов"));
    setWindowIcon(ui::moduleIcon());
    auto *layout = new QVBoxLayout(this);
    cbListDOC = new QListWidget(this);
    cbListDOC->setObjectName(QStringLiteral("cbListDOC"));
    const QStringList items{QStringLiteral("Заказ ЖАЛЮЗЕЙ")};
    // Asks for one tick per list item, and the loop reads them by the same index.
    const QList<bool> ticks = ticksFromKinds(kinds, int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QListWidgetItem(items.at(i), cbListDOC);
        // Adds the check box to each item; items are not checkable by default.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticks.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(cbListDOC);
    auto *buttons = new QHBoxLayout;
    btnSelect = new QPushButton(QStringLiteral("Выбрать"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Отменить"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmListDocGMF::accept()
{
    QList<bool> ticks;
    // Ticks are gathered in list order, the same order given to ticksFromKinds, so kindsFromTicks
    // sees them position for position.
    for (int i = 0; i < cbListDOC->count(); ++i)
        ticks << (cbListDOC->item(i)->checkState() == Qt::Checked);
    m_kinds = kindsFromTicks(ticks);
    QDialog::accept();
}

} // namespace vorlan
