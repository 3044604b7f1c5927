#pragma once

#include "data/DataServices.h"

#include <QList>

namespace vorlan {

// Order numbering (host parameter 42): 0 continuous, 1 restarts every calendar year.
int numberingMode(DataServices &services);
void setNumberingMode(DataServices &services, int mode);

// The journal's document kinds as ticks of the kinds list and back; nothing ticked keeps
// orders listed.
QList<bool> ticksFromKinds(qint16 kinds, int count);
qint16 kindsFromTicks(const QList<bool> &ticks);

} // namespace vorlan
