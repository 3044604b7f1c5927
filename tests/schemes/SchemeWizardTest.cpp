/*
 * Drives SchemeWizard through a ScriptedPrompter, which queues pick answers and records every info
 * message, so each test can check both the returned bool and the exact text shown. The wizard's
 * state sits in the public text fields lamellasText and heightText plus its material list and
 * plate, and btnOkClick validates them. wizardRows splits a height into grid steps per fabric, and
 * once setGrid is called btnOkClick refuses heights that leave part of a step. proposeSize fills
 * the fields from an order line's width, height and lamella size.
 */
#include "platform/Prompter.h"
#include "schemes/SchemeModel.h"
#include "schemes/SchemeWizard.h"

#include <gtest/gtest.h>

namespace vorlan::test {
namespace {

struct OkCase
{
    const char *what;
    int fabrics;
    const char *lamellas;
    const char *height;
    const char *message; // nullptr: accepted
};

TEST(SchemeWizardTest, OkChecksFieldsThenCountThenHeight)
{
    // The rows fix the order of checks. Missing fields come first: a blank " " count counts as
    // missing, and so does a wizard with no fabric. The count is then parsed and checked for zero,
    // sign and size before the height is parsed, which is why count 0 wins over height "abc".
    // Heights must be whole numbers, and 4096 lamellas is accepted while 4097 is refused.
    const OkCase cases[] = {
        {"defaults without a fabric", 0, "20", "1200", "Не заполнены обязательные поля!"},
        {"no count", 1, " ", "1200", "Не заполнены обязательные поля!"},
        {"no height", 1, "20", "", "Не заполнены обязательные поля!"},
        {"count not a number", 1, "12a", "1200", "Ошибка преобразования числа!"},
        {"count 0 before a bad height", 1, "0", "abc", "Указаны нулевые значения!"},
        {"height not a number", 1, "20", "1200.5", "Ошибка преобразования числа!"},
        {"height 0", 1, "20", "0", "Указаны нулевые значения!"},
        {"negative count", 1, "-3", "1200", "Указаны отрицательные значения!"},
        {"negative height", 1, "3", "-1200", "Указаны отрицательные значения!"},
        {"more lamellas than a scheme keeps", 1, "4097", "1200",
         "Указано слишком большое значение: 4097!"},
        {"an absurd height", 1, "3", "99999999999",
         "Указано слишком большое значение: "
         "99999999999!"},
        {"spaces around", 2, " 7 ", " 1500", nullptr},
        {"the largest count", 1, "4096", "1000000", nullptr},
    };
    for (const OkCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter prompter;
        SchemeWizard wizard(prompter);
        for (int i = 0; i < c.fabrics; ++i)
            wizard.addMaterial(i + 1, QString("Ткань %1").arg(i + 1));
        wizard.lamellasText = QString::fromUtf8(c.lamellas);
        wizard.heightText = QString::fromUtf8(c.height);
        EXPECT_EQ(wizard.btnOkClick(), c.message == nullptr);
        // Each refusal is expected to show exactly one message, and a success none.
        if (c.message)
            EXPECT_EQ(prompter.infos(), QStringList{QString::fromUtf8(c.message)});
        else
            EXPECT_TRUE(prompter.infos().isEmpty());
    }

    // After an accepted click the trimmed texts are available as numbers, so " 7 " gives 7.
    ScriptedPrompter prompter;
    SchemeWizard wizard(prompter);
    wizard.addMaterial(5, "A");
    wizard.lamellasText = " 7 ";
    wizard.heightText = "1500";
    ASSERT_TRUE(wizard.btnOkClick());
    EXPECT_EQ(wizard.lamellaCount(), 7);
    EXPECT_EQ(wizard.height(), 1500);
}

TEST(SchemeWizardTest, FabricsAndPlateFromTheGoodsPicker)
{
    ScriptedPrompter prompter;
    SchemeWizard wizard(prompter);
    EXPECT_EQ(wizard.heightText, "1200");
    EXPECT_EQ(wizard.lamellasText, "20");
    // Picks are answered in order. The repeated 11 is added a second time, and the nullopt answer
    // cancels the fourth add, which then returns false.
    prompter.answerPick(PickedRow{11, "Белая"})
        .answerPick(PickedRow{12, "Синяя"})
        .answerPick(PickedRow{11, "Белая"})
        .answerPick(std::nullopt);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(wizard.btnAddTovarClick());
    EXPECT_FALSE(wizard.btnAddTovarClick()) << "cancelled";
    EXPECT_EQ(prompter.pickRequests().front().mode, 10) << "the goods catalogue";

    // Removing the second of three keeps the first and the third with their own IDs.
    EXPECT_FALSE(wizard.btnDelTovarClick(-1)) << "no row selected";
    EXPECT_TRUE(wizard.btnDelTovarClick(1));
    ASSERT_EQ(wizard.MaterialCount(), 2);
    EXPECT_EQ(wizard.MaterialID(0), 11);
    EXPECT_EQ(wizard.MaterialID(1), 11);
    EXPECT_EQ(wizard.MaterialName(1), QString::fromUtf8("Белая"));
    // Index 2 is past the two remaining rows, so MaterialID returns 0 rather than failing.
    EXPECT_EQ(wizard.MaterialID(2), 0) << "beyond the list";

    EXPECT_EQ(wizard.plateId(), 0);
    prompter.answerPick(PickedRow{30, "Профиль"});
    EXPECT_TRUE(wizard.btnSelMatPLClick());
    EXPECT_EQ(wizard.plateId(), 30);
    EXPECT_EQ(wizard.plateName(), QString::fromUtf8("Профиль"));
    wizard.btnDelMatPLClick();
    EXPECT_EQ(wizard.plateId(), 0);
    EXPECT_TRUE(wizard.plateName().isEmpty());
    // The plate pick consumed the last queued answer, so none was left unused.
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST(SchemeWizardTest, HeightBecomesWholeStepsWithTheRestInTheLastRow)
{
    struct Case
    {
        int height, widthGL, deltaY, fabrics;
        WizardRows rows;
    };
    // The expected rows follow (height − widthGL) / deltaY whole steps shared among the fabrics.
    // Leftover steps go to the last row, and leftover millimetres are reported apart. For 1210,
    // 1110 / 20 gives 55 steps with 10 mm over, so each row gets 55 / 3 = 18 and the last gets 19.
    // For 159, 59 / 20 gives 2 steps with 19 mm over, which is fewer than one per fabric, so both
    // steps land in the last row.
    const Case cases[] = {
        {1200, 100, 20, 3, {18, 19, 0}},                                   // 55 steps: 18 + 18 + 19
        {1300, 100, 20, 3, {20, 20, 0}},                                   // 60 steps share evenly
        {1210, 100, 20, 3, {18, 19, 10}}, {1800, 100, 20, 4, {21, 22, 0}}, // 85 steps
        {159, 100, 20, 3, {0, 2, 19}}, // no whole step per fabric
        {100, 100, 20, 1, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " mm, " << c.fabrics << " fabrics");
        const WizardRows r = wizardRows(c.height, c.widthGL, c.deltaY, c.fabrics);
        EXPECT_EQ(r.steps, c.rows.steps);
        EXPECT_EQ(r.lastSteps, c.rows.lastSteps);
        EXPECT_EQ(r.remainderMm, c.rows.remainderMm);
    }
}

TEST(SchemeWizardTest, KnowingTheGridRefusesAPartOfAStepAndAnOrderLineProposesItsSize)
{
    ScriptedPrompter prompter;
    SchemeWizard wizard(prompter);
    wizard.addMaterial(1, "A");
    wizard.addMaterial(2, "B");
    // With a grid set, a height whose steps leave a remainder is refused. 1205 leaves 5 mm, and
    // the message proposes the height rounded down, 1200, and one step up, 1220.
    wizard.setGrid(100, 20);
    wizard.heightText = "1205";
    EXPECT_FALSE(wizard.btnOkClick());
    EXPECT_EQ(prompter.infos(),
              QStringList{"Высота изделия 1205 мм не делится на шаг сетки 20 мм: остается 5 мм. "
                          "Укажите высоту 1200 или 1220 мм."});
    wizard.heightText = "120";
    EXPECT_FALSE(wizard.btnOkClick());
    EXPECT_TRUE(prompter.infos().last().startsWith("Высота изделия слишком мала"));
    wizard.heightText = "1220";
    EXPECT_TRUE(wizard.btnOkClick()) << "55 steps: 27 and 28";

    // From an order line of 1500 × 1800 with lamellas of 89 mm: 17 lamellas (16.85).
    SchemeWizard fromLine(prompter);
    // 1500 / 89 is 16.85, which is rounded up to 17 lamellas, while the height goes into
    // heightText as given.
    fromLine.proposeSize(1500, 1800, 89);
    EXPECT_EQ(fromLine.heightText, "1800");
    EXPECT_EQ(fromLine.lamellasText, "17");
    EXPECT_TRUE(fromLine.fullWidthStrip);
    fromLine.proposeSize(0, 0, 89); // no size: the defaults stay
    EXPECT_EQ(fromLine.heightText, "1800");
}

} // namespace
} // namespace vorlan::test
