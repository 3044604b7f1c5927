#include "order/LineVarsDV.h"

#include "platform/Connection.h"
#include "products/ConditionVars.h"

namespace vorlan {

TVarArrayDV LoadLineVarsDV(Connection &connection, qint64 lineId)
{
    // Ordered so that equal names, should the editor ever let them in, resolve the same way
    // on every engine.
    Query query = connection.query(
        QStringLiteral("SELECT T2.NameVarDU, T2.formula, T2.uslovie, T2.id_tab_search "
                       "FROM t_PIn1DUDoc T1, t_PIn1DUVar T2 WHERE ((T1.id_str_prod=:pID) AND "
                       "(T1.id_DU_Znach=T2.id_du_znach)) ORDER BY T1.ID, T2.ID;"));
    query.bindInt(QStringLiteral(":pID"), lineId);
    return ReadVarsDV(query);
}

} // namespace vorlan
