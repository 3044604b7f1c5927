// Record locks: the host's lock rows, the module's holder rows beside them, and freeing the rows
// a desk that is gone left behind.
#include "data/DataServices.h"
#include "data/HostSchema.h"
#include "platform/ProcessIdentity.h"

#include <QMutex>

#include <atomic>

namespace vorlan {

namespace {

// The name every desk locks before it tests and writes one record's lock row.
QString lockRowName(int element, int kind, qint64 id)
{
    // The name is built from the record's three keys, so element 1, kind 2, id 42 gives
    // "tBlockingSprDoc:1:2:42". Every desk derives the same name for the same record, and that is
    // what makes them queue on it.
    return QStringLiteral("tBlockingSprDoc:%1:%2:%3").arg(element).arg(kind).arg(id);
}

// This filter is shared by the lock-row select and delete and by the holder-row select and delete;
// each query using it must be passed through bindRecord so all three placeholders are bound.
const QString kRecordWhere = QStringLiteral(
    "(kodTypeElementa=:pElement) and (kodTypeSprDoc=:pKind) and (id_sprdoc=:pID)");

void bindRecord(Query &q, int element, int kind, qint64 id)
{
    q.bindInt(QStringLiteral(":pElement"), element);
    q.bindInt(QStringLiteral(":pKind"), kind);
    q.bindInt(QStringLiteral(":pID"), id);
}

QString timeText(const QDateTime &t)
{
    // An invalid time, such as a holder row with no taken time, prints as "?" so the notice and
    // description texts still read whole.
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QStringLiteral("?");
}

const QString kRemedy = QStringLiteral("блокировку снимет монопольный запуск программы");

// This is process-wide state shared by every DataServices instance; the one mutex guards both the
// pending report list and the default notice sink.
struct ProcessLocks
{
    QMutex mutex;
    QStringList unreleased;
    std::function<void(const QString &)> defaultSink;
};

ProcessLocks &processLocks()
{
    // A function-local static is built on first use, and C++ makes that first initialisation
    // thread-safe.
    static ProcessLocks p;
    return p;
}

// Only a successful TryBlocking sets this flag, and this file only ever sets it to true.
std::atomic<bool> g_locksTaken{false};

} // namespace

// The result is a genitive noun phrase followed by the ID. For example, LockDocument with DocOrder
// and id 7 gives "заказа (ID 7)". A kind not listed falls back to a phrase carrying the kind's
// number.
QString lockedRecordName(int element, int kind, qint64 id)
{
    QString what;
    if (element == LockDocument) {
        what = kind == DocOrder  ? QStringLiteral("заказа")
               : kind == DocSale ? QStringLiteral("документа расхода")
                                 : QStringLiteral("документа вида %1").arg(kind);
    } else {
        switch (kind) {
        case KindGoods:
            what = QStringLiteral("товара");
            break;
        case KindCounterparties:
            what = QStringLiteral("контрагента");
            break;
        case KindProducts:
            what = QStringLiteral("изделия");
            break;
        case KindSchemes:
            what = QStringLiteral("схемы");
            break;
        default:
            what = QStringLiteral("элемента справочника вида %1").arg(kind);
        }
    }
    return what + QStringLiteral(" (ID %1)").arg(id);
}

void reportUnreleasedLock(int element, int kind, qint64 id, const QString &error)
{
    ProcessLocks &p = processLocks();
    const QMutexLocker lock(&p.mutex);
    // Reports queue here under the mutex until takeUnreleasedLockReports drains them.
    p.unreleased << QStringLiteral("блокировка %1 не снята: %2")
                        .arg(lockedRecordName(element, kind, id), error);
}

QStringList takeUnreleasedLockReports()
{
    ProcessLocks &p = processLocks();
    const QMutexLocker lock(&p.mutex);
    // std::exchange empties the list in the same locked step, so each report is handed out once.
    return std::exchange(p.unreleased, {});
}

bool locksTakenInThisProcess()
{
    return g_locksTaken.load();
}

void DataServices::setDefaultNoticeSink(std::function<void(const QString &)> sink)
{
    ProcessLocks &p = processLocks();
    const QMutexLocker lock(&p.mutex);
    p.defaultSink = std::move(sink);
}

// A sink set on this instance wins. Otherwise the process default is used.
void DataServices::notice(const QString &text)
{
    if (m_notice) {
        m_notice(text);
        return;
    }
    // The default sink is copied under the mutex and called after unlocking, so a sink that itself
    // touches ProcessLocks does not block on the mutex this thread holds.
    std::function<void(const QString &)> sink;
    {
        ProcessLocks &p = processLocks();
        const QMutexLocker lock(&p.mutex);
        sink = p.defaultSink;
    }
    if (sink)
        sink(text);
}

bool DataServices::hasHolderTable()
{
    // A database not yet upgraded has no holder table: its locks are the host's rows alone.
    if (!m_holderTable) {
        registerSchemaNames(); // the engine's spelling of the name is read back as ours
        // The answer is cached after the first check, so later calls on this instance do not read
        // the catalogue again.
        m_holderTable = m_db.tableNames().contains(QStringLiteral("t_PIn1GzLockHolder"));
    }
    return *m_holderTable;
}

bool DataServices::lockRowExists(int element, int kind, qint64 id)
{
    // Every column is selected only to test presence: the record is locked on the host's side as
    // soon as one row comes back.
    Query q = m_db.query(QStringLiteral("SELECT * FROM tBlockingSprDoc WHERE ") + kRecordWhere
                         + QLatin1Char(';'));
    bindRecord(q, element, kind, id);
    q.exec();
    const bool found = q.next();
    q.finish();
    return found;
}

std::optional<LockHolder> DataServices::LockHolderOf(int element, int kind, qint64 id)
{
    if (!hasHolderTable())
        return std::nullopt;
    // Newest first, so with several holder rows for one record the latest take describes it.
    Query q = m_db.query(
        QStringLiteral("SELECT host_name, process_id, process_start, login_name, id_user, dt_taken "
                       "FROM t_PIn1GzLockHolder WHERE ")
        + kRecordWhere + QStringLiteral(" ORDER BY ID DESC;"));
    bindRecord(q, element, kind, id);
    q.exec();
    if (!q.next())
        return std::nullopt;
    LockHolder h;
    h.host = q.toText(0);
    h.pid = q.toInt(1);
    h.start = q.toText(2);
    h.login = q.toText(3);
    h.userId = q.toInt(4);
    h.since = q.toDateTime(5);
    q.finish();
    const ProcessIdentity &self = ProcessIdentity::current();
    h.thisHost = h.host == self.host;
    // Matching the start as well as the pid keeps a reused pid from passing as this process.
    h.thisProcess = h.thisHost && h.pid == self.pid && h.start == self.start;
    // A holder on another machine is taken as running, since only processes of this machine are
    // probed. A process of this machine counts only while isRunning confirms it.
    h.running = !h.thisHost || h.thisProcess || ProcessIdentity::isRunning(h.pid, h.start);
    return h;
}

// A row counts unless it is known to be left: on PostgreSQL its taker's session is gone, on
// SQLite its holder is a process of this machine that no longer runs.
bool DataServices::lockRowCounts(int element, int kind, qint64 id,
                                 std::optional<LockHolder> *holder)
{
    // With session names the holder table is not read at all. The row counts only while some
    // session holds the record's name, and *holder stays unset, so TryBlocking sends no notice in
    // this case.
    if (m_db.hasSessionNames())
        return m_db.sessionNameHeld(lockRowName(element, kind, id));
    std::optional<LockHolder> h = LockHolderOf(element, kind, id);
    // A missing holder row means an older desk or a database without the holder table; that row
    // still counts as held.
    const bool counts = !h || h->running;
    if (holder)
        *holder = std::move(h);
    return counts;
}

bool DataServices::IsBlocked(int element, int kind, qint64 id)
{
    // With no host lock row the record is free, whatever holder rows say.
    if (!lockRowExists(element, kind, id))
        return false;
    return lockRowCounts(element, kind, id, nullptr);
}

void DataServices::deleteLockRows(int element, int kind, qint64 id)
{
    Query q = m_db.query(QStringLiteral("DELETE FROM tBlockingSprDoc WHERE (") + kRecordWhere
                         + QStringLiteral(");"));
    bindRecord(q, element, kind, id);
    q.exec();
    q.finish();
    if (!hasHolderTable())
        return;
    // Holder rows are removed only where the upgraded table exists; otherwise the host row alone
    // was the lock.
    Query h = m_db.query(QStringLiteral("DELETE FROM t_PIn1GzLockHolder WHERE (") + kRecordWhere
                         + QStringLiteral(");"));
    bindRecord(h, element, kind, id);
    h.exec();
}

// One holder row is written per take, stamped with this process's identity, this instance's user
// and the current local time.
void DataServices::writeHolder(int element, int kind, qint64 id)
{
    if (!hasHolderTable())
        return;
    const ProcessIdentity &self = ProcessIdentity::current();
    Query q = m_db.query(QStringLiteral(
        "INSERT INTO t_PIn1GzLockHolder (kodTypeElementa, kodTypeSprDoc, id_sprdoc, host_name, "
        "process_id, process_start, login_name, id_user, dt_taken) VALUES (:pElement, :pKind, "
        ":pID, :pHost, :pPid, :pStart, :pLogin, :pUser, :pWhen);"));
    bindRecord(q, element, kind, id);
    q.bindText(QStringLiteral(":pHost"), self.host);
    q.bindInt(QStringLiteral(":pPid"), self.pid);
    q.bindText(QStringLiteral(":pStart"), self.start);
    q.bindText(QStringLiteral(":pLogin"), self.login);
    q.bindInt(QStringLiteral(":pUser"), m_userId);
    q.bindDateTime(QStringLiteral(":pWhen"), QDateTime::currentDateTime());
    q.exec();
}

void DataServices::SetBlocking(int element, int kind, qint64 id, bool lock)
{
    if (lock) {
        TryBlocking(element, kind, id); // a lock somebody already holds stays as it is
        return;
    }
    // The row and the name go in one step against a desk about to take the record.
    Transaction tx(m_db);
    m_db.lockName(lockRowName(element, kind, id));
    deleteLockRows(element, kind, id);
    // The session name is released only after both tables lose their rows, inside the same
    // transaction.
    m_db.releaseSessionName(lockRowName(element, kind, id));
    tx.commit();
}

void DataServices::HoldBlocking(int element, int kind, qint64 id)
{
    // Only the name is taken here, inside whatever transaction the caller has open; no rows are
    // written.
    m_db.lockName(lockRowName(element, kind, id));
}

bool DataServices::TryBlocking(int element, int kind, qint64 id)
{
    // The test and the take are one step: SQLite's transaction holds the database's write lock
    // from its start; on PostgreSQL every taker of this record queues on its name first, so
    // the second one sees the first one's row.
    const QString name = lockRowName(element, kind, id);
    Transaction tx(m_db);
    m_db.lockName(name);
    QString freed;
    if (lockRowExists(element, kind, id)) {
        std::optional<LockHolder> holder;
        // The record is held, so this returns false before anything has been written.
        if (lockRowCounts(element, kind, id, &holder))
            return false;
        // Left by a desk that is gone: the record is free, the row is taken over.
        if (holder)
            freed = QStringLiteral("Снята блокировка %1, оставленная программой, которая уже не "
                                   "работает (процесс %2 на этом компьютере, пользователь %3, "
                                   "с %4)")
                        .arg(lockedRecordName(element, kind, id))
                        .arg(holder->pid)
                        .arg(holder->login, timeText(holder->since));
        // Old rows of both tables go before the insert, so a takeover leaves just the new lock row
        // and holder row.
        deleteLockRows(element, kind, id);
    }
    Query q
        = m_db.query(QStringLiteral("INSERT INTO tBlockingSprDoc (kodTypeElementa, "
                                    "kodTypeSprDoc, id_sprdoc) VALUES (:pElement, :pKind, :pID);"));
    bindRecord(q, element, kind, id);
    q.exec();
    q.finish();
    writeHolder(element, kind, id);
    // Given back with the transaction if it rolls back, so a failed take leaves nothing held.
    if (!m_db.holdSessionName(name))
        return false;
    // The flag is set only after both inserts and the session name have succeeded.
    g_locksTaken = true;
    tx.commit();
    // The notice follows the commit, so a freed lock is reported only once the takeover is stored.
    if (!freed.isEmpty())
        notice(freed);
    return true;
}

int DataServices::ClearBlocking()
{
    // Clearing is allowed only in exclusive mode and otherwise removes nothing. The count returned
    // is of host lock rows; holder rows are not counted.
    if (!m_db.isExclusive())
        return 0;
    Transaction tx(m_db);
    Query q = m_db.query(QStringLiteral("DELETE FROM tBlockingSprDoc;"));
    q.exec();
    const int removed = int(q.rowsAffected());
    q.finish();
    if (hasHolderTable())
        m_db.query(QStringLiteral("DELETE FROM t_PIn1GzLockHolder;")).exec();
    tx.commit();
    return removed;
}

QString DataServices::DescribeLock(int element, int kind, qint64 id)
{
    // An empty answer means the lock is this desk's own. On session-name engines that is known
    // from holding the name, before any holder row is read.
    if (m_db.hasSessionNames() && m_db.holdsSessionName(lockRowName(element, kind, id)))
        return {};
    const std::optional<LockHolder> h = LockHolderOf(element, kind, id);
    // With no holder row the taker is unknown, so the text only points to the remedy.
    if (!h)
        return QStringLiteral("кем — неизвестно; если окно уже закрыто, ") + kRemedy;
    if (h->thisProcess)
        return {};
    if (h->thisHost)
        return QStringLiteral("программой на этом компьютере: процесс %1, пользователь %2, с %3")
            .arg(h->pid)
            .arg(h->login, timeText(h->since));
    // The holder is on another machine, whose process cannot be checked from here, so the text
    // names the host and offers the remedy conditionally.
    return QStringLiteral("на компьютере %1, пользователь %2, с %3; если программа там уже не "
                          "работает, ")
               .arg(h->host, h->login, timeText(h->since))
           + kRemedy;
}

int DataServices::ReleaseLocksOfThisProcess()
{
    if (!hasHolderTable())
        return 0;
    const ProcessIdentity &self = ProcessIdentity::current();
    const QString mine = QStringLiteral(
        "h.host_name=:pHost AND h.process_id=:pPid AND h.process_start=:pStart");
    auto bindSelf = [&](Query &q) {
        q.bindText(QStringLiteral(":pHost"), self.host);
        q.bindInt(QStringLiteral(":pPid"), self.pid);
        q.bindText(QStringLiteral(":pStart"), self.start);
    };
    Transaction tx(m_db);
    // Lock rows go first, because they are matched through this process's holder rows. Deleting
    // the holders first would leave the lock rows with nothing to match.
    Query locks = m_db.query(
        QStringLiteral("DELETE FROM tBlockingSprDoc WHERE EXISTS (SELECT 1 FROM "
                       "t_PIn1GzLockHolder h WHERE h.kodTypeElementa=tBlockingSprDoc.kodTypeElementa "
                       "AND h.kodTypeSprDoc=tBlockingSprDoc.kodTypeSprDoc AND "
                       "h.id_sprdoc=tBlockingSprDoc.id_sprdoc AND ")
        + mine + QStringLiteral(");"));
    bindSelf(locks);
    locks.exec();
    // Only the host lock rows are counted; the holder rows deleted next are not added in.
    const int removed = locks.rowsAffected();
    locks.finish();
    // Holder rows are matched by host, pid and start, so rows of an earlier process that had the
    // same pid survive.
    Query holders = m_db.query(QStringLiteral("DELETE FROM t_PIn1GzLockHolder WHERE ID IN (SELECT "
                                              "h.ID FROM t_PIn1GzLockHolder h WHERE ")
                               + mine + QStringLiteral(");"));
    bindSelf(holders);
    holders.exec();
    holders.finish();
    tx.commit();
    return removed;
}

} // namespace vorlan
