/*
 * Checks that goods and counterparties referenced by the module's orders, product compositions and
 * schemes are reported and kept from deletion. The fixture makes one goods group with two items,
 * and helper methods build orders, order lines, material rows and schemes that point at them.
 * CatalogueUses(db()).of(kind, id) gathers the references and CatalogueUses::refusal turns them
 * into the message text. The browser tests check that delElement shows that message and leaves the
 * row, its prices or accounts in place, then deletes once the references are gone.
 */
#include "CatalogueFixture.h"

#include "catalogues/CatalogueBrowser.h"
#include "data/CatalogueUses.h"

#include <functional>

using namespace vorlan;
using namespace vorlan::test;

namespace {

// Goods and counterparties used by the module's own data: orders, compositions, schemes.
class CatalogueUsesTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        // When the base setup marks the test skipped, the inserts below are not run.
        CatalogueTest::SetUp();
        if (IsSkipped())
            return;
        group = addGroup(QStringLiteral("tGroupTovar"), 1, QStringLiteral("Материалы"));
        // other sits in the same group so that each case can show that rows pointing at a
        // different item are not counted.
        goods = addGoods(QStringLiteral("Ламель"), group, 1);
        other = addGoods(QStringLiteral("Другой"), group, 2);
    }
    // Every order gets numdoc 1, so orders differ only by ID; the default kontra 0 gives an order
    // with no counterparty.
    qint64 order(qint64 kontra = 0)
    {
        return insert(QStringLiteral("INSERT INTO t_PIn1GzDocZakaz (numdoc, id_kontra) VALUES "
                                     "(1, %1);")
                          .arg(kontra));
    }
    qint64 line(qint64 doc, qint64 product = 0, qint64 installation = 0)
    {
        return insert(QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, "
                                     "id_ustanovka) VALUES (%1, %2, %3);")
                          .arg(doc)
                          .arg(product)
                          .arg(installation));
    }
    // Each material row gets a new order line of its own in the same order, linked through
    // id_poduct_str.
    void material(qint64 doc, qint64 tovar)
    {
        exec(QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, id_poduct_str, id_tovar) "
                            "VALUES (%1, %2, %3);")
                 .arg(doc)
                 .arg(line(doc))
                 .arg(tovar));
    }
    // owner is written to type_mf: the tests pass 0 for a catalogue scheme and an order's ID for
    // that order's copy of a scheme. fabric fills id_mat_lam and plate fills id_mat_pls, with
    // plate defaulting to 0.
    qint64 scheme(qint64 owner, qint64 fabric, qint64 plate = 0)
    {
        const qint64 id = insert(
            QStringLiteral("INSERT INTO t_PIn1_MF (kod, name, type_mf) VALUES (1, 'С', %1);")
                .arg(owner));
        exec(QStringLiteral("INSERT INTO t_PIn1_MF_Tab (id_MF, id_mat_lam, id_mat_pls) VALUES "
                            "(%1, %2, %3);")
                 .arg(id)
                 .arg(fabric)
                 .arg(plate));
        return id;
    }
    // Runs a fresh CatalogueUses on the same database, so every row inserted so far is seen.
    QString refusal(int kind, qint64 id)
    {
        return CatalogueUses::refusal(kind, CatalogueUses(db()).of(kind, id));
    }

    qint64 group = 0, goods = 0, other = 0;
};

// Counts are of distinct orders, products or schemes, not of rows: the first case has three
// material rows for goods over two orders and expects "в заказах: 2".
TEST_P(CatalogueUsesTest, EveryWayTheModuleRefersToAGoodsItemIsCounted)
{
    // The expected text is subject, then the per-case uses, then this suffix, as the comparison at
    // the end of the loop builds it.
    const QString refused = QStringLiteral(".\rУдаление запрещено!");
    const QString subject = QStringLiteral("Элемент номенклатуры используется ");
    struct Case
    {
        const char *what;
        std::function<void()> use;
        QString uses;
    };
    const std::vector<Case> cases = {
        {"material rows of two orders, two rows in one",
         [&] {
             // Order a has goods twice and order b once; b's row for other adds nothing.
             const qint64 a = order(), b = order();
             material(a, goods);
             material(a, goods);
             material(b, goods);
             material(b, other);
         },
         QStringLiteral("в заказах: 2")},
        {"the installation service of a line", [&] { line(order(), 0, goods); },
         QStringLiteral("в заказах: 1")},
        {"the storno service of an order",
         [&] {
             // The storno reference sits on the order header itself rather than in a row.
             exec(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_usl_storn=%1 WHERE ID=%2;")
                      .arg(goods)
                      .arg(order()));
         },
         QStringLiteral("в заказах: 1")},
        {"a replacement row, either side",
         [&] {
             // goods is the old material in the first order and the new one in the second, so both
             // orders count.
             exec(QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_doc, id_mat_old, id_mat_new) "
                                 "VALUES (%1, %2, %3), (%4, %3, %2);")
                      .arg(order())
                      .arg(goods)
                      .arg(other)
                      .arg(order()));
         },
         QStringLiteral("в заказах: 2")},
        {"an order's copy of a scheme counts with its order",
         [&] {
             // The scheme copy belongs to doc and uses goods as plate, and doc also has a material
             // row for goods: one order is reported and no scheme.
             const qint64 doc = order();
             scheme(doc, other, goods);
             material(doc, goods);
         },
         QStringLiteral("в заказах: 1")},
        {"compositions of two products",
         [&] {
             // Three rows over products 7 and 8 give two products; the text in kolvoSTR does not
             // affect the count.
             exec(QStringLiteral("INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, "
                                 "kolvoSTR) VALUES (7, 1, %1, '1'), (7, 2, %1, '2'), "
                                 "(8, 1, %1, 'a');")
                      .arg(goods));
         },
         QStringLiteral("в составе изделий: 2")},
        {"catalogue schemes as fabric or plate",
         [&] {
             // The first two schemes use goods as fabric and as plate respectively; the third
             // refers only to other, so two schemes are reported.
             scheme(0, goods);
             scheme(0, other, goods);
             scheme(0, other);
         },
         QStringLiteral("в схемах мультифактуры: 2")},
        {"all of them together",
         [&] {
             // One use of each kind: the three parts are joined with ", " in order, composition,
             // scheme order.
             material(order(), goods);
             exec(QStringLiteral("INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, "
                                 "kolvoSTR) VALUES (7, 1, %1, '1');")
                      .arg(goods));
             scheme(0, goods);
         },
         QStringLiteral("в заказах: 1, в составе изделий: 1, в схемах мультифактуры: 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every module table is emptied before each case so counts do not carry over; tTovar is
        // untouched, so goods and other keep their ids.
        for (const char *table :
             {"t_PIn1GzDocZakaz", "t_PIn1GzZakTpro", "t_PIn1GzZakTmat", "t_PIn1GzZakTZ",
              "t_PIn1ProductTab", "t_PIn1_MF", "t_PIn1_MF_Tab"})
            exec(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
        // Precondition: with the tables empty, no use at all is found.
        EXPECT_TRUE(CatalogueUses(db()).of(KindGoods, goods).isEmpty());
        c.use();
        EXPECT_EQ(refusal(KindGoods, goods), subject + c.uses + refused);
    }
}

// The tCena price is not a reason to refuse, but it must survive a refused delete and go with the
// item when the delete succeeds.
TEST_P(CatalogueUsesTest, GoodsUsedByTheModuleAreNotDeleted)
{
    const qint64 doc = order();
    material(doc, goods);
    material(order(), goods);
    exec(QStringLiteral("INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, kolvoSTR) "
                        "VALUES (7, 1, %1, '1');")
             .arg(goods));
    exec(QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, Cena) VALUES (%1, 1, 5);")
             .arg(goods));
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setTypeSpr(KindGoods, group);

    // One confirmation is queued before each delElement call; allAnswersUsed at the end shows both
    // were taken, including by the refused call.
    prompter.answerConfirm(true);
    EXPECT_FALSE(browser.delElement(goods));
    EXPECT_EQ(prompter.infos(),
              QStringList{"Элемент номенклатуры используется в заказах: 2, в составе изделий: "
                          "1.\rУдаление запрещено!"});
    // Two items remain because other is never deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tTovar;"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tCena;"), 1) << "its prices stay with it";
    // A refused delete writes no row to tListActionUsers.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0);

    // Once the orders and the composition no longer use it, it goes.
    exec(QStringLiteral("DELETE FROM t_PIn1GzZakTmat;"));
    exec(QStringLiteral("DELETE FROM t_PIn1ProductTab;"));
    prompter.answerConfirm(true);
    EXPECT_TRUE(browser.delElement(goods));
    // Only other is left, and the item's price row is gone with it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tTovar;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tCena;"), 0);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_P(CatalogueUsesTest, ACounterpartyWithOrdersIsNotDeleted)
{
    const qint64 kgroup = addGroup(QStringLiteral("tGroupKontra"), 1, QStringLiteral("Частные"));
    const qint64 buyer = addKontra(QStringLiteral("Иванов"), kgroup, 7);
    const qint64 unused = addKontra(QStringLiteral("Петров"), kgroup, 8);
    // Three orders for buyer plus one with no counterparty: the refusal reports 3.
    for (int i = 0; i < 3; ++i)
        order(buyer);
    order(0);
    // Each counterparty has one bank account: buyer's must survive the refusal, and unused's goes
    // when unused is deleted.
    exec(QStringLiteral("INSERT INTO tBankRS (name, id_ka) VALUES ('40702', %1), ('40817', %2);")
             .arg(buyer)
             .arg(unused));
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setTypeSpr(KindCounterparties, kgroup);

    // One confirmation per delElement call, both queued up front.
    prompter.answerConfirm(true).answerConfirm(true);
    EXPECT_FALSE(browser.delElement(buyer));
    EXPECT_EQ(prompter.infos(),
              QStringList{"Контрагент используется в заказах: 3.\rУдаление запрещено!"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tKontra WHERE ID=%1;").arg(buyer)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBankRS WHERE id_ka=%1;").arg(buyer)), 1);

    EXPECT_TRUE(browser.delElement(unused));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tKontra;"), 1);
    // The account left is buyer's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tBankRS;"), 1);
    // Exactly one tListActionUsers row with kod_action 511 follows the single successful delete.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=511;"), 1);
    // The successful delete shows no info message; the only one is the earlier refusal.
    EXPECT_EQ(prompter.infos().size(), 1);
}

} // namespace

VORLAN_DB_TEST_SUITE(CatalogueUsesTest);
