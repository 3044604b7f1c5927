#pragma once

#include <QList>
#include <QString>

namespace vorlan {

class Connection;

// One kind of the module's records that refers to a catalogue element, and how many of them do:
// {"в заказах", 3}.
struct CatalogueUse
{
    QString where;
    qint64 count = 0;
};

// What of the module's own data refers to an element of a catalogue the module reads: the
// orders of a counterparty; the orders, product compositions and catalogue schemes that use a
// goods item; the order lines of a product. The database declares no foreign keys, so a
// catalogue asks this before it deletes an element, inside the transaction of the deletion.
class CatalogueUses
{
public:
    explicit CatalogueUses(Connection &db);

    // The uses of the element of the catalogue kind (10 goods, 11 counterparties, 20 products),
    // the kinds of use with none left out; nothing for another kind.
    QList<CatalogueUse> of(int kind, qint64 id);

    // "Контрагент используется в заказах: 3.\rУдаление запрещено!"; empty without uses.
    static QString refusal(int kind, const QList<CatalogueUse> &uses);

private:
    QList<CatalogueUse> ofCounterparty(qint64 id);
    QList<CatalogueUse> ofGoods(qint64 id);
    QList<CatalogueUse> ofProduct(qint64 id);
    qint64 count(const QString &sql, qint64 id);

    Connection &m_db;
};

} // namespace vorlan
