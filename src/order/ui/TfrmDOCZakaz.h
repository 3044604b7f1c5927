#pragma once

#include "order/JobTickets.h"
#include "order/OrderEditor.h"
#include "platform/ui/ModuleWindow.h"
#include "report_engine/ui/ReportViewer.h"

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

namespace vorlan {

class LineExplanationPanel;
class QueryRowsModel;
class TfrmHistoryOPL;
struct ModuleContext;

// The order window: an MDI child of the host showing one order, new or stored. It owns the
// controls and forwards every handler to OrderEditor, refreshing what the command says it
// changed. The controls carry the names the module gives them.
class TfrmDOCZakaz : public ModuleWindow
{
    Q_OBJECT
public:
    explicit TfrmDOCZakaz(ModuleContext &context, QWidget *parent = nullptr);
    ~TfrmDOCZakaz() override;

    // "Новый заказ": always a new window with a new order, tag 100, shown in the host.
    static TfrmDOCZakaz *CreateNewSakaz(ModuleContext &context);
    // The window of a stored order: the one already open for it is brought to the front,
    // otherwise a new window loads it. An ID below 1 opens a new order.
    static TfrmDOCZakaz *OpenDocZakaz(ModuleContext &context, qint64 id);

    // A new order for id < 1, else the stored order; takes the locks.
    void LoadDocZakaz(qint64 id);
    OrderEditor &editor() { return m_editor; }
    const OrderEditor &editor() const { return m_editor; }

    // Printing: the order form from the tab "ЗАКАЗ", the material list from the others; the
    // module's additional information text.
    void btnPrintClick();
    // «Ярлыки»: the job tickets of the order's stored lines, on A6 or on 58×40 labels.
    void btnJarlykClick(JobTicketPage page);
    void btnHELPClick();
    ReportViewer viewer; // the print preview unless a test replaces it

    // Header.
    void btnSaveClick();
    void btnCancelClick();
    void btnAddKAClick();
    void btnAddProectClick();
    void btnAddTCClick();
    // The sale document and the payment.
    void btnDocRealRefreshClick();
    void cbOplataClick();
    void stKassaDblClick();
    void btnHistoryClick();
    // Shows the payment history dialog of the order modally; replaceable for scripts and tests.
    using HistoryDialogRunner = std::function<void(TfrmHistoryOPL &dialog)>;
    void setHistoryDialogRunner(HistoryDialogRunner run) { m_runHistory = std::move(run); }
    // Product lines.
    void btnAddProduktClick();
    void btnDelProduktClick();
    void btnEditStrClick();
    void btnAddDelSHMClick();
    // Opens the scheme editor on the line's copy of its scheme; a saved scheme recalculates
    // the line.
    void btnViewCHMClick();
    void btnNewNameClick();
    void btnCalcZakazClick();
    void btnAutoCalcClick();
    void TabDocDblClick();
    // Material rows.
    void btnAddMatClick();
    void btnDelMatClick();
    void btnMatUpClick();
    void btnMatDownClick();
    void cbShowAllClick();
    void TabTovarDblClick();
    void btnSelProectClick();
    // The replacement table.
    void btnAddTZClick();
    void btnDelTZClick();
    void TabTZDblClick();
    // The installation service and the conditions of the current line.
    void btnAddUstClick();
    void btnDelUstClick();
    void cbDU_ONEChange(int item);
    void btnDUClick();
    void cbDUTwoChange(int item);
    // The explanation of the current line beside its materials.
    void btnExplainClick();
    // The tool tip of a material row: how the row is worked out; empty when there is nothing
    // to tell (the whole order shown, no such row).
    QString materialToolTip(int row);

    QSize sizeHint() const override;

    // Top bar.
    QLabel *LabNameDoc = nullptr;
    QLineEdit *edtNumDoc = nullptr;
    QDateEdit *dtDateDoc = nullptr;
    QTabWidget *PageControlDOC = nullptr;
    // Tab "ЗАКАЗ".
    QWidget *TSSakaz = nullptr;
    QGroupBox *rgState = nullptr;
    QRadioButton *rbState[3] = {};
    QToolButton *btnDocRealRefresh = nullptr;
    QLineEdit *leKA = nullptr;
    QLineEdit *leProect = nullptr;
    QLineEdit *leTC = nullptr;
    QToolButton *btnAddKA = nullptr;
    QToolButton *btnAddProect = nullptr;
    QToolButton *btnAddTC = nullptr;
    QCheckBox *cbOplata = nullptr;
    QDoubleSpinBox *sOpl = nullptr;
    QLabel *stKassa = nullptr;
    QToolButton *btnHistory = nullptr;
    QLineEdit *leSkidka = nullptr;
    QFrame *PanDU = nullptr;
    QLineEdit *leUstanovka = nullptr;
    QToolButton *btnAddUst = nullptr;
    QToolButton *btnDelUst = nullptr;
    QCheckBox *cbModeSkd = nullptr;
    QLabel *NameDU_ONE = nullptr;
    QComboBox *cbDU_ONE = nullptr;
    QToolButton *btnDU = nullptr;
    QToolButton *btnAddProdukt = nullptr;
    QToolButton *btnDelProdukt = nullptr;
    QToolButton *btnEditStr = nullptr;
    QToolButton *btnAddDelSHM = nullptr;
    QToolButton *btnViewCHM = nullptr;
    QToolButton *btnNewName = nullptr;
    QToolButton *btnCalcZakaz = nullptr;
    QToolButton *btnAutoCalc = nullptr;
    QTableView *TabDoc = nullptr;
    QLineEdit *EditTXT = nullptr;
    QLineEdit *leKoment = nullptr;
    QLineEdit *lePometka = nullptr;
    // Tab "Список материалов".
    QWidget *TSMaterial = nullptr;
    QLabel *LabNameProd = nullptr;
    QToolButton *btnMatUp = nullptr;
    QToolButton *btnMatDown = nullptr;
    QCheckBox *cbShowAll = nullptr;
    QToolButton *btnAddMat = nullptr;
    QToolButton *btnDelMat = nullptr;
    QTableView *TabTovar = nullptr;
    QLineEdit *EditTXTm = nullptr;
    QLabel *stStorno = nullptr;
    QToolButton *btnSelProect = nullptr;
    QToolButton *btnExplain = nullptr;
    QSplitter *SplitMaterial = nullptr;
    LineExplanationPanel *PanExplain = nullptr;
    QLabel *stSumMaterial = nullptr;
    QLabel *stDocReal = nullptr;
    // Tab "Таблица замены".
    QWidget *TabSheet1 = nullptr;
    QLabel *LabNameProdTZ = nullptr;
    QToolButton *btnUpTZ = nullptr;
    QToolButton *btnDownTZ = nullptr;
    QToolButton *btnAddTZ = nullptr;
    QToolButton *btnDelTZ = nullptr;
    QTableView *TabTZ = nullptr;
    // Bottom bar.
    QLabel *stWsego = nullptr;
    QPushButton *btnHELP = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnJarlyk = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    // The floating panel of the other conditions of a line.
    QFrame *PanDopPar = nullptr;
    QToolButton *btnCloseDopPar = nullptr;
    QTableView *GridDU = nullptr;
    QLabel *NameDUTwo = nullptr;
    QComboBox *cbDUTwo = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBar();
    void buildOrderTab();
    QLayout *buildStatePanel();
    QLayout *buildReferences();
    QLayout *buildPaymentPanel();
    QLayout *buildLineGrid();
    QLayout *buildNotes();
    void buildMaterialTab();
    void buildReplacementTab();
    void buildBottomBar();
    void buildConditionsPanel();
    void connectHandlers();
    QToolButton *toolButton(const char *name, const QString &hint, const QIcon &icon);
    QToolButton *pickerButton(const char *name, const QString &hint = {});
    void closeWindow();

    // Runs a command of the document and refreshes what it changed.
    void command(const std::function<OrderChanges()> &run);
    // The same for a command that may recalculate every line: a long one shows its progress
    // and can be cancelled.
    void recalcCommand(const std::function<OrderChanges()> &run);
    // Runs a header command of the document (true when it took the change).
    void headerCommand(const std::function<bool()> &run, OrderChanges refresh);
    void apply(OrderChanges changes);
    void showHeader();
    void showLines();
    void showMaterials();
    void showTotals();
    void showDocReal();
    void showReplacements();
    void showLineExtras();
    void showConditionsTwo();
    void fillConditionCombo(QComboBox *combo, const ConditionChoice &choice);
    void placeConditionsPanel();
    void showExplanation();
    const LineExplanation *explanation();
    void enableControls();
    void setAutoCalcLook(bool off);

    // The in-place edit boxes over a grid cell.
    void openCellEdit(QLineEdit *box, QTableView *grid, const QModelIndex &index,
                      const QString &text);
    void commitEditTXT();
    void commitEditTXTm();
    void cancelCellEdit(QLineEdit *box, QTableView *grid);
    bool gridKey(QTableView *grid, int key);

    ModuleContext &m_context;
    Prompter &m_prompter;
    OrderEditor m_editor;
    QueryRowsModel *m_lines = nullptr;
    QueryRowsModel *m_materials = nullptr;
    QueryRowsModel *m_replacements = nullptr;
    QueryRowsModel *m_conditions = nullptr;
    // The explanation of the current line, worked out when first asked for and kept until the
    // next command changes something.
    std::optional<LineExplanation> m_explanation;
    qint64 m_explainedLine = 0;
    QString m_explanationError;
    QProgressDialog *m_progress = nullptr;
    HistoryDialogRunner m_runHistory;
    bool m_refreshing = false; // the grids are being refilled from the document
    bool m_lineEditOpen = false;
    bool m_matEditOpen = false;
    bool m_shown = false;
    bool m_destroying = false;
};

} // namespace vorlan
