/*
 * Builds the extra-conditions dialog as four linked columns over ExtraConditions. Choosing a
 * condition reloads its values; choosing a value reloads its variables and the restrictions panel;
 * choosing a variable fills the formula, sign and lookup-table fields. The ids m_conditionId,
 * m_valueId, m_variableId and m_tableId carry the selection down this chain, with 0 for no row.
 * Each button and key writes through ExtraConditions at once and re-reads the affected grid only
 * when the call reports success. A variable's formula, sign and table are written only by
 * Сохранить, which shows after an edit.
 */
#include "products/ui/TfrmDU.h"

#include "platform/QueryRowsModel.h"
#include "platform/ui/WindowKit.h"
#include "products/ui/ProductWindows.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QListWidget>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

// The four row models are children of the dialog, get their column sets from ExtraConditions and
// are handed to the grids in grid().
TfrmDU::TfrmDU(Connection &db, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_du(db, prompter)
    , m_prompter(prompter)
    , m_conditions(new QueryRowsModel(ExtraConditions::conditionColumns(), this))
    , m_values(new QueryRowsModel(ExtraConditions::valueColumns(), this))
    , m_variables(new QueryRowsModel(ExtraConditions::variableColumns(), this))
    , m_rows(new QueryRowsModel(ExtraConditions::tableRowColumns(), this))
{
    setObjectName(QStringLiteral("frmDU"));
    setWindowTitle(QStringLiteral("Дополнительные условия расчета переменных"));
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    // Adds a titled group as one column of the top row; stretch sets its share of the width,
    // 3:3:1:4 across the four columns.
    const auto box = [this, columns](const QString &title, int stretch) {
        auto *g = new QGroupBox(title, this);
        columns->addWidget(g, stretch);
        return new QVBoxLayout(g);
    };
    QVBoxLayout *c1 = box(QStringLiteral("Наименования условий"), 3);
    m_grid1 = grid("JvDBGrid1", m_conditions, 0.3);
    c1->addWidget(m_grid1);
    QPushButton *btnNewUSL = button("btnNewUSL", QStringLiteral("Добавить условие"));
    QPushButton *btnDelUSL = button("btnDelUSL", QStringLiteral("Удалить условие"));
    QPushButton *btnEditUSL = button("btnEditUSL", QStringLiteral("Редактировать условие"));
    for (QPushButton *b : {btnNewUSL, btnDelUSL, btnEditUSL})
        c1->addWidget(b);

    QVBoxLayout *c2 = box(QStringLiteral("Значения выбора"), 3);
    m_grid2 = grid("JvDBGrid2", m_values, 0.3);
    c2->addWidget(m_grid2);
    QPushButton *btnNewZnach = button("btnNewZnachDU", QStringLiteral("Добавить значение выбора"));
    QPushButton *btnDelZnach = button("btnDelZnachDU", QStringLiteral("Удалить значение выбора"));
    QPushButton *btnEditZnach
        = button("btnEditZnachDU", QStringLiteral("Редактировать значение выбора"));
    for (QPushButton *b : {btnNewZnach, btnDelZnach, btnEditZnach})
        c2->addWidget(b);

    QVBoxLayout *c3 = box(QStringLiteral("Перем."), 1);
    m_grid3
        = grid("JvDBGrid3", m_variables, 0.08, QStringLiteral("Список дополнительных переменных"));
    c3->addWidget(m_grid3);
    QPushButton *btnAddVAR
        = button("btnAddVAR", QStringLiteral("+"), QStringLiteral("Добавить переменную"));
    QPushButton *btnDelVAR
        = button("btnDelVAR", QStringLiteral("-"), QStringLiteral("Удалить переменную"));
    c3->addWidget(btnAddVAR);
    c3->addWidget(btnDelVAR);

    QVBoxLayout *c4 = box(QStringLiteral("Значения"), 4);
    c4->addWidget(new QLabel(QStringLiteral("Переменная/Формула/Значение (a1):"), this));
    m_leFormula = new QLineEdit(this);
    m_leFormula->setObjectName(QStringLiteral("leFormula"));
    c4->addWidget(m_leFormula);
    auto *tableLine = new QHBoxLayout;
    tableLine->addWidget(new QLabel(QStringLiteral("Таблица:"), this));
    m_cbTablName = new QComboBox(this);
    m_cbTablName->setObjectName(QStringLiteral("cbTablName"));
    tableLine->addWidget(m_cbTablName, 1);
    QPushButton *btnAddTab
        = button("btnAddTab", QStringLiteral("+"), QStringLiteral("Добавить таблицу"));
    tableLine->addWidget(btnAddTab);
    c4->addLayout(tableLine);
    auto *help = new QLabel(QStringLiteral("Работа с таблицей:\n1. Значение (а1)\n2. Условие\n"
                                           "3. Знач_2\n4. Рез-т ->  Перем."),
                            this);
    help->setFrameShape(QFrame::StyledPanel);
    c4->addWidget(help);

    // The lookup-table panel (sign, table rows, row entry) stays hidden until the current variable
    // has a table; variableChanged and chooseTable show it.
    m_panTab = new QFrame(this);
    m_panTab->setObjectName(QStringLiteral("PanTab"));
    auto *pt = new QVBoxLayout(m_panTab);
    pt->setContentsMargins(0, 0, 0, 0);
    auto *signLine = new QHBoxLayout;
    signLine->addWidget(new QLabel(QStringLiteral("Условие:"), m_panTab));
    m_cbUSL = new QComboBox(m_panTab);
    m_cbUSL->setObjectName(QStringLiteral("cbUSL"));
    m_cbUSL->addItems(ExtraConditions::signNames());
    signLine->addWidget(m_cbUSL, 1);
    pt->addLayout(signLine);
    m_gridTab = grid("DBGrid_TabZnach", m_rows, 0.2);
    pt->addWidget(m_gridTab, 1);
    auto *rowButtons = new QHBoxLayout;
    m_btnAddTabZnach = button("btnAddTabZnach", QStringLiteral("Добавить значение"));
    QPushButton *btnDelTabZnach = button("btnDelTabZnach", QStringLiteral("Удалить значение"));
    rowButtons->addWidget(m_btnAddTabZnach);
    rowButtons->addWidget(btnDelTabZnach);
    pt->addLayout(rowButtons);
    // The entry line for a new table row opens from btnAddTabZnachClick and closes again only
    // after a successful save.
    m_panAddZnachTab = new QFrame(m_panTab);
    m_panAddZnachTab->setObjectName(QStringLiteral("PanAddZnachTab"));
    auto *entry = new QHBoxLayout(m_panAddZnachTab);
    entry->setContentsMargins(0, 0, 0, 0);
    m_edtONE = new QLineEdit(m_panAddZnachTab);
    m_edtONE->setObjectName(QStringLiteral("edtONE"));
    m_edtTWO = new QLineEdit(m_panAddZnachTab);
    m_edtTWO->setObjectName(QStringLiteral("edtTWO"));
    QPushButton *btnSaveTZ = button("btnSaveTZ", QStringLiteral("OK"));
    entry->addWidget(m_edtONE);
    entry->addWidget(m_edtTWO);
    entry->addWidget(btnSaveTZ);
    pt->addWidget(m_panAddZnachTab);
    m_panAddZnachTab->hide();
    c4->addWidget(m_panTab, 1);
    m_panTab->hide();
    c4->addStretch();
    m_btnSave = button("btnSave", QStringLiteral("Сохранить"));
    c4->addWidget(m_btnSave);
    // Hidden until markChanged sees a user edit of the current variable's formula, sign or table.
    m_btnSave->hide();

    layout->addWidget(buildRestrictionsPanel());

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    QPushButton *close = button("btnClose", QStringLiteral("Закрыть"));
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(btnNewUSL, &QPushButton::clicked, this, [this] { btnNewUSLClick(); });
    connect(btnDelUSL, &QPushButton::clicked, this, [this] { btnDelUSLClick(); });
    connect(btnEditUSL, &QPushButton::clicked, this, [this] { btnEditUSLClick(); });
    connect(btnNewZnach, &QPushButton::clicked, this, [this] { btnNewZnachDUClick(); });
    connect(btnDelZnach, &QPushButton::clicked, this, [this] { btnDelZnachDUClick(); });
    connect(btnEditZnach, &QPushButton::clicked, this, [this] { btnEditZnachDUClick(); });
    connect(btnAddVAR, &QPushButton::clicked, this, [this] { btnAddVARClick(); });
    connect(btnDelVAR, &QPushButton::clicked, this, [this] { btnDelVARClick(); });
    connect(m_btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnAddTab, &QPushButton::clicked, this, [this] { btnAddTabClick(); });
    connect(m_btnAddTabZnach, &QPushButton::clicked, this, [this] { btnAddTabZnachClick(); });
    connect(btnDelTabZnach, &QPushButton::clicked, this, [this] { btnDelTabZnachClick(); });
    connect(btnSaveTZ, &QPushButton::clicked, this, [this] { btnSaveTZClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // textEdited is not emitted for setText, so variableChanged filling the field does not show
    // the save button.
    connect(m_leFormula, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // activated fires only on a user choice, so the setCurrentIndex calls in variableChanged and
    // btnAddTabClick do not reach chooseTable.
    connect(m_cbTablName, &QComboBox::activated, this, [this](int i) { chooseTable(i); });
    connect(m_cbUSL, &QComboBox::activated, this, [this] { markChanged(); });
    // Each new current row drives the next step of the chain: condition, then value, then
    // variable.
    connect(m_grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { conditionChanged(); });
    connect(m_grid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { valueChanged(); });
    connect(m_grid3->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { variableChanged(); });
    // A double click on a row opens its rename, as Enter does through eventFilter.
    connect(m_grid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            btnEditUSLClick();
    });
    connect(m_grid2, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            btnEditZnachDUClick();
    });
    // Enter in the two entry fields is handled in eventFilter: the first field moves focus on, the
    // second saves the row.
    for (QLineEdit *e : {m_edtONE, m_edtTWO})
        e->installEventFilter(this);

    // The table list must exist before the first refresh, because variableChanged maps the
    // variable's table id to a list entry through m_tableIds.
    loadTableList();
    RefreshDU();
    resize(980, 600);
}

// Creates a grid on the model with the shared setup, sends its key presses to eventFilter and
// refits its columns now and after every reset of the model.
QTableView *TfrmDU::grid(const char *name, QueryRowsModel *model, double screenShare,
                         const QString &hint)
{
    auto *view = new QTableView(this);
    view->setObjectName(QString::fromLatin1(name));
    view->setToolTip(hint);
    setUpGrid(view, model);
    // Routes Insert, Delete and Enter on this grid to the handlers listed in eventFilter.
    view->installEventFilter(this);
    // The names show whole: the grid asks for its columns' width, up to its share of the screen.
    connect(model, &QAbstractItemModel::modelReset, view,
            [view, screenShare] { keepColumnsVisible(view, screenShare); });
    keepColumnsVisible(view, screenShare);
    return view;
}

QPushButton *TfrmDU::button(const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Without auto-default, Enter in the grids and entry fields, which eventFilter handles, does
    // not also press a dialog button.
    b->setAutoDefault(false);
    return b;
}

// Rebuilds the table list as entry 0 "НЕТ" followed by one entry per table, keeping m_tableIds in
// step. For tables 5 and 9, entry 1 is table 5 and entry 2 is table 9. Both lists are cleared
// first, so the reload after btnAddTabClick does not duplicate entries.
void TfrmDU::loadTableList()
{
    guarded(m_prompter, [this] {
        const RowList tables = m_du.tables();
        m_tableIds.clear();
        m_cbTablName->clear();
        m_cbTablName->addItem(QStringLiteral("НЕТ"));
        for (int r = 0; r < tables.count(); ++r) {
            m_tableIds << tables.id(r);
            m_cbTablName->addItem(tables.text(r, QStringLiteral("NameTab")));
        }
    });
}

// Re-reads the conditions, sets the selection from the previous row, then re-runs
// conditionChanged. The values, variables and restrictions therefore follow even when the current
// row number stays the same.
void TfrmDU::RefreshDU()
{
    const int row = currentRow(m_grid1);
    guarded(m_prompter, [this] { m_conditions->setRows(m_du.conditions()); });
    setCurrentRow(m_grid1, rowAfterRefresh(row, m_conditions->rowCount()));
    conditionChanged();
}

// With no current condition the id becomes 0 and the values are read for 0. The first value is
// then made current, and the chain goes on to the variables.
void TfrmDU::conditionChanged()
{
    const int row = currentRow(m_grid1);
    m_conditionId = row < 0 ? 0 : m_conditions->rows().id(row);
    guarded(m_prompter, [this] { m_values->setRows(m_du.values(m_conditionId)); });
    setCurrentRow(m_grid2, 0);
    valueChanged();
}

// Re-reads the values of the current condition, keeps the selection near the previous row and
// passes it on to the variables.
void TfrmDU::RefreshZnachDU()
{
    const int row = currentRow(m_grid2);
    guarded(m_prompter, [this] { m_values->setRows(m_du.values(m_conditionId)); });
    setCurrentRow(m_grid2, rowAfterRefresh(row, m_values->rowCount()));
    valueChanged();
}

// With no current value the id becomes 0. The variables are read for it, the first one is made
// current, and the restrictions panel is refreshed last.
void TfrmDU::valueChanged()
{
    const int row = currentRow(m_grid2);
    m_valueId = row < 0 ? 0 : m_values->rows().id(row);
    guarded(m_prompter, [this] { m_variables->setRows(m_du.variables(m_valueId)); });
    setCurrentRow(m_grid3, 0);
    variableChanged();
    showValueRestrictions();
}

// The panel "Ограничения значения": the sizes a value allows and the values of the other
// conditions it does not go together with, for the current value.
QGroupBox *TfrmDU::buildRestrictionsPanel()
{
    m_panOgr = new QGroupBox(QStringLiteral("Ограничения значения"), this);
    m_panOgr->setObjectName(QStringLiteral("PanOgr"));
    auto *row = new QHBoxLayout(m_panOgr);
    auto *sizes = new QGridLayout;
    sizes->addWidget(new QLabel(QStringLiteral("от"), m_panOgr), 0, 1, Qt::AlignHCenter);
    sizes->addWidget(new QLabel(QStringLiteral("до"), m_panOgr), 0, 2, Qt::AlignHCenter);
    // One row per measure; min and max point at the member pointers, so the loop creates both
    // edits of a row and stores them in the right members.
    const struct
    {
        const char *title, *minName, *maxName;
        QLineEdit **min, **max;
    } lines[] = {
        {"Ширина (a), мм:", "leOgrMinA", "leOgrMaxA", &m_leMinA, &m_leMaxA},
        {"Высота (b), мм:", "leOgrMinB", "leOgrMaxB", &m_leMinB, &m_leMaxB},
        {"Площадь, м²:", "leOgrMinS", "leOgrMaxS", &m_leMinS, &m_leMaxS},
    };
    int r = 0;
    for (const auto &l : lines) {
        ++r;
        sizes->addWidget(new QLabel(QString::fromUtf8(l.title), m_panOgr), r, 0);
        for (auto [edit, name] : {std::pair{l.min, l.minName}, {l.max, l.maxName}}) {
            *edit = new QLineEdit(m_panOgr);
            (*edit)->setObjectName(QString::fromLatin1(name));
            (*edit)->setMaximumWidth(90);
            (*edit)->setAlignment(Qt::AlignRight);
            (*edit)->setToolTip(QStringLiteral("Пусто - не ограничено"));
            // A user edit of any bound shows the save button; showValueRestrictions hides it again
            // after filling the fields.
            connect(*edit, &QLineEdit::textEdited, this, [this] { m_btnSaveOgr->show(); });
        }
        sizes->addWidget(*l.min, r, 1);
        sizes->addWidget(*l.max, r, 2);
    }
    m_btnSaveOgr = button("btnSaveOgr", QStringLiteral("Сохранить ограничения"));
    sizes->addWidget(m_btnSaveOgr, r + 1, 0, 1, 3);
    sizes->setRowStretch(r + 2, 1); // the fields stay together at the top
    m_btnSaveOgr->hide();
    row->addLayout(sizes);

    auto *excl = new QVBoxLayout;
    excl->addWidget(
        new QLabel(QStringLiteral("Несовместимо со значениями других условий:"), m_panOgr));
    m_lstIskl = new QListWidget(m_panOgr);
    m_lstIskl->setObjectName(QStringLiteral("lstIskl"));
    m_lstIskl->setToolTip(QStringLiteral("Отмеченное значение нельзя выбрать в одной строке "
                                         "заказа с текущим без согласия пользователя"));
    // Limits the list to about seven text lines.
    m_lstIskl->setMaximumHeight(m_lstIskl->fontMetrics().height() * 7);
    excl->addWidget(m_lstIskl, 1);
    row->addLayout(excl, 1);

    connect(m_btnSaveOgr, &QPushButton::clicked, this, [this] { btnSaveOgrClick(); });
    connect(m_lstIskl, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Skips the itemChanged signals caused by showValueRestrictions while it fills the list; a
        // user check or uncheck is written at once for the current value.
        if (m_fillingIskl)
            return;
        guarded(m_prompter, [&] {
            m_du.SetExcluded(m_valueId, item->data(Qt::UserRole).toLongLong(),
                             item->checkState() == Qt::Checked);
        });
    });
    m_panOgr->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return m_panOgr;
}

// With no current value (m_valueId 0) nothing is read. The six fields get a default-constructed
// SizeBoundsText, the list stays empty and the panel is disabled. Otherwise the bounds and
// exclusion choices come from ExtraConditions. Each item keeps the other value's id in
// Qt::UserRole and is checked when its excluded column is 1.
void TfrmDU::showValueRestrictions()
{
    SizeBoundsText b;
    RowList others;
    guarded(m_prompter, [&] {
        if (m_valueId > 0) {
            b = m_du.valueBounds(m_valueId);
            others = m_du.exclusionChoices(m_valueId);
        }
    });
    m_leMinA->setText(b.minA);
    m_leMaxA->setText(b.maxA);
    m_leMinB->setText(b.minB);
    m_leMaxB->setText(b.maxB);
    m_leMinS->setText(b.minS);
    m_leMaxS->setText(b.maxS);
    m_btnSaveOgr->hide();
    // setCheckState below emits itemChanged; the flag keeps those signals from writing back what
    // was just read.
    m_fillingIskl = true;
    m_lstIskl->clear();
    for (int i = 0; i < others.count(); ++i) {
        auto *item
            = new QListWidgetItem(others.text(i, QStringLiteral("NameDu")) + QStringLiteral(": ")
                                      + others.text(i, QStringLiteral("NameZnachDU")),
                                  m_lstIskl);
        item->setData(Qt::UserRole, others.id(i));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(
            others.value(i, QStringLiteral("excluded")).toInt() == 1 ? Qt::Checked : Qt::Unchecked);
    }
    m_fillingIskl = false;
    m_panOgr->setEnabled(m_valueId > 0);
}

// Sends all six fields as typed. Only on success are they re-read, which also hides the save
// button; on failure the typed text and the button stay.
void TfrmDU::btnSaveOgrClick()
{
    const SizeBoundsText b{m_leMinA->text(), m_leMaxA->text(), m_leMinB->text(),
                           m_leMaxB->text(), m_leMinS->text(), m_leMaxS->text()};
    bool saved = false;
    guarded(m_prompter, [&] { saved = m_du.SaveValueBounds(m_valueId, b); });
    if (saved)
        showValueRestrictions();
}

// Re-reads the variables of the current value. toLast passes -1 to rowAfterRefresh instead of the
// remembered row; btnAddVARClick uses it after adding a variable.
void TfrmDU::RefreshVars(bool toLast)
{
    const int row = currentRow(m_grid3);
    guarded(m_prompter, [this] { m_variables->setRows(m_du.variables(m_valueId)); });
    setCurrentRow(m_grid3, rowAfterRefresh(toLast ? -1 : row, m_variables->rowCount(), true));
    variableChanged();
}

// Without a current variable the fields are reset, the table cleared and both the lookup panel and
// save button hidden. Otherwise the stored sign is used only when it is a valid list index, else
// 0. The stored table id maps to list entry indexOf + 1. An id missing from m_tableIds gives -1 +
// 1 = 0, "НЕТ", and m_tableId 0. An id at position 1 gives entry 2.
void TfrmDU::variableChanged()
{
    const int row = currentRow(m_grid3);
    const RowList &vars = m_variables->rows();
    m_variableId = row < 0 ? 0 : vars.id(row);
    if (m_variableId <= 0) {
        m_leFormula->clear();
        m_cbTablName->setCurrentIndex(0);
        m_cbUSL->setCurrentIndex(0);
        m_tableId = 0;
        m_panTab->hide();
        m_btnSave->hide();
        return;
    }
    m_leFormula->setText(vars.text(row, QStringLiteral("formula")));
    const int sign = vars.value(row, QStringLiteral("uslovie")).toInt();
    m_cbUSL->setCurrentIndex(sign >= 0 && sign < m_cbUSL->count() ? sign : 0);
    const qint64 table = vars.value(row, QStringLiteral("id_tab_search")).toLongLong();
    const int entry = int(m_tableIds.indexOf(table)) + 1;
    m_cbTablName->setCurrentIndex(entry);
    m_tableId = entry > 0 ? table : 0;
    RefreshTabZnach();
    m_panTab->setVisible(m_tableId > 0);
    // The fields now match the stored variable, so there is nothing to save.
    m_btnSave->hide();
}

// With no table the rows are replaced by an empty RowList instead of being read; the selection is
// set from the previous row.
void TfrmDU::RefreshTabZnach()
{
    const int row = currentRow(m_gridTab);
    guarded(m_prompter,
            [this] { m_rows->setRows(m_tableId > 0 ? m_du.tableRows(m_tableId) : RowList()); });
    setCurrentRow(m_gridTab, rowAfterRefresh(row, m_rows->rowCount()));
}

void TfrmDU::markChanged()
{
    // Edits count only while a variable is current; with none there is nothing to save them to.
    if (m_variableId > 0)
        m_btnSave->show();
}

// Entry 0 and any entry past the list give table 0; entry 2 gives m_tableIds.at(1). The choice
// lives only in m_tableId until btnSaveClick writes it with the variable.
void TfrmDU::chooseTable(int entry)
{
    m_tableId = entry > 0 && entry <= m_tableIds.size() ? m_tableIds.at(entry - 1) : 0;
    RefreshTabZnach();
    m_panTab->setVisible(m_tableId > 0);
    markChanged();
}

void TfrmDU::btnNewUSLClick()
{
    // added starts false, so the grid is re-read only when AddCondition reports an added row.
    bool added = false;
    guarded(m_prompter, [&] { added = m_du.AddCondition(); });
    if (added)
        RefreshDU();
}

void TfrmDU::btnEditUSLClick()
{
    // Needs a current condition; its current name from the grid is passed to RenameCondition, and
    // the grid is re-read when that reports a change.
    const int row = currentRow(m_grid1);
    if (row < 0)
        return;
    bool changed = false;
    guarded(m_prompter, [&] {
        changed = m_du.RenameCondition(m_conditionId,
                                       m_conditions->rows().text(row, QStringLiteral("NameDu")));
    });
    if (changed)
        RefreshDU();
}

void TfrmDU::btnDelUSLClick()
{
    // Needs a current condition; the grid is re-read only when DeleteCondition reports the
    // deletion.
    if (currentRow(m_grid1) < 0)
        return;
    bool deleted = false;
    guarded(m_prompter, [&] { deleted = m_du.DeleteCondition(m_conditionId); });
    if (deleted)
        RefreshDU();
}

void TfrmDU::btnNewZnachDUClick()
{
    bool added = false;
    // The value is added for m_conditionId as it is, 0 when no condition is current.
    guarded(m_prompter, [&] { added = m_du.AddValue(m_conditionId); });
    if (added)
        RefreshZnachDU();
}

void TfrmDU::btnEditZnachDUClick()
{
    // Needs a current value; its current name from the grid goes to RenameValue.
    const int row = currentRow(m_grid2);
    if (row < 0)
        return;
    bool changed = false;
    guarded(m_prompter, [&] {
        changed = m_du.RenameValue(m_valueId,
                                   m_values->rows().text(row, QStringLiteral("NameZnachDU")));
    });
    if (changed)
        RefreshZnachDU();
}

void TfrmDU::btnDelZnachDUClick()
{
    // Needs a current value; the values are re-read only when DeleteValue reports the deletion.
    if (currentRow(m_grid2) < 0)
        return;
    bool deleted = false;
    guarded(m_prompter, [&] { deleted = m_du.DeleteValue(m_valueId); });
    if (deleted)
        RefreshZnachDU();
}

void TfrmDU::btnAddVARClick()
{
    bool added = false;
    // A variable is added under both the current condition and the current value;
    // RefreshVars(true) then places the selection for the new row.
    guarded(m_prompter, [&] { added = m_du.AddVariable(m_conditionId, m_valueId); });
    if (added)
        RefreshVars(true);
}

void TfrmDU::btnDelVARClick()
{
    // Needs a current variable; m_variableId is 0 when none is selected.
    if (m_variableId <= 0)
        return;
    bool deleted = false;
    guarded(m_prompter, [&] { deleted = m_du.DeleteVariable(m_variableId); });
    if (deleted)
        RefreshVars();
}

void TfrmDU::btnSaveClick()
{
    if (m_variableId <= 0)
        return;
    bool saved = false;
    guarded(m_prompter, [&] {
        // Writes the formula text, the table id (0 for "НЕТ") and the sign index of the current
        // variable.
        saved = m_du.SaveVariable(m_variableId, m_leFormula->text(), m_tableId,
                                  m_cbUSL->currentIndex());
    });
    // A change that was not saved stays in the fields, to be saved or changed again.
    if (!saved)
        return;
    m_btnSave->hide();
    RefreshVars();
}

void TfrmDU::btnAddTabClick()
{
    bool added = false;
    guarded(m_prompter, [&] { added = m_du.AddTable(); });
    if (!added)
        return;
    // loadTableList rebuilds the list from scratch, so the entry of the current m_tableId is
    // looked up again.
    loadTableList();
    // The variable's choice stays as it was, new table or not.
    const int entry = int(m_tableIds.indexOf(m_tableId)) + 1;
    m_cbTablName->setCurrentIndex(entry);
}

void TfrmDU::btnAddTabZnachClick()
{
    // Only with a table: opens the entry line with 0 in both fields, the first selected for typing
    // over, and disables the add button until a row is saved.
    if (m_tableId <= 0)
        return;
    m_edtONE->setText(QStringLiteral("0"));
    m_edtTWO->setText(QStringLiteral("0"));
    m_panAddZnachTab->show();
    m_btnAddTabZnach->setEnabled(false);
    m_edtONE->setFocus();
    m_edtONE->selectAll();
}

void TfrmDU::btnSaveTZClick()
{
    bool added = false;
    // Both fields are normalized by ControlFloat before they are written and keep the normalized
    // text. When AddTableRow fails, the entry line stays open and the add button stays disabled.
    m_edtONE->setText(ExtraConditions::ControlFloat(m_edtONE->text()));
    m_edtTWO->setText(ExtraConditions::ControlFloat(m_edtTWO->text()));
    guarded(m_prompter,
            [&] { added = m_du.AddTableRow(m_tableId, m_edtONE->text(), m_edtTWO->text()); });
    if (!added)
        return;
    RefreshTabZnach();
    m_btnAddTabZnach->setEnabled(true);
    m_btnAddTabZnach->setFocus();
    m_panAddZnachTab->hide();
}

void TfrmDU::btnDelTabZnachClick()
{
    // Needs a table and a current row; the grid is re-read whatever DeleteTableRow does.
    const int row = currentRow(m_gridTab);
    if (m_tableId <= 0 || row < 0)
        return;
    guarded(m_prompter, [&] { m_du.DeleteTableRow(m_rows->rows().id(row)); });
    RefreshTabZnach();
}

// Only key presses are handled. Enter in edtONE moves to edtTWO, and Enter there saves the row. In
// the four grids Insert adds and Delete removes. Enter edits only in the conditions and values
// grids, whose edit entry is not null. A handled key returns true so the widget does not get it;
// anything else goes to QDialog.
bool TfrmDU::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_edtONE && enter) {
        m_edtTWO->setFocus();
        m_edtTWO->selectAll();
        return true;
    }
    if (watched == m_edtTWO && enter) {
        btnSaveTZClick();
        return true;
    }
    struct Keys
    {
        QTableView *grid;
        void (TfrmDU::*add)();
        void (TfrmDU::*del)();
        void (TfrmDU::*edit)();
    };
    const Keys keys[] = {
        {m_grid1, &TfrmDU::btnNewUSLClick, &TfrmDU::btnDelUSLClick, &TfrmDU::btnEditUSLClick},
        {m_grid2, &TfrmDU::btnNewZnachDUClick, &TfrmDU::btnDelZnachDUClick,
         &TfrmDU::btnEditZnachDUClick},
        {m_grid3, &TfrmDU::btnAddVARClick, &TfrmDU::btnDelVARClick, nullptr},
        {m_gridTab, &TfrmDU::btnAddTabZnachClick, &TfrmDU::btnDelTabZnachClick, nullptr},
    };
    for (const Keys &k : keys) {
        if (watched != k.grid)
            continue;
        if (key == Qt::Key_Insert) {
            (this->*k.add)();
            return true;
        }
        if (key == Qt::Key_Delete) {
            (this->*k.del)();
            return true;
        }
        if (enter && k.edit) {
            (this->*k.edit)();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vorlan
