/*
 * Edits one goods row of tTovar together with its roll width. load reads the row with its unit
 * names and takes the record lock, or starts a new item in a group. The unit and property pickers
 * go through the prompter's selection list and write both the ID and the shown name into
 * GoodsFields. save parses and range-checks the typed text, then checks the barcode, writes the
 * row and width, and logs the action in one transaction. Every refusal is shown through the
 * prompter and leaves the database untouched.
 */
#include "catalogues/GoodsEditor.h"

#include "data/GoodsWidth.h"

#include "platform/NumberFormat.h"
#include "platform/TextWidth.h"

namespace vorlan {

namespace {
const QString kRequired = QStringLiteral("Не заполнены обязательные поля!");
const QString kRange = QStringLiteral("Ошибка заполнения полей!");
const QString kNumbers = QStringLiteral("Ошибка при заполнении числовых полей!");
const QString kNoCode = QStringLiteral("Не заполнен код номенклатуры!");
} // namespace

GoodsEditor::GoodsEditor(DataServices &services, Prompter &prompter,
                         std::array<QString, 3> propertyNames)
    : m_services(services)
    , m_prompter(prompter)
    , m_lock(services, LockCatalogueElement, KindGoods)
    , m_propertyNames(std::move(propertyNames))
{
    // Cached once per editor; canOpenPrices uses it to let this user open prices for an item not
    // yet saved.
    m_priceRight = m_services.GetDefaultElement(m_services.userId(), 9).ID == 1;
}

// The lock goes with the editor.
GoodsEditor::~GoodsEditor() = default;

bool GoodsEditor::load(qint64 value)
{
    // Any lock from a previously loaded item is released and the fields return to their defaults
    // before the next load.
    m_lock.release();
    m_fields = {};
    m_readOnly = false;
    // A new item leaves the code empty: save assigns the next code when the field is still empty.
    if (value <= 0) {
        m_id = 0;
        m_group = -value;
        m_fields.kod.clear();
        m_fields.onlyBase = true;
        return true;
    }
    m_id = value;
    // Without the lock the item still loads, but canSave is false, so nothing can be written over
    // it.
    m_readOnly = !m_lock.take(m_id);
    {
        // Units are joined loosely, so an item without a main unit can still be opened.
        Query q = m_services.connection().query(QStringLiteral(
            "SELECT tTovar.*, tBasEi.name as BasEiT, tOsnEi.name as OsnEiT FROM tTovar "
            "LEFT JOIN tOKEI tBasEi ON (tTovar.id_bas_ei=tBasEi.ID) "
            "LEFT JOIN tOKEI tOsnEi ON (tTovar.id_osn_ei=tOsnEi.ID) WHERE (tTovar.ID=:pID);"));
        q.bindInt(QStringLiteral(":pID"), value);
        q.exec();
        if (!q.next()) {
            q.finish();
            // The item is gone: the lock helper shows the message and the caller gets false.
            m_lock.refuseMissingRecord(m_prompter);
            return false;
        }
        GoodsFields &f = m_fields;
        f.kod = q.toText(QStringLiteral("kod"));
        f.artikul = q.toText(QStringLiteral("artikul"));
        f.shtrich = q.toText(QStringLiteral("shtrich"));
        f.name = q.toText(QStringLiteral("name"));
        f.vidNom = int(q.toInt(QStringLiteral("vid_nom")));
        f.basEi = q.toInt(QStringLiteral("id_bas_ei"));
        f.basEiName = q.toText(QStringLiteral("BasEiT"));
        f.osnEi = q.toInt(QStringLiteral("id_osn_ei"));
        f.osnEiName = q.toText(QStringLiteral("OsnEiT"));
        f.koef = NumberFormat::formatNumber(q.toDouble(QStringLiteral("koef_ei")));
        f.nds = NumberFormat::formatNumber(q.toDouble(QStringLiteral("ndsStavka")));
        f.kasOtdel = q.toText(QStringLiteral("kasOtdel"));
        f.sklMesto = q.toText(QStringLiteral("sklMesto"));
        f.koment = q.toText(QStringLiteral("koment"));
        f.proizv = q.toText(QStringLiteral("prorisv"));
        for (int i = 0; i < 3; ++i) {
            f.svId[size_t(i)] = q.toInt(QStringLiteral("id_sv%1").arg(i + 1));
            f.svName[size_t(i)] = q.toText(QStringLiteral("name_sv%1").arg(i + 1));
        }
        // Equal units tick "only base": two zero unit IDs also count as equal.
        f.onlyBase = f.basEi == f.osnEi;
    }
    const std::optional<double> width = goodsMaxWidth(m_services.connection(), m_id);
    // No stored width shows as an empty field, which save writes back as no limit.
    m_fields.maxShir = width ? NumberFormat::formatNumber(*width) : QString();
    return true;
}

void GoodsEditor::setOnlyBase(bool on)
{
    m_fields.onlyBase = on;
    // Unticking keeps the factor and main unit as they were; ticking forces factor 1 and copies
    // the base unit.
    if (on) {
        m_fields.koef = QStringLiteral("1");
        m_fields.osnEi = m_fields.basEi;
        m_fields.osnEiName = m_fields.basEiName;
    }
}

bool GoodsEditor::pickUnit(qint64 &id, QString &name)
{
    PickRequest r;
    r.mode = 2;
    r.currentId = id;
    const auto row = m_prompter.pickSelection(r);
    // Cancelling the list leaves both the ID and the name unchanged.
    if (!row)
        return false;
    id = row->id;
    name = row->name;
    return true;
}

bool GoodsEditor::pickBaseUnit()
{
    if (!pickUnit(m_fields.basEi, m_fields.basEiName))
        return false;
    // With "only base" ticked, the main unit follows the newly chosen base unit.
    if (m_fields.onlyBase)
        setOnlyBase(true);
    return true;
}

bool GoodsEditor::pickMainUnit()
{
    return pickUnit(m_fields.osnEi, m_fields.osnEiName);
}

bool GoodsEditor::pickProperty(int number)
{
    // Numbers outside 1 to 3 are ignored without opening the list.
    if (number < 1 || number > 3)
        return false;
    PickRequest r;
    r.mode = 18;
    r.propertyNumber = number;
    r.currentId = m_fields.svId[size_t(number - 1)];
    // The caption names the property, taken from the names given to the constructor.
    r.caption = QStringLiteral("Свойство: ") + m_propertyNames[size_t(number - 1)];
    const auto row = m_prompter.pickSelection(r);
    if (!row)
        return false;
    m_fields.svId[size_t(number - 1)] = row->id;
    m_fields.svName[size_t(number - 1)] = row->name;
    return true;
}

void GoodsEditor::clearProperty(int number)
{
    if (number < 1 || number > 3)
        return;
    m_fields.svId[size_t(number - 1)] = 0;
    m_fields.svName[size_t(number - 1)].clear();
}

bool GoodsEditor::createBarcode()
{
    // A barcode needs a saved item, an integer code and a base unit.
    if (isNew()) {
        m_prompter.info(QStringLiteral("Сохраните элемент справочника!"));
        return false;
    }
    bool ok = false;
    const qint64 code = m_fields.kod.trimmed().toLongLong(&ok);
    if (m_fields.basEi <= 0 || !ok) {
        m_prompter.info(
            QStringLiteral("Необходимо выбрать единицу измерения,\rи код номенклатуры"));
        return false;
    }
    // Only the field changes; the barcode is written, and checked for uniqueness, when save runs.
    m_fields.shtrich = MakeBarcode(code, m_fields.basEi);
    return true;
}

bool GoodsEditor::checkPrices()
{
    if (isNew()) {
        m_prompter.info(QStringLiteral("Необходимо сохранить!"));
        return false;
    }
    return true;
}

bool GoodsEditor::save()
{
    if (!canSave())
        return false;
    GoodsFields &f = m_fields;
    // A blank cash department becomes "1". This stays in the field even when a later check refuses
    // the save.
    if (f.kasOtdel.trimmed().isEmpty())
        f.kasOtdel = QStringLiteral("1");
    if (f.name.isEmpty() || f.basEi <= 0) {
        m_prompter.info(kRequired);
        return false;
    }
    // Only a new item gets the next code for an empty field; an item that has one keeps it.
    if (!isNew() && f.kod.trimmed().isEmpty()) {
        m_prompter.info(kNoCode);
        return false;
    }
    double koef = 0, nds = 0;
    // okKod starts true because an empty code is skipped, not parsed.
    bool okOtdel = false, okKod = true;
    const bool okKoef = NumberFormat::parseNumber(f.koef, &koef);
    const bool okNds = NumberFormat::parseNumber(f.nds, &nds);
    const qint64 otdel = f.kasOtdel.trimmed().toLongLong(&okOtdel);
    qint64 kod = 0;
    if (!f.kod.trimmed().isEmpty())
        kod = f.kod.trimmed().toLongLong(&okKod);
    if (!okKoef || !okNds || !okOtdel || !okKod) {
        m_prompter.info(kNumbers);
        return false;
    }
    // The factor must be positive, while VAT and the department may be zero.
    if (koef <= 0 || nds < 0 || otdel < 0) {
        m_prompter.info(kRange);
        return false;
    }
    std::optional<double> maxShir;
    if (!f.maxShir.trimmed().isEmpty()) {
        double w = 0;
        // A width that is not a positive number refuses the save; an empty field keeps maxShir
        // empty, meaning no limit.
        if (!NumberFormat::parseNumber(f.maxShir.trimmed(), &w) || w <= 0) {
            m_prompter.info(QStringLiteral("Ширина рулона должна быть положительным числом "
                                           "(или пустой, если не ограничена)!"));
            return false;
        }
        maxShir = w;
    }
    // Applied again here so the written main unit matches the base unit, whatever was picked
    // before.
    if (f.onlyBase) {
        f.osnEi = f.basEi;
        f.osnEiName = f.basEiName;
    }
    Connection &db = m_services.connection();
    const auto bindFields = [&](Query &q) {
        q.bindInt(QStringLiteral(":pKod"), kod);
        q.bindText(QStringLiteral(":pArtic"), f.artikul);
        q.bindText(QStringLiteral(":pShtrich"), f.shtrich);
        q.bindText(QStringLiteral(":pName"), f.name);
        q.bindInt(QStringLiteral(":pVidNom"), f.vidNom);
        q.bindInt(QStringLiteral(":pBasEi"), f.basEi);
        q.bindInt(QStringLiteral(":pOsnEi"), f.osnEi);
        q.bindDouble(QStringLiteral(":pKoef"), koef);
        q.bindDouble(QStringLiteral(":pNDS"), nds);
        q.bindText(QStringLiteral(":pKoment"), f.koment);
        q.bindText(QStringLiteral(":pProisv"), f.proizv);
        q.bindInt(QStringLiteral(":pKasOtd"), otdel);
        q.bindText(QStringLiteral(":pSklMesto"), f.sklMesto);
        for (int i = 0; i < 3; ++i) {
            q.bindInt(QStringLiteral(":pSvID%1").arg(i + 1), f.svId[size_t(i)]);
            q.bindText(QStringLiteral(":pSvName%1").arg(i + 1), f.svName[size_t(i)]);
        }
    };
    // The barcode check, the new code, the write and the log entry are one step: no other
    // item can take the barcode between the check and the write.
    bool duplicate = false;
    qint64 newId = m_id;
    try {
        Transaction tx(db);
        // An empty barcode skips the check, so any number of items may have none.
        if (!f.shtrich.isEmpty()) {
            Query q
                = db.query(QStringLiteral("SELECT ID, name FROM tTovar WHERE shtrich=:pShtrih;"));
            q.bindText(QStringLiteral(":pShtrih"), f.shtrich);
            q.exec();
            // A match with another ID is a duplicate. For a new item m_id is 0, so a match with
            // any row ID other than 0 counts. The loop stops at the first one.
            while (q.next() && !duplicate)
                duplicate = q.toInt(0) != m_id;
        }
        // With a duplicate neither branch runs, no commit happens, and the refusal is shown after
        // the try block.
        if (!duplicate && !isNew()) {
            Query q = db.query(QStringLiteral(
                "UPDATE tTovar SET kod=:pKod, artikul=:pArtic, shtrich=:pShtrich, name=:pName, "
                "vid_nom=:pVidNom, id_bas_ei=:pBasEi, id_osn_ei=:pOsnEi, koef_ei=:pKoef, "
                "ndsStavka=:pNDS, koment=:pKoment, prorisv=:pProisv, kasOtdel=:pKasOtd, "
                "sklMesto=:pSklMesto, id_sv1=:pSvID1, id_sv2=:pSvID2, id_sv3=:pSvID3, "
                "name_sv1=:pSvName1, name_sv2=:pSvName2, name_sv3=:pSvName3 WHERE ID=:pID;"));
            bindFields(q);
            q.bindInt(QStringLiteral(":pID"), m_id);
            q.exec();
            q.finish();
            // The width is written after the row, within the same transaction, for this item's ID.
            saveGoodsMaxWidth(db, m_id, maxShir);
            // The log takes the code and the first 255 characters of the name.
            m_services.LogUserAction(610, kod,
                                     QStringLiteral("СОХРАНЕН элемент справочника номенклатуры"),
                                     leftCharacters(f.name, 255));
            tx.commit();
        } else if (!duplicate) {
            // The next code is drawn only inside the transaction, so it is taken together with the
            // insert.
            if (f.kod.trimmed().isEmpty())
                kod = m_services.NextCode(KindGoods);
            Query q = db.insertQuery(QStringLiteral(
                "INSERT INTO tTovar (typefields, ParentID, kod, artikul, shtrich, name, vid_nom, "
                "id_bas_ei, id_osn_ei, koef_ei, ndsStavka, koment, prorisv, kasOtdel, sklMesto, "
                "id_sv1, id_sv2, id_sv3, name_sv1, name_sv2, name_sv3) VALUES (1, :pParentID, "
                ":pKod, :pArtic, :pShtrich, :pName, :pVidNom, :pBasEi, :pOsnEi, :pKoef, :pNDS, "
                ":pKoment, :pProisv, :pKasOtd, :pSklMesto, :pSvID1, :pSvID2, :pSvID3, "
                ":pSvName1, :pSvName2, :pSvName3);"));
            bindFields(q);
            q.bindInt(QStringLiteral(":pParentID"), m_group);
            newId = q.execInsert();
            saveGoodsMaxWidth(db, newId, maxShir);
            m_services.LogUserAction(610, kod,
                                     QStringLiteral("СОЗДАН элемент справочника номенклатуры"),
                                     leftCharacters(f.name, 255));
            tx.commit();
        }
    } catch (const DbError &e) {
        // Any database error inside the block aborts the save and shows the error text.
        m_prompter.info(QStringLiteral("Ошибка при сохранении элемента справочника!\r")
                        + e.message());
        return false;
    }
    if (duplicate) {
        m_prompter.info(QStringLiteral("Штрих код не уникальный!"));
        return false;
    }
    // isNew still reflects the old ID here, so a new item's field shows its assigned code before
    // m_id changes.
    if (isNew())
        f.kod = QString::number(kod);
    // For a new item this turns later saves into updates of the inserted row.
    m_id = newId;
    return true;
}

} // namespace vorlan
