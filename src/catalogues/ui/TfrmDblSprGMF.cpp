/*
 * A two-pane catalogue window over a CatalogueBrowser: the group tree is built from the browser's
 * groups, and the grid shows the browser's rows. Toolbar, tree and search handlers call the
 * browser inside run and then put the grid cursor back on a valid row. Element and group editors
 * open window-modal, and their acceptance refreshes the grid. For goods, the grid's row changes go
 * through a StockDisplay whose readout fills PanInfo. Callers set SetModeSpr and SetTypeSpr before
 * showing; done closes the browser once.
 */
#include "catalogues/ui/TfrmDblSprGMF.h"

#include "catalogues/ui/TfrmEditKAm.h"
#include "catalogues/ui/TfrmEditTovG.h"
#include "catalogues/ui/TfrmGroupEditGMF.h"
#include "platform/ui/WindowKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

namespace {
// The "::::" column: a cream cell with a folder for a group and a page for an element.
class KindDelegate : public QStyledItemDelegate
{
public:
    KindDelegate(CatalogueBrowser &browser, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_browser(browser)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The cream background is painted for every row, group or element.
        painter->fillRect(option.rect, QColor(255, 251, 240));
        const QStyle *style = option.widget ? option.widget->style() : nullptr;
        if (!style)
            return;
        const QIcon icon = style->standardIcon(
            m_browser.isGroupRow(index.row()) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        // The icon is at most 16 px and 2 px under the row height: a 20 px row gives 16, a 14 px
        // row gives 12.
        const int side = std::min(option.rect.height() - 2, 16);
        QRect r(0, 0, side, side);
        r.moveCenter(option.rect.center());
        icon.paint(painter, r);
    }

private:
    CatalogueBrowser &m_browser;
};

QToolButton *toolButton(QToolBar *bar, const char *name, QStyle::StandardPixmap pixmap,
                        const QString &hint)
{
    auto *b = named(new QToolButton, name);
    b->setIcon(bar->style()->standardIcon(pixmap));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus); // the tree or the grid keeps the focus the buttons ask for
    bar->addWidget(b);
    return b;
}
} // namespace

TfrmDblSprGMF::TfrmDblSprGMF(ModuleContext &context, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_prompter(prompter)
    , m_browser(*context.services, prompter, context.settings)
{
    setObjectName(QStringLiteral("TfrmDblSprGMF"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);

    auto *bar = new QToolBar;
    btnNewRec = toolButton(bar, "btnNewRec", QStyle::SP_FileIcon, QStringLiteral("Новая запись"));
    btnEditRec = toolButton(bar, "btnEditRec", QStyle::SP_FileDialogDetailedView,
                            QStringLiteral("Редактировать запись"));
    btnDelRec
        = toolButton(bar, "btnDelRec", QStyle::SP_TrashIcon, QStringLiteral("Удалить запись"));
    bar->addSeparator();
    btnNewGroup = toolButton(bar, "btnNewGroup", QStyle::SP_FileDialogNewFolder,
                             QStringLiteral("Новая группа"));
    btnRefresh
        = toolButton(bar, "btnRefresh", QStyle::SP_BrowserReload, QStringLiteral("Обновить"));
    btnPowerGroup = toolButton(bar, "btnPowerGroup", QStyle::SP_DirClosedIcon,
                               QStringLiteral("Отключить группы"));
    // Checked means groups are off; the toggled handler passes the inverse to the browser.
    btnPowerGroup->setCheckable(true);
    btnMoveGroup = toolButton(bar, "btnMoveGroup", QStyle::SP_ArrowRight,
                              QStringLiteral("Перенести в группу"));
    // Moving into a group is offered only while groups are switched off.
    btnMoveGroup->setEnabled(false);
    auto *top = new QHBoxLayout;
    top->addWidget(bar);
    cbModeSearch = named(new QComboBox, "cbModeSearch");
    cbModeSearch->addItems(
        {QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("Артикул")});
    cbModeSearch->setFocusPolicy(Qt::NoFocus);
    top->addWidget(cbModeSearch);
    // The prompt is real text, not a placeholder; selectAllOnClick lets the first click select it
    // so typing replaces it.
    strSEARCH = named(new QLineEdit(QStringLiteral("Строка поиска")), "strSEARCH");
    strSEARCH->setMinimumWidth(220);
    selectAllOnClick(strSEARCH);
    top->addWidget(strSEARCH, 1);
    PanSelect = named(new QWidget, "PanSelect");
    auto *sel = new QHBoxLayout(PanSelect);
    sel->setContentsMargins(8, 0, 0, 0);
    btnSelect = named(new QPushButton(QStringLiteral("Выбрать")), "btnSelect");
    btnSelect->setFocusPolicy(Qt::NoFocus);
    sel->addWidget(btnSelect);
    PanSelect->hide();
    top->addWidget(PanSelect);
    layout->addLayout(top);

    auto *split = new QSplitter;
    TW_Groups = named(new QTreeWidget, "TW_Groups");
    TW_Groups->setHeaderHidden(true);
    TW_Groups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A name longer than the pane scrolls instead of being cut.
    TW_Groups->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TW_Groups->header()->setStretchLastSection(false);
    split->addWidget(TW_Groups);
    GridDoblTab = named(new QTableView, "GridDoblTab");
    setUpGrid(GridDoblTab);
    GridDoblTab->setModel(&m_browser.rows());
    GridDoblTab->setItemDelegateForColumn(0, new KindDelegate(m_browser, GridDoblTab));
    const int ch = GridDoblTab->fontMetrics().averageCharWidth();
    // Widths follow the font's average character width: at 7 px, column 0 gets max(26, 24) = 26,
    // column 1 gets 61 and column 2 gets 350.
    GridDoblTab->setColumnWidth(0, std::max(2 * ch + 12, 24));
    GridDoblTab->setColumnWidth(1, 7 * ch + 12);
    GridDoblTab->setColumnWidth(2, 50 * ch);
    GridDoblTab->horizontalHeader()->setStretchLastSection(true); // comments take what is left
    // Lets eventFilter take Enter in the grid before the dialog's default handling.
    GridDoblTab->installEventFilter(this);
    split->addWidget(GridDoblTab);
    // The tree takes a good third; on a small screen both panes give way in proportion.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setSizes({360, 640});
    layout->addWidget(split, 1);

    PanInfo = named(new QWidget, "PanInfo");
    auto *info = new QHBoxLayout(PanInfo);
    info->setContentsMargins(0, 0, 0, 0);
    infoOstSclad = named(new QLabel(QStringLiteral("-")), "infoOstSclad");
    infoReserv = named(new QLabel(QStringLiteral("-")), "infoReserv");
    info->addWidget(new QLabel(QStringLiteral("На складе:")));
    info->addWidget(infoOstSclad);
    info->addSpacing(24);
    info->addWidget(new QLabel(QStringLiteral("Резерв:")));
    info->addWidget(infoReserv);
    info->addStretch();
    PanInfo->hide();
    layout->addWidget(PanInfo);

    // The row is read when the work timer fires, not when the scroll happened, so the readout
    // matches the row the cursor rests on.
    m_stock
        = new StockDisplay([this] { return m_browser.stockTexts(currentRow(GridDoblTab)); }, this);
    connect(m_stock, &StockDisplay::textsChanged, this, &TfrmDblSprGMF::showStock);
    // Counterparties have no stock panel, so their row changes start nothing.
    connect(GridDoblTab->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_browser.isGoods())
            m_stock->scrolled();
    });
    connect(&m_browser.rows(), &QAbstractItemModel::modelReset, this, [this] {
        // An empty list has no current row to change, so the old figures would stay without this
        // reset.
        if (m_browser.isGoods() && m_browser.rows().rowCount() == 0)
            showStock(QStringLiteral("-"), QStringLiteral("-"));
    });

    connect(TW_Groups, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // A null item comes from the tree being cleared.
        if (!item)
            return;
        run([&] {
            // UserRole holds the group's index in the browser's groups, or -1 for the root, as
            // buildTree stores it.
            m_browser.selectNode(item->data(0, Qt::UserRole).toInt());
            if (m_browser.groupsOn())
                setCurrentRow(GridDoblTab, 0);
        });
    });
    connect(GridDoblTab, &QTableView::doubleClicked, this, [this] { gridActivated(false); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { gridActivated(true); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { run([this] { refreshGrid(); }); });
    connect(btnPowerGroup, &QToolButton::toggled, this, [this](bool off) {
        btnPowerGroup->setToolTip(off ? QStringLiteral("Включить группы")
                                      : QStringLiteral("Отключить группы"));
        btnMoveGroup->setEnabled(off);
        run([&] {
            m_browser.setGroupsOn(!off);
            setCurrentRow(GridDoblTab, 0);
        });
    });
    connect(btnMoveGroup, &QToolButton::clicked, this,
            [this] { run([this] { m_browser.moveElement(currentRow(GridDoblTab)); }); });
    connect(btnNewRec, &QToolButton::clicked, this,
            [this] { run([this] { openElementEditor(-m_browser.curGroupId()); }); });
    connect(btnNewGroup, &QToolButton::clicked, this,
            [this] { run([this] { openGroupEditor(-1); }); });
    connect(btnEditRec, &QToolButton::clicked, this, [this] { run([this] { btnEditClick(); }); });
    connect(btnDelRec, &QToolButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(cbModeSearch, &QComboBox::currentIndexChanged, this, [this](int index) {
        run([&] {
            // The list starts again unfiltered, and the edit shows no text that would claim
            // otherwise.
            strSEARCH->clear();
            m_browser.setSearchMode(index);
            setCurrentRow(GridDoblTab, 0);
        });
    });
    connect(strSEARCH, &QLineEdit::textEdited, this, [this](const QString &text) {
        // When the browser searches only on Enter, typing does nothing until returnPressed reaches
        // searchEnter.
        if (!m_browser.searchesAsYouType())
            return;
        run([&] {
            m_browser.setSearchText(text);
            setCurrentRow(GridDoblTab, 0);
        });
    });
    connect(strSEARCH, &QLineEdit::returnPressed, this, [this] { run([this] { searchEnter(); }); });
    btnSelect->setAutoDefault(false); // Enter in the search box only searches
}

TfrmDblSprGMF::~TfrmDblSprGMF() = default;

void TfrmDblSprGMF::run(const std::function<void()> &handler)
{
    guarded(m_prompter, handler);
}

void TfrmDblSprGMF::SetTypeSpr(int kind, qint64 startGroup)
{
    run([&] {
        m_browser.setTypeSpr(kind, startGroup);
        PanInfo->setVisible(m_browser.isGoods());
        // Without the blocker, the programmatic index change would run the combo handler, clear
        // the search and reset the mode.
        const QSignalBlocker block(cbModeSearch);
        cbModeSearch->setCurrentIndex(m_browser.searchMode());
        // Only goods offer the code and article search modes.
        cbModeSearch->setEnabled(m_browser.isGoods());
        buildTree();
        setCurrentRow(GridDoblTab, 0);
        // Placed last, so the caption and size reflect the kind just loaded.
        placeWindow();
    });
}

QSize TfrmDblSprGMF::sizeHint() const
{
    // The tree, and the grid with its icon, code and name columns whole and room for comments.
    const QSize want(1000, 620);
    // Capped at 90% of the available screen area: with 1024×600 available, the hint becomes
    // 922×540; with a larger screen it stays 1000×620.
    return screen() ? want.boundedTo(screen()->availableGeometry().size() * 0.9) : want;
}

void TfrmDblSprGMF::placeWindow()
{
    setWindowTitle(m_browser.caption());
    resize(sizeHint());
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Centres like placeDialog, but the size comes from sizeHint rather than adjustSize.
    const QRect area = owner ? owner->frameGeometry() : screen()->availableGeometry();
    QRect r = frameGeometry();
    r.moveCenter(area.center());
    move(r.topLeft());
}

void TfrmDblSprGMF::SetModeSpr(int mode)
{
    m_browser.setModeSpr(mode);
    PanSelect->setVisible(m_browser.isSelection());
    setWindowTitle(m_browser.caption());
}

void TfrmDblSprGMF::buildTree()
{
    // Blocked so that clearing and filling the tree do not call selectNode through
    // currentItemChanged.
    const QSignalBlocker block(TW_Groups);
    TW_Groups->clear();
    m_nodes.clear();
    m_root = new QTreeWidgetItem(TW_Groups, {QStringLiteral("Справочник")});
    m_root->setData(0, Qt::UserRole, -1);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    m_root->setIcon(0, folder);
    const auto &groups = m_browser.groups();
    for (size_t i = 0; i < groups.size(); ++i) {
        const GroupNode &g = groups[i];
        // m_nodes is indexed like groups, so a group's parent must come before it in the list for
        // m_nodes[parent] to exist yet.
        QTreeWidgetItem *parent = g.parent >= 0 ? m_nodes[size_t(g.parent)] : m_root;
        auto *item = new QTreeWidgetItem(parent, {g.name});
        item->setData(0, Qt::UserRole, int(i));
        item->setIcon(0, folder);
        m_nodes.push_back(item);
    }
    m_root->setExpanded(true);
    selectTreeNode(m_browser.curGroupId());
}

void TfrmDblSprGMF::selectTreeNode(qint64 groupId)
{
    const QSignalBlocker block(TW_Groups);
    const int node = m_browser.nodeOf(groupId);
    // A group the browser does not know selects the root.
    QTreeWidgetItem *item = node >= 0 ? m_nodes[size_t(node)] : m_root;
    TW_Groups->setCurrentItem(item);
    item->setExpanded(true);
    TW_Groups->scrollToItem(item);
}

void TfrmDblSprGMF::refreshGrid(bool keepRow)
{
    const int row = currentRow(GridDoblTab);
    m_browser.refresh();
    // A grid with no current row, or keepRow false, goes back to row 0.
    setCurrentRow(GridDoblTab, keepRow && row >= 0 ? row : 0);
}

void TfrmDblSprGMF::gridActivated(bool selectButton)
{
    run([&] {
        const int row = currentRow(GridDoblTab);
        // The browser decides from the row and its source whether this opens a group, accepts,
        // edits or does nothing.
        switch (m_browser.activate(row, selectButton)) {
        case CatalogueBrowser::Activation::OpenedGroup:
            selectTreeNode(m_browser.curGroupId());
            setCurrentRow(GridDoblTab, 0);
            break;
        case CatalogueBrowser::Activation::Selected:
            accept();
            break;
        case CatalogueBrowser::Activation::EditElement:
            openElementEditor(m_browser.rowId(row));
            break;
        case CatalogueBrowser::Activation::Nothing:
            break;
        }
    });
}

void TfrmDblSprGMF::openElementEditor(qint64 value)
{
    std::unique_ptr<QDialog> dialog;
    if (m_browser.isGoods()) {
        auto editor = std::make_unique<TfrmEditTovG>(m_context, m_prompter, this);
        // Only an existing element (value above zero) that fails to load is abandoned; a new one
        // opens anyway.
        if (!editor->LoadGoods(value) && value > 0)
            return;
        dialog = std::move(editor);
    } else {
        auto editor = std::make_unique<TfrmEditKAm>(m_context, m_prompter, this);
        if (!editor->LoadKA(value) && value > 0)
            return;
        dialog = std::move(editor);
    }
    // Window-modal blocks only this catalogue window, not the rest of the application.
    dialog->setWindowModality(Qt::WindowModal);
    if (dialog->exec() == QDialog::Accepted)
        refreshGrid();
}

void TfrmDblSprGMF::openGroupEditor(qint64 id)
{
    // The current group is passed along with the id; for a new group (-1) the current group is the
    // natural parent.
    TfrmGroupEditGMF dialog(*m_context.services, m_prompter, m_browser.sprType(),
                            m_browser.curGroupId(), this);
    dialog.setWindowModality(Qt::WindowModal);
    // After an accepted edit, the tree data is reloaded before the tree is rebuilt, and the grid
    // is refreshed last.
    if (!dialog.LoadGroup(id) || dialog.exec() != QDialog::Accepted)
        return;
    m_browser.loadTree();
    buildTree();
    refreshGrid();
}

void TfrmDblSprGMF::btnEditClick()
{
    // The toolbar buttons take no focus, so the tree still has it here when it was focused before
    // the click.
    if (TW_Groups->hasFocus()) {
        // The root and any id not above zero have nothing to edit.
        if (m_browser.curGroupId() > 0)
            openGroupEditor(m_browser.curGroupId());
        return;
    }
    const int row = currentRow(GridDoblTab);
    if (row < 0)
        return;
    if (m_browser.isGroupRow(row))
        openGroupEditor(m_browser.rowId(row));
    else
        openElementEditor(m_browser.rowId(row));
}

void TfrmDblSprGMF::btnDelClick()
{
    const bool tree = TW_Groups->hasFocus();
    const int row = currentRow(GridDoblTab);
    // The tree needs a real group and the grid needs a current row.
    if (tree ? m_browser.curGroupId() <= 0 : row < 0)
        return;
    // The catalogue asks, checks and deletes; the window shows what is left.
    if (tree || m_browser.isGroupRow(row)) {
        if (m_browser.deleteGroup(tree ? m_browser.curGroupId() : m_browser.rowId(row)))
            buildTree();
    } else {
        m_browser.delElement(m_browser.rowId(row));
    }
    // Keeps the cursor near the deleted row: row 4 of a list now 3 long goes to 2. An emptied list
    // gives -1, which setCurrentRow ignores.
    setCurrentRow(GridDoblTab, std::min(std::max(row, 0), m_browser.rows().rowCount() - 1));
}

void TfrmDblSprGMF::searchEnter()
{
    if (m_browser.searchesAsYouType())
        return;
    const int from = std::max(currentRow(GridDoblTab), 0);
    m_stock->setEnabled(false);
    const int row = m_browser.searchEnter(strSEARCH->text(), from);
    if (row >= 0) {
        setCurrentRow(GridDoblTab, row);
        m_stock->showNow();
        GridDoblTab->setFocus();
    } else {
        // With no hit, the current row is set again, which scrolls it back into view.
        setCurrentRow(GridDoblTab, currentRow(GridDoblTab));
    }
    m_stock->setEnabled(true);
}

void TfrmDblSprGMF::showStock(const QString &stock, const QString &reserve)
{
    infoOstSclad->setText(stock);
    infoReserv->setText(reserve);
}

bool TfrmDblSprGMF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GridDoblTab && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the grid acts like a double click and is consumed, so the dialog's default
        // handling never sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            gridActivated(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDblSprGMF::done(int result)
{
    // done can run more than once (accept, reject, close), and the flag closes the browser only
    // the first time.
    if (!m_closed) {
        m_closed = true;
        m_browser.close();
    }
    QDialog::done(result);
}

} // namespace vorlan
