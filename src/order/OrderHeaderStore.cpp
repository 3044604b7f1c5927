/*
 * Reads and writes the order header rows of t_PIn1GzDocZakaz for the order editor. It also builds
 * a fresh header, looks up single names by ID and checks whether a document number is taken by
 * another order. newHeader fills the next document number, the current time and the user's default
 * counterparty, project and price type. update and insert bind the same parameter list from
 * headerParams and each logs a user action. insert draws its own number into the caller's
 * OrderHeaderValues, so the number the window showed is replaced. orderStateText turns a state
 * code into the text the window shows.
 */
#include "order/OrderHeaderStore.h"

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

namespace vorlan {

namespace {

// Action code passed to LogUserAction by both update and insert, so a save and a creation share it
// and differ only in the log text.
constexpr int kActionSaved = 350;
// Element codes passed to GetDefaultElement in newHeader; each result fills the counterparty,
// project or price type field on its row of the defaults table.
constexpr int kDefaultCounterparty = 7;
constexpr int kDefaultProject = 8;
constexpr int kDefaultPriceType = 6;

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// dtDoc is taken apart from the header so that insert can write its own creation time while update
// writes the header's date. SumOplata is 0 whenever oplata is unchecked: oplata false with
// sumOplata 500 writes 0. The flags are written as 1 or 0.
SqlParams headerParams(const OrderHeader &h, const OrderHeaderValues &v, double total,
                       qint64 userId, const QDateTime &dtDoc)
{
    return {
        {QStringLiteral(":pNumdoc"), v.numDoc},
        {QStringLiteral(":pDt_doc"), dtDoc},
        {QStringLiteral(":pSummadoc"), total},
        {QStringLiteral(":pID_KA"), h.idKontra},
        {QStringLiteral(":pID_Proect"), h.idProect},
        {QStringLiteral(":pKoment"), h.koment},
        {QStringLiteral(":pID_User"), userId},
        {QStringLiteral(":pStateDoc"), qint64(h.state)},
        {QStringLiteral(":pID_TypeCena"), h.idTypeCena},
        {QStringLiteral(":pID_DocReal"), h.idDocReal},
        {QStringLiteral(":pSOplat"), h.oplata ? h.sumOplata : 0.0},
        {QStringLiteral(":pKassaID"), h.idKassa},
        {QStringLiteral(":pUslStornID"), h.idUslStorno},
        {QStringLiteral(":pSkidka"), v.skidka},
        {QStringLiteral(":pPometka"), h.pometka},
        {QStringLiteral(":pModeSkd"), qint64(h.modeSkd ? 1 : 0)},
        {QStringLiteral(":pAuto_calc"), qint64(h.autoCalc ? 1 : 0)},
    };
}

// Builds the log text from a fixed prefix, the number, " от ", the date as dd.MM.yyyy and the
// given suffix.
QString logText(qint64 number, const QDate &date, const QString &what)
{
    return QStringLiteral("Документ Заказ Продукции №") + QString::number(number)
           + QStringLiteral(" от ") + shortDate(date) + what;
}

} // namespace

OrderHeaderStore::OrderHeaderStore(DataServices &services)
    : m_services(services)
    , m_db(services.connection())
{
}

// A default is taken only when its ID is above 0. Otherwise the ID stays 0 and the name stays
// empty, which the header reads as none. insert later draws a new number, so the one set here is
// only what the window shows.
OrderHeader OrderHeaderStore::newHeader(qint64 userId)
{
    OrderHeader h;
    h.numDoc = QString::number(m_services.NextDocNumber(DocOrder));
    h.dtDoc = QDateTime::currentDateTime();
    // Pairs each element code with the ID and name fields it fills, so one loop serves all three
    // defaults.
    const struct
    {
        int element;
        qint64 *id;
        QString *name;
    } defaults[] = {{kDefaultCounterparty, &h.idKontra, &h.nameKontra},
                    {kDefaultProject, &h.idProect, &h.nameProect},
                    {kDefaultPriceType, &h.idTypeCena, &h.nameTypeCena}};
    for (const auto &d : defaults) {
        const DefaultElement found = m_services.GetDefaultElement(userId, d.element);
        if (found.ID > 0) {
            *d.id = found.ID;
            *d.name = found.Name;
        }
    }
    return h;
}

std::optional<StoredOrderHeader> OrderHeaderStore::read(qint64 orderId)
{
    // The project is joined, not looked up. An order whose id_proect matches no tProect row is
    // therefore not found and read returns nullopt. The counterparty name comes from a subquery,
    // so a missing counterparty still returns the order.
    Query q = m_db.query(QStringLiteral(
        "SELECT T1.*, (SELECT tKontra.name FROM tKontra WHERE tKontra.ID=T1.id_kontra) as "
        "NameKA, tProect.name as NameProect FROM t_PIn1GzDocZakaz T1, tProect WHERE "
        "((T1.ID=:pID) AND (T1.id_proect=tProect.ID));"));
    q.bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    StoredOrderHeader stored;
    OrderHeader &h = stored.header;
    // The number is read as an integer and shown as its text, so the header's typed form is
    // normalised on read.
    stored.number = q.toInt(QStringLiteral("numdoc"));
    h.numDoc = QString::number(stored.number);
    h.dtDoc = q.toDateTime(QStringLiteral("dt_doc"));
    h.state = int(q.toInt(QStringLiteral("fl_state")));
    h.idKontra = q.toInt(QStringLiteral("id_kontra"));
    h.nameKontra = q.toText(QStringLiteral("NameKA"));
    h.idProect = q.toInt(QStringLiteral("id_proect"));
    h.nameProect = q.toText(QStringLiteral("NameProect"));
    stored.total = q.toDouble(QStringLiteral("summadoc"));
    h.koment = q.toText(QStringLiteral("koment"));
    h.idTypeCena = q.toInt(QStringLiteral("id_typeCena"));
    h.idDocReal = q.toInt(QStringLiteral("id_DocReal"));
    h.idKassa = q.toInt(QStringLiteral("id_kassa"));
    h.idUslStorno = q.toInt(QStringLiteral("id_usl_storn"));
    // A null discount is shown as "0". Any other value is formatted as a number.
    h.skidka = q.isNull(QStringLiteral("skidka"))
                   ? QStringLiteral("0")
                   : NumberFormat::formatNumber(q.toDouble(QStringLiteral("skidka")));
    h.pometka = q.toText(QStringLiteral("pometka"));
    // Only a stored 1 counts as set. A null ModeCalcSkd leaves modeSkd at its default of false.
    h.autoCalc = q.toInt(QStringLiteral("auto_calc")) == 1;
    if (!q.isNull(QStringLiteral("ModeCalcSkd")))
        h.modeSkd = q.toInt(QStringLiteral("ModeCalcSkd")) == 1;
    // The stored paid amount is returned beside the header, not put into header.sumOplata, which
    // stays 0 here.
    stored.paidAmount = q.toDouble(QStringLiteral("SumOplata"));
    q.finish();
    return stored;
}

// The SQL must bind :pID and name the wanted value first. nullopt means no row, which keeps a
// missing row apart from an empty name.
std::optional<QString> OrderHeaderStore::nameOf(const QString &sql, qint64 id)
{
    Query q = m_db.query(sql);
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    std::optional<QString> name;
    if (q.next())
        name = q.toText(0);
    q.finish();
    return name;
}

std::optional<QString> OrderHeaderStore::cashDeskName(qint64 id)
{
    return nameOf(QStringLiteral("SELECT name FROM tKassa WHERE ID=:pID;"), id);
}

std::optional<QString> OrderHeaderStore::priceTypeName(qint64 id)
{
    return nameOf(QStringLiteral("SELECT name FROM tTypeCena WHERE ID=:pID;"), id);
}

std::optional<QString> OrderHeaderStore::goodsName(qint64 id)
{
    return nameOf(QStringLiteral("SELECT name FROM tTovar WHERE ID=:pID;"), id);
}

// The order itself is excluded by ID. With ORDER BY dt_doc the first row gives the earliest date
// among the other orders with that number. nullopt means no other order uses it.
std::optional<QDate> OrderHeaderStore::numberUsedElsewhere(qint64 number, qint64 orderId)
{
    Query q = m_db.query(QStringLiteral("SELECT dt_doc FROM t_PIn1GzDocZakaz WHERE "
                                        "((numdoc=:pNum) AND (ID<>:pID)) ORDER BY dt_doc;"));
    q.bindInt(QStringLiteral(":pNum"), number).bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    std::optional<QDate> other;
    if (q.next())
        other = q.toDateTime(0).date();
    q.finish();
    return other;
}

// Every header column is rewritten from the given header. The log entry uses the converted number
// from values, not the typed header.numDoc text.
void OrderHeaderStore::update(qint64 orderId, const OrderHeader &header,
                              const OrderHeaderValues &values, double total, qint64 userId)
{
    Query q = m_db.query(QStringLiteral(
        "UPDATE t_PIn1GzDocZakaz SET numdoc=:pNumdoc, dt_doc=:pDt_doc, summadoc=:pSummadoc, "
        "id_kontra=:pID_KA, id_proect=:pID_Proect, koment=:pKoment, id_user=:pID_User, "
        "fl_state=:pStateDoc, id_typeCena=:pID_TypeCena, id_DocReal=:pID_DocReal, "
        "SumOplata=:pSOplat, id_kassa=:pKassaID, id_usl_storn=:pUslStornID, "
        "skidka=:pSkidka, pometka=:pPometka, ModeCalcSkd=:pModeSkd, auto_calc=:pAuto_calc "
        "WHERE ID=:pID;"));
    q.bindAll(headerParams(header, values, total, userId, header.dtDoc));
    q.bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    q.finish();
    m_services.LogUserAction(
        kActionSaved, values.numDoc,
        logText(values.numDoc, header.dtDoc.date(), QStringLiteral(" сохранен")), QString());
}

// values is written as well as read: numDoc is overwritten with a fresh NextDocNumber before
// binding, so the row and the log carry the new number. The creator and the current user are both
// userId. An insert ID below 1 throws DbError before anything is logged.
qint64 OrderHeaderStore::insert(const OrderHeader &header, OrderHeaderValues &values, double total,
                                qint64 userId, const QDateTime &when)
{
    values.numDoc = m_services.NextDocNumber(DocOrder);
    Query q = m_db.insertQuery(QStringLiteral(
        "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
        "id_proect, koment, id_user_creater, id_user, fl_state, id_typeCena, id_DocReal, "
        "SumOplata, id_kassa, id_usl_storn, skidka, pometka, ModeCalcSkd, auto_calc) VALUES "
        "(:pNumdoc, :pDt_doc, :pSummadoc, :pVidDocKod, :pID_KA, :pID_Proect, :pKoment, "
        ":pID_UserCreater, :pID_User, :pStateDoc, :pID_TypeCena, :pID_DocReal, :pSOplat, "
        ":pKassaID, :pUslStornID, :pSkidka, :pPometka, :pModeSkd, :pAuto_calc);"));
    q.bindAll(headerParams(header, values, total, userId, when));
    q.bindInt(QStringLiteral(":pVidDocKod"), DocOrder);
    q.bindInt(QStringLiteral(":pID_UserCreater"), userId);
    const qint64 newId = q.execInsert();
    q.finish();
    if (newId < 1)
        throw DbError(QStringLiteral("Ошибка при сохранении документа!"));
    m_services.LogUserAction(kActionSaved, values.numDoc,
                             logText(values.numDoc, when.date(), QStringLiteral(" СОЗДАН")),
                             QString());
    return newId;
}

// Unknown codes are shown as their number, so state 5 gives "5".
QString orderStateText(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Проект");
    case 1:
        return QStringLiteral("В работе");
    case 2:
        return QStringLiteral("Готово");
    default:
        return QString::number(state);
    }
}

} // namespace vorlan
