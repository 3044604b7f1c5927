#pragma once

#include "platform/SqlDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

struct sqlite3;

namespace vorlan {

enum class ParamType { Integer, Double, Text, Memo, Date, DateTime, Boolean };
enum class ShareMode { Exclusive, Shared };
// What a connection may do to the database. ReadWrite refuses a database that cannot be
// written (a read-only file, folder or medium; a read-only server); Automatic opens such a
// database read-only instead; ReadOnly never writes, whether the database could be written or not.
enum class DbAccess { ReadWrite, ReadOnly, Automatic };

// A database failure: the engine's message, and the statement that failed when there was one.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &sql = {});
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }

private:
    QString m_message;
    QString m_sql;
};

class Connection;
class Statement;
struct StatementSlot;

// A named parameter bound by the type of its value: integers (any width) as integers, doubles,
// texts, dates, date-times and booleans. A null value of one of these types binds NULL.
struct SqlParam
{
    QString name;
    QVariant value;
};
using SqlParams = QList<SqlParam>;

// One statement of a connection's statement cache. Named parameters (":pName") are bound with
// an explicit type; dates are stored in the engine's canonical form by the binding layer only.
// The statement is finished (its read lock released) when the Query goes out of scope.
class Query
{
public:
    Query(Query &&other) noexcept;
    Query &operator=(Query &&) = delete;
    ~Query();

    Query &bind(const QString &name, ParamType type, const QVariant &value);
    // The typed forms bind directly, without the variant's conversions.
    Query &bindInt(const QString &name, qint64 value);
    Query &bindDouble(const QString &name, double value);
    Query &bindText(const QString &name, const QString &value); // a null text binds NULL
    Query &bindMemo(const QString &name, const QString &value) { return bindText(name, value); }
    Query &bindDate(const QString &name, const QDate &value)
    {
        return bind(name, ParamType::Date, value);
    }
    Query &bindDateTime(const QString &name, const QDateTime &value);
    Query &bindBool(const QString &name, bool value)
    {
        return bind(name, ParamType::Boolean, value);
    }
    Query &bindNull(const QString &name, ParamType type) { return bind(name, type, QVariant()); }
    // Binds each parameter by the type of its value; throws DbError for any other type.
    Query &bindAll(const SqlParams &params);

    // Runs the statement; throws DbError on failure.
    Query &exec();
    // Runs an INSERT and returns the new row's ID, taken from the insert itself; 0 when the
    // insert added no row (an INSERT ... SELECT that selected nothing).
    qint64 execInsert();
    bool next();
    int rowsAffected() const;

    QStringList columnNames() const; // as the engine reports them
    bool isNull(int column) const;
    bool isNull(const QString &column) const;
    QVariant value(int column) const;
    QVariant value(const QString &column) const; // names match case-insensitively
    qint64 toInt(int column) const;
    qint64 toInt(const QString &column) const;
    double toDouble(int column) const;
    double toDouble(const QString &column) const;
    QString toText(int column) const;
    QString toText(const QString &column) const;
    QDateTime toDateTime(int column) const;
    QDateTime toDateTime(const QString &column) const;
    bool toBool(int column) const;
    bool toBool(const QString &column) const;

    void finish();

private:
    friend class Connection;
    Query(StatementSlot *slot, Statement *statement, QString sql, bool returningId);
    int indexOf(const QString &column) const;

    StatementSlot *m_slot = nullptr; // null: a private statement this Query owns
    Statement *m_statement = nullptr;
    QString m_sql;
    bool m_returningId = false;
};

// Rolls back unless committed. Nested guards become savepoints, so an inner failure undoes
// only its own part while the outer command decides about the whole.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    ~Transaction();
    void commit();

private:
    Connection &m_connection;
    int m_level = 0;
    bool m_done = false;
};

// The module's database connection: SQLite (embedded, a file path) or PostgreSQL
// (a postgresql:// URL). Exclusive use means, on SQLite, an exclusive advisory lock on the
// database file (every Vorlan process holds a shared one while it is open); on PostgreSQL a
// session-level advisory lock on the database's schema, exclusive against shared holders.
class Connection
{
public:
    struct OpenOptions
    {
        QString target; // SQLite file path or postgresql:// URL
        ShareMode requested = ShareMode::Shared;
        bool fallBackToShared = true; // exclusive refused because another holds it: open shared
        bool mustExist = false;       // SQLite: refuse to create a new file
        DbAccess access = DbAccess::ReadWrite;
    };

    // Opens the database; throws DbError with a message fit for the user.
    static std::unique_ptr<Connection> open(const OpenOptions &options);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const { return m_dialect.engine(); }
    const SqlDialect &dialect() const { return m_dialect; }
    ShareMode shareMode() const { return m_shareMode; }
    bool isExclusive() const { return m_shareMode == ShareMode::Exclusive; }
    QString target() const { return m_target; }
    QString displayName() const; // the target without a password

    // A read-only connection writes nothing: its transactions are read transactions (one
    // consistent view of the database) and a write fails with readOnlyMessage(). It never has
    // exclusive use (a start without writes needs none).
    bool isReadOnly() const { return m_readOnly; }
    // Why the database cannot be written ("файл базы данных доступен только для чтения",
    // "сервер базы данных допускает только чтение", ...);
    // empty when it could be and only the caller asked for a read-only connection.
    QString readOnlyReason() const { return m_readOnlyReason; }
    // "База данных открыта только для чтения: FILE (WHY)": what a refused write says.
    QString readOnlyMessage() const;

    // A statement from the cache (prepared once per SQL text). Bind row IDs as parameters in
    // statements that repeat: the cache then holds one statement per shape.
    Query query(const QString &sql);
    // An INSERT whose execInsert() returns the new row's ID.
    Query insertQuery(const QString &sql);
    // Runs one statement without parameters (schema statements are rendered for the engine).
    void execute(const QString &sql);
    // SQLite: switches the database file to write-ahead logging (a lasting setting).
    void useWriteAheadLog();
    // A schema statement written in the host's dialect, rendered for this engine.
    void executeSchema(const QString &jetSql);

    // User tables only, names spelled as the module spells them.
    QStringList tableNames();
    // A table's columns as the module spells them; empty for a missing table.
    QStringList columnNames(const QString &table);

    // Inside a transaction: waits until no other transaction holds the same name, and keeps
    // it until this transaction ends, so that a check and the write that depends on it are
    // one step against every other desk that locks the name (e.g. "tBlockingSprDoc:1:10:7").
    void lockName(const QString &name);

    // A name this session holds until it gives it back or the session ends, however it ends
    // (a desk killed, a lost network): what a record lock row stands on, so that a row left by
    // a desk that is gone no longer counts. PostgreSQL only (hasSessionNames()); SQLite has
    // one file and its lock rows are cleared when a desk starts with exclusive use.
    // Taken inside a transaction, the name goes with the transaction if it rolls back.
    bool hasSessionNames() const { return engine() == Engine::PostgreSQL; }
    bool holdSessionName(const QString &name);    // false when another session holds it
    void releaseSessionName(const QString &name); // nothing when this session does not hold it
    bool sessionNameHeld(const QString &name);    // by any session, this one included
    bool holdsSessionName(const QString &name) const { return m_sessionNames.contains(name); }

    // After a start with exclusive use (the upgrade done, the lock rows cleared): other desks
    // may connect from now on; nothing changes on a shared connection.
    void shareAfterStart();

    int transactionDepth() const { return m_txDepth; }
    QSqlDatabase &database() { return m_db; }

    // Prepared statements kept at most, the least recently used going first. A statement in
    // use when it goes keeps working for the Query that holds it.
    static constexpr int kDefaultStatementCacheLimit = 256;
    int statementCacheSize() const;
    bool isStatementCached(const QString &sql) const;
    int statementCacheLimit() const;
    void setStatementCacheLimit(int limit); // at least 1

private:
    friend class Transaction;
    friend class Query;
    Connection(QSqlDatabase db, Engine engine, QString target);
    void acquireShareLock(const OpenOptions &options);
    static std::unique_ptr<Connection> openSqlite(const OpenOptions &options, const QString &name);
    void openSqliteHandle(const QString &path, bool readOnly, bool immutable);
    void settleServerAccess(DbAccess access);
    void releaseShareLock();
    void beginLevel();
    void commitLevel();
    void rollbackLevel();
    void clearCache();
    std::unique_ptr<Statement> prepare(const QString &sql);
    bool tryUseLock(bool exclusive);
    qint64 sessionKey(const QString &name) const;
    void settleSessionNames(bool committed);

    QSqlDatabase m_db;
    ::sqlite3 *m_sqlite = nullptr; // the driver's handle, for statements of our own
    QString m_connectionName;
    SqlDialect m_dialect;
    QString m_target;
    ShareMode m_shareMode = ShareMode::Shared;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    int m_lockFd = -1;
    int m_txDepth = 0;
    QString m_schema = QStringLiteral("public");
    // Session names held, each with the transaction level it was taken in (0: committed).
    QHash<QString, int> m_sessionNames;
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace vorlan
