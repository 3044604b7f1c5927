#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace vorlan::test {

// The workstation's time zone (TZ) set for one test, the one before given back when it ends.
class WorkstationZone
{
public:
    explicit WorkstationZone(const char *zone)
        : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~WorkstationZone()
    {
        if (m_old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }
    WorkstationZone(const WorkstationZone &) = delete;
    WorkstationZone &operator=(const WorkstationZone &) = delete;

private:
    QByteArray m_old;
};

} // namespace vorlan::test
