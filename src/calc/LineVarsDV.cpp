#include "LineVarsDV.h"

#include "data/DataServices.h"
#include "platform/Connection.h"

namespace vorlan {

TVarArrayDV LoadLineVarsDV(Connection &connection, int lineId)
{
    // Ordered so that equal names, should the editor ever let them in, resolve the same way
    // on every engine.
    const QString sql
        = QStringLiteral("SELECT T2.NameVarDU, T2.formula, T2.uslovie, T2.id_tab_search "
                         "FROM t_PIn1DUDoc T1, t_PIn1DUVar T2 WHERE ((T1.id_str_prod=")
          + QString::number(lineId)
          + QStringLiteral(") AND (T1.id_DU_Znach=T2.id_du_znach)) ORDER BY T1.ID, T2.ID;");
    Query query = connection.query(sql);
    query.exec();
    TVarArrayDV vars;
    while (query.next()) {
        TVarDV var;
        var.Name = query.toText(0);
        var.Formula = query.toText(1);
        var.Usl = CompareOpText(int(query.toInt(2))).left(2);
        var.IdTab = qint32(query.toInt(3));
        vars.append(var);
    }
    return vars;
}

} // namespace vorlan
