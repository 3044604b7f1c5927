/*
 * A window for one production order: its header, product lines, their materials, the replacement
 * table, payment and printing, with every rule and data operation delegated to the OrderEditor in
 * m_editor. Handlers run editor calls through command, headerCommand or recalcCommand, which send
 * the returned OrderChanges bits to apply. apply repaints only the flagged parts, then always
 * syncs the line cursor, totals, caption and enabled controls. Repaints set m_refreshing so the
 * change signals they cause are ignored. Cells are edited in floating line edits that commit on
 * Enter or focus loss, and the destructor sets m_destroying and disconnects everything before the
 * widgets go.
 */
#include "order/ui/TfrmDOCZakaz.h"

#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "order/LineExplanationText.h"
#include "order/OrderPrintout.h"
#include "order/ui/JobTicketPrinting.h"
#include "order/ui/LineExplanationPanel.h"
#include "order/ui/OrderGridDelegates.h"
#include "order/ui/TfrmDOCZakazIcons.h"
#include "order/ui/TfrmEditDateOPL.h"
#include "order/ui/TfrmHistoryOPL.h"
#include "order/ui/TfrmMemoTXT.h"
#include "platform/QueryRowsModel.h"
#include "platform/ui/WindowKit.h"
#include "schemes/ui/TfrmMulty.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vorlan {

using namespace ui;

namespace {

// The pages of PageControlDOC.
constexpr int kOrderPage = 0;
// Page indices match the order in which the constructor's buildOrderTab, buildMaterialTab and
// buildReplacementTab add their tabs.
constexpr int kMaterialPage = 1;
constexpr int kReplacementPage = 2;

// Every repaint bit at once, used when a whole order is loaded.
constexpr OrderChanges kEverything
    = ChangedHeader | ChangedLines | ChangedMaterials | ChangedTotals | ChangedLineExtras;

// Recalculating an order of more lines than this shows its progress.
constexpr int kQuietRecalcLines = 5;

// Where the floating panel of the other conditions goes: its right edge this far right of the
// right edge of ">>", its top this far below the button's bottom.
constexpr int kDopParRightOffset = 5;
constexpr int kDopParTopOffset = 30;

// The fixed cells of the line grid while the automatic calculation is off.
const QColor kCalcOffColor(255, 236, 110);

// Same as a plain column spec but right-aligned, for figures.
ColumnSpec numberColumn(const QString &field, const QString &title, int width)
{
    ColumnSpec c(field, title, width);
    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

// The visible columns of the line grid in the order of LineColumn (grid position 1 is the
// model's column 0); every other field of the lines stays in the rows.
QList<ColumnSpec> lineColumns()
{
    // Model column n is grid position n + 1. That is why delegates and resize modes use LineColumn
    // minus one, and TabDocDblClick adds one back. Example: the name field is model column 3, grid
    // position 4.
    return {
        {QStringLiteral("NPP"), QStringLiteral(" №"), 3},
        {QStringLiteral("fl_auto"), QStringLiteral("А"), 2},
        {QStringLiteral("kod"), QStringLiteral("Код"), 7},
        {QStringLiteral("name"), QStringLiteral("Наименование"), 27},
        numberColumn(QStringLiteral("a_param"), QStringLiteral("Шир (а)"), 6),
        numberColumn(QStringLiteral("b_param"), QStringLiteral("Выс (b)"), 6),
        numberColumn(QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 6),
        numberColumn(QStringLiteral("cena"), QStringLiteral("Цена"), 9),
        numberColumn(QStringLiteral("summa"), QStringLiteral("Сумма"), 10),
    };
}

// The visible columns of the material grid in the order of MaterialColumn; the same in both
// modes.
QList<ColumnSpec> materialColumns()
{
    // Model columns follow MaterialColumn minus one; TabTovarDblClick adds the one back.
    return {
        {QStringLiteral("kod"), QStringLiteral("Код"), 7},
        {QStringLiteral("name"), QStringLiteral("Наименование"), 33},
        numberColumn(QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 10),
        {QStringLiteral("EdIzm"), QStringLiteral("Ед. изм."), 7, false, true},
        numberColumn(QStringLiteral("cena"), QStringLiteral("Цена"), 10),
        numberColumn(QStringLiteral("summa"), QStringLiteral("Сумма"), 10),
    };
}

// The replacement table: ID, id_mat_old and id_mat_new stay in the rows, unseen.
QList<ColumnSpec> replacementColumns()
{
    return {
        {QStringLiteral("NameOLD"), QStringLiteral("Расчетный материал"), 40},
        {QStringLiteral("NameNEW"), QStringLiteral("Действительный материал"), 40},
    };
}
// TabTZDblClick turns a double click on this column into pickReplacementMaterial(1). Any other
// column, including the empty area of the table, gives 2.
constexpr int kTzCalculatedColumn = 0; // grid position 1: "Расчетный материал"
constexpr int kTzActualColumn = 1;     // "Действительный материал"

// The other conditions of a line: the condition and the value chosen for the line.
const QString kChosenValueField = QStringLiteral("NameZnach");
// The chosen-value field is not in the rows the editor supplies; showConditionsTwo appends it to
// each row before setting them.
QList<ColumnSpec> conditionColumns()
{
    return {
        {QStringLiteral("ID"), QStringLiteral("ID"), 0, true},
        {QStringLiteral("NameDu"), QStringLiteral("Условия"), 23},
        {kChosenValueField, QStringLiteral("Значения"), 20},
    };
}

QLabel *boldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A static text in a sunken box, as the totals and the lookup texts show.
QLabel *staticText(const char *name, const QString &text = {})
{
    // Selectable by mouse, so a shown total or name can be copied.
    auto *label = named(new QLabel(text), name);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMargin(2);
    return label;
}

// Every column at least as wide as its title; the name column takes what the grid has left.
void fitGrid(QTableView *grid, int stretchColumn)
{
    // Stops the last section from stretching, so only stretchColumn takes the spare width. Any
    // column narrower than its title is widened. Example: a column set to 40 pixels with a header
    // hint of 55 ends at 55.
    QHeaderView *header = grid->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(c, std::max(grid->columnWidth(c), header->sectionSizeHint(c)));
    header->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
}

// Puts the row's cell of the column (or of the first column) current without touching the
// document's cursor.
void showCurrent(QTableView *grid, int row, int column)
{
    // Callers wrap this in m_refreshing so that the grid's currentRowChanged does not send the row
    // back to the editor. A row outside the model, such as -1 with no current line or any row on
    // an empty grid, clears the current index.
    QAbstractItemModel *model = grid->model();
    if (row < 0 || row >= model->rowCount()) {
        grid->setCurrentIndex(QModelIndex());
        return;
    }
    // The column is clamped to the model: 9 columns and column 12 give 8; no columns give 0.
    column = std::clamp(column, 0, std::max(model->columnCount() - 1, 0));
    const QModelIndex index = model->index(row, column);
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

} // namespace

// The layout is created before buildTopBar and buildBottomBar, which cast layout() to the
// QVBoxLayout to append their bars. Handlers connect only after every widget exists, and
// enableControls sets a first state before any order is loaded.
TfrmDOCZakaz::TfrmDOCZakaz(ModuleContext &context, QWidget *parent)
    : ModuleWindow(parent)
    , m_context(context)
    , m_prompter(*context.prompter)
    , m_editor(*context.services, *context.prompter, OrderSettings::fromContext(context))
{
    setObjectName(QStringLiteral("frmDOCZakaz"));
    setWindowTitle(m_editor.caption());
    viewer = previewViewer(this, context.gHostDir);
    auto *layout = new QVBoxLayout(this);
    buildTopBar();
    PageControlDOC = named(new QTabWidget(this), "PageControlDOC");
    PageControlDOC->setDocumentMode(true);
    layout->addWidget(PageControlDOC, 1);
    buildOrderTab();
    buildMaterialTab();
    buildReplacementTab();
    buildBottomBar();
    // Built last and parented to the window itself, so the panel floats over the tabs instead of
    // taking a place in the layout.
    buildConditionsPanel();
    connectHandlers();
    enableControls();
}

TfrmDOCZakaz::~TfrmDOCZakaz()
{
    // The controls go after this; none of their signals or focus changes may reach the
    // handlers any more.
    m_destroying = true;
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // These are the objects connectHandlers installed this window's event filter on.
    for (QObject *watched :
         {static_cast<QObject *>(EditTXT), static_cast<QObject *>(EditTXTm),
          static_cast<QObject *>(TabDoc), static_cast<QObject *>(TabTovar),
          static_cast<QObject *>(stKassa), static_cast<QObject *>(TabTovar->viewport()),
          static_cast<QObject *>(TabTZ->viewport())})
        watched->removeEventFilter(this);
    // Locks the editor holds are released last, through guarded like every other editor call here.
    guarded(m_prompter, [this] { m_editor.releaseLocks(); });
}

TfrmDOCZakaz *TfrmDOCZakaz::CreateNewSakaz(ModuleContext &context)
{
    // Returns nullptr when the context lacks the application, services or prompter, or when the
    // connection is read-only. Otherwise it returns a window on a new order (load id -1), shown as
    // an MDI child.
    if (!context.gApplication || !context.services || !context.prompter)
        return nullptr;
    // A new order could never be saved.
    if (Connection &db = context.services->connection(); db.isReadOnly()) {
        context.prompter->info(db.readOnlyMessage());
        return nullptr;
    }
    auto *window = new TfrmDOCZakaz(context);
    window->setTag(kModuleWindowTag);
    window->LoadDocZakaz(-1);
    context.gApplication->showMdiChild(window);
    return window;
}

TfrmDOCZakaz *TfrmDOCZakaz::OpenDocZakaz(ModuleContext &context, qint64 id)
{
    // IDs below 1 open a new order instead.
    if (id < 1)
        return CreateNewSakaz(context);
    if (!context.gApplication || !context.services || !context.prompter)
        return nullptr;
    // Always a window of its own: an order another window holds opens read-only.
    auto *window = new TfrmDOCZakaz(context);
    window->setTag(kModuleWindowTag);
    window->LoadDocZakaz(id);
    context.gApplication->showMdiChild(window);
    return window;
}

// --- Building the window ---

QToolButton *TfrmDOCZakaz::toolButton(const char *name, const QString &hint, const QIcon &icon)
{
    auto *b = named(new QToolButton(this), name);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    // With NoFocus, clicking the button leaves focus where it was, so an open cell edit box gets
    // no focus-out and is not committed by the click.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton *TfrmDOCZakaz::pickerButton(const char *name, const QString &hint)
{
    auto *b = named(new QToolButton(this), name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    // Unlike the tool buttons, picker buttons take Tab focus, and the reference labels use them as
    // their buddies.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

void TfrmDOCZakaz::buildTopBar()
{
    auto *top = new QHBoxLayout;
    LabNameDoc = named(boldLabel(QStringLiteral("Заказ на производство №")), "LabNameDoc");
    QFont big = LabNameDoc->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    LabNameDoc->setFont(big);
    LabNameDoc->setAutoFillBackground(true);
    LabNameDoc->setContentsMargins(6, 2, 6, 2);
    edtNumDoc = named(new QLineEdit(QStringLiteral("1")), "edtNumDoc");
    edtNumDoc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtNumDoc->setFont(big);
    // Wide enough for seven digits at the enlarged font, plus 16 pixels.
    edtNumDoc->setFixedWidth(edtNumDoc->fontMetrics().horizontalAdvance(QStringLiteral("0000000"))
                             + 16);
    auto *from = boldLabel(QStringLiteral("от"));
    from->setFont(big);
    // Shows today's date until showHeader sets the document's own, which it does only when that
    // date is valid.
    dtDateDoc = named(new QDateEdit(QDate::currentDate()), "dtDateDoc");
    dtDateDoc->setCalendarPopup(true);
    dtDateDoc->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtDateDoc->setFont(big);
    top->addWidget(LabNameDoc);
    top->addWidget(edtNumDoc);
    top->addWidget(from);
    top->addWidget(dtDateDoc);
    top->addStretch();
    static_cast<QVBoxLayout *>(layout())->addLayout(top);
}

void TfrmDOCZakaz::buildOrderTab()
{
    TSSakaz = named(new QWidget, "TSSakaz");
    auto *page = new QVBoxLayout(TSSakaz);
    auto *header = new QHBoxLayout;
    header->addLayout(buildStatePanel());
    header->addSpacing(8);
    header->addLayout(buildReferences(), 3);
    header->addSpacing(12);
    header->addLayout(buildPaymentPanel(), 2);
    page->addLayout(header);
    page->addLayout(buildLineGrid(), 1);
    page->addLayout(buildNotes());

    // The edit box over a cell of the line grid, hidden until a cell is edited.
    EditTXT = named(new QLineEdit(TSSakaz), "EditTXT");
    // Parented to the order page, so openCellEdit maps cell positions into TSSakaz.
    EditTXT->hide();

    PageControlDOC->addTab(TSSakaz, QStringLiteral("ЗАКАЗ"));
}

QLayout *TfrmDOCZakaz::buildStatePanel()
{
    // State and the sale document.
    rgState = named(new QGroupBox(QStringLiteral(" Состояние ")), "rgState");
    auto *states = new QVBoxLayout(rgState);
    const QString stateNames[]
        = {QStringLiteral("Проект"), QStringLiteral("В работе"), QStringLiteral("Готово")};
    // The radio button's index is the state value passed to setState, and showHeader checks the
    // button at the header's state clamped to 0..2.
    for (int i = 0; i < 3; ++i) {
        rbState[i] = new QRadioButton(stateNames[i], rgState);
        rbState[i]->setObjectName(QStringLiteral("rgState%1").arg(i));
        states->addWidget(rbState[i]);
    }
    rbState[0]->setChecked(true);
    btnDocRealRefresh = toolButton("btnDocRealRefresh",
                                   QStringLiteral("Обновить/Записать данные в документ расхода"),
                                   orderIcon(OrderGlyph::SaleDoc));
    btnDocRealRefresh->setText(QStringLiteral("Расход"));
    btnDocRealRefresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnDocRealRefresh->setAutoRaise(false);
    btnDocRealRefresh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *left = new QVBoxLayout;
    left->addWidget(rgState);
    left->addWidget(btnDocRealRefresh);
    left->addStretch();
    return left;
}

QLayout *TfrmDOCZakaz::buildReferences()
{
    // The counterparty, the project and the price type.
    auto *refs = new QGridLayout;
    refs->setColumnStretch(1, 1);
    auto reference = [&](int row, const char *name, const QString &caption, QLineEdit *&edit,
                         QToolButton *button) {
        edit = named(new QLineEdit, name);
        // Read-only: these values change only through the picker buttons beside them.
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        // A customer's full name shows whole whatever the panel beside it holds.
        edit->setMinimumWidth(
            edit->fontMetrics().horizontalAdvance(QStringLiteral("Сидоров Алексей Иванович")) + 16);
        auto *label = new QLabel(caption);
        // The label's mnemonic focuses the picker button, not the read-only edit.
        label->setBuddy(button);
        refs->addWidget(label, row, 0);
        refs->addWidget(edit, row, 1);
        refs->addWidget(button, row, 2);
    };
    btnAddKA = pickerButton("btnAddKA", QStringLiteral("Выбрать контрагента"));
    btnAddProect = pickerButton("btnAddProect", QStringLiteral("Выбрать проект"));
    btnAddTC = pickerButton("btnAddTC", QStringLiteral("Выбрать тип цен"));
    reference(0, "leKA", QStringLiteral("Контрагент:"), leKA, btnAddKA);
    reference(1, "leProect", QStringLiteral("Проект:"), leProect, btnAddProect);
    reference(2, "leTC", QStringLiteral("Тип цен для списания:"), leTC, btnAddTC);
    refs->setRowStretch(3, 1);
    return refs;
}

QLayout *TfrmDOCZakaz::buildPaymentPanel()
{
    // Payment, discount and the installation and condition of the current line.
    auto *right = new QGridLayout;
    auto *payment = new QHBoxLayout;
    cbOplata = named(new QCheckBox(QStringLiteral("Оплата")), "cbOplata");
    sOpl = named(new AmountSpinBox, "sOpl");
    sOpl->setDecimals(2);
    sOpl->setSingleStep(10);
    // What the payment history holds may be below zero (refunds): it shows as it is.
    sOpl->setRange(-1e12, 1e12);
    sOpl->setAlignment(Qt::AlignRight);
    // With keyboard tracking off, valueChanged, and so setPaidAmount, fires when the entry is
    // committed, not on every keystroke.
    sOpl->setKeyboardTracking(false);
    sOpl->setMinimumWidth(sOpl->fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")) + 30);
    // The amount, cash desk and history button stay hidden until showHeader reveals them: the
    // first two for a paid order, the history when the editor says so.
    sOpl->hide();
    stKassa = staticText("stKassa", QStringLiteral("Касса"));
    stKassa->setToolTip(QStringLiteral("Выбор кассы: Двойной щелчек мышкой"));
    stKassa->setMinimumWidth(stKassa->fontMetrics().horizontalAdvance(QStringLiteral("Касса цеха"))
                             + 12);
    stKassa->hide();
    btnHistory = toolButton("btnHistory", QStringLiteral("История оплаты"),
                            orderIcon(OrderGlyph::Payments));
    btnHistory->hide();
    payment->addWidget(cbOplata);
    payment->addWidget(sOpl);
    payment->addWidget(stKassa, 1);
    payment->addWidget(btnHistory);
    payment->addStretch();
    right->addLayout(payment, 0, 0, 1, 2);

    leSkidka = named(new QLineEdit(QStringLiteral("0")), "leSkidka");
    leSkidka->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    leSkidka->setFixedWidth(leSkidka->fontMetrics().horizontalAdvance(QStringLiteral("000000"))
                            + 16);
    auto *skidkaLabel = new QLabel(QStringLiteral("Скидка, %"));
    skidkaLabel->setBuddy(leSkidka);
    auto *skidka = new QHBoxLayout;
    skidka->addWidget(skidkaLabel);
    skidka->addWidget(leSkidka);
    skidka->addStretch();
    right->addLayout(skidka, 1, 0, 1, 2);

    PanDU = named(new QFrame, "PanDU");
    PanDU->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *du = new QGridLayout(PanDU);
    du->setContentsMargins(6, 4, 6, 4);
    leUstanovka = named(new QLineEdit, "leUstanovka");
    leUstanovka->setReadOnly(true);
    leUstanovka->setFocusPolicy(Qt::ClickFocus);
    // Room for a service's name such as "Установка вертикальных жалюзи".
    leUstanovka->setMinimumWidth(leUstanovka->fontMetrics().horizontalAdvance(
                                     QStringLiteral("Установка вертикальных жалюзи"))
                                 + 16);
    btnAddUst = pickerButton("btnAddUst", QStringLiteral("Добавить услугу"));
    btnDelUst = named(new QToolButton, "btnDelUst");
    btnDelUst->setText(QStringLiteral("Х"));
    btnDelUst->setToolTip(QStringLiteral("Удалить услугу"));
    cbModeSkd = named(new QCheckBox(QStringLiteral("без скидки")), "cbModeSkd");
    NameDU_ONE = named(new QLabel(QStringLiteral("Условие:")), "NameDU_ONE");
    cbDU_ONE = named(new QComboBox, "cbDU_ONE");
    // Starts with a single item; fillConditionCombo replaces the items with the editor's list.
    cbDU_ONE->addItem(QStringLiteral("НЕТ"));
    btnDU = named(new QToolButton, "btnDU");
    btnDU->setText(QStringLiteral(">>"));
    btnDU->setToolTip(QStringLiteral("Дополнительные условия"));
    du->addWidget(new QLabel(QStringLiteral("Установка:")), 0, 0);
    auto *ust = new QHBoxLayout;
    ust->setSpacing(2);
    ust->addWidget(leUstanovka, 1);
    ust->addWidget(btnAddUst);
    ust->addWidget(btnDelUst);
    ust->addSpacing(8);
    ust->addWidget(cbModeSkd);
    du->addLayout(ust, 0, 1);
    du->addWidget(NameDU_ONE, 1, 0);
    auto *one = new QHBoxLayout;
    one->setSpacing(2);
    one->addWidget(cbDU_ONE, 1);
    one->addWidget(btnDU);
    du->addLayout(one, 1, 1);
    du->setColumnStretch(1, 1);
    right->addWidget(PanDU, 2, 0, 1, 2);
    right->setRowStretch(3, 1);
    return right;
}

QLayout *TfrmDOCZakaz::buildLineGrid()
{
    // The product lines with their buttons on the left.
    auto *lines = new QHBoxLayout;
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(1);
    btnAddProdukt = toolButton("btnAddProdukt", QStringLiteral("Добавить строку"),
                               orderIcon(OrderGlyph::AddRow));
    btnDelProdukt = toolButton("btnDelProdukt", QStringLiteral("Удалить строку"),
                               orderIcon(OrderGlyph::DeleteRow));
    btnEditStr = toolButton("btnEditStr", QStringLiteral("Редактировать строку"),
                            orderIcon(OrderGlyph::EditRow));
    btnAddDelSHM = toolButton("btnAddDelSHM", QStringLiteral("Добавить/Удалить схему"),
                              orderIcon(OrderGlyph::Scheme));
    btnViewCHM = toolButton("btnViewCHM", QStringLiteral("Просмотр/редактирование схемы"),
                            orderIcon(OrderGlyph::ViewScheme));
    btnNewName = toolButton("btnNewName", QStringLiteral("Сменить наименование изделия"),
                            orderIcon(OrderGlyph::Rename));
    btnCalcZakaz = toolButton("btnCalcZakaz", QStringLiteral("Пересчитать все изделия"),
                              orderIcon(OrderGlyph::Recalc));
    btnAutoCalc = toolButton("btnAutoCalc", QStringLiteral("Отключить расчет материалов и цены"),
                             orderIcon(OrderGlyph::AutoCalcOff));
    // Checkable. Its checked state mirrors calculationOff, set in enableControls and read by
    // btnAutoCalcClick.
    btnAutoCalc->setCheckable(true);
    for (QToolButton *b : {btnAddProdukt, btnDelProdukt, btnEditStr})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    for (QToolButton *b : {btnAddDelSHM, btnViewCHM, btnNewName})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    for (QToolButton *b : {btnCalcZakaz, btnAutoCalc})
        buttons->addWidget(b);
    buttons->addStretch();
    lines->addLayout(buttons);

    TabDoc = named(new QTableView, "TabDoc");
    m_lines = new QueryRowsModel(lineColumns(), this);
    setUpGrid(TabDoc, m_lines);
    // Delegates and resize modes index the model, hence LineColumn minus one throughout.
    fitGrid(TabDoc, int(LineColumn::Name) - 1);
    TabDoc->setAlternatingRowColors(false);
    TabDoc->setItemDelegateForColumn(int(LineColumn::Npp) - 1, new LineNumberDelegate(TabDoc));
    // The delegates ask the editor for each row's icon and restriction mark as they paint.
    TabDoc->setItemDelegateForColumn(
        int(LineColumn::Auto) - 1,
        new LineIconDelegate([this](int row) { return m_editor.autoIconIndex(row); }, TabDoc));
    TabDoc->setItemDelegateForColumn(
        int(LineColumn::Name) - 1,
        new LineRestrictionDelegate([this](int row) { return m_editor.restrictionMark(row); },
                                    TabDoc));
    // The number and "А" columns keep a fixed width.
    TabDoc->horizontalHeader()->setSectionResizeMode(int(LineColumn::Npp) - 1, QHeaderView::Fixed);
    TabDoc->horizontalHeader()->setSectionResizeMode(int(LineColumn::Auto) - 1, QHeaderView::Fixed);
    TabDoc->horizontalHeader()->setAutoFillBackground(true);
    lines->addWidget(TabDoc, 1);
    return lines;
}

QLayout *TfrmDOCZakaz::buildNotes()
{
    auto *notes = new QGridLayout;
    leKoment = named(new QLineEdit, "leKoment");
    lePometka = named(new QLineEdit, "lePometka");
    lePometka->setMaxLength(100);
    auto *komentLabel = new QLabel(QStringLiteral("Комментарий:"));
    komentLabel->setBuddy(leKoment);
    auto *pometkaLabel = new QLabel(QStringLiteral("Пометка:"));
    pometkaLabel->setBuddy(lePometka);
    notes->addWidget(komentLabel, 0, 0);
    notes->addWidget(leKoment, 0, 1);
    notes->addWidget(pometkaLabel, 1, 0);
    notes->addWidget(lePometka, 1, 1);
    notes->setColumnStretch(1, 1);
    return notes;
}

void TfrmDOCZakaz::buildMaterialTab()
{
    TSMaterial = named(new QWidget, "TSMaterial");
    auto *page = new QVBoxLayout(TSMaterial);

    auto *top = new QHBoxLayout;
    btnMatUp = toolButton("btnMatUp", QStringLiteral("Назад"), orderIcon(OrderGlyph::Previous));
    btnMatDown = toolButton("btnMatDown", QStringLiteral("Вперед"), orderIcon(OrderGlyph::Next));
    LabNameProd = named(boldLabel(QString()), "LabNameProd");
    cbShowAll = named(new QCheckBox(QStringLiteral("Показать все")), "cbShowAll");
    cbShowAll->setToolTip(QStringLiteral("Показать материалы на весь заказ"));
    btnExplain = toolButton("btnExplain", QStringLiteral("Как рассчитаны материалы и цена изделия"),
                            orderIcon(OrderGlyph::Info));
    btnExplain->setText(QStringLiteral("Как рассчитано"));
    btnExplain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExplain->setCheckable(true);
    top->addWidget(btnMatUp);
    top->addWidget(btnMatDown);
    top->addSpacing(6);
    top->addWidget(LabNameProd, 1);
    top->addWidget(cbShowAll);
    top->addSpacing(12);
    top->addWidget(btnExplain);
    page->addLayout(top);

    auto *rows = new QHBoxLayout;
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(1);
    btnAddMat
        = toolButton("btnAddMat", QStringLiteral("Добавить строку"), orderIcon(OrderGlyph::AddRow));
    btnDelMat = toolButton("btnDelMat", QStringLiteral("Удалить строку"),
                           orderIcon(OrderGlyph::DeleteRow));
    buttons->addWidget(btnAddMat);
    buttons->addWidget(btnDelMat);
    buttons->addStretch();
    rows->addLayout(buttons);
    TabTovar = named(new QTableView, "TabTovar");
    m_materials = new QueryRowsModel(materialColumns(), this);
    setUpGrid(TabTovar, m_materials);
    fitGrid(TabTovar, int(MaterialColumn::Name) - 1);
    TabTovar->setAlternatingRowColors(false);
    // The quantity column's delegate asks the editor for each row's frame.
    TabTovar->setItemDelegateForColumn(
        int(MaterialColumn::Kolvo) - 1,
        new MaterialFrameDelegate([this](int row) { return m_editor.materialFrame(row); },
                                  TabTovar));
    // The explanation of the line opens beside its materials.
    SplitMaterial = named(new QSplitter(Qt::Horizontal), "SplitMaterial");
    SplitMaterial->setChildrenCollapsible(false);
    SplitMaterial->addWidget(TabTovar);
    PanExplain = named(new LineExplanationPanel, "PanExplain");
    // At least about 36 average characters wide; with collapsing off, the splitter cannot squeeze
    // the panel below that.
    PanExplain->setMinimumWidth(36 * fontMetrics().averageCharWidth());
    SplitMaterial->addWidget(PanExplain);
    SplitMaterial->setStretchFactor(0, 3);
    SplitMaterial->setStretchFactor(1, 2);
    // Hidden until btnExplain is checked.
    PanExplain->hide();
    rows->addWidget(SplitMaterial, 1);
    page->addLayout(rows, 1);

    auto *bottom = new QGridLayout;
    stStorno = staticText("stStorno");
    btnSelProect = pickerButton("btnSelProect", QStringLiteral("Выбрать услугу сторнирования"));
    stSumMaterial = staticText("stSumMaterial", OrderEditor::formatTotal(0));
    stSumMaterial->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stSumMaterial->setMinimumWidth(
        stSumMaterial->fontMetrics().horizontalAdvance(QStringLiteral("0000000,00")) + 16);
    QFont bold = stSumMaterial->font();
    bold.setBold(true);
    stSumMaterial->setFont(bold);
    stDocReal = named(new QLabel, "stDocReal");
    stDocReal->setFont(bold);
    bottom->addWidget(new QLabel(QStringLiteral("Услуга сторнирования:")), 0, 0);
    auto *storno = new QHBoxLayout;
    storno->setSpacing(2);
    storno->addWidget(stStorno, 1);
    storno->addWidget(btnSelProect);
    bottom->addLayout(storno, 0, 1);
    bottom->setColumnMinimumWidth(2, 24);
    bottom->addWidget(new QLabel(QStringLiteral("Сумма материалов:")), 0, 3);
    bottom->addWidget(stSumMaterial, 0, 4);
    bottom->addWidget(new QLabel(QStringLiteral("руб")), 0, 5);
    bottom->addWidget(stDocReal, 1, 0, 1, 6);
    bottom->setColumnStretch(1, 1);
    page->addLayout(bottom);

    EditTXTm = named(new QLineEdit(TSMaterial), "EditTXTm");
    // Parented to the materials page, as EditTXT is to the order page, so openCellEdit positions
    // it within TSMaterial.
    EditTXTm->hide();

    PageControlDOC->addTab(TSMaterial, QStringLiteral("Список материалов"));
}

void TfrmDOCZakaz::buildReplacementTab()
{
    TabSheet1 = named(new QWidget, "TabSheet1");
    auto *page = new QVBoxLayout(TabSheet1);
    auto *top = new QHBoxLayout;
    btnUpTZ = toolButton("btnUpTZ", QStringLiteral("Назад"), orderIcon(OrderGlyph::Previous));
    btnDownTZ = toolButton("btnDownTZ", QStringLiteral("Вперед"), orderIcon(OrderGlyph::Next));
    LabNameProdTZ = named(boldLabel(QString()), "LabNameProdTZ");
    top->addWidget(btnUpTZ);
    top->addWidget(btnDownTZ);
    top->addSpacing(6);
    top->addWidget(LabNameProdTZ, 1);
    page->addLayout(top);

    auto *rows = new QHBoxLayout;
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(1);
    btnAddTZ
        = toolButton("btnAddTZ", QStringLiteral("Добавить строку"), orderIcon(OrderGlyph::AddRow));
    btnDelTZ = toolButton("btnDelTZ", QStringLiteral("Удалить строку/значение"),
                          orderIcon(OrderGlyph::DeleteRow));
    buttons->addWidget(btnAddTZ);
    buttons->addWidget(btnDelTZ);
    buttons->addStretch();
    rows->addLayout(buttons);
    TabTZ = named(new QTableView, "TabTZ");
    m_replacements = new QueryRowsModel(replacementColumns(), this);
    setUpGrid(TabTZ, m_replacements);
    // Only the actual-material column has a delegate, which asks the editor which rows are
    // dropped.
    TabTZ->setItemDelegateForColumn(
        kTzActualColumn, new DroppedMaterialDelegate(
                             [this](int row) { return m_editor.replacementDropped(row); }, TabTZ));
    rows->addWidget(TabTZ, 1);
    page->addLayout(rows, 1);

    PageControlDOC->addTab(TabSheet1, QStringLiteral("Таблица замены"));
}

void TfrmDOCZakaz::buildBottomBar()
{
    auto *bar = new QHBoxLayout;
    auto *total = boldLabel(QStringLiteral("Всего:"));
    stWsego = staticText("stWsego", OrderEditor::formatTotal(0));
    QFont big = stWsego->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    stWsego->setFont(big);
    total->setFont(big);
    stWsego->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stWsego->setMinimumWidth(stWsego->fontMetrics().horizontalAdvance(QStringLiteral("0000000,00"))
                             + 20);
    auto *rub = boldLabel(QStringLiteral("руб"));
    rub->setFont(big);
    btnHELP = named(new QPushButton, "btnHELP");
    btnHELP->setIcon(orderIcon(OrderGlyph::Info));
    btnHELP->setToolTip(QStringLiteral("Дополнительная информация заказа"));
    btnPrint = named(new QPushButton, "btnPrint");
    btnPrint->setIcon(orderIcon(OrderGlyph::Print));
    btnPrint->setToolTip(QStringLiteral("Печать"));
    btnJarlyk = named(new QPushButton(QStringLiteral("Ярлыки")), "btnJarlyk");
    btnJarlyk->setToolTip(QStringLiteral("Ярлыки изделий со штрихкодом: по одному на изделие"));
    // The button's menu chooses the ticket page and passes it to btnJarlykClick.
    btnJarlyk->setMenu(jobTicketMenu(this, [this](JobTicketPage page) { btnJarlykClick(page); }));
    btnSave = named(new QPushButton(QStringLiteral("Сохранить")), "btnSave");
    btnCancel = named(new QPushButton(QStringLiteral("Закрыть")), "btnCancel");
    for (QPushButton *b : {btnHELP, btnPrint, btnJarlyk, btnSave, btnCancel}) {
        // With auto-default off, a focused push button does not become the default one.
        b->setAutoDefault(false);
        b->setIconSize(QSize(20, 20));
    }
    for (QPushButton *b : {btnSave, btnCancel})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 40);
    bar->addWidget(total);
    bar->addWidget(stWsego);
    bar->addWidget(rub);
    bar->addStretch();
    bar->addWidget(btnHELP);
    bar->addWidget(btnPrint);
    bar->addWidget(btnJarlyk);
    bar->addSpacing(12);
    bar->addWidget(btnSave);
    bar->addWidget(btnCancel);
    static_cast<QVBoxLayout *>(layout())->addLayout(bar);
}

void TfrmDOCZakaz::buildConditionsPanel()
{
    // Floats over the window beside ">>"; shown by the command of the conditions of a line.
    PanDopPar = named(new QFrame(this), "PanDopPar");
    PanDopPar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanDopPar->setAutoFillBackground(true);
    auto *panel = new QVBoxLayout(PanDopPar);
    panel->setContentsMargins(6, 4, 4, 6);
    auto *title = new QHBoxLayout;
    title->addWidget(boldLabel(QStringLiteral("Дополнительно...")), 1);
    btnCloseDopPar = named(new QToolButton, "btnCloseDopPar");
    btnCloseDopPar->setText(QStringLiteral("×"));
    btnCloseDopPar->setToolTip(QStringLiteral("Скрыть дополнительные условия"));
    btnCloseDopPar->setAutoRaise(true);
    title->addWidget(btnCloseDopPar);
    panel->addLayout(title);
    GridDU = named(new QTableView, "GridDU");
    m_conditions = new QueryRowsModel(conditionColumns(), this);
    setUpGrid(GridDU, m_conditions);
    GridDU->setAlternatingRowColors(false);
    panel->addWidget(GridDU, 1);
    auto *value = new QHBoxLayout;
    NameDUTwo = named(new QLabel, "NameDUTwo");
    cbDUTwo = named(new QComboBox, "cbDUTwo");
    cbDUTwo->addItem(QStringLiteral("НЕТ"));
    NameDUTwo->setBuddy(cbDUTwo);
    value->addWidget(NameDUTwo);
    value->addWidget(cbDUTwo, 1);
    panel->addLayout(value);
    const int charWidth = fontMetrics().averageCharWidth();
    // About 52 average characters wide plus 40, and nine text rows high plus 60. With a 7-pixel
    // character and a 16-pixel line, that is 404 by 258.
    PanDopPar->resize(52 * charWidth + 40, 9 * (fontMetrics().height() + 6) + 60);
    // Hidden at start; btnDUClick places and shows it.
    PanDopPar->hide();
}

void TfrmDOCZakaz::connectHandlers()
{
    // textEdited fires only for the user's typing, not for showHeader's setText, so no
    // m_refreshing check is needed. ChangedNothing leaves the field being typed untouched.
    connect(edtNumDoc, &QLineEdit::textEdited, this, [this](const QString &text) {
        headerCommand([&] { return m_editor.setNumber(text); }, ChangedNothing);
    });
    // dateChanged also fires for showHeader's setDate, hence the m_refreshing check.
    connect(dtDateDoc, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (!m_refreshing)
            headerCommand([&] { return m_editor.setDate(date); }, ChangedNothing);
    });
    for (int i = 0; i < 3; ++i)
        connect(rbState[i], &QRadioButton::clicked, this,
                [this, i] { headerCommand([&] { return m_editor.setState(i); }, ChangedNothing); });
    connect(leKoment, &QLineEdit::textEdited, this, [this](const QString &text) {
        headerCommand([&] { return m_editor.setComment(text); }, ChangedNothing);
    });
    connect(lePometka, &QLineEdit::textEdited, this, [this](const QString &text) {
        headerCommand([&] { return m_editor.setNote(text); }, ChangedNothing);
    });
    // Leaving the discount recomputes the total; Enter leaves it for the line grid.
    connect(leSkidka, &QLineEdit::editingFinished, this, [this] {
        // Only a changed text is sent. The totals repaint only when setDiscount takes it; the
        // header repaints either way.
        const QString text = leSkidka->text();
        // A refused discount shows again what the document holds.
        if (text != m_editor.header().skidka)
            command([&] {
                return (m_editor.setDiscount(text) ? OrderChanges(ChangedTotals) : ChangedNothing)
                       | ChangedHeader;
            });
    });
    // Enter also moves focus on to the line grid.
    connect(leSkidka, &QLineEdit::returnPressed, this, [this] { TabDoc->setFocus(); });
    connect(cbModeSkd, &QCheckBox::clicked, this, [this](bool checked) {
        headerCommand([&] { return m_editor.setInstallationWithoutDiscount(checked); },
                      ChangedHeader | ChangedTotals);
    });
    connect(btnAddKA, &QToolButton::clicked, this, [this] { btnAddKAClick(); });
    connect(btnAddProect, &QToolButton::clicked, this, [this] { btnAddProectClick(); });
    connect(btnAddTC, &QToolButton::clicked, this, [this] { btnAddTCClick(); });
    connect(btnDocRealRefresh, &QToolButton::clicked, this, [this] { btnDocRealRefreshClick(); });
    connect(cbOplata, &QCheckBox::clicked, this, [this] { cbOplataClick(); });
    // valueChanged also fires for showHeader's setValue, hence the m_refreshing check.
    connect(sOpl, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_refreshing)
            command([&] { return m_editor.setPaidAmount(value); });
    });
    connect(btnHistory, &QToolButton::clicked, this, [this] { btnHistoryClick(); });
    stKassa->installEventFilter(this); // stKassaDblClick
    connect(btnAddUst, &QToolButton::clicked, this, [this] { btnAddUstClick(); });
    connect(btnDelUst, &QToolButton::clicked, this, [this] { btnDelUstClick(); });
    // fillConditionCombo sets m_refreshing while it refills, so only the user's choices reach
    // cbDU_ONEChange.
    connect(cbDU_ONE, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!m_refreshing)
            cbDU_ONEChange(item);
    });
    connect(btnDU, &QToolButton::clicked, this, [this] { btnDUClick(); });
    // btnDUClick toggles the panel, and the panel is visible whenever its close button can be
    // clicked, so this hides it.
    connect(btnCloseDopPar, &QToolButton::clicked, this, [this] { btnDUClick(); });
    connect(GridDU->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // qDUTwoAfterScroll: the values of the condition under the cursor.
                if (m_refreshing || !current.isValid())
                    return;
                command([&] { return m_editor.setCurrentOtherCondition(current.row()); });
            });
    connect(cbDUTwo, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!m_refreshing)
            cbDUTwoChange(item);
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnHELP, &QPushButton::clicked, this, [this] { btnHELPClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    connect(btnAddProdukt, &QToolButton::clicked, this, [this] { btnAddProduktClick(); });
    connect(btnDelProdukt, &QToolButton::clicked, this, [this] { btnDelProduktClick(); });
    connect(btnEditStr, &QToolButton::clicked, this, [this] { btnEditStrClick(); });
    connect(btnAddDelSHM, &QToolButton::clicked, this, [this] { btnAddDelSHMClick(); });
    connect(btnViewCHM, &QToolButton::clicked, this, [this] { btnViewCHMClick(); });
    connect(btnNewName, &QToolButton::clicked, this, [this] { btnNewNameClick(); });
    connect(btnCalcZakaz, &QToolButton::clicked, this, [this] { btnCalcZakazClick(); });
    connect(btnAutoCalc, &QToolButton::clicked, this, [this] { btnAutoCalcClick(); });
    // Only the user's row changes move the editor's line; the grid's own repaints come under
    // m_refreshing and are ignored.
    connect(TabDoc->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_refreshing && current.isValid())
                    command([&] { return m_editor.setCurrentLine(current.row()); });
            });
    connect(TabDoc, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            TabDocDblClick();
    });
    TabDoc->installEventFilter(this);
    EditTXT->installEventFilter(this);

    connect(btnAddMat, &QToolButton::clicked, this, [this] { btnAddMatClick(); });
    connect(btnDelMat, &QToolButton::clicked, this, [this] { btnDelMatClick(); });
    // The arrows on the materials page and the replacement page share the same line navigation.
    for (QToolButton *b : {btnMatUp, btnUpTZ})
        connect(b, &QToolButton::clicked, this, [this] { btnMatUpClick(); });
    for (QToolButton *b : {btnMatDown, btnDownTZ})
        connect(b, &QToolButton::clicked, this, [this] { btnMatDownClick(); });
    connect(cbShowAll, &QCheckBox::clicked, this, [this] { cbShowAllClick(); });
    connect(TabTovar->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Set directly rather than through command, so a material row change repaints
                // nothing.
                if (!m_refreshing && current.isValid())
                    m_editor.setCurrentMaterial(current.row());
            });
    connect(TabTovar, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            TabTovarDblClick();
    });
    TabTovar->installEventFilter(this);
    TabTovar->viewport()->installEventFilter(this);
    EditTXTm->installEventFilter(this);
    connect(btnSelProect, &QToolButton::clicked, this, [this] { btnSelProectClick(); });
    connect(btnExplain, &QToolButton::clicked, this, [this] { btnExplainClick(); });

    connect(btnAddTZ, &QToolButton::clicked, this, [this] { btnAddTZClick(); });
    connect(btnDelTZ, &QToolButton::clicked, this, [this] { btnDelTZClick(); });
    connect(TabTZ->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_refreshing && current.isValid())
                    m_editor.setCurrentReplacement(current.row());
            });
    // A double click anywhere on the table, its empty part included (TabTZDblClick).
    TabTZ->viewport()->installEventFilter(this);

    // PageControlDOCChange: the material list and the replacement table are read when their
    // pages come up.
    connect(PageControlDOC, &QTabWidget::currentChanged, this, [this](int page) {
        // Materials load only while the order's lines are enabled. The replacement table reloads
        // on every visit to its page.
        if (page == kMaterialPage && m_editor.linesEnabled())
            command([this] {
                m_editor.loadMaterials();
                return OrderChanges(ChangedMaterials | ChangedTotals);
            });
        else if (page == kReplacementPage)
            command([this] {
                m_editor.loadReplacements();
                return OrderChanges(ChangedLineExtras);
            });
    });
}

// --- Running the document's commands ---

void TfrmDOCZakaz::command(const std::function<OrderChanges()> &run)
{
    // A run that fails inside guarded leaves changes at ChangedNothing, yet apply still runs, so
    // totals, caption and controls stay current.
    OrderChanges changes = ChangedNothing;
    guarded(m_prompter, [&] { changes = run(); });
    apply(changes);
}

void TfrmDOCZakaz::recalcCommand(const std::function<OrderChanges()> &run)
{
    // Every line in one transaction: the progress window is modal to this window, and the
    // events it lets through keep the desk drawing while the lines are worked out.
    m_editor.setProgressHandler([this](int done, int total) {
        if (total <= kQuietRecalcLines)
            return true;
        if (!m_progress) {
            m_progress = new QProgressDialog(this);
            m_progress->setObjectName(QStringLiteral("RecalcProgress"));
            m_progress->setWindowTitle(QStringLiteral("Пересчитать все изделия"));
            m_progress->setCancelButtonText(QStringLiteral("Отмена"));
            m_progress->setWindowModality(Qt::WindowModal);
            m_progress->setAutoClose(false);
            m_progress->setAutoReset(false);
            m_progress->setMinimumDuration(0);
            m_progress->setRange(0, total);
            m_progress->show();
        }
        m_progress->setLabelText(
            QStringLiteral("Пересчет изделий заказа: %1 из %2").arg(done).arg(total));
        m_progress->setValue(done);
        QCoreApplication::processEvents();
        return !m_progress->wasCanceled();
    });
    command(run);
    // The handler is cleared before the dialog is deleted, so no later report reaches a freed
    // dialog; m_progress is reset for the next run.
    m_editor.setProgressHandler(nullptr);
    delete m_progress;
    m_progress = nullptr;
}

void TfrmDOCZakaz::headerCommand(const std::function<bool()> &run, OrderChanges refresh)
{
    // For header edits that only report whether they were taken. A taken edit repaints refresh; a
    // refused one gets only the parts apply always refreshes. Typing commands pass ChangedNothing
    // so the field being typed is not rewritten.
    bool taken = false;
    guarded(m_prompter, [&] { taken = run(); });
    apply(taken ? refresh : ChangedNothing);
}

void TfrmDOCZakaz::apply(OrderChanges changes)
{
    // Repaints in a fixed order: header, lines, materials and line extras, then the cursor,
    // totals, caption and controls. The explanation comes last because it reads the line those
    // steps settled on.
    if (m_destroying)
        return;
    if (changes & ChangedHeader)
        showHeader();
    if (changes & ChangedLines)
        showLines();
    if (changes & ChangedMaterials)
        showMaterials();
    if (changes & ChangedLineExtras)
        showLineExtras();
    // A command may move the line cursor without changing the lines (the arrows of the
    // materials page): the grid follows it.
    if (currentRow(TabDoc) != m_editor.currentLine()) {
        m_refreshing = true;
        showCurrent(TabDoc, m_editor.currentLine(), std::max(TabDoc->currentIndex().column(), 0));
        m_refreshing = false;
    }
    showTotals();
    setWindowTitle(m_editor.caption());
    enableControls();
    // What the explanation told may be out of date after any change.
    if (changes != ChangedNothing)
        m_explanation.reset();
    // With the panel open, a dropped cache or a different current line recomputes the explanation
    // at once.
    if (btnExplain->isChecked() && (!m_explanation || m_explainedLine != m_editor.currentLineId()))
        showExplanation();
}

void TfrmDOCZakaz::showHeader()
{
    // Runs under m_refreshing, so the date, amount and combo signals raised by its setters are
    // ignored. Each text is set only when it differs, so the cursor of a field being typed does
    // not jump. Example: a shown amount of 12.34 against a stored 12.344 differs by 0.004, below
    // 0.005, so the spin box is left alone.
    const OrderHeader &h = m_editor.header();
    m_refreshing = true;
    if (edtNumDoc->text() != h.numDoc)
        edtNumDoc->setText(h.numDoc);
    if (h.dtDoc.isValid())
        dtDateDoc->setDate(h.dtDoc.date());
    rbState[std::clamp(h.state, 0, 2)]->setChecked(true);
    leKA->setText(h.nameKontra);
    leProect->setText(h.nameProect);
    leTC->setText(h.nameTypeCena);
    // Long names show from their first character.
    for (QLineEdit *e : {leKA, leProect, leTC})
        e->setCursorPosition(0);
    if (leKoment->text() != h.koment)
        leKoment->setText(h.koment);
    if (lePometka->text() != h.pometka)
        lePometka->setText(h.pometka);
    if (leSkidka->text() != h.skidka)
        leSkidka->setText(h.skidka);
    cbModeSkd->setChecked(h.modeSkd);
    cbOplata->setChecked(h.oplata);
    // Set again only when it differs, so that a value being typed keeps its form.
    if (std::abs(sOpl->value() - h.sumOplata) >= 0.005)
        sOpl->setValue(h.sumOplata);
    stKassa->setText(h.nameKassa.trimmed().isEmpty() ? QStringLiteral("Касса") : h.nameKassa);
    // The amount and the cash desk show only for a paid order.
    for (QWidget *w : {static_cast<QWidget *>(sOpl), static_cast<QWidget *>(stKassa)})
        w->setVisible(h.oplata);
    btnHistory->setVisible(m_editor.paymentHistoryShown());
    // A space, then the name.
    stStorno->setText(h.nameUslStorno.isEmpty() || h.nameUslStorno.startsWith(QLatin1Char(' '))
                          ? h.nameUslStorno
                          : QStringLiteral(" ") + h.nameUslStorno);
    m_refreshing = false;
    // Runs outside m_refreshing, since it only recolours labels.
    showDocReal();
}

void TfrmDOCZakaz::showDocReal()
{
    // A posted sale document turns the label's text and the title's background to their set
    // colours; otherwise both take this window's own palette colours. The title fills its
    // background, so its Window colour shows.
    stDocReal->setText(m_editor.header().docRealLabel);
    const bool proved = m_editor.saleDocumentPosted();
    QPalette label = stDocReal->palette();
    label.setColor(QPalette::WindowText,
                   proved ? QColor(200, 0, 0) : palette().color(QPalette::WindowText));
    stDocReal->setPalette(label);
    QPalette title = LabNameDoc->palette();
    title.setColor(QPalette::Window,
                   proved ? QColor(230, 40, 40) : palette().color(QPalette::Button));
    LabNameDoc->setPalette(title);
}

void TfrmDOCZakaz::showLines()
{
    // The grid's current column is kept while the rows are replaced.
    const int column = std::max(TabDoc->currentIndex().column(), 0);
    m_refreshing = true;
    m_lines->setRows(m_editor.lines());
    // The rules a line breaks, or was written against, are the hint of its name.
    for (int row = 0; row < m_editor.lines().count(); ++row)
        m_lines->setMark(row, QStringLiteral("name"), m_editor.restrictionHint(row));
    showCurrent(TabDoc, m_editor.currentLine(), column);
    m_refreshing = false;
}

void TfrmDOCZakaz::showMaterials()
{
    const int column = std::max(TabTovar->currentIndex().column(), 0);
    m_refreshing = true;
    m_materials->setRows(m_editor.materials());
    showCurrent(TabTovar, m_editor.currentMaterial(), column);
    m_refreshing = false;
}

void TfrmDOCZakaz::showTotals()
{
    // The material total shows 0 whenever the editor says it is not shown.
    stWsego->setText(OrderEditor::formatTotal(m_editor.total()));
    stSumMaterial->setText(
        OrderEditor::formatTotal(m_editor.materialTotalShown() ? m_editor.materialTotal() : 0));
}

void TfrmDOCZakaz::showReplacements()
{
    const int column = std::max(TabTZ->currentIndex().column(), 0);
    m_refreshing = true;
    m_replacements->setRows(m_editor.replacements());
    showCurrent(TabTZ, m_editor.currentReplacement(), column);
    m_refreshing = false;
}

void TfrmDOCZakaz::fillConditionCombo(QComboBox *combo, const ConditionChoice &choice)
{
    // Refilling is no choice of the user's: the change handlers stay out of it.
    const bool refreshing = m_refreshing;
    m_refreshing = true;
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // The items are rebuilt only when the editor's list differs from what the combo holds.
    if (items != choice.items) {
        combo->clear();
        combo->addItems(choice.items);
    }
    // Example: three items and a current of 5 select index 2, the last; a negative current selects
    // index 0.
    combo->setCurrentIndex(std::clamp(int(choice.current), 0, int(choice.items.size()) - 1));
    m_refreshing = refreshing;
}

void TfrmDOCZakaz::showLineExtras()
{
    // RefreshDopTovar as the document left it: the service, the single condition and, while
    // the panel is out, the other conditions; then the replacement table.
    leUstanovka->setText(m_editor.installationName());
    leUstanovka->setCursorPosition(0);
    leUstanovka->setToolTip(m_editor.installationName());
    // Without a single condition the label keeps what it showed.
    if (!m_editor.primaryConditionLabel().isEmpty())
        NameDU_ONE->setText(m_editor.primaryConditionLabel());
    fillConditionCombo(cbDU_ONE, m_editor.primaryCondition());
    // The second-level conditions are read only while their panel is out; btnDUClick fills them
    // when it opens the panel.
    if (!PanDopPar->isHidden())
        showConditionsTwo();
    showReplacements();
}

void TfrmDOCZakaz::showConditionsTwo()
{
    // The grid shows each condition with the value chosen for the line; the document holds
    // the values of the condition under the cursor, so each one is looked at in turn.
    RowList rows = m_editor.otherConditions();
    const int current = m_editor.currentOtherCondition();
    rows.fields << kChosenValueField;
    auto chosenText = [this] {
        const ConditionChoice &c = m_editor.otherCondition();
        // An index of 0 or below gives an empty value.
        return c.current > 0 ? c.items.value(c.current) : QString();
    };
    // One text per row. The current condition's text is filled first, without moving the cursor.
    QStringList chosen(rows.count());
    if (current >= 0)
        chosen[current] = chosenText();
    guarded(m_prompter, [&] {
        for (int r = 0; r < rows.count(); ++r) {
            if (r != current) {
                m_editor.setCurrentOtherCondition(r);
                chosen[r] = chosenText();
            }
        }
        // The cursor returns to the condition it was on; with a single row the loop never moved
        // it.
        if (current >= 0 && rows.count() > 1)
            m_editor.setCurrentOtherCondition(current);
    });
    for (int r = 0; r < rows.count(); ++r)
        rows.rows[r] << chosen[r];

    m_refreshing = true;
    m_conditions->setRows(rows);
    const int charWidth = GridDU->fontMetrics().averageCharWidth();
    // The condition column takes 23 characters for a single row and 25 otherwise, plus 12 pixels.
    GridDU->setColumnWidth(1, (rows.count() < 2 ? 23 : 25) * charWidth + 12);
    showCurrent(GridDU, current, 1);
    m_refreshing = false;
    // The label names the current condition, or stays empty when there is none.
    NameDUTwo->setText(current >= 0
                           ? rows.text(current, QStringLiteral("NameDu")) + QStringLiteral(":")
                           : QString());
    fillConditionCombo(cbDUTwo, m_editor.otherCondition());
}

void TfrmDOCZakaz::placeConditionsPanel()
{
    // The right edge a little right of the right edge of ">>", the top below the button; kept
    // inside the window.
    const QPoint buttonRight = btnDU->mapTo(this, QPoint(btnDU->width(), btnDU->height()));
    // Example: with the button's bottom-right at (600, 150) in the window and a 404-pixel-wide
    // panel, left is 600 + 5 − 404 = 201 and top is 180. The clamps then keep the whole panel
    // inside the window.
    int left = buttonRight.x() + kDopParRightOffset - PanDopPar->width();
    int top = buttonRight.y() + kDopParTopOffset;
    left = std::clamp(left, 0, std::max(0, width() - PanDopPar->width()));
    top = std::clamp(top, 0, std::max(0, height() - PanDopPar->height()));
    PanDopPar->move(left, top);
}

const LineExplanation *TfrmDOCZakaz::explanation()
{
    // Caches one explanation per line ID, so the panel and each tool tip do not rerun the
    // calculation; apply drops the cache after any change. A line ID below 1, or disabled lines,
    // clear everything and return null. A failed calculation leaves the cache empty and its
    // message in m_explanationError. The returned pointer stays valid until the cache is reset.
    const qint64 line = m_editor.currentLineId();
    if (line < 1 || !m_editor.linesEnabled()) {
        m_explanation.reset();
        m_explainedLine = 0;
        m_explanationError.clear();
        return nullptr;
    }
    if (!m_explanation || m_explainedLine != line) {
        m_explanation.reset();
        m_explanationError.clear();
        m_explainedLine = line;
        // The calculation run and rolled back: a value it cannot take is told, not shown as an
        // error box, for the panel and the tool tips ask for it without a command.
        try {
            m_explanation = m_editor.explainLine(line);
        } catch (const LineCalcError &e) {
            m_explanationError = e.text();
        } catch (const DbError &e) {
            m_explanationError = e.message();
        } catch (const std::exception &e) {
            m_explanationError = QString::fromUtf8(e.what());
        }
    }
    return m_explanation ? &*m_explanation : nullptr;
}

void TfrmDOCZakaz::showExplanation()
{
    // Shows the explanation, or else the error, or else an empty text, under the current line's
    // name.
    const LineExplanation *x = explanation();
    const QString name = m_editor.linesEnabled() ? m_editor.currentLineName() : QString();
    if (x)
        PanExplain->showText(name, LineExplanationText(*x));
    else if (!m_explanationError.isEmpty())
        PanExplain->showText(name, m_explanationError);
    else
        PanExplain->showText(name, QString());
}

QString TfrmDOCZakaz::materialToolTip(int row)
{
    // No tip in the show-all view or for a row outside the materials. A line the calculation
    // skipped gets the reason. Otherwise the row is matched to the explanation, and a non-positive
    // match gives no tip.
    if (m_editor.showAll() || row < 0 || row >= m_editor.materials().count())
        return {};
    const LineExplanation *x = explanation();
    if (!x)
        return m_explanationError;
    if (!x->skipped.isEmpty())
        return QStringLiteral("Не рассчитывается: ") + x->skipped;
    const qint64 explained = explainedMaterialRow(*x, m_editor.materials(), row);
    return explained > 0 ? MaterialExplanationText(*x, explained) : QString();
}

void TfrmDOCZakaz::setAutoCalcLook(bool off)
{
    // The title row of the line grid turns yellow while the calculation is off.
    QPalette header = TabDoc->palette();
    if (off) {
        header.setColor(QPalette::Button, kCalcOffColor);
        header.setColor(QPalette::Window, kCalcOffColor);
    }
    TabDoc->horizontalHeader()->setPalette(header);
    // The header viewport is repainted at once to pick up the new palette.
    TabDoc->horizontalHeader()->viewport()->update();
}

void TfrmDOCZakaz::enableControls()
{
    // Every control's state comes from the editor's command set and the order rules. apply calls
    // this at the end of each command.
    const OrderCommands can = m_editor.commands();
    const bool editable = can.editHeader;

    // These follow editHeader; btnSave's state is then overruled by the canEdit rule below.
    for (QWidget *w : std::initializer_list<QWidget *>{btnSave, dtDateDoc, rgState, btnAddKA,
                                                       btnAddProect, btnAddTC, leSkidka, PanDU})
        w->setEnabled(editable);
    edtNumDoc->setReadOnly(!editable);
    leKoment->setReadOnly(!editable);
    lePometka->setReadOnly(!editable);

    btnAddProdukt->setEnabled(can.addLines);
    btnCalcZakaz->setEnabled(can.addLines);
    for (QToolButton *b : {btnDelProdukt, btnEditStr, btnAddDelSHM, btnNewName, btnAddMat, btnAddTZ,
                           btnAddUst, btnDelUst})
        b->setEnabled(can.changeLines);
    btnAutoCalc->setEnabled(editable);
    {
        // The check state mirrors calculationOff; the blocker keeps toggled from firing for this
        // sync.
        const QSignalBlocker block(btnAutoCalc);
        btnAutoCalc->setChecked(m_editor.calculationOff());
    }
    setAutoCalcLook(m_editor.calculationOff());
    btnDelMat->setEnabled(can.deleteMaterial);
    btnSelProect->setEnabled(editable);
    btnDelTZ->setEnabled(can.deleteReplacement);
    cbDU_ONE->setEnabled(can.changeLines);
    btnDU->setEnabled(can.moreConditions);
    cbDUTwo->setEnabled(can.chooseOtherCondition);
    btnExplain->setEnabled(can.explainLines);
    // If explaining is no longer allowed, the pressed button is released and its panel is closed.
    if (!btnExplain->isEnabled() && btnExplain->isChecked()) {
        btnExplain->setChecked(false);
        PanExplain->hide();
    }
    btnMatUp->setEnabled(can.previousLine);
    btnUpTZ->setEnabled(can.previousLine);
    btnMatDown->setEnabled(can.nextLine);
    btnDownTZ->setEnabled(can.nextLine);
    const QString lineName = m_editor.linesEnabled() ? m_editor.currentLineName() : QString();
    LabNameProd->setText(lineName);
    LabNameProdTZ->setText(lineName);
    // The materials tab disappears while the lines are disabled.
    PageControlDOC->setTabVisible(kMaterialPage, m_editor.linesEnabled());

    // The payment. Its history is written at once, so it needs the order's ID; payments are
    // taken in a read-only window too.
    for (QWidget *w : std::initializer_list<QWidget *>{cbOplata, sOpl, stKassa})
        w->setEnabled(editable);
    btnHistory->setEnabled(can.paymentHistory);
    // The rules of the order's core: the sale document is written from the stored lines as
    // they are calculated; printing works from the calculated order, read-only or not. A
    // control the rules close says why in its hint.
    const OrderFacts facts = m_editor.facts();
    // Each rule sets enabled from the verdict and, on refusal, appends the reason to the hint.
    // Example: a refused print shows "Печать" followed on the next line by the refusal in
    // brackets.
    const auto rule = [](QWidget *w, const QString &hint, const OrderVerdict &verdict) {
        w->setEnabled(verdict.allowed());
        w->setToolTip(verdict ? hint
                              : hint + QStringLiteral("\n(недоступно: ") + verdict.refusal
                                    + QLatin1Char(')'));
    };
    // A read-only order says why (who holds it and how to free it) where the user looks first.
    rule(btnSave, QStringLiteral("Сохранить документ"), orderrules::canEdit(facts));
    // Running after editHeader enabled btnSave above, the canEdit verdict is the one that stands.
    rule(btnDocRealRefresh, QStringLiteral("Обновить/Записать данные в документ расхода"),
         orderrules::canWriteSaleDocument(facts));
    rule(btnPrint, QStringLiteral("Печать"), orderrules::canPrint(facts));
    rule(btnJarlyk, QStringLiteral("Ярлыки изделий со штрихкодом: по одному на изделие"),
         orderrules::canPrintTickets(facts));
    btnHELP->setEnabled(can.calculationHelp);
    btnViewCHM->setEnabled(can.viewScheme);
    cbModeSkd->setEnabled(editable);
}

// --- Header ---

void TfrmDOCZakaz::LoadDocZakaz(qint64 id)
{
    // Id -1 starts a new order. A load that fails goes through guarded, and the window still
    // repaints from whatever the editor holds.
    guarded(m_prompter, [&] { m_editor.load(id); });
    // The dynamic property orderId carries the editor's ID; it is set again after every save.
    setProperty("orderId", m_editor.orderId());
    apply(kEverything);
}

void TfrmDOCZakaz::btnSaveClick()
{
    // Open cell edits are committed first, so their text is saved with the rest.
    if (m_lineEditOpen)
        commitEditTXT();
    if (m_matEditOpen)
        commitEditTXTm();
    const bool wasNew = m_editor.isNew();
    auto outcome = OrderEditor::SaveOutcome::NotSaved;
    guarded(m_prompter, [&] { outcome = m_editor.save(); });
    setProperty("orderId", m_editor.orderId());
    OrderChanges changes = ChangedHeader | ChangedTotals;
    // A new order receives its ID on save, and its lines, materials and extras are repainted with
    // it.
    if (wasNew && !m_editor.isNew())
        changes |= ChangedLines | ChangedMaterials | ChangedLineExtras;
    apply(changes);
    // Only a SavedClose outcome closes the window.
    if (outcome == OrderEditor::SaveOutcome::SavedClose)
        closeWindow();
}

void TfrmDOCZakaz::btnCancelClick()
{
    closeWindow();
}

void TfrmDOCZakaz::closeWindow()
{
    // Inside the host the frame of the MDI child closes, which asks this window first and
    // takes it along.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void TfrmDOCZakaz::btnAddKAClick()
{
    // The header repaints only when a counterparty was actually picked.
    headerCommand([this] { return m_editor.pickCounterparty(); }, ChangedHeader);
}

void TfrmDOCZakaz::btnAddProectClick()
{
    headerCommand([this] { return m_editor.pickProject(); }, ChangedHeader);
}

void TfrmDOCZakaz::btnAddTCClick()
{
    // The materials of the order take the new type's prices.
    command([this] { return m_editor.pickPriceType(); });
}

// --- The sale document and the payment ---

void TfrmDOCZakaz::btnDocRealRefreshClick()
{
    // Returns when the sale document rule has disabled the button.
    if (!btnDocRealRefresh->isEnabled())
        return;
    command([this] { return m_editor.updateSaleDocument(); });
}

void TfrmDOCZakaz::cbOplataClick()
{
    const bool checked = cbOplata->isChecked();
    // A refused click shows again what the document holds.
    command([&] { return m_editor.setPaidInFull(checked) | ChangedHeader; });
}

void TfrmDOCZakaz::stKassaDblClick()
{
    // Returns when the cash desk label is disabled.
    if (!stKassa->isEnabled())
        return;
    command([this] { return m_editor.pickCashDesk(); });
}

void TfrmDOCZakaz::btnHistoryClick()
{
    // The payments are written at once against the order's ID, with the order's paid amount;
    // the header then shows what the history holds.
    if (!m_editor.paymentHistoryOpen())
        return;
    {
        // Scoped so the dialog is gone before the header is re-read from the payment history.
        TfrmHistoryOPL dialog(*m_context.gConnection, m_prompter, this);
        dialog.Load(m_editor.orderId());
        // When set, m_runHistory runs the dialog instead of exec.
        if (m_runHistory)
            m_runHistory(dialog);
        else
            dialog.exec();
    }
    command([this] { return m_editor.afterPaymentHistory(); });
}

// --- Product lines ---

void TfrmDOCZakaz::btnAddProduktClick()
{
    command([this] { return m_editor.pickAndAddLine(); });
}

void TfrmDOCZakaz::btnDelProduktClick()
{
    command([this] { return m_editor.deleteLine(); });
}

void TfrmDOCZakaz::btnEditStrClick()
{
    command([this] { return m_editor.pickLineProduct(); });
}

void TfrmDOCZakaz::btnAddDelSHMClick()
{
    command([this] { return m_editor.toggleScheme(); });
}

void TfrmDOCZakaz::btnViewCHMClick()
{
    if (!m_editor.lineHasScheme())
        return;
    // The line ID is taken before the wizard runs, and that line is recalculated afterwards. The
    // line's size is rounded to whole units for the wizard: a width of 1234.6 becomes 1235.
    const qint64 line = m_editor.currentLineId();
    const RowList &lines = m_editor.lines();
    const int row = m_editor.currentLine();
    const qint64 scheme = lines.value(row, QStringLiteral("id_schema")).toLongLong();
    // The editor proposes the line's size to the wizard and fits the scheme to it on request.
    const ProductSize size{
        int(std::lround(lines.value(row, QStringLiteral("a_param")).toDouble())),
        int(std::lround(lines.value(row, QStringLiteral("b_param")).toDouble()))};
    // Nothing is recalculated when OpenScheme returns false.
    if (!TfrmMulty::OpenScheme(m_context, scheme, this, size))
        return;
    // The line's scheme materials are built anew from the saved scheme.
    command([&] {
        m_editor.markSchemeRecalc(line);
        // ChangedLines is added so the grid shows the line's new figures whatever recalcLine
        // reports.
        return m_editor.recalcLine(line) | ChangedLines;
    });
}

void TfrmDOCZakaz::btnNewNameClick()
{
    command([this] { return m_editor.askLineName(); });
}

void TfrmDOCZakaz::btnCalcZakazClick()
{
    // Goes through recalcCommand, so orders of more than five lines show progress.
    recalcCommand([this] { return m_editor.askRecalcAll(); });
}

void TfrmDOCZakaz::btnAutoCalcClick()
{
    // Released, the switch asks to recalculate every line.
    const bool pressed = btnAutoCalc->isChecked();
    // The button's new checked state is the requested calculationOff; enableControls then sets the
    // check back to the editor's actual state.
    recalcCommand([&] { return m_editor.setCalculationOff(pressed); });
}

void TfrmDOCZakaz::TabDocDblClick()
{
    // Cell editing needs changeLines; otherwise the double click does nothing.
    if (!m_editor.commands().changeLines)
        return;
    const QModelIndex index = TabDoc->currentIndex();
    if (!index.isValid())
        return;
    OrderChanges changes = ChangedNothing;
    std::optional<CellEdit> edit;
    guarded(m_prompter,
            [&] { edit = m_editor.beginLineEdit(LineColumn(index.column() + 1), &changes); });
    // beginLineEdit may change the lines or the cursor before editing and reports it through
    // changes, so those are applied before the box opens.
    apply(changes);
    // The box opens over the editor's current line in the clicked column.
    if (edit)
        openCellEdit(EditTXT, TabDoc, m_lines->index(m_editor.currentLine(), index.column()),
                     edit->text);
}

// --- Material rows ---

void TfrmDOCZakaz::btnAddMatClick()
{
    command([this] { return m_editor.pickAndAddMaterial(); });
}

void TfrmDOCZakaz::btnDelMatClick()
{
    command([this] { return m_editor.deleteMaterial(); });
}

void TfrmDOCZakaz::btnMatUpClick()
{
    command([this] { return m_editor.previousLine(); });
}

void TfrmDOCZakaz::btnMatDownClick()
{
    command([this] { return m_editor.nextLine(); });
}

void TfrmDOCZakaz::cbShowAllClick()
{
    const bool all = cbShowAll->isChecked();
    command([&] { return m_editor.setShowAllMaterials(all); });
}

void TfrmDOCZakaz::TabTovarDblClick()
{
    // Material cells open for editing only when addLines allows it.
    if (!m_editor.commands().addLines)
        return;
    const QModelIndex index = TabTovar->currentIndex();
    if (!index.isValid())
        return;
    std::optional<CellEdit> edit;
    guarded(m_prompter,
            [&] { edit = m_editor.beginMaterialEdit(MaterialColumn(index.column() + 1)); });
    // ChangedNothing still refreshes totals, caption and controls.
    apply(ChangedNothing);
    if (edit)
        openCellEdit(EditTXTm, TabTovar, index, edit->text);
}

void TfrmDOCZakaz::btnSelProectClick()
{
    command([this] { return m_editor.pickStorno(); });
}

void TfrmDOCZakaz::btnExplainClick()
{
    const bool shown = btnExplain->isChecked();
    // Showing the panel computes or reuses the current line's explanation; hiding it only hides
    // it.
    PanExplain->setVisible(shown);
    if (shown)
        showExplanation();
}

// --- The replacement table ---

void TfrmDOCZakaz::btnAddTZClick()
{
    command([this] { return m_editor.pickAndAddReplacement(); });
}

void TfrmDOCZakaz::btnDelTZClick()
{
    command([this] { return m_editor.deleteReplacement(); });
}

void TfrmDOCZakaz::TabTZDblClick()
{
    if (!m_editor.commands().addLines)
        return;
    // The column says which material the picked goods item becomes.
    const QModelIndex index = TabTZ->currentIndex();
    const int column = index.isValid() && index.column() == kTzCalculatedColumn ? 1 : 2;
    command([&] { return m_editor.pickReplacementMaterial(column); });
}

// --- The installation service and the conditions of the line ---

void TfrmDOCZakaz::btnAddUstClick()
{
    command([this] { return m_editor.pickInstallation(); });
}

void TfrmDOCZakaz::btnDelUstClick()
{
    command([this] { return m_editor.removeInstallation(); });
}

void TfrmDOCZakaz::cbDU_ONEChange(int item)
{
    command([&] { return m_editor.choosePrimaryCondition(item); });
    // The combo box shows what the document holds, a refused choice included.
    fillConditionCombo(cbDU_ONE, m_editor.primaryCondition());
    // Focus returns to the line grid after each choice.
    TabDoc->setFocus(Qt::OtherFocusReason);
}

void TfrmDOCZakaz::btnDUClick()
{
    // With no lines to hold conditions, the button is disabled and nothing opens.
    if (!m_editor.linesEnabled() || m_editor.lines().isEmpty()) {
        btnDU->setEnabled(false);
        return;
    }
    if (!PanDopPar->isHidden()) {
        btnDU->setToolTip(QStringLiteral("Показать дополнительные условия"));
        PanDopPar->hide();
        // The editor is told the panel's visibility; showLineExtras fills the conditions only
        // while the panel is out.
        m_editor.setConditionsPanelVisible(false);
        if (!TabDoc->isHidden() && PageControlDOC->currentIndex() == kOrderPage)
            TabDoc->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The panel is placed before it is shown, then raised over the tabs and filled. The controls
    // are re-enabled for the conditions now shown, and the grid takes focus.
    placeConditionsPanel();
    btnDU->setToolTip(QStringLiteral("Скрыть дополнительные условия"));
    guarded(m_prompter, [this] { m_editor.setConditionsPanelVisible(true); });
    PanDopPar->show();
    PanDopPar->raise();
    showConditionsTwo();
    enableControls();
    GridDU->setFocus(Qt::OtherFocusReason);
}

void TfrmDOCZakaz::cbDUTwoChange(int item)
{
    // The choice re-reads the line's conditions; the cursor stays on the condition it was on.
    const int row = m_editor.currentOtherCondition();
    const qint64 condition = m_editor.otherCondition().conditionId;
    command([&] {
        OrderChanges changes = m_editor.chooseOtherCondition(item);
        // The cursor is put back on the condition only when that same condition still sits at the
        // same row.
        if (row >= 0 && row < m_editor.otherConditions().count()
            && m_editor.otherConditions().id(row) == condition)
            changes |= m_editor.setCurrentOtherCondition(row);
        return changes;
    });
    // The combo box then shows what the document holds after the choice.
    fillConditionCombo(cbDUTwo, m_editor.otherCondition());
}

// --- The edit boxes over the cells ---

void TfrmDOCZakaz::openCellEdit(QLineEdit *box, QTableView *grid, const QModelIndex &index,
                                const QString &text)
{
    if (!index.isValid())
        return;
    // Scrolled first, so the cell's rectangle is on screen when it is measured.
    grid->scrollTo(index);
    // The width of the column plus 2, the left edge 3 pixels right of the cell's, the top at
    // the cell's top; positions taken within the grid's parent.
    const QRect cell = grid->visualRect(index);
    QWidget *parent = box->parentWidget();
    const QPoint gridOrigin = grid->mapTo(parent, QPoint(0, 0));
    const QPoint cellOrigin = grid->viewport()->mapTo(parent, cell.topLeft());
    // Example: a cell 22 pixels high and a box hint of 26 give a height of 26 and a top 2 pixels
    // above the cell; a column 80 wide gives a box 82 wide.
    const int height = std::max(cell.height(), box->sizeHint().height());
    box->setGeometry(gridOrigin.x() + cell.left() + 3,
                     cellOrigin.y() - (height - cell.height()) / 2,
                     grid->columnWidth(index.column()) + 2, height);
    // The box takes the cell's horizontal alignment, so figures are typed right-aligned like their
    // cells.
    box->setAlignment(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>()
                      & Qt::AlignHorizontal_Mask);
    box->setText(text);
    (box == EditTXT ? m_lineEditOpen : m_matEditOpen) = true;
    // The open flag set just above lets commit, cancel, save and close find the open box. The box
    // is then raised over the grid and focused, with its text selected so that typing replaces it.
    box->show();
    box->raise();
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

void TfrmDOCZakaz::commitEditTXT()
{
    if (!m_lineEditOpen)
        return;
    // The flag is cleared first. Moving focus to the grid and hiding the box raise a FocusOut on
    // it, and the filter's second commit then returns at once.
    m_lineEditOpen = false;
    const QString text = EditTXT->text();
    if (EditTXT->hasFocus())
        TabDoc->setFocus(Qt::OtherFocusReason);
    EditTXT->hide();
    // The text was read before hiding; the editor takes it and the returned changes repaint.
    command([&] { return m_editor.commitLineEdit(text); });
}

void TfrmDOCZakaz::commitEditTXTm()
{
    if (!m_matEditOpen)
        return;
    m_matEditOpen = false;
    const QString text = EditTXTm->text();
    if (EditTXTm->hasFocus())
        TabTovar->setFocus(Qt::OtherFocusReason);
    EditTXTm->hide();
    command([&] { return m_editor.commitMaterialEdit(text); });
}

void TfrmDOCZakaz::cancelCellEdit(QLineEdit *box, QTableView *grid)
{
    (box == EditTXT ? m_lineEditOpen : m_matEditOpen) = false;
    // The flag was cleared just before, so the FocusOut from moving focus does not commit the
    // cancelled text.
    if (box->hasFocus())
        grid->setFocus(Qt::OtherFocusReason);
    box->hide();
}

bool TfrmDOCZakaz::gridKey(QTableView *grid, int key)
{
    // On the line and material grids, Enter, Insert and Delete act as edit, add and delete; any
    // other key is left to the grid. The return value tells the filter whether the key was
    // consumed.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Insert && key != Qt::Key_Delete)
        return false;
    // Without an order ID the keys do nothing; a read-only window leaves them to the grid.
    if (!m_editor.linesEnabled())
        return true;
    // In a read-only window the keys fall through to the grid's own handling.
    if (!m_editor.editable())
        return false;
    if (grid == TabDoc) {
        if (enter)
            TabDocDblClick();
        else if (key == Qt::Key_Insert)
            btnAddProduktClick();
        else
            btnDelProduktClick();
    } else {
        if (enter)
            TabTovarDblClick();
        else if (key == Qt::Key_Insert)
            btnAddMatClick();
        else
            btnDelMatClick();
    }
    return true;
}

bool TfrmDOCZakaz::eventFilter(QObject *watched, QEvent *event)
{
    // Nothing is handled once the destructor has begun.
    if (m_destroying)
        return false;
    if (watched == EditTXT || watched == EditTXTm) {
        const bool line = watched == EditTXT;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter commits and Escape cancels. Both are consumed so the grid underneath never
            // sees them; other keys go on to the box.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                line ? commitEditTXT() : commitEditTXTm();
                return true;
            }
            if (key == Qt::Key_Escape) {
                cancelCellEdit(line ? EditTXT : EditTXTm, line ? TabDoc : TabTovar);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the box commits it; switching to another application does not.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                line ? commitEditTXT() : commitEditTXTm();
        }
        // Apart from Enter and Escape, box events are never consumed.
        return false;
    }
    if (watched == stKassa && event->type() == QEvent::MouseButtonDblClick) {
        stKassaDblClick();
        return true;
    }
    if (watched == TabTZ->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double click on a cell first moves the current index there. On the table's empty part
        // the current cell stays, and TabTZDblClick picks by its column.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = TabTZ->indexAt(at);
        if (index.isValid())
            TabTZ->setCurrentIndex(index);
        TabTZDblClick();
        return true;
    }
    if (watched == TabTovar->viewport() && event->type() == QEvent::ToolTip) {
        // Worked out only when a tool tip is asked for.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = TabTovar->indexAt(help->pos());
        const QString tip = index.isValid() ? materialToolTip(index.row()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, TabTovar->viewport(),
                               TabTovar->visualRect(index));
        // The tool tip event is always consumed, so the default tip never shows over the
        // materials.
        return true;
    }
    // Key presses on the line and material grids go to gridKey; TabTZ and GridDU keep their
    // default keys.
    if ((watched == TabDoc || watched == TabTovar) && event->type() == QEvent::KeyPress)
        return gridKey(static_cast<QTableView *>(watched), static_cast<QKeyEvent *>(event)->key());
    return ModuleWindow::eventFilter(watched, event);
}

// --- Window ---

void TfrmDOCZakaz::showEvent(QShowEvent *event)
{
    ModuleWindow::showEvent(event);
    // Only the first show selects the order page and focuses the line grid; later shows keep the
    // current page.
    if (!m_shown) {
        m_shown = true;
        PageControlDOC->setCurrentIndex(kOrderPage); // FormShow
        TabDoc->setFocus();
    }
}

void TfrmDOCZakaz::resizeEvent(QResizeEvent *event)
{
    ModuleWindow::resizeEvent(event);
    // Keeps the floating panel beside its button as the window resizes.
    if (PanDopPar && !PanDopPar->isHidden())
        placeConditionsPanel();
}

void TfrmDOCZakaz::closeEvent(QCloseEvent *event)
{
    // Open cell edits are committed before the editor is asked whether the window may close.
    if (m_lineEditOpen)
        commitEditTXT();
    if (m_matEditOpen)
        commitEditTXTm();
    bool closes = true;
    guarded(m_prompter, [&] { closes = m_editor.mayClose(); });
    // The header is repainted whether or not the close goes ahead.
    apply(ChangedHeader);
    event->setAccepted(closes);
}

QSize TfrmDOCZakaz::sizeHint() const
{
    // Every column of the line grid beside its buttons with room for long names (about 150
    // characters in all), and a page of lines.
    QSize hint = ModuleWindow::sizeHint();
    // Example: with a 7-pixel average character, the width is at least 1050 pixels, or the line
    // grid's columns plus a button plus 420 if that is wider. The height is at least 680, and both
    // are then bounded to the screen's available area.
    const int lineWidth = columnsWidth(TabDoc) + btnAddProdukt->sizeHint().width()
                          + 60 * fontMetrics().averageCharWidth();
    hint.setWidth(std::max({hint.width(), lineWidth, 150 * fontMetrics().averageCharWidth()}));
    hint.setHeight(std::max(hint.height(), 680));
    if (const QScreen *s = screen())
        hint = hint.boundedTo(s->availableGeometry().size());
    return hint;
}

} // namespace vorlan

namespace vorlan {

// --- Printing ---

void TfrmDOCZakaz::btnPrintClick()
{
    // A refused print says why and stops; otherwise the printout for the current tab goes to the
    // viewer.
    if (const OrderVerdict rule = orderrules::canPrint(m_editor.facts()); !rule) {
        m_prompter.info(QStringLiteral("Печать недоступна: %1.").arg(rule.refusal));
        return;
    }
    guarded(m_prompter, [this] {
        OrderPrintout printout(m_editor, ReportContext::fromModule(m_context));
        // The tab index selects the printout, so each page prints its own content.
        viewer(printout.forTab(PageControlDOC->currentIndex()), QStringLiteral("Output Options"));
    });
}

void TfrmDOCZakaz::btnJarlykClick(JobTicketPage page)
{
    guarded(m_prompter, [&] {
        // The stored lines, under the number, date and customer the window shows.
        const OrderHeader &h = m_editor.header();
        // The tickets come from the stored lines; the callback puts the window's number, date and
        // customer on them.
        printJobTickets(m_context, m_prompter, viewer, m_editor.orderId(), page,
                        [&h](JobTicketOrder &order) {
                            order.numDoc = h.numDoc;
                            order.date = h.dtDoc.date();
                            order.customer = h.nameKontra;
                        });
    });
}

void TfrmDOCZakaz::btnHELPClick()
{
    guarded(m_prompter, [this] {
        Connection &db = m_context.services->connection();
        // The additional info text is loaded, edited in a memo dialog and written back only when
        // the dialog is accepted.
        TfrmMemoTXT dialog(OrderPrintout::additionalInfo(db), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        try {
            OrderPrintout::saveAdditionalInfo(db, dialog.text());
        } catch (const DbError &) {
            // A database failure while writing shows the fixed write-failed text; any other error
            // goes to guarded.
            m_prompter.error(OrderPrintout::kWriteFailedText);
        }
    });
}

} // namespace vorlan
