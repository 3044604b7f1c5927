/*
 * Edits one goods item through a GoodsEditor. The widgets and the editor's fields are kept in step
 * by toFields and fromFields: each action that lets the editor change data copies the widgets in
 * first, so typed but unsaved text survives, and copies the editor's result back afterwards.
 * fromFields ends in updateState, which sets the read-only state, the unit widgets and the Save
 * and Prices buttons from the editor and the only-base box. The three property edits are read-only
 * and cleared by Backspace or Delete through the event filter; prices and the instruction open as
 * window-modal child dialogs.
 */
#include "catalogues/ui/TfrmEditTovG.h"

#include "catalogues/ui/TfrmDopInfoG.h"
#include "catalogues/ui/TfrmSetCenaG.h"
#include "platform/ui/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

namespace {
// The three property captions come from the module context; the same list feeds the editor and the
// labels of the property edits.
std::array<QString, 3> goodsPropertyNames(const ModuleContext &c)
{
    return {c.gNameSvTov1, c.gNameSvTov2, c.gNameSvTov3};
}

QToolButton *chooser(const char *name)
{
    auto *b = named(new QToolButton, name);
    b->setText(QStringLiteral("..."));
    return b;
}

// An edit with a button to its right, under one label.
QLineEdit *editWithButton(QGridLayout *grid, int row, int column, const QString &name,
                          const QString &caption, QToolButton *button)
{
    // The edit is taken out of the cell addLabeledEdit gave it and put, with the button, into a
    // box at grid row row*2+1, so logical row 5 lands on grid row 11.
    const LabeledEdit le = addLabeledEdit(grid, row, column, name, caption);
    grid->removeWidget(le.edit);
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(le.edit, 1);
    h->addWidget(button);
    grid->addWidget(box, row * 2 + 1, column);
    return le.edit;
}
} // namespace

TfrmEditTovG::TfrmEditTovG(ModuleContext &context, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_prompter(prompter)
    , m_editor(*context.services, prompter, goodsPropertyNames(context))
{
    setObjectName(QStringLiteral("TfrmEditTovG"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 300);
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnMinimumWidth(2, 220);

    leName
        = addLabeledEdit(grid, 0, 0, QStringLiteral("leName"), QStringLiteral("Наименование:"), 2)
              .edit;
    leName->setToolTip(QStringLiteral("Максимально 100 символов"));
    leKod = addLabeledEdit(grid, 0, 2, QStringLiteral("leKod"), QStringLiteral("Код:")).edit;
    leKod->setToolTip(QStringLiteral("Код формируется автоматически!"));
    leArtic
        = addLabeledEdit(grid, 1, 0, QStringLiteral("leArtic"), QStringLiteral("Артикул:")).edit;
    btnCrteateShtrih = chooser("btnCrteateShtrih");
    btnCrteateShtrih->setToolTip(QStringLiteral("Создать штрих код"));
    leShtrihKod = editWithButton(grid, 1, 1, QStringLiteral("leShtrihKod"),
                                 QStringLiteral("Штрихкод:"), btnCrteateShtrih);
    // The combo on grid row 3 lines up with the edits of logical row 1 (1*2+1) in column 2.
    grid->addWidget(new QLabel(QStringLiteral("Вид:")), 2, 2);
    cbVidNom = named(new QComboBox, "cbVidNom");
    cbVidNom->addItems({QStringLiteral("Товар"), QStringLiteral("Услуга")});
    grid->addWidget(cbVidNom, 3, 2);
    const auto names = goodsPropertyNames(context);
    for (int i = 0; i < 3; ++i) {
        // Names run btnSV1 to btnSV3 and leSV1 to leSV3, each edit captioned with its property
        // name and a colon.
        const QByteArray button = "btnSV" + QByteArray::number(i + 1);
        btnSV[size_t(i)] = chooser(button.constData());
        leSV[size_t(i)] = editWithButton(grid, 2, i, QStringLiteral("leSV%1").arg(i + 1),
                                         names[size_t(i)] + QLatin1Char(':'), btnSV[size_t(i)]);
        // Property edits take no typing: their value comes from the chooser, and Backspace or
        // Delete, caught by the event filter installed next, clears it.
        leSV[size_t(i)]->setReadOnly(true);
        leSV[size_t(i)]->installEventFilter(this);
    }
    leProisvod = addLabeledEdit(grid, 3, 0, QStringLiteral("leProisvod"),
                                QStringLiteral("Производитель:"), 2)
                     .edit;
    leKoment
        = addLabeledEdit(grid, 4, 0, QStringLiteral("leKoment"), QStringLiteral("Комментарий:"), 2)
              .edit;
    leOtdelKas
        = addLabeledEdit(grid, 4, 2, QStringLiteral("leOtdelKas"), QStringLiteral("Отдел:")).edit;
    leOtdelKas->setToolTip(QStringLiteral("Отдел по кассе"));
    btnBasEd = chooser("btnBasEd");
    leBasEd = editWithButton(grid, 5, 0, QStringLiteral("leBasEd"),
                             QStringLiteral("Базовая ед. изм.:"), btnBasEd);
    leBasEd->setReadOnly(true);
    leRasdSkl
        = addLabeledEdit(grid, 5, 1, QStringLiteral("leRasdSkl"), QStringLiteral("Раздел склада:"))
              .edit;
    leRasdSkl->setToolTip(QStringLiteral("Место хранения товара"));
    leNDS = addLabeledEdit(grid, 5, 2, QStringLiteral("leNDS"), QStringLiteral("НДС, %:")).edit;
    btnOsnEd = chooser("btnOsnEd");
    leOsnEd = editWithButton(grid, 6, 0, QStringLiteral("leOsnEd"),
                             QStringLiteral("Осн. ед. изм.:"), btnOsnEd);
    leOsnEd->setReadOnly(true);
    leKoefEdIsm
        = addLabeledEdit(grid, 6, 1, QStringLiteral("leKoefEdIsm"), QStringLiteral("К.Е.И.:")).edit;
    leKoefEdIsm->setToolTip(QStringLiteral("Коэффициент единици измерения"));
    leShirRulona = addLabeledEdit(grid, 7, 0, QStringLiteral("leShirRulona"),
                                  QStringLiteral("Ширина рулона, мм:"))
                       .edit;
    leShirRulona->setToolTip(QStringLiteral("Наибольшая ширина полотна, которую дает материал "
                                            "(ширина рулона ткани); пусто - не ограничена"));
    CheckBasEI = named(new QCheckBox(QStringLiteral("Только базовая единица")), "CheckBasEI");
    // Grid row 13 is the edit row of logical row 6 (6*2+1), beside the unit coefficient.
    grid->addWidget(CheckBasEI, 13, 2);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    btnCena = named(new QPushButton(QStringLiteral("Цены")), "btnCena");
    btnCena->setToolTip(QStringLiteral("Справочник цен"));
    btnNote = named(new QPushButton(QStringLiteral("Инструкция")), "btnNote");
    btnNote->setToolTip(QStringLiteral("Инструкция"));
    btnSave = named(new QPushButton(QStringLiteral("Сохранить")), "btnSave");
    btnClose = named(new QPushButton(QStringLiteral("Закрыть")), "btnClose");
    buttons->addWidget(btnCena);
    buttons->addWidget(btnNote);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The name turns red while GoodsEditor::nameTooLong holds for the current text, checked on
    // every change including setText from fromFields; otherwise it takes the dialog's text colour.
    connect(leName, &QLineEdit::textChanged, this, [this](const QString &text) {
        QPalette p = leName->palette();
        p.setColor(QPalette::Text,
                   GoodsEditor::nameTooLong(text) ? Qt::red : palette().color(QPalette::Text));
        leName->setPalette(p);
    });
    // fromFields blocks this signal while setting the box, so applying the editor's result does
    // not re-enter this handler.
    connect(CheckBasEI, &QCheckBox::toggled, this, [this](bool on) {
        toFields();
        m_editor.setOnlyBase(on);
        fromFields();
    });
    connect(btnBasEd, &QToolButton::clicked, this, [this] {
        run([this] {
            toFields();
            // This and the following choosers copy the widgets in first so the pick sees the typed
            // values, and copy back only when the pick reports a change.
            if (m_editor.pickBaseUnit())
                fromFields();
        });
    });
    connect(btnOsnEd, &QToolButton::clicked, this, [this] {
        run([this] {
            toFields();
            if (m_editor.pickMainUnit())
                fromFields();
        });
    });
    for (int i = 0; i < 3; ++i)
        connect(btnSV[size_t(i)], &QToolButton::clicked, this, [this, i] {
            run([this, i] {
                toFields();
                // The editor counts properties from 1, so button i picks property i + 1.
                if (m_editor.pickProperty(i + 1))
                    fromFields();
            });
        });
    connect(btnCrteateShtrih, &QToolButton::clicked, this, [this] {
        run([this] {
            toFields();
            if (m_editor.createBarcode())
                fromFields();
        });
    });
    connect(btnCena, &QPushButton::clicked, this, [this] {
        run([this] {
            // The prices dialog opens only if the editor's checkPrices allows it, and works on the
            // item's id.
            if (!m_editor.checkPrices())
                return;
            TfrmSetCenaG prices(*m_context.services, m_prompter, this);
            prices.setWindowModality(Qt::WindowModal);
            prices.SetGoods(m_editor.goodsId());
            prices.exec();
        });
    });
    connect(btnNote, &QPushButton::clicked, this, [this] {
        run([this] {
            // An item not yet saved opens no instruction dialog.
            if (m_editor.isNew())
                return;
            // The instruction dialog gets the raw connection and the host directory, which selects
            // its print preview project.
            TfrmDopInfoG note(*m_context.gConnection, m_prompter, this, m_context.gHostDir);
            note.setWindowModality(Qt::WindowModal);
            note.LoadGoods(m_editor.goodsId());
            note.exec();
        });
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { run([this] { btnSaveClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field presses no button: each command is a click of its own.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    placeDialog(this, QStringLiteral("Элемент справочника"));
}

TfrmEditTovG::~TfrmEditTovG() = default;

void TfrmEditTovG::run(const std::function<void()> &handler)
{
    guarded(m_prompter, handler);
}

// The widgets are filled from the editor even when load fails.
bool TfrmEditTovG::LoadGoods(qint64 value)
{
    bool ok = false;
    run([&] { ok = m_editor.load(value); });
    fromFields();
    updateState();
    return ok;
}

void TfrmEditTovG::toFields()
{
    GoodsFields &f = m_editor.fields();
    f.name = leName->text();
    f.kod = leKod->text();
    f.artikul = leArtic->text();
    f.shtrich = leShtrihKod->text();
    f.vidNom = cbVidNom->currentIndex();
    f.proizv = leProisvod->text();
    f.koment = leKoment->text();
    f.kasOtdel = leOtdelKas->text();
    f.sklMesto = leRasdSkl->text();
    f.maxShir = leShirRulona->text();
    f.nds = leNDS->text();
    f.koef = leKoefEdIsm->text();
    f.onlyBase = CheckBasEI->isChecked();
}

void TfrmEditTovG::fromFields()
{
    const GoodsFields &f = m_editor.fields();
    leName->setText(f.name);
    leKod->setText(f.kod);
    leArtic->setText(f.artikul);
    leShtrihKod->setText(f.shtrich);
    // Any vidNom other than 1 shows as Товар.
    cbVidNom->setCurrentIndex(f.vidNom == 1 ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        leSV[size_t(i)]->setText(f.svName[size_t(i)]);
    leProisvod->setText(f.proizv);
    leKoment->setText(f.koment);
    leOtdelKas->setText(f.kasOtdel);
    leBasEd->setText(f.basEiName);
    leRasdSkl->setText(f.sklMesto);
    leShirRulona->setText(f.maxShir);
    leNDS->setText(f.nds);
    leOsnEd->setText(f.osnEiName);
    leKoefEdIsm->setText(f.koef);
    {
        // The blocker keeps toggled from firing, which would re-run the only-base handler.
        const QSignalBlocker block(CheckBasEI);
        CheckBasEI->setChecked(f.onlyBase);
    }
    updateState();
}

void TfrmEditTovG::updateState()
{
    const bool ro = m_editor.isReadOnly();
    // Checking only-base disables the coefficient and main-unit edits.
    const bool only = CheckBasEI->isChecked();
    leKoefEdIsm->setEnabled(!only);
    leOsnEd->setEnabled(!only);
    btnOsnEd->setEnabled(ro ? only : !only);
    // Read-only locks only these five edits and the base-unit chooser; the other edits stay
    // editable.
    for (QLineEdit *e : {leKod, leName, leKoment, leKoefEdIsm, leShirRulona})
        e->setReadOnly(ro);
    btnBasEd->setEnabled(!ro);
    btnSave->setEnabled(m_editor.canSave());
    btnCena->setEnabled(m_editor.canOpenPrices());
}

void TfrmEditTovG::btnSaveClick()
{
    toFields();
    // On a failed save the widgets are refilled from the editor's fields as they stand after the
    // attempt, and the dialog stays open.
    if (!m_editor.save()) {
        fromFields();
        return;
    }
    setWindowTitle(QStringLiteral("Номенклатура"));
    accept();
}

bool TfrmEditTovG::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        for (int i = 0; i < 3; ++i) {
            // Only Backspace and Delete in a property edit are handled here; returning true keeps
            // the key from the read-only edit, and every other event goes on to QDialog.
            if (watched == leSV[size_t(i)] && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
                toFields();
                m_editor.clearProperty(i + 1);
                fromFields();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vorlan
