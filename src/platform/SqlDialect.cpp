/*
 * Turns SQL written once into the text each engine runs, and supplies the engine-specific
 * statements for sessions, transactions, listings and advisory locks. Every method branches only
 * on isSQLite(). A process-wide registry maps lower-cased names back to the spelling the module
 * declared, so PostgreSQL listings can be shown as written.
 */
#include "platform/SqlDialect.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace vorlan {

QStringList SqlDialect::renderSchema(const QString &jetSql) const
{
    // The trailing semicolon is dropped here so that each rendered statement ends with exactly
    // one.
    QString sql = jetSql.trimmed();
    if (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    sql = sql.trimmed();

    // The lookahead skips statements that already say DROP COLUMN. Example: "ALTER TABLE T DROP A,
    // B" becomes two statements on SQLite, "ALTER TABLE T DROP COLUMN A;" and the same for B. On
    // PostgreSQL it becomes the single statement "ALTER TABLE T DROP COLUMN A, DROP COLUMN B;".
    static const QRegularExpression dropRe(
        QStringLiteral("^ALTER\\s+TABLE\\s+(\\w+)\\s+DROP\\s+(?!COLUMN\\b)(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = dropRe.match(sql); m.hasMatch()) {
        const QString table = m.captured(1);
        QStringList columns = m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString &c : columns)
            c = c.trimmed();
        if (isSQLite()) {
            // SQLite drops one column per statement.
            QStringList out;
            for (const QString &c : columns)
                out << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2;").arg(table, c);
            return out;
        }
        QStringList actions;
        for (const QString &c : columns)
            actions << QStringLiteral("DROP COLUMN ") + c;
        return {
            QStringLiteral("ALTER TABLE %1 %2;").arg(table, actions.join(QStringLiteral(", ")))};
    }

    // The word boundaries keep these words from matching inside longer names, so DATETIME is not
    // touched by the DATE rule.
    static const QRegularExpression autoInc(QStringLiteral("\\bAUTOINCREMENT\\b"));
    static const QRegularExpression memo(QStringLiteral("\\bMEMO\\b"));
    static const QRegularExpression date(QStringLiteral("\\bDATE\\b"));
    // In SQLite a column declared exactly INTEGER that is the primary key is the row id.
    sql.replace(autoInc, isSQLite() ? QStringLiteral("INTEGER") : QStringLiteral("SERIAL"));
    sql.replace(memo, QStringLiteral("TEXT"));
    sql.replace(date, QStringLiteral("TIMESTAMP"));
    // FLOAT is renamed only for PostgreSQL, because SQLite takes it as a type name as written.
    if (!isSQLite()) {
        static const QRegularExpression flt(QStringLiteral("\\bFLOAT\\b"));
        sql.replace(flt, QStringLiteral("DOUBLE PRECISION"));
    }
    return {sql + QLatin1Char(';')};
}

QString SqlDialect::renderStatement(const QString &sql) const
{
    // SQLite, and any statement without the letters LIKE, comes back unchanged.
    if (isSQLite() || !sql.contains(QLatin1String("LIKE"), Qt::CaseInsensitive))
        return sql;
    QString out;
    out.reserve(sql.size() + 8);
    // Each single quote flips the flag, so a doubled quote inside a literal flips it twice and
    // stays inside. Any LIKE within a string literal is therefore left alone.
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // LIKE is rewritten only when it stands as a whole word, so names such as UNLIKELY or
        // LIKE_X are kept. Example: "a LIKE 'x LIKE'" becomes "a ILIKE 'x LIKE'".
        const bool wordStart
            = i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_'));
        if (!quoted && wordStart
            && sql.mid(i, 4).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0
            && (i + 4 == sql.size()
                || !(sql.at(i + 4).isLetterOrNumber() || sql.at(i + 4) == QLatin1Char('_')))) {
            out += QLatin1String("ILIKE");
            // This skips the other three letters, and the loop's ++i steps past the fourth.
            i += 3;
            continue;
        }
        out += c;
    }
    return out;
}

QString SqlDialect::autoIncrementKey() const
{
    return isSQLite() ? QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT")
                      : QStringLiteral("ID SERIAL PRIMARY KEY");
}

QString SqlDialect::dateTimeType() const
{
    return QStringLiteral("TIMESTAMP");
}

QString SqlDialect::datePart(const QString &expression) const
{
    return isSQLite() ? QStringLiteral("date(") + expression + QLatin1Char(')')
                      : QStringLiteral("CAST(") + expression + QStringLiteral(" AS DATE)");
}

QString SqlDialect::doubleType() const
{
    return isSQLite() ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION");
}

QStringList SqlDialect::sessionSetup() const
{
    if (isSQLite())
        return {QStringLiteral("PRAGMA synchronous=NORMAL;")};
    return {QStringLiteral("SET client_min_messages TO warning;")};
}

QString SqlDialect::writeAheadLog() const
{
    return isSQLite() ? QStringLiteral("PRAGMA journal_mode=WAL;") : QString();
}

QString SqlDialect::beginTransaction() const
{
    return isSQLite() ? QStringLiteral("BEGIN IMMEDIATE;") : QStringLiteral("BEGIN;");
}

QString SqlDialect::beginReadTransaction() const
{
    return isSQLite() ? QStringLiteral("BEGIN DEFERRED;")
                      : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY;");
}

QString SqlDialect::insertReturningId(const QString &insertSql) const
{
    if (isSQLite())
        return insertSql;
    // The semicolon is removed so that RETURNING goes inside the statement: "INSERT ... ;" becomes
    // "INSERT ... RETURNING ID;".
    QString text = insertSql.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text + QStringLiteral(" RETURNING ID;");
}

QString SqlDialect::tableListing() const
{
    return isSQLite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                       "AND name NOT LIKE 'sqlite%' ORDER BY name;")
                      : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                       "WHERE table_schema=current_schema() "
                                       "AND table_type='BASE TABLE' ORDER BY table_name;");
}

QString SqlDialect::columnListing() const
{
    return isSQLite() ? QStringLiteral("SELECT name FROM pragma_table_info(:pTable) ORDER BY cid;")
                      : QStringLiteral("SELECT column_name FROM information_schema.columns "
                                       "WHERE table_schema=current_schema() AND table_name=:pTable "
                                       "ORDER BY ordinal_position;");
}

QString SqlDialect::listedColumn(const QString &name) const
{
    // PostgreSQL lists names folded to lower case, and the registry restores the declared
    // spelling.
    return isSQLite() ? name : SqlNames::canonical(name);
}

QString SqlDialect::keyLock() const
{
    // The one-key form: its key space is apart from the two-key lock on the whole database.
    return isSQLite() ? QString() : QStringLiteral("SELECT pg_advisory_xact_lock(:pKey);");
}

QString SqlDialect::tryUseLock(bool exclusive) const
{
    if (isSQLite())
        return {};
    // The two keys come from hashing a fixed word and the current schema, so each schema has its
    // own lock.
    return QStringLiteral("SELECT %1(hashtext('vorlan'), hashtext(current_schema()));")
        .arg(exclusive ? QStringLiteral("pg_try_advisory_lock")
                       : QStringLiteral("pg_try_advisory_lock_shared"));
}

QStringList SqlDialect::shareUseLock() const
{
    if (isSQLite())
        return {};
    // The shared lock is taken while the exclusive one is still held, so the session is never
    // without a lock. pg_advisory_unlock then releases only the exclusive hold.
    return {QStringLiteral("SELECT pg_try_advisory_lock_shared(hashtext('vorlan'), "
                           "hashtext(current_schema()));"),
            QStringLiteral("SELECT pg_advisory_unlock(hashtext('vorlan'), "
                           "hashtext(current_schema()));")};
}

QString SqlDialect::sessionKeyLock() const
{
    // Unlike keyLock's transaction lock, this lock lasts past the transaction until it is unlocked
    // or the session ends.
    return isSQLite() ? QString() : QStringLiteral("SELECT pg_try_advisory_lock(:pKey);");
}

QString SqlDialect::sessionKeyUnlock() const
{
    return isSQLite() ? QString() : QStringLiteral("SELECT pg_advisory_unlock(:pKey);");
}

QString SqlDialect::sessionKeyHeld() const
{
    // A one-key advisory lock is listed with the key's high half as classid and its low half
    // as objid (objsubid 1).
    return isSQLite()
               ? QString()
               : QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype='advisory' AND "
                                "granted AND objsubid=1 AND database=(SELECT oid FROM "
                                "pg_database WHERE datname=current_database()) AND "
                                "CAST(classid AS bigint)=:pHi AND CAST(objid AS bigint)=:pLo;");
}

namespace {
// The mutex serialises add and canonical on the shared map.
struct NameRegistry
{
    QMutex mutex;
    QHash<QString, QString> byLower;
};
NameRegistry &registry()
{
    // A function-local static is initialised once, and thread-safely.
    static NameRegistry r;
    return r;
}
} // namespace

void SqlNames::add(const QStringList &names)
{
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    for (const QString &n : names)
        r.byLower.insert(n.toLower(), n);
}

QString SqlNames::canonical(const QString &name)
{
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    // Example: after add({"OrderLines"}), canonical("orderlines") gives "OrderLines".
    return r.byLower.value(name.toLower(), name);
}

bool SqlNames::isPlainIdentifier(const QString &name)
{
    // Only ASCII letters, digits and underscores are allowed, with no leading digit, so "1a" and
    // "a-b" are rejected.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace vorlan
