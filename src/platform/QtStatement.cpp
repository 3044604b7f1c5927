/*
 * Wraps a prepared QSqlQuery as a Statement. The constructor prepares the text and scans it for
 * named placeholders, bind refuses names the text lacks, and exec runs the statement and keeps its
 * changed-row count. Failures of prepare and exec are thrown as DbError carrying the SQL. The
 * message is the engine's own where it gave one, or readOnlyMessage, when set, for a read-only
 * refusal.
 */
#include "platform/QtStatement.h"

#include "platform/Connection.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

namespace vorlan {

QString qtErrorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

bool isReadOnlyRefusal(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("25006")) // PostgreSQL: read_only_sql_transaction
        return true;
    bool number = false;
    const int sqliteCode = code.toInt(&number);
    // Only the low byte is SQLite's primary result code, and the extended codes add bits above it:
    // 264 & 0xff is 8.
    return number && (sqliteCode & 0xff) == 8; // SQLITE_READONLY and its extended codes
}

namespace {
// The ":name" placeholders of a statement, outside quoted literals.
QStringList placeholderNames(const QString &sql)
{
    QStringList names;
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // A doubled quote inside a literal toggles twice, so a text such as 'it''s' keeps the scan
        // inside the literal.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char(':') && i + 1 < sql.size()
                   && sql.at(i + 1).isLetter() && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype end = i + 1;
            while (end < sql.size()
                   && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            names << sql.mid(i, end - i);
            // Set to the name's last character, so the loop's increment resumes right after the
            // name.
            i = end - 1;
        }
    }
    return names;
}
} // namespace

QtStatement::QtStatement(const QSqlDatabase &db, const QString &sql, bool forwardOnly)
    : m_query(db)
    , m_sql(sql)
{
    m_query.setForwardOnly(forwardOnly);
    if (!m_query.prepare(sql))
        throw DbError(qtErrorText(m_query.lastError()), sql);
    m_names = placeholderNames(sql);
    // Only text that starts with SELECT is treated as a query when exec counts changed rows.
    m_isQuery = sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

void QtStatement::bind(const QString &name, const QVariant &value)
{
    // A name the text does not contain is an error at once, instead of a bound value that is
    // silently ignored.
    if (!m_names.contains(name))
        throw DbError(QStringLiteral("Нет параметра %1 в запросе").arg(name), m_sql);
    m_query.bindValue(name, value);
}

void QtStatement::exec()
{
    // Reset first, so a failed exec leaves a count of zero rather than the previous run's count.
    m_rowsAffected = 0;
    if (!m_query.exec()) {
        const QSqlError error = m_query.lastError();
        throw DbError(isReadOnlyRefusal(error) && !readOnlyMessage.isEmpty() ? readOnlyMessage
                                                                             : qtErrorText(error),
                      m_sql);
    }
    // The driver counts the rows a query returned as affected; rows changed is what is meant.
    if (!m_isQuery)
        m_rowsAffected = std::max(0, m_query.numRowsAffected());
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
