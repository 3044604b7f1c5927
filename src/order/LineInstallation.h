#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vorlan {

class DataServices;

// The installation service of an order line (t_PIn1GzZakTpro.id_ustanovka) and its price
// (cena_ustanov), fixed when the service is chosen; the order total counts it per item. The
// writes run inside the caller's transaction; storing the order total is the caller's.
// Database errors propagate (DbError).
class LineInstallation
{
public:
    explicit LineInstallation(DataServices &services)
        : m_services(services)
    {
    }

    // The line takes the service at its price of the price type on the day; returns the price.
    double set(qint64 line, qint64 serviceId, qint64 priceType, const QDateTime &when);
    // The line has no service (and no installation price) any more.
    void remove(qint64 line);
    // The name of a service (leUstanovka); nothing when there is no such goods item.
    std::optional<QString> name(qint64 serviceId);

private:
    DataServices &m_services;
};

} // namespace vorlan
