/*
 * A catalogue list window that shows the rows of one catalogue kind through ProductCatalogue in a
 * QueryRowsModel grid. Its toolbar, context menu, double click and keys all lead to the same new,
 * edit, delete and copy handlers. Products go to a modal TfrmEditIzd dialog; other kinds go to the
 * scheme editor through the module's link. OpenSpr creates the model that RefreshSpr and the
 * handlers read, so it must be called first.
 */
#include "products/ui/TfrmSprG.h"

#include "context/ModuleContext.h"
#include "platform/QueryRowsModel.h"
#include "platform/ui/WindowKit.h"
#include "products/ui/ProductWindows.h"
#include "products/ui/TfrmEditIzd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

// The catalogue takes the context's services and prompter by dereference, so both must be set
// before the window is built.
TfrmSprG::TfrmSprG(ModuleContext &context, QWidget *parent)
    : ModuleWindow(parent)
    , m_context(context)
    , m_catalogue(*context.services, *context.prompter)
{
    setObjectName(QStringLiteral("frmSprG"));
    setWindowTitle(QStringLiteral("Справочник"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_btnNewRec = toolButton("btnNewRec", QStringLiteral("Новый"), QStringLiteral("Новая запись"));
    m_btnEditRec = toolButton("btnEditRec", QStringLiteral("Редактировать"),
                              QStringLiteral("Редактировать запись"));
    m_btnDelRec
        = toolButton("btnDelRec", QStringLiteral("Удалить"), QStringLiteral("Удалить запись"));
    m_btnCopyWork = toolButton("btnCopyWork", QStringLiteral("Копировать"),
                               QStringLiteral("Копировать элемент"));
    m_btnRefresh = toolButton("btnRefresh", QStringLiteral("Обновить"), QStringLiteral("Обновить"));
    for (QToolButton *b : {m_btnNewRec, m_btnEditRec, m_btnDelRec, m_btnCopyWork, m_btnRefresh})
        bar->addWidget(b);
    bar->addStretch();
    layout->addLayout(bar);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbGridSpr"));
    // Key presses in the grid go through eventFilter, where Enter edits and Delete removes the
    // current row.
    m_grid->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid);

    m_popup = new QMenu(this);
    m_popup->addAction(QStringLiteral("Новый"), this, [this] { btnNewRecClick(); });
    m_popup->addAction(QStringLiteral("Редактировать"), this, [this] { btnEditRecClick(); });
    m_popup->addAction(QStringLiteral("Удалить"), this, [this] { btnDelRecClick(); });
    // The request gives the point in viewport coordinates, so it is mapped to global coordinates
    // before the menu pops up.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_grid->viewport()->mapToGlobal(pos)); });
    // A double click on a cell edits; one on the title row reaches no cell.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            btnEditRecClick();
    });
    connect(m_btnNewRec, &QToolButton::clicked, this, [this] { btnNewRecClick(); });
    connect(m_btnEditRec, &QToolButton::clicked, this, [this] { btnEditRecClick(); });
    connect(m_btnDelRec, &QToolButton::clicked, this, [this] { btnDelRecClick(); });
    connect(m_btnCopyWork, &QToolButton::clicked, this, [this] { btnCopyWorkClick(); });
    connect(m_btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
    resize(760, 460);
}

QSize TfrmSprG::sizeHint() const
{
    // Wide enough for every column of the list, tall enough for a page of rows; the host fits
    // the window into its area.
    QSize hint = ModuleWindow::sizeHint();
    const QMargins margins = layout()->contentsMargins();
    // A page is 20 default row heights plus the header, e.g. 20 × 30 px + 25 px = 625 px.
    const int rows = m_grid->verticalHeader()->defaultSectionSize() * 20
                     + m_grid->horizontalHeader()->sizeHint().height();
    hint.setWidth(std::max(hint.width(), columnsWidth(m_grid) + margins.left() + margins.right()));
    // The grid's own hint is swapped for the page height while the toolbar's share is kept, and
    // the result never drops below the base hint.
    hint.setHeight(std::max(hint.height(), hint.height() - m_grid->sizeHint().height() + rows));
    return hint;
}

QToolButton *TfrmSprG::toolButton(const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

void TfrmSprG::OpenSpr(int kind)
{
    m_catalogue.OpenSpr(kind);
    setProperty("catalogueKind", kind);
    setWindowTitle(m_catalogue.caption());
    // Each call replaces the previous model; the new one is parented to the window.
    delete m_model;
    m_model = new QueryRowsModel(m_catalogue.columns(), this);
    setUpGrid(m_grid, m_model);
    // The columns are refitted after every reset, so after each load or refresh.
    connect(m_model, &QAbstractItemModel::modelReset, m_grid,
            [this] { fitColumnsToContents(m_grid); });
    m_btnCopyWork->setVisible(m_catalogue.canCopy());
    guarded(*m_context.prompter, [this] { m_model->setRows(m_catalogue.load()); });
    setCurrentRow(m_grid, 0);
}

void TfrmSprG::RefreshSpr()
{
    // The row is remembered before the reload, and rowAfterRefresh fits it to the new row count.
    const int row = currentRow(m_grid);
    guarded(*m_context.prompter, [this] { m_model->setRows(m_catalogue.load()); });
    setCurrentRow(m_grid, rowAfterRefresh(row, m_model->rowCount()));
}

bool TfrmSprG::editProduct(qint64 id)
{
    // The dialog lives only for this call; ok stays false unless exec returns Accepted.
    TfrmEditIzd editor(m_context, this);
    bool ok = false;
    guarded(*m_context.prompter, [&] {
        editor.LoadProduct(id);
        ok = editor.exec() == QDialog::Accepted;
    });
    return ok;
}

void TfrmSprG::openScheme(qint64 id)
{
    // If the module set no openScheme link, nothing opens.
    if (const auto &open = productWindowLinks().openScheme)
        open(m_context, this, id);
}

void TfrmSprG::btnNewRecClick()
{
    // An id of -1 opens the editor for a new record, and the list is reread whatever the editor
    // did.
    if (SprKind() == KindProducts)
        editProduct(-1);
    else
        openScheme(-1);
    RefreshSpr();
}

void TfrmSprG::btnEditRecClick()
{
    const int row = currentRow(m_grid);
    // With no current row there is nothing to edit.
    if (row < 0)
        return;
    const qint64 id = m_model->rows().id(row);
    if (SprKind() == KindProducts) {
        // Products are reread only when the editor closed with OK.
        if (editProduct(id))
            RefreshSpr();
        return;
    }
    // The scheme editor may have saved the scheme, or saved it as a new one: the list is read
    // again whatever it did.
    openScheme(id);
    RefreshSpr();
}

void TfrmSprG::btnDelRecClick()
{
    const int row = currentRow(m_grid);
    if (row < 0)
        return;
    const RowList &rows = m_model->rows();
    // Products spell the name column "Name" and other kinds "name"; the name is passed to
    // DeleteElement along with the id.
    const QString nameField
        = SprKind() == KindProducts ? QStringLiteral("Name") : QStringLiteral("name");
    bool deleted = false;
    guarded(*m_context.prompter,
            [&] { deleted = m_catalogue.DeleteElement(rows.id(row), rows.text(row, nameField)); });
    // The list is reread only when DeleteElement reports a deletion.
    if (deleted)
        RefreshSpr();
}

void TfrmSprG::btnCopyWorkClick()
{
    const int row = currentRow(m_grid);
    // canCopy is checked again here because this handler is public and can be called even while
    // the button is hidden.
    if (row < 0 || !m_catalogue.canCopy())
        return;
    const qint64 id = m_model->rows().id(row);
    guarded(*m_context.prompter, [&] { m_catalogue.CopyElement(id); });
    RefreshSpr();
}

bool TfrmSprG::eventFilter(QObject *watched, QEvent *event)
{
    // Return and the keypad Enter both edit, and Delete removes the row. Returning true keeps the
    // view from also handling these keys; other events go on to the base filter.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnEditRecClick();
            return true;
        }
        if (key == Qt::Key_Delete) {
            btnDelRecClick();
            return true;
        }
    }
    return ModuleWindow::eventFilter(watched, event);
}

} // namespace vorlan
