#include "data/CatalogueUses.h"

#include "data/DataServices.h"

#include "platform/Connection.h"

#include <QStringList>

namespace vorlan {

namespace {

// The orders that refer to a goods item: by a material row, by the installation service of a
// line, by the storno service of the order, by a replacement row (the material replaced or the
// one put in its place), or by a segment of the order's own copy of a scheme.
const char kOrdersOfGoods[]
    = "SELECT COUNT(*) FROM ("
      "SELECT id_doc FROM t_PIn1GzZakTmat WHERE id_tovar=:pID "
      "UNION SELECT id_doc FROM t_PIn1GzZakTpro WHERE id_ustanovka=:pID "
      "UNION SELECT ID FROM t_PIn1GzDocZakaz WHERE id_usl_storn=:pID "
      "UNION SELECT id_doc FROM t_PIn1GzZakTZ WHERE ((id_mat_old=:pID) OR (id_mat_new=:pID)) "
      "UNION SELECT MF.type_mf FROM t_PIn1_MF MF, t_PIn1_MF_Tab T WHERE ((T.id_MF=MF.ID) AND "
      "(MF.type_mf>0) AND ((T.id_mat_lam=:pID) OR (T.id_mat_pls=:pID)))) U;";

const char kProductsOfGoods[]
    = "SELECT COUNT(DISTINCT id_product) FROM t_PIn1ProductTab WHERE id_tovar=:pID;";

// Catalogue schemes only: an order's copy counts with its order.
const char kSchemesOfGoods[]
    = "SELECT COUNT(DISTINCT MF.ID) FROM t_PIn1_MF MF, t_PIn1_MF_Tab T WHERE ((T.id_MF=MF.ID) "
      "AND (MF.type_mf=0) AND ((T.id_mat_lam=:pID) OR (T.id_mat_pls=:pID)));";

QString subject(int kind)
{
    switch (kind) {
    case KindGoods:
        return QStringLiteral("Элемент номенклатуры");
    case KindCounterparties:
        return QStringLiteral("Контрагент");
    case KindProducts:
        return QStringLiteral("Изделие");
    default:
        return QStringLiteral("Элемент справочника");
    }
}

} // namespace

CatalogueUses::CatalogueUses(Connection &db)
    : m_db(db)
{
}

qint64 CatalogueUses::count(const QString &sql, qint64 id)
{
    Query q = m_db.query(sql);
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    const qint64 n = q.next() ? q.toInt(0) : 0;
    q.finish();
    return n;
}

QList<CatalogueUse> CatalogueUses::ofCounterparty(qint64 id)
{
    return {
        {QStringLiteral("в заказах"),
         count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzDocZakaz WHERE id_kontra=:pID;"), id)}};
}

QList<CatalogueUse> CatalogueUses::ofGoods(qint64 id)
{
    return {{QStringLiteral("в заказах"), count(QString::fromLatin1(kOrdersOfGoods), id)},
            {QStringLiteral("в составе изделий"), count(QString::fromLatin1(kProductsOfGoods), id)},
            {QStringLiteral("в схемах мультифактуры"),
             count(QString::fromLatin1(kSchemesOfGoods), id)}};
}

QList<CatalogueUse> CatalogueUses::ofProduct(qint64 id)
{
    return {
        {QStringLiteral("в строках заказов"),
         count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE id_product=:pID;"), id)}};
}

QList<CatalogueUse> CatalogueUses::of(int kind, qint64 id)
{
    QList<CatalogueUse> uses;
    switch (kind) {
    case KindGoods:
        uses = ofGoods(id);
        break;
    case KindCounterparties:
        uses = ofCounterparty(id);
        break;
    case KindProducts:
        uses = ofProduct(id);
        break;
    default:
        return {};
    }
    uses.removeIf([](const CatalogueUse &u) { return u.count <= 0; });
    return uses;
}

QString CatalogueUses::refusal(int kind, const QList<CatalogueUse> &uses)
{
    if (uses.isEmpty())
        return {};
    QStringList parts;
    for (const CatalogueUse &u : uses)
        parts << u.where + QStringLiteral(": ") + QString::number(u.count);
    return subject(kind) + QStringLiteral(" используется ") + parts.join(QStringLiteral(", "))
           + QStringLiteral(".\rУдаление запрещено!");
}

} // namespace vorlan
