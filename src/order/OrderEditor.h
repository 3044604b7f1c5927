#pragma once

#include "data/DataServices.h"
#include "data/RecordEditLock.h"
#include "order/LineCalculation.h"
#include "order/LineChecks.h"
#include "order/OrderHeader.h"
#include "order/OrderRefused.h"
#include "order/OrderRules.h"
#include "order/OrderSaleDocument.h"
#include "platform/Prompter.h"
#include "products/Restrictions.h"

#include "platform/RowList.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vorlan {

struct ModuleContext;
struct ModuleSettings;

// What the order document needs of the module context: the current user and the user's
// settings for the cash desk and the storno service.
struct OrderSettings
{
    qint64 userId = 0;
    qint64 gDefKassa = 1;
    qint64 gIDUslStorno = 0;

    // The module's working settings the order reads and changes: the goods group remembered
    // for services and the storno service of later orders. None in a document of its own.
    ModuleSettings *moduleSettings = nullptr;

    static OrderSettings fromContext(ModuleContext &context);
};

// What a command of the document changed, so that a window refreshes exactly that and the
// command line can report it.
enum OrderChange : unsigned {
    ChangedNothing = 0,
    ChangedHeader = 1u << 0,     // header fields or the caption (unsaved marker)
    ChangedLines = 1u << 1,      // the product lines (re-read; the cursor kept by row number)
    ChangedMaterials = 1u << 2,  // the material rows of the current line or the whole order
    ChangedTotals = 1u << 3,     // total or the material total
    ChangedLineExtras = 1u << 4, // the line's conditions, service or replacement table
};
using OrderChanges = unsigned;

// The visible columns of the product line grid, by their grid position.
enum class LineColumn {
    Npp = 1,    // " №"
    Auto = 2,   // "А"
    Kod = 3,    // "Код"
    Name = 4,   // "Наименование"
    Width = 5,  // "Шир (а)"
    Height = 6, // "Выс (b)"
    Kolvo = 7,  // "Кол-во"
    Cena = 8,   // "Цена"
    Summa = 9,  // "Сумма"
};

// The visible columns of the material grid, by their grid position.
enum class MaterialColumn { Kod = 1, Name = 2, Kolvo = 3, EdIzm = 4, Cena = 5, Summa = 6 };

// An in-place edit the window opens over a cell: the text it starts with (selected whole).
struct CellEdit
{
    QString text;
};

// A combo box of condition values: "НЕТ" then the values of one condition, with the value
// chosen for the current line (index 0 and value 0 for "НЕТ").
struct ConditionChoice
{
    qint64 conditionId = 0;
    QStringList items{QStringLiteral("НЕТ")};
    QList<qint64> values; // the value ID behind item i + 1
    int current = 0;
    qint64 chosenValue() const { return current > 0 ? values.value(current - 1) : 0; }
};

// Which of the editor's commands may run now: the window enables its controls by them, and
// each command refuses by the same rule.
struct OrderCommands
{
    bool editHeader = false;        // the header, the payment, the price type, the storno service
    bool addLines = false;          // orderrules::canAddLines: add a line, recalculate the order
    bool changeLines = false;       // orderrules::canChangeLines: the current line and its rows
    bool deleteMaterial = false;    // the current line has a material row
    bool deleteReplacement = false; // the current line has a replacement
    bool moreConditions = false; // "Дополнительно...": the product has further conditions
    bool chooseOtherCondition = false; // a further condition is there to choose a value for
    bool explainLines = false;         // orderrules::canExplainLines
    bool previousLine = false;
    bool nextLine = false;
    bool paymentHistory = false;  // the payment history dialog
    bool calculationHelp = false; // the calculation is on
    bool viewScheme = false;      // the current line has a scheme
};

// The order editor: what one open order needs between commands, for the order window and the
// command line alike. It keeps the edit state (the header as typed until the save, the lines,
// material rows and replacements as shown with their cursors, the unsaved and read-only state,
// the record locks) and asks the user through the Prompter; what is read and written, it leaves
// to the services (OrderHeaderStore, OrderLines, LineChecks, OrderMaterials, LineConditions,
// LineReplacements, LineInstallation, OrderSaleDocument, OrderPayments, LineCalculation). Each
// command says what it changed (OrderChanges), so that a window refreshes exactly that.
class OrderEditor
{
public:
    enum class SaveOutcome { NotSaved, SavedStayOpen, SavedClose };

    OrderEditor(DataServices &services, Prompter &prompter, OrderSettings settings);
    ~OrderEditor(); // releases the locks it took (releaseLocks) unless done already
    OrderEditor(const OrderEditor &) = delete;
    OrderEditor &operator=(const OrderEditor &) = delete;

    // A new order for id < 1, else the order of that ID; takes the locks.
    void load(qint64 id);

    qint64 orderId() const { return m_orderId; }
    bool isNew() const { return m_orderId < 1; }
    bool loaded() const { return m_loaded; }
    const OrderHeader &header() const { return m_header; }
    double total() const { return m_total; }
    bool saved() const { return m_saved; }
    // The order opened read-only, as a desk finds it: held by another window, its sale document
    // posted or held, or a database that cannot be written.
    bool readOnly() const { return m_readOnly; }
    bool saleDocumentPosted() const { return m_salePosted; }
    bool saleDocumentHeld() const { return m_saleHeld; }
    QString caption() const { return m_caption; }
    // Lines can be added (and the materials tab shows) once the order has an ID.
    bool linesEnabled() const { return m_orderId > 0; }
    // The commands that change the order are open; a window enables its controls by it.
    // Never through a connection that writes nothing.
    bool editable() const { return m_loaded && !m_readOnly && !m_db.isReadOnly(); }
    // What the rules of the window (orderrules::canWriteSaleDocument, canPrint, ...) look at.
    OrderFacts facts() const;
    // Which commands may run now, by the rules of the order and where the cursors stand.
    OrderCommands commands() const;
    // Why the order opened read-only ("его документ расхода проведен", ...); empty otherwise.
    QString readOnlyReason() const;

    // Header commands. Each marks the order unsaved; a read-only document refuses them and
    // returns false.
    bool setNumber(const QString &text);
    bool setDate(const QDate &date);
    bool setState(int state);
    bool setComment(const QString &text);
    bool setNote(const QString &text);
    bool setCounterparty(qint64 id, const QString &name);
    bool setProject(qint64 id, const QString &name);
    bool setPriceType(qint64 id, const QString &name);
    bool pickCounterparty(); // the counterparty picker, then setCounterparty
    bool pickProject();      // the project picker, then setProject
    // The discount (as typed) and whether the installation stays outside it: the total is
    // recomputed.
    bool setDiscount(const QString &text);
    bool setInstallationWithoutDiscount(bool checked);

    // The total after discount of the stored lines; kept as total().
    double recomputeTotal();
    // The material total of the current line, or of the whole order with "Показать все";
    // nothing when the order has no lines.
    std::optional<double> computeMaterialTotal(qint64 currentLine);
    void setShowAll(bool showAll) { m_showAll = showAll; }
    bool showAll() const { return m_showAll; }
    static double totalAfterDiscount(double lines, double installation, double discountPercent,
                                     bool installationOutsideDiscount);

    // Checks the header, then updates or inserts it with the action log in one transaction.
    SaveOutcome save();
    // Before the window closes: asks to save unsaved changes; true when it may close.
    bool mayClose();
    // Gives back exactly the locks this editor took; one that cannot be is reported and thrown.
    void releaseLocks();

    // Shown in the bottom bar and on the materials tab, two decimals.
    static QString formatTotal(double value);

    // --- Product lines (the grid of the tab "ЗАКАЗ") ---
    // The lines as the grid shows them: ID, idProd, NPP, fl_auto, kod, name, a_param, b_param,
    // kolvo, cena, summa, mech_uprav, id_ustanovka, cena_ustanov, id_schema; ordered by ID.
    const RowList &lines() const { return m_lines; }
    int currentLine() const { return m_lineRow; } // row in lines(), -1 without lines
    qint64 currentLineId() const;                 // 0 without lines
    // Moves the cursor (qProdAfterScroll); the materials of the new line are re-read.
    OrderChanges setCurrentLine(int row);
    // The icon of the "А" cell: fl_auto (0 automatic, 1 manual) plus 2 with a scheme.
    int autoIconIndex(int row) const;
    bool lineHasScheme() const; // btnViewCHM is enabled by it

    OrderChanges pickAndAddLine();          // picker on products, insert
    OrderChanges addLine(qint64 productId); // the insert alone (demo, command line)
    OrderChanges deleteLine();              // no question
    OrderChanges pickLineProduct();         // picker preset to the line's name
    OrderChanges changeProduct(qint64 productId);
    OrderChanges askLineName(); // input box "Замена наименования"
    OrderChanges renameLine(const QString &name);

    // A double click or Enter on a column: either acts at once (the "А" and "Наименование"
    // columns) and returns nothing, or returns the edit box to open over the cell.
    std::optional<CellEdit> beginLineEdit(LineColumn column, OrderChanges *changes = nullptr);
    // Writes the text typed into the open edit box, once.
    OrderChanges commitLineEdit(const QString &text);
    // A width or a height (column Width or Height) set on a line of the order, as if typed into
    // it: the cursor moves to the line, which is worked out once with the value, checked
    // against the restrictions (asking about a rule it would break) and written once.
    OrderChanges setLineSize(qint64 line, LineColumn column, double value);
    // The same in one call, for scripts and tests: opens the edit on the column of the
    // current line and commits the text (the warnings are asked as in the window).
    OrderChanges editLine(LineColumn column, const QString &text);
    bool editOpen() const { return m_editCol != 0 && !m_editCommitted; }

    // Switches the automatic calculation off, or on again after asking to recalculate.
    OrderChanges setCalculationOff(bool pressed);
    bool calculationOff() const { return m_header.autoCalc; }

    // Attaches a copy of a catalogue scheme to the current line, or removes the line's scheme.
    OrderChanges toggleScheme();
    OrderChanges attachScheme(qint64 catalogueSchemeId);
    // After the scheme editor saved the line's scheme.
    OrderChanges schemeSaved();

    // --- Material rows (the tab "Список материалов") ---
    // Per line: ID, id_poduct_str, id_tovar, kod, name, kolvo, EdIzm, cena, summa, type_calc;
    // with "Показать все": kod, name, kolvo, EdIzm, cena, summa grouped over the whole order.
    const RowList &materials() const { return m_materials; }
    int currentMaterial() const { return m_matRow; }
    void setCurrentMaterial(int row) { m_matRow = row; }
    OrderChanges setShowAllMaterials(bool showAll); // cbShowAllClick
    // The frame of the "Кол-во" cell: 0 none, 1 yellow (scheme), 2 red (by hand); per line only.
    int materialFrame(int row) const;
    double materialTotal() const { return m_materialTotal; }
    bool materialTotalShown() const { return m_materialTotalShown; }
    QString currentLineName() const; // LabNameProd
    bool canGoBack() const;          // btnMatUp
    bool canGoForward() const;       // btnMatDown
    OrderChanges previousLine();
    OrderChanges nextLine();

    std::optional<CellEdit> beginMaterialEdit(MaterialColumn column);
    OrderChanges commitMaterialEdit(const QString &text);
    OrderChanges editMaterial(const QString &quantity);
    OrderChanges pickAndAddMaterial();        // goods picker, priced by GetPrice
    OrderChanges addMaterial(qint64 goodsId); // the insert alone
    OrderChanges deleteMaterial();

    // --- The replacement table of the current line (tab "Таблица замены") ---
    // ID, id_mat_old, NameOLD, id_mat_new, NameNEW, ordered by ID.
    const RowList &replacements() const { return m_replacements; }
    int currentReplacement() const { return m_replacementRow; }
    void setCurrentReplacement(int row) { m_replacementRow = row; }
    bool replacementDropped(int row) const; // "НЕТ": the material is dropped
    void loadReplacements();
    void refreshReplacements();
    OrderChanges pickAndAddReplacement(); // goods picker, then addReplacement
    OrderChanges addReplacement(qint64 goodsId);
    // On an empty table it adds a row; otherwise the column chooses which material
    // (1 "Расчетный материал", 2 "Действительный материал") the picked goods item becomes.
    OrderChanges pickReplacementMaterial(int column);
    OrderChanges setReplacementMaterial(bool calculated, qint64 goodsId);
    OrderChanges deleteReplacement();

    // --- Installation service of the current line, storno service of the order ---
    QString installationName() const { return m_installationName; } // leUstanovka
    OrderChanges pickInstallation();
    OrderChanges setInstallation(qint64 serviceId);
    OrderChanges removeInstallation();
    OrderChanges pickStorno(); // the storno service
    OrderChanges setStorno(qint64 goodsId, const QString &name);

    // --- Conditions of the current line ---
    const ConditionChoice &primaryCondition() const { return m_primaryCondition; } // cbDU_ONE
    QString primaryConditionLabel() const { return m_primaryConditionLabel; }      // NameDU_ONE
    bool moreConditions() const { return m_moreConditions; }                       // btnDU enabled
    OrderChanges choosePrimaryCondition(int item);
    // The floating panel "Дополнительно...": its conditions (ID, NameDu), the current one and
    // the values box of the current one.
    void setConditionsPanelVisible(bool visible);
    bool conditionsPanelVisible() const { return m_conditionsPanel; }
    const RowList &otherConditions() const { return m_otherConditionRows; }
    int currentOtherCondition() const { return m_otherConditionRow; }
    OrderChanges setCurrentOtherCondition(int row);                            // qDUTwoAfterScroll
    const ConditionChoice &otherCondition() const { return m_otherCondition; } // cbDUTwo
    OrderChanges chooseOtherCondition(int item);
    // Re-reads the conditions and the installation service of the current line.
    void refreshLineExtras();

    // --- The sale document and the payment ---
    // "Расход": writes or rewrites the host's sale document from the material rows and the
    // installation services, balanced to the order total with the storno service; one
    // transaction. Refused while read-only or posted; needs the user's default warehouse.
    // Header edits not yet saved are saved with it in the same transaction (after "Сохранить
    // документ?"), or nothing is written. Refused with its reason (shown) when the rules
    // forbid it (orderrules::canWriteSaleDocument), or when the document would not balance to
    // the order total for want of a storno service.
    OrderChanges updateSaleDocument();
    static QString saleDocumentLabel(qint64 number, const QDate &date);
    // Why "Расход" would write nothing now (the message it shows); empty when it may.
    QString saleDocumentRefusal();
    // The sale document the order's stored lines give now.
    SaleDocumentPlan saleDocumentPlan();
    // Whether the linked sale document differs from what the order gives now; nothing when the
    // order has no sale document, or its document is posted (it is the host's then).
    std::optional<bool> saleDocumentOutOfDate();
    // After a recalculation: a linked sale document that is out of date is refreshed when the
    // user says so ("Обновить связанный документ?").
    OrderChanges refreshOutOfDateSaleDocument();
    OrderChanges setPaidInFull(bool checked);  // checked: paid in full
    OrderChanges setPaidAmount(double amount); // sOpl
    OrderChanges pickCashDesk();               // the cash desk picker
    // The sum of the order's payment history, and the paid amount read back from it after
    // the payment history dialog closed.
    double paymentHistoryTotal();
    OrderChanges afterPaymentHistory();
    // The payment history is the one record of what was paid. Its dialog is open on a stored
    // order, read-only or not: a finished order is where the rest is paid. Its button shows
    // while «Оплата» is checked, and always in a read-only window, where «Оплата» cannot be.
    bool paymentHistoryOpen() const;
    bool paymentHistoryShown() const;
    // The user changed the paid amount («Оплата» or sOpl) since the load, the last save or the
    // payment history dialog: only then does the save rebuild the history from it.
    bool paymentChanged() const;
    // Asked before the save's transaction: a rebuild that would remove recorded payments (the
    // amount lowered below them, «Оплата» unchecked) names them and asks; false for No, and the
    // save then writes nothing.
    bool confirmPaymentChange();

    // --- The price type of the materials ---
    OrderChanges pickPriceType();
    OrderChanges changePriceType(qint64 id, const QString &name);

    // --- The calculation (worked out by the material calculation) ---
    // Works out the current line's materials and price unless it is manual or the calculation
    // is switched off.
    void calculateCurrentLine();
    // «Пересчитать все изделия»: asks, then recalculates every line.
    OrderChanges askRecalcAll();
    // Every line recalculated as one command, without the question ("Пересчитать все" after
    // Yes). Lines whose values cannot be taken keep what they held and are reported together.
    OrderChanges recalcAll();
    // One line worked out as a width typed into it would be (calculateCurrentLine on it, one
    // command): the cursor moves to it; a manual line, or an order whose calculation is
    // switched off, is left as it is. Nothing when the order has no such line.
    OrderChanges recalcLine(qint64 line);
    // Progress of a long recalculation: called with the lines done and the total; returning
    // false cancels it (nothing is written then).
    void setProgressHandler(std::function<bool(int done, int total)> handler)
    {
        m_progress = std::move(handler);
    }
    // How the line's materials and price are worked out now: the calculation run and rolled
    // back. Nothing when the order has no such line.
    std::optional<LineExplanation> explainLine(qint64 line);
    void markSchemeRecalc(qint64 line) { m_schemeRecalcLines.insert(line); }
    void unmarkSchemeRecalc(qint64 line) { m_schemeRecalcLines.remove(line); }
    bool schemeRecalcMarked(qint64 line) const { return m_schemeRecalcLines.contains(line); }

    // --- Restrictions of the catalogue ---
    // The line of that ID at the last check (every line when the order was loaded, the line a
    // command changed since); nothing breaks for a line not checked.
    LineRestrictionCheck lineCheck(qint64 line) const { return m_lineChecks.value(line); }
    // Checks every line as a recalculation would leave it, without calculating: with the goods
    // its last calculation kept with it (worked out once for a line that has none yet).
    void checkLines();
    // The mark of a row of the lines grid: 0 none, 1 breaks a rule, 2 written against one;
    // and the rules as its hint.
    int restrictionMark(int row) const;
    QString restrictionHint(int row) const;

    // Re-reads the lines and the materials of the current line, keeping the cursors by row.
    void loadLines();
    void refreshLines();
    void loadMaterials();
    void refreshMaterials();

private:
    // A command that writes the order's lines, materials or their prices: one transaction that
    // first reads again whether the sale document was posted since the order was loaded (the
    // command is then refused with the read-only reason and nothing is written) and, when the
    // outermost such command commits, stores the order total the lines now give (with the
    // stored header's discount).
    class OrderWrite
    {
    public:
        explicit OrderWrite(OrderEditor &doc);
        ~OrderWrite();
        OrderWrite(const OrderWrite &) = delete;
        OrderWrite &operator=(const OrderWrite &) = delete;
        void commit();

    private:
        OrderEditor &m_doc;
        Transaction m_tx;
    };
    friend class OrderWrite;
    // Inside a writing transaction: refuses (OrderRefused) when the sale document is posted
    // now, and turns the document read-only.
    void refuseIfPostedNow();

    void setSaved(bool saved);
    void setReadOnly(bool readOnly);
    bool changeHeader();
    void loadNew();
    void loadExisting(qint64 id);
    void lookUpKassa();
    void lookUpStorno();
    SaveOutcome saveExisting();
    SaveOutcome saveNew();
    bool linesCommandOpen() const; // orderrules::canChangeLines, on a line
    double lineValue(const char *field) const;
    int lineAuto() const;
    OrderChanges afterLineChange(OrderChanges changes);
    // After a command that changed only the one line (and its rows): that line is read again.
    // A command that knows how the line stands against the restrictions afterwards gives it.
    OrderChanges afterOneLineChange(qint64 line, OrderChanges changes,
                                    const std::optional<LineRestrictionCheck> &check = {});
    OrderChanges afterLinesRead(qint64 lineBefore, OrderChanges changes,
                                const std::optional<LineRestrictionCheck> &check = {});
    OrderChanges recalcCurrentLine();
    bool convertTyped(const QString &text, double *value);
    // totals false: the order total is left to the caller (a command that calculates many).
    // cache: what the lines of one command share, read once.
    void calculateLine(qint64 line, LineExplanation *explanation, bool totals = true,
                       linecalc::LineCalcCache *cache = nullptr);
    // What a calculation of a line of this order is given.
    LineCalcInput calcInput(qint64 line, bool schemeMarked) const;
    // The follow-up of a line's calculation: the totals, the scheme mark, the message.
    void lineCalculated(qint64 line, const LineCalcOutcome &outcome, bool totals);
    OrderChanges writeLineSize(qint64 line, LineColumn column, double value);
    OrderChanges recalcAfterCondition();
    // The save of an existing order in three steps: the values and the questions (nothing
    // written), the statements inside the caller's transaction, the state after the commit.
    std::optional<OrderHeaderValues> prepareExistingHeader();
    void writeExistingHeader(const OrderHeaderValues &values);
    void headerWritten(const OrderHeaderValues &values);
    // The sale document a write left: its ID and, when made anew, its number and time.
    struct SaleWrite
    {
        qint64 docId = 0;
        bool created = false;
        qint64 number = 0;
        QDateTime when;
    };
    // The user's default warehouse; 0, after the message, when none is set.
    qint64 saleWarehouse();
    // Inside the caller's transaction: the sale document written from the order as the editor
    // holds it (OrderSaleDocument::write), linked to the order.
    void writeSaleDocument(qint64 warehouseId, SaleWrite *out);
    // After the commit: a new document is shown and locked by this editor.
    void adoptSaleDocument(const SaleWrite &sale);
    // Inside the save's transaction, after the header: the history rebuilt when the user changed
    // the paid amount, then the stored amounts and the header follow the history.
    void syncPaymentHistory(qint64 orderId);
    // The paid amount as last read from or written to the database, to tell a change of the
    // header's amount from what is stored; valid for its order only.
    struct PaidAmount
    {
        qint64 orderId = 0;
        bool oplata = false;
        qint64 kopecks = 0;
        bool history = false; // the order had payments in its history
    };
    void loadPayments(double storedSumOplata);
    // Inside the save's transaction: the history rebuilt to the amount typed (in kopecks), a
    // failure of its own statements shown.
    void rebuildPaymentHistory(qint64 orderId, qint64 kopecks);
    PaidAmount m_paid;
    QList<qint64> m_paymentsToRemove; // the payments the user agreed to remove
    void loadPrimaryCondition();
    void loadOtherConditions();
    void loadOtherConditionValues();
    // The combo box of a condition: its values and the one chosen on the current line.
    ConditionChoice loadChoice(qint64 conditionId);
    // The current line's value of a condition becomes the choice's item `item` (none for 0),
    // asked against the restrictions, and the line recalculated; single: the condition beside
    // the line, whose value replaces the line's older text.
    OrderChanges chooseCondition(ConditionChoice &choice, int item, bool single);
    // A change of the current line's replacement table, written by `write` inside the command's
    // transaction; the line is recalculated and the table read again.
    OrderChanges replacementChanged(const std::function<void()> &write);
    OrderChanges calcCommand(const std::function<OrderChanges()> &command);
    // The restrictions a command would break on the line: `apply` writes the command's change
    // (and returns the line's ID, the new one for a new line) inside a transaction that is
    // rolled back, the line is calculated as the command would calculate it and checked.
    // Rules not accepted on the line before are asked about; nothing when the user says No.
    std::optional<RestrictionDecision> confirmRestrictions(qint64 line,
                                                           const std::function<qint64()> &apply);
    // The question about the rules a command would break that the line did not accept before.
    std::optional<RestrictionDecision>
    decideRestrictions(const QList<RestrictionViolation> &violations, const QString &before);
    // Inside the command's transaction: the override kept on the line and the log entry.
    void recordOverride(qint64 line, const RestrictionDecision &decision);
    // The line's mark as it is stored, kept or dropped.
    void checkStoredLine(qint64 line);

    DataServices &m_services;
    Connection &m_db;
    Prompter &m_prompter;
    OrderSettings m_settings;

    qint64 m_orderId = -1;
    qint64 m_storedNumber = 0; // the number the order has in the database
    OrderHeader m_header;
    double m_total = 0;
    bool m_loaded = false;
    bool m_saved = false;
    bool m_headerEdited = false; // a header field changed since the load or the save
    bool m_readOnly = false;
    bool m_salePosted = false;
    bool m_saleHeld = false;
    QString m_lockHolder; // who holds the order or its sale document when another desk does
    bool m_showAll = false;
    RowList m_lines;
    int m_lineRow = -1;
    RowList m_materials;
    int m_matRow = -1;
    double m_materialTotal = 0;
    bool m_materialTotalShown = false;
    int m_editCol = 0; // EditCol: the grid position being edited, 0 for none
    bool m_editCommitted = true;
    bool m_editMaterial = false;
    QSet<qint64> m_schemeRecalcLines;
    std::function<bool(int, int)> m_progress;
    RowList m_replacements;
    int m_replacementRow = -1;
    QString m_installationName;
    ConditionChoice m_primaryCondition;
    QString m_primaryConditionLabel;
    bool m_moreConditions = false;
    bool m_conditionsPanel = false;
    RowList m_otherConditionRows;
    int m_otherConditionRow = -1;
    ConditionChoice m_otherCondition;
    QHash<qint64, LineRestrictionCheck> m_lineChecks;
    QString m_caption = QStringLiteral("Документ: ЗАКАЗ");

    int m_writeDepth = 0; // OrderWrite commands open

    // The locks this document took, released exactly so.
    RecordEditLock m_orderLock;
    RecordEditLock m_saleLock;
    bool m_destroyed = false;
};

} // namespace vorlan
