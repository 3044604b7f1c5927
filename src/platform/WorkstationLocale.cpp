#include "platform/WorkstationLocale.h"

#include <QLocale>

namespace vorlan {

void useWorkstationLocale()
{
    // QLocale() is the system's locale until somebody sets a default.
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

} // namespace vorlan
