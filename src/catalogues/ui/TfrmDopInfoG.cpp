/*
 * Edits and prints a goods item's instruction. The memo text and standard are copied into a
 * GoodsInstruction, which loads and saves them and reports whether the text fits the chosen label
 * format; the memo turns red while it does not. Load, save and print run inside guarded with the
 * prompter.
 */
#include "catalogues/ui/TfrmDopInfoG.h"

#include "platform/ui/WindowKit.h"
#include "report_engine/InstructionLabels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

TfrmDopInfoG::TfrmDopInfoG(Connection &db, Prompter &prompter, QWidget *parent,
                           const QString &hostDir)
    : QDialog(parent)
    , viewer(previewViewer(this, hostDir))
    , m_instruction(db)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmDopInfoG"));
    auto *layout = new QVBoxLayout(this);
    // The memo starts with the instruction's initial text, and textChanged is connected only
    // later, so this text triggers no capacity check and m_red stays false until LoadGoods or an
    // edit.
    MemoTXT = named(new QPlainTextEdit(GoodsInstruction::kInitialText), "MemoTXT");
    MemoTXT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoTXT->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(MemoTXT, 1);
    auto *grid = new QGridLayout;
    leNumRS
        = addLabeledEdit(grid, 0, 0, QStringLiteral("leNumRS"), QStringLiteral("Стандарт:")).edit;
    grid->addWidget(new QLabel(QStringLiteral("Формат этикетки:")), 0, 1);
    cbTypeRep = named(new QComboBox, "cbTypeRep");
    cbTypeRep->addItems({QStringLiteral("58x30"), QStringLiteral("58x40")});
    grid->addWidget(cbTypeRep, 1, 1);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    btnSave = named(new QPushButton(QStringLiteral("Сохранить")), "btnSave");
    btnPrint = named(new QPushButton(QStringLiteral("Печать")), "btnPrint");
    btnPrint->setToolTip(QStringLiteral("Печать инструкции"));
    btnCancel = named(new QPushButton(QStringLiteral("Закрыть")), "btnCancel");
    buttons->addWidget(btnSave);
    buttons->addWidget(btnPrint);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(MemoTXT, &QPlainTextEdit::textChanged, this, &TfrmDopInfoG::MemoTXTChange);
    // Capacity depends on the format, so a new combo index (0 is 58x30, 1 is 58x40) sets the
    // format and then rechecks the memo's colour.
    connect(cbTypeRep, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_instruction.setFormat(index);
        MemoTXTChange();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        guarded(m_prompter, [this] {
            // The instruction saves its own copies, so the memo and standard are copied in first.
            m_instruction.text = MemoTXT->toPlainText();
            m_instruction.standard = leNumRS->text();
            m_instruction.save();
        });
    });
    connect(btnPrint, &QPushButton::clicked, this, &TfrmDopInfoG::btnPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field presses no button: each command is a click of its own.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    placeDialog(this, QStringLiteral("Инструкция"));
}

void TfrmDopInfoG::LoadGoods(qint64 goodsId)
{
    guarded(m_prompter, [&] {
        // On a failed load the widgets keep their previous contents; the colour is rechecked
        // either way.
        if (m_instruction.load(goodsId)) {
            MemoTXT->setPlainText(m_instruction.text);
            leNumRS->setText(m_instruction.standard);
        }
    });
    MemoTXTChange();
}

void TfrmDopInfoG::MemoTXTChange()
{
    m_instruction.text = MemoTXT->toPlainText();
    m_red = m_instruction.overCapacity();
    QPalette p = MemoTXT->palette();
    // The normal colour comes from the dialog's palette, not the memo's, so clearing the red
    // restores the dialog's text colour.
    p.setColor(QPalette::Text, m_red ? QColor(Qt::red) : palette().color(QPalette::Text));
    MemoTXT->setPalette(p);
}

void TfrmDopInfoG::btnPrintClick()
{
    guarded(m_prompter, [this] {
        m_instruction.text = MemoTXT->toPlainText();
        // The standard is taken from the edit as typed, not from the instruction, so an unsaved
        // standard is printed too.
        viewer(InstructionLabels::build(m_instruction.labelLines(), leNumRS->text(),
                                        m_instruction.format()),
               QStringLiteral("Отчет"));
    });
}

QSize TfrmDopInfoG::sizeHint() const
{
    const QSize want(420, 420);
    // The 420x420 wish is capped at 90% of the available screen size: an available 1000x400 gives
    // a 900x360 cap and a 420x360 hint; with no screen the plain wish is returned.
    return screen() ? want.boundedTo(screen()->availableGeometry().size() * 0.9) : want;
}

} // namespace vorlan
