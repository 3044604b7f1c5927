// The journal's workshop bar: the scan box for job tickets, the stage a scan records, the
// filter by stage, and the status line that tells what a scan did.

#include "journal/ui/TfrmGurnalG.h"

#include "context/ModuleContext.h"
#include "platform/ui/WindowKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace vorlan {

using namespace ui;

namespace {
// The first entry of the scan-stage box; choosing it passes an empty stage to scanTicket.
const QString kNextStage = QStringLiteral("следующий этап");
// The first entry of the filter box; choosing it passes an empty stage, which clears the journal's
// stage filter.
const QString kAllStages = QStringLiteral("все этапы");
} // namespace

// The stage boxes are filled before any signal is connected, and the filter listens to activated,
// which Qt emits only for the user's own choice, so refilling the box never re-filters the
// journal.
QLayout *TfrmGurnalG::buildScanBar()
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    edScanKey = named(new QLineEdit(this), "edScanKey");
    edScanKey->setPlaceholderText(QStringLiteral("Z1042-2"));
    edScanKey->setToolTip(QStringLiteral("Отсканируйте ярлык изделия (или введите его ключ и "
                                         "нажмите Enter)"));
    // Wide enough for sixteen digits of the current font.
    edScanKey->setMinimumWidth(edScanKey->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
    edScanKey->setMaxLength(40);
    cbScanStage = named(new QComboBox(this), "cbScanStage");
    cbScanStage->setToolTip(QStringLiteral("Этап, который отмечает сканирование"));
    cbStageFilter = named(new QComboBox(this), "cbStageFilter");
    cbStageFilter->setToolTip(QStringLiteral("Заказы, у которых есть изделие на этом этапе"));
    cbScanStage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbStageFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fillStageChoosers();

    auto *scanLabel = new QLabel(QStringLiteral("Ярлык:"), this);
    scanLabel->setBuddy(edScanKey);
    auto *stageLabel = new QLabel(QStringLiteral("Этап:"), this);
    stageLabel->setBuddy(cbScanStage);
    auto *filterLabel = new QLabel(QStringLiteral("Отбор по этапу:"), this);
    filterLabel->setBuddy(cbStageFilter);
    bar->addWidget(scanLabel);
    bar->addWidget(edScanKey);
    bar->addWidget(stageLabel);
    bar->addWidget(cbScanStage);
    // The stretch keeps the scan controls on the left and pushes the filter to the right edge.
    bar->addStretch();
    bar->addWidget(filterLabel);
    bar->addWidget(cbStageFilter);

    // A scan ends its key with Enter, as the tooltip says, so returnPressed is what records a
    // scan.
    connect(edScanKey, &QLineEdit::returnPressed, this, [this] { edScanKeyEnter(); });
    connect(cbStageFilter, &QComboBox::activated, this,
            [this](int item) { cbStageFilterChange(item); });
    return bar;
}

QWidget *TfrmGurnalG::buildStatusLine()
{
    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setFrameShape(QFrame::StyledPanel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    // Plain text, so a message, key or order note shown here is never read as markup.
    lblStatus->setTextFormat(Qt::PlainText);
    // The minimum height keeps the line from collapsing while it is still empty.
    lblStatus->setMinimumHeight(lblStatus->fontMetrics().height() + 6);
    return lblStatus;
}

void TfrmGurnalG::fillStageChoosers()
{
    QStringList stages;
    guarded(*m_context.prompter, [&] { stages = m_journal.stages(); });
    const auto fill = [&](QComboBox *box, const QString &first, const QString &keep) {
        // The blocker keeps clear, the refill and the new current index from emitting change
        // signals while the box is rebuilt.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(first);
        box->addItems(stages);
        // Item 0 is the fixed first entry, so a stage at list index k sits at box index k+1: with
        // stages cut and sew, keeping sew gives 2; a kept stage no longer listed gives -1 + 1 = 0,
        // the first entry.
        const int index = keep.isEmpty() ? 0 : int(stages.indexOf(keep)) + 1;
        box->setCurrentIndex(std::max(index, 0));
    };
    // Only a real stage choice survives a refill; with the next-stage entry chosen, an empty keep
    // returns the box to 0.
    fill(cbScanStage, kNextStage,
         cbScanStage->currentIndex() > 0 ? cbScanStage->currentText() : QString());
    fill(cbStageFilter, kAllStages, m_journal.stageFilter());
    // If the journal's filter names a stage the refill could not find, the box fell back to all
    // stages, so the journal's filter is cleared to match the box.
    if (!m_journal.stageFilter().isEmpty() && cbStageFilter->currentIndex() == 0)
        m_journal.setStageFilter({}); // the stage is gone from the list
}

void TfrmGurnalG::edScanKeyEnter()
{
    const QString key = edScanKey->text();
    // A blank or whitespace-only entry does nothing; any other key goes to scanTicket untrimmed.
    if (key.trimmed().isEmpty())
        return;
    const QString stage = cbScanStage->currentIndex() > 0 ? cbScanStage->currentText() : QString();
    TicketScanResult result;
    bool done = false;
    command([&] {
        result = m_journal.scanTicket(key, stage);
        done = true;
    });
    // The box is cleared even when the scan failed, so the next ticket is never typed onto a
    // failed key.
    edScanKey->clear(); // ready for the next ticket
    // done stays false when command returns without the scan having run to its end; the status
    // line then keeps its last text.
    if (!done)
        return;
    // For a found ticket of order 57 with 3 of 5 ready the line reads the message, then "Заказ
    // №57: 3/5 готово.", then the order's note if any, joined by two spaces.
    QStringList lines{result.message};
    if (result.ticketFound()) {
        lines << QStringLiteral("Заказ №%1: %2/%3 готово.")
                     .arg(result.orderNumber)
                     .arg(result.progress.ready)
                     .arg(result.progress.total);
        if (!result.orderNote.isEmpty())
            lines << result.orderNote;
    }
    lblStatus->setText(lines.join(QStringLiteral("  ")));
    QPalette palette = lblStatus->palette();
    // One colour for a scan that found its ticket, another for one that did not.
    palette.setColor(QPalette::WindowText, result.ticketFound() ? QColor(0x1b, 0x5e, 0x20)
                                                                : QColor(0xb7, 0x1c, 0x1c));
    lblStatus->setPalette(palette);
    if (!result.ticketFound())
        return;
    // The rows again, standing on the scanned order when the journal lists it.
    const int row = currentRow(dbGridSpr);
    command([&] {
        int at = m_journal.refreshKeepingPosition(row);
        const int found = m_journal.rows().findId(result.orderId);
        if (found >= 0)
            at = found;
        standOn(at);
    });
}

void TfrmGurnalG::cbStageFilterChange(int item)
{
    // Item 0 is the all-stages entry and clears the filter; setStageFilter returns the row the
    // grid stands on afterwards.
    const QString stage = item > 0 ? cbStageFilter->itemText(item) : QString();
    command([&] { standOn(m_journal.setStageFilter(stage)); });
}

} // namespace vorlan
