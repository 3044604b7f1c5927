/*
 * Loads an order, lets the user edit its header, works out its total after discount and writes it
 * back, keeping the order's lock and the linked sale document's lock for as long as the window
 * holds them. LoadDocZakaz fills the header through loadNew or loadExisting and then the tables;
 * every header setter goes through changeHeader, which marks the document unsaved. btnSaveClick
 * sends a new order to saveNew (insert, number drawn inside the transaction, then lock) and a
 * stored one to saveExisting (duplicate-number and payment questions first, then header and
 * optional sale document in one transaction). The shared state is m_header, m_idDoc, m_readOnly,
 * m_docSaved and the two lock IDs, which FormDestroy hands back.
 */
#include "order/OrderDocument.h"

#include "context/ModuleContext.h"
#include "order/OrderTotals.h"
#include "platform/Money.h"
#include "platform/NumberFormat.h"
#include "platform/TextWidth.h"

#include <QLocale>

#include <optional>
#include <utility>

namespace vorlan {

namespace {

// The window's captions: a new order, a saved one, one with unsaved edits (the trailing asterisk)
// and one opened read-only; SetDocSaved and SetReadOnlyMode choose among the last three.
const QString kCaptionNew = QStringLiteral("Документ: ЗАКАЗ");
const QString kCaptionSaved = QStringLiteral("Документ ЗАКАЗ");
const QString kCaptionUnsaved = QStringLiteral("Документ ЗАКАЗ *");
const QString kCaptionReadOnly = QStringLiteral("Документ ЗАКАЗ (Только чтение)");
const QString kSaveFailed = QStringLiteral("Ошибка при сохранении документа!");

// kActionSaved is the action code LogUserAction gets for both a created and a saved order;
// kParamModeSkd is the parameter a new order reads its installation mode from; kProjectSelection
// is the pick mode of the project list.
constexpr int kActionSaved = 350;
constexpr int kParamModeSkd = 41;
constexpr int kProjectSelection = 3;

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A discount is a share of the order: from nothing to all of it.
bool discountInRange(double percent)
{
    // Both ends are allowed: 0 and 100 pass, -0.5 and 100.5 do not; a NaN fails both comparisons
    // and is refused as well.
    return percent >= 0 && percent <= 100;
}

QString discountOutOfRange(const QString &text)
{
    // The typed text is trimmed so the message shows the value without the spaces around it.
    return QStringLiteral("Скидка должна быть от 0 до 100 %, а не %1.").arg(text.trimmed());
}

} // namespace

// Keeps a pointer to the context's settings, so the context must outlive the settings copy; the
// cash desk and the reversal service are copied by value.
OrderSettings OrderSettings::fromContext(ModuleContext &context)
{
    OrderSettings s;
    s.moduleSettings = &context.settings;
    s.userId = context.userId();
    s.gDefKassa = context.settings.gDefKassa;
    s.gIDUslStorno = context.settings.gIDUslStorno;
    return s;
}

// The services and the prompter are held by reference and must outlive the document; the
// connection is the one the services use.
OrderDocument::OrderDocument(DataServices &services, Prompter &prompter, OrderSettings settings)
    : m_services(services)
    , m_db(services.connection())
    , m_prompter(prompter)
    , m_settings(settings)
{
}

OrderDocument::~OrderDocument()
{
    // A DbError leaving a destructor would end the program, so it is caught here; FormDestroy's
    // own flag makes a call made earlier by the window and this one release the locks only once.
    try {
        FormDestroy();
    } catch (const DbError &) {
        // reported by FormDestroy for the program to show before it ends
    }
}

// Per-load state is reset before reading, so a reload does not keep the edit column or lines
// marked for schema recalculation. An ID below 1 means a new order. The tables are filled after
// the header, once m_idDoc is set, and checkLines runs last, when all of them are in.
void OrderDocument::LoadDocZakaz(qint64 id)
{
    m_idDoc = id;
    m_schemaRecalcLines.clear();
    m_editCol = 0;
    m_editCommitted = true;
    if (id < 1)
        loadNew();
    else
        loadExisting(id);
    LoadListTablProduct();
    LoadListTablMaterial();
    RefreshDopTovar();
    LoadListTablTZ();
    checkLines();
}

// The table name is spliced into the SQL text, so only fixed table names may be passed; found must
// point to a variable and is always written, and a missing row gives an empty name.
QString OrderDocument::lookUpName(const QString &table, qint64 id, bool *found)
{
    Query q = m_db.query(QStringLiteral("SELECT name FROM %1 WHERE ID=:pID;").arg(table));
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    *found = q.next();
    const QString name = *found ? q.toText(0) : QString();
    q.finish();
    return name;
}

void OrderDocument::lookUpKassa()
{
    bool found = false;
    const QString name = lookUpName(QStringLiteral("tKassa"), m_header.idKassa, &found);
    if (!found) {
        m_header.nameKassa.clear();
        // The ID is kept even when no cash desk has it: only the shown name is cleared and the
        // user told.
        m_prompter.info(QStringLiteral("Не определена касса!"));
    } else {
        // The name is stored with a leading space.
        m_header.nameKassa = QStringLiteral(" ") + name;
    }
}

void OrderDocument::lookUpStorno()
{
    m_header.nameUslStorno.clear();
    // An ID of 0 or less means no reversal service; an ID no row has is reset to 0, so the next
    // save writes none.
    if (m_header.idUslStorno <= 0)
        return;
    bool found = false;
    const QString name = lookUpName(QStringLiteral("tTovar"), m_header.idUslStorno, &found);
    if (!found)
        m_header.idUslStorno = 0;
    else
        m_header.nameUslStorno = name;
}

void OrderDocument::loadNew()
{
    // The number shown here is only a preview: saveNew draws the number again inside its
    // transaction, so the saved order can get a higher one.
    m_header = OrderHeader();
    m_header.numDoc = QString::number(m_services.NextDocNumber(DocOrder));
    m_header.dtDoc = QDateTime::currentDateTime();

    const struct
    {
        int element;
        qint64 *id;
        QString *name;
    } defaults[] = {{7, &m_header.idKontra, &m_header.nameKontra},
                    {8, &m_header.idProect, &m_header.nameProect},
                    {6, &m_header.idTypeCena, &m_header.nameTypeCena}};
    // Each element code is looked up as the user's default; only an ID above zero replaces the
    // empty value a fresh header has.
    for (const auto &d : defaults) {
        const DefaultElement found = m_services.GetDefaultElement(m_settings.userId, d.element);
        if (found.ID > 0) {
            *d.id = found.ID;
            *d.name = found.Name;
        }
    }

    m_header.idKassa = m_settings.gDefKassa;
    lookUpKassa();
    m_header.modeSkd = m_services.ReadParamInt(kParamModeSkd) == 1;
    m_header.idUslStorno = m_settings.gIDUslStorno;
    lookUpStorno();

    m_docRealProved = false;
    m_docRealLocked = false;
    // On a database that cannot be written a new order opens read-only.
    m_readOnly = m_db.isReadOnly(); // a new order could not be saved
    m_docSaved = false;
    m_caption = kCaptionNew;
    m_loaded = true;
    ReCalcSummaDoc();
}

void OrderDocument::loadExisting(qint64 id)
{
    m_header = OrderHeader();
    // The order's lock is taken before its header is read: a window that gets it only after
    // another one saved and let go reads what that one saved, and its own save cannot bring back
    // what was there before. A connection that writes nothing takes no lock: whether another
    // window holds the order is only looked up.
    const bool databaseReadOnly = m_db.isReadOnly();
    const bool orderTaken = !databaseReadOnly && m_services.TryBlocking(LockDocument, DocOrder, id);
    // On a writable database a lock that could not be taken means someone else holds it; on a
    // read-only one nothing was tried, so the holder is asked for directly.
    const bool orderHeld
        = databaseReadOnly ? m_services.IsBlocked(LockDocument, DocOrder, id) : !orderTaken;
    m_lockHolder.clear();
    if (orderTaken)
        m_orderLockId = id;
    else if (orderHeld)
        m_lockHolder = m_services.DescribeLock(LockDocument, DocOrder, id);
    // The counterparty is read by a subquery, so an order whose counterparty row is gone still
    // loads with an empty name; the project is joined, so an order whose project row is gone is
    // not found and ends as the parameter error below.
    Query q = m_db.query(QStringLiteral(
        "SELECT T1.*, (SELECT tKontra.name FROM tKontra WHERE tKontra.ID=T1.id_kontra) as "
        "NameKA, tProect.name as NameProect FROM t_PIn1GzDocZakaz T1, tProect WHERE "
        "((T1.ID=:pID) AND (T1.id_proect=tProect.ID));"));
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    if (!q.next()) {
        q.finish();
        // The lock taken above is handed back so a failed load does not keep the order held.
        if (orderTaken)
            m_services.SetBlocking(LockDocument, DocOrder, id, false);
        m_orderLockId = 0;
        m_loaded = false;
        m_prompter.info(QStringLiteral("Ошибка при передаче параметра!"));
        return;
    }
    OrderHeader &h = m_header;
    h.numDoc = QString::number(q.toInt(QStringLiteral("numdoc")));
    // The stored number is kept apart from the editable text: prepareExistingHeader checks for
    // duplicates only when the two differ.
    m_storedNumber = q.toInt(QStringLiteral("numdoc"));
    h.dtDoc = q.toDateTime(QStringLiteral("dt_doc"));
    h.state = int(q.toInt(QStringLiteral("fl_state")));
    h.idKontra = q.toInt(QStringLiteral("id_kontra"));
    h.nameKontra = q.toText(QStringLiteral("NameKA"));
    h.idProect = q.toInt(QStringLiteral("id_proect"));
    h.nameProect = q.toText(QStringLiteral("NameProect"));
    m_summaDoc = q.toDouble(QStringLiteral("summadoc"));
    h.koment = q.toText(QStringLiteral("koment"));
    h.idTypeCena = q.toInt(QStringLiteral("id_typeCena"));
    h.idDocReal = q.toInt(QStringLiteral("id_DocReal"));
    h.idKassa = q.toInt(QStringLiteral("id_kassa"));
    h.idUslStorno = q.toInt(QStringLiteral("id_usl_storn"));
    // A discount stored as NULL is shown as "0".
    h.skidka = q.isNull(QStringLiteral("skidka"))
                   ? QStringLiteral("0")
                   : NumberFormat::formatNumber(q.toDouble(QStringLiteral("skidka")));
    h.pometka = q.toText(QStringLiteral("pometka"));
    h.autoCalc = q.toInt(QStringLiteral("auto_calc")) == 1;
    // A NULL mode keeps the value the fresh header was built with.
    if (!q.isNull(QStringLiteral("ModeCalcSkd")))
        h.modeSkd = q.toInt(QStringLiteral("ModeCalcSkd")) == 1;
    // Read before finish(), which ends access to the row; loadPayments then sets the payment
    // fields from the history.
    const double sumOplata = q.toDouble(QStringLiteral("SumOplata"));
    q.finish();
    // «Оплата» and the amount follow the payment history.
    loadPayments(sumOplata);

    // An order saved without a cash desk takes the module's default one.
    if (h.idKassa < 1)
        h.idKassa = m_settings.gDefKassa;
    lookUpKassa();

    if (h.idTypeCena > 0) {
        bool found = false;
        h.nameTypeCena = lookUpName(QStringLiteral("tTypeCena"), h.idTypeCena, &found);
        // A price type no row has is dropped, so the order falls back to none rather than saving a
        // dangling ID.
        if (!found)
            h.idTypeCena = 0;
    }
    lookUpStorno();

    m_docRealProved = false;
    m_docRealLocked = false;
    // A linked sale document is looked up for its label, its posted flag and its lock; one no row
    // has is unlinked (ID 0) and labelled as not found.
    if (h.idDocReal >= 1) {
        Query r = m_db.query(
            QStringLiteral("SELECT numdoc, dt_doc, fl_proved FROM tDocRaschod WHERE ID=:pID;"));
        r.bindInt(QStringLiteral(":pID"), h.idDocReal);
        r.exec();
        if (!r.next()) {
            r.finish();
            h.idDocReal = 0;
            h.docRealLabel = QStringLiteral("Документ не найден!");
        } else {
            // Any non-zero flag counts as posted, which alone makes the order read-only below.
            m_docRealProved = r.toInt(2) != 0;
            h.docRealLabel = QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № ") + r.toText(0)
                             + QStringLiteral(" от ") + shortDate(r.toDateTime(1).date())
                             + QStringLiteral(" г.");
            r.finish();
            // Like the order's lock: only looked up on a read-only connection, taken otherwise,
            // and its ID remembered only when taken.
            if (databaseReadOnly) {
                m_docRealLocked = m_services.IsBlocked(LockDocument, DocSale, h.idDocReal);
            } else {
                m_docRealLocked = !m_services.TryBlocking(LockDocument, DocSale, h.idDocReal);
                if (!m_docRealLocked)
                    m_docRealLockId = h.idDocReal;
            }
            // The holder of the order's own lock is what the user is shown first; the sale
            // document's holder is described only when the order itself was free.
            if (m_docRealLocked && !orderHeld)
                m_lockHolder = m_services.DescribeLock(LockDocument, DocSale, h.idDocReal);
        }
    }

    // The order is read-only when another window holds it, when its sale document is posted
    // or held elsewhere, or when the database cannot be written; otherwise this document keeps
    // the order's lock. (A connection opened only to read finds the order as a desk would.)
    const bool readOnly
        = orderHeld || m_docRealProved || m_docRealLocked || !m_db.readOnlyReason().isEmpty();
    // A read-only window gives the order's lock back at once so another window can edit the order.
    if (readOnly && orderTaken) {
        m_services.SetBlocking(LockDocument, DocOrder, id, false);
        m_orderLockId = 0;
    }
    m_loaded = true;
    // This order matters: SetDocSaved reads m_readOnly to choose its caption, so the read-only
    // caption survives the call after it.
    SetReadOnlyMode(readOnly);
    SetDocSaved(true);
    ReCalcSummaDoc();
}

void OrderDocument::SetDocSaved(bool saved)
{
    m_docSaved = saved;
    // Only saving clears the flag; marking the document unsaved leaves it as changeHeader set it.
    if (saved)
        m_headerEdited = false;
    if (m_readOnly)
        m_caption = kCaptionReadOnly;
    else
        m_caption = saved ? kCaptionSaved : kCaptionUnsaved;
}

void OrderDocument::SetReadOnlyMode(bool readOnly)
{
    m_readOnly = readOnly;
    m_caption = readOnly ? kCaptionReadOnly : kCaptionSaved;
}

OrderFacts OrderDocument::facts() const
{
    OrderFacts f;
    f.exists = m_loaded;
    f.saved = m_idDoc > 0;
    // A connection that cannot write makes the order read-only even when the order itself was not
    // marked so.
    f.readOnly = m_readOnly || m_db.isReadOnly();
    f.readOnlyWhy = readOnlyReason();
    f.databaseReadOnly = m_db.isReadOnly();
    f.calculationOff = m_header.autoCalc;
    f.lineCount = int(m_lines.count());
    return f;
}

QString OrderDocument::readOnlyReason() const
{
    // The database first: nothing else would matter before it can be written.
    if (m_db.isReadOnly() && (!m_readOnly || !m_db.readOnlyReason().isEmpty()))
        return orderrules::databaseReadOnlyReason(m_db.readOnlyReason());
    // Reached also when the database is read-only but the order is marked read-only and the
    // database gives no reason of its own; then the order's reasons (posted sale, held sale, lock
    // holder) are shown.
    return m_readOnly ? orderrules::readOnlyReason(m_docRealProved, m_docRealLocked, m_lockHolder)
                      : QString();
}

// Write guards nest: only the outermost one checks whether the sale document has been posted since
// loading. If that check throws, the constructor is left before the depth is raised, so the depth
// stays balanced.
OrderDocument::OrderWrite::OrderWrite(OrderDocument &doc)
    : m_doc(doc)
    , m_tx(doc.m_db)
{
    if (m_doc.m_writeDepth == 0)
        m_doc.refuseIfPostedNow();
    ++m_doc.m_writeDepth;
}

OrderDocument::OrderWrite::~OrderWrite()
{
    --m_doc.m_writeDepth;
}

void OrderDocument::OrderWrite::commit()
{
    // The stored total follows the stored lines in the same transaction; the window's own
    // total (with a discount not yet saved) is the save's to write.
    if (m_doc.m_writeDepth == 1 && m_doc.m_idDoc > 0)
        storeOrderTotal(m_doc.m_db, m_doc.m_idDoc);
    m_tx.commit();
}

void OrderDocument::refuseIfPostedNow()
{
    if (m_header.idDocReal < 1)
        return;
    Query q = m_db.query(QStringLiteral("SELECT fl_proved FROM tDocRaschod WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), m_header.idDocReal);
    q.exec();
    // A missing sale row or a NULL flag counts as not posted, so the write goes ahead.
    const bool posted = q.next() && !q.isNull(0) && q.toInt(0) != 0;
    q.finish();
    if (!posted)
        return;
    // Posted by the host since the order was loaded: the order is read-only from now on.
    m_docRealProved = true;
    // The state is marked before the throw, so the window stays read-only and its reason names the
    // posted sale.
    SetReadOnlyMode(true);
    throw OrderRefused(QStringLiteral("Заказ открыт только для чтения: %1. Ничего не записано.")
                           .arg(readOnlyReason()));
}

// Every header setter goes through here: when the document cannot be edited the header is left
// untouched and false is returned; otherwise the caption turns unsaved.
bool OrderDocument::changeHeader()
{
    if (!editable())
        return false;
    m_headerEdited = true;
    SetDocSaved(false);
    return true;
}

bool OrderDocument::setNumDoc(const QString &text)
{
    if (!changeHeader())
        return false;
    m_header.numDoc = text;
    return true;
}

bool OrderDocument::setDate(const QDate &date)
{
    if (!changeHeader())
        return false;
    m_header.dtDoc.setDate(date);
    return true;
}

bool OrderDocument::setState(int state)
{
    // The range matches orderStateText; it is checked before changeHeader, so a state such as 3 is
    // refused without marking the document unsaved.
    if (state < 0 || state > 2 || !changeHeader())
        return false;
    m_header.state = state;
    return true;
}

bool OrderDocument::setKoment(const QString &text)
{
    if (!changeHeader())
        return false;
    m_header.koment = text;
    return true;
}

bool OrderDocument::setPometka(const QString &text)
{
    if (!changeHeader())
        return false;
    // Held to 100 by leftCharacters before it is stored.
    m_header.pometka = leftCharacters(text, 100);
    return true;
}

bool OrderDocument::setKontra(qint64 id, const QString &name)
{
    if (!changeHeader())
        return false;
    m_header.idKontra = id;
    m_header.nameKontra = name;
    return true;
}

bool OrderDocument::setProect(qint64 id, const QString &name)
{
    if (!changeHeader())
        return false;
    m_header.idProect = id;
    m_header.nameProect = name;
    return true;
}

bool OrderDocument::setTypeCena(qint64 id, const QString &name)
{
    if (!changeHeader())
        return false;
    m_header.idTypeCena = id;
    m_header.nameTypeCena = name;
    return true;
}

// A cancelled pick returns false and changes nothing; the current counterparty is passed so the
// catalogue can start on it.
bool OrderDocument::btnAddKAClick()
{
    if (!editable())
        return false;
    PickRequest request;
    request.mode = KindCounterparties;
    request.currentId = m_header.idKontra;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    if (!row)
        return false;
    return setKontra(row->id, row->name);
}

bool OrderDocument::btnAddProectClick()
{
    if (!editable())
        return false;
    PickRequest request;
    request.mode = kProjectSelection;
    request.currentId = m_header.idProect;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    if (!row)
        return false;
    return setProect(row->id, row->name);
}

// Only a number out of range is refused here: "150" is reported and not stored, while text that
// does not parse, such as "abc", is stored and counts as 0 in the total until convertHeader
// refuses it at save.
bool OrderDocument::setSkidka(const QString &text)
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
    ReCalcSummaDoc();
    return true;
}

bool OrderDocument::setModeSkd(bool checked)
{
    if (!changeHeader())
        return false;
    // The installation mode changes the total, so the total is recalculated straight away.
    m_header.modeSkd = checked;
    ReCalcSummaDoc();
    return true;
}

double OrderDocument::totalAfterDiscount(double lines, double installation, double discountPercent,
                                         bool installationOutsideDiscount)
{
    return orderTotalAfterDiscount(lines, installation, discountPercent,
                                   installationOutsideDiscount);
}

// Line sums come from the stored lines of m_idDoc; the discount comes from the header's text, and
// text that does not parse counts as 0, so "abc" gives the undiscounted total.
double OrderDocument::ReCalcSummaDoc()
{
    const OrderLineSums sums = orderLineSums(m_db, m_idDoc);
    double discount = 0;
    if (!NumberFormat::parseNumber(m_header.skidka, &discount))
        discount = 0;
    m_summaDoc = totalAfterDiscount(sums.lines, sums.installation, discount, m_header.modeSkd);
    return m_summaDoc;
}

// No value for an unsaved order or one without product lines; otherwise the sum of all materials
// when m_showAll is set, or of the given line's materials only.
std::optional<double> OrderDocument::ReCalcSummaMat(qint64 currentLine)
{
    if (m_idDoc < 1)
        return std::nullopt;
    {
        Query any
            = m_db.query(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE id_doc=:pID;"));
        any.bindInt(QStringLiteral(":pID"), m_idDoc);
        any.exec();
        const bool hasLines = any.next() && any.toInt(0) > 0;
        any.finish();
        if (!hasLines)
            return std::nullopt;
    }
    Query q = m_db.query(
        m_showAll ? QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE (id_doc=:pID);")
                  : QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE ((id_doc=:pID) "
                                   "AND (id_poduct_str=:pLine));"));
    q.bindInt(QStringLiteral(":pID"), m_idDoc);
    if (!m_showAll)
        q.bindInt(QStringLiteral(":pLine"), currentLine);
    q.exec();
    const double sum = q.next() ? q.toDouble(0) : 0;
    q.finish();
    return sum;
}

QString OrderDocument::formatTotal(double value)
{
    // Fixed format, as the window has always shown its totals: no thousands set apart.
    return NumberFormat::formatMoney(value, NumberFormat::DigitGrouping::None);
}

// A counterparty and a project are required for both a new and a stored order; everything else is
// checked by the save path.
OrderDocument::SaveOutcome OrderDocument::btnSaveClick()
{
    if (!editable())
        return SaveOutcome::NotSaved;
    if (m_header.idKontra < 1 || m_header.idProect < 1) {
        m_prompter.info(QStringLiteral("Не заполнены обязательные поля!"));
        return SaveOutcome::NotSaved;
    }
    return m_idDoc > 0 ? saveExisting() : saveNew();
}

namespace {

// The values of the header's statements, converted before any statement runs.
std::optional<OrderHeaderValues> convertHeader(const OrderHeader &h, bool numberNeeded,
                                               Prompter &prompter)
{
    OrderHeaderValues v;
    if (numberNeeded) {
        bool ok = false;
        // Spaces around the number are ignored: " 12 " gives 12, while "12a" is refused. A new
        // order skips this, because its number is drawn anew inside the insert's transaction.
        v.numDoc = h.numDoc.trimmed().toLongLong(&ok);
        if (!ok) {
            prompter.info(QStringLiteral("\"%1\" - неверное целое число").arg(h.numDoc));
            return std::nullopt;
        }
    }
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

// The order date is a separate argument because saveNew writes an adjusted time, not the header's;
// the paid amount is written only when the payment flag is set, otherwise 0, and both flags go in
// as 0 or 1.
SqlParams headerParams(const OrderHeader &h, const OrderHeaderValues &v, double summaDoc,
                       qint64 userId, const QDateTime &dtDoc)
{
    return {
        {QStringLiteral(":pDt_doc"), dtDoc},
        {QStringLiteral(":pSummadoc"), summaDoc},
        {QStringLiteral(":pID_KA"), h.idKontra},
        {QStringLiteral(":pID_Proect"), h.idProect},
        {QStringLiteral(":pKoment"), h.koment},
        {QStringLiteral(":pID_User"), userId},
        {QStringLiteral(":pStateDoc"), qint64(h.state)},
        {QStringLiteral(":pID_TypeCena"), h.idTypeCena},
        {QStringLiteral(":pID_DocReal"), h.idDocReal},
        {QStringLiteral(":pSOplat"), h.oplata ? h.sumOplata : 0.0},
        {QStringLiteral(":pKassaID"), h.idKassa},
        {QStringLiteral(":pUslStornID"), h.idUslStorno},
        {QStringLiteral(":pSkidka"), v.skidka},
        {QStringLiteral(":pPometka"), h.pometka},
        {QStringLiteral(":pModeSkd"), qint64(h.modeSkd ? 1 : 0)},
        {QStringLiteral(":pAuto_calc"), qint64(h.autoCalc ? 1 : 0)},
    };
}

} // namespace

std::optional<OrderHeaderValues> OrderDocument::prepareExistingHeader()
{
    // Recalculated first so the total written by writeExistingHeader matches the current lines and
    // discount.
    ReCalcSummaDoc();
    std::optional<OrderHeaderValues> values = convertHeader(m_header, true, m_prompter);
    if (!values)
        return std::nullopt;
    // A number that another order already has is kept only when the user says so.
    if (values->numDoc != m_storedNumber) {
        // Ordered by date, so the question names the earliest other order with that number.
        Query q = m_db.query(QStringLiteral("SELECT dt_doc FROM t_PIn1GzDocZakaz WHERE "
                                            "((numdoc=:pNum) AND (ID<>:pID)) ORDER BY dt_doc;"));
        q.bindInt(QStringLiteral(":pNum"), values->numDoc).bindInt(QStringLiteral(":pID"), m_idDoc);
        q.exec();
        const bool used = q.next();
        const QDate other = used ? q.toDateTime(0).date() : QDate();
        q.finish();
        if (used
            && !m_prompter.confirm(QStringLiteral("Номер %1 уже есть у заказа от %2.\rСохранить "
                                                  "заказ с тем же номером?")
                                       .arg(values->numDoc)
                                       .arg(shortDate(other))))
            return std::nullopt;
    }
    // Payments the new amount would remove are named and asked about.
    if (!confirmPaymentChange())
        return std::nullopt;
    return values;
}

// Runs inside the caller's transaction: header, log entry and payment history are written together
// or not at all.
void OrderDocument::writeExistingHeader(const OrderHeaderValues &values)
{
    Query q = m_db.query(QStringLiteral(
        "UPDATE t_PIn1GzDocZakaz SET numdoc=:pNumdoc, dt_doc=:pDt_doc, summadoc=:pSummadoc, "
        "id_kontra=:pID_KA, id_proect=:pID_Proect, koment=:pKoment, id_user=:pID_User, "
        "fl_state=:pStateDoc, id_typeCena=:pID_TypeCena, id_DocReal=:pID_DocReal, "
        "SumOplata=:pSOplat, id_kassa=:pKassaID, id_usl_storn=:pUslStornID, "
        "skidka=:pSkidka, pometka=:pPometka, ModeCalcSkd=:pModeSkd, auto_calc=:pAuto_calc "
        "WHERE ID=:pID;"));
    q.bindAll(headerParams(m_header, values, m_summaDoc, m_settings.userId, m_header.dtDoc));
    q.bindInt(QStringLiteral(":pNumdoc"), values.numDoc);
    q.bindInt(QStringLiteral(":pID"), m_idDoc);
    q.exec();
    q.finish();
    m_services.LogUserAction(kActionSaved, values.numDoc,
                             QStringLiteral("Документ Заказ Продукции №")
                                 + QString::number(values.numDoc) + QStringLiteral(" от ")
                                 + shortDate(m_header.dtDoc.date()) + QStringLiteral(" сохранен"),
                             QString());
    syncPaymentHistory(m_idDoc);
}

// Called only after the commit, so a failed save keeps the old stored number and the unsaved
// caption.
void OrderDocument::headerWritten(const OrderHeaderValues &values)
{
    m_storedNumber = values.numDoc;
    SetDocSaved(true);
}

OrderDocument::SaveOutcome OrderDocument::saveExisting()
{
    const std::optional<OrderHeaderValues> values = prepareExistingHeader();
    if (!values)
        return SaveOutcome::NotSaved;
    // The questions come before the transaction: no desk waits on a message box.
    qint64 warehouse = 0;
    // The sale document is offered for update only when one is linked, the order has unsaved
    // changes and the sale is not posted; a warehouse above 0 means the user agreed and the
    // document can balance.
    if (m_header.idDocReal > 0 && !m_docSaved && !m_docRealProved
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
        // Only when the sale document is to be rewritten is its posted state checked again, now
        // inside the transaction.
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
    // The new sale document is taken into the window only after the commit, so a rolled-back save
    // leaves the window's link unchanged.
    if (sale.created)
        adoptSaleDocument(sale);
    headerWritten(*values);
    return SaveOutcome::SavedClose;
}

// A new order is inserted with a number drawn inside the transaction, then the window takes its
// new ID and locks it.
OrderDocument::SaveOutcome OrderDocument::saveNew()
{
    const std::optional<OrderHeaderValues> converted = convertHeader(m_header, false, m_prompter);
    if (!converted)
        return SaveOutcome::NotSaved;
    OrderHeaderValues values = *converted;

    // Dated today: the current time of day; any other day: 23:59:00 of that day.
    const QDate date = m_header.dtDoc.date();
    const QDateTime now = QDateTime::currentDateTime();
    // For example, an order dated yesterday is stored at 23:59:00 of yesterday, and one dated
    // today at the current time.
    const QDateTime dtDoc = date == now.date() ? now : QDateTime(date, QTime(23, 59, 0));

    qint64 newId = 0;
    try {
        Transaction tx(m_db);
        // Numbered inside the insert's transaction: two desks never write the same number.
        values.numDoc = m_services.NextDocNumber(DocOrder);
        Query q = m_db.insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_proect, koment, id_user_creater, id_user, fl_state, id_typeCena, id_DocReal, "
            "SumOplata, id_kassa, id_usl_storn, skidka, pometka, ModeCalcSkd, auto_calc) VALUES "
            "(:pNumdoc, :pDt_doc, :pSummadoc, :pVidDocKod, :pID_KA, :pID_Proect, :pKoment, "
            ":pID_UserCreater, :pID_User, :pStateDoc, :pID_TypeCena, :pID_DocReal, :pSOplat, "
            ":pKassaID, :pUslStornID, :pSkidka, :pPometka, :pModeSkd, :pAuto_calc);"));
        q.bindAll(headerParams(m_header, values, m_summaDoc, m_settings.userId, dtDoc));
        q.bindInt(QStringLiteral(":pNumdoc"), values.numDoc);
        q.bindInt(QStringLiteral(":pVidDocKod"), DocOrder);
        q.bindInt(QStringLiteral(":pID_UserCreater"), m_settings.userId);
        newId = q.execInsert();
        q.finish();
        if (newId < 1)
            throw DbError(kSaveFailed);
        m_services.LogUserAction(kActionSaved, values.numDoc,
                                 QStringLiteral("Документ Заказ Продукции №")
                                     + QString::number(values.numDoc) + QStringLiteral(" от ")
                                     + shortDate(date) + QStringLiteral(" СОЗДАН"),
                                 QString());
        syncPaymentHistory(newId);
        tx.commit();
    } catch (const DbError &e) {
        m_prompter.info(kSaveFailed + QStringLiteral("\r") + QString::fromUtf8(e.what()));
        return SaveOutcome::NotSaved;
    }

    // The window's state changes only after the commit: a failed insert leaves it a new, unsaved
    // order with no ID.
    m_idDoc = newId;
    m_storedNumber = values.numDoc;
    m_header.numDoc = QString::number(values.numDoc);
    m_header.dtDoc = dtDoc;
    // Nobody else knows the new ID yet, so the lock is free.
    if (m_services.TryBlocking(LockDocument, DocOrder, m_idDoc))
        m_orderLockId = m_idDoc;
    SetDocSaved(true);
    return SaveOutcome::SavedStayOpen;
}

// Returns whether the window may close: it closes without a question when nothing is pending, and
// also when the user declines to save.
bool OrderDocument::FormCloseQuery()
{
    if (m_docSaved || m_readOnly || !m_loaded)
        return true;
    if (!m_prompter.confirm(QStringLiteral("Сохранить документ?")))
        return true;
    // A save that failed has said why; the window stays open with what the user typed.
    btnSaveClick();
    return m_docSaved;
}

void OrderDocument::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Each lock is given back on its own; one that could not be is reported, never dropped.
    std::optional<DbError> failed;
    const auto release = [&](int kind, qint64 &id) {
        // The ID is zeroed before the attempt, so a later call never tries the same lock twice,
        // even after a failure.
        const qint64 held = std::exchange(id, 0);
        if (held <= 0)
            return;
        try {
            m_services.SetBlocking(LockDocument, kind, held, false);
        } catch (const DbError &e) {
            reportUnreleasedLock(LockDocument, kind, held, e.message());
            if (!failed)
                failed = e;
        }
    };
    // Both locks are attempted even when the first fails; only the first error is thrown, after
    // both.
    release(DocOrder, m_orderLockId);
    release(DocSale, m_docRealLockId);
    if (failed)
        throw *failed;
}

// An unknown state is shown as its number, e.g. 5 gives "5".
QString orderStateText(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Проект");
    case 1:
        return QStringLiteral("В работе");
    case 2:
        return QStringLiteral("Готово");
    default:
        return QString::number(state);
    }
}

} // namespace vorlan
