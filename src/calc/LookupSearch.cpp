/*
 * Maps a comparison sign to the reversed SQL sign and sort order used to search a lookup table.
 */
#include "calc/LookupTables.h"

namespace vorlan {

LookupSearch lookupSearchFor(QStringView usl)
{
    if (usl == u"<")
        return {">=", false};
    if (usl == u"<=")
        return {">", false};
    if (usl == u">")
        return {"<=", true};
    if (usl == u">=")
        return {"<", true};
    return {"=", false};
}

} // namespace vorlan
