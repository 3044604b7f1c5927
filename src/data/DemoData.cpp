/*
 * Fills a database with a demo catalogue in one transaction: units, a goods-group tree, two price
 * types, materials and services with prices on two dates, a warehouse with opening stock,
 * counterparty groups and counterparties with bank accounts, projects, cash desks, a currency,
 * host parameters, users and their default elements. The steps run in the order the IDs are
 * needed, so each row refers only to IDs inserted before it. Rows are written through Inserter,
 * and prices and parameters go through DataServices, so they follow the same rules as the
 * program's own writes.
 */
#include "data/DemoData.h"

#include "data/DataServices.h"

#include <QDate>

namespace vorlan {

namespace {
struct Material
{
    // Looked up in the map built from kGoodsGroups, so the key must appear there.
    const char *group; // key of the goods group
    const char *name;
    const char *unit; // key of the unit
    double retail;
    double wholesale;
    const char *article;
};

// Goods groups: key, name, parent key ("" for the top level).
const struct
{
    // A parent must come earlier in kGoodsGroups than its children, because only groups already
    // inserted have an entry in ancestors. A parent key not yet seen is treated as the top level.
    const char *key, *name, *parent;
} kGoodsGroups[] = {
    {"fab", "Ткани", ""},
    {"fabv", "Ткани для вертикальных жалюзи", "fab"},
    {"fabr", "Ткани для рулонных штор", "fab"},
    {"fit", "Фурнитура", ""},
    {"fitv", "Фурнитура вертикальных жалюзи", "fit"},
    {"fith", "Фурнитура горизонтальных жалюзи", "fit"},
    {"fitr", "Фурнитура рулонных штор", "fit"},
    {"srv", "Услуги", ""},
};

// The order of this table sets the goods codes 1 to 30, the barcodes and each material's opening
// stock.
const Material kMaterials[] = {
    {"fabv", "Ткань Лайн белая 89 мм", "m2", 310, 265, "LN-089-01"},
    {"fabv", "Ткань Лайн бежевая 89 мм", "m2", 310, 265, "LN-089-02"},
    {"fabv", "Ткань Магнолия персик 89 мм", "m2", 365, 310, "MG-089-11"},
    {"fabv", "Ткань Жаккард серебро 89 мм", "m2", 420, 360, "JQ-089-05"},
    {"fabv", "Ткань Блэкаут серая 89 мм", "m2", 520, 445, "BO-089-07"},
    {"fabr", "Ткань рулонная Омега белая", "m2", 590, 505, "OM-200-01"},
    {"fabr", "Ткань рулонная Шантунг песок", "m2", 640, 550, "SH-240-03"},
    {"fabr", "Ткань рулонная Зебра графит", "m2", 880, 760, "ZB-280-09"},
    {"fitv", "Карниз алюминиевый вертикальный", "m", 260, 220, "KV-AL-01"},
    {"fitv", "Бегунок с крючком", "pcs", 9, 7, "BG-01"},
    {"fitv", "Утяжелитель ламели", "pcs", 6, 5, "UT-89"},
    {"fitv", "Цепь соединительная нижняя", "m", 18, 15, "CS-01"},
    {"fitv", "Шнур управления", "m", 14, 11, "SN-02"},
    {"fitv", "Цепь управления", "m", 22, 18, "CU-04"},
    {"fitv", "Кронштейн потолочный", "pcs", 35, 29, "KR-P-01"},
    {"fitv", "Кронштейн стеновой", "pcs", 48, 40, "KR-S-02"},
    {"fitv", "Груз натяжителя", "pcs", 55, 46, "GN-01"},
    {"fith", "Ламель алюминиевая 25 мм белая", "m", 24, 20, "LA-25-01"},
    {"fith", "Ламель алюминиевая 25 мм металлик", "m", 29, 24, "LA-25-05"},
    {"fith", "Верхний профиль горизонтальный", "m", 160, 135, "VP-25"},
    {"fith", "Нижняя планка горизонтальная", "m", 95, 80, "NP-25"},
    {"fith", "Лестница шнуровая", "m", 12, 10, "LS-25"},
    {"fith", "Трость поворотная", "pcs", 40, 33, "TR-01"},
    {"fith", "Заглушка профиля", "pcs", 8, 6, "ZG-25"},
    {"fitr", "Вал рулонный 25 мм", "m", 190, 160, "VR-25"},
    {"fitr", "Механизм цепной 25 мм", "pcs", 420, 355, "MC-25"},
    {"fitr", "Утяжелитель рулонной шторы", "m", 110, 92, "UR-01"},
    {"fitr", "Кронштейн рулонной шторы", "pcs", 60, 50, "KR-R-01"},
    {"fitr", "Лента двусторонняя", "m", 15, 12, "LD-19"},
    {"fitr", "Фиксатор цепи", "pcs", 20, 16, "FC-01"},
};

// Inserted after the materials, so their codes continue from 31. The "Сторнирование" entry is the
// service that ProposedStornoService proposes.
const struct
{
    const char *name;
    const char *unit;
    double retail;
    double wholesale;
} kServices[] = {
    {"Установка вертикальных жалюзи", "pcs", 450, 450},
    {"Установка горизонтальных жалюзи", "pcs", 350, 350},
    {"Установка рулонной шторы", "pcs", 400, 400},
    {"Замер на объекте", "pcs", 300, 300},
    {"Доставка по городу", "pcs", 500, 500},
    {"Сторнирование", "pcs", 0, 0},
};

const struct
{
    // key is used only inside this file, to join materials and services to the inserted unit rows.
    const char *key, *name, *full, *code;
} kUnits[] = {
    {"pcs", "шт", "Штука", "796"},
    {"m", "м", "Метр", "006"},
    {"m2", "м2", "Квадратный метр", "055"},
    {"kg", "кг", "Килограмм", "166"},
};

const struct
{
    const char *name, *full, *inn, *phone, *address;
    // An index from 1 to 3 into the counterparty groups built in createHostDemo.
    int group;
    // A null pointer means the counterparty gets no bank account row.
    const char *bank;
} kCustomers[] = {
    {"Розничный покупатель", "Розничный покупатель", "", "", "", 1, nullptr},
    {"Иванова Мария Петровна", "Иванова Мария Петровна", "", "+7 912 345-67-01",
     "ул. Садовая, 14, кв. 7", 1, nullptr},
    {"Сидоров Алексей Иванович", "Сидоров Алексей Иванович", "", "+7 912 345-67-02",
     "пр. Мира, 3, кв. 41", 1, nullptr},
    {"ООО \"Светлый офис\"", "Общество с ограниченной ответственностью \"Светлый офис\"",
     "6658123456", "+7 343 200-10-10", "ул. Заводская, 21, офис 5", 2, "40702810900000012345"},
    {"ИП Кузнецов П.С.", "Индивидуальный предприниматель Кузнецов Павел Сергеевич", "665800112233",
     "+7 343 211-22-33", "ул. Лесная, 8", 2, "40802810500000054321"},
    {"ООО \"СтройДекор\"", "Общество с ограниченной ответственностью \"СтройДекор\"", "6670456789",
     "+7 343 255-44-11", "ул. Строителей, 40", 3, "40702810300000077777"},
};

// Builds an INSERT with the placeholders :p0, :p1 and so on, one per column, binds each value by
// its QVariant type and returns what execInsert returns. That result is used as the new row's ID.
// values must have at least as many entries as columns.
class Inserter
{
public:
    explicit Inserter(Connection &db)
        : m_db(db)
    {
    }
    qint64 row(const QString &table, const QStringList &columns, const QVariantList &values)
    {
        QStringList params;
        for (int i = 0; i < columns.size(); ++i)
            params << QStringLiteral(":p%1").arg(i);
        Query q = m_db.insertQuery(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant &v = values.at(i);
            // {u("Розничная"), 1} binds text and then an integer. A QString, including a null
            // QString, and any type not listed here are bound as text.
            switch (v.typeId()) {
            case QMetaType::Double:
                q.bindDouble(params.at(i), v.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                q.bindInt(params.at(i), v.toLongLong());
                break;
            case QMetaType::QDateTime:
                q.bindDateTime(params.at(i), v.toDateTime());
                break;
            case QMetaType::QDate:
                q.bindDate(params.at(i), v.toDate());
                break;
            default:
                q.bindText(params.at(i), v.toString());
                break;
            }
        }
        return q.execInsert();
    }

private:
    Connection &m_db;
};

QString u(const char *s)
{
    // The literals in this file are UTF-8 source text.
    return QString::fromUtf8(s);
}
} // namespace

QString demoOrganisationName()
{
    return u("ООО \"Мастерская жалюзи\"");
}

void createHostDemo(Connection &db)
{
    // The whole demo commits together at the end. SetPrice and WriteParam each open their own
    // Transaction while this one is still open.
    Transaction tx(db);
    Inserter ins(db);
    DataServices services(db, kDemoUserId);

    QHash<QString, qint64> unit;
    for (const auto &x : kUnits)
        unit[u(x.key)] = ins.row(QStringLiteral("tOKEI"), {"name", "fulname", "kod"},
                                 {u(x.name), u(x.full), u(x.code)});

    QHash<QString, qint64> group;
    // For "fabv", whose parent "fab" got ID 1, the parents list is [1], so Parent1 is 1 and the
    // rest are 0. ancestors["fabv"] then becomes [1, its own ID]. Only the first four ancestors
    // fit into Parent1 to Parent4.
    QHash<QString, QList<qint64>> ancestors; // from the top level down, the group itself last
    int groupCode = 0;
    for (const auto &g : kGoodsGroups) {
        const QList<qint64> parents = *g.parent ? ancestors.value(u(g.parent)) : QList<qint64>();
        QVariantList values{0, ++groupCode, u(g.name), QString()};
        for (int i = 0; i < 4; ++i)
            values << (i < parents.size() ? parents.at(i) : 0);
        const qint64 id = ins.row(
            QStringLiteral("tGroupTovar"),
            {"typefields", "kod", "name", "koment", "Parent1", "Parent2", "Parent3", "Parent4"},
            values);
        group[u(g.key)] = id;
        ancestors[u(g.key)] = parents + QList<qint64>{id};
    }

    const qint64 retail
        = ins.row(QStringLiteral("tTypeCena"), {"name", "ndsVSumme"}, {u("Розничная"), 1});
    const qint64 wholesale
        = ins.row(QStringLiteral("tTypeCena"), {"name", "ndsVSumme"}, {u("Оптовая"), 1});

    // Prices on two dates: the start of last year's season and a rise at the start of this year.
    const QDate today = QDate::currentDate();
    // Prices are written on two dates: 1 September of last year and 10 January of this year.
    const QDateTime first = QDate(today.year() - 1, 9, 1).startOfDay();
    const QDateTime rise = QDate(today.year(), 1, 10).startOfDay();
    int code = 0;
    // The braced list is evaluated left to right, so ++code runs before MakeBarcode reads code.
    // The first goods item gets code 1 and barcode "2000000010007". The producer is filled only
    // for materials (kind 0). Each price type starts at 92 % of the listed price: 310 becomes
    // 285.2 on the first date and is 310 from the second.
    auto addGoods = [&](qint64 parent, const QString &name, const QString &unitKey,
                        const QString &article, double r, double w, int kind) {
        const qint64 id = ins.row(
            QStringLiteral("tTovar"),
            {"kod", "artikul", "shtrich", "name", "vid_nom", "id_bas_ei", "id_osn_ei", "koef_ei",
             "ndsStavka", "koment", "prorisv", "typefields", "ParentID", "note_work"},
            {++code, article, MakeBarcode(code, 0), name, kind, unit[unitKey], unit[unitKey], 1.0,
             20.0, QString(), kind == 0 ? u("Фабрика Декор") : QString(), 1, parent, QString()});
        services.SetPrice(id, retail, r * 0.92, first);
        services.SetPrice(id, retail, r, rise);
        services.SetPrice(id, wholesale, w * 0.92, first);
        services.SetPrice(id, wholesale, w, rise);
        return id;
    };
    QList<qint64> materials;
    // Keeps the material IDs in table order for the opening stock below; services are left out.
    for (const auto &m : kMaterials)
        materials << addGoods(group[u(m.group)], u(m.name), u(m.unit), u(m.article), m.retail,
                              m.wholesale, 0);
    for (const auto &s : kServices)
        addGoods(group[QStringLiteral("srv")], u(s.name), u(s.unit), QString(), s.retail,
                 s.wholesale, 1);

    const qint64 warehouse
        = ins.row(QStringLiteral("tSklad"), {"name", "kod"}, {u("Основной склад"), 1});
    // Opening stock of the materials.
    for (int i = 0; i < materials.size(); ++i)
        ins.row(QStringLiteral("tRegDvigToROL"), {"id_tovar", "id_sklad", "dt_record", "kolvo"},
                {materials.at(i), warehouse, first, double(50 + 10 * (i % 7))});

    QHash<int, qint64> customerGroup;
    const char *groupNames[] = {"Частные лица", "Организации", "Строительные компании"};
    // The groups are keyed 1 to 3, the values that kCustomers.group uses, and get codes 1 to 3.
    for (int i = 0; i < 3; ++i)
        customerGroup[i + 1] = ins.row(
            QStringLiteral("tGroupKontra"),
            {"typefields", "kod", "name", "koment", "Parent1", "Parent2", "Parent3", "Parent4"},
            {0, i + 1, u(groupNames[i]), QString(), 0, 0, 0, 0});
    qint64 firstCustomer = 0;
    int kontraCode = 0;
    for (const auto &k : kCustomers) {
        const qint64 id
            = ins.row(QStringLiteral("tKontra"),
                      {"kod", "name", "fulName", "INN", "KPP", "adres", "phone", "koment", "id_rs",
                       "typefields", "ParentID"},
                      {++kontraCode, u(k.name), u(k.full), u(k.inn), QString(), u(k.address),
                       u(k.phone), QString(), 0, 1, customerGroup[k.group]});
        // The first counterparty inserted becomes the default for element 7 below.
        if (!firstCustomer)
            firstCustomer = id;
        // The account row needs the counterparty's ID, so it is inserted after the counterparty,
        // which is then updated to point at the account.
        if (k.bank) {
            const qint64 rs = ins.row(QStringLiteral("tBankRS"), {"name", "id_ka", "bank", "bik"},
                                      {u(k.bank), id, u("ПАО \"Уральский банк\""), u("046577001")});
            db.query(QStringLiteral("UPDATE tKontra SET id_rs=:pRS WHERE ID=:pID;"))
                .bindInt(QStringLiteral(":pRS"), rs)
                .bindInt(QStringLiteral(":pID"), id)
                .exec();
        }
    }

    // The first project becomes the default for element 8.
    const qint64 project = ins.row(QStringLiteral("tProect"), {"name", "koment"},
                                   {u("Основная деятельность"), QString()});
    ins.row(QStringLiteral("tProect"), {"name", "koment"},
            {u("Объекты застройщиков"), u("Оптовые заказы")});
    ins.row(QStringLiteral("tKassa"), {"name"}, {u("Касса магазина")});
    ins.row(QStringLiteral("tKassa"), {"name"}, {u("Касса цеха")});

    // The same value 643 is also written below as parameter 40.
    ins.row(QStringLiteral("tValuta"),
            {"Kod", "wNameKurc", "wSokrKopName", "wRod", "wIP", "wRP", "wMC", "wKopIP", "wKopRP",
             "wKopMC"},
            {643, u("руб"), u("коп"), 1, u("рубль"), u("рубля"), u("рублей"), u("копейка"),
             u("копейки"), u("копеек")});

    // Codes 40, 41 and 42 are Int codes in paramColumn and are stored in snachInt; the others are
    // stored as text. Writing 0 to code 42 makes NextDocNumber number orders without restarting
    // each year.
    services.WriteParam(12, demoOrganisationName());
    services.WriteParam(17, u("г. Екатеринбург, ул. Мастеровая, 12"));
    services.WriteParam(26, u("Цвет"));
    services.WriteParam(27, u("Ширина ламели"));
    services.WriteParam(28, u("Коллекция"));
    services.WriteParam(36, u("Управление"));
    services.WriteParam(37, u("Крепление"));
    services.WriteParam(40, 643);
    services.WriteParam(41, 0);
    services.WriteParam(42, 0);

    // Only the first user gets default elements.
    const qint64 user
        = ins.row(QStringLiteral("tUser"), {"name", "UserLevel"}, {u("Администратор"), 1});
    ins.row(QStringLiteral("tUser"), {"name", "UserLevel"}, {u("Менеджер"), 2});
    const struct
    {
        int element;
        qint64 id;
    } defaults[] = {
        {2, warehouse}, {6, retail}, {7, firstCustomer},
        {8, project},   {9, 1}, // 1: the user may set prices from the goods editor
    };
    for (const auto &d : defaults)
        ins.row(QStringLiteral("tDefOptions"), {"Id_user", "Kod_Element", "Id_def_Element"},
                {user, d.element, d.id});
    // Commits every row above, the prices and parameters written through DataServices included.
    tx.commit();
}

} // namespace vorlan
