/*
 * Drives the price dialog. setGoods reloads the price types, which picks a type and reloads that
 * type's prices for the goods item into m_rows. Picking a row copies its price and date into the
 * public priceText and date fields, and setPrice writes those back. PriceTypeEditor loads,
 * captions and saves one row of tTypeCena, and treats any id <= 0 as a new type that counts as
 * changed until it is saved.
 */
#include "catalogues/PriceList.h"

#include "platform/NumberFormat.h"

namespace vorlan {

PriceList::PriceList(DataServices &services, Prompter &prompter)
    : m_services(services)
    , m_prompter(prompter)
{
    const Qt::Alignment centre = Qt::AlignCenter;
    // DateSet is shown as day.month.year and Cena through NumberFormat. The field names are
    // matched to the statement's columns in any case.
    m_rows.setColumns({{"DateSet", "Дата цены", centre,
                        [](const QVariant &v) {
                            return v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
                        }},
                       {"Cena", " Значение", centre, [](const QVariant &v) {
                            return NumberFormat::formatNumber(v.toDouble());
                        }}});
}

void PriceList::setGoods(qint64 goodsId)
{
    m_goods = goodsId;
    // A new goods item always starts on the first price type by name.
    loadTypes(0);
}

void PriceList::loadTypes(int index)
{
    m_typeNames.clear();
    m_typeIds.clear();
    {
        Query q = m_services.connection().query(
            QStringLiteral("SELECT * FROM tTypeCena ORDER BY Name;"));
        q.exec();
        while (q.next()) {
            m_typeIds << q.toInt(QStringLiteral("ID"));
            m_typeNames << q.toText(QStringLiteral("name"));
        }
    }
    // An out-of-range index is pulled to the nearest type: 7 with three types gives 2. With no
    // types the index is -1, typeId is 0, and the prices are looked up with Id_TypeCen=0.
    m_typeIndex = m_typeIds.isEmpty() ? -1 : std::clamp(index, 0, int(m_typeIds.size()) - 1);
    loadPrices();
}

qint64 PriceList::typeId() const
{
    return m_typeIndex >= 0 && m_typeIndex < m_typeIds.size() ? m_typeIds.at(m_typeIndex) : 0;
}

void PriceList::setTypeIndex(int index)
{
    // Unlike loadTypes, an out-of-range index is not clamped here; it gives -1.
    m_typeIndex = index >= 0 && index < m_typeIds.size() ? index : -1;
    loadPrices();
}

void PriceList::loadPrices()
{
    Query q = m_services.connection().query(
        QStringLiteral("SELECT * FROM tCena WHERE ((Id_Tovar=:pGoods) AND (Id_TypeCen=:pType)) "
                       "ORDER BY DateSet;"));
    q.bindInt(QStringLiteral(":pGoods"), m_goods);
    q.bindInt(QStringLiteral(":pType"), typeId());
    q.exec();
    m_rows.open(std::move(q));
    // Every row is read, so rowCount is the full number of prices.
    m_rows.fetchAll();
    // The first row is the earliest DateSet. With no rows, priceText and date keep their earlier
    // values.
    if (m_rows.rowCount() > 0)
        pickRow(0);
}

void PriceList::pickRow(int row)
{
    if (row < 0 || row >= m_rows.rowCount())
        return;
    priceText = NumberFormat::formatNumber(m_rows.field(row, QStringLiteral("Cena")).toDouble());
    date = m_rows.field(row, QStringLiteral("DateSet")).toDateTime().date();
}

bool PriceList::setPrice()
{
    double price = 0;
    // Text that does not parse is reported. A zero or negative price, or no chosen type, returns
    // false without a message.
    if (!NumberFormat::parseNumber(priceText, &price)) {
        m_prompter.error(QStringLiteral("\"%1\" не является числом").arg(priceText));
        return false;
    }
    if (price <= 0 || typeId() <= 0)
        return false;
    // The date is written as its local midnight.
    m_services.SetPrice(m_goods, typeId(), price, date.startOfDay());
    loadPrices();
    return true;
}

bool PriceList::deletePrice(int row)
{
    if (typeId() <= 0 || row < 0 || row >= m_rows.rowCount())
        return false;
    // The ID comes from the loaded row's ID column.
    const qint64 id = m_rows.id(row);
    m_services.connection()
        .query(QStringLiteral("DELETE FROM tCena WHERE ID=:pID;"))
        .bindInt(QStringLiteral(":pID"), id)
        .exec();
    loadPrices();
    return true;
}

void PriceTypeEditor::load(qint64 id)
{
    m_id = id;
    // The fields are cleared before reading. An ID with no row therefore leaves them empty while
    // m_id keeps the given ID.
    name.clear();
    ndsInPrice = false;
    m_changed = false;
    if (id <= 0)
        return;
    Query q = m_db.query(QStringLiteral("SELECT * FROM tTypeCena WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    if (q.next()) {
        name = q.toText(QStringLiteral("name"));
        // Only the stored value 1 counts as NDS in price; any other value gives false.
        ndsInPrice = q.toInt(QStringLiteral("ndsVSumme")) == 1;
    }
}

QString PriceTypeEditor::caption() const
{
    // The changed mark takes precedence over the new-type caption.
    if (m_changed)
        return QStringLiteral("Тип цены *");
    return m_id <= 0 ? QStringLiteral("Тип цены: НОВЫЙ") : QStringLiteral("Тип цены");
}

bool PriceTypeEditor::save()
{
    // A new type always counts as changed, so it reaches the name check even when nothing was
    // edited.
    if (!isChanged())
        return false;
    // A price type is picked by its name everywhere; one without a name could not be told apart.
    if (name.trimmed().isEmpty()) {
        m_prompter.info(QStringLiteral("Не заполнено наименование типа цены!"));
        return false;
    }
    if (m_id <= 0) {
        Query q = m_db.insertQuery(QStringLiteral(
            "INSERT INTO tTypeCena (name, ndsVSumme) VALUES (:pName, :pNdsVSumme);"));
        q.bindText(QStringLiteral(":pName"), name);
        q.bindInt(QStringLiteral(":pNdsVSumme"), ndsInPrice ? 1 : 0);
        // The returned ID makes the next save an UPDATE of this row.
        m_id = q.execInsert();
    } else {
        Query q = m_db.query(QStringLiteral(
            "UPDATE tTypeCena SET name=:pName, ndsVSumme=:pNdsVSumme WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), m_id);
        q.bindText(QStringLiteral(":pName"), name);
        q.bindInt(QStringLiteral(":pNdsVSumme"), ndsInPrice ? 1 : 0);
        q.exec();
    }
    // After an insert m_id is positive, so isChanged stays false until setModified(true).
    m_changed = false;
    return true;
}

} // namespace vorlan
