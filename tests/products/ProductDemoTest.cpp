/*
 * Builds the host and product demo data, then opens each of the four demo products in
 * ProductEditor. Each must have at least six composition rows, with every formula and price field
 * passing its sample-value check. It also needs at least one condition link, exactly one of them
 * marked main. No message may be shown, and five lookup rows must exist.
 */
#include "ProductFixture.h"

#include "data/DemoData.h"
#include "products/ProductDemo.h"
#include "products/ProductEditor.h"

namespace vorlan::test {
namespace {

class ProductDemoTest : public ProductFixture
{
};

TEST_P(ProductDemoTest, DemoProductsAreCompleteAndTheirFormulasGiveNumbers)
{
    createHostDemo(db());
    createProductDemo(db());
    const RowList products = loadRows(db(), "SELECT ID, Name FROM t_PIn1Product ORDER BY Kod;");
    ASSERT_EQ(products.count(), 4);
    for (int i = 0; i < products.count(); ++i) {
        ProductEditor editor(services(), prompter);
        editor.LoadProduct(products.id(i));
        const QString name = products.text(i, "Name");
        EXPECT_EQ(editor.header().name, name);
        const RowList rows = editor.LoadListTabl();
        EXPECT_GE(rows.count(), 6) << name.toStdString();
        // checkComposition gives one hint per row, empty when the formula evaluated with sample
        // values.
        for (const QString &hint : editor.checkComposition(rows))
            EXPECT_TRUE(hint.isEmpty()) << name.toStdString() << ": " << hint.toStdString();
        const ProductHeader &h = editor.header();
        EXPECT_TRUE(editor.checkPriceField(PriceField::Price, h.fCena).isEmpty());
        EXPECT_TRUE(editor.checkPriceField(PriceField::ConditionLeft, h.u1z1).isEmpty());
        EXPECT_TRUE(editor.checkPriceField(PriceField::ConditionRight, h.u1z2).isEmpty());
        EXPECT_TRUE(editor.checkPriceField(PriceField::ConditionPrice, h.u1cena).isEmpty());
        const RowList links = editor.LoadListDU();
        ASSERT_GE(links.count(), 1);
        // show_one is 0 or 1 per link, so a sum of 1 means a single link carries the main mark.
        EXPECT_EQ(count(QStringLiteral("SELECT SUM(show_one) FROM t_PIn1DUSpr WHERE id_product=%1;")
                            .arg(products.id(i))),
                  1);
    }
    EXPECT_TRUE(prompter.infos().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1DUTabZnach;"), 5);
}

} // namespace

VORLAN_DB_TEST_SUITE(ProductDemoTest);

} // namespace vorlan::test
