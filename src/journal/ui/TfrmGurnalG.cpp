/*
 * A journal window lists orders from OrderJournal in a table, with tool buttons, a search field, a
 * context menu and key shortcuts, all of which lead to the same btn…Click handlers. Each handler
 * does its work through command(), which reports errors through guarded and sets m_busy, so an
 * activation that arrives meanwhile does not re-read the rows. Most journal calls return a row
 * number, and standOn selects that row. Activation arrives through the MDI frame's aboutToActivate
 * or through the window's own WindowActivate, and each one after the first re-reads the rows. A
 * delegate paints the first column from OrderJournal::stateImageOf.
 */
#include "journal/ui/TfrmGurnalG.h"

#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "journal/ui/JournalIcons.h"
#include "order/ui/JobTicketPrinting.h"
#include "order/ui/TfrmDOCZakaz.h"
#include "order/ui/TfrmDOCZakazIcons.h"
#include "platform/QueryRowsModel.h"
#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

namespace {

// The delegate is installed for this column only.
constexpr int kStateColumn = 0;

// The first column: the order's state as one of the six icons, its name as the tool tip.
class StateIconDelegate : public QStyledItemDelegate
{
public:
    StateIconDelegate(OrderJournal &journal, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_journal(journal)
    {
    }

    // A negative image means the row has no state; paint and helpEvent both skip such rows.
    int imageOf(const QModelIndex &index) const { return m_journal.stateImageOf(index.row()); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The base paint runs first, so the icon is drawn over the background and the selection.
        QStyledItemDelegate::paint(painter, option, index); // the background and the selection
        const int image = imageOf(index);
        if (image < 0)
            return;
        // The side is capped at 16 and kept 2 pixels inside the cell's smaller edge: a 20-pixel
        // row gets 16, a 12-pixel row gets 10.
        const qreal side
            = std::min<qreal>(16, std::min(option.rect.width(), option.rect.height()) - 2);
        // Centred on the cell and shifted 1 pixel right and down: for side 16 and a cell centre of
        // (50, 10), the square starts at (43, 3).
        const QRectF square(option.rect.center().x() - side / 2 + 1,
                            option.rect.center().y() - side / 2 + 1, side, side);
        paintStateIcon(painter, square, image);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Only tool tips on rows with an icon are handled here; other help events go to the base
        // class.
        if (event->type() == QEvent::ToolTip && imageOf(index) >= 0) {
            QToolTip::showText(event->globalPos(), OrderJournal::stateName(imageOf(index)), view);
            // Returning true marks the event as handled, so the base class shows no tip of its
            // own.
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    OrderJournal &m_journal;
};

} // namespace

// The services and prompter are dereferenced here, so both must be set; OpenGurnalSakaz checks
// them before it constructs the window.
TfrmGurnalG::TfrmGurnalG(ModuleContext &context, JournalDialogs dialogs, QWidget *parent)
    : ModuleWindow(parent)
    , m_context(context)
    , m_journal(*context.services, *context.prompter, context.settings, context.userLevel())
    , m_dialogs(std::move(dialogs))
{
    setObjectName(QStringLiteral("frmGurnalG"));
    setWindowTitle(QStringLiteral("Журнал модуля"));
    // Controls are built first because RefreshWork selects a row in the grid that buildControls
    // creates.
    buildControls();
    RefreshWork();
}

// Members such as m_journal are destroyed after this body but before the base QWidget deletes its
// child grid.
TfrmGurnalG::~TfrmGurnalG()
{
    // The rows go with the journal, before the grid.
    dbGridSpr->setModel(nullptr);
}

TfrmGurnalG *TfrmGurnalG::OpenGurnalSakaz(ModuleContext &context, const JournalDialogs &dialogs)
{
    // Returns null and opens nothing when the host, services or prompter is missing.
    if (!context.gApplication || !context.services || !context.prompter)
        return nullptr;
    HostApplication &app = *context.gApplication;
    // When activateModuleWindow reports the window as already open, the first MDI child that casts
    // to TfrmGurnalG is returned, or null if no child does; no new window is built.
    if (activateModuleWindow(app, QStringLiteral("TfrmGurnalG"))) {
        for (int i = 0; i < app.mdiChildCount(); ++i)
            if (auto *open = qobject_cast<TfrmGurnalG *>(app.mdiChild(i)))
                return open;
        return nullptr;
    }
    auto *window = new TfrmGurnalG(context, dialogs);
    window->setTag(kModuleWindowTag);
    app.showMdiChild(window);
    return window;
}

QToolButton *TfrmGurnalG::toolButton(const char *name, const QString &hint, const QIcon &icon)
{
    // The buttons take no focus, so keyboard focus stays on the grid or the search field.
    auto *b = named(new QToolButton(this), name);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TfrmGurnalG::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(1);
    btnNewRec
        = toolButton("btnNewRec", QStringLiteral("Новая запись"), orderIcon(OrderGlyph::AddRow));
    btnEditRec = toolButton("btnEditRec", QStringLiteral("Редактировать запись"),
                            orderIcon(OrderGlyph::EditRow));
    btnDelRec = toolButton("btnDelRec", QStringLiteral("Удалить запись"),
                           orderIcon(OrderGlyph::DeleteRow));
    btnRefresh
        = toolButton("btnRefresh", QStringLiteral("Обновить"), orderIcon(OrderGlyph::Recalc));
    btnDiapazon
        = toolButton("btnDiapazon", QStringLiteral("Период"), journalIcon(JournalGlyph::Period));
    btnSelectDoc = toolButton("btnSelectDoc", QStringLiteral("Список выборки документов"),
                              journalIcon(JournalGlyph::Kinds));
    btnUpdateProvDoc = toolButton("btnUpdateProvDoc",
                                  QStringLiteral("Обновить связь с документами реализации ТМЦ"),
                                  journalIcon(JournalGlyph::SaleFlags));
    // Each separator is a sunken vertical line with 3 pixels of space on each side.
    auto separator = [&] {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        bar->addSpacing(3);
        bar->addWidget(line);
        bar->addSpacing(3);
    };
    bar->addWidget(btnNewRec);
    bar->addWidget(btnEditRec);
    bar->addWidget(btnDelRec);
    separator();
    bar->addWidget(btnRefresh);
    bar->addWidget(btnDiapazon);
    bar->addWidget(btnSelectDoc);
    separator();
    bar->addWidget(btnUpdateProvDoc);
    separator();
    btnJarlyk = toolButton("btnJarlyk", QStringLiteral("Ярлыки изделий текущего заказа"),
                           orderIcon(OrderGlyph::Print));
    btnJarlyk->setText(QStringLiteral("Ярлыки"));
    btnJarlyk->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnJarlyk->setPopupMode(QToolButton::InstantPopup);
    // InstantPopup makes a click open the menu; picking a page there calls btnJarlykClick with it.
    btnJarlyk->setMenu(jobTicketMenu(this, [this](JobTicketPage page) { btnJarlykClick(page); }));
    viewer = previewViewer(this, m_context.gHostDir);
    bar->addWidget(btnJarlyk);
    bar->addStretch();

    cbFieldsSearch = named(new QComboBox(this), "cbFieldsSearch");
    cbFieldsSearch->addItems({QStringLiteral("Номер документа"), QStringLiteral("Контрагент")});
    // The combo's item order must match OrderJournal's search-field numbers, because
    // cbFieldsSearchChange passes the index straight to setSearchField.
    cbFieldsSearch->setCurrentIndex(OrderJournal::SearchCounterparty);
    FindStr = named(new QLineEdit(this), "FindStr");
    FindStr->setClearButtonEnabled(true);
    FindStr->setPlaceholderText(QStringLiteral("Поиск"));
    FindStr->setMinimumWidth(FindStr->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 28);
    // The filter turns Enter in the search field into a move to the grid.
    FindStr->installEventFilter(this);
    bar->addWidget(cbFieldsSearch);
    bar->addWidget(FindStr);
    layout->addLayout(bar);
    layout->addLayout(buildScanBar());

    dbGridSpr = named(new QTableView(this), "dbGridSpr");
    // setUpGrid attaches the journal's rows; the loop below only ever widens columns, never
    // narrows them.
    setUpGrid(dbGridSpr, &m_journal.rows());
    // Digits are wider than the average letter: the date, the time and the amount get the width
    // of their longest text.
    const QueryRowsModel &rows = m_journal.rows();
    const QFontMetrics metrics = dbGridSpr->fontMetrics();
    for (const auto &[field, sample] : {std::pair{"datedoc", "00.00.0000"},
                                        {"dt_doc", "00:00:00"},
                                        {"summadoc", "0,000,000.00"}}) {
        const int column = rows.columnOf(QString::fromLatin1(field));
        // If "0,000,000.00" measures 80 pixels, the amount column becomes at least 96, or keeps a
        // wider width if it already has one.
        dbGridSpr->setColumnWidth(
            column, std::max(dbGridSpr->columnWidth(column),
                             metrics.horizontalAdvance(QString::fromLatin1(sample)) + 16));
    }
    // Parented to the grid, which deletes it.
    dbGridSpr->setItemDelegateForColumn(kStateColumn, new StateIconDelegate(m_journal, dbGridSpr));
    dbGridSpr->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's filter gives F5, Enter, Insert and Delete their commands.
    dbGridSpr->installEventFilter(this);
    layout->addWidget(dbGridSpr, 1);
    layout->addWidget(buildStatusLine());

    PopupMenu = named(new QMenu(this), "PopupMenu");
    // The menu calls the same handlers as the first three buttons, so the read-only block below
    // disables both.
    PopupMenu->addAction(orderIcon(OrderGlyph::AddRow), QStringLiteral("Новый"), this,
                         [this] { btnNewRecClick(); });
    PopupMenu->addAction(orderIcon(OrderGlyph::EditRow), QStringLiteral("Редактировать"), this,
                         [this] { btnEditRecClick(); });
    PopupMenu->addAction(orderIcon(OrderGlyph::DeleteRow), QStringLiteral("Удалить"), this,
                         [this] { btnDelRecClick(); });
    // pos arrives in viewport coordinates, hence the viewport's mapToGlobal.
    connect(dbGridSpr, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu->popup(dbGridSpr->viewport()->mapToGlobal(pos));
    });
    // Only a double click on a data cell opens the order: one on the titles or below the rows
    // reaches no cell.
    connect(dbGridSpr, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            btnEditRecClick();
    });

    connect(btnNewRec, &QToolButton::clicked, this, [this] { btnNewRecClick(); });
    connect(btnEditRec, &QToolButton::clicked, this, [this] { btnEditRecClick(); });
    connect(btnDelRec, &QToolButton::clicked, this, [this] { btnDelRecClick(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnDiapazon, &QToolButton::clicked, this, [this] { btnDiapazonClick(); });
    connect(btnSelectDoc, &QToolButton::clicked, this, [this] { btnSelectDocClick(); });
    // The period and kinds buttons stay disabled when the shell handed over no dialog for them;
    // their handlers check the same condition again.
    btnDiapazon->setEnabled(bool(m_dialogs.period));
    btnSelectDoc->setEnabled(bool(m_dialogs.kinds));
    connect(btnUpdateProvDoc, &QToolButton::clicked, this, [this] { btnUpdateProvDocClick(); });
    // A database open read-only: the commands that write are closed, and say why.
    if (const QString refusal = m_journal.writeRefusal(); !refusal.isEmpty()) {
        // Editing stays enabled. Each disabled control keeps its hint, with the refusal added on a
        // new line.
        for (QWidget *w : std::initializer_list<QWidget *>{btnNewRec, btnDelRec, btnUpdateProvDoc,
                                                           edScanKey, cbScanStage}) {
            w->setEnabled(false);
            w->setToolTip(w->toolTip() + QStringLiteral("\n(недоступно: ") + refusal
                          + QLatin1Char(')'));
        }
        // The menu action is matched by its text, so this string must stay equal to the label
        // added above.
        for (QAction *a : PopupMenu->actions())
            if (a->text() != QStringLiteral("Редактировать"))
                a->setEnabled(false);
    }
    // activated fires only on a user's choice, not on the setCurrentIndex above, so building the
    // window starts no search.
    connect(cbFieldsSearch, &QComboBox::activated, this,
            [this](int item) { cbFieldsSearchChange(item); });
    connect(FindStr, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Each change of text searches at once and stands on the row the journal returns.
        command([&] { standOn(m_journal.setSearchText(text)); });
    });
}

QSize TfrmGurnalG::sizeHint() const
{
    // Wide enough for the columns up to the comment, tall enough for a page of rows.
    QSize hint = ModuleWindow::sizeHint();
    // Twenty rows at the default height plus the header: 30-pixel rows and a 25-pixel header give
    // 625.
    const int rows = dbGridSpr->verticalHeader()->defaultSectionSize() * 20
                     + dbGridSpr->horizontalHeader()->sizeHint().height();
    int width = 0;
    // c + 1 < count leaves out the last column, which gets 30 average characters instead.
    for (int c = 0; c + 1 < dbGridSpr->model()->columnCount(); ++c)
        width += dbGridSpr->columnWidth(c);
    width += dbGridSpr->fontMetrics().averageCharWidth() * 30;
    hint.setWidth(std::max(hint.width(), width));
    // Replaces the grid's own height hint with the twenty-row height; the hint only grows.
    hint.setHeight(std::max(hint.height(), hint.height() - dbGridSpr->sizeHint().height() + rows));
    return hint;
}

// The previous value is restored rather than cleared, so an inner command does not clear the flag
// of an outer one.
void TfrmGurnalG::command(const std::function<void()> &handler)
{
    const bool wasBusy = m_busy;
    m_busy = true;
    guarded(*m_context.prompter, handler);
    m_busy = wasBusy;
}

void TfrmGurnalG::standOn(int row)
{
    // A negative row means there is nothing to stand on, so the selection is cleared rather than
    // left on a row that may no longer exist.
    if (row < 0) {
        dbGridSpr->setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentRow(dbGridSpr, row);
    dbGridSpr->scrollTo(dbGridSpr->currentIndex());
}

void TfrmGurnalG::RefreshWork()
{
    // The caption is set before the rows are read, so it is updated even if the read fails.
    setWindowTitle(m_journal.caption());
    command([this] { standOn(m_journal.RefreshWork()); });
}

void TfrmGurnalG::RefreshSpr()
{
    // The row is taken before the command; the lambda's reference to it is used only within this
    // call.
    const int row = currentRow(dbGridSpr);
    command([&] { standOn(m_journal.refreshKeepingPosition(row)); });
}

void TfrmGurnalG::btnNewRecClick()
{
    command([this] {
        // The new order opens in its own window; the journal re-reads its rows on its next
        // activation.
        if (m_journal.canCreate(currentRow(dbGridSpr)))
            TfrmDOCZakaz::CreateNewSakaz(m_context);
    });
}

void TfrmGurnalG::btnEditRecClick()
{
    command([this] {
        const qint64 id = m_journal.orderToEdit(currentRow(dbGridSpr));
        // An id of zero or less means there is no order to open.
        if (id > 0)
            TfrmDOCZakaz::OpenDocZakaz(m_context, id);
    });
}

void TfrmGurnalG::btnDelRecClick()
{
    using Outcome = OrderJournal::DeleteOutcome;
    const int row = currentRow(dbGridSpr);
    // With NotAsked as the start, no re-read follows unless deleteRow reports one of the three
    // outcomes below.
    Outcome outcome = Outcome::NotAsked;
    command([&] { outcome = m_journal.deleteRow(row); });
    // The rows are read again wherever the delete came to the database.
    if (outcome == Outcome::Deleted || outcome == Outcome::Failed || outcome == Outcome::NotFound)
        command([&] { standOn(m_journal.refreshKeepingPosition(row)); });
}

void TfrmGurnalG::btnJarlykClick(JobTicketPage page)
{
    command([&] {
        // The current order is chosen by the same rule as for editing; the preview goes to viewer.
        const qint64 id = m_journal.orderToEdit(currentRow(dbGridSpr));
        if (id > 0)
            printJobTickets(m_context, *m_context.prompter, viewer, id, page);
    });
}

void TfrmGurnalG::btnDiapazonClick()
{
    if (!m_dialogs.period)
        return;
    bool accepted = false;
    command([&] { accepted = m_dialogs.period(this, m_context.settings); });
    if (!accepted)
        return;
    // On OK the caption is rebuilt and the rows are re-read at the same row number, whereas the
    // kinds dialog rebuilds the statement through RefreshWork.
    setWindowTitle(m_journal.caption());
    RefreshSpr();
}

void TfrmGurnalG::btnSelectDocClick()
{
    if (!m_dialogs.kinds)
        return;
    bool accepted = false;
    command([&] { accepted = m_dialogs.kinds(this, m_context.settings); });
    if (accepted)
        RefreshWork();
}

void TfrmGurnalG::btnUpdateProvDocClick()
{
    // Taken before the update, so the re-read afterwards stands on the same row number.
    const int row = currentRow(dbGridSpr);
    command([&] {
        // The dialog is made on the first callback, once the total is known; the unique_ptr closes
        // it when the command ends.
        std::unique_ptr<QProgressDialog> progress;
        m_journal.updateSaleFlags([&](int step, int total) {
            if (!progress) {
                progress = std::make_unique<QProgressDialog>(
                    QStringLiteral("Обновление связей с документами реализации ТМЦ..."),
                    QStringLiteral("Прервать"), 0, total, this);
                progress->setWindowTitle(QStringLiteral("Журнал МОДУЛЯ"));
                // Modal to this window only, and shown only if the work runs longer than 300 ms.
                progress->setWindowModality(Qt::WindowModal);
                progress->setMinimumDuration(300);
            }
            progress->setValue(step);
            // processEvents lets the dialog paint and take the cancel click; because m_busy is
            // set, an activation handled here does not re-read the rows mid-update.
            QCoreApplication::processEvents();
            // Returning false once the user cancels tells updateSaleFlags to stop.
            return !progress->wasCanceled();
        });
    });
    // Written, stopped or failed: the rows are read again.
    command([&] { standOn(m_journal.refreshKeepingPosition(row)); });
}

void TfrmGurnalG::cbFieldsSearchChange(int item)
{
    command([&] { standOn(m_journal.setSearchField(item)); });
    // Focus goes back to the search field, so typing continues there.
    FindStr->setFocus();
}

void TfrmGurnalG::showEvent(QShowEvent *event)
{
    ModuleWindow::showEvent(event);
    // Focusing the grid on every show makes the key shortcuts work at once.
    dbGridSpr->setFocus();
}

bool TfrmGurnalG::event(QEvent *event)
{
    // The old frame's connections are dropped and the new parent is watched if it is a
    // QMdiSubWindow; as a QPointer, m_subWindow reads null once its frame is deleted.
    if (event->type() == QEvent::ParentChange) {
        // Inside the host the window is activated through its MDI frame.
        if (m_subWindow)
            disconnect(m_subWindow, nullptr, this, nullptr);
        m_subWindow = qobject_cast<QMdiSubWindow *>(parentWidget());
        if (m_subWindow)
            connect(m_subWindow, &QMdiSubWindow::aboutToActivate, this, [this] { activated(); });
    } else if (event->type() == QEvent::WindowActivate) {
        // The host's main window came to the front: only the active frame counts.
        if (!m_subWindow
            || (m_subWindow->mdiArea() && m_subWindow->mdiArea()->activeSubWindow() == m_subWindow))
            activated();
    }
    return ModuleWindow::event(event);
}

void TfrmGurnalG::activated()
{
    // The rows were just read when the window was built; every later activation reads them
    // again, unless a command of the window is under way.
    if (m_freshlyBuilt) {
        m_freshlyBuilt = false;
        return;
    }
    if (!m_busy) {
        // The stage lists are refilled before the rows are read again.
        fillStageChoosers();
        RefreshSpr();
    }
}

bool TfrmGurnalG::eventFilter(QObject *watched, QEvent *event)
{
    // Grid keys that have a command are consumed; every other key goes on to the base class.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == dbGridSpr) {
            switch (key) {
            case Qt::Key_F5:
                RefreshSpr();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                btnEditRecClick();
                return true;
            case Qt::Key_Insert:
                btnNewRecClick();
                return true;
            case Qt::Key_Delete:
                btnDelRecClick();
                return true;
            default:
                break;
            }
        } else if (watched == FindStr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            dbGridSpr->setFocus();
            return true;
        }
    }
    return ModuleWindow::eventFilter(watched, event);
}

} // namespace vorlan
