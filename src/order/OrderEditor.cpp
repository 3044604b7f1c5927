/*
 * Loads an order (a new one, or a stored one by ID), takes record edit locks on it and on its
 * linked sale document, and decides from those locks, the sale's posting and the connection
 * whether the order is read-only. Header setters all pass through changeHeader, which refuses when
 * not editable and marks the order unsaved; discount changes recompute the total from the stored
 * lines. save checks the required fields and then runs saveExisting (update, optionally rewriting
 * the sale document) or saveNew (insert), each in one transaction, and updates the in-memory state
 * only after the commit. OrderWrite wraps nested writes so that only the outermost checks the
 * sale's posting and stores the total. releaseLocks runs once, from the destructor or earlier.
 */
#include "order/OrderEditor.h"

#include "context/ModuleContext.h"
#include "order/OrderHeaderStore.h"
#include "order/OrderMaterials.h"
#include "order/OrderSaleDocument.h"
#include "order/OrderTotals.h"
#include "platform/Money.h"
#include "platform/NumberFormat.h"
#include "platform/TextWidth.h"

#include <QLocale>

#include <optional>
#include <utility>

namespace vorlan {

namespace {

// The caption of a new order; setSaved and setReadOnly switch among the other three once the order
// is saved, edited or read-only.
const QString kCaptionNew = QStringLiteral("Документ: ЗАКАЗ");
const QString kCaptionSaved = QStringLiteral("Документ ЗАКАЗ");
const QString kCaptionUnsaved = QStringLiteral("Документ ЗАКАЗ *");
const QString kCaptionReadOnly = QStringLiteral("Документ ЗАКАЗ (Только чтение)");
const QString kSaveFailed = QStringLiteral("Ошибка при сохранении документа!");

// Parameter read with ReadParamInt in loadNew; only the value 1 starts a new order with
// installation outside the discount.
constexpr int kParamModeSkd = 41;
// Passed as the request mode to pickSelection in pickProject.
constexpr int kProjectSelection = 3;

// Day and month padded to two digits and the year to four, as used in the sale label and the
// duplicate-number question.
QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A discount is a share of the order: from nothing to all of it.
bool discountInRange(double percent)
{
    // Both ends are included: 0 and 100 pass, while -1 or 100.5 fail; NaN fails too, since every
    // comparison with it is false.
    return percent >= 0 && percent <= 100;
}

// The message quotes the user's text trimmed, not the parsed number.
QString discountOutOfRange(const QString &text)
{
    return QStringLiteral("Скидка должна быть от 0 до 100 %, а не %1.").arg(text.trimmed());
}

} // namespace

// moduleSettings points into the context, so it is valid only while that context lives; the other
// fields are copied.
OrderSettings OrderSettings::fromContext(ModuleContext &context)
{
    OrderSettings s;
    s.moduleSettings = &context.settings;
    s.userId = context.userId();
    s.gDefKassa = context.settings.gDefKassa;
    s.gIDUslStorno = context.settings.gIDUslStorno;
    return s;
}

// Both locks are only set up here; none is taken until load or saveNew.
OrderEditor::OrderEditor(DataServices &services, Prompter &prompter, OrderSettings settings)
    : m_services(services)
    , m_db(services.connection())
    , m_prompter(prompter)
    , m_settings(settings)
    , m_orderLock(services, LockDocument, DocOrder)
    , m_saleLock(services, LockDocument, DocSale)
{
}

// A destructor must not throw, so a DbError is swallowed here; releaseLocks has already passed
// each failure to reportUnreleasedLock.
OrderEditor::~OrderEditor()
{
    try {
        releaseLocks();
    } catch (const DbError &) {
        // reported by releaseLocks for the program to show before it ends
    }
}

// m_orderId is set first because the header loaders, recomputeTotal and the line loaders all read
// it; the line edit state is reset so nothing from a previously loaded order carries over.
void OrderEditor::load(qint64 id)
{
    m_orderId = id;
    m_schemeRecalcLines.clear();
    m_editCol = 0;
    m_editCommitted = true;
    if (id < 1)
        loadNew();
    else
        loadExisting(id);
    loadLines();
    loadMaterials();
    refreshLineExtras();
    loadReplacements();
    checkLines();
}

// The name gets a leading space for stKassa; when no desk is found the name is cleared and the
// user told, but idKassa stays as it was.
void OrderEditor::lookUpKassa()
{
    const std::optional<QString> name = OrderHeaderStore(m_services).cashDeskName(m_header.idKassa);
    if (!name) {
        m_header.nameKassa.clear();
        m_prompter.info(QStringLiteral("Не определена касса!"));
    } else {
        m_header.nameKassa = QStringLiteral(" ") + *name;
    }
}

// An ID of 0 or below leaves the name empty; an ID whose goods row is not found is reset to 0, so
// the save writes no storno service.
void OrderEditor::lookUpStorno()
{
    m_header.nameUslStorno.clear();
    if (m_header.idUslStorno <= 0)
        return;
    const std::optional<QString> name
        = OrderHeaderStore(m_services).goodsName(m_header.idUslStorno);
    if (!name)
        m_header.idUslStorno = 0;
    else
        m_header.nameUslStorno = *name;
}

// A new order has no ID, so no lock is taken; it is read-only only when the connection cannot
// write, and it has no sale document.
void OrderEditor::loadNew()
{
    m_header = OrderHeaderStore(m_services).newHeader(m_settings.userId);
    m_header.idKassa = m_settings.gDefKassa;
    lookUpKassa();
    m_header.modeSkd = m_services.ReadParamInt(kParamModeSkd) == 1;
    m_header.idUslStorno = m_settings.gIDUslStorno;
    lookUpStorno();

    m_salePosted = false;
    m_saleHeld = false;
    m_readOnly = m_db.isReadOnly(); // a new order could not be saved
    m_saved = false;
    m_caption = kCaptionNew;
    m_loaded = true;
    recomputeTotal();
}

void OrderEditor::loadExisting(qint64 id)
{
    m_header = OrderHeader();
    OrderHeaderStore store(m_services);
    // The order's lock is taken before its header is read: a window that gets it only after
    // another one saved and let go reads what that one saved, and its own save cannot bring back
    // what was there before. A connection that writes nothing takes no lock: whether another
    // window holds the order is only looked up.
    const bool databaseReadOnly = m_db.isReadOnly();
    const bool orderTaken = m_orderLock.take(id);
    // On a read-only connection the order counts as held when IsBlocked says so; otherwise it is
    // held exactly when take failed.
    const bool orderHeld
        = databaseReadOnly ? m_services.IsBlocked(LockDocument, DocOrder, id) : !orderTaken;
    m_lockHolder.clear();
    // The holder's description feeds readOnlyReason.
    if (orderHeld)
        m_lockHolder = m_services.DescribeLock(LockDocument, DocOrder, id);
    std::optional<StoredOrderHeader> stored = store.read(id);
    // A missing row leaves the document unloaded, so editable() is false and every command is
    // refused.
    if (!stored) {
        m_loaded = false;
        m_orderLock.refuseMissingRecord(m_prompter);
        return;
    }
    m_header = stored->header;
    // Kept so that prepareExistingHeader looks for duplicates only when the number is changed.
    m_storedNumber = stored->number;
    m_total = stored->total;
    OrderHeader &h = m_header;
    // «Оплата» and the amount follow the payment history.
    loadPayments(stored->paidAmount);

    // A stored desk below 1 falls back to the user's default desk.
    if (h.idKassa < 1)
        h.idKassa = m_settings.gDefKassa;
    lookUpKassa();

    if (h.idTypeCena > 0) {
        // A price type that no longer exists is cleared: ID 0 and an empty name.
        const std::optional<QString> name = store.priceTypeName(h.idTypeCena);
        h.nameTypeCena = name.value_or(QString());
        if (!name)
            h.idTypeCena = 0;
    }
    lookUpStorno();

    m_salePosted = false;
    m_saleHeld = false;
    // A missing sale document resets the link to 0 and shows a notice in the label; a found one
    // sets the label, the posted flag and whether it is held elsewhere.
    if (h.idDocReal >= 1) {
        const std::optional<LinkedSaleDocument> sale
            = OrderSaleDocument(m_services).linked(h.idDocReal);
        if (!sale) {
            h.idDocReal = 0;
            h.docRealLabel = QStringLiteral("Документ не найден!");
        } else {
            m_salePosted = sale->posted;
            h.docRealLabel = QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № ") + sale->number
                             + QStringLiteral(" от ") + shortDate(sale->date)
                             + QStringLiteral(" г.");
            // As for the order: on a read-only connection this only checks, otherwise a failed
            // take means another window holds the sale.
            m_saleHeld = databaseReadOnly ? m_services.IsBlocked(LockDocument, DocSale, h.idDocReal)
                                          : !m_saleLock.take(h.idDocReal);
            // When the order itself is held, its holder is the one reported; the sale's holder is
            // named only otherwise.
            if (m_saleHeld && !orderHeld)
                m_lockHolder = m_services.DescribeLock(LockDocument, DocSale, h.idDocReal);
        }
    }

    // The order is read-only when another window holds it, when its sale document is posted
    // or held elsewhere, or when the database cannot be written; otherwise this document keeps
    // the order's lock. (A connection opened only to read finds the order as a desk would.)
    const bool readOnly
        = orderHeld || m_salePosted || m_saleHeld || !m_db.readOnlyReason().isEmpty();
    // A read-only document gives the order's lock back at once, so another window can take it.
    if (readOnly)
        m_orderLock.release();
    m_loaded = true;
    // setReadOnly must come before setSaved: setSaved picks the caption from m_readOnly, so the
    // read-only caption survives.
    setReadOnly(readOnly);
    setSaved(true);
    recomputeTotal();
}

// A save clears the edited flag; the read-only caption overrides both saved and unsaved.
void OrderEditor::setSaved(bool saved)
{
    m_saved = saved;
    if (saved)
        m_headerEdited = false;
    if (m_readOnly)
        m_caption = kCaptionReadOnly;
    else
        m_caption = saved ? kCaptionSaved : kCaptionUnsaved;
}

// The editable caption is always the saved one here, so a caller with unsaved changes follows with
// setSaved(false).
void OrderEditor::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_caption = readOnly ? kCaptionReadOnly : kCaptionSaved;
}

OrderFacts OrderEditor::facts() const
{
    OrderFacts f;
    f.exists = m_loaded;
    // "saved" here means the order has an ID, not that the header has no unsaved changes.
    f.saved = m_orderId > 0;
    f.readOnly = m_readOnly || m_db.isReadOnly();
    f.readOnlyWhy = readOnlyReason();
    f.databaseReadOnly = m_db.isReadOnly();
    f.calculationOff = m_header.autoCalc;
    f.lineCount = int(m_lines.count());
    return f;
}

// Each command is opened from the orderrules verdict on facts(), narrowed further by whether the
// matching list has any rows.
OrderCommands OrderEditor::commands() const
{
    const OrderFacts f = facts();
    OrderCommands c;
    c.editHeader = orderrules::canEdit(f).allowed();
    c.addLines = orderrules::canAddLines(f).allowed();
    c.changeLines = orderrules::canChangeLines(f).allowed();
    c.deleteMaterial = c.changeLines && !m_materials.isEmpty();
    c.deleteReplacement = c.changeLines && !m_replacements.isEmpty();
    c.moreConditions = c.changeLines && m_moreConditions;
    c.chooseOtherCondition = c.changeLines && !m_otherConditionRows.isEmpty();
    c.explainLines = orderrules::canExplainLines(f).allowed();
    c.previousLine = linesEnabled() && canGoBack();
    c.nextLine = linesEnabled() && canGoForward();
    c.paymentHistory = paymentHistoryOpen();
    c.calculationHelp = !m_header.autoCalc;
    c.viewScheme = !m_lines.isEmpty() && lineHasScheme();
    return c;
}

// Example: with a read-only connection that gives no reason and a document already read-only, the
// connection is skipped and the document's own reason (posted, held, holder) is returned; an
// editable document on a writable connection gets an empty string.
QString OrderEditor::readOnlyReason() const
{
    // The database first: nothing else would matter before it can be written.
    if (m_db.isReadOnly() && (!m_readOnly || !m_db.readOnlyReason().isEmpty()))
        return orderrules::databaseReadOnlyReason(m_db.readOnlyReason());
    return m_readOnly ? orderrules::readOnlyReason(m_salePosted, m_saleHeld, m_lockHolder)
                      : QString();
}

// Each OrderWrite opens a transaction; only the outermost one checks whether the sale was posted
// meanwhile, and m_writeDepth counts the nesting.
OrderEditor::OrderWrite::OrderWrite(OrderEditor &doc)
    : m_doc(doc)
    , m_tx(doc.m_db)
{
    if (m_doc.m_writeDepth == 0)
        m_doc.refuseIfPostedNow();
    ++m_doc.m_writeDepth;
}

OrderEditor::OrderWrite::~OrderWrite()
{
    --m_doc.m_writeDepth;
}

// Only the outermost write of an order that has an ID stores the total; nested writes leave that
// to it.
void OrderEditor::OrderWrite::commit()
{
    // The stored total follows the stored lines in the same transaction; the window's own
    // total (with a discount not yet saved) is the save's to write.
    if (m_doc.m_writeDepth == 1 && m_doc.m_orderId > 0)
        storeOrderTotal(m_doc.m_db, m_doc.m_orderId);
    m_tx.commit();
}

// Without a linked sale there is nothing to check. The throw leaves the caller's transaction
// uncommitted, and saveExisting catches OrderRefused to show its message.
void OrderEditor::refuseIfPostedNow()
{
    if (m_header.idDocReal < 1)
        return;
    if (!OrderSaleDocument(m_services).postedNow(m_header.idDocReal))
        return;
    // Posted by the host since the order was loaded: the order is read-only from now on.
    m_salePosted = true;
    setReadOnly(true);
    throw OrderRefused(QStringLiteral("Заказ открыт только для чтения: %1. Ничего не записано.")
                           .arg(readOnlyReason()));
}

// Every header setter depends on this gate: it refuses on a document that is not editable, and
// otherwise marks it edited and switches to the unsaved caption.
bool OrderEditor::changeHeader()
{
    if (!editable())
        return false;
    m_headerEdited = true;
    setSaved(false);
    return true;
}

bool OrderEditor::setNumber(const QString &text)
{
    if (!changeHeader())
        return false;
    m_header.numDoc = text;
    return true;
}

bool OrderEditor::setDate(const QDate &date)
{
    if (!changeHeader())
        return false;
    m_header.dtDoc.setDate(date);
    return true;
}

bool OrderEditor::setState(int state)
{
    // The range is checked before changeHeader, so an invalid state neither is stored nor marks
    // the order unsaved.
    if (state < 0 || state > 2 || !changeHeader())
        return false;
    m_header.state = state;
    return true;
}

bool OrderEditor::setComment(const QString &text)
{
    if (!changeHeader())
        return false;
    m_header.koment = text;
    return true;
}

bool OrderEditor::setNote(const QString &text)
{
    if (!changeHeader())
        return false;
    // The note is cut to its first 100 characters.
    m_header.pometka = leftCharacters(text, 100);
    return true;
}

bool OrderEditor::setCounterparty(qint64 id, const QString &name)
{
    if (!changeHeader())
        return false;
    m_header.idKontra = id;
    m_header.nameKontra = name;
    return true;
}

bool OrderEditor::setProject(qint64 id, const QString &name)
{
    if (!changeHeader())
        return false;
    m_header.idProect = id;
    m_header.nameProect = name;
    return true;
}

bool OrderEditor::setPriceType(qint64 id, const QString &name)
{
    if (!changeHeader())
        return false;
    m_header.idTypeCena = id;
    m_header.nameTypeCena = name;
    return true;
}

// Cancelling the picker returns false and changes nothing; a chosen row is stored through
// setCounterparty, which marks the order unsaved.
bool OrderEditor::pickCounterparty()
{
    if (!editable())
        return false;
    PickRequest request;
    request.mode = KindCounterparties;
    request.currentId = m_header.idKontra;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    if (!row)
        return false;
    return setCounterparty(row->id, row->name);
}

bool OrderEditor::pickProject()
{
    if (!editable())
        return false;
    PickRequest request;
    request.mode = kProjectSelection;
    request.currentId = m_header.idProect;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    if (!row)
        return false;
    return setProject(row->id, row->name);
}

// Text that does not parse is still stored as typed: it counts as 0 in the total and convertHeader
// rejects it at the save. Example: "150" is refused with a message and not stored, while "abc" is
// stored.
bool OrderEditor::setDiscount(const QString &text)
{
    if (!editable())
        return false;
    double percent = 0;
    if (NumberFormat::parseNumber(text, &percent) && !discountInRange(percent)) {
        m_prompter.info(discountOutOfRange(text));
        return false;
    }
    if (!changeHeader())
        return false;
    m_header.skidka = text;
    recomputeTotal();
    return true;
}

bool OrderEditor::setInstallationWithoutDiscount(bool checked)
{
    if (!changeHeader())
        return false;
    m_header.modeSkd = checked;
    recomputeTotal();
    return true;
}

double OrderEditor::totalAfterDiscount(double lines, double installation, double discountPercent,
                                       bool installationOutsideDiscount)
{
    return orderTotalAfterDiscount(lines, installation, discountPercent,
                                   installationOutsideDiscount);
}

// The line sums come from the database for m_orderId, so unsaved line edits do not count; an
// unparsable discount is taken as 0.
double OrderEditor::recomputeTotal()
{
    const OrderLineSums sums = orderLineSums(m_db, m_orderId);
    double discount = 0;
    if (!NumberFormat::parseNumber(m_header.skidka, &discount))
        discount = 0;
    m_total = totalAfterDiscount(sums.lines, sums.installation, discount, m_header.modeSkd);
    return m_total;
}

// "Показать все" selects the whole order's total instead of the current line's.
std::optional<double> OrderEditor::computeMaterialTotal(qint64 currentLine)
{
    OrderMaterials materials(m_services);
    return m_showAll ? materials.orderTotal(m_orderId)
                     : materials.lineTotal(m_orderId, currentLine);
}

QString OrderEditor::formatTotal(double value)
{
    // Fixed format, as the window has always shown its totals: no thousands set apart.
    return NumberFormat::formatMoney(value, NumberFormat::DigitGrouping::None);
}

// A counterparty and a project are required; then the ID decides between update and insert.
OrderEditor::SaveOutcome OrderEditor::save()
{
    if (!editable())
        return SaveOutcome::NotSaved;
    if (m_header.idKontra < 1 || m_header.idProect < 1) {
        m_prompter.info(QStringLiteral("Не заполнены обязательные поля!"));
        return SaveOutcome::NotSaved;
    }
    return m_orderId > 0 ? saveExisting() : saveNew();
}

namespace {

// The values of the header's statements, converted before any statement runs.
std::optional<OrderHeaderValues> convertHeader(const OrderHeader &h, bool numberNeeded,
                                               Prompter &prompter)
{
    OrderHeaderValues v;
    // Only an existing order's number is parsed, leading and trailing spaces aside: " 12 " gives
    // 12, while "12a" is refused. A new order's number comes back from the insert.
    if (numberNeeded) {
        bool ok = false;
        v.numDoc = h.numDoc.trimmed().toLongLong(&ok);
        if (!ok) {
            prompter.info(QStringLiteral("\"%1\" - неверное целое число").arg(h.numDoc));
            return std::nullopt;
        }
    }
    // Unlike setDiscount, the save refuses a discount that does not parse.
    if (!NumberFormat::parseNumber(h.skidka, &v.skidka)) {
        prompter.info(QStringLiteral("\"%1\" - неверное число").arg(h.skidka));
        return std::nullopt;
    }
    if (!discountInRange(v.skidka)) {
        prompter.info(discountOutOfRange(h.skidka));
        return std::nullopt;
    }
    return v;
}

} // namespace

std::optional<OrderHeaderValues> OrderEditor::prepareExistingHeader()
{
    // The total is recomputed first, so the update writes the sum of the lines as stored now.
    recomputeTotal();
    std::optional<OrderHeaderValues> values = convertHeader(m_header, true, m_prompter);
    if (!values)
        return std::nullopt;
    // A number that another order already has is kept only when the user says so.
    if (values->numDoc != m_storedNumber) {
        const std::optional<QDate> other
            = OrderHeaderStore(m_services).numberUsedElsewhere(values->numDoc, m_orderId);
        if (other
            && !m_prompter.confirm(QStringLiteral("Номер %1 уже есть у заказа от %2.\rСохранить "
                                                  "заказ с тем же номером?")
                                       .arg(values->numDoc)
                                       .arg(shortDate(*other))))
            return std::nullopt;
    }
    // Payments the new amount would remove are named and asked about.
    if (!confirmPaymentChange())
        return std::nullopt;
    return values;
}

// Runs inside the caller's transaction: the header update and the payment history commit or fail
// together.
void OrderEditor::writeExistingHeader(const OrderHeaderValues &values)
{
    OrderHeaderStore(m_services).update(m_orderId, m_header, values, m_total, m_settings.userId);
    syncPaymentHistory(m_orderId);
}

// Called only after a commit, so a failed save keeps the old stored number and the unsaved
// caption.
void OrderEditor::headerWritten(const OrderHeaderValues &values)
{
    m_storedNumber = values.numDoc;
    setSaved(true);
}

OrderEditor::SaveOutcome OrderEditor::saveExisting()
{
    const std::optional<OrderHeaderValues> values = prepareExistingHeader();
    if (!values)
        return SaveOutcome::NotSaved;
    // The questions come before the transaction: no desk waits on a message box.
    qint64 warehouse = 0;
    // The sale document is offered for update only when it is linked, the header has unsaved
    // changes and the sale is not posted; a warehouse of 0 means no sale write.
    if (m_header.idDocReal > 0 && !m_saved && !m_salePosted
        && m_prompter.confirm(
            QStringLiteral("Обновить связанный документ?\r     РЕАЛИЗАЦИЯ ТМЦ"))) {
        // A document that could not balance is left as it is, and the user is told so.
        const QString refusal = saleDocumentRefusal();
        if (!refusal.isEmpty())
            m_prompter.info(refusal);
        else
            warehouse = saleWarehouse();
    }
    SaleWrite sale;
    try {
        Transaction tx(m_db);
        // Checking for a posting only when the sale is rewritten lets a header-only save go
        // through.
        if (warehouse > 0)
            refuseIfPostedNow();
        writeExistingHeader(*values);
        if (warehouse > 0)
            writeSaleDocument(warehouse, &sale);
        tx.commit();
    } catch (const OrderRefused &e) {
        m_prompter.info(e.message());
        return SaveOutcome::NotSaved;
    } catch (const DbError &e) {
        m_prompter.info(kSaveFailed + QStringLiteral("\r") + QString::fromUtf8(e.what()));
        return SaveOutcome::NotSaved;
    }
    // A newly created sale document is adopted only after the commit succeeded.
    if (sale.created)
        adoptSaleDocument(sale);
    headerWritten(*values);
    return SaveOutcome::SavedClose;
}

OrderEditor::SaveOutcome OrderEditor::saveNew()
{
    const std::optional<OrderHeaderValues> converted = convertHeader(m_header, false, m_prompter);
    if (!converted)
        return SaveOutcome::NotSaved;
    OrderHeaderValues values = *converted;

    // Dated today: the current time of day; any other day: 23:59:00 of that day.
    const QDate date = m_header.dtDoc.date();
    const QDateTime now = QDateTime::currentDateTime();
    // Example: a date of today keeps the current time; any other day is stored at 23:59:00 of that
    // day.
    const QDateTime dtDoc = date == now.date() ? now : QDateTime(date, QTime(23, 59, 0));

    qint64 newId = 0;
    try {
        Transaction tx(m_db);
        newId = OrderHeaderStore(m_services)
                    .insert(m_header, values, m_total, m_settings.userId, dtDoc);
        syncPaymentHistory(newId);
        tx.commit();
    } catch (const DbError &e) {
        m_prompter.info(kSaveFailed + QStringLiteral("\r") + QString::fromUtf8(e.what()));
        return SaveOutcome::NotSaved;
    }

    // In-memory state changes only after the commit, so a failed insert leaves the order new.
    m_orderId = newId;
    m_storedNumber = values.numDoc;
    // The field now shows the number the insert returned in place of the typed text.
    m_header.numDoc = QString::number(values.numDoc);
    m_header.dtDoc = dtDoc;
    // Nobody else knows the new ID yet, so the lock is free.
    m_orderLock.take(m_orderId);
    setSaved(true);
    // The window stays open: with an ID the order's lines can now be added.
    return SaveOutcome::SavedStayOpen;
}

// Saved, read-only or unloaded documents close at once; declining the question closes without
// saving.
bool OrderEditor::mayClose()
{
    if (m_saved || m_readOnly || !m_loaded)
        return true;
    if (!m_prompter.confirm(QStringLiteral("Сохранить документ?")))
        return true;
    // A save that failed has said why; the window stays open with what the user typed.
    save();
    return m_saved;
}

// m_destroyed makes any call after the first do nothing, so the destructor does not release twice
// after FormDestroy.
void OrderEditor::releaseLocks()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Each lock is given back on its own; one that could not be is reported, never dropped.
    std::optional<DbError> failed;
    for (RecordEditLock *lock : {&m_orderLock, &m_saleLock}) {
        // The ID is read before release, so the report can name the record.
        const qint64 held = lock->id();
        try {
            lock->release();
        } catch (const DbError &e) {
            reportUnreleasedLock(LockDocument, lock == &m_orderLock ? DocOrder : DocSale, held,
                                 e.message());
            if (!failed)
                failed = e;
        }
    }
    // Both locks are tried first; only the first failure is rethrown.
    if (failed)
        throw *failed;
}

} // namespace vorlan
