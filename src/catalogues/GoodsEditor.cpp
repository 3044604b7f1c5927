#include "GoodsEditor.h"

#include "platform/NumberFormat.h"

namespace vorlan {

namespace {
const QString kRequired = QStringLiteral("Не заполнены обязательные поля!");
const QString kRange = QStringLiteral("Ошибка заполнения полей!");
const QString kNumbers = QStringLiteral("Ошибка при заполнении числовых полей!");
} // namespace

GoodsEditor::GoodsEditor(DataServices &services, Prompter &prompter,
                         std::array<QString, 3> propertyNames)
    : m_services(services)
    , m_prompter(prompter)
    , m_propertyNames(std::move(propertyNames))
{
    m_priceRight = m_services.GetDefaultElement(m_services.userId(), 9).ID == 1;
}

GoodsEditor::~GoodsEditor()
{
    try {
        release();
    } catch (const DbError &) {
        // the lock row stays; nothing more can be done while closing
    }
}

bool GoodsEditor::load(qint64 value)
{
    m_fields = {};
    m_readOnly = false;
    if (value <= 0) {
        m_id = 0;
        m_group = -value;
        m_fields.kod.clear();
        m_fields.onlyBase = true;
        return true;
    }
    m_id = value;
    {
        // Units are joined loosely, so an item without a main unit can still be opened.
        Query q = m_services.connection().query(
            QStringLiteral(
                "SELECT tTovar.*, tBasEi.name as BasEiT, tOsnEi.name as OsnEiT FROM tTovar "
                "LEFT JOIN tOKEI tBasEi ON (tTovar.id_bas_ei=tBasEi.ID) "
                "LEFT JOIN tOKEI tOsnEi ON (tTovar.id_osn_ei=tOsnEi.ID) WHERE (tTovar.ID=%1);")
                .arg(value));
        q.exec();
        if (!q.next()) {
            q.finish();
            m_prompter.info(QStringLiteral("Ошибка при передаче параметра!"));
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
        f.onlyBase = f.basEi == f.osnEi;
    }
    m_readOnly = m_services.IsBlocked(LockCatalogueElement, KindGoods, m_id);
    if (!m_readOnly) {
        m_services.SetBlocking(LockCatalogueElement, KindGoods, m_id, true);
        m_locked = true;
    }
    return true;
}

void GoodsEditor::release()
{
    if (m_locked && m_id >= 0 && !m_readOnly)
        m_services.SetBlocking(LockCatalogueElement, KindGoods, m_id, false);
    m_locked = false;
}

void GoodsEditor::setOnlyBase(bool on)
{
    m_fields.onlyBase = on;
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
    if (number < 1 || number > 3)
        return false;
    PickRequest r;
    r.mode = 18;
    r.propertyNumber = number;
    r.currentId = m_fields.svId[size_t(number - 1)];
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
    if (f.kasOtdel.trimmed().isEmpty())
        f.kasOtdel = QStringLiteral("1");
    if (f.name.isEmpty() || f.basEi <= 0) {
        m_prompter.info(kRequired);
        return false;
    }
    double koef = 0, nds = 0;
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
    if (koef <= 0 || nds < 0 || otdel < 0) {
        m_prompter.info(kRange);
        return false;
    }
    Connection &db = m_services.connection();
    if (!f.shtrich.isEmpty()) {
        Query q = db.query(QStringLiteral("SELECT ID, name FROM tTovar WHERE shtrich=:pShtrih;"));
        q.bindText(QStringLiteral(":pShtrih"), f.shtrich);
        q.exec();
        while (q.next()) {
            if (q.toInt(0) != m_id) {
                q.finish();
                m_prompter.info(QStringLiteral("Штрих код не уникальный!"));
                return false;
            }
        }
    }
    if (f.onlyBase) {
        f.osnEi = f.basEi;
        f.osnEiName = f.basEiName;
    }
    const auto bindFields = [&](Query &q) {
        q.bindText(QStringLiteral(":pArtic"), f.artikul);
        q.bindText(QStringLiteral(":pShtrich"), f.shtrich);
        q.bindText(QStringLiteral(":pName"), f.name);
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
    try {
        Transaction tx(db);
        if (!isNew()) {
            QString set
                = QStringLiteral(
                      "kod=%1, artikul=:pArtic, shtrich=:pShtrich, name=:pName, vid_nom=%2, "
                      "id_bas_ei=%3, id_osn_ei=%4, koef_ei=:pKoef, ndsStavka=:pNDS, "
                      "koment=:pKoment, "
                      "prorisv=:pProisv, kasOtdel=:pKasOtd, sklMesto=:pSklMesto, id_sv1=:pSvID1, "
                      "id_sv2=:pSvID2, id_sv3=:pSvID3, name_sv1=:pSvName1, name_sv2=:pSvName2, "
                      "name_sv3=:pSvName3, ")
                      .arg(kod)
                      .arg(f.vidNom)
                      .arg(f.basEi)
                      .arg(f.osnEi);
            set.chop(2);
            Query q
                = db.query(QStringLiteral("UPDATE tTovar SET %1 WHERE ID=%2;").arg(set).arg(m_id));
            bindFields(q);
            q.exec();
            q.finish();
            m_services.LogUserAction(610, kod,
                                     QStringLiteral("СОХРАНЕН элемент справочника номенклатуры"),
                                     f.name.left(255));
        } else {
            if (f.kod.trimmed().isEmpty()) {
                kod = m_services.NextCode(KindGoods);
                f.kod = QString::number(kod);
            }
            Query q = db.insertQuery(
                QStringLiteral(
                    "INSERT INTO tTovar (typefields, ParentID, kod, artikul, shtrich, name, "
                    "vid_nom, "
                    "id_bas_ei, id_osn_ei, koef_ei, ndsStavka, koment, prorisv, kasOtdel, "
                    "sklMesto, "
                    "id_sv1, id_sv2, id_sv3, name_sv1, name_sv2, name_sv3) VALUES (1, %1, %2, "
                    ":pArtic, "
                    ":pShtrich, :pName, %3, %4, %5, :pKoef, :pNDS, :pKoment, :pProisv, :pKasOtd, "
                    ":pSklMesto, :pSvID1, :pSvID2, :pSvID3, :pSvName1, :pSvName2, :pSvName3);")
                    .arg(m_group)
                    .arg(kod)
                    .arg(f.vidNom)
                    .arg(f.basEi)
                    .arg(f.osnEi));
            bindFields(q);
            const qint64 id = q.execInsert();
            m_services.LogUserAction(610, kod,
                                     QStringLiteral("СОЗДАН элемент справочника номенклатуры"),
                                     f.name.left(255));
            tx.commit();
            m_id = id;
            return true;
        }
        tx.commit();
    } catch (const DbError &e) {
        m_prompter.info(QStringLiteral("Ошибка при сохранении элемента справочника!\r")
                        + e.message());
        return false;
    }
    return true;
}

} // namespace vorlan
