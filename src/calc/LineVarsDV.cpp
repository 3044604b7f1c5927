#include "LineVarsDV.h"

#include "data/DataServices.h"
#include "platform/Connection.h"

namespace vorlan {

namespace {
// Reads rows of (NameVarDU, formula, uslovie, id_tab_search).
TVarArrayDV readVarsDV(Query &query)
{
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
} // namespace

TVarArrayDV LoadLineVarsDV(Connection &connection, qint64 lineId)
{
    // Ordered so that equal names, should the editor ever let them in, resolve the same way
    // on every engine.
    Query query = connection.query(
        QStringLiteral("SELECT T2.NameVarDU, T2.formula, T2.uslovie, T2.id_tab_search "
                       "FROM t_PIn1DUDoc T1, t_PIn1DUVar T2 WHERE ((T1.id_str_prod=:pID) AND "
                       "(T1.id_DU_Znach=T2.id_du_znach)) ORDER BY T1.ID, T2.ID;"));
    query.bindInt(QStringLiteral(":pID"), lineId);
    return readVarsDV(query);
}

TVarArrayDV LoadProductVarsDV(Connection &connection, qint64 productId)
{
    Query query = connection.query(QStringLiteral(
        "SELECT T3.NameVarDU, T3.formula, T3.uslovie, T3.id_tab_search "
        "FROM t_PIn1DUSpr T1, t_PIn1DUZnach T2, t_PIn1DUVar T3 WHERE ((T1.id_product=:pID) AND "
        "(T2.id_DU=T1.id_du) AND (T3.id_du_znach=T2.ID)) "
        "ORDER BY T1.show_one DESC, T1.ID, T3.ID;"));
    query.bindInt(QStringLiteral(":pID"), productId);
    return readVarsDV(query);
}

} // namespace vorlan
