#pragma once

#include "platform/QueryRowsModel.h"

#include "data/DataServices.h"
#include "platform/Prompter.h"

#include <QDate>

namespace vorlan {

// The prices of one goods item for one price type, by date: the price dialog's behaviour.
class PriceList
{
public:
    PriceList(DataServices &services, Prompter &prompter);

    void setGoods(qint64 goodsId);
    qint64 goodsId() const { return m_goods; }

    // The price types by name, with their IDs in the same order.
    void loadTypes(int index = 0);
    const QStringList &typeNames() const { return m_typeNames; }
    int typeIndex() const { return m_typeIndex; }
    qint64 typeId() const;
    void setTypeIndex(int index);

    QueryRowsModel &rows() { return m_rows; }
    void loadPrices();
    // The row's price and date go into the two fields.
    void pickRow(int row);

    QString priceText;
    QDate date = QDate::currentDate();

    // "Установить цену": a positive price for the chosen type and date; false when ignored.
    bool setPrice();
    // "Удалить цену": the row's price, without asking.
    bool deletePrice(int row);

private:
    DataServices &m_services;
    Prompter &m_prompter;
    qint64 m_goods = 0;
    QStringList m_typeNames;
    QList<qint64> m_typeIds;
    int m_typeIndex = -1;
    QueryRowsModel m_rows;
};

// The price type dialog's behaviour: a new type or an existing one, its changed mark, saving.
class PriceTypeEditor
{
public:
    PriceTypeEditor(Connection &db, Prompter &prompter)
        : m_db(db)
        , m_prompter(prompter)
    {
    }

    void load(qint64 id); // -1 (or less) for a new type
    qint64 id() const { return m_id; }
    QString name;
    bool ndsInPrice = false;

    void setModified(bool changed) { m_changed = changed; }
    bool isChanged() const { return m_changed || m_id <= 0; }
    QString caption() const;
    bool canSave() const { return isChanged(); }
    // True when written; a type without a name is refused with a message.
    bool save();

private:
    Connection &m_db;
    Prompter &m_prompter;
    qint64 m_id = -1;
    bool m_changed = false;
};

} // namespace vorlan
