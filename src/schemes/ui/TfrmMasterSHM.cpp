/*
 * Builds the new-scheme wizard dialog on top of a SchemeWizard and keeps the two in step. The line
 * edits start from the wizard's texts and setScheme refills them. The fabric-list and plate
 * buttons call the wizard first and mirror its result afterwards, so row i of ListMat shows
 * material i. The typed height, lamella count and full-strip flag reach the wizard only at
 * «Выполнить», and the wizard's btnOkClick decides whether the dialog is accepted.
 */
#include "schemes/ui/TfrmMasterSHM.h"

#include "platform/ui/WindowKit.h"
#include "schemes/ui/SchemeIcons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

namespace {

// The minimum width of 28 keeps the one-character "+", "−" and "X" buttons from shrinking to their
// text.
QToolButton *smallButton(QWidget *parent, const char *name, const QString &text,
                         const QString &hint)
{
    auto *b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setToolTip(hint);
    b->setMinimumWidth(28);
    return b;
}

} // namespace

TfrmMasterSHM::TfrmMasterSHM(Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_wizard(prompter)
{
    setObjectName(QStringLiteral("frmMasterSHM"));
    // The bold font set on the dialog is inherited by each child widget that has no font of its
    // own, so every label and box shows bold.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("1. Высота изделия, мм: ")), 0, 0);
    // Until setScheme refills them, these boxes show the wizard's default texts.
    leHeight = named(new QLineEdit(m_wizard.heightText), "leHeight");
    grid->addWidget(leHeight, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("2. Кол-во ламелей:         ")), 1, 0);
    leKolvoVL = named(new QLineEdit(m_wizard.lamellasText), "leKolvoVL");
    grid->addWidget(leKolvoVL, 1, 1);
    for (QLineEdit *e : {leHeight, leKolvoVL})
        selectAllOnClick(e);
    layout->addLayout(grid);

    layout->addWidget(new QLabel(QStringLiteral("3. Список материалов:")));
    auto *list = new QHBoxLayout;
    ListMat = named(new QListWidget, "ListMat");
    ListMat->setMinimumHeight(120);
    list->addWidget(ListMat, 1);
    auto *listButtons = new QVBoxLayout;
    auto *btnAddTovar
        = smallButton(this, "btnAddTovar", QStringLiteral("+"), QStringLiteral("Добавить строку"));
    auto *btnDelTovar
        = smallButton(this, "btnDelTovar", QStringLiteral("−"), QStringLiteral("Удалить строку"));
    listButtons->addWidget(btnAddTovar);
    listButtons->addWidget(btnDelTovar);
    listButtons->addStretch();
    list->addLayout(listButtons);
    layout->addLayout(list);

    layout->addWidget(new QLabel(QStringLiteral("4. Материал пластины:")));
    auto *plate = new QHBoxLayout;
    stMatPL = named(new QLabel, "stMatPL");
    stMatPL->setFrameShape(QFrame::StyledPanel);
    stMatPL->setMinimumHeight(24);
    plate->addWidget(stMatPL, 1);
    // The picker button carries only the Pick glyph, with no text and no hint.
    auto *btnSelMatPL = smallButton(this, "btnSelMatPL", QString(), QString());
    btnSelMatPL->setIcon(schemeIcon(SchemeGlyph::Pick));
    auto *btnDelMatPL = smallButton(this, "btnDelMatPL", QStringLiteral("X"), QString());
    plate->addWidget(btnSelMatPL);
    plate->addWidget(btnDelMatPL);
    layout->addLayout(plate);
    cbFullStrip = named(new QCheckBox(QStringLiteral("5. Горизонтальная ламель по всей ширине")),
                        "cbFullStrip");
    cbFullStrip->setChecked(m_wizard.fullWidthStrip);
    layout->addWidget(cbFullStrip);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnOk = named(new QPushButton(QStringLiteral("Выполнить")), "btnOk");
    btnOk->setDefault(true);
    bottom->addWidget(btnOk);
    layout->addLayout(bottom);
    // With SetFixedSize the dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The clicks go through the public members of the same names, so code outside the dialog can
    // press these buttons the same way.
    connect(btnAddTovar, &QToolButton::clicked, this, [this] { btnAddTovarClick(); });
    connect(btnDelTovar, &QToolButton::clicked, this, [this] { btnDelTovarClick(); });
    connect(btnSelMatPL, &QToolButton::clicked, this, [this] { btnSelMatPLClick(); });
    connect(btnDelMatPL, &QToolButton::clicked, this, [this] { btnDelMatPLClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    placeDialog(this, QStringLiteral("Мастер новой схемы"));
}

void TfrmMasterSHM::setScheme(const SchemeHeader &header, ProductSize size)
{
    // The grid is set before the proposal, so the proposal and the later height checks use this
    // scheme's widths and step. The boxes are refilled afterwards from the texts the wizard now
    // holds.
    m_wizard.setGrid(header.width_GL, header.delta_VL);
    m_wizard.proposeSize(size.width, size.height, header.width_VL);
    leHeight->setText(m_wizard.heightText);
    leKolvoVL->setText(m_wizard.lamellasText);
}

void TfrmMasterSHM::btnAddTovarClick()
{
    // A new item is added only when the wizard appended a material, and it is added at the end,
    // just as the wizard appends. This keeps the rows aligned.
    if (m_wizard.btnAddTovarClick())
        ListMat->addItem(m_wizard.materials().last().name);
}

void TfrmMasterSHM::btnDelTovarClick()
{
    const int row = ListMat->currentRow();
    // currentItem is null when no row is selected. The widget row is taken out only after the
    // wizard has removed its own entry at the same index, so a refused removal leaves both lists
    // as they were.
    if (!ListMat->currentItem() || !m_wizard.btnDelTovarClick(row))
        return;
    // takeItem hands over ownership of the item, so the item is deleted here.
    delete ListMat->takeItem(row);
    ListMat->setFocus();
}

void TfrmMasterSHM::btnSelMatPLClick()
{
    // The label is refreshed whether or not a plate was chosen, and it always shows what the
    // wizard holds.
    m_wizard.btnSelMatPLClick();
    showPlate();
}

void TfrmMasterSHM::btnDelMatPLClick()
{
    m_wizard.btnDelMatPLClick();
    showPlate();
}

void TfrmMasterSHM::showPlate()
{
    stMatPL->setText(m_wizard.plateName());
    // The "tag" property carries the plate's id beside its shown name.
    stMatPL->setProperty("tag", m_wizard.plateId());
}

void TfrmMasterSHM::btnOkClick()
{
    // The typed values are copied in before the check, because the wizard checks its own fields.
    // When the check fails, the dialog stays open and the text stays as it was typed.
    m_wizard.heightText = leHeight->text();
    m_wizard.lamellasText = leKolvoVL->text();
    m_wizard.fullWidthStrip = cbFullStrip->isChecked();
    if (m_wizard.btnOkClick())
        accept();
}

} // namespace vorlan
