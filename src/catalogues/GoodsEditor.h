#pragma once

#include "data/DataServices.h"
#include "data/RecordEditLock.h"
#include "platform/Prompter.h"

#include <array>

namespace vorlan {

// What the goods editor shows and writes, as the user typed it.
struct GoodsFields
{
    QString kod;
    QString artikul;
    QString shtrich;
    QString name;
    int vidNom = 0; // 0 goods, 1 service
    qint64 basEi = 0;
    QString basEiName;
    qint64 osnEi = 0;
    QString osnEiName;
    QString koef = QStringLiteral("1");
    QString nds = QStringLiteral("0");
    QString kasOtdel = QStringLiteral("1");
    QString sklMesto = QStringLiteral("1");
    QString koment;
    QString proizv;
    std::array<qint64, 3> svId{};
    std::array<QString, 3> svName;
    bool onlyBase = true; // "Только базовая единица"
    QString maxShir;      // "Ширина рулона, мм": the usable width, empty for none
};

// The goods editor's behaviour: load or start an item, its lock, the unit and property
// choices, the barcode, and saving with the checks of the fields.
class GoodsEditor
{
public:
    static constexpr int kNameLimit = 100;

    // `propertyNames` are the names of goods properties 1 to 3.
    GoodsEditor(DataServices &services, Prompter &prompter, std::array<QString, 3> propertyNames);
    ~GoodsEditor();

    // value > 0 loads that item; 0 or less starts a new one in group -value. False when the
    // item is gone (the message is shown).
    bool load(qint64 value);
    GoodsFields &fields() { return m_fields; }
    qint64 goodsId() const { return m_id; }
    qint64 group() const { return m_group; }
    bool isNew() const { return m_id <= 0; }
    bool isReadOnly() const { return m_readOnly; }
    // A goods item open in another window stays read-only: nothing can be saved over it.
    bool canSave() const { return !m_readOnly; }
    bool canOpenPrices() const { return !isNew() || m_priceRight; }
    const std::array<QString, 3> &propertyNames() const { return m_propertyNames; }
    static bool nameTooLong(const QString &name) { return name.size() > kNameLimit; }

    // "Только базовая единица" checked: factor 1 and the main unit follows the base unit.
    void setOnlyBase(bool on);
    bool pickBaseUnit();
    bool pickMainUnit();
    bool pickProperty(int number); // 1 ... 3
    void clearProperty(int number);
    bool createBarcode();
    // True when the prices may be opened; otherwise the message is shown.
    bool checkPrices();

    // True when written; refusals are shown and nothing is written.
    bool save();
    // Releases the item's lock when this editor holds it.

private:
    bool pickUnit(qint64 &id, QString &name); // the units selection list
    DataServices &m_services;
    Prompter &m_prompter;
    RecordEditLock m_lock;
    std::array<QString, 3> m_propertyNames;
    GoodsFields m_fields;
    qint64 m_id = 0;
    qint64 m_group = 0;
    bool m_readOnly = false;
    bool m_priceRight = false;
};

} // namespace vorlan
