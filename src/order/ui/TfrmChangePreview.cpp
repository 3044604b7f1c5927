/*
 * Shows, in a modal dialog, how a catalogue change would alter the open orders: a three-level tree
 * of orders, their lines and each line's changed materials, with before and after prices, sums and
 * differences, and check boxes to choose orders for recalculation. The static entry points
 * showForProduct and saveChange build a ProductChangePreview core, run its work under
 * withProgress, and open the dialog on the resulting ChangePreview. In Pending mode the dialog
 * only records a ChangeDecision, which saveChange's callback hands back to the core. The
 * constructor calls fill, which rebuilds the tree from m_preview through orderItem and then
 * updateTotals; check box changes reach updateTotals through itemChanged.
 */
#include "order/ui/TfrmChangePreview.h"

#include "context/ModuleContext.h"
#include "platform/NumberFormat.h"
#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace vorlan {

using namespace ui;

namespace {

// Column order of the tree. ColumnCount sizes the tree and bounds the per-column loops, and
// setFigures relies on each "after" column directly following its "before" column (ColPriceBefore
// + 1, ColSumBefore + 1).
enum Column {
    ColName,
    ColState,
    ColMaterials,
    ColPriceBefore,
    ColPriceAfter,
    ColSumBefore,
    ColSumAfter,
    ColDifference,
    ColNote,
    ColumnCount
};

// Item data role that holds an order's ID on its top-level item; it is read back only from
// ColName, by chosenOrders and setChosen.
constexpr int kOrderIdRole = Qt::UserRole + 1;
// Foreground for positive differences, for line states other than Recalculated, and for the notes
// of orders that cannot be applied.
const QColor kUp(0xa0, 0x20, 0x20);
// Foreground for negative differences only.
const QColor kDown(0x1e, 0x6e, 0x2a);
// Dimmed foreground for material rows and for orders that a recalculation would not change.
const QColor kQuiet(0x70, 0x70, 0x70);

QString money(double value)
{
    return OrderEditor::formatTotal(value);
}

QString quantity(double value)
{
    return NumberFormat::formatNumber(RoundTo(value, -4));
}

// Writes a before/after pair into two adjacent columns. The "after" cell is bolded only when the
// difference, rounded with RoundTo to -2, is not zero, so a difference that rounds away leaves the
// cell plain.
void setFigures(QTreeWidgetItem *item, int firstColumn, double before, double after)
{
    item->setText(firstColumn, money(before));
    item->setText(firstColumn + 1, money(after));
    if (RoundTo(after - before, -2) != 0) {
        QFont bold = item->font(firstColumn + 1);
        bold.setBold(true);
        item->setFont(firstColumn + 1, bold);
    }
}

// Rounds the same way as setFigures. The cell is coloured only for a non-zero result: kUp for a
// rise, kDown for a fall. A zero difference keeps the default colour.
void setDifference(QTreeWidgetItem *item, double before, double after)
{
    const double d = RoundTo(after - before, -2);
    item->setText(ColDifference, signedTotal(d));
    if (d != 0)
        item->setForeground(ColDifference, d > 0 ? kUp : kDown);
}

// Right-aligns every column from ColPriceBefore through ColDifference. ColName, ColState,
// ColMaterials and ColNote keep their default alignment.
void alignFigures(QTreeWidgetItem *item)
{
    for (int c = ColPriceBefore; c <= ColDifference; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

// Text for the state column of a material row. Unchanged falls through to the text after the
// switch, although orderItem never creates rows for unchanged materials.
QString materialMark(MaterialChange::Kind kind)
{
    switch (kind) {
    case MaterialChange::Added:
        return QStringLiteral("добавлен");
    case MaterialChange::Removed:
        return QStringLiteral("удален");
    case MaterialChange::Changed:
        return QStringLiteral("изменен");
    case MaterialChange::Unchanged:
        break;
    }
    return QStringLiteral("без изменений");
}

// Feeds a core's progress to a progress dialog over the owner while `work` runs; the dialog's
// "Отмена" stops the work. `work` may hide the dialog while it asks something.
void withProgress(ProductChangePreview &core, QWidget *owner, const QString &text,
                  const std::function<void(QProgressDialog &)> &work)
{
    // The range starts at 0..1; the progress handler sets the real maximum on each report.
    QProgressDialog progress(text, QStringLiteral("Отмена"), 0, 1, owner);
    progress.setWindowTitle(QStringLiteral("Влияние на открытые заказы"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only once the work looks like it will take more than 300 ms, so quick
    // computations never flash a window.
    progress.setMinimumDuration(300);
    // The dialog is neither closed nor reset on reaching the maximum. saveChange reuses the same
    // dialog for a second phase, relabelling it and setting its value back to 0.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Called by the core with done and total. processEvents keeps the dialog painted and its
    // Отмена button live, and the false returned after a cancel tells the core to stop. max(total,
    // 1) keeps the range from collapsing to 0..0 when the core reports zero items.
    core.setProgressHandler([&progress](int done, int total) {
        progress.setMaximum(std::max(total, 1));
        progress.setValue(done);
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    work(progress);
    // The handler captures the local dialog by reference, so it is cleared here before the dialog
    // goes out of scope.
    core.setProgressHandler({});
}

} // namespace

// Builds the dialog around its own copy of the preview. The button row depends on mode; in both
// modes m_btnRecalc is the button whose enabled state updateTotals controls.
TfrmChangePreview::TfrmChangePreview(ModuleContext &context, ChangePreview preview, Mode mode,
                                     QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_preview(std::move(preview))
    , m_mode(mode)
{
    setObjectName(QStringLiteral("frmChangePreview"));
    auto *layout = new QVBoxLayout(this);

    auto *head = new QLabel(this);
    head->setObjectName(QStringLiteral("lbScope"));
    QFont big = head->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.15);
    head->setFont(big);
    // A positive productId means the scope is a product; otherwise the scope is a condition value.
    head->setText((m_preview.scope.productId > 0 ? QStringLiteral("Изделие: ")
                                                 : QStringLiteral("Значение условия: "))
                  + m_preview.scopeName);
    layout->addWidget(head);
    if (mode == Mode::Pending) {
        auto *pending = new QLabel(
            QStringLiteral("Изменение еще не сохранено. Так изменятся открытые заказы, если их "
                           "пересчитать после сохранения:"),
            this);
        pending->setObjectName(QStringLiteral("lbPending"));
        pending->setStyleSheet(QStringLiteral("color: #a02020;"));
        layout->addWidget(pending);
    }
    m_lbSummary = new QLabel(this);
    m_lbSummary->setObjectName(QStringLiteral("lbSummary"));
    layout->addWidget(m_lbSummary);

    m_tree = named(new QTreeWidget(this), "tvOrders");
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderLabels({QStringLiteral("Заказ / изделие / материал"),
                             QStringLiteral("Состояние"), QStringLiteral("Материалы"),
                             QStringLiteral("Цена было"), QStringLiteral("Цена стало"),
                             QStringLiteral("Сумма было"), QStringLiteral("Сумма стало"),
                             QStringLiteral("Разница"), QStringLiteral("Примечание")});
    m_tree->setAlternatingRowColors(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->setDefaultAlignment(Qt::AlignCenter);
    layout->addWidget(m_tree, 1);

    auto *chooseBar = new QHBoxLayout;
    auto *all = button("btnCheckAll", QStringLiteral("Выбрать все"));
    auto *none = button("btnCheckNone", QStringLiteral("Снять выбор"));
    m_lbChosen = new QLabel(this);
    m_lbChosen->setObjectName(QStringLiteral("lbChosen"));
    chooseBar->addWidget(all);
    chooseBar->addWidget(none);
    chooseBar->addSpacing(12);
    chooseBar->addWidget(m_lbChosen, 1);
    layout->addLayout(chooseBar);

    auto *bottom = new QHBoxLayout;
    auto *note = new QLabel(
        QStringLiteral("Расчет выполнен без записи в базу. Строки, измененные вручную, и заказы с "
                       "отключенным расчетом не пересчитываются."),
        this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #707070;"));
    bottom->addWidget(note, 1);
    // Browse mode recalculates right here in the dialog. Pending mode only records a decision and
    // accepts, leaving the saving to saveChange.
    if (mode == Mode::Browse) {
        m_btnRecalc = button("btnRecalc", QStringLiteral("Пересчитать выбранные"));
        auto *close = button("btnCancel", QStringLiteral("Закрыть"));
        bottom->addWidget(m_btnRecalc);
        bottom->addWidget(close);
        connect(m_btnRecalc, &QPushButton::clicked, this, [this] { btnRecalcClick(); });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        auto *save = button("btnSave", QStringLiteral("Сохранить"));
        m_btnRecalc = button("btnSaveRecalc", QStringLiteral("Сохранить и пересчитать выбранные"));
        auto *cancel = button("btnCancel", QStringLiteral("Не сохранять"));
        bottom->addWidget(save);
        bottom->addWidget(m_btnRecalc);
        bottom->addWidget(cancel);
        connect(save, &QPushButton::clicked, this, [this] { btnSaveClick(); });
        connect(m_btnRecalc, &QPushButton::clicked, this, [this] { btnSaveRecalcClick(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    layout->addLayout(bottom);

    // Both buttons walk the preview's orders. setChosen skips orders without a check box, and each
    // check state it changes fires itemChanged, so the totals follow.
    connect(all, &QPushButton::clicked, this, [this] {
        for (const OrderPreview &o : m_preview.orders)
            setChosen(o.orderId, true);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (const OrderPreview &o : m_preview.orders)
            setChosen(o.orderId, false);
    });
    // Check boxes live in ColName, so only changes there recount. fill blocks the tree's signals
    // while it builds, so this runs only for the user's clicks and setChosen.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int column) {
        if (column == ColName)
            updateTotals();
    });

    // The tree is filled before sizing, so the column widths set in fill already reflect the real
    // rows.
    fill();
    // Wide enough for every figure of a line at the desk's 1280 × 800, within smaller screens.
    const QRect screen = this->screen()->availableGeometry();
    // Example: an available area of 1280 × 800 gives min(1100, 1200) = 1100 by min(420, 500) =
    // 420; one of 1024 × 768 gives 944 by 420.
    m_tree->setMinimumSize(std::min(1100, screen.width() - 80),
                           std::min(420, screen.height() - 300));
    placeDialog(this, QStringLiteral("Влияние изменения на открытые заказы"));
}

QPushButton *TfrmChangePreview::button(const char *name, const QString &text)
{
    auto *b = named(new QPushButton(text, this), name);
    // With autoDefault off, a button that takes focus does not become the dialog's default.
    b->setAutoDefault(false);
    return b;
}

// Adds one top-level item for the order, with its lines as children and each line's changed
// materials as grandchildren, and returns the order's item.
QTreeWidgetItem *TfrmChangePreview::orderItem(const OrderPreview &o)
{
    auto *item = new QTreeWidgetItem(m_tree);
    item->setText(ColName,
                  QStringLiteral("Заказ № %1 от %2 — %3")
                      .arg(o.numDoc)
                      .arg(o.date.date().toString(QStringLiteral("dd.MM.yyyy")), o.kontra));
    // The ID is kept on the item so that chosenOrders and setChosen can find the order without
    // indexing m_preview.
    item->setData(ColName, kOrderIdRole, o.orderId);
    QFont bold = item->font(ColName);
    bold.setBold(true);
    item->setFont(ColName, bold);
    item->setText(ColState, orderStateText(o.state));
    setFigures(item, ColSumBefore, o.totalBefore, o.totalAfter);
    setDifference(item, o.totalBefore, o.totalAfter);
    alignFigures(item);
    // Notes are joined with "; ". The "nothing changes" note appears only when no other note
    // applies and the order's figures do not change.
    QStringList notes;
    if (!o.blocked.isEmpty())
        notes << o.blocked;
    if (o.calculationOff)
        notes << QStringLiteral("расчет материалов и цены в заказе отключен");
    if (o.otherLinesChanged > 0)
        notes << QStringLiteral("изменятся и другие строки заказа: %1").arg(o.otherLinesChanged);
    if (notes.isEmpty() && !o.changed())
        notes << QStringLiteral("пересчет ничего не изменит");
    item->setText(ColNote, notes.join(QStringLiteral("; ")));
    // Only orders the core can apply get a check box. The others still get a check state, but
    // chosenOrders and setChosen skip items without ItemIsUserCheckable, so such orders can never
    // be chosen.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (o.canApply())
        flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    // The initial checks follow the orders the preview proposes.
    item->setCheckState(ColName, m_preview.proposedOrders().contains(o.orderId) ? Qt::Checked
                                                                                : Qt::Unchecked);
    if (!o.canApply())
        item->setForeground(ColNote, kUp);

    for (const LinePreview &l : o.lines) {
        auto *line = new QTreeWidgetItem(item);
        line->setText(
            ColName, QStringLiteral("%1  %2 × %3, %4 шт")
                         .arg(l.name, quantity(l.width), quantity(l.height), quantity(l.quantity)));
        line->setText(ColState, lineStatusText(l.status));
        line->setText(ColMaterials, materialsSummary(l));
        setFigures(line, ColPriceBefore, l.priceBefore, l.priceAfter);
        setFigures(line, ColSumBefore, l.sumBefore, l.sumAfter);
        setDifference(line, l.sumBefore, l.sumAfter);
        alignFigures(line);
        // A line's note is shown for every status except Recalculated and CalculationOff. Any
        // status other than Recalculated also marks the line's state cell.
        if (l.status != LinePreview::Recalculated && l.status != LinePreview::CalculationOff)
            line->setText(ColNote, l.note);
        if (l.status != LinePreview::Recalculated)
            line->setForeground(ColState, kUp);
        for (const MaterialChange &m : l.materials) {
            // Unchanged materials get no row, so the grandchildren list only additions, removals
            // and changes.
            if (m.kind == MaterialChange::Unchanged)
                continue;
            auto *mat = new QTreeWidgetItem(line);
            mat->setText(ColName, m.name);
            mat->setText(ColState, materialMark(m.kind));
            mat->setText(ColMaterials,
                         QStringLiteral("%1 → %2 %3")
                             .arg(quantity(m.kolvoBefore), quantity(m.kolvoAfter), m.unit));
            setFigures(mat, ColPriceBefore, m.priceBefore, m.priceAfter);
            setFigures(mat, ColSumBefore, m.summaBefore, m.summaAfter);
            setDifference(mat, m.summaBefore, m.summaAfter);
            alignFigures(mat);
            // Material rows are dimmed in every column except the difference, which keeps the
            // colour setDifference gave it.
            for (int c = 0; c < ColumnCount; ++c) {
                if (c != ColDifference)
                    mat->setForeground(c, kQuiet);
            }
        }
    }
    // An order whose figures will not change is dimmed except for its note, which may carry a
    // reason in kUp.
    if (!o.changed()) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (c != ColNote)
                item->setForeground(c, kQuiet);
        }
    }
    return item;
}

// Rebuilds the whole tree from m_preview. It runs at construction and again after a recalculation
// replaces the preview.
void TfrmChangePreview::fill()
{
    // Blocks itemChanged while the items receive their check states; updateTotals runs once at the
    // end instead.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    int changed = 0;
    for (const OrderPreview &o : m_preview.orders) {
        orderItem(o);
        changed += o.changed() ? 1 : 0;
    }
    // A few orders show down to their materials; many, down to their lines.
    if (m_preview.orders.size() <= 8)
        m_tree->expandAll();
    else
        m_tree->expandToDepth(0);
    m_lbSummary->setText(
        m_preview.orders.isEmpty()
            ? QStringLiteral("Открытых заказов (\"Проект\", \"В работе\") с этими строками нет.")
            : QStringLiteral("Открытых заказов (\"Проект\", \"В работе\"): %1, изменятся при "
                             "пересчете: %2.")
                  .arg(m_preview.orders.size())
                  .arg(changed));
    // Columns before ColNote fit their contents, then the name and materials columns are capped at
    // 400 and 200 pixels. The note column stretches as the last section.
    for (int c = 0; c < ColNote; ++c)
        m_tree->resizeColumnToContents(c);
    m_tree->setColumnWidth(ColName, std::min(m_tree->columnWidth(ColName), 400));
    m_tree->setColumnWidth(ColMaterials, std::min(m_tree->columnWidth(ColMaterials), 200));
    updateTotals();
}

// Sums the before and after totals of the chosen orders for the label under the tree. Example:
// chosen orders of 1000 → 1100 and 500 → 450 give 1500 → 1550, shown with a signed difference of
// 50.
void TfrmChangePreview::updateTotals()
{
    double before = 0, after = 0;
    const QList<qint64> chosen = chosenOrders();
    for (const OrderPreview &o : m_preview.orders) {
        if (chosen.contains(o.orderId)) {
            before += o.totalBefore;
            after += o.totalAfter;
        }
    }
    m_lbChosen->setText(chosen.isEmpty()
                            ? QStringLiteral("Заказы для пересчета не выбраны.")
                            : QStringLiteral("Выбрано заказов: %1; сумма %2 → %3 руб "
                                             "(%4)")
                                  .arg(chosen.size())
                                  .arg(money(before), money(after), signedTotal(after - before)));
    // In Pending mode the save-and-recalculate button stays enabled even with nothing chosen. In
    // Browse mode, recalculation needs at least one chosen order.
    if (m_btnRecalc)
        m_btnRecalc->setEnabled(m_mode == Mode::Pending || !chosen.isEmpty());
}

// Reads the top-level items in tree order. Only checkable, checked items count, and their IDs come
// from kOrderIdRole.
QList<qint64> TfrmChangePreview::chosenOrders() const
{
    QList<qint64> ids;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_tree->topLevelItem(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(ColName) == Qt::Checked)
            ids << item->data(ColName, kOrderIdRole).toLongLong();
    }
    return ids;
}

// Sets the check of every checkable top-level item carrying this ID. An unknown or non-applicable
// ID changes nothing.
void TfrmChangePreview::setChosen(qint64 orderId, bool chosen)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_tree->topLevelItem(i);
        if (item->data(ColName, kOrderIdRole).toLongLong() == orderId
            && (item->flags() & Qt::ItemIsUserCheckable))
            item->setCheckState(ColName, chosen ? Qt::Checked : Qt::Unchecked);
    }
}

// Confirms with the count of chosen orders, then has the core apply the recalculation to them. It
// then recomputes the preview for the same scope, refills the tree from it, offers the sale
// document refresh and shows the report. A cancelled recompute leaves the tree as it was.
void TfrmChangePreview::btnRecalcClick()
{
    const QList<qint64> chosen = chosenOrders();
    Prompter &prompter = *m_context.prompter;
    if (chosen.isEmpty()
        || !prompter.confirm(QStringLiteral("Пересчитать выбранные заказы (%1)?\rМатериалы и цены "
                                            "их строк будут рассчитаны заново.")
                                 .arg(chosen.size())))
        return;
    guarded(prompter, [&] {
        // One core per click; both phases run on it, each under its own progress dialog.
        ProductChangePreview core(*m_context.services, OrderSettings::fromContext(m_context));
        ApplyReport report;
        withProgress(core, this, QStringLiteral("Пересчет заказов..."),
                     [&](QProgressDialog &) { report = core.apply(m_preview.scope, chosen); });
        ChangePreview again;
        withProgress(core, this, QStringLiteral("Расчет заказов..."),
                     [&](QProgressDialog &) { again = core.compute(m_preview.scope); });
        if (!again.cancelled) {
            m_preview = again;
            fill();
        }
        // The report is passed by pointer, and its text is shown only after this call returns.
        offerSaleRefresh(core, prompter, &report);
        prompter.info(report.text());
    });
}

// Lists the affected orders by document number, or by ID where the number is not positive. On
// confirmation, the core refreshes their sale documents through the same report.
void TfrmChangePreview::offerSaleRefresh(ProductChangePreview &core, Prompter &prompter,
                                         ApplyReport *report)
{
    // Sale documents written from the old lines no longer agree with their orders.
    const QList<qint64> outOfDate = report->saleOutOfDate();
    if (outOfDate.isEmpty())
        return;
    QStringList numbers;
    for (const OrderApplyResult &o : std::as_const(report->orders))
        if (outOfDate.contains(o.orderId))
            numbers << QString::number(o.numDoc > 0 ? o.numDoc : o.orderId);
    if (prompter.confirm(QStringLiteral("Документы расхода заказов № %1 записаны по прежним "
                                        "ценам.\rОбновить их?")
                             .arg(numbers.join(QStringLiteral(", ")))))
        core.refreshSaleDocuments(report);
}

void TfrmChangePreview::btnSaveClick()
{
    // Save the change without recalculating any order.
    m_decision = ChangeDecision{true, {}};
    accept();
}

void TfrmChangePreview::btnSaveRecalcClick()
{
    // Save and recalculate the orders checked now; the list is read before accept closes the
    // dialog.
    m_decision = ChangeDecision{true, chosenOrders()};
    accept();
}

// A cancelled computation returns silently. A product without open orders gets a message instead
// of an empty dialog.
void TfrmChangePreview::showForProduct(ModuleContext &context, QWidget *owner, qint64 productId)
{
    Prompter &prompter = *context.prompter;
    guarded(prompter, [&] {
        ProductChangePreview core(*context.services, OrderSettings::fromContext(context));
        ChangePreview preview;
        withProgress(
            core, owner, QStringLiteral("Расчет открытых заказов..."),
            [&](QProgressDialog &) { preview = core.compute(PreviewScope::product(productId)); });
        if (preview.cancelled)
            return;
        if (preview.orders.isEmpty()) {
            prompter.info(QStringLiteral("Открытых заказов с этим изделием нет."));
            return;
        }
        // Browse mode: the dialog does its own recalculation, so nothing is read back after exec.
        TfrmChangePreview dialog(context, preview, Mode::Browse, owner);
        dialog.exec();
    });
}

bool TfrmChangePreview::saveChange(ModuleContext &context, QWidget *owner,
                                   const PreviewScope &scope, const std::function<bool()> &write)
{
    // Runs core.saveWithPreview under one progress dialog. When the core needs the user's
    // decision, it calls back with the preview; the callback opens a Pending dialog and returns
    // its ChangeDecision, or a default one if the dialog is not accepted. The return value is
    // whatever saveWithPreview returned.
    ProductChangePreview core(*context.services, OrderSettings::fromContext(context));
    ApplyReport applied;
    bool saved = false;
    withProgress(core, owner, QStringLiteral("Расчет открытых заказов..."),
                 [&](QProgressDialog &progress) {
                     saved = core.saveWithPreview(
                         scope, write,
                         [&](const ChangePreview &preview) {
                             // The orders are worked out: the question comes without the bar.
                             progress.reset();
                             progress.hide();
                             TfrmChangePreview dialog(context, preview, Mode::Pending, owner);
                             if (dialog.exec() != QDialog::Accepted)
                                 return ChangeDecision{};
                             // On acceptance, the same progress dialog carries on for the
                             // recalculation phase, relabelled and back at 0, which turning off
                             // autoReset allows.
                             progress.setLabelText(QStringLiteral("Пересчет заказов..."));
                             progress.setValue(0);
                             return dialog.decision();
                         },
                         &applied);
                 });
    // Only when orders were recalculated. The sale refresh offer runs under guarded before the
    // report text is shown.
    if (!applied.orders.isEmpty()) {
        guarded(*context.prompter, [&] { offerSaleRefresh(core, *context.prompter, &applied); });
        context.prompter->info(applied.text());
    }
    return saved;
}

} // namespace vorlan
