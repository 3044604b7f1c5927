#include "DbLookupTables.h"

#include "platform/Connection.h"

#include <limits>

namespace vorlan {

DbLookupTables::DbLookupTables(Connection &connection)
    : m_connection(connection)
{
}

std::optional<double> DbLookupTables::firstRezult(int idTab, QStringView usl, double probe)
{
    const LookupSearch search = lookupSearchFor(usl);
    // Rows with equal right bounds come in the order they were entered, on every engine.
    const QString sql = QStringLiteral("SELECT rezult FROM t_PIn1DUTabZnach WHERE ((id_tab=")
                        + QString::number(idTab) + QStringLiteral(") AND ")
                        + QStringLiteral("(znach_right") + QLatin1String(search.sqlSign)
                        + QStringLiteral(":pLeftUsl)) ") + QStringLiteral("ORDER BY znach_right")
                        + (search.descending ? QStringLiteral(" DESC") : QString())
                        + QStringLiteral(", ID;");
    Query query = m_connection.query(sql);
    query.bindDouble(QStringLiteral(":pLeftUsl"), probe);
    query.exec();
    if (!query.next())
        return std::nullopt;
    if (query.isNull(0))
        return std::numeric_limits<double>::quiet_NaN();
    return query.toDouble(0);
}

} // namespace vorlan
