/*
 * Drives OrderEditor's line and material commands against a database prepared by LineFixture. The
 * tests queue answers on m_prompter (picks, confirmations, inputs) before each command and then
 * read what it showed. Each command returns a set of OrderChanges flags, and the stored rows are
 * checked with direct SQL. Deleting lines, attaching schemes, manual pricing, the "show all" view,
 * read-only editors and the calculation switch are each covered. Several tests rely on fl_auto
 * being 0 for an automatic line and 1 for a manual one.
 */
#include "LineFixture.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class OrderLinesTest : public LineFixture
{
};

TEST_P(OrderLinesTest, AddingLinesKeepsTheCursorAndNeedsAnOrderID)
{
    {
        // Loading -1 leaves the editor without an order ID, so adding a line can only return
        // ChangedNothing.
        OrderEditor fresh(services(), m_prompter, m_settings);
        fresh.load(-1);
        EXPECT_EQ(fresh.addLine(m_roller), ChangedNothing) << "a new order has no ID yet";
    }
    auto doc = open();
    // The pick answer must be queued before pickAndAddLine, because that call asks the prompter to
    // pick and takes the queued row.
    m_prompter.answerPick(PickedRow{m_roller, QString()});
    const OrderChanges changes = doc->pickAndAddLine();
    EXPECT_TRUE(changes & ChangedLines);
    ASSERT_EQ(m_prompter.pickRequests().size(), 1u);
    EXPECT_EQ(m_prompter.pickRequests().front().mode, 20);
    EXPECT_EQ(doc->currentLine(), 0) << "the first line becomes current";
    doc->addLine(m_vertical);
    doc->addLine(m_vertical);
    EXPECT_EQ(doc->lines().count(), 3);
    EXPECT_EQ(doc->currentLine(), 0) << "an added line is not selected";
    EXPECT_EQ(doc->lines().text(0, QStringLiteral("name")), QStringLiteral("Рулонная штора"));
    // The trailing asterisk shows that the additions left the order unsaved.
    EXPECT_EQ(doc->caption(), QStringLiteral("Документ ЗАКАЗ *"));
    // All three added lines are stored as automatic.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE id_doc=%1 AND "
                                   "fl_auto=0;")
                        .arg(m_order)),
              3);
}

TEST_P(OrderLinesTest, DeletingALineTakesItsSchemeCopyReplacementsAndMaterialsButNotConditions)
{
    // The line that must survive; its sum of 100 is all the total holds once the other line is
    // gone.
    const qint64 keep = line(m_order, 100, 1, 0);
    auto doc = open();
    doc->addLine(m_roller);
    // Index 1 is the line just added, so the scheme attaches to it.
    doc->setCurrentLine(1);
    ASSERT_NE(doc->attachScheme(catalogueScheme()), ChangedNothing);
    const qint64 victim = doc->currentLineId();
    const qint64 copy = lineField(victim, "id_schema").toLongLong();
    ASSERT_GT(copy, 0);
    materialRow(victim, m_fabric, 2, 250, 0);
    materialRow(keep, m_fabric, 1, 250, 0);
    // The replacement row must go with the line; the t_PIn1DUDoc row inserted next must stay.
    db().execute(
        QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_Str_Doc_Prod) VALUES (%1);").arg(victim));
    db().execute(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod) VALUES (%1);").arg(victim));

    // Clearing first means shown() reflects only the delete, which must ask nothing.
    m_prompter.clear();
    doc->deleteLine();
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << "no question";
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE ID=%1;").arg(victim)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE id_poduct_str=%1;")
                        .arg(victim)),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTZ;")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF WHERE ID=%1;").arg(copy)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF_Tab WHERE id_MF=%1;").arg(copy)),
              0);
    // Only the scheme copy goes; the catalogue scheme it was copied from remains.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF;")), 1)
        << "the catalogue's stays";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUDoc;")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;")), 1);
    EXPECT_EQ(doc->lines().count(), 1);
    // With the current line gone, the cursor lands on the one line left.
    EXPECT_EQ(doc->currentLineId(), keep);
    EXPECT_EQ(doc->total(), 100.0);
}

// Typed values in the line grid, with either separator on a workstation that writes a comma.
TEST_P(OrderLinesTest, InPlaceEditsOfTheLineGrid)
{
    // Forcing a comma lets the cases check that both "1.5" and "1,25" are accepted, with
    // surrounding spaces trimmed.
    NumberFormat::forceDecimalSeparator(QChar(','));
    const qint64 l = line(m_order, 0, 2, 0);
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=300, summa=600, id_product=%1 "
                                "WHERE ID=%2;")
                     .arg(m_roller)
                     .arg(l));
    auto doc = open();

    // Each case names the grid column, the text typed, the table field it writes and the value
    // expected there.
    const struct
    {
        LineColumn column;
        QString typed;
        const char *field;
        double stored;
    } cases[] = {
        {LineColumn::Width, QStringLiteral("1.5"), "a_param", 1.5},
        {LineColumn::Width, QStringLiteral("1,25"), "a_param", 1.25},
        {LineColumn::Height, QStringLiteral(" 2,4 "), "b_param", 2.4},
        {LineColumn::Kolvo, QStringLiteral("3"), "kolvo", 3},
    };
    for (const auto &c : cases) {
        const std::optional<CellEdit> edit = doc->beginLineEdit(c.column);
        ASSERT_TRUE(edit) << c.field;
        EXPECT_TRUE(doc->commitLineEdit(c.typed) & ChangedLines);
        // The first commit closes the edit, so the repeat that focus loss triggers writes nothing.
        EXPECT_EQ(doc->commitLineEdit(c.typed), ChangedNothing) << "Enter, then focus loss";
        EXPECT_DOUBLE_EQ(lineField(l, c.field).toDouble(), c.stored) << c.typed.toStdString();
    }
    // Quantity 3 times the price 300 gives 900, recomputed when the quantity was typed.
    EXPECT_DOUBLE_EQ(lineField(l, "summa").toDouble(), 900) << "the quantity times the price";
    EXPECT_TRUE(doc->schemeRecalcMarked(l)) << "a typed quantity rebuilds the scheme rows";
    EXPECT_EQ(doc->total(), 900.0);
    // The grid row shows the last width typed, 1.25, because the "1,25" case ran after "1.5".
    EXPECT_DOUBLE_EQ(doc->lines().value(0, QStringLiteral("a_param")).toDouble(), 1.25);

    // Not a number: an error, nothing written.
    ASSERT_TRUE(doc->beginLineEdit(LineColumn::Width));
    // "1x5" is not a number: one error is shown and the width keeps 1.25.
    EXPECT_EQ(doc->commitLineEdit(QStringLiteral("1x5")), ChangedNothing);
    EXPECT_EQ(m_prompter.errors().size(), 1);
    EXPECT_DOUBLE_EQ(lineField(l, "a_param").toDouble(), 1.25);

    // Columns that open no edit box.
    EXPECT_FALSE(doc->beginLineEdit(LineColumn::Kod));
    EXPECT_FALSE(doc->beginLineEdit(LineColumn::Summa));
    // No edit is open after the refused Summa edit, so a commit has nothing to write.
    EXPECT_EQ(doc->commitLineEdit(QStringLiteral("5")), ChangedNothing);
}

TEST_P(OrderLinesTest, ATypedPriceMakesTheLineManualAndTheACellMakesItAutomaticAgain)
{
    const qint64 l = line(m_order, 0, 2, 0);
    auto doc = open();
    // The icon index is 0 for an automatic line, 1 for a manual one and 2 for a line with a
    // scheme.
    EXPECT_EQ(doc->autoIconIndex(0), 0);

    // The warning before a price of an automatic line: No writes nothing.
    m_prompter.answerConfirm(false);
    // Declining the warning opens no edit and leaves the line automatic.
    EXPECT_FALSE(doc->beginLineEdit(LineColumn::Cena));
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 0);

    m_prompter.answerConfirm(true);
    EXPECT_EQ(doc->editLine(LineColumn::Cena, QStringLiteral("450.5")) & ChangedTotals,
              ChangedTotals);
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 1);
    // Price 450.5 times quantity 2 gives 901, which also becomes the order total.
    EXPECT_DOUBLE_EQ(lineField(l, "summa").toDouble(), 901);
    EXPECT_EQ(doc->autoIconIndex(0), 1);
    EXPECT_EQ(doc->total(), 901.0);
    // A manual line's price is typed without a question.
    m_prompter.clear();
    EXPECT_TRUE(doc->beginLineEdit(LineColumn::Cena));
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    doc->commitLineEdit(QStringLiteral("450.5"));

    // Back to automatic: the warning, then the flag is cleared.
    m_prompter.answerConfirm(false);
    // The "А" cell asks before clearing the flag; a No leaves fl_auto at 1, and a Yes clears it.
    doc->beginLineEdit(LineColumn::Auto);
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 1);
    m_prompter.answerConfirm(true);
    doc->beginLineEdit(LineColumn::Auto);
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 0);
    EXPECT_EQ(doc->autoIconIndex(0), 0);
    // An automatic line goes through the "А" cell without a question, straight into the
    // calculation (which finds no composition for this product).
    m_prompter.clear();
    // The line is already automatic, so the cell asks nothing and goes to the calculation, which
    // only shows the missing-composition message.
    doc->beginLineEdit(LineColumn::Auto);
    EXPECT_EQ(m_prompter.shown(),
              QStringList{QStringLiteral(
                  "Нет списка материалов на изготовление изделия:\rРулонная штора")});
    // Both confirmation answers queued above were consumed by the two questions.
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderLinesTest, ChangingAndRenamingALine)
{
    const qint64 l = line(m_order, 0, 1, 0);
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_product=%1 WHERE ID=%2;")
                     .arg(m_roller)
                     .arg(l));
    auto doc = open();

    // An input equal to the product's own name is treated as no change, and new_name_prod stays
    // null.
    m_prompter.answerInput(QStringLiteral("Рулонная штора"));
    EXPECT_EQ(doc->askLineName(), ChangedNothing) << "the same name writes nothing";
    EXPECT_TRUE(lineField(l, "new_name_prod").isNull());
    m_prompter.answerInput(QStringLiteral("Штора в спальню"));
    EXPECT_EQ(doc->askLineName(), ChangedLines);
    EXPECT_EQ(lineField(l, "new_name_prod").toString(), QStringLiteral("Штора в спальню"));
    // The rename is written at once and does not make the order unsaved.
    EXPECT_TRUE(doc->saved()) << "renaming leaves the unsaved marker alone";

    m_prompter.answerPick(PickedRow{m_vertical, QString()});
    doc->pickLineProduct();
    // The product pick is searched with the line's current name, the given one.
    EXPECT_EQ(m_prompter.pickRequests().back().searchText, QStringLiteral("Штора в спальню"));
    EXPECT_EQ(lineField(l, "id_product").toLongLong(), m_vertical);
    EXPECT_EQ(doc->lines().text(0, QStringLiteral("name")), QStringLiteral("Штора в спальню"))
        << "the given name stays";
    // Unlike renaming, changing the product makes the order unsaved.
    EXPECT_FALSE(doc->saved());
}

TEST_P(OrderLinesTest, MaterialRowsFollowTheManualRule)
{
    // Material sums: fabric 2 × 250 = 500 plus tube 1 × 80 = 80 gives 580; rows come in name
    // order.
    const qint64 l = line(m_order, 500, 1, 0);
    const qint64 calculated = materialRow(l, m_fabric, 2, 250, 0);
    const qint64 byHand = materialRow(l, m_tube, 1, 80, 2);
    auto doc = open();
    ASSERT_EQ(doc->materials().count(), 2);
    EXPECT_EQ(doc->materials().text(1, QStringLiteral("name")), QStringLiteral("Труба 25"));
    EXPECT_EQ(doc->materials().text(1, QStringLiteral("EdIzm")), QStringLiteral("м"));
    EXPECT_EQ(doc->materialFrame(0), 0);
    // The frame index follows the row's type_calc: 0 for the calculated fabric row, 2 for the
    // hand-added tube row.
    EXPECT_EQ(doc->materialFrame(1), 2);
    EXPECT_DOUBLE_EQ(doc->materialTotal(), 580);

    // A hand-added row: no warning, the line stays automatic.
    doc->setCurrentMaterial(1);
    // Editing a hand-added row asks nothing; 3 × 80 = 240 and the line stays automatic.
    EXPECT_NE(doc->editMaterial(QStringLiteral("3")), ChangedNothing);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT summa FROM t_PIn1GzZakTmat WHERE ID=%1;").arg(byHand))
            .toDouble(),
        240);
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 0);

    // A calculated row: the warning; No keeps it, Yes makes the line manual.
    doc->setCurrentMaterial(0);
    m_prompter.answerConfirm(false);
    // Declining the warning on a calculated row writes nothing.
    EXPECT_EQ(doc->editMaterial(QStringLiteral("4")), ChangedNothing);
    m_prompter.answerConfirm(true);
    EXPECT_TRUE(doc->editMaterial(QStringLiteral("4")) & ChangedLines);
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 1);
    EXPECT_DOUBLE_EQ(lineField(l, "summa").toDouble(), 500) << "the line's price stays";
    // Fabric 4 × 250 = 1000 plus tube 240 gives 1240, while the line's own sum stays 500.
    EXPECT_DOUBLE_EQ(doc->materialTotal(), 1240);
    Q_UNUSED(calculated);

    // Added by hand: priced for the order's type and date, one unit, the line unchanged.
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=0 WHERE ID=%1;").arg(l));
    doc->refreshLines();
    // The new row is hand-added (type_calc 2), one unit at the tube's price 80, and the line stays
    // automatic.
    doc->addMaterial(m_tube);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE type_calc=2 AND "
                                   "kolvo=1 AND cena=80 AND summa=80;")),
              1);
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 0);

    // Deleting: a calculated row of an automatic line asks and makes it manual.
    doc->loadMaterials();
    const int fabricRow = doc->materials().rowOfId(calculated);
    doc->setCurrentMaterial(fabricRow);
    m_prompter.answerConfirm(true);
    doc->deleteMaterial();
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE ID=%1;").arg(calculated)),
        0);
    EXPECT_EQ(lineField(l, "fl_auto").toInt(), 1);
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderLinesTest, ShowAllGroupsTheWholeOrderAndRefusesEditing)
{
    // Line a has fabric 2 × 250; line b has calculated fabric 1.5 × 250 and hand-added tube 1 ×
    // 80.
    const qint64 a = line(m_order, 0, 1, 0);
    const qint64 b = line(m_order, 0, 1, 0);
    materialRow(a, m_fabric, 2, 250, 0);
    materialRow(b, m_fabric, 1.5, 250, 1);
    materialRow(b, m_tube, 1, 80, 2);
    auto doc = open();
    EXPECT_DOUBLE_EQ(doc->materialTotal(), 500);
    EXPECT_FALSE(doc->canGoBack());
    EXPECT_TRUE(doc->canGoForward());
    doc->nextLine();
    EXPECT_EQ(doc->currentLineId(), b);
    EXPECT_EQ(doc->materials().count(), 2);
    EXPECT_EQ(doc->materialFrame(doc->materials().rowOfId(0)), 0);
    // Line b alone: 375 + 80 = 455.
    EXPECT_DOUBLE_EQ(doc->materialTotal(), 455);

    // The whole order groups by goods: fabric 2 + 1.5 = 3.5, and the total is 500 + 375 + 80 =
    // 955.
    doc->setShowAllMaterials(true);
    ASSERT_EQ(doc->materials().count(), 2);
    EXPECT_DOUBLE_EQ(doc->materials().value(0, QStringLiteral("kolvo")).toDouble(), 3.5);
    // In the grouped view even the tube row shows frame 0.
    EXPECT_EQ(doc->materialFrame(1), 0);
    EXPECT_DOUBLE_EQ(doc->materialTotal(), 955);
    EXPECT_FALSE(doc->beginMaterialEdit(MaterialColumn::Kolvo));
    EXPECT_EQ(doc->deleteMaterial(), ChangedNothing);
    const QString refusal
        = QStringLiteral("Для редактирования строки необходимо\rснять флажок \"Показать все\"");
    // Editing and deleting each show the same refusal, and all three stored rows remain.
    EXPECT_EQ(m_prompter.infos(), (QStringList{refusal, refusal}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;")), 3);
}

TEST_P(OrderLinesTest, SchemesAttachAsCopiesAndComeOffWithTheirRows)
{
    const qint64 l = line(m_order, 0, 1, 0);
    const qint64 catalogue = catalogueScheme();
    auto doc = open();
    EXPECT_FALSE(doc->lineHasScheme());

    // An ID with no scheme behind it shows the load error and links nothing.
    m_prompter.answerPick(PickedRow{catalogue + 100, QString()});
    EXPECT_EQ(doc->toggleScheme(), ChangedNothing);
    EXPECT_EQ(m_prompter.infos(), QStringList{QStringLiteral("Ошибка при загрузке схемы!")});
    EXPECT_EQ(lineField(l, "id_schema").toLongLong(), 0);

    m_prompter.answerPick(PickedRow{catalogue, QString()});
    doc->toggleScheme();
    // The pick request for schemes uses mode 23.
    EXPECT_EQ(m_prompter.pickRequests().back().mode, 23);
    const qint64 copy = lineField(l, "id_schema").toLongLong();
    ASSERT_GT(copy, catalogue);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT name FROM t_PIn1_MF WHERE ID=%1;").arg(copy)).toString(),
        QStringLiteral("СХЕМА по док. заказа №5"));
    // The copy keeps the order's ID in type_mf, while its name carries the order's number.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT type_mf FROM t_PIn1_MF WHERE ID=%1;").arg(copy)).toLongLong(),
        m_order);
    EXPECT_TRUE(doc->lineHasScheme());
    EXPECT_EQ(doc->autoIconIndex(0), 2);
    // Attaching marks the line for scheme recalculation, and the icon switches to index 2.
    EXPECT_TRUE(doc->schemeRecalcMarked(l));

    materialRow(l, m_fabric, 1, 250, 1);
    materialRow(l, m_tube, 1, 80, 2);
    // Taking the scheme off asks first; the No keeps the link.
    m_prompter.answerConfirm(false);
    doc->toggleScheme();
    EXPECT_EQ(lineField(l, "id_schema").toLongLong(), copy);
    m_prompter.answerConfirm(true);
    doc->toggleScheme();
    EXPECT_EQ(lineField(l, "id_schema").toLongLong(), 0);
    EXPECT_FALSE(doc->schemeRecalcMarked(l));
    // The Yes removes the copy's type-1 rows but keeps the hand-added row, and leaves only the
    // catalogue scheme and its one table row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE type_calc=1;")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF;")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF_Tab;")), 1);
}

TEST_P(OrderLinesTest, AReadOnlyOrderRefusesEveryLineCommand)
{
    const qint64 l = line(m_order, 100, 1, 0);
    const qint64 row = materialRow(l, m_fabric, 1, 250, 2);
    // A second editor on an order that another editor has open is read-only.
    auto first = open();
    auto second = open();
    ASSERT_TRUE(second->readOnly());
    m_prompter.clear();

    // Every command below returns ChangedNothing or opens no edit, and none of them shows a
    // message.
    EXPECT_EQ(second->addLine(m_roller), ChangedNothing);
    EXPECT_EQ(second->deleteLine(), ChangedNothing);
    EXPECT_EQ(second->changeProduct(m_vertical), ChangedNothing);
    EXPECT_EQ(second->renameLine(QStringLiteral("другое")), ChangedNothing);
    EXPECT_FALSE(second->beginLineEdit(LineColumn::Width));
    EXPECT_EQ(second->setCalculationOff(true), ChangedNothing);
    EXPECT_EQ(second->attachScheme(catalogueScheme()), ChangedNothing);
    EXPECT_EQ(second->toggleScheme(), ChangedNothing);
    EXPECT_EQ(second->askRecalcAll(), ChangedNothing);
    EXPECT_EQ(second->addMaterial(m_tube), ChangedNothing);
    EXPECT_FALSE(second->beginMaterialEdit(MaterialColumn::Kolvo));
    EXPECT_EQ(second->deleteMaterial(), ChangedNothing);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro;")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE ID=%1;").arg(row)),
              1);
    EXPECT_TRUE(lineField(l, "new_name_prod").isNull());
    // Reading still works: the material list shows the line's one row.
    EXPECT_EQ(second->materials().count(), 1) << "the lists still show";
}

TEST_P(OrderLinesTest, TheCalculationSwitchIsKeptWithTheHeader)
{
    line(m_order, 0, 1, 0);
    line(m_order, 0, 1, 0);
    auto doc = open();
    // The switch reports a header change but does not by itself make the order unsaved, so
    // setComment is needed before save will write.
    EXPECT_EQ(doc->setCalculationOff(true), ChangedHeader);
    EXPECT_TRUE(doc->saved()) << "the switch alone marks nothing unsaved";
    doc->setComment(QStringLiteral("x"));
    ASSERT_EQ(doc->save(), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT auto_calc FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(m_order))
            .toInt(),
        1);
    doc.reset();

    // Reopening reads the switch back from the saved header.
    doc = open();
    EXPECT_TRUE(doc->calculationOff());
    // Switching it back on asks to recalculate every line; the cursor ends on the last.
    m_prompter.answerConfirm(true);
    EXPECT_TRUE(doc->setCalculationOff(false) & ChangedLines);
    ASSERT_FALSE(m_prompter.shown().isEmpty());
    EXPECT_EQ(m_prompter.shown().front(), QStringLiteral("Пересчитать всю таблицу изделий?"));
    EXPECT_FALSE(doc->calculationOff());
    // Recalculating both lines leaves the cursor on the last one, index 1.
    EXPECT_EQ(doc->currentLine(), 1);
}

VORLAN_DB_TEST_SUITE(OrderLinesTest);

} // namespace
