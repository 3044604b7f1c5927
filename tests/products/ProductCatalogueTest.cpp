/*
 * Tests ProductCatalogue, the list that OpenSpr opens with code 20 for t_PIn1Product rows or 23
 * for t_PIn1_MF schemes. The tests cover listing order, deletion and copying. Deletion asks for
 * confirmation, then refuses products used in order lines or locked through services. Otherwise it
 * removes the composition rows and writes one entry to tListActionUsers. A failing step leaves
 * every table and the log untouched, with no transaction open. Copying duplicates the header,
 * composition and condition links, and is rolled back as a whole when any step fails.
 */
#include "ProductFixture.h"

#include "products/ProductCatalogue.h"

namespace vorlan::test {
namespace {

class ProductCatalogueTest : public CatalogueRowsFixture
{
protected:
    // A product with two composition rows (one without rounding) and two condition links.
    qint64 fullProduct(const QString &name, int code)
    {
        const qint64 p = product(name, m_unit, code);
        row(p, 1, m_fabric, "k", "a*b/1000000", -2);
        // A null letter and no rounding argument leave bukva and tochnost null, which the copy
        // test checks survive copying.
        row(p, 3, m_rail, QString(), "a/1000");
        link(p, m_control, 1);
        link(p, m_side, 0);
        return p;
    }

    qint64 m_control = 7, m_side = 9;
};

TEST_P(ProductCatalogueTest, ListsProductsVerticalFirstAndOnlyCatalogueSchemes)
{
    // The fourth argument lands in typeG. Rows with 0 (shown as "В") come before rows with 1
    // ("Г"), each group ordered by name, giving Бета, Юта, Альфа; Kod comes back as text.
    product("Юта", m_unit, 1, 0);
    product("Альфа", m_unit, 2, 1);
    product("Бета", m_unit, 3, 0);
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(20);
    EXPECT_EQ(catalogue.caption(), "Справочник: ЖАЛЮЗИ");
    const RowList list = catalogue.load();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.text(0, "Name"), "Бета");
    EXPECT_EQ(list.text(0, "TG"), "В");
    EXPECT_EQ(list.text(1, "Name"), "Юта");
    EXPECT_EQ(list.text(2, "Name"), "Альфа");
    EXPECT_EQ(list.text(2, "TG"), "Г");
    EXPECT_EQ(list.text(2, "Kod"), "2");

    insert("INSERT INTO t_PIn1_MF (name, koment, type_mf) VALUES ('Схема', '', 0);");
    // Only type_mf 0 rows are listed, so the type 1 row stays hidden, and copying is not offered
    // for this list.
    insert("INSERT INTO t_PIn1_MF (name, koment, type_mf) VALUES ('Копия в заказе', '', 1);");
    catalogue.OpenSpr(23);
    EXPECT_EQ(catalogue.caption(), "Справочник: МУЛЬТИФАКТУРА");
    EXPECT_FALSE(catalogue.canCopy());
    const RowList schemes = catalogue.load();
    ASSERT_EQ(schemes.count(), 1);
    EXPECT_EQ(schemes.text(0, "name"), "Схема");
}

TEST_P(ProductCatalogueTest, DeleteIsRefusedForAUsedOrLockedProduct)
{
    const qint64 used = fullProduct("Вертикальные", 1);
    const qint64 locked = fullProduct("Горизонтальные", 2);
    // Two lines of one order and one of another.
    insert(QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product) VALUES (5, %1);")
               .arg(used));
    insert(QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product) VALUES (5, %1);")
               .arg(used));
    insert(QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product) VALUES (6, %1);")
               .arg(used));
    // The lock is taken through the same services object the catalogue is built on, so the
    // catalogue sees the product as locked.
    services().SetBlocking(LockCatalogueElement, KindProducts, locked, true);
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(20);

    // Declining the confirmation refuses quietly, with no info message.
    prompter.answerConfirm(false);
    EXPECT_FALSE(catalogue.DeleteElement(used, "Вертикальные"));
    EXPECT_TRUE(prompter.infos().isEmpty());

    // Confirmation comes before the checks, so each refused deletion still takes one answer. The
    // count in the first message is 3, the number of order lines, not of orders.
    prompter.answerConfirm(true).answerConfirm(true);
    EXPECT_FALSE(catalogue.DeleteElement(used, "Вертикальные"));
    EXPECT_FALSE(catalogue.DeleteElement(locked, "Горизонтальные"));
    EXPECT_EQ(
        prompter.infos(),
        QStringList({"Изделие используется в строках заказов: 3.\rУдаление запрещено!",
                     "Имеются ссылки на элемент или он используется! (0)\rУдаление запрещено!"}));
    // Nothing was deleted or logged: both products keep their two composition rows each.
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1Product;"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1ProductTab;"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0);
}

TEST_P(ProductCatalogueTest, DeleteRemovesCompositionKeepsConditionLinksAndLogs)
{
    const qint64 keep = fullProduct("Остается", 1);
    const qint64 p = fullProduct("Удаляемое", 2);
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(20);
    prompter.answerConfirm(true);
    EXPECT_TRUE(catalogue.DeleteElement(p, "Удаляемое"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1Product WHERE ID=%1;").arg(p)), 0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1ProductTab WHERE id_product=%1;").arg(p)),
        0);
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT COUNT(*) FROM t_PIn1ProductTab WHERE id_product=%1;").arg(keep)),
        2);
    // The deleted product's two condition links are left in t_PIn1DUSpr.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUSpr WHERE id_product=%1;").arg(p)),
              2);
    // One log row records action code 520, the product id and the element's name.
    EXPECT_EQ(scalar("SELECT kod_action FROM tListActionUsers;").toInt(), 520);
    EXPECT_EQ(scalar("SELECT kod_INT FROM tListActionUsers;").toLongLong(), p);
    EXPECT_EQ(scalar("SELECT ActionStr FROM tListActionUsers;").toString(),
              "Удален элемент справочника: Удаляемое");
}

TEST_P(ProductCatalogueTest, AFailedDeleteLeavesTheProductAndNoLogEntry)
{
    const qint64 p = fullProduct("Вертикальные", 1);
    db().execute("ALTER TABLE t_PIn1ProductTab RENAME TO t_PIn1ProductTab_away;");
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(20);
    prompter.answerConfirm(true);
    // The failure is caught inside DeleteElement and reported as a message and false, unlike the
    // DbError that ExtraConditions lets escape.
    EXPECT_FALSE(catalogue.DeleteElement(p, "Вертикальные"));
    EXPECT_EQ(prompter.infos(), QStringList{"Ошибка при удалении элемента!"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1Product;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1ProductTab_away;"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0);
    // Depth 0 shows the failed transaction was closed, not left open.
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(ProductCatalogueTest, DeleteSchemeRemovesItsRows)
{
    const qint64 s = insert("INSERT INTO t_PIn1_MF (name, koment, type_mf) VALUES ('С', '', 0);");
    insert(QStringLiteral("INSERT INTO t_PIn1_MF_Tab (id_MF, num_Lam) VALUES (%1, 1);").arg(s));
    insert("INSERT INTO t_PIn1_MF_Tab (id_MF, num_Lam) VALUES (999, 1);");
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(23);
    prompter.answerConfirm(true);
    EXPECT_TRUE(catalogue.DeleteElement(s, "С"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 0);
    // Only rows whose id_MF is the scheme's are removed; the row pointing at 999 stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;"), 1);
    EXPECT_EQ(scalar("SELECT kod_action FROM tListActionUsers;").toInt(), 523);
}

TEST_P(ProductCatalogueTest, CopyTakesHeaderCompositionAndConditionLinks)
{
    const qint64 p = fullProduct("Вертикальные Лайн", 4);
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(20);
    prompter.answerConfirm(true);
    const qint64 copy = catalogue.CopyElement(p);
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, p);
    EXPECT_TRUE(prompter.infos().isEmpty());
    const auto head = [&](qint64 id) {
        RowList r
            = loadRows(db(), QStringLiteral("SELECT Kod, Name, koment, typeG, id_edIzm, fCena, "
                                            "roundCena, u1_z1, u1_z2, u1_cena, u1_usl FROM "
                                            "t_PIn1Product WHERE ID=%1;")
                                 .arg(id));
        return r.rows.value(0);
    };
    QVariantList expected = head(p);
    // The copy takes the next code, 5 after the only existing 4, and its name gets the prefix
    // shown. Every other header column must match, compared as text.
    expected[0] = 5;
    expected[1] = QStringLiteral("Копия Вертикальные Лайн");
    const QVariantList copied = head(copy);
    ASSERT_EQ(copied.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(copied.at(i).toString(), expected.at(i).toString()) << i;

    const auto rows = [&](qint64 id) {
        return loadRows(db(), QStringLiteral("SELECT numPP, id_tovar, bukva, kolvoSTR, tochnost "
                                             "FROM t_PIn1ProductTab WHERE id_product=%1 "
                                             "ORDER BY numPP;")
                                  .arg(id))
            .rows;
    };
    EXPECT_EQ(rows(copy), rows(p));
    // The second row's null rounding stays null in the copy.
    EXPECT_TRUE(rows(copy).at(1).at(4).isNull());
    const auto links = [&](qint64 id) {
        return loadRows(db(), QStringLiteral("SELECT id_du, show_one FROM t_PIn1DUSpr "
                                             "WHERE id_product=%1 ORDER BY ID;")
                                  .arg(id))
            .rows;
    };
    EXPECT_EQ(links(copy), links(p));
}

TEST_P(ProductCatalogueTest, CopyIsRolledBackWhenAStepFails)
{
    const qint64 p = fullProduct("Вертикальные", 1);
    // Renaming the links table makes the condition-link step of the copy fail.
    db().execute("ALTER TABLE t_PIn1DUSpr RENAME TO t_PIn1DUSpr_away;");
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(20);
    prompter.answerConfirm(true);
    EXPECT_EQ(catalogue.CopyElement(p), 0);
    EXPECT_EQ(prompter.infos(), QStringList{"Ошибка при переносе табличной части доп. условий!"});
    // The header and composition already copied are rolled back, so one product and two rows
    // remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1Product;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1ProductTab;"), 2);

    // Declining the confirmation returns 0 before anything is written.
    prompter.answerConfirm(false);
    EXPECT_EQ(catalogue.CopyElement(p), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1Product;"), 1);
}

} // namespace

VORLAN_DB_TEST_SUITE(ProductCatalogueTest);

} // namespace vorlan::test
