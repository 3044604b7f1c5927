#include "QtStatement.h"

#include "Connection.h"

#include <QSqlError>
#include <QSqlRecord>

namespace vorlan {

QString qtErrorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

QtStatement::QtStatement(const QSqlDatabase &db, const QString &sql, bool forwardOnly)
    : m_query(db)
    , m_sql(sql)
{
    m_query.setForwardOnly(forwardOnly);
    if (!m_query.prepare(sql))
        throw DbError(qtErrorText(m_query.lastError()), sql);
}

void QtStatement::bind(const QString &name, const QVariant &value)
{
    m_query.bindValue(name, value);
}

void QtStatement::exec()
{
    if (!m_query.exec())
        throw DbError(qtErrorText(m_query.lastError()), m_sql);
}

int QtStatement::indexOf(const QString &column) const
{
    return m_query.record().indexOf(column);
}

QStringList QtStatement::columnNames() const
{
    QStringList names;
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

} // namespace vorlan
