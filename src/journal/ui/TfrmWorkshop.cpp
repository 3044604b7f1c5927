/*
 * Shows the workshop's ticket scans of today or this week as a grid and as a row of per-stage
 * counts, and keeps both current. The constructor lays out the period bar, an empty figure row and
 * the grid, ties the timer, the period box, the refresh button and F5 to RefreshWork, and calls it
 * once. RefreshWork reads the scans for the chosen period through TicketScans, turns them into
 * rows for the grid's QueryRowsModel and hands the same list to countByStage, so figures and rows
 * come from one read. fillFigures rebuilds the figure widgets from scratch on each refresh, since
 * the set of stages can change between reads. OpenWorkshop raises an open window rather than
 * making a second one.
 */
#include "journal/ui/TfrmWorkshop.h"

#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "order/ui/TfrmDOCZakazIcons.h"
#include "platform/NumberFormat.h"
#include "platform/ui/WindowKit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

namespace {

QList<ColumnSpec> workshopColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ColumnSpec> c{
        ColumnSpec(QStringLiteral("numdoc"), QStringLiteral("Заказ"), 7),
        ColumnSpec(QStringLiteral("NameKA"), QStringLiteral("Заказчик"), 24),
        ColumnSpec(QStringLiteral("product"), QStringLiteral("Изделие"), 30),
        ColumnSpec(QStringLiteral("size"), QStringLiteral("Размер, мм"), 14),
        ColumnSpec(QStringLiteral("ticket"), QStringLiteral("Ярлык"), 10),
        ColumnSpec(QStringLiteral("stage"), QStringLiteral("Этап"), 12),
        ColumnSpec(QStringLiteral("dt_scan"), QStringLiteral("Время"), 17),
        ColumnSpec(QStringLiteral("UsName"), QStringLiteral("Пользователь"), 16),
    };
    // The order number and the size are right-aligned; the other columns keep the default
    // alignment.
    c[0].alignment = right;
    c[3].alignment = right;
    return c;
}

QString sizeText(double width, double height)
{
    return NumberFormat::formatNumber(width) + QStringLiteral(" × ")
           + NumberFormat::formatNumber(height);
}

} // namespace

TfrmWorkshop::TfrmWorkshop(ModuleContext &context, QWidget *parent)
    : ModuleWindow(parent)
    , m_context(context)
    , m_scans(*context.services)
    , m_rows(workshopColumns())
{
    setObjectName(QStringLiteral("frmWorkshop"));
    setWindowTitle(QStringLiteral("Цех: этапы заказов"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto *bar = new QHBoxLayout;
    cbPeriod = named(new QComboBox(this), "cbPeriod");
    cbPeriod->addItems({QStringLiteral("Сегодня"), QStringLiteral("Неделя")});
    btnRefresh = named(new QToolButton(this), "btnRefresh");
    btnRefresh->setIcon(orderIcon(OrderGlyph::Recalc));
    btnRefresh->setIconSize(QSize(22, 22));
    btnRefresh->setAutoRaise(true);
    btnRefresh->setToolTip(QStringLiteral("Обновить (F5)"));
    lblUpdated = named(new QLabel(this), "lblUpdated");
    auto *periodLabel = new QLabel(QStringLiteral("Период:"), this);
    periodLabel->setBuddy(cbPeriod);
    bar->addWidget(periodLabel);
    bar->addWidget(cbPeriod);
    bar->addWidget(btnRefresh);
    bar->addStretch();
    bar->addWidget(lblUpdated);
    layout->addLayout(bar);

    // Left empty here; fillFigures fills it on each refresh.
    m_figureRow = new QHBoxLayout;
    m_figureRow->setSpacing(8);
    layout->addLayout(m_figureRow);

    dbGridScan = named(new QTableView(this), "dbGridScan");
    setUpGrid(dbGridScan, &m_rows);
    layout->addWidget(dbGridScan, 1);

    tmRefresh = new QTimer(this);
    // kRefreshSeconds is in seconds and the interval in milliseconds: 30 gives 30000.
    tmRefresh->setInterval(kRefreshSeconds * 1000);
    connect(tmRefresh, &QTimer::timeout, this, [this] { RefreshWork(); });
    tmRefresh->start();
    connect(cbPeriod, &QComboBox::activated, this, [this] { RefreshWork(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshWork(); });
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts only while the focus is in this window or its children, so it does not reach other
    // MDI windows.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { RefreshWork(); });
    // The first read runs only once every widget RefreshWork and fillFigures touch exists.
    RefreshWork();
}

TfrmWorkshop::~TfrmWorkshop()
{
    // m_rows is a member and is destroyed before the base-class destructor deletes the child grid,
    // so the grid is detached from it first.
    dbGridScan->setModel(nullptr);
}

TfrmWorkshop *TfrmWorkshop::OpenWorkshop(ModuleContext &context)
{
    // Without the host, the services or the prompter there is no window: the constructor
    // dereferences the services and RefreshWork the prompter.
    if (!context.gApplication || !context.services || !context.prompter)
        return nullptr;
    HostApplication &app = *context.gApplication;
    // When the host already has such a window it is raised and then found again among the MDI
    // children; nullptr if none of them is a TfrmWorkshop.
    if (activateModuleWindow(app, QStringLiteral("TfrmWorkshop"))) {
        for (int i = 0; i < app.mdiChildCount(); ++i)
            if (auto *open = qobject_cast<TfrmWorkshop *>(app.mdiChild(i)))
                return open;
        return nullptr;
    }
    auto *window = new TfrmWorkshop(context);
    window->setTag(kModuleWindowTag);
    app.showMdiChild(window);
    return window;
}

void TfrmWorkshop::RefreshWork()
{
    guarded(*m_context.prompter, [this] {
        // The stages are reloaded on every refresh, before the scans are read and counted.
        m_scans.reloadStages();
        const ScanPeriod period
            = workshopPeriod(cbPeriod->currentIndex() == 1, QDate::currentDate());
        const QList<ScanRow> scans = m_scans.ticketsInPeriod(period.from, period.before);
        RowList rows;
        // ID leads the fields although no column is named for it, so each row carries its order's
        // id.
        rows.fields = QStringList{"ID",     "numdoc", "NameKA",  "product", "size",
                                  "ticket", "stage",  "dt_scan", "UsName"};
        for (const ScanRow &s : scans)
            rows.rows << QVariantList{s.orderId,
                                      s.orderNumber,
                                      s.customer,
                                      s.product,
                                      sizeText(s.width, s.height),
                                      s.key,
                                      s.stage,
                                      s.time.toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                                      s.user};
        // The current row is taken before setRows replaces the rows and mapped by rowAfterRefresh
        // into the new count; with no rows no row is made current.
        const int row = currentRow(dbGridScan);
        m_rows.setRows(std::move(rows));
        if (m_rows.rowCount() > 0)
            setCurrentRow(dbGridScan, rowAfterRefresh(row, m_rows.rowCount()));
        fillFigures(m_scans.countByStage(scans));
        lblUpdated->setText(QStringLiteral("Обновлено в ")
                            + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    });
}

void TfrmWorkshop::fillFigures(const QList<StageCount> &counts)
{
    // Each item's widget is a whole figure frame, so deleting it also deletes its number and
    // caption; the layout item is deleted separately.
    while (QLayoutItem *item = m_figureRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The labels in figures were deleted with their frames, so the list is emptied before it is
    // filled again.
    figures.clear();
    for (const StageCount &c : counts) {
        auto *box = new QFrame(this);
        box->setFrameShape(QFrame::StyledPanel);
        box->setObjectName(QStringLiteral("figure"));
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(10, 4, 10, 6);
        v->setSpacing(0);
        auto *number = new QLabel(QString::number(c.tickets), box);
        QFont big = number->font();
        // The count is drawn at three times the label's point size, in bold.
        big.setPointSizeF(big.pointSizeF() * 3);
        big.setBold(true);
        number->setFont(big);
        number->setAlignment(Qt::AlignCenter);
        // Each count label is named figure_ followed by its stage.
        number->setObjectName(QStringLiteral("figure_") + c.stage);
        auto *caption = new QLabel(c.stage, box);
        caption->setAlignment(Qt::AlignCenter);
        v->addWidget(number);
        v->addWidget(caption);
        // Stretch 1 on every frame gives each stage an equal share of the row.
        m_figureRow->addWidget(box, 1);
        figures << number;
    }
}

QSize TfrmWorkshop::sizeHint() const
{
    int width = 0;
    // The width asked for is the sum of the grid's column widths plus 40, never less than the base
    // hint; the height is at least 600.
    for (int c = 0; c < m_rows.columnCount(); ++c)
        width += dbGridScan->columnWidth(c);
    return {std::max(ModuleWindow::sizeHint().width(), width + 40),
            std::max(ModuleWindow::sizeHint().height(), 600)};
}

} // namespace vorlan
