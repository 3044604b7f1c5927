#pragma once

#include "platform/Statement.h"

#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vorlan {

// A statement prepared once on the SQLite handle the Qt driver opened, run through the C API:
// binding and reading cost what they cost in SQLite itself.
class SqliteStatement : public Statement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement() override;

    void bind(const QString &name, const QVariant &value) override;
    void bindInt(const QString &name, qint64 value) override;
    void bindDouble(const QString &name, double value) override;
    void bindText(const QString &name, const QString &value) override;
    void exec() override;
    bool next() override;
    QVariant value(int column) const override;
    bool isNull(int column) const override;
    int indexOf(const QString &column) const override;
    QStringList columnNames() const override;
    int rowsAffected() const override { return m_changes; }
    qint64 lastInsertId() const override;
    void finish() override;

private:
    [[noreturn]] void fail(int rc);
    int parameterIndex(const QString &name);
    int boundIndex(const QString &name); // resets a stepped statement, throws for a bad name

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    QStringList m_columns;
    std::vector<std::pair<QString, int>> m_parameters; // names seen so far and their index
    bool m_stepped = false;                            // stepped since the last reset
    bool m_pendingRow = false; // exec found a first row that next() has not handed out yet
    bool m_onRow = false;
    int m_changes = 0;
};

} // namespace vorlan
