/*
 * Checks how size restrictions are stored and shown. The product editor saves bounds and a piece
 * width formula along with the product. The extra conditions editor keeps bounds and exclusions
 * for each value. The catalogue shows the bounds, copies them and deletes them. Rows come from
 * CatalogueRowsFixture, and each test queues confirmations before a copy or deletion and ends by
 * checking that all of them were used.
 */
#include "ProductFixture.h"

#include "products/ExtraConditions.h"
#include "products/ProductCatalogue.h"
#include "products/ProductEditor.h"

namespace vorlan::test {
namespace {

// The restrictions as the product editor, the extra conditions editor and the catalogue keep
// and show them.
class RestrictionEditorsTest : public CatalogueRowsFixture
{
};

} // namespace

TEST_P(RestrictionEditorsTest, TheProductEditorKeepsTheRestrictionsWithTheHeader)
{
    const qint64 id = product("Рулонная", m_unit, 3);
    {
        ProductEditor editor(services(), prompter);
        editor.LoadProduct(id);
        EXPECT_EQ(editor.restrictions().bounds.maxA, QString()) << "none yet";
        // A minimum width of 400 above a maximum of 300 is refused with a message. Nothing is
        // written, not even to tListActionUsers.
        editor.restrictions().bounds.minA = "400";
        editor.restrictions().bounds.maxA = "300";
        EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Refused);
        EXPECT_EQ(prompter.infos().last(),
                  "Ограничения изделия: Ширина: наименьшее значение больше наибольшего");
        EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1ProductOgr;"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0) << "nothing written";

        // With a maximum of 2400 the save succeeds. '6,5' is stored as '6.5' and the spaces around
        // ' a+50 ' are trimmed, as the reload below shows.
        editor.restrictions().bounds.maxA = "2400";
        editor.restrictions().bounds.maxS = "6,5";
        editor.restrictions().pieceWidth = " a+50 ";
        EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Saved);
    }
    // A fresh editor reads the saved values, and a bound never set comes back as a null QString.
    ProductEditor again(services(), prompter);
    again.LoadProduct(id);
    EXPECT_EQ(again.restrictions().bounds.minA, "400");
    EXPECT_EQ(again.restrictions().bounds.maxS, "6.5");
    EXPECT_EQ(again.restrictions().bounds.minB, QString());
    EXPECT_EQ(again.restrictions().pieceWidth, "a+50");

    // The piece width formula is tried on entry like the price fields.
    EXPECT_TRUE(ProductEditor::checkPieceWidth("a+50").isEmpty());
    EXPECT_TRUE(ProductEditor::checkPieceWidth("").isEmpty());
    // A price variable 'w' and an unknown name are rejected, while the formula of a and the blank
    // formula pass.
    EXPECT_FALSE(ProductEditor::checkPieceWidth("w+50").isEmpty()) << "no price here";
    EXPECT_FALSE(ProductEditor::checkPieceWidth("ku").isEmpty());

    // The catalogue shows the bounds; a copy takes them along, a deletion takes them away.
    ProductCatalogue catalogue(services(), prompter);
    catalogue.OpenSpr(KindProducts);
    const RowList list = catalogue.load();
    ASSERT_EQ(list.count(), 1);
    // The bounds are shown as one text: the width range 400–2400 mm and an area of at most 6.5.
    EXPECT_EQ(list.text(0, "Ogr"), "Ш 400–2400 мм; S ≤ 6.5 м²");
    prompter.answerConfirm(true);
    // The copy gets its own restriction row with the same piece width. Deleting the copy leaves
    // only the original's row, so the count is 1.
    const qint64 copy = catalogue.CopyElement(id);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(Restrictions(db()).product(copy).pieceWidthFormula, "a+50");
    prompter.answerConfirm(true);
    ASSERT_TRUE(catalogue.DeleteElement(copy, "Копия Рулонная"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1ProductOgr;"), 1);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_P(RestrictionEditorsTest, AValueKeepsItsBoundsAndTheValuesItExcludes)
{
    const qint64 control = condition("Управление");
    const qint64 chain = value(control, "Цепочка");
    const qint64 cord = value(control, "Шнур");
    const qint64 side = condition("Сторона");
    const qint64 left = value(side, "Слева");
    const qint64 right = value(side, "Справа");
    ExtraConditions du(db(), prompter);

    SizeBoundsText bounds;
    bounds.maxA = "x";
    // A bound that is not a number is refused with a message naming the field. '2000' is then
    // saved for cord only, and chain still has no bound.
    EXPECT_FALSE(du.SaveValueBounds(cord, bounds));
    EXPECT_EQ(prompter.infos().last(), "Ширина: \"x\" - неверное число");
    bounds.maxA = "2000";
    EXPECT_TRUE(du.SaveValueBounds(cord, bounds));
    EXPECT_EQ(du.valueBounds(cord).maxA, "2000");
    EXPECT_EQ(du.valueBounds(chain).maxA, QString());

    // Only the values of the other conditions are offered; a pair shows on both of its values.
    RowList choices = du.exclusionChoices(cord);
    // cord's choices are left and right, the values of the other condition; chain, from cord's own
    // condition, is not offered.
    ASSERT_EQ(choices.count(), 2);
    EXPECT_EQ(choices.id(0), left);
    EXPECT_EQ(choices.text(1, "NameZnachDU"), "Справа");
    // Excluding right from cord marks the pair on both sides: right's choices show cord as
    // excluded and chain as not.
    du.SetExcluded(cord, right, true);
    EXPECT_EQ(du.exclusionChoices(cord).value(1, "excluded").toInt(), 1);
    choices = du.exclusionChoices(right);
    ASSERT_EQ(choices.count(), 2);
    EXPECT_EQ(choices.value(choices.rowOfId(cord), "excluded").toInt(), 1);
    EXPECT_EQ(choices.value(choices.rowOfId(chain), "excluded").toInt(), 0);

    // Deleting a value, or a condition, takes its restrictions away.
    prompter.answerConfirm(true).answerConfirm(true);
    // Deleting right removes its exclusion. Deleting the control condition removes cord's new
    // exclusion and cord's bounds.
    ASSERT_TRUE(du.DeleteValue(right));
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1DUZnachIskl;"), 0);
    du.SetExcluded(cord, left, true);
    prompter.answerConfirm(true).answerConfirm(true);
    ASSERT_TRUE(du.DeleteCondition(control));
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1DUZnachIskl;"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1DUZnachOgr;"), 0);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

VORLAN_DB_TEST_SUITE(RestrictionEditorsTest);

} // namespace vorlan::test
