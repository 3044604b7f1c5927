/*
 * Edits the order numbering mode and the workshop's ordered stages. The stages are edited on an
 * in-memory WorkshopStageList loaded once when the dialog is built. Each stage button calls
 * changeStages with a lambda that edits m_stages for the selected row and returns a refusal text.
 * An empty refusal means success, and the list is redrawn. Nothing is stored until accept checks
 * the whole list again, then writes the mode and then the stages. A refused list keeps the dialog
 * open with the reason under the list.
 */
#include "shell/ui/TfrmParamMod.h"

#include "context/ModuleParams.h"
#include "platform/ui/WindowKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlan {

using ui::named;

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
    cbNewNumSakaz->setCurrentIndex(mode >= 0 && mode < cbNewNumSakaz->count() ? mode : -1);
    layout->addWidget(cbNewNumSakaz);

    layout->addSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("2. Этапы цеха (по порядку):"), this));
    auto *stages = new QGridLayout;
    lbStages = named(new QListWidget(this), "lbStages");
    // Tall enough for about eight lines of text in the list's font.
    lbStages->setMinimumHeight(lbStages->fontMetrics().height() * 8);
    edStageName = named(new QLineEdit(this), "edStageName");
    edStageName->setPlaceholderText(QStringLiteral("Название этапа"));
    // The name field stops typing after 50 characters.
    edStageName->setMaxLength(50);
    const auto button = [this](const char *name, const QString &text) {
        auto *b = named(new QPushButton(text, this), name);
        // The stage buttons never become the dialog's default when focused, so Enter still goes to
        // btnSave.
        b->setAutoDefault(false);
        return b;
    };
    btnStageAdd = button("btnStageAdd", QStringLiteral("Добавить"));
    btnStageRename = button("btnStageRename", QStringLiteral("Переименовать"));
    btnStageDelete = button("btnStageDelete", QStringLiteral("Удалить"));
    btnStageUp = button("btnStageUp", QStringLiteral("Вверх"));
    btnStageDown = button("btnStageDown", QStringLiteral("Вниз"));
    lblStageError = named(new QLabel(this), "lblStageError");
    lblStageError->setStyleSheet(QStringLiteral("color: #b71c1c;"));
    lblStageError->setWordWrap(true);
    // The list spans rows 0 to 5. The stretch on row 3 keeps Up, Down and Delete at the top beside
    // it.
    stages->addWidget(lbStages, 0, 0, 6, 1);
    stages->addWidget(btnStageUp, 0, 1);
    stages->addWidget(btnStageDown, 1, 1);
    stages->addWidget(btnStageDelete, 2, 1);
    stages->setRowStretch(3, 1);
    stages->addWidget(edStageName, 6, 0);
    auto *nameButtons = new QHBoxLayout;
    nameButtons->addWidget(btnStageAdd);
    nameButtons->addWidget(btnStageRename);
    stages->addLayout(nameButtons, 7, 0);
    layout->addLayout(stages);
    layout->addWidget(lblStageError);
    // A copy is edited, so Close discards every stage change.
    m_stages = WorkshopStageList(workshopStages(services));
    showStages(0);
    connect(lbStages, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 comes while the list is cleared or empty, and the name field is then left as it
        // is.
        if (row >= 0)
            edStageName->setText(m_stages.stages().value(row));
    });
    connect(btnStageAdd, &QPushButton::clicked, this, [this] {
        // Adding ignores the selected row and takes the typed name.
        changeStages([this](int) { return m_stages.add(edStageName->text()); });
    });
    connect(btnStageRename, &QPushButton::clicked, this, [this] {
        changeStages([this](int row) { return m_stages.rename(row, edStageName->text()); });
    });
    connect(btnStageDelete, &QPushButton::clicked, this,
            [this] { changeStages([this](int row) { return m_stages.remove(row); }); });
    connect(btnStageUp, &QPushButton::clicked, this,
            [this] { changeStages([this](int row) { return m_stages.moveUp(row); }, -1); });
    connect(btnStageDown, &QPushButton::clicked, this,
            [this] { changeStages([this](int row) { return m_stages.moveDown(row); }, 1); });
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

void TfrmParamMod::showStages(int row)
{
    lbStages->clear();
    lbStages->addItems(m_stages.stages());
    // Clamps the row into the list. For example, with 3 stages, row 5 selects row 2 and row -1
    // selects row 0.
    lbStages->setCurrentRow(std::clamp(row, 0, int(m_stages.stages().size()) - 1));
}

void TfrmParamMod::changeStages(const std::function<QString(int)> &change, int moveBy)
{
    // The row may be -1 with nothing selected; it goes to the change as it is.
    const int row = lbStages->currentRow();
    const int before = int(m_stages.stages().size());
    const QString refusal = change(row);
    // Set even when empty, so a successful change clears an earlier refusal.
    lblStageError->setText(refusal);
    if (!refusal.isEmpty())
        return;
    const int after = int(m_stages.stages().size());
    // A stage added is chosen; one moved stays chosen; after a removal, the one in its place.
    showStages(after > before ? after - 1 : row + moveBy);
}

void TfrmParamMod::accept()
{
    // Each edit was checked on its own; the whole list is checked again before anything is stored.
    const QString refusal = WorkshopStageList::check(m_stages.stages());
    if (!refusal.isEmpty()) {
        lblStageError->setText(refusal);
        return;
    }
    // The mode is written first, and both are written only once the list passes the check.
    setNumberingMode(m_services, cbNewNumSakaz->currentIndex());
    setWorkshopStages(m_services, m_stages.stages());
    QDialog::accept();
}

} // namespace vorlan
