#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

enum class Engine { SQLite, PostgreSQL };

// Everything that differs between the engines, in one place. SQL is written once in the form
// both engines accept; this class renders the few host-dialect schema words and names the
// engine-specific pieces.
class SqlDialect
{
public:
    explicit SqlDialect(Engine engine)
        : m_engine(engine)
    {
    }
    Engine engine() const { return m_engine; }
    bool isSQLite() const { return m_engine == Engine::SQLite; }

    // Renders a schema statement of the host's dialect (AUTOINCREMENT, MEMO, DATE, FLOAT,
    // "ALTER TABLE t DROP a, b") into the statements this engine runs, in order.
    QStringList renderSchema(const QString &jetSql) const;

    // Renders a statement for this engine. The host's LIKE ignores letter case; PostgreSQL
    // spells that ILIKE (SQLite's connection gets a LIKE of its own that does the same).
    QString renderStatement(const QString &sql) const;

    // Column type words used when the host database is created.
    QString autoIncrementKey() const; // "ID ..." column definition incl. primary key
    QString dateTimeType() const;
    QString doubleType() const;

    // The date part of a date-time expression (the day at midnight, the host's DateValue):
    // SQLite gives the text "YYYY-MM-DD", PostgreSQL a date.
    QString datePart(const QString &expression) const;

    // Settings of a new session, run once after connecting; they write nothing to the database.
    QStringList sessionSetup() const;
    // Switches the database to write-ahead logging (kept in the SQLite file); empty elsewhere.
    QString writeAheadLog() const;
    // Starts a transaction. SQLite takes the write lock at BEGIN, so writers queue there and a
    // transaction that reads before it writes never fails half-way on a busy database.
    QString beginTransaction() const;
    // Starts a transaction of a connection that only reads: no write lock, and one consistent
    // view of the database for all its statements.
    QString beginReadTransaction() const;

    // An INSERT that hands back the new row's ID itself: PostgreSQL says RETURNING ID; SQLite
    // keeps the statement and reads the ID from the connection (insertReturnsId() false).
    QString insertReturningId(const QString &insertSql) const;
    bool insertReturnsId() const { return !isSQLite(); }

    // The user tables, one name a row, sorted.
    QString tableListing() const;
    // A table's columns in their order, one name a row; the table name is bound as :pTable
    // (bind columnListingTable(name)).
    QString columnListing() const;
    QString columnListingTable(const QString &table) const { return table.toLower(); }
    // A listed column name as the module spells it: SQLite lists names as they were declared,
    // PostgreSQL folded them to lower case.
    QString listedColumn(const QString &name) const;

    // Serialises, until the transaction ends, every transaction that locks the same key (bound
    // as :pKey, a 64-bit integer). Empty on SQLite, whose BEGIN IMMEDIATE already holds the
    // database's write lock.
    QString keyLock() const;
    // Use of the whole database between processes on PostgreSQL: a statement answering true
    // when the session lock was taken (exclusive or shared). Empty on SQLite, where the
    // connection locks the database file instead.
    QString tryUseLock(bool exclusive) const;
    // Turns this session's exclusive use into shared use (the shared lock first, then the
    // exclusive one given back); empty on SQLite.
    QStringList shareUseLock() const;
    // Session names: a lock on :pKey held by the session until it gives it back or ends, and
    // whether any session holds the key (its halves bound as :pHi and :pLo). Empty on SQLite.
    QString sessionKeyLock() const;
    QString sessionKeyUnlock() const;
    QString sessionKeyHeld() const;

private:
    Engine m_engine;
};

// Spelling of table and column names as the module writes them. PostgreSQL folds unquoted
// names to lower case; the listings map them back through this registry.
class SqlNames
{
public:
    static void add(const QStringList &names);
    static QString canonical(const QString &name); // unknown names come back unchanged
    // Only plain identifiers are ever put into SQL text as names.
    static bool isPlainIdentifier(const QString &name);
};

} // namespace vorlan
