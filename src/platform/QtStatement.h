#pragma once

#include "platform/Statement.h"

#include <QSqlQuery>

class QSqlError;

namespace vorlan {

// The engine's own words for a Qt SQL error, or Qt's when the engine gave none.
QString qtErrorText(const QSqlError &error);
// A write refused because the database or the session is read-only.
bool isReadOnlyRefusal(const QSqlError &error);

// A statement through the Qt SQL driver (PostgreSQL).
class QtStatement : public Statement
{
public:
    QtStatement(const QSqlDatabase &db, const QString &sql, bool forwardOnly);

    void bind(const QString &name, const QVariant &value) override;
    void bindInt(const QString &name, qint64 value) override { bind(name, QVariant(value)); }
    void bindDouble(const QString &name, double value) override { bind(name, QVariant(value)); }
    void bindText(const QString &name, const QString &value) override
    {
        bind(name, QVariant(value));
    }
    void exec() override;
    bool next() override { return m_query.next(); }
    QVariant value(int column) const override { return m_query.value(column); }
    bool isNull(int column) const override { return m_query.isNull(column); }
    int indexOf(const QString &column) const override;
    QStringList columnNames() const override;
    int rowsAffected() const override { return m_rowsAffected; }
    qint64 lastInsertId() const override { return m_query.lastInsertId().toLongLong(); }
    void finish() override { m_query.finish(); }

private:
    QSqlQuery m_query;
    QString m_sql;
    QStringList m_names;    // the statement's placeholders
    int m_rowsAffected = 0; // kept at exec: the driver forgets it when the result is finished
    bool m_isQuery = false; // a SELECT, which changes no row
};

} // namespace vorlan
