#include "platform/Connection.h"

#include "platform/BoundColumns.h"
#include "platform/ConnectOptions.h"
#include "platform/DatabaseFileAccess.h"
#include "platform/JetLike.h"
#include "platform/PlannerStatistics.h"
#include "platform/QtStatement.h"
#include "platform/SqliteStatement.h"
#include "platform/TextWidth.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <list>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorlan {

namespace {
bool isPostgresTarget(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://"))
           || target.startsWith(QLatin1String("postgres://"));
}

// Written by hand: the formatted QDateTime::toString costs more than the statement it binds.
QString canonicalDateText(const QDate &date, const QTime &time)
{
    char buf[20];
    auto put = [&buf](int pos, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            buf[pos + i] = char('0' + value % 10);
    };
    put(0, std::clamp(date.year(), 0, 9999), 4);
    buf[4] = '-';
    put(5, date.month(), 2);
    buf[7] = '-';
    put(8, date.day(), 2);
    buf[10] = ' ';
    put(11, time.hour(), 2);
    buf[13] = ':';
    put(14, time.minute(), 2);
    buf[16] = ':';
    put(17, time.second(), 2);
    return QString::fromLatin1(buf, 19);
}

QDateTime parseCanonicalDateText(const QString &text)
{
    if (text.size() != 19)
        return {};
    auto num = [&text](int pos, int width) {
        int value = 0;
        for (int i = 0; i < width; ++i) {
            const int d = text.at(pos + i).digitValue();
            if (d < 0)
                return -1;
            value = value * 10 + d;
        }
        return value;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    const QTime time(num(11, 2), num(14, 2), num(17, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// A text written into a column of limited width: PostgreSQL refuses one that is longer unless
// what is beyond the width is blanks, which it cuts off; SQLite keeps any length. Both are made
// to do the former here, with the same message.
QString fitted(const Statement &statement, const QString &name, const QString &value,
               const QString &sql)
{
    if (statement.textColumns.isEmpty())
        return value;
    const auto it = statement.textColumns.constFind(name);
    if (it == statement.textColumns.cend() || value.size() <= it->width
        || characterCount(value) <= it->width)
        return value;
    const QString kept = leftCharacters(value, it->width);
    for (const QChar c : QStringView(value).mid(kept.size()))
        if (c != QLatin1Char(' '))
            throw DbError(QStringLiteral("Текст длиннее поля %1.%2: не более %3 символов")
                              .arg(it->table, it->column)
                              .arg(it->width),
                          sql);
    return kept;
}

// The widths of a table's text columns of limited width, by lower-case column name.
QHash<QString, qsizetype> textWidths(Connection &db, const QString &table)
{
    const bool sqlite = db.engine() == Engine::SQLite;
    Query q = db.query(
        sqlite ? QStringLiteral("SELECT name, type FROM pragma_table_info(:pTable);")
               : QStringLiteral("SELECT column_name, character_maximum_length "
                                "FROM information_schema.columns WHERE "
                                "table_schema=current_schema() AND table_name=:pTable AND "
                                "character_maximum_length IS NOT NULL;"));
    q.bindText(QStringLiteral(":pTable"), db.dialect().columnListingTable(table));
    q.exec();
    // PostgreSQL lists the width itself, SQLite the declared type ("VARCHAR(150)").
    static const QRegularExpression declared(
        QStringLiteral("^\\s*(?:N?VARCHAR|CHARACTER VARYING|N?CHAR|TEXT)\\s*\\(\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, qsizetype> widths;
    while (q.next()) {
        qsizetype width = 0;
        if (sqlite) {
            const QRegularExpressionMatch m = declared.match(q.toText(1));
            width = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        } else {
            width = q.toInt(1);
        }
        if (width > 0)
            widths.insert(q.toText(0).toLower(), width);
    }
    return widths;
}

} // namespace

QString libpqOption(const QString &keyword, const QString &value)
{
    // The driver joins the options with blanks in place of ';', so a ';' could not be kept.
    if (!SqlNames::isPlainIdentifier(keyword) || value.contains(QLatin1Char(';')))
        throw DbError(QStringLiteral("Неверный параметр подключения: %1").arg(keyword));
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return keyword + QLatin1String("='") + quoted + QLatin1Char('\'');
}

DbError::DbError(const QString &message, const QString &sql)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_sql(sql)
{
}

// ---------------------------------------------------------------- statement cache

// Statements by their text, the most recently used first. A slot that leaves the cache while
// a Query uses it is detached: that Query deletes it when it finishes.
struct Connection::Cache
{
    // Statement texts are long and looked up on every call: a plain byte hash is enough.
    struct TextHash
    {
        size_t operator()(const QString &text) const noexcept
        {
            return std::hash<std::u16string_view>{}(std::u16string_view(
                reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
        }
    };
    struct Entry
    {
        QString sql;
        std::unique_ptr<StatementSlot> slot;
    };
    using Order = std::list<Entry>;

    Order order;
    std::unordered_map<QString, Order::iterator, TextHash> bySql;
    int limit = Connection::kDefaultStatementCacheLimit;
    // The widths of text columns of limited width, by table and column (lower case), for
    // the statements that write them.
    QHash<QString, QHash<QString, qsizetype>> textWidths;

    static void drop(Entry &entry)
    {
        if (entry.slot->inUse) {
            entry.slot->detached = true;
            (void)entry.slot.release();
        }
    }
    void trimTo(int size)
    {
        while (int(order.size()) > size) {
            drop(order.back());
            bySql.erase(order.back().sql);
            order.pop_back();
        }
    }
    void clear() { trimTo(0); }
};

Query::Query(StatementSlot *slot, Statement *statement, QString sql, bool returningId)
    : m_slot(slot)
    , m_statement(statement)
    , m_sql(std::move(sql))
    , m_returningId(returningId)
{
}

Query::Query(Query &&other) noexcept
    : m_slot(std::exchange(other.m_slot, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_sql(std::move(other.m_sql))
    , m_returningId(other.m_returningId)
{
}

Query::~Query()
{
    finish();
}

void Query::finish()
{
    if (!m_statement)
        return;
    m_statement->finish();
    if (!m_slot)
        delete m_statement; // a second statement of the same text, made while the first was busy
    else if (m_slot->detached)
        delete m_slot; // the cache was cleared meanwhile
    else
        m_slot->inUse = false;
    m_slot = nullptr;
    m_statement = nullptr;
}

Query &Query::bindInt(const QString &name, qint64 value)
{
    m_statement->bindInt(name, value);
    return *this;
}

Query &Query::bindDouble(const QString &name, double value)
{
    m_statement->bindDouble(name, value);
    return *this;
}

Query &Query::bindText(const QString &name, const QString &value)
{
    if (value.isNull())
        return bind(name, ParamType::Text, QVariant());
    m_statement->bindText(name, fitted(*m_statement, name, value, m_sql));
    return *this;
}

Query &Query::bindDateTime(const QString &name, const QDateTime &value)
{
    if (!value.isValid())
        return bind(name, ParamType::DateTime, QVariant());
    m_statement->bindText(name, canonicalDateText(value.date(), value.time()));
    return *this;
}

Query &Query::bind(const QString &name, ParamType type, const QVariant &value)
{
    QVariant v;
    const bool null = !value.isValid() || value.isNull();
    switch (type) {
    case ParamType::Integer:
        v = null ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(value.toLongLong());
        break;
    case ParamType::Double:
        v = null ? QVariant(QMetaType(QMetaType::Double)) : QVariant(value.toDouble());
        break;
    case ParamType::Text:
    case ParamType::Memo:
        v = null ? QVariant(QMetaType(QMetaType::QString))
                 : QVariant(fitted(*m_statement, name, value.toString(), m_sql));
        break;
    case ParamType::Boolean:
        // SQLite keeps it as 1 or 0, PostgreSQL as a boolean.
        v = null ? QVariant(QMetaType(QMetaType::Bool)) : QVariant(value.toBool());
        break;
    case ParamType::Date:
    case ParamType::DateTime: {
        // One stored form on both engines: "YYYY-MM-DD HH:MM:SS" (a timestamp on PostgreSQL).
        if (null) {
            v = QVariant(QMetaType(QMetaType::QString));
            break;
        }
        QDate date;
        QTime time(0, 0);
        if (value.typeId() == QMetaType::QDate) {
            date = value.toDate();
        } else {
            const QDateTime dt = value.toDateTime();
            date = dt.date();
            if (type == ParamType::DateTime)
                time = dt.time();
        }
        v = canonicalDateText(date, time);
        break;
    }
    }
    m_statement->bind(name, v);
    return *this;
}

Query &Query::bindAll(const SqlParams &params)
{
    for (const SqlParam &p : params) {
        ParamType type;
        switch (p.value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            if (p.value.isNull())
                type = ParamType::Integer;
            else {
                bindInt(p.name, p.value.toLongLong());
                continue;
            }
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            type = ParamType::Double;
            break;
        case QMetaType::QString:
            type = ParamType::Text;
            break;
        case QMetaType::QDate:
            type = ParamType::Date;
            break;
        case QMetaType::QDateTime:
            type = ParamType::DateTime;
            break;
        case QMetaType::Bool:
            type = ParamType::Boolean;
            break;
        default:
            throw DbError(QStringLiteral("Неподдерживаемый тип параметра %1").arg(p.name), m_sql);
        }
        bind(p.name, type, p.value);
    }
    return *this;
}

Query &Query::exec()
{
    m_statement->exec();
    return *this;
}

qint64 Query::execInsert()
{
    exec();
    if (m_returningId) {
        const qint64 id = m_statement->next() ? m_statement->value(0).toLongLong() : 0;
        m_statement->finish();
        return id;
    }
    // The connection's last ID belongs to an earlier insert when this one added nothing.
    return m_statement->rowsAffected() > 0 ? m_statement->lastInsertId() : 0;
}

bool Query::next()
{
    return m_statement->next();
}

int Query::rowsAffected() const
{
    return m_statement->rowsAffected();
}

QStringList Query::columnNames() const
{
    return m_statement->columnNames();
}

int Query::indexOf(const QString &column) const
{
    const int i = m_statement->indexOf(column);
    if (i < 0)
        throw DbError(QStringLiteral("Нет поля %1 в результате запроса").arg(column), m_sql);
    return i;
}

bool Query::isNull(int column) const
{
    return m_statement->isNull(column);
}
bool Query::isNull(const QString &column) const
{
    return isNull(indexOf(column));
}
QVariant Query::value(int column) const
{
    return m_statement->value(column);
}
QVariant Query::value(const QString &column) const
{
    return value(indexOf(column));
}
qint64 Query::toInt(int column) const
{
    // Integers may come back as doubles (host parameters keep them in a float column).
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}
qint64 Query::toInt(const QString &column) const
{
    return toInt(indexOf(column));
}
double Query::toDouble(int column) const
{
    return value(column).toDouble();
}
double Query::toDouble(const QString &column) const
{
    return toDouble(indexOf(column));
}
QString Query::toText(int column) const
{
    return value(column).toString();
}
QString Query::toText(const QString &column) const
{
    return toText(indexOf(column));
}
bool Query::toBool(int column) const
{
    return value(column).toBool();
}
bool Query::toBool(const QString &column) const
{
    return toBool(indexOf(column));
}

QDateTime Query::toDateTime(int column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString text = v.toString();
    QDateTime dt = parseCanonicalDateText(text);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        dt = QDate::fromString(text.left(10), Qt::ISODate).startOfDay();
    return dt;
}
QDateTime Query::toDateTime(const QString &column) const
{
    return toDateTime(indexOf(column));
}

// ---------------------------------------------------------------- transactions

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    m_connection.beginLevel();
    m_level = m_connection.m_txDepth;
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_connection.rollbackLevel();
        } catch (...) {
            // A rollback that fails leaves nothing more to undo here.
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_done = true; // a failed commit has rolled its level back itself
    m_connection.commitLevel();
}

void Connection::beginLevel()
{
    if (m_txDepth == 0)
        execute(m_readOnly ? m_dialect.beginReadTransaction() : m_dialect.beginTransaction());
    else
        execute(QStringLiteral("SAVEPOINT sp%1;").arg(m_txDepth));
    ++m_txDepth;
}

void Connection::commitLevel()
{
    --m_txDepth;
    try {
        if (m_txDepth == 0)
            execute(QStringLiteral("COMMIT;"));
        else
            execute(QStringLiteral("RELEASE SAVEPOINT sp%1;").arg(m_txDepth));
    } catch (const DbError &) {
        // Nothing of the level is kept: what the engine left open is rolled back here.
        settleSessionNames(false);
        try {
            if (m_txDepth == 0) {
                execute(QStringLiteral("ROLLBACK;"));
            } else {
                execute(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1;").arg(m_txDepth));
                execute(QStringLiteral("RELEASE SAVEPOINT sp%1;").arg(m_txDepth));
            }
        } catch (const DbError &) {
            // already ended by the engine
        }
        throw;
    }
    settleSessionNames(true);
}

void Connection::rollbackLevel()
{
    --m_txDepth;
    // The names go first: a failed ROLLBACK must not leave them held without their rows.
    settleSessionNames(false);
    if (m_txDepth == 0) {
        execute(QStringLiteral("ROLLBACK;"));
    } else {
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1;").arg(m_txDepth));
        execute(QStringLiteral("RELEASE SAVEPOINT sp%1;").arg(m_txDepth));
    }
}

// The session names taken inside the level that just ended now belong to the level around it
// (committed), or are given back with it (rolled back).
void Connection::settleSessionNames(bool committed)
{
    for (auto it = m_sessionNames.begin(); it != m_sessionNames.end();) {
        if (it.value() <= m_txDepth) {
            ++it;
            continue;
        }
        if (committed) {
            it.value() = m_txDepth;
            ++it;
            continue;
        }
        const QString name = it.key();
        it = m_sessionNames.erase(it);
        try {
            Query q = query(m_dialect.sessionKeyUnlock());
            q.bindInt(QStringLiteral(":pKey"), sessionKey(name));
            q.exec();
        } catch (const DbError &) {
            // the session is broken; its end gives the name back
        }
    }
}

// ---------------------------------------------------------------- connection

Connection::Connection(QSqlDatabase db, Engine engine, QString target)
    : m_db(std::move(db))
    , m_connectionName(m_db.connectionName())
    , m_dialect(engine)
    , m_target(std::move(target))
    , m_cache(std::make_unique<Cache>())
{
}

Connection::~Connection()
{
    clearCache();
    // The statistics the next connection plans with: gathered where this one's statements
    // found them missing or stale, once it changed rows.
    if (m_sqlite && !m_readOnly && m_txDepth == 0 && sqlite3_total_changes64(m_sqlite) > 0)
        refreshPlannerStatistics(m_sqlite, false);
    releaseShareLock();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Connection::clearCache()
{
    m_cache->clear();
    m_cache->textWidths.clear();
}

int Connection::statementCacheSize() const
{
    return int(m_cache->order.size());
}

bool Connection::isStatementCached(const QString &sql) const
{
    return m_cache->bySql.contains(sql);
}

int Connection::statementCacheLimit() const
{
    return m_cache->limit;
}

void Connection::setStatementCacheLimit(int limit)
{
    m_cache->limit = std::max(1, limit);
    m_cache->trimTo(m_cache->limit);
}

QString Connection::displayName() const
{
    if (!isPostgresTarget(m_target))
        return m_target;
    QUrl url(m_target);
    url.setPassword(QString());
    return url.toString();
}

std::unique_ptr<Connection> Connection::open(const OpenOptions &options)
{
    const QString name = QStringLiteral("vorlan-") + QUuid::createUuid().toString(QUuid::Id128);
    std::unique_ptr<Connection> conn;
    if (isPostgresTarget(options.target)) {
        const QUrl url(options.target);
        if (!url.isValid() || url.host().isEmpty())
            throw DbError(QStringLiteral("Неверный адрес базы данных: %1").arg(options.target));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setDatabaseName(url.path().mid(1));
        QString schema;
        QStringList connectOptions{QStringLiteral("connect_timeout=5")};
        for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (item.first == QLatin1String("schema"))
                schema = item.second;
            else
                connectOptions << libpqOption(item.first, item.second);
        }
        db.setConnectOptions(connectOptions.join(QLatin1Char(';')));
        conn.reset(new Connection(db, Engine::PostgreSQL, options.target));
        if (!conn->m_db.open())
            throw DbError(QStringLiteral("Не удалось подключиться к серверу PostgreSQL: %1")
                              .arg(qtErrorText(conn->m_db.lastError())));
        if (!schema.isEmpty()) {
            if (!SqlNames::isPlainIdentifier(schema))
                throw DbError(QStringLiteral("Неверное имя схемы: %1").arg(schema));
            conn->execute(QStringLiteral("SET search_path TO %1;").arg(schema));
            // PostgreSQL takes a schema that does not exist without a word; the desk would then
            // find no tables (and no lock of its own to take).
            Query current = conn->query(QStringLiteral("SELECT current_schema();"));
            current.exec();
            if (!current.next() || current.isNull(0))
                throw DbError(QStringLiteral("Схема %1 не найдена в базе данных %2")
                                  .arg(schema, conn->displayName()));
            current.finish();
            conn->m_schema = schema;
        }
    } else {
        conn = openSqlite(options, name);
    }
    // Session settings only: opening writes nothing into the database.
    for (const QString &statement : conn->m_dialect.sessionSetup())
        conn->execute(statement);
    if (conn->engine() == Engine::PostgreSQL)
        conn->settleServerAccess(options.access);
    conn->acquireShareLock(options);
    return conn;
}

std::unique_ptr<Connection> Connection::openSqlite(const OpenOptions &options, const QString &name)
{
    const QString path = options.target;
    if (path.isEmpty())
        throw DbError(QStringLiteral("Не указан файл базы данных"));
    const QFileInfo info(path);
    DatabaseFileAccess access;
    if (info.exists()) {
        if (!info.isFile() || !info.isReadable())
            throw DbError(QStringLiteral("Файл базы данных недоступен для чтения: %1").arg(path));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Файл базы данных недоступен для чтения: %1").arg(path));
        const QByteArray head = f.read(16);
        if (!head.isEmpty() && head != QByteArray("SQLite format 3\0", 16))
            throw DbError(QStringLiteral("Файл не является базой данных SQLite: %1").arg(path));
        access = inspectDatabaseFile(path);
    } else if (options.mustExist) {
        throw DbError(QStringLiteral("Файл базы данных не найден: %1").arg(path));
    }
    const QString unwritable = access.unwritableReason();
    if (!unwritable.isEmpty() && options.access == DbAccess::ReadWrite)
        throw DbError(QStringLiteral("База данных доступна только для чтения: %1 (%2)")
                          .arg(path, unwritable));
    std::unique_ptr<Connection> conn(new Connection(
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name), Engine::SQLite, path));
    conn->m_readOnly = options.access == DbAccess::ReadOnly || !unwritable.isEmpty();
    conn->m_readOnlyReason = unwritable;
    conn->openSqliteHandle(path, conn->m_readOnly, false);
    if (conn->m_readOnly) {
        // A WAL database is read through its -shm file, which SQLite makes beside the file when
        // it is missing; where nobody can make it, the file is read as one that cannot change.
        char *error = nullptr;
        const int rc = sqlite3_exec(conn->m_sqlite, "SELECT COUNT(*) FROM sqlite_master;", nullptr,
                                    nullptr, &error);
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        if (rc != SQLITE_OK) {
            if (!access.readableAsImmutable())
                throw DbError(QStringLiteral("Не удалось открыть базу данных %1: %2")
                                  .arg(path, unwritable.isEmpty() ? message : unwritable));
            conn->openSqliteHandle(path, true, true);
        }
    }
    return conn;
}

// (Re)opens the driver's connection to the file; the immutable form reads it by its URI.
void Connection::openSqliteHandle(const QString &path, bool readOnly, bool immutable)
{
    m_db.close();
    m_sqlite = nullptr;
    QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")};
    if (readOnly)
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
    if (immutable)
        options << QStringLiteral("QSQLITE_OPEN_URI");
    m_db.setDatabaseName(immutable ? immutableDatabaseUri(path) : path);
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!m_db.open())
        throw DbError(QStringLiteral("Не удалось открыть базу данных %1: %2")
                          .arg(path, qtErrorText(m_db.lastError())));
    // Statements run on the driver's own handle, with the host's LIKE installed on it.
    const QVariant handle = m_db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_sqlite)
        throw DbError(QStringLiteral("Драйвер SQLite не предоставил соединение: %1").arg(path));
    installJetLike(m_sqlite);
}

// PostgreSQL: a server or a role that allows only reading makes the connection read-only (or
// refuses it, when writing was asked for); a read-only connection makes its session read-only,
// so that the server itself refuses every write.
void Connection::settleServerAccess(DbAccess access)
{
    Query q = query(QStringLiteral("SELECT current_setting('transaction_read_only');"));
    q.exec();
    const bool serverReadOnly = q.next() && q.toText(0) == QLatin1String("on");
    q.finish();
    if (serverReadOnly) {
        m_readOnlyReason = QStringLiteral("сервер базы данных допускает только чтение");
        if (access == DbAccess::ReadWrite)
            throw DbError(QStringLiteral("База данных доступна только для чтения: %1 (%2)")
                              .arg(displayName(), m_readOnlyReason));
    }
    m_readOnly = serverReadOnly || access == DbAccess::ReadOnly;
    if (m_readOnly)
        execute(QStringLiteral("SET default_transaction_read_only TO on;"));
}

QString Connection::readOnlyMessage() const
{
    QString text = QStringLiteral("База данных открыта только для чтения: %1").arg(displayName());
    if (!m_readOnlyReason.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_readOnlyReason);
    return text;
}

// A session lock from the dialect, or an advisory lock on the SQLite file.
bool Connection::tryUseLock(bool exclusive)
{
    const QString sql = m_dialect.tryUseLock(exclusive);
    if (!sql.isEmpty()) {
        Query q = query(sql);
        q.exec();
        return q.next() && q.toBool(0);
    }
    if (m_lockFd < 0) {
        m_lockFd = ::open(QFile::encodeName(m_target).constData(), O_RDONLY | O_CLOEXEC);
        if (m_lockFd < 0)
            throw DbError(QStringLiteral("Не удалось открыть файл базы данных: %1").arg(m_target));
    }
    return ::flock(m_lockFd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

void Connection::acquireShareLock(const OpenOptions &options)
{
    // What exclusive use is for (the upgrade, clearing lock rows) writes.
    const bool wantExclusive = options.requested == ShareMode::Exclusive && !m_readOnly;
    if (wantExclusive && tryUseLock(true)) {
        m_shareMode = ShareMode::Exclusive;
        return;
    }
    if ((!wantExclusive || options.fallBackToShared) && tryUseLock(false)) {
        m_shareMode = ShareMode::Shared;
        return;
    }
    if (wantExclusive && !options.fallBackToShared)
        throw DbError(QStringLiteral("База данных занята другой программой; "
                                     "монопольный доступ невозможен: %1")
                          .arg(displayName()));
    throw DbError(QStringLiteral("База данных открыта другой программой в монопольном режиме: %1")
                      .arg(displayName()));
}

void Connection::releaseShareLock()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd); // drops the flock
        m_lockFd = -1;
    }
    // PostgreSQL's advisory locks end with the session, but the server ends a session a moment
    // after its client has gone: given back here, a command started right after this one finds
    // the database free. Nothing to give back inside a transaction that failed, or on a
    // connection that broke; the session's end frees them then.
    if (!m_sqlite && m_txDepth == 0 && m_db.isOpen()) {
        QSqlQuery unlock(m_db);
        unlock.exec(QStringLiteral("SELECT pg_advisory_unlock_all();"));
    }
}

std::unique_ptr<Statement> Connection::prepare(const QString &sql)
{
    std::unique_ptr<Statement> statement;
    if (m_sqlite)
        statement = std::make_unique<SqliteStatement>(m_sqlite, sql);
    else
        // The PostgreSQL driver streams forward-only results and cuts them short at the next
        // statement on the connection; there every result is fetched whole.
        statement = std::make_unique<QtStatement>(m_db, m_dialect.renderStatement(sql), false);
    statement->readOnlyMessage = readOnlyMessage();
    const QHash<QString, BoundColumn> bound = boundColumns(sql);
    for (auto it = bound.cbegin(); it != bound.cend(); ++it) {
        const QString table = it->table.toLower();
        auto widths = m_cache->textWidths.find(table);
        if (widths == m_cache->textWidths.end())
            widths = m_cache->textWidths.insert(table, textWidths(*this, it->table));
        if (const qsizetype width = widths->value(it->column.toLower()); width > 0)
            statement->textColumns.insert(it.key(), {it->table, it->column, width});
    }
    return statement;
}

Query Connection::query(const QString &sql)
{
    Cache &cache = *m_cache;
    const auto found = cache.bySql.find(sql);
    if (found != cache.bySql.end()) {
        const auto entry = found->second;
        if (!entry->slot->inUse) {
            cache.order.splice(cache.order.begin(), cache.order, entry);
            entry->slot->inUse = true;
            return Query(entry->slot.get(), entry->slot->statement.get(), sql, false);
        }
        // The same text already running (a nested loop): a private statement for this one.
        return Query(nullptr, prepare(sql).release(), sql, false);
    }
    std::unique_ptr<Statement> statement = prepare(sql); // throws before anything is cached
    auto slot = std::make_unique<StatementSlot>();
    slot->statement = std::move(statement);
    slot->inUse = true;
    StatementSlot *raw = slot.get();
    cache.order.push_front({sql, std::move(slot)});
    cache.bySql.emplace(sql, cache.order.begin());
    cache.trimTo(cache.limit);
    return Query(raw, raw->statement.get(), sql, false);
}

Query Connection::insertQuery(const QString &sql)
{
    Query q = query(m_dialect.insertReturningId(sql));
    q.m_returningId = m_dialect.insertReturnsId();
    return q;
}

namespace {
// A fixed 64-bit hash of a name (FNV-1a), the same in every process and version.
qint64 nameKey(const QString &name)
{
    quint64 key = 14695981039346656037ULL;
    for (const char c : name.toUtf8()) {
        key ^= quint64(quint8(c));
        key *= 1099511628211ULL;
    }
    return qint64(key);
}
} // namespace

void Connection::lockName(const QString &name)
{
    if (m_txDepth == 0)
        throw DbError(QStringLiteral("Блокировка %1 вне транзакции").arg(name));
    const QString sql = m_dialect.keyLock();
    if (sql.isEmpty())
        return;
    Query q = query(sql);
    q.bindInt(QStringLiteral(":pKey"), nameKey(name));
    q.exec();
}

qint64 Connection::sessionKey(const QString &name) const
{
    // Apart from the transaction names, and per schema: two workshops in one database never
    // see each other's holders.
    return nameKey(QStringLiteral("session:") + m_schema + QLatin1Char(':') + name);
}

bool Connection::holdSessionName(const QString &name)
{
    const QString sql = m_dialect.sessionKeyLock();
    if (sql.isEmpty() || m_sessionNames.contains(name))
        return true;
    Query q = query(sql);
    q.bindInt(QStringLiteral(":pKey"), sessionKey(name));
    q.exec();
    if (!q.next() || !q.toBool(0))
        return false;
    q.finish();
    m_sessionNames.insert(name, m_txDepth);
    return true;
}

void Connection::releaseSessionName(const QString &name)
{
    if (!m_sessionNames.remove(name))
        return;
    Query q = query(m_dialect.sessionKeyUnlock());
    q.bindInt(QStringLiteral(":pKey"), sessionKey(name));
    q.exec();
}

bool Connection::sessionNameHeld(const QString &name)
{
    const QString sql = m_dialect.sessionKeyHeld();
    if (sql.isEmpty())
        return true;
    if (m_sessionNames.contains(name))
        return true;
    const quint64 key = quint64(sessionKey(name));
    Query q = query(sql);
    q.bindInt(QStringLiteral(":pHi"), qint64(key >> 32));
    q.bindInt(QStringLiteral(":pLo"), qint64(key & 0xffffffffULL));
    q.exec();
    return q.next() && q.toInt(0) > 0;
}

void Connection::shareAfterStart()
{
    if (m_shareMode != ShareMode::Exclusive)
        return;
    const QStringList statements = m_dialect.shareUseLock();
    if (statements.isEmpty()) {
        // Linux turns the lock over in place; no other process waits on it (they all try).
        if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_SH) != 0)
            throw DbError(
                QStringLiteral("Не удалось открыть базу данных для совместного доступа: %1")
                    .arg(m_target));
    } else {
        for (const QString &sql : statements) {
            Query q = query(sql);
            q.exec();
        }
    }
    m_shareMode = ShareMode::Shared;
}

void Connection::execute(const QString &sql)
{
    // A table made, changed or dropped: its columns' widths are read anew.
    for (const char *ddl : {"CREATE", "ALTER", "DROP"})
        if (sql.startsWith(QLatin1String(ddl), Qt::CaseInsensitive))
            m_cache->textWidths.clear();
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw DbError(
            isReadOnlyRefusal(q.lastError()) ? readOnlyMessage() : qtErrorText(q.lastError()), sql);
}

void Connection::useWriteAheadLog()
{
    // Kept in the file: readers and one writer work side by side from then on.
    if (const QString sql = m_dialect.writeAheadLog(); !sql.isEmpty())
        execute(sql);
}

void Connection::executeSchema(const QString &jetSql)
{
    // Prepared statements may describe the old shape of a table.
    clearCache();
    const QStringList statements = m_dialect.renderSchema(jetSql);
    if (statements.size() == 1) {
        execute(statements.first());
        return;
    }
    Transaction tx(*this);
    for (const QString &s : statements)
        execute(s);
    tx.commit();
}

QStringList Connection::tableNames()
{
    QStringList names;
    Query q = query(m_dialect.tableListing());
    q.exec();
    while (q.next())
        names << SqlNames::canonical(q.toText(0));
    return names;
}

QStringList Connection::columnNames(const QString &table)
{
    QStringList names;
    if (!SqlNames::isPlainIdentifier(table))
        return names;
    Query q = query(m_dialect.columnListing());
    q.bindText(QStringLiteral(":pTable"), m_dialect.columnListingTable(table));
    q.exec();
    while (q.next())
        names << m_dialect.listedColumn(q.toText(0));
    return names;
}

} // namespace vorlan
