/*
 * Reads a product's composition lines, joined with their goods names, into CompositionRows: one
 * row per line, ordered by numPP and then ID, so lines with equal numbers keep their order of
 * entry.
 */
#include "products/CompositionLoader.h"

#include "platform/Connection.h"

namespace vorlan {

CompositionRows LoadComposition(Connection &connection, qint64 productId)
{
    // The LEFT JOIN keeps a line whose goods item is missing; its name_sv1–3 columns then come
    // back null.
    Query q = connection.query(
        QStringLiteral("SELECT T1.ID, T1.numPP, T1.id_tovar, T1.bukva, T1.kolvoSTR, T1.tochnost, "
                       "tTovar.name_sv1, tTovar.name_sv2, tTovar.name_sv3 "
                       "FROM t_PIn1ProductTab T1 LEFT JOIN tTovar ON (tTovar.ID=T1.id_tovar) "
                       "WHERE T1.id_product=:pID ORDER BY T1.numPP, T1.ID;"));
    q.bindInt(QStringLiteral(":pID"), productId);
    q.exec();
    CompositionRows rows;
    while (q.next()) {
        CompositionRow row;
        row.ID = q.toInt(0);
        row.numPP = int(q.toInt(1));
        row.idTovar = q.toInt(2);
        row.bukva = q.toText(3);
        row.kolvoSTR = q.toText(4);
        // A null tochnost leaves the row's default as it is instead of reading it as 0.
        if (!q.isNull(5))
            row.tochnost = int(q.toInt(5));
        row.p1 = q.toText(6);
        row.p2 = q.toText(7);
        row.p3 = q.toText(8);
        rows.append(row);
    }
    return rows;
}

} // namespace vorlan
