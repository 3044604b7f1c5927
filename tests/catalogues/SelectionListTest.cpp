/*
 * Tests the list that switches between catalogue tables by mode. It checks captions, row order,
 * search, the "Filtr" view, choosing rows, and editing the values of one goods property. Each test
 * seeds rows through the fixture's connection and builds a SelectionList on it with the scripted
 * prompter. Results are read back through the list's rows model. The answers queued on the
 * prompter are taken in order by addValue, renameValue and deleteValue, so each answer must be
 * queued before the call that needs it.
 */
#include "CatalogueFixture.h"

#include "catalogues/SelectionList.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {
class SelectionListTest : public CatalogueTest
{
protected:
    // Inserts one property value and returns its new ID; the table and numSv are formatted into
    // the SQL text and only the name is bound.
    qint64 addValue(const QString &table, const QString &name, int numSv)
    {
        Query q = db().insertQuery(QStringLiteral("INSERT INTO %1 (name, num_sv) VALUES (:pN, %2);")
                                       .arg(table)
                                       .arg(numSv));
        q.bindText(QStringLiteral(":pN"), name);
        return q.execInsert();
    }
    QStringList names(SelectionList &list, const QString &field = QStringLiteral("name"))
    {
        QStringList out;
        // Fetches every row first, so that the loop below reads all the rows the query returns.
        list.rows().fetchAll();
        for (int r = 0; r < list.rows().rowCount(); ++r)
            out << list.rows().field(r, field).toString();
        return out;
    }
};
} // namespace

TEST_P(SelectionListTest, ModesListTheirRowsWithCaptions)
{
    exec(QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name, typeG) VALUES (1, 'Шторы', 1);"));
    exec(QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name, typeG) VALUES (2, 'Ялта', 0);"));
    exec(QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name, typeG) VALUES (3, 'Аура', 0);"));
    exec(QStringLiteral("INSERT INTO t_PIn1_MF (kod, name, type_mf) VALUES (1, 'Каталог', 0);"));
    exec(QStringLiteral("INSERT INTO t_PIn1_MF (kod, name, type_mf) VALUES (2, 'Копия', 1);"));
    exec(QStringLiteral("INSERT INTO t_PIn1_MF (kod, name, type_mf) VALUES (3, 'Новая', 0);"));

    SelectionList list(db(), prompter);
    ASSERT_TRUE(list.setMode(SelectionList::Products));
    EXPECT_EQ(list.modeCaption(), QStringLiteral("Выбор продукции"));
    // The two typeG 0 rows come before the typeG 1 row, and the TG column follows the same order.
    EXPECT_EQ(names(list), (QStringList{"Аура", "Ялта", "Шторы"}));
    EXPECT_EQ(names(list, QStringLiteral("TG")), (QStringList{"В", "В", "Г"}));
    EXPECT_TRUE(list.hasSearch());
    // Searching by name matches the typed start "ял" against "Ялта" regardless of letter case and
    // returns its row, 1.
    EXPECT_EQ(list.findRow(QStringLiteral("ял")), 1);
    list.setSearchByCode(true);
    // With code search, "1" finds the row whose Kod is 1, "Шторы", which is shown last, at row 2.
    EXPECT_EQ(list.findRow(QStringLiteral("1")), 2);

    // "Filtr": only the rows shown can be chosen; with none shown nothing can.
    list.setSearchByCode(false);
    list.setFilter(true, QStringLiteral("ял"));
    EXPECT_EQ(list.firstShown(), 1);
    // Row 0 ("Аура") is hidden by the filter, so it cannot be chosen even though it is still in
    // the rows.
    EXPECT_FALSE(list.select(0).has_value());
    EXPECT_EQ(list.select(1)->name, QStringLiteral("Ялта"));
    list.setFilter(true, QStringLiteral("нет такой"));
    EXPECT_FALSE(list.hasShownRows());
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(list.select(r).has_value()) << r;
    list.setFilter(false);
    // Turning the filter off makes every row choosable again.
    EXPECT_EQ(list.select(0)->name, QStringLiteral("Аура"));

    // Of the three t_PIn1_MF rows, "Копия" (type_mf 1) is left out, and kod 3 comes before kod 1.
    ASSERT_TRUE(list.setMode(SelectionList::Schemes)); // only catalogue schemes, newest first
    EXPECT_EQ(names(list), (QStringList{"Новая", "Каталог"}));

    ASSERT_TRUE(list.setMode(SelectionList::CashDesks));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(list.select(0).has_value());
    // Mode 5 is refused.
    EXPECT_FALSE(list.setMode(5));

    const qint64 unit = addUnit(QStringLiteral("шт"));
    ASSERT_TRUE(list.setMode(SelectionList::Units));
    const auto row = list.select(0);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->id, unit);
    EXPECT_EQ(row->name, QStringLiteral("шт"));
}

TEST_P(SelectionListTest, PropertyValuesOfOneNumber)
{
    // A value of property 1, which the property-2 list below must not show.
    addValue(QStringLiteral("tSVTovar"), QStringLiteral("Белый"), 1);
    const qint64 wide = addValue(QStringLiteral("tSVTovar"), QStringLiteral("89 мм"), 2);
    SelectionList list(db(), prompter);
    list.setPropertyNumber(2);
    ASSERT_TRUE(list.setMode(SelectionList::GoodsProperty));
    EXPECT_EQ(names(list), QStringList{"89 мм"});

    prompter.answerInput(QStringLiteral("127 мм"));
    EXPECT_TRUE(list.addValue());
    // The typed text is added under the current property number, so property 2 now has two values.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSVTovar WHERE num_sv=2;"), 2);
    prompter.answerInput(QString()); // an empty text adds nothing
    EXPECT_FALSE(list.addValue());

    // Renaming to the same text, or to nothing, writes nothing.
    prompter.answerInput(QStringLiteral("89 мм")).answerInput(QString()).answerInput(std::nullopt);
    EXPECT_FALSE(list.renameValue(0));
    EXPECT_FALSE(list.renameValue(0));
    EXPECT_FALSE(list.renameValue(0));
    prompter.answerInput(QStringLiteral("90 мм"));
    // findId turns the value's ID into its row in the list.
    EXPECT_TRUE(list.renameValue(list.rows().findId(wide)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM tSVTovar WHERE ID=%1;").arg(wide)).toString(),
              QStringLiteral("90 мм"));
    // Proves each queued answer was taken by a call, and none was left over.
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_P(SelectionListTest, ReferencedValueIsNotDeleted)
{
    const qint64 used = addValue(QStringLiteral("tSVTovar"), QStringLiteral("Коллекция А"), 3);
    const qint64 free = addValue(QStringLiteral("tSVTovar"), QStringLiteral("Коллекция Б"), 3);
    const qint64 goods = addGoods(QStringLiteral("Ткань"), 0, 1);
    // Links the first value to a goods through id_sv3, the column of property number 3.
    exec(QStringLiteral("UPDATE tTovar SET id_sv3=%1 WHERE ID=%2;").arg(used).arg(goods));

    SelectionList list(db(), prompter);
    list.setPropertyNumber(3);
    list.setMode(SelectionList::GoodsProperty);
    prompter.answerConfirm(true);
    EXPECT_FALSE(list.deleteValue(list.rows().findId(used)));
    EXPECT_EQ(prompter.infos().value(0),
              QStringLiteral("Имеются ссылки на элемент!\rУдаление запрещено!"));
    prompter.answerConfirm(false);
    // A declined confirmation leaves the unreferenced value in place.
    EXPECT_FALSE(list.deleteValue(list.rows().findId(free)));
    prompter.answerConfirm(true);
    EXPECT_TRUE(list.deleteValue(list.rows().findId(free)));
    // Only the referenced value remains.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSVTovar;"), 1);
}

VORLAN_DB_TEST_SUITE(SelectionListTest);
