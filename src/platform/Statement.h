#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace vorlan {

// One prepared statement of an engine, behind Query. Values arrive normalised by Query::bind
// (null, qint64, double or text); errors are thrown as DbError by the implementations.
class Statement
{
public:
    virtual ~Statement();
    virtual void bind(const QString &name, const QVariant &value) = 0;
    virtual void bindInt(const QString &name, qint64 value) = 0;
    virtual void bindDouble(const QString &name, double value) = 0;
    virtual void bindText(const QString &name, const QString &value) = 0; // not null
    virtual void exec() = 0;
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual int indexOf(const QString &column) const = 0; // case-insensitive; -1 if none
    virtual QStringList columnNames() const = 0;
    virtual int rowsAffected() const = 0;
    virtual qint64 lastInsertId() const = 0;
    virtual void finish() = 0; // releases the result (and SQLite's read lock)

    // The parameters written into a text column of limited width, by name: what Query checks
    // a bound text against, so that both engines refuse a text too long for its column.
    struct TextColumn
    {
        QString table;
        QString column;
        qsizetype width = 0;
    };
    QHash<QString, TextColumn> textColumns;
    // What a write the database refuses as read-only says instead of the engine's words.
    QString readOnlyMessage;
};

// A cached statement and whether a Query is using it. A slot dropped from the cache while in
// use is detached: the Query that holds it deletes it when it finishes.
struct StatementSlot
{
    std::unique_ptr<Statement> statement;
    bool inUse = false;
    bool detached = false;
};

} // namespace vorlan
