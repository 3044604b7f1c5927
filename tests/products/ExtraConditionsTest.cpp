/*
 * Checks the extra-conditions editor against a real database: conditions, their values, per-value
 * variables and numeric lookup tables. Each test seeds rows with the ProductFixture helpers. It
 * then drives ExtraConditions while the scripted prompter hands out queued input and confirm
 * answers in order and records every info message shown. Results are judged by return values and
 * by row counts in the t_PIn1DU* tables. They include the case where a multi-step deletion fails
 * part-way: every table must stay as it was, with no transaction left open.
 */
#include "ProductFixture.h"

#include "products/ExtraConditions.h"

namespace vorlan::test {
namespace {

class ExtraConditionsTest : public ProductFixture
{
protected:
    // Counts every row of the named table; the name is pasted into the SQL text, so only the fixed
    // table names below are passed.
    qint64 rows(const QString &table) { return count("SELECT COUNT(*) FROM " + table + ";"); }
};

TEST_P(ExtraConditionsTest, AVariableIsSavedThroughTheGuardOfItsValue)
{
    const qint64 value = this->value(condition("Тип управления"), "Цепочка");
    const qint64 v = variable(value, "kc", "1");
    ExtraConditions du(db(), prompter);
    bool accept = false;
    qint64 seen = 0;
    // The guard receives each pending variable change and decides. Returning false without calling
    // write() leaves the stored formula alone; with accept set, the result of write() becomes the
    // answer. productId is 0 because the change hangs on a condition value, not on a product.
    du.setChangeGuard([&](const CatalogueChange &change) {
        seen = change.conditionValueId;
        EXPECT_EQ(change.productId, 0);
        return accept && change.write();
    });
    const QString formula = QStringLiteral("SELECT formula FROM t_PIn1DUVar WHERE ID=%1;").arg(v);
    // Declined by the guard, so SaveVariable reports false, yet the guard was still asked and saw
    // the value the variable belongs to.
    EXPECT_FALSE(du.SaveVariable(v, "2", 0, 0));
    EXPECT_EQ(seen, value);
    EXPECT_EQ(scalar(formula).toString(), "1");
    accept = true;
    EXPECT_TRUE(du.SaveVariable(v, "2", 0, 0));
    EXPECT_EQ(scalar(formula).toString(), "2");
}

TEST_P(ExtraConditionsTest, ConditionsAndValuesAreNamedAndRenamed)
{
    ExtraConditions du(db(), prompter);
    // Three queued answers for three AddCondition calls: a name, a cancelled dialog (nullopt) and
    // an empty string; only the first creates a row.
    prompter.answerInput(QString("Управление")).answerInput(std::nullopt).answerInput(QString());
    EXPECT_TRUE(du.AddCondition());
    EXPECT_FALSE(du.AddCondition());
    EXPECT_FALSE(du.AddCondition());
    RowList conditions = du.conditions();
    ASSERT_EQ(conditions.count(), 1);
    const qint64 c = conditions.id(0);

    prompter.answerInput(QString("Тип управления"));
    EXPECT_TRUE(du.RenameCondition(c, "Управление"));
    EXPECT_EQ(du.conditions().text(0, "NameDu"), "Тип управления");

    // Condition id 0 means none chosen, so it is refused with a message before any name is asked.
    EXPECT_FALSE(du.AddValue(0));
    EXPECT_EQ(prompter.infos(), QStringList{"Не определено условие!"});
    prompter.answerInput(QString("Цепочка")).answerInput(QString("Шнур"));
    EXPECT_TRUE(du.AddValue(c));
    EXPECT_TRUE(du.AddValue(c));
    RowList values = du.values(c);
    ASSERT_EQ(values.count(), 2);
    prompter.answerInput(QString("Цепь"));
    // The old name is passed in and the new one comes from the queued answer; the second value
    // keeps its name.
    EXPECT_TRUE(du.RenameValue(values.id(0), "Цепочка"));
    EXPECT_EQ(du.values(c).text(0, "NameZnachDU"), "Цепь");
    EXPECT_EQ(du.values(c).text(1, "NameZnachDU"), "Шнур");
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_P(ExtraConditionsTest, VariableNamesAreSharedWithinAConditionOnly)
{
    const qint64 c1 = condition("Управление");
    const qint64 v1 = value(c1, "Цепь");
    const qint64 v2 = value(c1, "Шнур");
    const qint64 c2 = condition("Крепление");
    const qint64 v3 = value(c2, "Потолок");
    ExtraConditions du(db(), prompter);

    // A value id of 0 is refused with a message and takes none of the queued names.
    EXPECT_FALSE(du.AddVariable(c1, 0));
    EXPECT_EQ(prompter.infos(), QStringList{"Не определены значения для выбора!"});
    prompter.clear();
    prompter.answerInput(QString("k"))
        .answerInput(QString("k"))
        .answerInput(QString("k"))
        .answerInput(QString("k"));
    // One name is accepted for two values of the same condition, but refused twice in one value
    // and in a value of another condition, so two rows exist.
    EXPECT_TRUE(du.AddVariable(c1, v1));
    EXPECT_TRUE(du.AddVariable(c1, v2));  // another value of the same condition
    EXPECT_FALSE(du.AddVariable(c1, v1)); // twice in one value
    EXPECT_FALSE(du.AddVariable(c2, v3)); // a value of another condition
    const QString taken
        = "Переменная с таким именем уже \rзадействована в дополнительных условиях!";
    EXPECT_EQ(prompter.infos(), QStringList({taken, taken}));
    EXPECT_EQ(rows("t_PIn1DUVar"), 2);

    const qint64 k = du.variables(v2).id(0);
    // With no guard set, the save writes at once, and the formula, search table id and flag land
    // in formula, id_tab_search and uslovie.
    du.SaveVariable(k, "a/1000", 4, 1);
    const RowList saved = du.variables(v2);
    EXPECT_EQ(saved.text(0, "formula"), "a/1000");
    EXPECT_EQ(saved.value(0, "id_tab_search").toInt(), 4);
    EXPECT_EQ(saved.value(0, "uslovie").toInt(), 1);
    EXPECT_EQ(du.variables(v1).text(0, "formula"), "");

    // The first confirmation is declined, so nothing is deleted; the second goes through.
    prompter.answerConfirm(false).answerConfirm(true);
    EXPECT_FALSE(du.DeleteVariable(k));
    EXPECT_TRUE(du.DeleteVariable(k));
    EXPECT_EQ(du.variables(v2).count(), 0);
}

TEST_P(ExtraConditionsTest, DeletingAConditionRemovesItEverywhere)
{
    const qint64 c = condition("Управление");
    const qint64 v1 = value(c, "Цепь");
    const qint64 v2 = value(c, "Шнур");
    variable(v1, "k", "1");
    variable(v2, "k", "2");
    const qint64 keep = condition("Крепление");
    const qint64 kept = value(keep, "Стена");
    variable(kept, "m", "1");
    // Product 10 links the deleted condition with show_one 1 and the kept one with 0, and document
    // 5 has one row for a value of each.
    link(10, c, 1);
    link(10, keep, 0);
    insert(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (5, %1);")
               .arg(v2));
    insert(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (5, %1);")
               .arg(kept));
    ExtraConditions du(db(), prompter);

    // Each deletion asks twice: accepting the first and declining the second still deletes
    // nothing, and both prompts were shown.
    prompter.answerConfirm(true).answerConfirm(false);
    EXPECT_FALSE(du.DeleteCondition(c));
    EXPECT_EQ(rows("t_PIn1DUName"), 2);
    EXPECT_EQ(prompter.shown().size(), 2);

    prompter.answerConfirm(true).answerConfirm(true);
    EXPECT_TRUE(du.DeleteCondition(c));
    // Only the kept condition's rows remain: its value, its variable m, its document row and the
    // product's link to it.
    EXPECT_EQ(rows("t_PIn1DUName"), 1);
    EXPECT_EQ(rows("t_PIn1DUZnach"), 1);
    EXPECT_EQ(rows("t_PIn1DUVar"), 1);
    EXPECT_EQ(rows("t_PIn1DUDoc"), 1);
    EXPECT_EQ(rows("t_PIn1DUSpr"), 1);

    prompter.answerConfirm(true).answerConfirm(true);
    // Deleting a value removes its variables and document rows, but the product's link hangs on
    // the condition and stays.
    EXPECT_TRUE(du.DeleteValue(kept));
    EXPECT_EQ(rows("t_PIn1DUZnach"), 0);
    EXPECT_EQ(rows("t_PIn1DUVar"), 0);
    EXPECT_EQ(rows("t_PIn1DUDoc"), 0);
    EXPECT_EQ(rows("t_PIn1DUSpr"), 1); // the product keeps the condition
}

TEST_P(ExtraConditionsTest, ADeletionWithAFailedStepDeletesNothing)
{
    const qint64 c = condition("Управление");
    const qint64 v = value(c, "Цепь");
    variable(v, "k", "1");
    link(10, c, 1);
    insert(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (5, %1);")
               .arg(v));
    // The variables cannot be deleted: the steps before it are undone with the command.
    db().execute("ALTER TABLE t_PIn1DUVar RENAME TO t_PIn1DUVar_away;");
    ExtraConditions du(db(), prompter);
    for (const bool wholeCondition : {true, false}) {
        prompter.answerConfirm(true).answerConfirm(true);
        // Both paths hit the same failure: DbError escapes instead of a false return, and the
        // steps already done are undone with the transaction, which is closed.
        EXPECT_THROW(wholeCondition ? du.DeleteCondition(c) : du.DeleteValue(v), DbError);
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(rows("t_PIn1DUName"), 1);
        EXPECT_EQ(rows("t_PIn1DUZnach"), 1);
        EXPECT_EQ(rows("t_PIn1DUSpr"), 1);
        EXPECT_EQ(rows("t_PIn1DUDoc"), 1);
        EXPECT_EQ(rows("t_PIn1DUVar_away"), 1);
    }
}

TEST_P(ExtraConditionsTest, TableRowsTakeEitherSeparatorAndStaySorted)
{
    ExtraConditions du(db(), prompter);
    prompter.answerInput(QString("Ширина ламели"));
    ASSERT_TRUE(du.AddTable());
    const qint64 t = du.tables().id(0);
    // Each round forces one decimal separator; "2.5" and "1,25" are accepted under either, and the
    // table is emptied first so each round starts from no rows.
    for (const QChar sep : {QChar(','), QChar('.')}) {
        NumberFormat::forceDecimalSeparator(sep);
        db().execute("DELETE FROM t_PIn1DUTabZnach;");
        EXPECT_TRUE(du.AddTableRow(t, "2.5", "10"));
        EXPECT_TRUE(du.AddTableRow(t, "1,25", "-3,5"));
        prompter.clear();
        // A non-number is refused with a message quoting it, and no row is added.
        EXPECT_FALSE(du.AddTableRow(t, "1", "два"));
        EXPECT_EQ(prompter.infos(), QStringList{"\"два\" не является числом!"});
        // Rows come sorted by znach_right: 1.25 first, though it was added second.
        const RowList r = du.tableRows(t);
        ASSERT_EQ(r.count(), 2);
        EXPECT_DOUBLE_EQ(r.value(0, "znach_right").toDouble(), 1.25);
        EXPECT_DOUBLE_EQ(r.value(0, "rezult").toDouble(), -3.5);
        EXPECT_DOUBLE_EQ(r.value(1, "znach_right").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(r.value(1, "rezult").toDouble(), 10);
    }
    du.DeleteTableRow(du.tableRows(t).id(0));
    EXPECT_EQ(du.tableRows(t).count(), 1);
    // ControlFloat only turns commas into dots: "1.5,2" becomes "1.5.2", which is not itself
    // checked as a number.
    EXPECT_EQ(ExtraConditions::ControlFloat("1.5,2"), "1.5.2");
}

} // namespace

VORLAN_DB_TEST_SUITE(ExtraConditionsTest);

} // namespace vorlan::test
