/*
 * Builds on OrderFixture to give order tests a stored order plus the catalogue it needs: a unit,
 * two products, two goods priced for m_typeCena, and one order saved with no discount. The other
 * methods insert single rows into the product, goods, material, scheme, composition, condition and
 * line tables, and read lines and material rows back. Codes for products and goods come from the
 * shared counter m_code. Every helper that writes a line or material row binds m_order, so it
 * needs SetUp to have run and not been skipped.
 */
#pragma once

#include "OrderFixture.h"

#include <memory>

namespace vorlan::test {

// An order saved once, with products, goods in a unit and prices for the order's price type.
class LineFixture : public OrderFixture
{
protected:
    void SetUp() override
    {
        // The parent's setup runs first because everything below goes through its database and
        // services.
        OrderFixture::SetUp();
        // When the parent skipped the test, nothing is inserted and the ids stay 0.
        if (IsSkipped())
            return;
        // The unit must exist before goods() is called, because each goods row binds m_unit as its
        // base unit.
        m_unit = named("tOKEI", QStringLiteral("м"));
        m_roller = product(QStringLiteral("Рулонная штора"));
        m_vertical = product(QStringLiteral("Вертикальные жалюзи"));
        // Products and goods draw on the same counter, so the codes run 101 and 102 for the
        // products, then 103 and 104 for these goods.
        m_fabric = goods(QStringLiteral("Ткань Лён"), 250);
        m_tube = goods(QStringLiteral("Труба 25"), 80);
        // skidka is set to 0 so that the order's total equals the sum of its lines.
        StoredOrder o;
        o.skidka = 0;
        m_order = storedOrder(o);
    }

    qint64 product(const QString &name)
    {
        // The code is taken with ++m_code before binding, so the first call gets 101, not 100.
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name) VALUES (:pK, :pN);"));
        q.bindInt(QStringLiteral(":pK"), ++m_code).bindText(QStringLiteral(":pN"), name);
        return q.execInsert();
    }
    qint64 goods(const QString &name, double price)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO tTovar (kod, name, id_bas_ei) VALUES (:pK, :pN, :pU);"));
        q.bindInt(QStringLiteral(":pK"), ++m_code)
            .bindText(QStringLiteral(":pN"), name)
            .bindInt(QStringLiteral(":pU"), m_unit);
        const qint64 id = q.execInsert();
        // The price takes effect at the start of 2026, so it already holds for any order dated
        // later that year.
        services().SetPrice(id, m_typeCena, price, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        return id;
    }
    // A material row as the calculation (type 0), a scheme (1) or a hand (2) leaves it.
    qint64 materialRow(qint64 line, qint64 goodsId, double kolvo, double cena, int type)
    {
        // summa is bound as kolvo × cena without rounding, for example 2.5 × 80 = 200.
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTmat (id_doc, id_poduct_str, id_tovar, kolvo, cena, summa, "
            "type_calc) VALUES (:pD, :pL, :pT, :pK, :pC, :pS, :pType);"));
        q.bindInt(QStringLiteral(":pD"), m_order)
            .bindInt(QStringLiteral(":pL"), line)
            .bindInt(QStringLiteral(":pT"), goodsId)
            .bindDouble(QStringLiteral(":pK"), kolvo)
            .bindDouble(QStringLiteral(":pC"), cena)
            .bindDouble(QStringLiteral(":pS"), kolvo * cena)
            .bindInt(QStringLiteral(":pType"), type);
        return q.execInsert();
    }
    // The scheme's kod is fixed at 7 and type_mf at 0, so a second call adds another scheme with
    // the same code.
    qint64 catalogueScheme()
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1_MF (kod, name, type_mf) VALUES (7, :pN, 0);"));
        q.bindText(QStringLiteral(":pN"), QStringLiteral("Две ткани"));
        const qint64 id = q.execInsert();
        // The segment row's id is not needed, so a plain query is used; the row puts m_fabric into
        // lamella 1, segment 1, with count_delta 10 and id_mat_pls 0.
        Query s = db().query(QStringLiteral(
            "INSERT INTO t_PIn1_MF_Tab (id_MF, type_seg, num_Lam, num_Seg, count_delta, "
            "id_mat_lam, id_mat_pls) VALUES (:pS, 0, 1, 1, 10, :pF, 0);"));
        s.bindInt(QStringLiteral(":pS"), id).bindInt(QStringLiteral(":pF"), m_fabric);
        s.exec();
        return id;
    }
    // A composition row of a product; bukva and tochnost NULL when not given.
    void compositionRow(qint64 productId, int numPP, qint64 goodsId, const QString &kolvo,
                        const QVariant &bukva = QVariant(), const QVariant &tochnost = QVariant())
    {
        Query q = db().query(QStringLiteral(
            "INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, kolvoSTR, bukva, "
            "tochnost) VALUES (:pP, :pN, :pG, :pK, :pB, :pT);"));
        q.bindInt(QStringLiteral(":pP"), productId)
            .bindInt(QStringLiteral(":pN"), numPP)
            .bindInt(QStringLiteral(":pG"), goodsId)
            .bindText(QStringLiteral(":pK"), kolvo)
            .bind(QStringLiteral(":pB"), vorlan::ParamType::Text, bukva)
            .bind(QStringLiteral(":pT"), vorlan::ParamType::Integer, tochnost);
        q.exec();
    }

public:
    // Each field maps onto one product column in priceRules, in order: fCena, roundCena, u1_z1,
    // u1_usl, u1_z2, u1_cena.
    struct PriceRules
    {
        QString fCena;
        int roundCena = -2;
        QString z1;
        int usl = 0;
        QString z2;
        QString cena;
    };

protected:
    // All six columns are written at once, so any field left at its default overwrites the stored
    // value with empty text, -2 or 0.
    void priceRules(qint64 productId, const PriceRules &r)
    {
        Query q = db().query(QStringLiteral(
            "UPDATE t_PIn1Product SET fCena=:pF, roundCena=:pR, u1_z1=:pZ1, u1_usl=:pU, "
            "u1_z2=:pZ2, u1_cena=:pC WHERE ID=:pID;"));
        q.bindText(QStringLiteral(":pF"), r.fCena)
            .bindInt(QStringLiteral(":pR"), r.roundCena)
            .bindText(QStringLiteral(":pZ1"), r.z1)
            .bindInt(QStringLiteral(":pU"), r.usl)
            .bindText(QStringLiteral(":pZ2"), r.z2)
            .bindText(QStringLiteral(":pC"), r.cena)
            .bindInt(QStringLiteral(":pID"), productId);
        q.exec();
    }
    // A line of the fixture's order with its product and dimensions.
    // The extra conditions of a product as the product editor makes them: a condition given to
    // the product (the main one when showOne), a value of a condition, a variable of a value
    // (with the lookup table it searches and its comparison), and a value chosen on a line.
    qint64 productCondition(qint64 productId, const QString &name, int showOne)
    {
        // The condition's name row is inserted first to get its id; that id is then linked to the
        // product with show_one, and the condition id is returned rather than the link's id.
        Query q
            = db().insertQuery(QStringLiteral("INSERT INTO t_PIn1DUName (NameDu) VALUES (:pN);"));
        q.bindText(QStringLiteral(":pN"), name);
        const qint64 c = q.execInsert();
        Query given = db().query(QStringLiteral(
            "INSERT INTO t_PIn1DUSpr (id_product, id_du, show_one) VALUES (:pP, :pC, :pS);"));
        given.bindInt(QStringLiteral(":pP"), productId)
            .bindInt(QStringLiteral(":pC"), c)
            .bindInt(QStringLiteral(":pS"), showOne);
        given.exec();
        return c;
    }
    // The returned value id is what valueVariable and chooseValue expect.
    qint64 conditionValue(qint64 conditionId, const QString &name)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1DUZnach (id_DU, NameZnachDU) VALUES (:pC, :pN);"));
        q.bindInt(QStringLiteral(":pC"), conditionId).bindText(QStringLiteral(":pN"), name);
        return q.execInsert();
    }
    void valueVariable(qint64 valueId, const QString &name, const QString &formula,
                       qint64 table = 0, int compare = 0)
    {
        // When table and compare are not given, they are written as 0, not NULL.
        Query q = db().query(QStringLiteral("INSERT INTO t_PIn1DUVar (id_du_znach, NameVarDU, "
                                            "formula, id_tab_search, uslovie) VALUES "
                                            "(:pV, :pN, :pF, :pT, :pU);"));
        q.bindInt(QStringLiteral(":pV"), valueId)
            .bindText(QStringLiteral(":pN"), name)
            .bindText(QStringLiteral(":pF"), formula)
            .bindInt(QStringLiteral(":pT"), table)
            .bindInt(QStringLiteral(":pU"), compare);
        q.exec();
    }
    void chooseValue(qint64 lineId, qint64 valueId)
    {
        // Each call adds another choice row, and earlier choices for the line are kept.
        Query q = db().query(QStringLiteral(
            "INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (:pL, :pV);"));
        q.bindInt(QStringLiteral(":pL"), lineId).bindInt(QStringLiteral(":pV"), valueId);
        q.exec();
    }

    qint64 productLine(qint64 productId, double a, double b, double kolvo)
    {
        // A new line starts with price, sum, fl_auto and id_schema all 0, so nothing is priced
        // until a calculation or a test sets it.
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, kolvo, cena, "
            "summa, fl_auto, id_schema) VALUES (:pD, :pP, :pA, :pB, :pK, 0, 0, 0, 0);"));
        q.bindInt(QStringLiteral(":pD"), m_order)
            .bindInt(QStringLiteral(":pP"), productId)
            .bindDouble(QStringLiteral(":pA"), a)
            .bindDouble(QStringLiteral(":pB"), b)
            .bindDouble(QStringLiteral(":pK"), kolvo);
        return q.execInsert();
    }
    // The material rows of a line: goods, quantity, price, sum and kind, by goods then kind.
    QList<QVariantList> materialRows(qint64 lineId)
    {
        // Rows come back in insertion order by ID, and the values in each row follow the order of
        // the SELECT columns.
        Query q = db().query(QStringLiteral(
            "SELECT id_tovar, kolvo, cena, summa, type_calc FROM t_PIn1GzZakTmat WHERE "
            "id_poduct_str=:pL ORDER BY ID;"));
        q.bindInt(QStringLiteral(":pL"), lineId);
        q.exec();
        QList<QVariantList> rows;
        while (q.next())
            rows.append({q.toInt(0), q.toDouble(1), q.toDouble(2), q.toDouble(3), q.toInt(4)});
        return rows;
    }

    // Each call opens a separate editor on the fixture's order, sharing the fixture's prompter and
    // settings; the caller owns it.
    std::unique_ptr<OrderEditor> open()
    {
        auto doc = std::make_unique<OrderEditor>(services(), m_prompter, m_settings);
        doc->load(m_order);
        return doc;
    }
    QVariant lineField(qint64 line, const char *column)
    {
        // The column name is pasted into the SQL text as it stands, so callers must pass a literal
        // column of t_PIn1GzZakTpro.
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzZakTpro WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(line));
    }

    // All ids stay 0 until SetUp fills them, and the code counter starts at 100.
    qint64 m_unit = 0, m_roller = 0, m_vertical = 0, m_fabric = 0, m_tube = 0, m_order = 0;
    int m_code = 100;
};

} // namespace vorlan::test
