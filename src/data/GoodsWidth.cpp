/*
 * Reads and writes one goods item's width in t_PIn1TovarOgr. The reader takes only the first row
 * by ID, and treats a missing row or a NULL max_shir as no width. The writer deletes every row of
 * the item, then inserts one new row when a width is given.
 */
#include "data/GoodsWidth.h"

#include "platform/Connection.h"

namespace vorlan {

std::optional<double> goodsMaxWidth(Connection &db, qint64 goodsId)
{
    std::optional<double> width;
    Query q = db.query(
        QStringLiteral("SELECT max_shir FROM t_PIn1TovarOgr WHERE id_tovar=:pG ORDER BY ID;"));
    q.bindInt(QStringLiteral(":pG"), goodsId);
    q.exec();
    // A NULL width comes back as nullopt, the same as no row at all.
    if (q.next() && !q.isNull(0))
        width = q.toDouble(0);
    q.finish();
    return width;
}

void saveGoodsMaxWidth(Connection &db, qint64 goodsId, std::optional<double> width)
{
    Transaction tx(db);
    Query d = db.query(QStringLiteral("DELETE FROM t_PIn1TovarOgr WHERE id_tovar=:pG;"));
    d.bindInt(QStringLiteral(":pG"), goodsId);
    d.exec();
    d.finish();
    if (width) {
        Query q = db.query(
            QStringLiteral("INSERT INTO t_PIn1TovarOgr (id_tovar, max_shir) VALUES (:pG, :pW);"));
        q.bindInt(QStringLiteral(":pG"), goodsId).bindDouble(QStringLiteral(":pW"), *width);
        q.exec();
        q.finish();
    }
    tx.commit();
}

} // namespace vorlan
