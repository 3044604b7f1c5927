#include "products/DbLookupTables.h"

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

DbLookupTables::DbLookupTables(Connection &connection, bool remember)
    : m_connection(connection)
    , m_remember(remember)
{
}

std::optional<double> DbLookupTables::firstRezult(int idTab, QStringView usl, double probe)
{
    const QString &sql = lookupStatement(lookupSearchFor(usl));
    const Search search{idTab, reinterpret_cast<quintptr>(&sql), probe};
    if (m_remember) {
        const auto known = m_answers.find(search);
        if (known != m_answers.end())
            return known->second;
    }
    ++m_searches;
    Query query = m_connection.query(sql);
    query.bindInt(QStringLiteral(":pIdTab"), idTab);
    query.bindDouble(QStringLiteral(":pLeftUsl"), probe);
    query.exec();
    std::optional<double> answer;
    if (query.next())
        answer = query.isNull(0) ? std::numeric_limits<double>::quiet_NaN() : query.toDouble(0);
    query.finish();
    if (m_remember)
        m_answers.emplace(search, answer);
    return answer;
}

} // namespace vorlan
