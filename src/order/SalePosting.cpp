// The posting of a sale document as the host does it (see SalePosting.h).
#include "order/SalePosting.h"

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <QList>

namespace vorlan {

namespace {

// tTovar.vid_nom values that mark a goods item as a service, whose rows move nothing.
constexpr int kServiceKind = 1; // tTovar.vid_nom: 0 "Товар", 1 "Услуга"

// One tTabRaschod row of the document, as read in row ID order.
struct SaleRow
{
    qint64 goods = 0;
    double quantity = 0;
    bool service = false;
};

} // namespace

SalePosting::SalePosting(Connection &db)
    : m_db(db)
{
}

bool SalePosting::readDocument(qint64 docId, bool *posted, qint64 *priceType, QDateTime *date)
{
    // Two desks posting the same document wait for each other: the mark read is the mark
    // written over.
    m_db.lockName(QStringLiteral("tDocRaschod:post:%1").arg(docId));
    Query q = m_db.query(
        QStringLiteral("SELECT fl_proved, id_typeCena, dt_doc FROM tDocRaschod WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), docId);
    q.exec();
    // When the row is missing, the output arguments are left untouched.
    const bool found = q.next();
    if (found) {
        *posted = q.toBool(0);
        *priceType = q.toInt(1);
        *date = q.toDateTime(2);
    }
    q.finish();
    return found;
}

// Removes only this document's rows of kind DocSale and returns how many went; unpost reports that
// count as its movements.
int SalePosting::deleteMovements(qint64 docId)
{
    Query q = m_db.query(
        QStringLiteral("DELETE FROM tRegDvigTMC WHERE ((id_doc=:pID) AND (kod_vid_doc=:pKind));"));
    q.bindInt(QStringLiteral(":pID"), docId).bindInt(QStringLiteral(":pKind"), DocSale);
    q.exec();
    const int removed = q.rowsAffected();
    q.finish();
    return removed;
}

void SalePosting::setPosted(qint64 docId, bool posted)
{
    Query q = m_db.query(QStringLiteral("UPDATE tDocRaschod SET fl_proved=:pFl WHERE ID=:pID;"));
    q.bindBool(QStringLiteral(":pFl"), posted).bindInt(QStringLiteral(":pID"), docId);
    q.exec();
    q.finish();
}

// Checks run in a fixed order: the document is read under its lock name, then the price type is
// checked, then the posted mark. A posted document with an unknown price type therefore reports
// UnknownPriceType. Every early return leaves before tx.commit().
SalePosting::Result SalePosting::post(qint64 docId, std::optional<qint64> costPriceType)
{
    Result result;
    Transaction tx(m_db);
    bool posted = false;
    qint64 docPriceType = 0;
    QDateTime date;
    if (!readDocument(docId, &posted, &docPriceType, &date))
        return result;
    // The price type is reported even when the document turns out to be posted already (NoChange).
    result.costPriceType = costPriceType.value_or(docPriceType);
    if (costPriceType) {
        Query t = m_db.query(QStringLiteral("SELECT ID FROM tTypeCena WHERE ID=:pID;"));
        t.bindInt(QStringLiteral(":pID"), *costPriceType).exec();
        const bool known = t.next();
        t.finish();
        if (!known) {
            result.outcome = Outcome::UnknownPriceType;
            return result;
        }
    }
    if (posted) {
        result.outcome = Outcome::NoChange;
        return result;
    }

    QList<SaleRow> rows;
    {
        Query q = m_db.query(QStringLiteral(
            "SELECT T.id_tovar, T.kolvo, G.vid_nom FROM tTabRaschod T LEFT JOIN tTovar G ON "
            "(G.ID=T.id_tovar) WHERE (T.id_doc=:pID) ORDER BY T.ID;"));
        q.bindInt(QStringLiteral(":pID"), docId).exec();
        while (q.next())
            rows << SaleRow{q.toInt(0), q.toDouble(1), !q.isNull(2) && q.toInt(2) == kServiceKind};
        q.finish();
    }

    // Whatever an earlier posting left behind is replaced, never added to.
    deleteMovements(docId);
    for (const SaleRow &row : rows) {
        if (row.service)
            continue;
        // Takes the newest price dated on or before the document's date. Only the first row is
        // read.
        Query p = m_db.query(QStringLiteral(
            "SELECT Cena FROM tCena WHERE ((DateSet<=:pDate) AND (Id_Tovar=:pTovar) AND "
            "(Id_TypeCen=:pTypeCen)) ORDER BY DateSet DESC;"));
        p.bindDateTime(QStringLiteral(":pDate"), date)
            .bindInt(QStringLiteral(":pTovar"), row.goods)
            .bindInt(QStringLiteral(":pTypeCen"), result.costPriceType);
        p.exec();
        const bool priced = p.next();
        const double price = priced ? p.toDouble(0) : 0.0;
        p.finish();
        if (!priced) {
            ++result.goodsWithoutPrice;
            continue;
        }
        // Each row is rounded to two decimals before it is summed. For example, 2.5 × 10.10 gives
        // 25.25, written as summa -25.25.
        const double cost = RoundTo(row.quantity * price, -2);
        Query ins = m_db.query(QStringLiteral(
            "INSERT INTO tRegDvigTMC (id_doc, kod_vid_doc, id_tovar, dt_record, summa) VALUES "
            "(:pID, :pKind, :pTovar, :pDate, :pSumma);"));
        ins.bindInt(QStringLiteral(":pID"), docId)
            .bindInt(QStringLiteral(":pKind"), DocSale)
            .bindInt(QStringLiteral(":pTovar"), row.goods)
            .bindDateTime(QStringLiteral(":pDate"), date)
            .bindDouble(QStringLiteral(":pSumma"), cost == 0 ? 0.0 : -cost);
        ins.exec();
        ins.finish();
        ++result.movements;
        result.cost += cost;
    }
    // The sum of rounded row costs is rounded again to shed floating-point residue.
    result.cost = RoundTo(result.cost, -2);
    // The mark is set in the same transaction as the movements, so both are committed together or
    // neither is.
    setPosted(docId, true);
    tx.commit();
    result.outcome = Outcome::Done;
    return result;
}

SalePosting::Result SalePosting::unpost(qint64 docId)
{
    Result result;
    Transaction tx(m_db);
    bool posted = false;
    qint64 priceType = 0;
    QDateTime date;
    if (!readDocument(docId, &posted, &priceType, &date))
        return result;
    if (!posted) {
        result.outcome = Outcome::NoChange;
        return result;
    }
    // Deleting needs no price lookup, so unpost ignores the price type and date it read.
    result.movements = deleteMovements(docId);
    setPosted(docId, false);
    tx.commit();
    result.outcome = Outcome::Done;
    return result;
}

} // namespace vorlan
