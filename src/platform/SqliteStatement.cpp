/*
 * Runs one SQL statement on an SQLite connection through the C API. The constructor prepares the
 * statement and records its column names, and the bind calls find parameter indexes by name. exec
 * takes the first step, and next() hands out that buffered row before stepping for the rest.
 * Binding or executing after a run resets the statement first, so it can be reused. Any failing
 * call resets the statement and throws DbError.
 */
#include "platform/SqliteStatement.h"

#include "platform/Connection.h"

#include <sqlite3.h>

namespace vorlan {

Statement::~Statement() = default;

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql)
    : m_db(db)
    , m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and run many times.
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i)
        m_columns << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail(int rc)
{
    QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The low byte of the extended code is the primary result code, so every SQLITE_READONLY
    // variant gives readOnlyMessage when one is set.
    if ((sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_READONLY && !readOnlyMessage.isEmpty())
        message = readOnlyMessage;
    else if (message.isEmpty())
        message = QString::fromUtf8(sqlite3_errstr(rc));
    // Resetting and clearing the flags lets the statement be bound and run again after the
    // exception.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_stepped = m_pendingRow = m_onRow = false;
    throw DbError(message, m_sql);
}

int SqliteStatement::boundIndex(const QString &name)
{
    if (m_stepped)
        finish();
    const int index = parameterIndex(name);
    // sqlite3_bind_parameter_index returns 0 for an unknown name, so a misspelt parameter throws
    // instead of being ignored.
    if (index == 0)
        throw DbError(QStringLiteral("Нет параметра %1 в запросе").arg(name), m_sql);
    return index;
}

void SqliteStatement::bindInt(const QString &name, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, boundIndex(name), value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindDouble(const QString &name, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, boundIndex(name), value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindText(const QString &name, const QString &value)
{
    // The database keeps UTF-8: converting here is cheaper than in SQLite.
    const QByteArray text = value.toUtf8();
    const int index = boundIndex(name);
    if (const int rc
        = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bind(const QString &name, const QVariant &value)
{
    if (value.isNull()) {
        if (const int rc = sqlite3_bind_null(m_stmt, boundIndex(name)); rc != SQLITE_OK)
            fail(rc);
        return;
    }
    switch (value.typeId()) {
    // Bool binds as 0 or 1. Any other type not listed binds as its toString text.
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        bindInt(name, value.toLongLong());
        break;
    case QMetaType::Double:
        bindDouble(name, value.toDouble());
        break;
    default:
        bindText(name, value.toString());
        break;
    }
}

int SqliteStatement::parameterIndex(const QString &name)
{
    // A linear scan of the names seen so far saves a lookup in SQLite on repeated binds.
    for (const auto &[known, index] : m_parameters)
        if (known == name)
            return index;
    const int index = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    // Only names that were found are cached, so an unknown name is looked up again each time.
    if (index > 0)
        m_parameters.emplace_back(name, index);
    return index;
}

void SqliteStatement::exec()
{
    if (m_stepped)
        finish();
    m_stepped = true;
    // sqlite3_changes() keeps the count of the last statement that changed rows: it answers
    // for this one only when this one changed something.
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        // The first row is held back for next(). A statement that returns rows counts as changing
        // none.
        m_pendingRow = true;
        m_changes = 0;
    } else if (rc == SQLITE_DONE) {
        // Example: a statement that changes no rows, run after an UPDATE of 3 rows, leaves the
        // total unchanged and reports 0 rather than 3.
        m_changes = sqlite3_total_changes64(m_db) != before ? sqlite3_changes(m_db) : 0;
    } else {
        fail(rc);
    }
}

bool SqliteStatement::next()
{
    if (m_pendingRow) {
        m_pendingRow = false;
        m_onRow = true;
        return true;
    }
    // After exec found no row, or after the last row, this returns false without stepping again.
    if (!m_onRow)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_onRow = false;
    if (rc != SQLITE_DONE)
        fail(rc);
    return false;
}

QVariant SqliteStatement::value(int column) const
{
    // Outside a row, or for a column out of range, the result is an invalid QVariant.
    if (!m_onRow || column < 0 || column >= m_columns.size())
        return {};
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default: {
        // The file keeps UTF-8: one conversion, without SQLite's UTF-16 copy of the text.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    }
}

bool SqliteStatement::isNull(int column) const
{
    // Off a row, every column counts as null.
    return !m_onRow || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int SqliteStatement::indexOf(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList SqliteStatement::columnNames() const
{
    return m_columns;
}

qint64 SqliteStatement::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void SqliteStatement::finish()
{
    // sqlite3_reset keeps the bound values, so a rerun without new binds uses the old ones.
    sqlite3_reset(m_stmt);
    m_stepped = m_pendingRow = m_onRow = false;
}

} // namespace vorlan
