/*
 * Turns rows of condition-value variables into the calculator's TVarArrayDV. LoadProductVarsDV
 * builds the query for one product and passes it, bound but not yet run, to ReadVarsDV, which
 * executes it and reads each row.
 */
#include "products/ConditionVars.h"

#include "data/DataServices.h"
#include "platform/Connection.h"

namespace vorlan {

TVarArrayDV ReadVarsDV(Query &query)
{
    query.exec();
    TVarArrayDV vars;
    while (query.next()) {
        TVarDV var;
        var.Name = query.toText(0);
        var.Formula = query.toText(1);
        // Only the first two characters of CompareOpText's text for the stored number are kept as
        // the comparison sign.
        var.Usl = CompareOpText(int(query.toInt(2))).left(2);
        var.IdTab = qint32(query.toInt(3));
        vars.append(var);
    }
    return vars;
}

TVarArrayDV LoadProductVarsDV(Connection &connection, qint64 productId)
{
    // show_one DESC lists the main condition's variables first; after that, variables follow the
    // product's condition links and their order of entry.
    Query query = connection.query(QStringLiteral(
        "SELECT T3.NameVarDU, T3.formula, T3.uslovie, T3.id_tab_search "
        "FROM t_PIn1DUSpr T1, t_PIn1DUZnach T2, t_PIn1DUVar T3 WHERE ((T1.id_product=:pID) AND "
        "(T2.id_DU=T1.id_du) AND (T3.id_du_znach=T2.ID)) "
        "ORDER BY T1.show_one DESC, T1.ID, T3.ID;"));
    query.bindInt(QStringLiteral(":pID"), productId);
    return ReadVarsDV(query);
}

} // namespace vorlan
