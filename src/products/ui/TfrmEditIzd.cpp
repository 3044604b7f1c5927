/*
 * Builds the product dialog over a ProductEditor: header fields, composition, conditions and
 * restrictions pages, and save and close buttons. readHeader copies the fields into the editor's
 * header and restrictions before a save or a pick, and showHeader copies them back afterwards.
 * Composition cells are written when an in-place edit ends, and product conditions when they are
 * added or removed. Every catalogue change the editor or the conditions dialog makes passes
 * through guardChange. LoadProduct fills the dialog and sets what is read-only, and done closes
 * the editor on every way out.
 */
#include "products/ui/TfrmEditIzd.h"

#include "context/ModuleContext.h"
#include "platform/QueryRowsModel.h"
#include "platform/ui/WindowKit.h"
#include "products/ui/ProductWindows.h"
#include "products/ui/TfrmDU.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

namespace {
// Dynamic property holding a field's plain tooltip, so a check that passes can restore it after a
// hint replaced it.
const char *const kHintProperty = "plainHint";
// Style of a field whose check returned a hint.
const QString kMarked = QStringLiteral("QLineEdit { background: #ffcdcd; }");
} // namespace

// context.prompter and context.services are dereferenced here, so both must be set.
TfrmEditIzd::TfrmEditIzd(ModuleContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_prompter(*context.prompter)
    , m_editor(*context.services, *context.prompter)
{
    setObjectName(QStringLiteral("frmEditIzd"));
    setWindowTitle(QStringLiteral("Изделие"));
    auto *layout = new QVBoxLayout(this);
    // Both builders add to the layout just created: the header first, then the row buttons and
    // pages, then the bottom line below.
    buildHeader();
    buildPages();
    auto *help = new QLabel(QStringLiteral("Переменные: a -ширина;  b - высота; a*b=s - площадь\n"
                                           "Формат формулы:  [ УСЛОВИЕ | ИСТИНА | ЛОЖЬ ]"),
                            this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(help, 1);
    m_btnSave = button("btnSave", QStringLiteral("Сохранить"));
    m_btnCancel = button("btnCancel", QStringLiteral("Закрыть"));
    bottom->addWidget(m_btnSave);
    bottom->addWidget(m_btnCancel);
    layout->addLayout(bottom);
    m_btnSave->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // From here on every catalogue change of the editor is passed to guardChange.
    m_editor.setChangeGuard([this](const CatalogueChange &change) { return guardChange(change); });
    resize(860, 640);
}

TfrmEditIzd::~TfrmEditIzd() = default;

// Keeps the hint both as tooltip and as kHintProperty, from which checkPriceEdit and
// checkPieceWidthEdit restore it.
QLineEdit *TfrmEditIzd::lineEdit(const char *name, const QString &hint)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    e->setProperty(kHintProperty, hint);
    return e;
}

QPushButton *TfrmEditIzd::button(const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

void TfrmEditIzd::buildHeader()
{
    auto *grid = new QGridLayout;
    m_leKod = lineEdit("leKod", QStringLiteral("Код формируется автоматически!"));
    m_leName = lineEdit("leName", QStringLiteral("Наименование готового изделия"));
    m_cbTypDizud = new QComboBox(this);
    m_cbTypDizud->setObjectName(QStringLiteral("cbTypDizud"));
    // Entries 0 and 1 match typeG 0 and 1 in showHeader and readHeader.
    m_cbTypDizud->addItems({QStringLiteral("Вертикальные"), QStringLiteral("Горизонтальные")});
    m_leSV1 = lineEdit("leSV1", QStringLiteral("Для удаления: DEL"));
    m_leSV2 = lineEdit("leSV2", QStringLiteral("Для удаления: DEL"));
    m_leBasEd = lineEdit("leBasEd");
    // Property and unit fields change only through their "..." buttons; Delete on the two property
    // fields clears them through eventFilter.
    for (QLineEdit *e : {m_leSV1, m_leSV2, m_leBasEd}) {
        e->setReadOnly(true);
        e->installEventFilter(this);
    }
    m_btnSV1 = button("btnSV1", QStringLiteral("..."));
    m_btnSV2 = button("btnSV2", QStringLiteral("..."));
    m_btnBasEd = button("btnBasEd", QStringLiteral("..."));
    m_leCena = lineEdit("leCena", QStringLiteral("Цена (при нуле-автоматический расчетпо цене "
                                                 "реализации материалов)"));
    m_leRC = lineEdit("leRC", QStringLiteral("Количество знаков при округлении"));
    m_leRC->setMaximumWidth(60);
    m_leu1z1 = lineEdit("leu1z1", QStringLiteral("Занчение 1"));
    m_CB_U1 = new QComboBox(this);
    m_CB_U1->setObjectName(QStringLiteral("CB_U1"));
    // Indices 0 to 2 are what is stored as u1usl.
    m_CB_U1->addItems({QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("=")});
    m_CB_U1->setToolTip(QStringLiteral("Условие"));
    m_leu1z2 = lineEdit("leu1z2", QStringLiteral("Занчение 2"));
    m_leCenaU1 = lineEdit("leCenaU1", QStringLiteral("Формула цены при выполнении условия"));
    m_leKoment = lineEdit("leKoment");

    auto label = [this](const QString &text) {
        return new QLabel(text, this);
    };
    // Puts a field and its narrow button on one line.
    auto withButton = [this](QLineEdit *e, QPushButton *b) {
        auto *box = new QHBoxLayout;
        box->addWidget(e, 1);
        box->addWidget(b);
        b->setMaximumWidth(32);
        return box;
    };
    int r = 0;
    grid->addWidget(label(QStringLiteral("Код:")), r, 0);
    grid->addWidget(m_leKod, r, 1);
    grid->addWidget(m_cbTypDizud, r, 2, 1, 2);
    grid->addWidget(label(QStringLiteral("Наименование:")), ++r, 0);
    grid->addWidget(m_leName, r, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Свойство 1:")), ++r, 0);
    grid->addLayout(withButton(m_leSV1, m_btnSV1), r, 1);
    grid->addWidget(label(QStringLiteral("Свойство 2:")), r, 2);
    grid->addLayout(withButton(m_leSV2, m_btnSV2), r, 3);
    grid->addWidget(label(QStringLiteral("Единица изм.:")), ++r, 0);
    grid->addLayout(withButton(m_leBasEd, m_btnBasEd), r, 1);
    grid->addWidget(label(QStringLiteral("ЦЕНА (w): Значение/Формула")), ++r, 0);
    grid->addWidget(m_leCena, r, 1, 1, 2);
    auto *rc = new QHBoxLayout;
    rc->addWidget(label(QStringLiteral(" T")));
    rc->addWidget(m_leRC);
    rc->addStretch();
    grid->addLayout(rc, r, 3);

    auto *priceRule = new QGroupBox(QStringLiteral("Доп. условия цены"), this);
    auto *pr = new QGridLayout(priceRule);
    pr->addWidget(label(QStringLiteral("Значение")), 0, 0);
    pr->addWidget(m_leu1z1, 0, 1);
    pr->addWidget(m_CB_U1, 0, 2);
    pr->addWidget(label(QStringLiteral("Значение")), 0, 3);
    pr->addWidget(m_leu1z2, 0, 4);
    pr->addWidget(label(QStringLiteral("Значение/Формула:")), 1, 0);
    pr->addWidget(m_leCenaU1, 1, 1, 1, 4);
    grid->addWidget(priceRule, ++r, 0, 1, 4);
    grid->addWidget(label(QStringLiteral("Комментарий:")), ++r, 0);
    grid->addWidget(m_leKoment, r, 1, 1, 3);
    // Relies on the constructor having set the QVBoxLayout on the dialog.
    static_cast<QVBoxLayout *>(layout())->addLayout(grid);

    connect(m_btnSV1, &QPushButton::clicked, this, [this] { btnSV1Click(); });
    connect(m_btnSV2, &QPushButton::clicked, this, [this] { btnSV2Click(); });
    connect(m_btnBasEd, &QPushButton::clicked, this, [this] { btnBasEdClick(); });
    // Each price field is checked when editing ends, and again in LoadProduct.
    for (QLineEdit *e : {m_leCena, m_leu1z1, m_leu1z2, m_leCenaU1})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { checkPriceEdit(e); });
}

// Builds the row buttons and the three pages. Composition is an editable grid; Дополнительно holds
// the product's conditions and a hidden panel with all conditions to pick from; Ограничения comes
// from buildRestrictionsPage.
void TfrmEditIzd::buildPages()
{
    auto *rowButtons = new QHBoxLayout;
    m_btnAddTovar = button("btnAddTovar", QStringLiteral("Добавить строку"));
    m_btnDelTovar = button("btnDelTovar", QStringLiteral("Удалить строку"));
    m_btnUp = button("btnUp", QStringLiteral("Вверх"));
    m_btnDown = button("btnDown", QStringLiteral("Вниз"));
    for (QPushButton *b : {m_btnAddTovar, m_btnDelTovar, m_btnUp, m_btnDown})
        rowButtons->addWidget(b);
    rowButtons->addStretch();
    m_btnPreview = named(new QToolButton(this), "btnPreview");
    m_btnPreview->setText(QStringLiteral("Влияние на заказы"));
    m_btnPreview->setToolTip(QStringLiteral("Как изменятся открытые заказы с этим изделием, если "
                                            "их пересчитать"));
    m_btnPreview->setAutoRaise(false);
    rowButtons->addWidget(m_btnPreview);
    connect(m_btnPreview, &QToolButton::clicked, this, [this] { btnPreviewClick(); });
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addLayout(rowButtons);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcTabl"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbGridTabl"));
    m_tabl = new QueryRowsModel(ProductEditor::compositionColumns(), this);
    setUpGrid(m_grid, m_tabl);
    // Only the letter, formula and rounding columns are editable in place. Each commit goes to
    // EditTXTComit with the row, the field name and the typed text.
    m_tabl->setEditable(
        {QStringLiteral("bukva"), QStringLiteral("kolvoSTR"), QStringLiteral("tochnost")},
        [this](int row, const QString &field, const QString &text) {
            EditTXTComit(row, field, text);
        });
    // A double click opens a cell editor; Enter does the same through eventFilter.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_grid->installEventFilter(this);
    m_pages->addTab(m_grid, QStringLiteral("Состав"));

    auto *extra = new QWidget(this);
    auto *ex = new QGridLayout(extra);
    auto *conditions = new QGroupBox(QStringLiteral("Условия"), extra);
    auto *cl = new QVBoxLayout(conditions);
    m_gridDU = new QTableView(conditions);
    m_gridDU->setObjectName(QStringLiteral("dbGridDU"));
    m_du = new QueryRowsModel(ProductEditor::conditionColumns(), this);
    setUpGrid(m_gridDU, m_du);
    cl->addWidget(m_gridDU);
    auto *duButtons = new QHBoxLayout;
    m_btnAddDU = button("btnAddDU", QStringLiteral("Добавить условие"));
    m_btnDelDU = button("btnDelDU", QStringLiteral("Удалить условие"));
    m_btnEditDU = button("btnEditDU", QStringLiteral("Список дополнительныхные условий"),
                         QStringLiteral("Редактировать условия"));
    for (QPushButton *b : {m_btnAddDU, m_btnDelDU, m_btnEditDU})
        duButtons->addWidget(b);
    cl->addLayout(duButtons);
    ex->addWidget(conditions, 0, 0);
    auto *note = new QLabel(
        QStringLiteral(
            "Дополнительные условия корректируют значения переменных при оформлении заказа.\n"
            "Первое условие списка показывается на видимой панели заказа, остальные доступны "
            "по дополнительной кнопке."),
        extra);
    note->setWordWrap(true);
    ex->addWidget(note, 0, 1);

    // The picking panel; btnAddDUClick fills and shows it, and btnSelectDUClick or the close
    // button hides it.
    m_panDU = new QFrame(extra);
    m_panDU->setObjectName(QStringLiteral("PanDU"));
    m_panDU->setFrameShape(QFrame::Panel);
    auto *pl = new QVBoxLayout(m_panDU);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Выбор условия"), m_panDU), 1);
    auto *closePan = button("btnClosePanDU", QStringLiteral("×"));
    closePan->setMaximumWidth(28);
    head->addWidget(closePan);
    pl->addLayout(head);
    m_gridAllDU = new QTableView(m_panDU);
    m_gridAllDU->setObjectName(QStringLiteral("dbGridAllDU"));
    m_allDU = new QueryRowsModel(ProductEditor::conditionColumns(), this);
    setUpGrid(m_gridAllDU, m_allDU);
    pl->addWidget(m_gridAllDU);
    auto *select = button("btnSelectDU", QStringLiteral("<< Выбрать значение >>"));
    pl->addWidget(select);
    ex->addWidget(m_panDU, 1, 0, 1, 2);
    m_panDU->hide();
    m_pages->addTab(extra, QStringLiteral("Дополнительно"));
    m_pages->addTab(buildRestrictionsPage(), QStringLiteral("Ограничения"));
    layout->addWidget(m_pages, 1);

    // The grids ask for the width of their columns, so that the titles and the names of the
    // materials and conditions show whole.
    for (const auto &[view, share] :
         {std::pair{m_grid, 0.9}, {m_gridDU, 0.45}, {m_gridAllDU, 0.45}}) {
        connect(view->model(), &QAbstractItemModel::modelReset, view,
                [view, share] { keepColumnsVisible(view, share); });
        keepColumnsVisible(view, share);
    }

    connect(m_btnAddTovar, &QPushButton::clicked, this, [this] { btnAddTovarClick(); });
    connect(m_btnDelTovar, &QPushButton::clicked, this, [this] { btnDelTovarClick(); });
    connect(m_btnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
    connect(m_btnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });
    connect(m_btnAddDU, &QPushButton::clicked, this, [this] { btnAddDUClick(); });
    connect(m_btnDelDU, &QPushButton::clicked, this, [this] { btnDelDUClick(); });
    connect(m_btnEditDU, &QPushButton::clicked, this, [this] { btnEditDUClick(); });
    connect(select, &QPushButton::clicked, this, [this] { btnSelectDUClick(); });
    connect(m_gridAllDU, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            btnSelectDUClick();
    });
    // Closing the panel without a choice gives back the delete and edit buttons that opening it
    // disabled.
    connect(closePan, &QPushButton::clicked, this, [this] {
        m_panDU->hide();
        m_btnDelDU->setEnabled(true);
        m_btnEditDU->setEnabled(true);
    });
    // The row commands work on the composition page only.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int) { enableComposition(); });
}

// The page "Ограничения": the sizes the product is made in and the width of the fabric piece
// it cuts, checked when an order line is typed; saved with the header.
QWidget *TfrmEditIzd::buildRestrictionsPage()
{
    auto *page = new QWidget(this);
    auto *pl = new QVBoxLayout(page);
    auto *sizes = new QGroupBox(QStringLiteral("Допустимые размеры изделия"), page);
    auto *g = new QGridLayout(sizes);
    g->addWidget(new QLabel(QStringLiteral("от"), sizes), 0, 1, Qt::AlignHCenter);
    g->addWidget(new QLabel(QStringLiteral("до"), sizes), 0, 2, Qt::AlignHCenter);
    const struct
    {
        const char *title, *minName, *maxName;
        QLineEdit **min, **max;
    } rows[] = {
        {"Ширина (a), мм:", "leMinA", "leMaxA", &m_leMinA, &m_leMaxA},
        {"Высота (b), мм:", "leMinB", "leMaxB", &m_leMinB, &m_leMaxB},
        {"Площадь (a×b), м²:", "leMinS", "leMaxS", &m_leMinS, &m_leMaxS},
    };
    int r = 0;
    for (const auto &row : rows) {
        ++r;
        g->addWidget(new QLabel(QString::fromUtf8(row.title), sizes), r, 0);
        *row.min = lineEdit(row.minName, QStringLiteral("Наименьшее значение; пусто - не "
                                                        "ограничено"));
        *row.max = lineEdit(row.maxName, QStringLiteral("Наибольшее значение; пусто - не "
                                                        "ограничено"));
        for (QLineEdit *e : {*row.min, *row.max}) {
            e->setMaximumWidth(110);
            e->setAlignment(Qt::AlignRight);
        }
        g->addWidget(*row.min, r, 1);
        g->addWidget(*row.max, r, 2);
    }
    g->setColumnStretch(3, 1);
    pl->addWidget(sizes);

    auto *piece = new QGroupBox(QStringLiteral("Ширина полотна ткани"), page);
    auto *pg = new QGridLayout(piece);
    m_leShirPolotna = lineEdit("leShirPolotna",
                               QStringLiteral("Формула ширины куска ткани (переменные a, b, s), "
                                              "например a+100"));
    pg->addWidget(new QLabel(QStringLiteral("Формула (мм):"), piece), 0, 0);
    pg->addWidget(m_leShirPolotna, 0, 1);
    auto *pieceNote = new QLabel(
        QStringLiteral("Ширина полотна сравнивается с шириной рулона каждого материала строки "
                       "заказа, у которого она задана в справочнике номенклатуры."),
        piece);
    pieceNote->setWordWrap(true);
    pg->addWidget(pieceNote, 1, 0, 1, 2);
    pl->addWidget(piece);

    auto *note = new QLabel(
        QStringLiteral("Строка заказа вне этих границ записывается только с согласия "
                       "пользователя; согласие отмечается в строке и в журнале действий."),
        page);
    note->setWordWrap(true);
    pl->addWidget(note);
    pl->addStretch();
    // Only the piece-width formula is checked when editing ends; the six bounds get no check here.
    connect(m_leShirPolotna, &QLineEdit::editingFinished, this, [this] { checkPieceWidthEdit(); });
    return page;
}

// An empty hint clears the mark and restores the plain tooltip; any other hint marks the field and
// becomes its tooltip.
void TfrmEditIzd::checkPieceWidthEdit()
{
    QString hint;
    guarded(m_prompter, [&] { hint = ProductEditor::checkPieceWidth(m_leShirPolotna->text()); });
    m_leShirPolotna->setStyleSheet(hint.isEmpty() ? QString() : kMarked);
    m_leShirPolotna->setToolTip(hint.isEmpty() ? m_leShirPolotna->property(kHintProperty).toString()
                                               : hint);
}

// Loads the product into the editor, fills every field and grid, then makes the editable parts
// follow readOnly. The price and piece-width checks run again so their marks match the loaded
// text.
void TfrmEditIzd::LoadProduct(qint64 id)
{
    m_editor.LoadProduct(id);
    showHeader();
    RefReshTabl();
    RefReshDU();
    const bool ro = m_editor.readOnly();
    m_btnSave->setEnabled(!ro);
    m_leKod->setReadOnly(ro);
    m_leName->setReadOnly(ro);
    m_leKoment->setReadOnly(ro);
    m_btnBasEd->setEnabled(!ro);
    m_btnAddDU->setEnabled(!ro);
    m_btnDelDU->setEnabled(!ro);
    m_tabl->setReadOnly(ro);
    m_grid->setEditTriggers(ro ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked);
    // Also sets the row buttons for the new read-only state and the current page.
    enableComposition();
    for (QLineEdit *e : {m_leCena, m_leu1z1, m_leu1z2, m_leCenaU1})
        checkPriceEdit(e);
    for (QLineEdit *e : restrictionEdits())
        e->setReadOnly(ro);
    checkPieceWidthEdit();
}

// The seven fields of the Ограничения page, made read-only together in LoadProduct.
QList<QLineEdit *> TfrmEditIzd::restrictionEdits() const
{
    return {m_leMinA, m_leMaxA, m_leMinB, m_leMaxB, m_leMinS, m_leMaxS, m_leShirPolotna};
}

void TfrmEditIzd::enableComposition()
{
    // For a product not yet saved (isNew) the pages and the preview are disabled.
    const bool saved = !m_editor.isNew();
    m_pages->setEnabled(saved);
    m_btnPreview->setEnabled(saved);
    // Another window holds the product: its composition and conditions stay as they are.
    const bool rows = saved && !m_editor.readOnly() && m_pages->currentIndex() == 0;
    for (QPushButton *b : {m_btnAddTovar, m_btnDelTovar, m_btnUp, m_btnDown})
        b->setEnabled(rows);
}

void TfrmEditIzd::showHeader()
{
    const ProductHeader &h = m_editor.header();
    m_leKod->setText(h.kod);
    m_leName->setText(h.name);
    // Any typeG other than 0 shows as Горизонтальные.
    m_cbTypDizud->setCurrentIndex(h.typeG == 0 ? 0 : 1);
    m_leSV1->setText(h.nameSv1);
    m_leSV2->setText(h.nameSv2);
    m_leBasEd->setText(h.nameEdIzm);
    m_leCena->setText(h.fCena);
    m_leRC->setText(h.roundCena);
    m_leu1z1->setText(h.u1z1);
    // A u1usl outside 0..2 leaves the condition list with no choice (-1), which readHeader stores
    // back as -1.
    m_CB_U1->setCurrentIndex(h.u1usl >= 0 && h.u1usl <= 2 ? h.u1usl : -1);
    m_leu1z2->setText(h.u1z2);
    m_leCenaU1->setText(h.u1cena);
    m_leKoment->setText(h.koment);
    const ProductRestrictionsText &r = m_editor.restrictions();
    m_leMinA->setText(r.bounds.minA);
    m_leMaxA->setText(r.bounds.maxA);
    m_leMinB->setText(r.bounds.minB);
    m_leMaxB->setText(r.bounds.maxB);
    m_leMinS->setText(r.bounds.minS);
    m_leMaxS->setText(r.bounds.maxS);
    m_leShirPolotna->setText(r.pieceWidth);
}

// The property and unit names are not copied back: pickProperty, pickUnit and clearProperty change
// them in the editor.
void TfrmEditIzd::readHeader()
{
    ProductHeader &h = m_editor.header();
    h.kod = m_leKod->text();
    h.name = m_leName->text();
    h.typeG = m_cbTypDizud->currentIndex() == 1 ? 1 : 0;
    h.fCena = m_leCena->text();
    h.roundCena = m_leRC->text();
    h.u1z1 = m_leu1z1->text();
    h.u1usl = m_CB_U1->currentIndex();
    h.u1z2 = m_leu1z2->text();
    h.u1cena = m_leCenaU1->text();
    h.koment = m_leKoment->text();
    ProductRestrictionsText &r = m_editor.restrictions();
    r.bounds = {m_leMinA->text(), m_leMaxA->text(), m_leMinB->text(),
                m_leMaxB->text(), m_leMinS->text(), m_leMaxS->text()};
    r.pieceWidth = m_leShirPolotna->text();
}

// Refused leaves every field as typed. Saved closes the dialog through accept. Any other result
// keeps the dialog open, shows the header as stored, enables the pages by isNew and reloads both
// grids.
void TfrmEditIzd::btnSaveClick()
{
    readHeader();
    ProductEditor::SaveResult result = ProductEditor::SaveResult::Refused;
    guarded(m_prompter, [&] { result = m_editor.Save(); });
    if (result == ProductEditor::SaveResult::Refused)
        return;
    showHeader();
    if (result == ProductEditor::SaveResult::Saved) {
        accept();
        return;
    }
    enableComposition();
    RefReshTabl();
    RefReshDU();
}

void TfrmEditIzd::pickProperty(int number)
{
    // The typed fields are read first, so showHeader after the pick does not overwrite unsaved
    // text with the editor's older header.
    readHeader();
    // Property 1 uses gNameSvIzd1; any other number uses gNameSvIzd2.
    const QString name = number == 1 ? m_context.gNameSvIzd1 : m_context.gNameSvIzd2;
    if (m_editor.pickProperty(number, name))
        showHeader();
}

void TfrmEditIzd::btnBasEdClick()
{
    // Same as pickProperty: the typed fields are read first so they survive showHeader.
    readHeader();
    if (m_editor.pickUnit())
        showHeader();
}

// Reads the rows and puts the hints from checkComposition as marks on the kolvoSTR cells, hint r
// on row r. With no current row the selection goes to row 0.
void TfrmEditIzd::RefReshTabl()
{
    const int row = currentRow(m_grid);
    guarded(m_prompter, [this] {
        m_tabl->setRows(m_editor.LoadListTabl());
        const QStringList hints = m_editor.checkComposition(m_tabl->rows());
        for (int r = 0; r < hints.size(); ++r)
            m_tabl->setMark(r, QStringLiteral("kolvoSTR"), hints.at(r));
    });
    setCurrentRow(m_grid, rowAfterRefresh(row < 0 ? 0 : row, m_tabl->rowCount(), true));
}

void TfrmEditIzd::RefReshDU()
{
    const int row = currentRow(m_gridDU);
    guarded(m_prompter, [this] { m_du->setRows(m_editor.LoadListDU()); });
    setCurrentRow(m_gridDU, rowAfterRefresh(row, m_du->rowCount()));
}

void TfrmEditIzd::btnAddTovarClick()
{
    // A new product has no composition yet; an id of 0 or less means no row was added.
    if (m_editor.isNew())
        return;
    qint64 id = 0;
    guarded(m_prompter, [&] { id = m_editor.AddTovar(); });
    if (id <= 0)
        return;
    RefReshTabl();
    // Selects the added row by its id, since its position follows from the reload.
    setCurrentRow(m_grid, m_tabl->rows().rowOfId(id));
}

void TfrmEditIzd::btnDelTovarClick()
{
    const int row = currentRow(m_grid);
    if (row < 0)
        return;
    // The grid is re-read whatever DelTovar does.
    guarded(m_prompter, [&] { m_editor.DelTovar(m_tabl->rows().id(row)); });
    RefReshTabl();
}

void TfrmEditIzd::moveRow(int delta)
{
    const int row = currentRow(m_grid);
    // moved starts as the current row, so the selection stays there unless MoveRow returns another
    // row.
    int moved = row;
    guarded(m_prompter, [&] { moved = m_editor.MoveRow(m_tabl->rows(), row, delta); });
    RefReshTabl();
    setCurrentRow(m_grid, moved);
}

void TfrmEditIzd::EditTXTComit(int row, const QString &field, const QString &text)
{
    const qint64 id = m_tabl->rows().id(row);
    guarded(m_prompter, [&] {
        // Any field other than bukva and kolvoSTR is the rounding column, the only other editable
        // one.
        if (field == QLatin1String("bukva"))
            m_editor.SetLetter(id, text);
        else if (field == QLatin1String("kolvoSTR"))
            m_editor.SetFormula(id, text);
        else
            m_editor.SetRounding(id, text);
    });
    // The grid is re-read once the in-place editor has let go of the cell.
    QTimer::singleShot(0, this, [this] { RefReshTabl(); });
}

void TfrmEditIzd::checkPriceEdit(QLineEdit *edit)
{
    // m_leCena, and any edit not matched below, count as the Price field.
    PriceField field = PriceField::Price;
    if (edit == m_leu1z1)
        field = PriceField::ConditionLeft;
    else if (edit == m_leu1z2)
        field = PriceField::ConditionRight;
    else if (edit == m_leCenaU1)
        field = PriceField::ConditionPrice;
    QString hint;
    guarded(m_prompter, [&] { hint = m_editor.checkPriceField(field, edit->text()); });
    edit->setStyleSheet(hint.isEmpty() ? QString() : kMarked);
    edit->setToolTip(hint.isEmpty() ? edit->property(kHintProperty).toString() : hint);
}

void TfrmEditIzd::btnAddDUClick()
{
    // Lists all conditions to pick from and disables deleting and editing while the panel is open.
    guarded(m_prompter, [this] { m_allDU->setRows(m_editor.allConditions()); });
    setCurrentRow(m_gridAllDU, 0);
    m_panDU->show();
    m_btnDelDU->setEnabled(false);
    m_btnEditDU->setEnabled(false);
}

void TfrmEditIzd::btnSelectDUClick()
{
    // The panel closes and the buttons come back even when no row is current.
    m_panDU->hide();
    m_btnDelDU->setEnabled(true);
    m_btnEditDU->setEnabled(true);
    const int row = currentRow(m_gridAllDU);
    if (row < 0)
        return;
    guarded(m_prompter, [&] { m_editor.AddCondition(m_allDU->rows().id(row)); });
    RefReshDU();
}

void TfrmEditIzd::btnDelDUClick()
{
    const int row = currentRow(m_gridDU);
    if (row < 0)
        return;
    guarded(m_prompter, [&] { m_editor.DelCondition(m_du->rows().id(row)); });
    RefReshDU();
}

void TfrmEditIzd::btnEditDUClick()
{
    {
        // The inner block destroys the dialog before the grids are re-read. Its changes go through
        // guardChange, like the editor's.
        TfrmDU dialog(*m_context.gConnection, m_prompter, this);
        dialog.setChangeGuard(
            [this](const CatalogueChange &change) { return guardChange(change); });
        dialog.exec();
    }
    RefReshDU();
    RefReshTabl(); // the variables may have changed: try the formulas again
}

bool TfrmEditIzd::guardChange(const CatalogueChange &change)
{
    // Without the saveChange link the change is written at once, with no preview; the result tells
    // whether it was written.
    const auto &save = productWindowLinks().saveChange;
    return save ? save(m_context, this, change) : change.write();
}

void TfrmEditIzd::btnPreviewClick()
{
    // Nothing happens for an unsaved product or when no preview link is set.
    const auto &preview = productWindowLinks().previewProduct;
    if (!m_editor.isNew() && preview)
        preview(m_context, this, m_editor.ProductID());
}

// Delete on a property field clears that property in the editor and in the field; other keys there
// pass on unhandled. On the composition grid, unless read-only, Enter opens the editor of an
// editable current cell, Insert adds a row and Delete removes the current row.
bool TfrmEditIzd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_leSV1 || watched == m_leSV2) {
        if (key == Qt::Key_Delete) {
            m_editor.clearProperty(watched == m_leSV1 ? 1 : 2);
            (watched == m_leSV1 ? m_leSV1 : m_leSV2)->clear();
            return true;
        }
        return false;
    }
    if (watched == m_grid && !m_editor.readOnly()) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_grid->currentIndex().isValid()
                && (m_tabl->flags(m_grid->currentIndex()) & Qt::ItemIsEditable)) {
                m_grid->edit(m_grid->currentIndex());
                return true;
            }
            return false;
        case Qt::Key_Insert:
            btnAddTovarClick();
            return true;
        case Qt::Key_Delete:
            btnDelTovarClick();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEditIzd::done(int result)
{
    // accept and reject both end here, so the editor is closed on every way out of the dialog.
    guarded(m_prompter, [this] { m_editor.close(); });
    QDialog::done(result);
}

} // namespace vorlan
