/*
 * Builds the journal's statement from one SQL block per shown document kind, joined by UNION ALL
 * and ordered by date and ID, and binds each block's period, search and stage parameters under its
 * own numeric suffix. statement() also re-reads the tickets' progress for the period, which the
 * workshop column and the state icons read later. Row commands (create, edit, delete) go through
 * kindOf and idOf, which fetch the row first. Deleting an order and refreshing the sale flags each
 * run in one transaction and close the grid's rows before writing. The static helpers turn stored
 * date-times, amounts and state flags into the grid's texts.
 */
#include "journal/OrderJournal.h"

#include "platform/JetLike.h"
#include "platform/NumberFormat.h"
#include "platform/TextWidth.h"



namespace vorlan {

namespace {

// Used both inside a quoted SQL literal (the VDName field) and in the action log text of a deleted
// order.
const QString kOrderKindName = QStringLiteral("Заказ на производство");
const QString kDeleteQuestion = QStringLiteral("Хотите действительно удалить элемент?");
const QString kForbidden = QStringLiteral("Установлен запрет на удаление документов!");
// Messages use "\r" to break lines when the prompter shows them.
const QString kInUse = QStringLiteral("Документ используется!\rУдаление запрещено!");
const QString kHasSaleDocument = QStringLiteral("Имеется ссылка на документ!\rУдаление запрещено!");
const QString kDeleteFailed = QStringLiteral("Ошибка при удалении документа!");
const QString kSaleFlagsQuestion
    = QStringLiteral("Обновить связи с документами реализации!\rПроцесс может занять "
                     "продолжительное время.\rПродолжить?");

// Host parameters of deleting: 24 asks for a reason, 19 forbids users above level 1 to delete.
constexpr int kParamDeleteReason = 24;
// Both parameters take effect only when they read exactly 1.
constexpr int kParamDeleteForbidden = 19;
// The action log code of a deleted document is 400 + its kind.
constexpr int kActionDeleted = 400;

// The document kinds the journal knows, by their bit in gSelGurnalGMF. A further kind adds its
// block of the statement here.
struct KindBlock
{
    // Tested as (1 << bit) against the gSelGurnalGMF setting.
    int bit;
    // n is the block's 1-based position in the statement. It names the block's parameters, so each
    // block binds its own.
    QString (*block)(const SqlDialect &dialect, int n, const QString &search, bool byStage);
};

// The counterparty shown for an order: "???" for none.
const char *const kOrderKontra
    = "CASE WHEN T1.id_kontra=0 THEN '\?\?\?' ELSE (SELECT tKontra.name FROM tKontra "
      "WHERE tKontra.ID=T1.id_kontra) END";

// An empty search adds no condition. "numdoc" matches the number cast to text. "NameKA" matches
// the same counterparty expression the row shows, so a search hits what the user sees.
QString orderBlock(const SqlDialect &dialect, int n, const QString &search, bool byStage)
{
    // For n = 1 the parameters become ":pDateBeg_d1", ":pDateEnd_d1", ":pFind_d1" and
    // ":pStage_d1".
    const QString suffix = QStringLiteral("_d") + QString::number(n);
    QString condition;
    if (search == QLatin1String("numdoc"))
        condition = QStringLiteral(" AND (CAST(T1.numdoc AS VARCHAR(20)) LIKE :pFind") + suffix
                    + QLatin1String(kLikeEscapeClause) + QStringLiteral(")");
    else if (search == QLatin1String("NameKA"))
        condition = QStringLiteral(" AND ((") + QLatin1String(kOrderKontra)
                    + QStringLiteral(") LIKE :pFind") + suffix + QLatin1String(kLikeEscapeClause)
                    + QStringLiteral(")");
    // Orders with a ticket whose latest scan is at the stage.
    if (byStage)
        condition += QStringLiteral(" AND T1.ID IN (SELECT S.id_doc FROM t_PIn1GzScan S WHERE "
                                    "S.stage=:pStage")
                     + suffix
                     + QStringLiteral(" AND S.ID=(SELECT MAX(S2.ID) FROM t_PIn1GzScan S2 WHERE "
                                      "S2.id_doc=S.id_doc AND S2.id_str=S.id_str AND "
                                      "S2.item=S.item))");
    // Every block must give the same aliases in the same order for UNION ALL. forEachRow looks the
    // fields up by these aliases. The trailing space lets "UNION ALL " or "ORDER BY" follow
    // directly.
    return QStringLiteral("SELECT T1.fl_state AS fl_state, T1.ID AS ID, 50 AS KVD, '")
           + kOrderKindName + QStringLiteral("' AS VDName, T1.numdoc AS numdoc, ")
           + dialect.datePart(QStringLiteral("T1.dt_doc"))
           + QStringLiteral(" AS datedoc, T1.dt_doc AS dt_doc, T1.summadoc AS summadoc, ")
           + QLatin1String(kOrderKontra)
           + QStringLiteral(" AS NameKA, tUser.name AS UsName, T1.koment AS koment, "
                            "T1.flProvDocReal AS flProvDocReal, T1.ID AS progress_id "
                            "FROM t_PIn1GzDocZakaz T1 INNER JOIN tUser ON T1.id_user=tUser.ID "
                            "WHERE ((T1.dt_doc>=:pDateBeg")
           + suffix + QStringLiteral(") AND (T1.dt_doc<:pDateEnd") + suffix + QStringLiteral(")")
           + condition + QStringLiteral(") ");
}

// The only kind listed. shownKinds falls back to its first entry.
const KindBlock kKinds[] = {{0, &orderBlock}};

// The kinds shown: those whose bit is set; orders when no known kind is.
QList<const KindBlock *> shownKinds(qint16 kinds)
{
    // For kinds = 1, bit 0 is set and orders are shown. For kinds = 0 or 4, nothing matches and
    // the fallback still shows orders, so the statement is never empty.
    QList<const KindBlock *> shown;
    for (const KindBlock &k : kKinds)
        if (kinds & (1 << k.bit))
            shown << &k;
    if (shown.isEmpty())
        shown << &kKinds[0];
    return shown;
}

// Used for the caption and for the text of a deleted order.
QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// A half-open range taken from the dates alone. A last day of 31.03 gives before = 01.04 00:00, so
// the whole last day is included whatever time the setting holds.
OrderJournal::Period OrderJournal::periodOf(const ModuleSettings &settings)
{
    return {settings.gDateFirstG.date().startOfDay(),
            settings.gDateEndG.date().addDays(1).startOfDay()};
}

// m_rows starts with the plain columns. The constructor then replaces them with copies whose
// workshop formatters read m_progress through this.
OrderJournal::OrderJournal(DataServices &services, Prompter &prompter, ModuleSettings &settings,
                           qint32 userLevel)
    : m_services(services)
    , m_prompter(prompter)
    , m_settings(settings)
    , m_userLevel(userLevel)
    , m_rows(columns())
    , m_scans(services)
{
    // The workshop's column reads the progress gathered when the rows were read.
    QList<ColumnSpec> shown = columns();
    for (ColumnSpec &c : shown)
        if (c.field == QLatin1String("progress_id")) {
            c.format = [this](const QVariant &id) { return progressText(id.toLongLong()); };
            c.hint = [this](const QVariant &id) { return progressHint(id.toLongLong()); };
        }
    m_rows.setColumns(shown);
}

// Uses the settings' dates as typed, not the half-open period, so the last day is shown itself.
QString OrderJournal::caption() const
{
    return QStringLiteral("Журнал МОДУЛЯ: Vorlan [") + shortDate(m_settings.gDateFirstG.date())
           + QStringLiteral(" - ") + shortDate(m_settings.gDateEndG.date()) + QStringLiteral("]");
}

// By default a column has the model's default format and is left-aligned; `right` aligns it right
// and centred vertically.
QList<ColumnSpec> OrderJournal::columns()
{
    auto column = [](const char *field, const char *title, int width,
                     ColumnSpec::Format format = {}, bool right = false) {
        ColumnSpec c(QString::fromUtf8(field), QString::fromUtf8(title), width);
        c.format = std::move(format);
        if (right)
            c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return c;
    };
    // The state shows as an icon only.
    ColumnSpec state = column("fl_state", ":::::", 3, [](const QVariant &) { return QString(); });
    // Only the state column is centred.
    state.alignment = Qt::AlignCenter;
    // The order and titles here are the grid's. The fields must exist as aliases in each kind
    // block.
    return {
        state,
        column("VDName", "Наименование", 30),
        column("numdoc", "Номер", 8, {}, true),
        column("datedoc", "Дата", 10, &OrderJournal::dateText),
        column("dt_doc", "Время", 10, &OrderJournal::timeText),
        column("summadoc", "Сумма", 10, &OrderJournal::amountText, true),
        column("NameKA", "Контрагент", 20),
        column("UsName", "Пользователь", 15),
        column("progress_id", "Цех", 13),
        column("koment", "Комментарий", 90),
    };
}

// Without `searching` the search is empty and `field` is ignored.
QString OrderJournal::journalSql(const SqlDialect &dialect, qint16 kinds, SearchField field,
                                 bool searching, bool byStage)
{
    const QString search = !searching              ? QString()
                           : field == SearchNumber ? QStringLiteral("numdoc")
                                                   : QStringLiteral("NameKA");
    QString sql;
    int n = 0;
    // n is pre-incremented, so the first block gets suffix 1, matching the binding loop in
    // statement(), which counts from 1.
    for (const KindBlock *k : shownKinds(kinds)) {
        if (n > 0)
            sql += QStringLiteral("UNION ALL ");
        sql += k->block(dialect, ++n, search, byStage);
    }
    // ID keeps orders of the same second in one order, so a row number stays put.
    return sql + QStringLiteral("ORDER BY dt_doc, ID;");
}

// A number is trimmed and matched as a prefix (" 12 " gives "12%"). A counterparty's text is kept
// as typed and matched anywhere ("%text%"). The escaping goes with the block's escape clause.
QString OrderJournal::searchPattern(SearchField field, const QString &text)
{
    const QString escaped = likeLiteral(field == SearchNumber ? text.trimmed() : text);
    return field == SearchNumber ? escaped + QLatin1Char('%')
                                 : QLatin1Char('%') + escaped + QLatin1Char('%');
}

void OrderJournal::open()
{
    // The statement the grid holds goes first, so that the cache hands the same one out again.
    m_rows.close();
    m_rows.open(statement());
}

// m_progress is refreshed before the rows are read, so the workshop column and stateImageOf see
// the period's current tickets.
Query OrderJournal::statement()
{
    Connection &db = m_services.connection();
    const bool searching = !m_searchText.isEmpty();
    const bool byStage = !m_stageFilter.isEmpty();
    const Period period = periodOf(m_settings);
    m_progress = m_scans.progressOfOrders(period.from, period.before);
    Query q = db.query(
        journalSql(db.dialect(), m_settings.gSelGurnalGMF, m_searchField, searching, byStage));
    // The same shownKinds call as in journalSql, so every suffixed parameter of every block is
    // bound.
    const int blocks = int(shownKinds(m_settings.gSelGurnalGMF).size());
    const QString pattern = searching ? searchPattern(m_searchField, m_searchText) : QString();
    for (int n = 1; n <= blocks; ++n) {
        const QString suffix = QStringLiteral("_d") + QString::number(n);
        q.bindDateTime(QStringLiteral(":pDateBeg") + suffix, period.from);
        q.bindDateTime(QStringLiteral(":pDateEnd") + suffix, period.before);
        if (searching)
            q.bindText(QStringLiteral(":pFind") + suffix, pattern);
        if (byStage)
            q.bindText(QStringLiteral(":pStage") + suffix, m_stageFilter);
    }
    q.exec();
    return q;
}

// Runs its own copy of the grid's statement, so the grid's rows are closed first and must be
// reopened by a refresh afterwards.
qint64 OrderJournal::forEachRow(const RowVisitor &visit)
{
    m_rows.close();
    Query q = statement();
    // The fields by name once; PostgreSQL gives them in lower case.
    const QStringList names = q.columnNames();
    // A missing field throws DbError before any row is handed over.
    auto column = [&names](const char *name) {
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        throw DbError(
            QStringLiteral("the journal's statement has no field %1").arg(QLatin1String(name)));
    };
    const int cId = column("ID"), cKind = column("KVD"), cKindName = column("VDName"),
              cState = column("fl_state"), cPosted = column("flProvDocReal"),
              cNumber = column("numdoc"), cDt = column("dt_doc"), cSum = column("summadoc"),
              cKontra = column("NameKA"), cUser = column("UsName"), cComment = column("koment");
    qint64 handed = 0;
    // The one Row is reused for every record, so `visit` must copy whatever it keeps.
    Row row;
    while (q.next()) {
        row.id = q.toInt(cId);
        row.kind = int(q.toInt(cKind));
        row.kindName = q.toText(cKindName);
        row.stateImage = stateImageOf(row.kind, row.id, q.value(cState), q.value(cPosted));
        row.number = q.value(cNumber);
        row.dt = dateAndTimeOf(q.value(cDt));
        row.sum = q.value(cSum);
        row.counterparty = q.toText(cKontra);
        row.user = q.toText(cUser);
        row.comment = q.toText(cComment);
        // The count includes the row whose visit returned false.
        ++handed;
        if (!visit(row))
            break;
    }
    q.finish();
    return handed;
}

// fetchAll makes rowCount the full count, so the last index is the newest row (by dt_doc, ID), or
// -1 when there are none.
int OrderJournal::RefreshWork()
{
    open();
    m_rows.fetchAll();
    return m_rows.rowCount() - 1;
}

// ensureRow fetches only up to the wanted row. The full fetch is done only when that row no longer
// exists.
int OrderJournal::refreshKeepingPosition(int row)
{
    open();
    if (row >= 0 && m_rows.ensureRow(row))
        return row;
    m_rows.fetchAll();
    return m_rows.rowCount() - 1;
}

int OrderJournal::setSearchField(int field)
{
    // Any value other than SearchNumber selects the counterparty search.
    m_searchField = field == SearchNumber ? SearchNumber : SearchCounterparty;
    return RefreshWork();
}

int OrderJournal::setSearchText(const QString &text)
{
    m_searchText = text;
    return RefreshWork();
}

int OrderJournal::setStageFilter(const QString &stage)
{
    m_stageFilter = stage;
    return RefreshWork();
}

QStringList OrderJournal::stages()
{
    m_scans.reloadStages();
    return m_scans.stages();
}

TicketScanResult OrderJournal::scanTicket(const QString &key, const QString &stage)
{
    return m_scans.scan(key, stage);
}

QString OrderJournal::progressText(qint64 orderId) const
{
    return m_progress.value(orderId).text();
}

QString OrderJournal::progressHint(qint64 orderId) const
{
    return m_progress.value(orderId).stagesText();
}

bool OrderJournal::readyByTickets(qint64 orderId) const
{
    return m_progress.value(orderId).allReady();
}

// -1 when the row cannot be fetched. Otherwise the row's own fields decide, as in forEachRow.
int OrderJournal::stateImageOf(int row)
{
    if (!m_rows.ensureRow(row))
        return -1;
    return stateImageOf(kindOf(row), idOf(row), m_rows.field(row, QStringLiteral("fl_state")),
                        m_rows.field(row, QStringLiteral("flProvDocReal")));
}

// The ready override replaces only fl_state; the posted flag still adds its part.
int OrderJournal::stateImageOf(int kind, qint64 id, const QVariant &flState,
                               const QVariant &flProvDocReal) const
{
    // Every ticket is ready: the order shows ready even while a window kept its state.
    if (kind == DocOrder && readyByTickets(id))
        return stateImage(qint64(TicketScans::kReadyState), flProvDocReal);
    return stateImage(flState, flProvDocReal);
}

int OrderJournal::kindOf(int row)
{
    return m_rows.ensureRow(row) ? int(m_rows.field(row, QStringLiteral("KVD")).toLongLong()) : 0;
}

qint64 OrderJournal::idOf(int row)
{
    return m_rows.ensureRow(row) ? m_rows.id(row) : 0;
}

QString OrderJournal::writeRefusal() const
{
    const Connection &db = m_services.connection();
    return db.isReadOnly() ? db.readOnlyMessage() : QString();
}

// Shown once for a command that would write; true when it must stop.
static bool refused(Prompter &prompter, const QString &refusal)
{
    if (refusal.isEmpty())
        return false;
    prompter.info(refusal);
    return true;
}

// A journal with no rows, where not even row 0 can be fetched, allows a new order whatever
// currentRow is.
bool OrderJournal::canCreate(int currentRow)
{
    if (refused(m_prompter, writeRefusal()))
        return false;
    if (m_rows.rowCount() == 0 && !m_rows.ensureRow(0))
        return true;
    return kindOf(currentRow) == DocOrder;
}

// 0 tells the caller there is nothing to open.
qint64 OrderJournal::orderToEdit(int row)
{
    return kindOf(row) == DocOrder ? idOf(row) : 0;
}

OrderJournal::DeleteOutcome OrderJournal::deleteRow(int row)
{
    // A negative or unfetchable row is treated like a No: nothing is shown.
    if (row < 0 || !m_rows.ensureRow(row))
        return DeleteOutcome::NotAsked;
    return deleteDocument(kindOf(row), idOf(row));
}

// The order of checks is: read-only refusal (only for a real id), the question, the reason, then
// the rights. So a forbidden user is told only after answering. m_deletedText stays empty unless
// the order is really deleted.
OrderJournal::DeleteOutcome OrderJournal::deleteDocument(int kind, qint64 id,
                                                         const QString &givenReason)
{
    m_deletedText.clear();
    if (id > 0 && refused(m_prompter, writeRefusal()))
        return DeleteOutcome::Forbidden;
    if (id <= 0 || !m_prompter.confirm(kDeleteQuestion))
        return DeleteOutcome::NotAsked;
    // Both a given and a typed reason are trimmed and cut to 250 characters.
    QString reason = leftCharacters(givenReason.trimmed(), 250);
    if (reason.isEmpty() && m_services.ReadParamInt(kParamDeleteReason) == 1) {
        const std::optional<QString> typed = m_prompter.input(
            QStringLiteral("Причина удаления документа?"), QStringLiteral("Причина:"), QString());
        if (!typed || typed->trimmed().isEmpty())
            return DeleteOutcome::NoReason;
        reason = leftCharacters(typed->trimmed(), 250);
    }
    if (m_userLevel > 1 && m_services.ReadParamInt(kParamDeleteForbidden) == 1) {
        m_prompter.info(kForbidden);
        return DeleteOutcome::Forbidden;
    }
    // Only Deleted commits. Every other outcome leaves tx uncommitted, so nothing written inside
    // stays.
    DeleteOutcome outcome = DeleteOutcome::Deleted;
    QString message;
    try {
        Transaction tx(m_services.connection());
        // Nobody takes the document's lock between its test and the delete.
        m_services.HoldBlocking(LockDocument, kind, id);
        if (m_services.IsBlocked(LockDocument, kind, id)) {
            outcome = DeleteOutcome::Locked;
            message = kInUse;
        } else if (kind != DocOrder) {
            outcome = DeleteOutcome::NotDeletable;
        } else {
            // deleteOrder may change outcome to NotFound or HasSaleDocument. It returns the
            // message to show, empty for none.
            message = deleteOrder(id, reason, &outcome);
        }
        if (outcome == DeleteOutcome::Deleted)
            tx.commit();
    } catch (const DbError &e) {
        m_deletedText.clear();
        // Rolled back: the order and everything of it are as they were.
        m_prompter.info(kDeleteFailed + QStringLiteral("\r") + e.message());
        return DeleteOutcome::Failed;
    }
    // Messages are shown after the transaction is finished, not while the lock is held.
    if (!message.isEmpty())
        m_prompter.info(message);
    return outcome;
}

// Reads the number and date before the rows go, for the log text. An order that is already gone
// returns empty, so nothing is shown.
QString OrderJournal::deleteOrder(qint64 id, const QString &reason, DeleteOutcome *outcome)
{
    Connection &db = m_services.connection();
    const SqlParams params = {{QStringLiteral(":pID"), id}};
    qint64 number = 0;
    QDate date;
    qint64 docReal = 0;
    {
        Query q = db.query(QStringLiteral(
            "SELECT numdoc, dt_doc, id_DocReal FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
        q.bindAll(params).exec();
        if (!q.next()) {
            *outcome = DeleteOutcome::NotFound;
            return {};
        }
        number = q.toInt(0);
        date = q.toDateTime(1).date();
        docReal = q.toInt(2);
    }
    // Only a positive id_DocReal is looked up. A sale document that no longer exists does not
    // block the delete.
    if (docReal > 0) {
        Query q = db.query(QStringLiteral("SELECT ID FROM tDocRaschod WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), docReal).exec();
        if (q.next()) {
            *outcome = DeleteOutcome::HasSaleDocument;
            return kHasSaleDocument;
        }
    }
    // The grid's statement is released before its rows go.
    m_rows.close();
    // The order's payments (t_PIn1GzHistOPL) and its lines' condition values (t_PIn1DUDoc)
    // stay. The scans of its job tickets go with it: they name its lines and items.
    static const char *const statements[] = {
        "DELETE FROM t_PIn1GzScan WHERE id_doc=:pID;",
        "DELETE FROM t_PIn1_MF_Tab WHERE id_MF IN (SELECT ID FROM t_PIn1_MF WHERE type_mf=:pID);",
        "DELETE FROM t_PIn1_MF WHERE type_mf=:pID;",
        "DELETE FROM t_PIn1GzZakTZ WHERE id_doc=:pID;",
        "DELETE FROM t_PIn1GzZakTmat WHERE id_doc=:pID;",
        "DELETE FROM t_PIn1GzZakTpro WHERE id_doc=:pID;",
        "DELETE FROM t_PIn1GzDocZakaz WHERE ID=:pID;",
    };
    // Children go before their parents: scans, scheme rows, schemes, then the order's tables, and
    // the order's own row last.
    for (const char *sql : statements)
        db.query(QString::fromLatin1(sql)).bindAll(params).exec();
    const QString text = QStringLiteral("Документ ") + kOrderKindName + QStringLiteral(" №")
                         + QString::number(number) + QStringLiteral(" от ") + shortDate(date)
                         + QStringLiteral(" удален");
    // The order's number is logged as the entry's figure, with the reason as given or typed.
    m_services.LogUserAction(kActionDeleted + DocOrder, number, text, reason);
    m_deletedText = text;
    *outcome = DeleteOutcome::Deleted;
    return {};
}

// Refusal and question come first. A stop after the start reports false like a No.
bool OrderJournal::updateSaleFlags(const Progress &progress)
{
    if (refused(m_prompter, writeRefusal()) || !m_prompter.confirm(kSaleFlagsQuestion))
        return false;
    return refreshSaleFlags(progress) >= 0;
}

// Months run from the period's start to each next first of the month. From 15.01 with before
// 01.03, the bounds are 15.01, 01.02 and 01.03, so total is 2.
int OrderJournal::refreshSaleFlags(const Progress &progress)
{
    const Period period = periodOf(m_settings);
    // A month at a time: the progress moves and the user can stop between the months.
    QList<QDateTime> bounds;
    for (QDateTime t = period.from; t < period.before;) {
        bounds << t;
        const QDate d = t.date();
        t = QDate(d.year(), d.month(), 1).addMonths(1).startOfDay();
    }
    bounds << period.before;
    const int total = int(bounds.size()) - 1;
    // A first date after the last leaves only the end bound: nothing to do, returns 0.
    if (total <= 0)
        return 0;
    // Asked before any write, so the user can stop at no cost.
    if (progress && !progress(0, total))
        return -1;

    // 1 when the order's sale document exists and is posted, otherwise 0; only the flags that
    // change are written.
    const QString posted = QStringLiteral(
        "(CASE WHEN EXISTS (SELECT T1.ID FROM tDocRaschod T1 WHERE ((T1.fl_proved=TRUE) AND "
        "(T1.ID=t_PIn1GzDocZakaz.id_DocReal))) THEN 1 ELSE 0 END)");
    // The posted expression appears twice, once as the new value and once in the test. COALESCE to
    // -1 makes a NULL flag always differ and be written.
    const QString sql = QStringLiteral("UPDATE t_PIn1GzDocZakaz SET flProvDocReal=") + posted
                        + QStringLiteral(" WHERE ((dt_doc>=:pDateBeg) AND (dt_doc<:pDateEnd) AND "
                                         "(COALESCE(flProvDocReal, -1)<>")
                        + posted + QStringLiteral("));");
    Connection &db = m_services.connection();
    m_rows.close();
    int changed = 0;
    Transaction tx(db);
    for (int i = 0; i < total; ++i) {
        Query q = db.query(sql);
        q.bindDateTime(QStringLiteral(":pDateBeg"), bounds.at(i));
        q.bindDateTime(QStringLiteral(":pDateEnd"), bounds.at(i + 1));
        q.exec();
        // Counts only the orders whose flag actually changed, summed over the months.
        changed += q.rowsAffected();
        q.finish();
        if (progress && !progress(i + 1, total))
            return -1; // rolled back
    }
    tx.commit();
    return changed;
}

// Native date-times and dates are taken as they are. Text is tried first as "yyyy-MM-dd HH:mm:ss",
// then as ISO, then by its first 10 characters as a date at midnight. Anything else gives an
// invalid QDateTime.
QDateTime OrderJournal::dateTimeOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    default:
        break;
    }
    const QString text = value.toString();
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        dt = QDate::fromString(text.left(10), Qt::ISODate).startOfDay();
    return dt;
}

OrderJournal::DateAndTime OrderJournal::dateAndTimeOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return {dt.date(), dt.time()};
    }
    case QMetaType::QDate:
        return {value.toDate(), QTime(0, 0)};
    default:
        break;
    }
    // The stored form "yyyy-MM-dd HH:mm:ss" (or with a T) by hand; QDateTime would ask the time
    // zone about every one.
    const QString text = value.toString();
    // Exactly 19 characters. A text with an offset or fractions of a second has other lengths and
    // takes the fallback.
    if (text.size() == 19 && (text.at(10) == QLatin1Char(' ') || text.at(10) == QLatin1Char('T'))) {
        // -1 for any non-digit makes the QDate or QTime invalid, which sends the text to the
        // fallback.
        auto num = [&text](int pos, int width) {
            int n = 0;
            for (int i = 0; i < width; ++i) {
                const char16_t c = text.at(pos + i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        // "2026-03-05 14:07:09" gives QDate(2026, 3, 5) and QTime(14, 7, 9).
        const QDate date(num(0, 4), num(5, 2), num(8, 2));
        const QTime time(num(11, 2), num(14, 2), num(17, 2));
        if (text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')
            && text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':') && date.isValid()
            && time.isValid())
            return {date, time};
    }
    // Anything else (an offset, fractions of a second) as before.
    const QDateTime dt = dateTimeOf(value);
    return dt.isValid() ? DateAndTime{dt.date(), dt.time()} : DateAndTime{};
}

QString OrderJournal::dateText(const QVariant &value)
{
    const DateAndTime dt = dateAndTimeOf(value);
    return dt.isValid() ? shortDate(dt.date) : QString();
}

QString OrderJournal::timeText(const QVariant &value)
{
    const DateAndTime dt = dateAndTimeOf(value);
    return dt.isValid() ? dt.time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

// A NULL sum shows empty rather than zero.
QString OrderJournal::amountText(const QVariant &value)
{
    if (value.isNull())
        return {};
    return NumberFormat::formatMoney(value.toDouble());
}

// fl_state is clamped to 0..2, so the result is 0..5. fl_state 5 with a posted document gives 2 +
// 3 = 5. NULL fields count as 0.
int OrderJournal::stateImage(const QVariant &flState, const QVariant &flProvDocReal)
{
    const int state = std::clamp(int(flState.toLongLong()), 0, 2);
    return flProvDocReal.toLongLong() == 1 ? state + 3 : state;
}

// The inverse of stateImage: image % 3 picks the state, and 3 or more adds the posted suffix.
// Image 4 gives "В работе, расход проведен".
QString OrderJournal::stateName(int image)
{
    static const QString states[]
        = {QStringLiteral("Проект"), QStringLiteral("В работе"), QStringLiteral("Готово")};
    const QString state = states[std::clamp(image % 3, 0, 2)];
    return image >= 3 ? state + QStringLiteral(", расход проведен") : state;
}

} // namespace vorlan
