// The order's sale document in the host's tables.
#include "order/OrderDocument.h"
#include "order/OrderSql.h"

#include "platform/NumberFormat.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;
using ordersql::param;

namespace {

constexpr int kDefaultWarehouse = 2;

double sum(Connection &db, const QString &sql, qint64 orderId)
{
    Query q = db.query(sql);
    q.bindInt(QStringLiteral(":pDoc"), orderId);
    q.exec();
    const double value = q.next() ? q.toDouble(0) : 0.0;
    q.finish();
    return value;
}

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

QString OrderDocument::saleDocumentLabel(qint64 number, const QDate &date)
{
    return QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № ") + QString::number(number)
           + QStringLiteral(" от ") + shortDate(date) + QStringLiteral(" г.");
}

OrderChanges OrderDocument::btnDocRealRefreshClick()
{
    if (!editable() || m_docRealProved)
        return ChangedNothing;
    const qint64 warehouse = saleWarehouse();
    if (warehouse <= 0)
        return ChangedNothing;
    bool created = false;
    qint64 number = 0;
    QDateTime when;
    qint64 docId = 0;
    try {
        // The header, its rows, the storno row and the order's link: all or nothing.
        Transaction tx(m_db);
        writeSaleDocument(warehouse, &docId, &created, &number, &when);
        tx.commit();
    } catch (const DbError &e) {
        m_prompter.info(QStringLiteral("Ошибка при записи документа!\r") + e.message());
        return ChangedNothing;
    }
    if (created)
        adoptSaleDocument(docId, number, when);
    return ChangedHeader;
}

qint64 OrderDocument::saleWarehouse()
{
    const DefaultElement warehouse
        = m_services.GetDefaultElement(m_settings.userId, kDefaultWarehouse);
    if (warehouse.ID <= 0) {
        m_prompter.info(QStringLiteral("Не установлен склад по-умолчанию!\rДокумент не создан!"));
        return 0;
    }
    return warehouse.ID;
}

void OrderDocument::adoptSaleDocument(qint64 docId, qint64 number, const QDateTime &when)
{
    m_header.idDocReal = docId;
    m_header.docRealLabel = saleDocumentLabel(number, when.date());
    // Nobody else knows the new document yet: the lock is free.
    if (m_services.TryBlocking(LockDocument, DocSale, docId))
        m_docRealLockId = docId;
}

void OrderDocument::writeSaleDocument(qint64 warehouseId, qint64 *docIdOut, bool *created,
                                      qint64 *numberOut, QDateTime *whenOut)
{
    const double materials
        = sum(m_db, QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE (id_doc=:pDoc);"),
              m_idDoc);
    const double installation
        = sum(m_db,
              QStringLiteral("SELECT SUM(kolvo*cena_ustanov) FROM t_PIn1GzZakTpro WHERE "
                             "((id_doc=:pDoc) AND (id_ustanovka>0));"),
              m_idDoc);
    const double total = RoundTo(materials + installation, -2);
    const QDateTime now = QDateTime::currentDateTime();

    const SqlParams common{
        {QStringLiteral(":pSummadoc"), total},
        id(":pId_kontra", m_header.idKontra),
        id(":pId_proect", m_header.idProect),
        {QStringLiteral(":pKoment"), QStringLiteral("Основание: Заказ №") + m_header.numDoc
                                         + QStringLiteral(" от ") + shortDate(m_header.dtDoc.date())
                                         + QStringLiteral(" г.")},
        id(":pId_user", m_settings.userId),
        id(":pId_typeCena", m_header.idTypeCena),
        {QStringLiteral(":pSOplat"), m_header.oplata ? m_header.sumOplata : 0.0},
        id(":pKassaID", m_header.idKassa),
    };

    qint64 docId = m_header.idDocReal;
    bool exists = false;
    if (docId >= 1) {
        Query q = m_db.query(QStringLiteral("SELECT ID FROM tDocRaschod WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), docId);
        q.exec();
        exists = q.next();
        q.finish();
    }
    if (exists) {
        // Its number, date, warehouse, creator and posting flags stay.
        Query q = m_db.query(QStringLiteral(
            "UPDATE tDocRaschod SET summadoc=:pSummadoc, id_kontra=:pId_kontra, "
            "id_proect=:pId_proect, koment=:pKoment, id_user=:pId_user, "
            "id_typeCena=:pId_typeCena, SumOplata=:pSOplat, id_kassa=:pKassaID WHERE ID=:pID;"));
        q.bindAll(common);
        q.bindInt(QStringLiteral(":pID"), docId);
        q.exec();
        q.finish();
        execBound(m_db, QStringLiteral("DELETE FROM tTabRaschod WHERE id_doc=:pID;"),
                  {id(":pID", docId)});
    } else {
        // Numbered inside the insert's transaction, found again by its insert.
        const qint64 number = m_services.NextDocNumber(DocSale);
        Query q = m_db.insertQuery(QStringLiteral(
            "INSERT INTO tDocRaschod (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_sklad, id_proect, koment, id_user_creater, id_user, fl_proved, fl_actual, "
            "id_typeCena, SumOplata, id_kassa) VALUES (:pNumdoc, :pDt_doc, :pSummadoc, "
            ":pKod_vid_doc, :pId_kontra, :pId_sklad, :pId_proect, :pKoment, :pId_user_Creater, "
            ":pId_user, :pFl_proved, :pFl_actual, :pId_typeCena, :pSOplat, :pKassaID);"));
        q.bindAll(common);
        q.bindInt(QStringLiteral(":pNumdoc"), number)
            .bindDateTime(QStringLiteral(":pDt_doc"), now)
            .bindInt(QStringLiteral(":pKod_vid_doc"), DocSale)
            .bindInt(QStringLiteral(":pId_sklad"), warehouseId)
            .bindInt(QStringLiteral(":pId_user_Creater"), m_settings.userId)
            .bindBool(QStringLiteral(":pFl_proved"), false)
            .bindBool(QStringLiteral(":pFl_actual"), true);
        docId = q.execInsert();
        q.finish();
        if (docId < 1)
            throw DbError(QStringLiteral("Ошибка при записи документа!"));
        *created = true;
        *numberOut = number;
        *whenOut = now;
    }

    const SqlParams doc{id(":pIDDocReal", docId), id(":pDoc", m_idDoc)};
    // One row per goods item and price, then one per service and price.
    execBound(m_db,
              QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar, kolvo, cena, summa) "
                             "SELECT :pIDDocReal as id_doc, id_tovar, SUM(kolvo) as kolvo, cena, "
                             "SUM(summa) as summa FROM t_PIn1GzZakTmat WHERE id_doc=:pDoc GROUP BY "
                             "id_tovar, cena;"),
              doc);
    execBound(m_db,
              QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar, kolvo, cena, summa) "
                             "SELECT :pIDDocReal as id_doc, id_ustanovka as id_tovar, SUM(kolvo) "
                             "as kolvo, cena_ustanov as cena, SUM(kolvo*cena_ustanov) as summa "
                             "FROM t_PIn1GzZakTpro WHERE ((id_doc=:pDoc) AND (id_ustanovka>0)) "
                             "GROUP BY id_ustanovka, cena_ustanov;"),
              doc);
    // The storno row balances the document to the order total: negative for a discount.
    if (m_header.idUslStorno > 0 && m_summaDoc != total) {
        const double d = RoundTo(m_summaDoc - total, -2);
        execBound(m_db,
                  QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar, kolvo, cena, summa) "
                                 "VALUES (:pIDDocReal, :pStorno, 1, :pCenaSTR, :pSummaSTR);"),
                  {id(":pIDDocReal", docId),
                   id(":pStorno", m_header.idUslStorno),
                   {QStringLiteral(":pCenaSTR"), d},
                   {QStringLiteral(":pSummaSTR"), d}});
        execBound(m_db, QStringLiteral("UPDATE tDocRaschod SET summadoc=:pSummadoc WHERE ID=:pID;"),
                  {{QStringLiteral(":pSummadoc"), m_summaDoc}, id(":pID", docId)});
    }
    execBound(m_db, QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=:pR WHERE ID=:pDoc;"),
              {id(":pR", docId), id(":pDoc", m_idDoc)});
    *docIdOut = docId;
}

} // namespace vorlan
