/*
 * Builds catalogue test rows straight into the test database and gives each test a scripted
 * prompter for dialogs to answer from. ProductFixture forces '.' as the decimal separator for
 * every test and undoes that on teardown, so parsed and shown numbers do not depend on the
 * machine. Each helper binds its values, runs one INSERT and returns the new row's id. The next
 * helper takes that id as its foreign key: unit, then product, then row; or condition, then value,
 * then variable. CatalogueRowsFixture adds a unit and two goods once the base setup has not
 * skipped the test.
 */
#pragma once

#include "support/TestDatabase.h"

#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include <optional>

namespace vorlan::test {

// A database with the few rows the catalogue tests build on, and a scripted prompter.
class ProductFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // This is forced after the base setup. TearDown undoes it with a default QChar before the
        // base teardown, in the reverse order.
        NumberFormat::forceDecimalSeparator(QChar('.'));
    }
    void TearDown() override
    {
        NumberFormat::forceDecimalSeparator(QChar());
        DbTest::TearDown();
    }

    // Runs raw SQL without bindings and returns the inserted row's id. link builds its SQL with
    // arg() because all its values are integers.
    qint64 insert(const QString &sql) { return db().insertQuery(sql).execInsert(); }
    // Reads the single value a query returns, such as a COUNT(*), as a 64-bit integer.
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    qint64 unit(const QString &name)
    {
        // One name fills both name columns, and the kod column is always '1'.
        Query q
            = db().insertQuery("INSERT INTO tOKEI (name, fulname, kod) VALUES (:pN, :pN, '1');");
        q.bindText(":pN", name);
        return q.execInsert();
    }
    qint64 goods(const QString &name)
    {
        Query q = db().insertQuery("INSERT INTO tTovar (kod, name) VALUES (:pKod, :pN);");
        // Each goods row gets the next code of this fixture (1, 2, 3...), so codes stay distinct
        // within one test.
        q.bindInt(":pKod", ++m_goodsCode).bindText(":pN", name);
        return q.execInsert();
    }
    qint64 product(const QString &name, qint64 unitId, int code, int typeG = 0)
    {
        // Every product gets the same koment, fCena, roundCena and u1_ values, so products differ
        // only in name, code, typeG and unit.
        Query q = db().insertQuery(
            "INSERT INTO t_PIn1Product (Kod, Name, koment, typeG, id_edIzm, fCena, roundCena, "
            "u1_z1, u1_z2, u1_cena, u1_usl) VALUES (:pKod, :pN, :pK, :pT, :pU, 'a*2', -1, "
            "'a', '1000', 'w*1.1', 1);");
        q.bindInt(":pKod", code).bindText(":pN", name).bindText(":pK", "комментарий");
        q.bindInt(":pT", typeG).bindInt(":pU", unitId);
        return q.execInsert();
    }
    qint64 row(qint64 productId, int numPP, qint64 goodsId, const QString &letter,
               const QString &formula, std::optional<int> rounding = std::nullopt)
    {
        Query q = db().insertQuery(
            "INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, bukva, kolvoSTR, tochnost) "
            "VALUES (:pP, :pNum, :pG, :pB, :pF, :pT);");
        q.bindInt(":pP", productId).bindInt(":pNum", numPP).bindInt(":pG", goodsId);
        // A null letter is stored as SQL NULL, while any non-null string is bound as text.
        if (letter.isNull())
            q.bindNull(":pB", vorlan::ParamType::Text);
        else
            q.bindText(":pB", letter);
        q.bindText(":pF", formula);
        // Without a rounding, the tochnost column gets a typed NULL instead of a number.
        if (rounding)
            q.bindInt(":pT", *rounding);
        else
            q.bindNull(":pT", vorlan::ParamType::Integer);
        return q.execInsert();
    }
    qint64 condition(const QString &name)
    {
        Query q = db().insertQuery("INSERT INTO t_PIn1DUName (NameDu) VALUES (:pN);");
        q.bindText(":pN", name);
        return q.execInsert();
    }
    qint64 value(qint64 conditionId, const QString &name)
    {
        Query q
            = db().insertQuery("INSERT INTO t_PIn1DUZnach (id_DU, NameZnachDU) VALUES (:pD, :pN);");
        q.bindInt(":pD", conditionId).bindText(":pN", name);
        return q.execInsert();
    }
    // tab and sign default to 0, which is the id_tab_search the windows test reads back before any
    // table is saved.
    qint64 variable(qint64 valueId, const QString &name, const QString &formula, int tab = 0,
                    int sign = 0)
    {
        Query q = db().insertQuery("INSERT INTO t_PIn1DUVar (id_du_znach, NameVarDU, formula, "
                                   "id_tab_search, uslovie) VALUES (:pV, :pN, :pF, :pT, :pU);");
        q.bindInt(":pV", valueId).bindText(":pN", name).bindText(":pF", formula);
        q.bindInt(":pT", tab).bindInt(":pU", sign);
        return q.execInsert();
    }
    qint64 link(qint64 productId, qint64 conditionId, int showOne)
    {
        return insert(QStringLiteral("INSERT INTO t_PIn1DUSpr (id_product, id_du, show_one) "
                                     "VALUES (%1, %2, %3);")
                          .arg(productId)
                          .arg(conditionId)
                          .arg(showOne));
    }

    // Tests queue answers on it before the action that asks, and then read back the messages it
    // showed.
    ScriptedPrompter prompter;
    // Holds the last goods code handed out; it starts at 0, so the first goods gets code 1.
    int m_goodsCode = 0;
};

// The fixture with a unit and two goods that products are made of.
class CatalogueRowsFixture : public ProductFixture
{
protected:
    void SetUp() override
    {
        ProductFixture::SetUp();
        // If the base setup skipped the test, no rows are inserted.
        if (IsSkipped())
            return;
        m_unit = unit("шт");
        m_fabric = goods("Ткань");
        m_rail = goods("Карниз");
    }

    // These ids are filled by SetUp and stay 0 in a skipped test.
    qint64 m_unit = 0, m_fabric = 0, m_rail = 0;
};

} // namespace vorlan::test
