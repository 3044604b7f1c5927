#include "DbLookupTables.h"

#include "platform/Connection.h"

#include <cstring>
#include <limits>

namespace vorlan {

namespace {
// One statement text per kind of search, built once: the table and the probe are bound, so
// the connection's statement cache holds at most one prepared statement per sign.
const QString &lookupStatement(const LookupSearch &search)
{
    struct Statement
    {
        const char *sqlSign;
        bool descending;
        QString sql;
    };
    static const auto make = [](const char *sign, bool descending) {
        // Rows with equal right bounds come in the order they were entered, on every engine.
        return Statement{
            sign, descending,
            QStringLiteral("SELECT rezult FROM t_PIn1DUTabZnach WHERE ((id_tab=:pIdTab) "
                           "AND (znach_right")
                + QLatin1String(sign) + QStringLiteral(":pLeftUsl)) ")
                + QStringLiteral("ORDER BY znach_right")
                + (descending ? QStringLiteral(" DESC") : QString()) + QStringLiteral(", ID;")};
    };
    static const Statement statements[] = {make(">=", false), make(">", false), make("<=", true),
                                           make("<", true), make("=", false)};
    for (const Statement &s : statements) {
        if (s.descending == search.descending && std::strcmp(s.sqlSign, search.sqlSign) == 0)
            return s.sql;
    }
    return statements[4].sql; // every other sign searches for an equal bound
}
} // namespace

DbLookupTables::DbLookupTables(Connection &connection)
    : m_connection(connection)
{
}

std::optional<double> DbLookupTables::firstRezult(int idTab, QStringView usl, double probe)
{
    Query query = m_connection.query(lookupStatement(lookupSearchFor(usl)));
    query.bindInt(QStringLiteral(":pIdTab"), idTab);
    query.bindDouble(QStringLiteral(":pLeftUsl"), probe);
    query.exec();
    if (!query.next())
        return std::nullopt;
    if (query.isNull(0))
        return std::numeric_limits<double>::quiet_NaN();
    return query.toDouble(0);
}

} // namespace vorlan
