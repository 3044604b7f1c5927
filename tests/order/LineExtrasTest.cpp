/*
 * Tests the order document from open() for a line of a roman blind whose composition is fabric at
 * quantity 1 and cord at h+1, taken for the line's 2 items. The two values of the single condition
 * set h to 0 or 2. Each test drives document commands and checks what reaches the line and its
 * material rows: replacement rows that drop or swap a calculated material, the installation and
 * storno services, the single-condition combo with its older text, the floating panel's other
 * conditions and a change of price type. m_settings points at this fixture's ModuleSettings, so
 * tests set pick groups there and read back what the document stores in it.
 */
#include "LineFixture.h"

#include "context/ModuleContext.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// A product of two materials with a single condition (two values, one of them setting a
// variable the composition reads) and a second condition for the floating panel.
class LineExtrasTest : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        if (IsSkipped())
            return;
        m_cord = goods(QStringLiteral("Шнур"), 10);
        m_chain = goods(QStringLiteral("Цепь"), 30);
        m_service = goods(QStringLiteral("Монтаж"), 500);
        m_blind = product(QStringLiteral("Римская штора"));
        compositionRow(m_blind, 1, m_fabric, QStringLiteral("1"));
        compositionRow(m_blind, 2, m_cord, QStringLiteral("h+1"));
        m_control = condition(QStringLiteral("Управление"), 1);
        m_left = value(m_control, QStringLiteral("Слева"));
        m_right = value(m_control, QStringLiteral("Справа"));
        // With 2 items the cord comes out as (2+1)×2 = 6 for the right value and (0+1)×2 = 2 for
        // the left.
        valueVariable(m_right, QStringLiteral("h"), QStringLiteral("2"));
        valueVariable(m_left, QStringLiteral("h"), QStringLiteral("0"));
        m_colour = condition(QStringLiteral("Цвет"), 0);
        m_white = value(m_colour, QStringLiteral("Белый"));
        m_line = productLine(m_blind, 1000, 1000, 2);
        // The pointer is to a member, so it stays valid for the whole test, and groups set in
        // m_module before open() reach the document.
        m_settings.moduleSettings = &m_module;
    }
    qint64 condition(const QString &name, int showOne)
    {
        return productCondition(m_blind, name, showOne);
    }
    qint64 value(qint64 conditionId, const QString &name)
    {
        return conditionValue(conditionId, name);
    }
    qint64 chosen() { return count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUDoc;")); }

    ModuleSettings m_module;
    qint64 m_cord = 0, m_chain = 0, m_service = 0, m_blind = 0, m_control = 0, m_left = 0,
           m_right = 0, m_colour = 0, m_white = 0, m_line = 0;
};

using Rows = QList<QVariantList>;

TEST_P(LineExtrasTest, ReplacementRowsDropSwapAndComeOffInTwoSteps)
{
    auto doc = open();
    doc->choosePrimaryCondition(1); // "Слева": h = 0
    // A cord row added by hand, with last field 2, sits next to the calculated fabric and cord,
    // giving three rows; the replacement acts only on the calculated cord.
    materialRow(m_line, m_cord, 1, 10, 2);
    ASSERT_EQ(materialRows(m_line).size(), 3);

    m_prompter.answerPick(PickedRow{m_cord, QString()});
    doc->pickReplacementMaterial(2); // on the empty table: a new row
    ASSERT_EQ(doc->replacements().count(), 1);
    EXPECT_TRUE(doc->replacementDropped(0)) << "shown as \"НЕТ\"";
    // Rows read as goods, quantity, price, sum and that last field; the fabric is 2 × 250 = 500.
    EXPECT_EQ(materialRows(m_line),
              (Rows{{m_cord, 1.0, 10.0, 10.0, 2}, {m_fabric, 2.0, 250.0, 500.0, 0}}))
        << "the calculated cord is dropped, the one added by hand stays";

    m_prompter.answerPick(PickedRow{m_chain, QString()});
    // Picking the chain for the same replacement row puts it in the cord's place at the calculated
    // quantity: 2 × 30 = 60.
    doc->pickReplacementMaterial(2);
    EXPECT_EQ(doc->replacements().text(0, QStringLiteral("NameNEW")), QStringLiteral("Цепь"));
    EXPECT_EQ(materialRows(m_line), (Rows{{m_cord, 1.0, 10.0, 10.0, 2},
                                          {m_fabric, 2.0, 250.0, 500.0, 0},
                                          {m_chain, 2.0, 30.0, 60.0, 0}}));

    doc->deleteReplacement(); // first: the actual material goes, the cord is dropped again
    EXPECT_EQ(doc->replacements().count(), 1);
    EXPECT_EQ(materialRows(m_line).size(), 2);
    doc->deleteReplacement(); // then the row, and the cord comes back
    EXPECT_TRUE(doc->replacements().isEmpty());
    EXPECT_EQ(materialRows(m_line).size(), 3);
}

TEST_P(LineExtrasTest, TheInstallationServiceIsPricedWhenChosenAndCountsInTheTotal)
{
    m_module.gSelGroupID_Tov = 5;
    m_module.gSelGroupID_Ust = 9;
    auto doc = open();
    m_prompter.answerPick(PickedRow{m_service, QString()});
    doc->pickInstallation();
    // pickRequests().back() is the last pick the prompter was asked for, so this checks the group
    // passed to it.
    EXPECT_EQ(m_prompter.pickRequests().back().groupId, 9) << "the services' group";
    EXPECT_EQ(m_module.gSelGroupID_Tov, 5) << "the goods group comes back";
    EXPECT_EQ(lineField(m_line, "id_ustanovka").toLongLong(), m_service);
    EXPECT_DOUBLE_EQ(lineField(m_line, "cena_ustanov").toDouble(), 500);
    EXPECT_EQ(doc->installationName(), QStringLiteral("Монтаж"));
    EXPECT_DOUBLE_EQ(doc->total(), 1000) << "two items × 500";
    EXPECT_FALSE(doc->saved());

    // Another price type re-prices the materials, not the service.
    const qint64 wholesale = named("tTypeCena", QStringLiteral("Оптовая"));
    services().SetPrice(m_service, wholesale, 400, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    doc->changePriceType(wholesale, QStringLiteral("Оптовая"));
    // The service keeps its price of 500 even though it now has a wholesale price of 400.
    EXPECT_DOUBLE_EQ(lineField(m_line, "cena_ustanov").toDouble(), 500);

    doc->removeInstallation();
    // With the service removed, its id reads 0 and the total falls to 0.
    EXPECT_EQ(lineField(m_line, "id_ustanovka").toLongLong(), 0);
    EXPECT_TRUE(doc->installationName().isEmpty());
    EXPECT_DOUBLE_EQ(doc->total(), 0);
}

TEST_P(LineExtrasTest, TheStornoServiceIsKeptForLaterOrders)
{
    auto doc = open();
    m_prompter.answerPick(PickedRow{m_service, QStringLiteral("Монтаж")});
    // The pick changes the header rather than a line, and the same id is stored in
    // m_module.gIDUslStorno.
    EXPECT_EQ(doc->pickStorno(), ChangedHeader);
    EXPECT_EQ(doc->header().idUslStorno, m_service);
    // The stored name is expected with a space before the picked text.
    EXPECT_EQ(doc->header().nameUslStorno, QStringLiteral(" Монтаж"));
    EXPECT_EQ(m_module.gIDUslStorno, m_service);
    EXPECT_FALSE(doc->saved());
}

TEST_P(LineExtrasTest, TheSingleConditionChoosesAValueAndRecalculates)
{
    auto doc = open();
    EXPECT_EQ(doc->primaryConditionLabel(), QStringLiteral("Управление"));
    // "НЕТ" heads the list at index 0, so each value's index is one past its place among the
    // condition's values, and current 0 means nothing is chosen.
    EXPECT_EQ(
        doc->primaryCondition().items,
        (QStringList{QStringLiteral("НЕТ"), QStringLiteral("Слева"), QStringLiteral("Справа")}));
    EXPECT_EQ(doc->primaryCondition().current, 0);
    EXPECT_TRUE(doc->moreConditions());

    doc->choosePrimaryCondition(2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT id_DU_Znach FROM t_PIn1DUDoc;")).toLongLong(), m_right);
    EXPECT_EQ(materialRows(m_line).back(), (QVariantList{m_cord, 6.0, 10.0, 60.0, 0}))
        << "h = 2: (h + 1) × 2";
    doc->choosePrimaryCondition(1);
    EXPECT_EQ(chosen(), 1);
    // Choosing 1 replaces the stored row rather than adding one, so chosen() stays 1 and the cord
    // falls to 2 × 10 = 20.
    EXPECT_EQ(materialRows(m_line).back(), (QVariantList{m_cord, 2.0, 10.0, 20.0, 0}));
    doc->choosePrimaryCondition(0);
    EXPECT_EQ(chosen(), 0);

    // Reopened, the choice shows again.
    doc->choosePrimaryCondition(2);
    // reset destroys the document before open() builds a new one, so the current index must come
    // from the stored choice.
    doc.reset();
    doc = open();
    EXPECT_EQ(doc->primaryCondition().current, 2);
}

TEST_P(LineExtrasTest, TheOlderTextOfTheSingleConditionShowsUntilAValueIsChosen)
{
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET mech_uprav='цепь справа' WHERE ID=%1;")
                     .arg(m_line));
    const qint64 plain = product(QStringLiteral("Без условий"));
    const qint64 other = productLine(plain, 500, 500, 1);
    auto doc = open();
    // With no value chosen, the label shows "МУ: " followed by the line's mech_uprav.
    EXPECT_EQ(doc->primaryConditionLabel(), QStringLiteral("МУ: цепь справа"));
    doc->setCurrentLine(doc->lines().rowOfId(other));
    EXPECT_EQ(doc->primaryConditionLabel(), QStringLiteral("МУ: цепь справа"))
        << "a product without a single condition leaves the label as it was";
    EXPECT_FALSE(doc->moreConditions());
    // For a line whose product has no single condition, the combo holds "НЕТ" alone.
    EXPECT_EQ(doc->primaryCondition().items, QStringList{QStringLiteral("НЕТ")});

    doc->setCurrentLine(doc->lines().rowOfId(m_line));
    doc->choosePrimaryCondition(1);
    // Choosing a value clears the older text, so the label falls back to the condition's name.
    EXPECT_TRUE(lineField(m_line, "mech_uprav").isNull());
    EXPECT_EQ(doc->primaryConditionLabel(), QStringLiteral("Управление"));
}

TEST_P(LineExtrasTest, TheFloatingPanelChoosesValuesOfTheOtherConditions)
{
    auto doc = open();
    doc->setConditionsPanelVisible(true);
    // The single condition is not listed among the other conditions, so only colour is there;
    // index 1, past "НЕТ", chooses white.
    ASSERT_EQ(doc->otherConditions().count(), 1);
    EXPECT_EQ(doc->otherConditions().text(0, QStringLiteral("NameDu")), QStringLiteral("Цвет"));
    EXPECT_EQ(doc->otherCondition().items,
              (QStringList{QStringLiteral("НЕТ"), QStringLiteral("Белый")}));
    doc->chooseOtherCondition(1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT id_DU_Znach FROM t_PIn1DUDoc;")).toLongLong(), m_white);
    doc->choosePrimaryCondition(2);
    EXPECT_EQ(chosen(), 2) << "one value per condition";
    doc->chooseOtherCondition(0);
    // Index 0 removes the colour choice and leaves the control's choice in place.
    EXPECT_EQ(chosen(), 1);
}

TEST_P(LineExtrasTest, AnotherPriceTypeRepricesTheMaterialsButNotTheLines)
{
    auto doc = open();
    doc->choosePrimaryCondition(1);
    const double before = doc->total();
    const qint64 wholesale = named("tTypeCena", QStringLiteral("Оптовая"));
    services().SetPrice(m_fabric, wholesale, 200, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    m_prompter.answerPick(PickedRow{wholesale, QStringLiteral("Оптовая")});
    doc->pickPriceType();
    EXPECT_EQ(m_prompter.pickRequests().back().mode, 7);
    EXPECT_EQ(doc->header().nameTypeCena, QStringLiteral("Оптовая"));
    // The fabric is repriced at its wholesale 200, giving 2 × 200 = 400; no wholesale price is set
    // for the cord, so it comes out at 0.
    EXPECT_EQ(materialRows(m_line),
              (Rows{{m_fabric, 2.0, 200.0, 400.0, 0}, {m_cord, 2.0, 0.0, 0.0, 0}}));
    EXPECT_DOUBLE_EQ(doc->total(), before) << "the lines wait for their next calculation";
    EXPECT_FALSE(doc->saved());
}

VORLAN_DB_TEST_SUITE(LineExtrasTest);

} // namespace
