/*
 * Fills the database with a sample catalogue in one transaction: product properties, a bracket
 * lookup table, two extra conditions with their values and variables, four products with
 * composition rows and condition links, and a few restrictions. DemoWriter runs each insert with
 * positional :pN parameters and finds IDs by name. IDs returned by earlier inserts are kept in
 * hashes and used in later rows, so the order of the steps matters. The goods and the unit "шт"
 * are looked up by name and must already exist. Otherwise idByName throws and the commit at the
 * end is never reached.
 */
#include "products/ProductDemo.h"
#include "products/Restrictions.h"

#include <QHash>

#include <optional>

namespace vorlan {

namespace {
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A composition row: the material by name, its letter, its quantity formula, its rounding.
struct DemoRow
{
    // A null letter binds NULL bukva, and a rounding without a value binds NULL tochnost.
    const char *goods;
    const char *letter;
    const char *formula;
    std::optional<int> rounding;
};

struct DemoProduct
{
    const char *name;
    int typeG;
    const char *comment;
    const char *price;
    int roundPrice;
    const char *conditionLeft;
    int conditionSign;
    const char *conditionRight;
    const char *conditionPrice;
    std::vector<DemoRow> rows;
    // Only the first condition is linked with show_one 1, and the rest get 0.
    std::vector<const char *> conditions; // the first is the main one
};

// Both vertical products share this composition, and only the fabric differs. The letters t, k and
// n name rows whose quantities later formulas reuse, together with the condition variables kc, kn
// and nk. For example, a=1200 and b=1500 give 1200*1500/1000000*1.1 = 1.98 of fabric.
std::vector<DemoRow> verticalRows(const char *fabric)
{
    return {
        {fabric, "t", "a*b/1000000*1.1", -2},
        {"Карниз алюминиевый вертикальный", "k", "a/1000", -2},
        {"Бегунок с крючком", "n", "a/80", 0},
        {"Утяжелитель ламели", nullptr, "n", 0},
        {"Цепь соединительная нижняя", nullptr, "k*2", -2},
        {"Цепь управления", nullptr, "kc*b/1000*1.5", -2},
        {"Шнур управления", nullptr, "kn*b/1000*2", -2},
        {"Кронштейн потолочный", nullptr, "nk", 0},
    };
}

class DemoWriter
{
public:
    explicit DemoWriter(Connection &db)
        : m_db(db)
    {
    }

    // Takes the lowest ID among the rows with that name. A missing name throws DbError, which ends
    // createProductDemo before its commit.
    qint64 idByName(const QString &table, const QString &name)
    {
        Query q = m_db.query(QStringLiteral("SELECT ID FROM ") + table
                             + QStringLiteral(" WHERE name=:pName ORDER BY ID;"));
        q.bindText(QStringLiteral(":pName"), name);
        q.exec();
        if (!q.next())
            throw DbError(QStringLiteral("Нет элемента демонстрационной базы: ") + name);
        return q.toInt(0);
    }
    // Binds the values as :p0, :p1, ... by their types (a typed null binds NULL).
    qint64 insert(const QString &sql, const QVariantList &values)
    {
        SqlParams params;
        // The value at index i binds to :pi, so the first value goes to :p0.
        for (int i = 0; i < values.size(); ++i)
            params.append({QStringLiteral(":p%1").arg(i), values.at(i)});
        return m_db.insertQuery(sql).bindAll(params).execInsert();
    }

private:
    Connection &m_db;
};
} // namespace

void createProductDemo(Connection &db)
{
    Transaction tx(db);
    DemoWriter w(db);

    // Product properties: 1 is the control, 2 the mounting.
    QHash<QString, qint64> property;
    // The property IDs are kept by name and later go into each product's id_sv1 and id_sv2.
    for (const auto &[name, number] :
         {std::pair{"Цепочка", 1}, {"Шнур", 1}, {"Потолок", 2}, {"Стена", 2}}) {
        property[u(name)] = w.insert(QStringLiteral("INSERT INTO t_PIn1GaluziSv (name, num_sv) "
                                                    "VALUES (:p0, :p1);"),
                                     {u(name), number});
    }

    // A lookup table: brackets by width (the smallest right bound not below the width).
    const qint64 brackets = w.insert(QStringLiteral("INSERT INTO t_PIn1DUTabName (NameTab) "
                                                    "VALUES (:p0);"),
                                     {u("Кронштейны по ширине")});
    // Each pair is a right bound and its result. A width of 1300, for example, falls to the bound
    // 1600 and gives 3 brackets.
    for (const auto &[bound, count] :
         {std::pair{1000.0, 2.0}, {1600.0, 3.0}, {2400.0, 4.0}, {3200.0, 5.0}, {4000.0, 6.0}}) {
        w.insert(QStringLiteral("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) "
                                "VALUES (:p0, :p1, :p2);"),
                 {brackets, bound, count});
    }

    // Extra conditions: their values and the variables each value defines.
    struct Var
    {
        const char *name, *formula;
        int table;
        int sign;
    };
    struct Value
    {
        const char *name;
        std::vector<Var> vars;
    };
    struct Condition
    {
        const char *name;
        std::vector<Value> values;
    };
    // A table flag of 1 makes the variable search the bracket table, whose ID is used, and 0
    // stores no table. The sign is stored as uslovie.
    const Condition conditions[] = {
        {"Тип управления",
         {{"Цепочка", {{"kc", "1", 0, 0}, {"kn", "0", 0, 0}, {"nk", "a", 1, 1}}},
          {"Шнур", {{"kc", "0", 0, 0}, {"kn", "1", 0, 0}, {"nk", "a", 1, 1}}}}},
        {"Сторона управления", {{"Слева", {{"sd", "1", 0, 0}}}, {"Справа", {{"sd", "2", 0, 0}}}}},
    };
    QHash<QString, qint64> condition;
    for (const Condition &c : conditions) {
        const qint64 id = w.insert(
            QStringLiteral("INSERT INTO t_PIn1DUName (NameDu) VALUES (:p0);"), {u(c.name)});
        // Condition IDs are kept by name for the product links below.
        condition[u(c.name)] = id;
        for (const Value &v : c.values) {
            const qint64 value = w.insert(QStringLiteral("INSERT INTO t_PIn1DUZnach (id_DU, "
                                                         "NameZnachDU) VALUES (:p0, :p1);"),
                                          {id, u(v.name)});
            for (const Var &var : v.vars) {
                w.insert(
                    QStringLiteral("INSERT INTO t_PIn1DUVar (id_du_znach, NameVarDU, formula, "
                                   "id_tab_search, uslovie) VALUES (:p0, :p1, :p2, :p3, :p4);"),
                    {value, u(var.name), u(var.formula), var.table ? brackets : 0, var.sign});
            }
        }
    }

    // The fields follow DemoProduct: name, typeG, comment, price formula, price rounding, then the
    // price condition's left side, sign, right side and price formula, the rows and the linked
    // conditions.
    const DemoProduct products[] = {
        {"Вертикальные жалюзи Лайн белые",
         0,
         "Ткань 89 мм, карниз алюминиевый",
         "0",
         0,
         "s",
         0,
         "1000000",
         "w*1.15",
         verticalRows("Ткань Лайн белая 89 мм"),
         {"Тип управления", "Сторона управления"}},
        {"Вертикальные жалюзи Блэкаут серые",
         0,
         "Затемняющая ткань 89 мм",
         "a*b/1000000*1650",
         1,
         "w",
         0,
         "1200",
         "1200",
         verticalRows("Ткань Блэкаут серая 89 мм"),
         {"Тип управления", "Сторона управления"}},
        {"Горизонтальные жалюзи алюминиевые 25 мм",
         1,
         "Ламель 25 мм белая",
         "a*b/1000000*1450",
         1,
         "w",
         0,
         "1000",
         "1000",
         {{"Ламель алюминиевая 25 мм белая", "l", "b/21*a/1000", -2},
          {"Верхний профиль горизонтальный", "k", "a/1000", -2},
          {"Нижняя планка горизонтальная", nullptr, "k", -2},
          {"Лестница шнуровая", nullptr, "[a>1200|3|2]*(b/1000*2+0.3)", -2},
          {"Трость поворотная", nullptr, "1", std::nullopt},
          {"Заглушка профиля", nullptr, "4", std::nullopt}},
         {"Сторона управления"}},
        {"Рулонная штора Омега белая",
         1,
         "Цепной механизм 25 мм",
         "0",
         0,
         "",
         0,
         "",
         "",
         {{"Ткань рулонная Омега белая", "t", "(a+50)*(b+300)/1000000", -2},
          {"Вал рулонный 25 мм", "k", "a/1000", -2},
          {"Утяжелитель рулонной шторы", nullptr, "k", -2},
          {"Механизм цепной 25 мм", nullptr, "1", std::nullopt},
          {"Цепь управления", nullptr, "b/1000*1.5", -2},
          {"Кронштейн рулонной шторы", nullptr, "[a>1500|3|2]", 0},
          {"Лента двусторонняя", nullptr, "k", -2},
          {"Фиксатор цепи", nullptr, "1", std::nullopt}},
         {"Сторона управления"}},
    };

    // The unit must already exist, because idByName throws when it is missing.
    const qint64 unit = w.idByName(QStringLiteral("tOKEI"), u("шт"));
    Query maxCode = db.query(QStringLiteral("SELECT MAX(Kod) FROM t_PIn1Product;"));
    maxCode.exec();
    // Codes continue from the current largest Kod. A largest code of 57, for example, gives the
    // four products 58 to 61.
    qint64 code = maxCode.next() ? maxCode.toInt(0) : 0;
    maxCode.finish();
    for (const DemoProduct &p : products) {
        // Products with typeG 0 get the chain property and the others get the cord property. The
        // mounting is always the ceiling.
        const QString control = p.typeG == 0 ? u("Цепочка") : u("Шнур");
        // The order of the values must match :p0 to :p14. The condition's left side, right side
        // and price go to u1_z1, u1_z2 and u1_cena, and its sign goes to u1_usl.
        const qint64 id = w.insert(
            QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name, koment, typeG, id_sv1, id_sv2, "
                           "name_sv1, name_sv2, fCena, roundCena, id_edIzm, u1_z1, u1_z2, "
                           "u1_cena, u1_usl) VALUES (:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, "
                           ":p9, :p10, :p11, :p12, :p13, :p14);"),
            {++code, u(p.name), u(p.comment), p.typeG, property[control], property[u("Потолок")],
             control, u("Потолок"), u(p.price), p.roundPrice, unit, u(p.conditionLeft),
             u(p.conditionRight), u(p.conditionPrice), p.conditionSign});
        // Row numbers start at 1 for each product.
        int numPP = 0;
        for (const DemoRow &r : p.rows) {
            w.insert(QStringLiteral("INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, "
                                    "bukva, kolvoSTR, tochnost) VALUES (:p0, :p1, :p2, :p3, :p4, "
                                    ":p5);"),
                     {id, ++numPP, w.idByName(QStringLiteral("tTovar"), u(r.goods)),
                      r.letter ? QVariant(u(r.letter)) : QVariant(QMetaType::fromType<QString>()),
                      u(r.formula),
                      r.rounding ? QVariant(*r.rounding) : QVariant(QMetaType::fromType<int>())});
        }
        // The first condition in each product's list is marked with show_one 1.
        bool first = true;
        for (const char *c : p.conditions) {
            w.insert(QStringLiteral("INSERT INTO t_PIn1DUSpr (id_product, id_du, show_one) VALUES "
                                    "(:p0, :p1, :p2);"),
                     {id, condition[u(c)], first ? 1 : 0});
            first = false;
        }
    }

    // Restrictions: the roller blind's sizes and the piece it cuts from a roll narrower than
    // its widest blind, a condition value with a bound of its own, and two values that do not
    // go together.
    Restrictions restrictions(db);
    // The blind may be 400 to 2400 wide and 300 to 3000 high, with an area of at most 6.
    ProductRestrictions roller;
    roller.bounds.minA = 400;
    roller.bounds.maxA = 2400;
    roller.bounds.minB = 300;
    roller.bounds.maxB = 3000;
    roller.bounds.maxS = 6;
    roller.pieceWidthFormula = QStringLiteral("a+50");
    restrictions.saveProduct(w.idByName(QStringLiteral("t_PIn1Product"), u("Рулонная штора Омега "
                                                                           "белая")),
                             roller);
    // The roll is 1800 wide, while the piece is a+50. A blind of 1750 uses the whole roll width,
    // and anything wider exceeds it.
    restrictions.saveGoodsMaxWidth(
        w.idByName(QStringLiteral("tTovar"), u("Ткань рулонная Омега белая")), 1800);
    // Unlike idByName, this returns 0 instead of throwing when no value has that name.
    const auto valueId = [&](const char *name) {
        Query q = db.query(
            QStringLiteral("SELECT ID FROM t_PIn1DUZnach WHERE NameZnachDU=:pN ORDER BY ID;"));
        q.bindText(QStringLiteral(":pN"), u(name));
        q.exec();
        const qint64 id = q.next() ? q.toInt(0) : 0;
        q.finish();
        return id;
    };
    SizeBounds cord;
    cord.maxA = 2000; // a cord does not turn a wider blind
    restrictions.saveValue(valueId("Шнур"), cord);
    // The value "Шнур" is marked as not going together with the value "Справа".
    restrictions.setExcluded(valueId("Шнур"), valueId("Справа"), true);
    // The commit is reached only when every insert and lookup above succeeded.
    tx.commit();
}

} // namespace vorlan
