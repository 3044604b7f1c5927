/*
 * Stores and clears an order line's installation service and its fixed price in t_PIn1GzZakTpro,
 * each with one bound UPDATE on the services' connection, and reads a service's name as a goods
 * name.
 */
#include "order/LineInstallation.h"

#include "data/DataServices.h"
#include "order/OrderHeaderStore.h"
#include "order/OrderSql.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

// The price is looked up once for the price type at `when` and written together with the service
// id. The same value is returned to the caller for the order total.
double LineInstallation::set(qint64 line, qint64 serviceId, qint64 priceType, const QDateTime &when)
{
    const double price = m_services.GetPrice(serviceId, priceType, when);
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_ustanovka=:pU, cena_ustanov=:pCenaUst "
                             "WHERE ID=:pID;"),
              {id(":pU", serviceId), {QStringLiteral(":pCenaUst"), price}, id(":pID", line)});
    return price;
}

void LineInstallation::remove(qint64 line)
{
    // Both columns are reset in one statement, so a line never keeps a price without a service.
    execBound(m_services.connection(),
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_ustanovka=0, cena_ustanov=0 WHERE "
                             "ID=:pID;"),
              {id(":pID", line)});
}

std::optional<QString> LineInstallation::name(qint64 serviceId)
{
    // An installation service is a goods item.
    return OrderHeaderStore(m_services).goodsName(serviceId);
}

} // namespace vorlan
