#pragma once

#include "journal/OrderJournal.h"
#include "order/JobTickets.h"
#include "platform/ui/ModuleWindow.h"
#include "report_engine/ui/ReportViewer.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QTableView;
class QToolButton;

namespace vorlan {

struct ModuleContext;

// The dialogs of the shell the journal shows: the period ("Выбор периода отбора") and the
// document kinds ("Список документов"). Each edits the settings over the owner window and
// returns true on OK. The shell hands them over; a journal without one has the button disabled.
struct JournalDialogs
{
    std::function<bool(QWidget *owner, ModuleSettings &settings)> period;
    std::function<bool(QWidget *owner, ModuleSettings &settings)> kinds;
};

// The journal of the module's documents: an MDI child of the host, one at a time, listing the
// orders of the period. Its handlers forward to OrderJournal; orders open in the order window.
// The controls carry the names the module gives them.
class TfrmGurnalG : public ModuleWindow
{
    Q_OBJECT
public:
    TfrmGurnalG(ModuleContext &context, JournalDialogs dialogs, QWidget *parent = nullptr);
    ~TfrmGurnalG() override;

    // "Журнал заказов": the open journal comes to the front (restored when minimized), or a
    // new one (tag 100) opens in the host.
    static TfrmGurnalG *OpenGurnalSakaz(ModuleContext &context, const JournalDialogs &dialogs);

    OrderJournal &journal() { return m_journal; }

    // Builds the statement anew and stands on the newest order.
    void RefreshWork();
    // Reads the rows again and stands on the same row number (or the last row).
    void RefreshSpr();

    void btnNewRecClick();
    void btnEditRecClick();
    void btnDelRecClick();
    void btnRefreshClick() { RefreshSpr(); }
    void btnDiapazonClick();
    void btnSelectDocClick();
    void btnUpdateProvDocClick();
    void cbFieldsSearchChange(int item);
    // The scan box: a ticket key typed (by the scanner) and Enter records its stage; the
    // result shows in the status line and the rows are read again.
    void edScanKeyEnter();
    void cbStageFilterChange(int item);
    // «Ярлыки»: the job tickets of the current order, on A6 or on 58×40 labels.
    void btnJarlykClick(JobTicketPage page);
    ReportViewer viewer; // the print preview unless a test replaces it

    QSize sizeHint() const override;

    QToolButton *btnNewRec = nullptr;
    QToolButton *btnEditRec = nullptr;
    QToolButton *btnDelRec = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnDiapazon = nullptr;
    QToolButton *btnSelectDoc = nullptr;
    QToolButton *btnUpdateProvDoc = nullptr;
    QToolButton *btnJarlyk = nullptr;
    QComboBox *cbFieldsSearch = nullptr;
    QLineEdit *FindStr = nullptr;
    QTableView *dbGridSpr = nullptr;
    QMenu *PopupMenu = nullptr;
    // The workshop's bar under the tool bar: the scan box, its stage, the filter by stage.
    QLineEdit *edScanKey = nullptr;
    QComboBox *cbScanStage = nullptr;
    QComboBox *cbStageFilter = nullptr;
    QLabel *lblStatus = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *toolButton(const char *name, const QString &hint, const QIcon &icon);
    void buildControls();
    QLayout *buildScanBar();
    QWidget *buildStatusLine();
    // Fills the stage choosers from the workshop's list, keeping their choice where it stays.
    void fillStageChoosers();
    // Runs one command of the window: errors are shown, and activations meanwhile do not
    // re-read the rows under it.
    void command(const std::function<void()> &handler);
    void standOn(int row);
    void activated();

    ModuleContext &m_context;
    OrderJournal m_journal;
    JournalDialogs m_dialogs;
    bool m_busy = false;
    bool m_freshlyBuilt = true;
    QPointer<QMdiSubWindow> m_subWindow;
};

} // namespace vorlan
