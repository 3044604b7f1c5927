#include "ModuleParams.h"

namespace vorlan {

int numberingMode(DataServices &services)
{
    return int(services.ReadParamInt(42));
}

void setNumberingMode(DataServices &services, int mode)
{
    services.WriteParam(42, mode);
}

QList<bool> ticksFromKinds(qint16 kinds, int count)
{
    QList<bool> ticks;
    for (int i = 0; i < count; ++i)
        ticks << bool(kinds & (1 << i));
    return ticks;
}

qint16 kindsFromTicks(const QList<bool> &ticks)
{
    qint16 kinds = 0;
    for (int i = 0; i < ticks.size() && i < 16; ++i)
        if (ticks.at(i))
            kinds = qint16(kinds | (1 << i));
    return kinds == 0 ? qint16(1) : kinds;
}

} // namespace vorlan
