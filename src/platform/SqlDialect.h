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

    // The date part of a date-time expression, as a comparable value of the same kind.
    QString datePart(const QString &expression) const;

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
