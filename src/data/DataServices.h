#pragma once

#include "platform/Connection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace vorlan {

// Catalogue kinds and lock element kinds.
enum CatalogueKind {
    KindWarehouses = 1,
    KindGoods = 10,
    KindCounterparties = 11,
    KindProducts = 20,
    KindSchemes = 23
};
enum DocumentKind { DocSale = 4, DocOrder = 50 };
enum LockElement { LockDocument = 0, LockCatalogueElement = 1 };

struct DefaultElement
{
    qint64 ID = 0;
    QString Name;
};

// Who took a record lock: a row of the module's holder table beside the host's lock row.
struct LockHolder
{
    QString host;
    qint64 pid = 0;
    QString start; // the process's start (ProcessIdentity)
    QString login;
    qint64 userId = 0;
    QDateTime since;
    bool thisHost = false;
    bool thisProcess = false;
    bool running = true; // false only for a process of this machine that is known to be gone
};

// The shared chores every window does on the database: host parameters, codes and numbers,
// stock and prices, record locks, the action log, the user's default elements. Database
// errors propagate to the caller; nothing here shows a message.
class DataServices
{
public:
    explicit DataServices(Connection &db, qint64 userId = 0)
        : m_db(db)
        , m_userId(userId)
    {
    }

    Connection &connection() { return m_db; }
    qint64 userId() const { return m_userId; }
    void setUserId(qint64 id) { m_userId = id; }

    // Double for integer codes, date-time for code 4, text otherwise; integer 0 when the row
    // is missing. Sets paramMissing().
    QVariant ReadParam(int code);
    qint64 ReadParamInt(int code); // ReadParam as an integer
    bool paramMissing() const { return m_paramMissing; }
    // Reads and writes in one transaction: two desks never both insert the row of a code.
    void WriteParam(int code, const QVariant &value);

    // MAX + 1 of the table's code or number. Called inside the transaction that writes the row,
    // the value is taken under a lock of the table and kind that lasts until that transaction
    // ends, so two desks never write the same value; outside a transaction it is a proposal.
    qint64 NextProductCode();
    qint64 NextCode(int kind);
    qint64 NextGroupCode(int kind);
    qint64 NextDocNumber(int kind, const QDate &today = QDate::currentDate());

    double StockBalance(qint64 goods, qint64 warehouse, const QDateTime &when);
    double ReservedQty(qint64 goods, const QDateTime &when);
    double GetPrice(qint64 goods, qint64 priceType, const QDateTime &when);
    // One price per goods, type and day: the look-up of the day's row and the write are one
    // transaction.
    void SetPrice(qint64 goods, qint64 priceType, double price, const QDateTime &when);

    // A lock row counts while the desk that took it is there: on PostgreSQL the row stands on a
    // session name of the taker, and a row whose taker's session ended (killed, cut off) is free;
    // on SQLite a row whose holder is a process of this machine that is gone is free.
    bool IsBlocked(int element, int kind, qint64 id);
    // lock true takes the lock as TryBlocking does (a held lock stays as it is); lock false
    // removes every row of the record, its holder rows with it.
    void SetBlocking(int element, int kind, qint64 id, bool lock);
    // Takes the record lock unless somebody holds it: true when this call took it. The test
    // and the take are one step, so two desks can never both find the record free. A row left
    // by a desk that is gone is taken over, and the notice sink is told so.
    bool TryBlocking(int element, int kind, qint64 id);
    // Inside a transaction: every TryBlocking of the record waits until the transaction ends,
    // so that a test of its lock and the writes that depend on it are one step.
    void HoldBlocking(int element, int kind, qint64 id);
    // Removes every lock row: only when the database is open exclusively, so that no other desk
    // can hold one. Returns the rows removed.
    int ClearBlocking();
    // The holder of a record's lock row; none for a row an older desk took without one.
    std::optional<LockHolder> LockHolderOf(int element, int kind, qint64 id);
    // Who holds a record and how to free it, to follow "open in another window"; empty when
    // it is this program's own lock.
    QString DescribeLock(int element, int kind, qint64 id);
    // Removes the lock rows this process took (what a command does when it is stopped by a
    // signal); returns how many.
    int ReleaseLocksOfThisProcess();

    // Where notices of this desk go (a lock left by a desk that is gone and freed); the default
    // sink of the process when none is set, and nowhere when neither is.
    void setNoticeSink(std::function<void(const QString &)> sink) { m_notice = std::move(sink); }
    static void setDefaultNoticeSink(std::function<void(const QString &)> sink);

    void LogUserAction(int action, qint64 intCode, const QString &text, const QString &strCode);
    DefaultElement GetDefaultElement(qint64 user, int element);
    // The storno service a desk without one is offered: the first service (vid_nom 1) whose
    // name begins with "Сторн" in any letter case; 0 when there is none.
    qint64 ProposedStornoService();

private:
    qint64 maxPlusOne(const QString &table, const QString &column,
                      const QString &condition = QString(), const QDateTime &from = QDateTime());
    bool lockRowExists(int element, int kind, qint64 id);
    bool lockRowCounts(int element, int kind, qint64 id, std::optional<LockHolder> *holder);
    void deleteLockRows(int element, int kind, qint64 id);
    void writeHolder(int element, int kind, qint64 id);
    bool hasHolderTable();
    void notice(const QString &text);

    Connection &m_db;
    qint64 m_userId = 0;
    bool m_paramMissing = false;
    std::optional<bool> m_holderTable;
    std::function<void(const QString &)> m_notice;
};

// "заказа 12", "товара 7": the record a lock stands on, for messages.
QString lockedRecordName(int element, int kind, qint64 id);
// A lock that could not be given back (a window or command closing while the database failed):
// kept for the program to report before it ends, never swallowed.
void reportUnreleasedLock(int element, int kind, qint64 id, const QString &error);
QStringList takeUnreleasedLockReports();
// Whether this process has taken any record lock (a signal then has locks to give back).
bool locksTakenInThisProcess();

enum class ParamColumn { Int, DateTime, Str };
ParamColumn paramColumn(int code);

QString DocTableName(int kind);
QString DocTabTableName(int kind);
QString MakeBarcode(qint64 code, qint64 sub);
QString CompareOpText(int code);

// Column and value lists of inserts and assignment lists of updates are built from pieces
// that each end in ", "; this cuts the last two characters before the list is closed.
QString closeList(QString pieces);

} // namespace vorlan
