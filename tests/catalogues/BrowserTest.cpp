/*
 * Runs CatalogueBrowser, the group-tree helpers, GroupEditor and StockDisplay against a database,
 * once for each engine of VORLAN_DB_TEST_SUITE. SetUp adds seven goods groups five levels deep.
 * The tests add goods, counterparties and document rows with SQL, drive the browser as a user
 * would, and check the grid names, the table rows and the messages the prompter recorded. Confirm
 * answers are queued on the prompter before the action that asks for one. Settings carry the
 * remembered group and search mode from one browser to the next.
 */
#include "CatalogueFixture.h"

#include "catalogues/CatalogueBrowser.h"
#include "catalogues/GroupTree.h"
#include "catalogues/StockDisplay.h"
#include "platform/NumberFormat.h"

#include <QCoreApplication>

using namespace vorlan;
using namespace vorlan::test;

namespace {
const QString kGoodsGroups = QStringLiteral("tGroupTovar");

// Groups A (code 2) and B (code 1) at the top; A > A1 > A11 > A111 > A1111 (depth 5).
class BrowserTest : public CatalogueTest
{
protected:
    // When the base SetUp has skipped the test, nothing is added and the ids stay 0.
    void SetUp() override
    {
        CatalogueTest::SetUp();
        if (IsSkipped())
            return;
        // A2 is added before A1 but has code 9, so code order puts A1 first. Each group gets its
        // ancestors from the top down, so A1111 has four and sits at depth 5.
        a = addGroup(kGoodsGroups, 2, QStringLiteral("A"));
        b = addGroup(kGoodsGroups, 1, QStringLiteral("B"));
        a2 = addGroup(kGoodsGroups, 9, QStringLiteral("A2"), {a});
        a1 = addGroup(kGoodsGroups, 3, QStringLiteral("A1"), {a});
        a11 = addGroup(kGoodsGroups, 4, QStringLiteral("A11"), {a, a1});
        a111 = addGroup(kGoodsGroups, 5, QStringLiteral("A111"), {a, a1, a11});
        a1111 = addGroup(kGoodsGroups, 6, QStringLiteral("A1111"), {a, a1, a11, a111});
    }
    // Returns the names of the grid rows in display order; fetchAll is called before rowCount is
    // read, so every row is counted.
    QStringList gridNames(CatalogueBrowser &browser)
    {
        QStringList out;
        browser.rows().fetchAll();
        for (int r = 0; r < browser.rows().rowCount(); ++r)
            out << browser.rows().field(r, QStringLiteral("name")).toString();
        return out;
    }
    qint64 a = 0, b = 0, a1 = 0, a2 = 0, a11 = 0, a111 = 0, a1111 = 0;
};
} // namespace

TEST_P(BrowserTest, TreeHasFiveLevelsInCodeOrder)
{
    // Parent5 set as well: still a group of the deepest level, under its Parent4.
    const qint64 full
        = addGroup(kGoodsGroups, 7, QStringLiteral("A1112"), {a, a1, a11, a111, a1111});
    // B has code 1, so it comes before A. Below each node come its subgroups by code, depth first:
    // A1 and A2 at depth 2, then the chain down to depth 5.
    const auto nodes = loadGroupTree(db(), kGoodsGroups);
    ASSERT_EQ(nodes.size(), 8u);
    QStringList order;
    for (const auto &n : nodes)
        order << QStringLiteral("%1:%2").arg(n.name).arg(n.depth);
    EXPECT_EQ(order,
              (QStringList{"B:1", "A:1", "A1:2", "A2:2", "A11:3", "A111:4", "A1111:5", "A1112:5"}));
    // parent holds an index into the same list. A11 at index 4 has parent 2, which is A1. A1112 at
    // index 7 has parent 5, which is A111 and not A1111, because a depth-5 group sits under its
    // Parent4.
    EXPECT_EQ(nodes[4].parent, 2);
    EXPECT_EQ(nodes[7].parent, 5);
    CatalogueBrowser browser(services(), prompter, settings);
    // Opening the browser at a group id makes that group current; here it is A1112, at level 5.
    browser.setTypeSpr(KindGoods, full);
    EXPECT_EQ(browser.curGroupId(), full);
    EXPECT_EQ(browser.curGroupLevel(), 5);
    browser.openGroup(a111);
    EXPECT_EQ(gridNames(browser), (QStringList{"A1111", "A1112"}));

    // New groups: under a depth-2 group its ancestors plus itself; under depth 5 a sibling.
    const auto under2 = ancestorsForNewGroup(db(), kGoodsGroups, a1);
    // Under A1, at depth 2, a new group's ancestors are A and A1. Under A1111, at depth 5, they
    // stop at A111, so the new group becomes A1111's sibling.
    EXPECT_EQ(under2, (std::array<qint64, 5>{a, a1, 0, 0, 0}));
    const auto under5 = ancestorsForNewGroup(db(), kGoodsGroups, a1111);
    EXPECT_EQ(under5, (std::array<qint64, 5>{a, a1, a11, a111, 0}));

    // load(-1) starts a new group under A1. The code offered is 10, one past 9, the largest code
    // in the table.
    GroupEditor editor(services(), prompter, KindGoods, a1);
    ASSERT_TRUE(editor.load(-1));
    EXPECT_EQ(editor.fields().kod, QStringLiteral("10"));
    editor.fields().name = QStringLiteral("Новая");
    ASSERT_TRUE(editor.save());
    // The saved group's Parent columns are those ancestorsForNewGroup gives: A, then A1, then 0.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Parent1 FROM tGroupTovar WHERE ID=%1;").arg(editor.id()))
            .toLongLong(),
        a);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Parent2 FROM tGroupTovar WHERE ID=%1;").arg(editor.id()))
            .toLongLong(),
        a1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Parent3 FROM tGroupTovar WHERE ID=%1;").arg(editor.id()))
            .toLongLong(),
        0);

    // A code goes into the statement only as a number.
    GroupEditor edit(services(), prompter, KindGoods, 0);
    ASSERT_TRUE(edit.load(b));
    edit.fields().kod = QStringLiteral("1, name='x'");
    // A code that is no number fails with the numeric-fields message, and an empty one with the
    // required-fields message; B's row keeps its name through both.
    EXPECT_FALSE(edit.save());
    edit.fields().kod = QString();
    EXPECT_FALSE(edit.save());
    EXPECT_EQ(prompter.infos(), (QStringList{"Ошибка при заполнении числовых полей!",
                                             "Не заполнены обязательные поля!"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM tGroupTovar WHERE ID=%1;").arg(b)).toString(),
              "B");
}

TEST_P(BrowserTest, GridListsSubgroupsThenElementsAndFiltersByName)
{
    addGoods(QStringLiteral("Ламель белая"), a, 1);
    addGoods(QStringLiteral("Карниз"), a, 2);
    addGoods(QStringLiteral("Ламель бежевая"), a, 3);
    addGoods(QStringLiteral("Цепочка"), b, 4);
    settings.gSelGroupID_Tov = a;
    // The remembered group A opens at level 1. The grid lists A's subgroups by code, then its
    // goods by name regardless of their codes.
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setModeSpr(CatalogueBrowser::ModeSelect);
    browser.setTypeSpr(KindGoods);
    EXPECT_EQ(browser.caption(), QStringLiteral("Справочник: Номенклатура (ВЫБОР)"));
    EXPECT_EQ(browser.curGroupId(), a);
    EXPECT_EQ(browser.curGroupLevel(), 1);
    EXPECT_EQ(gridNames(browser),
              (QStringList{"A1", "A2", "Карниз", "Ламель бежевая", "Ламель белая"}));

    // Name search filters the goods only; the subgroups A1 and A2 stay listed.
    browser.setSearchText(QStringLiteral("Ламель б"));
    EXPECT_EQ(gridNames(browser), (QStringList{"A1", "A2", "Ламель бежевая", "Ламель белая"}));
    // A typed '%' is a percent sign, not any run of characters.
    browser.setSearchText(QStringLiteral("%"));
    EXPECT_EQ(gridNames(browser), (QStringList{"A1", "A2"}));
    browser.setSearchText(QString());

    // A switch of the search mode, there and back, shows the whole list again.
    browser.setSearchText(QStringLiteral("Ламель"));
    // Switching to code search and back clears the search text, so the whole list returns.
    browser.setSearchMode(CatalogueBrowser::SearchByCode);
    browser.setSearchText(QStringLiteral("3"));
    browser.setSearchMode(CatalogueBrowser::SearchByName);
    EXPECT_EQ(browser.searchText(), QString());
    EXPECT_EQ(gridNames(browser),
              (QStringList{"A1", "A2", "Карниз", "Ламель бежевая", "Ламель белая"}));

    // A group row opens the group and does not select; an element row selects.
    EXPECT_EQ(browser.activate(0), CatalogueBrowser::Activation::OpenedGroup);
    EXPECT_EQ(browser.curGroupId(), a1);
    EXPECT_EQ(gridNames(browser), QStringList{"A11"});
    browser.openGroup(a111);
    EXPECT_EQ(gridNames(browser), QStringList{"A1111"});
    browser.openGroup(a1111); // depth 5 has no subgroups
    EXPECT_TRUE(gridNames(browser).isEmpty());
    // selectNode(-1) goes to the root, which lists A and B.
    browser.selectNode(-1);
    EXPECT_EQ(gridNames(browser), (QStringList{"A", "B"}));
    browser.openGroup(b);
    EXPECT_EQ(browser.activate(0), CatalogueBrowser::Activation::Selected);
    EXPECT_EQ(browser.selectedElement().name, QStringLiteral("Цепочка"));

    // Groups off: every element by name; the tree still moves the current group.
    browser.setGroupsOn(false);
    EXPECT_EQ(gridNames(browser).size(), 4);
    browser.selectNode(browser.nodeOf(a2));
    EXPECT_EQ(gridNames(browser).size(), 4);
    EXPECT_TRUE(browser.moveElement(0));
    EXPECT_FALSE(browser.moveElement(0)); // already there
    EXPECT_EQ(count("SELECT COUNT(*) FROM tTovar WHERE ParentID=" + QString::number(a2) + ";"), 1);

    // close stores the current group in settings for the next browser.
    browser.close();
    EXPECT_EQ(settings.gSelGroupID_Tov, a2);

    // A remembered group that is gone opens the root.
    settings.gSelGroupID_Tov = 9999;
    CatalogueBrowser again(services(), prompter, settings);
    again.setTypeSpr(KindGoods);
    // The root is group 0.
    EXPECT_EQ(again.curGroupId(), 0);
}

TEST_P(BrowserTest, NameSearchTakesWildcardsAndEscapesAsTypedCharacters)
{
    for (const char *name : {"Ткань 50% лён", "Ткань 50 лён", "Ткань 5_0", "Ткань 5x0",
                             "Профиль \\ 2", "Профиль 2", "Шнур!1", "Шнур 1"})
        addGoods(QString::fromUtf8(name), b, 0);
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setTypeSpr(KindGoods);
    browser.setGroupsOn(false);
    const struct
    {
        const char *typed;
        QStringList found;
    } cases[] = {
        {"Ткань 50%", {"Ткань 50% лён"}},
        {"Ткань 5_", {"Ткань 5_0"}},
        {"Профиль \\", {"Профиль \\ 2"}},
        {"Шнур!", {"Шнур!1"}},
        {"ткань 50", {"Ткань 50 лён", "Ткань 50% лён"}}, // in code-unit order
    };
    // The last case matches "Ткань" from "ткань", so the name search ignores letter case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        browser.setSearchText(QString::fromUtf8(c.typed));
        QStringList names = gridNames(browser);
        names.sort(); // the engines' collations order punctuation differently
        EXPECT_EQ(names, c.found);
    }
}

TEST_P(BrowserTest, CodeAndArticleSearchWalkForwardOnly)
{
    // Goods 1 to 6 in B get codes 11 to 16 and articles ART-1 to ART-6, so code 14 and ART-5 fall
    // in rows 3 and 4.
    for (int i = 1; i <= 6; ++i)
        addGoods(QStringLiteral("Товар %1").arg(i), b, 10 + i, QStringLiteral("ART-%1").arg(i));
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setTypeSpr(KindGoods, b);
    browser.setSearchMode(CatalogueBrowser::SearchByCode);
    // The mode is stored in settings as 1, and code search waits for Enter instead of filtering as
    // the user types.
    EXPECT_EQ(settings.gSelSearchMode, 1);
    EXPECT_FALSE(browser.searchesAsYouType());
    // searchEnter(text, from) gives the first matching row at or after from. Code 14 is row 3;
    // code 12 lies above row 3 and gives -1; row 3 itself still matches from row 3.
    EXPECT_EQ(browser.searchEnter(QStringLiteral("14"), 0), 3);
    EXPECT_EQ(browser.searchEnter(QStringLiteral("12"), 3), -1); // above the current row
    EXPECT_EQ(browser.searchEnter(QStringLiteral("14"), 3), 3);
    browser.setSearchMode(CatalogueBrowser::SearchByArticle);
    EXPECT_EQ(browser.searchEnter(QStringLiteral("ART-5"), 0), 4);
    EXPECT_EQ(browser.codeOfArticle(QStringLiteral("нет такого")), -1);
    EXPECT_EQ(browser.searchEnter(QStringLiteral("нет такого"), 0), -1);
    browser.setSearchMode(CatalogueBrowser::SearchByCode);
    // Text that is no code gives -1 and one error message.
    EXPECT_EQ(browser.searchEnter(QStringLiteral("abc"), 0), -1);
    EXPECT_EQ(prompter.errors().size(), 1);
}

TEST_P(BrowserTest, DeletingGroupsAndGoods)
{
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setTypeSpr(KindGoods);
    const qint64 goods = addGoods(QStringLiteral("Ламель"), a11, 1);
    // Each of the seven delete calls in this test takes one queued answer, refused ones included,
    // as allAnswersUsed confirms at the end.
    prompter.answerConfirm(true);
    EXPECT_FALSE(browser.deleteGroup(a));
    EXPECT_EQ(prompter.infos().value(0),
              QStringLiteral("Группа не пустая! (1)\rУдаление запрещено!"));

    // One receipt line and two sale lines.
    exec(QStringLiteral("INSERT INTO tTabPrichod (id_doc, id_tovar) VALUES (1, %1);").arg(goods));
    exec(QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar) VALUES (1, %1);").arg(goods));
    exec(QStringLiteral("INSERT INTO tTabRaschod (id_doc, id_tovar) VALUES (2, %1);").arg(goods));
    exec(QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, Cena) VALUES (%1, 1, 5);")
             .arg(goods));
    prompter.answerConfirm(true);
    // Three references are counted: one receipt line and two sale lines. The price row is not
    // counted among them.
    EXPECT_FALSE(browser.delElement(goods));
    EXPECT_EQ(prompter.infos().value(1),
              QStringLiteral("Имеются ссылки на элемент! (3)\rУдаление запрещено!"));
    exec(QStringLiteral("DELETE FROM tTabPrichod;"));
    exec(QStringLiteral("DELETE FROM tTabRaschod;"));

    // A lock on the element refuses the delete with its own message; the lock is lifted right
    // after.
    services().SetBlocking(LockCatalogueElement, KindGoods, goods, true);
    prompter.answerConfirm(true);
    EXPECT_FALSE(browser.delElement(goods));
    EXPECT_EQ(prompter.infos().value(2),
              QStringLiteral("Элемент справочника используется!\rУдаление запрещено!"));
    services().SetBlocking(LockCatalogueElement, KindGoods, goods, false);

    // The question comes first; "No" leaves everything as it is.
    prompter.answerConfirm(false);
    EXPECT_FALSE(browser.delElement(goods));
    prompter.answerConfirm(false);
    EXPECT_FALSE(browser.deleteGroup(a));
    EXPECT_EQ(prompter.shown().back(), QStringLiteral("Хотите действительно удалить элемент?"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tTovar;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tGroupTovar;"), 7);

    prompter.answerConfirm(true);
    EXPECT_TRUE(browser.delElement(goods));
    // The element's prices go with it, and the deletion is logged as action 510.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tCena;"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=510 AND kod_INT=1;"),
              1);

    // A depth-1 group with empty subgroups goes in one statement with all of them.
    prompter.answerConfirm(true);
    // Deleting A removes all six groups under and including it, leaving only B, and the browser's
    // tree drops them too.
    EXPECT_TRUE(browser.deleteGroup(a));
    EXPECT_TRUE(prompter.allAnswersUsed());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tGroupTovar;"), 1);
    EXPECT_EQ(browser.groups().size(), 1u);
}

TEST_P(BrowserTest, FailedDeleteKeepsThePricesAndWritesNoLog)
{
    if (!db().dialect().isSQLite())
        GTEST_SKIP() << "the failing statement is made with an SQLite trigger";
    // The element's delete fails, or the log entry after it: either way nothing is deleted.
    const char *const triggers[] = {
        "CREATE TRIGGER no_delete BEFORE DELETE ON tTovar "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
        "CREATE TRIGGER no_log BEFORE INSERT ON tListActionUsers "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
    };
    // Each pass starts from one goods row with one price and installs one trigger. It then drops
    // the trigger by its name, the third word of the statement, such as no_delete.
    for (const char *trigger : triggers) {
        exec(QStringLiteral("DELETE FROM tTovar;"));
        exec(QStringLiteral("DELETE FROM tCena;"));
        const qint64 goods = addGoods(QStringLiteral("Ламель"), b, 1);
        exec(QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, Cena) VALUES (%1, 1, 5);")
                 .arg(goods));
        db().execute(QString::fromUtf8(trigger));
        CatalogueBrowser browser(services(), prompter, settings);
        browser.setTypeSpr(KindGoods, b);
        prompter.clear();
        prompter.answerConfirm(true);
        EXPECT_FALSE(browser.delElement(goods)) << trigger;
        EXPECT_EQ(prompter.infos(), QStringList{"Ошибка при удалении элемента!"}) << trigger;
        EXPECT_EQ(count("SELECT COUNT(*) FROM tTovar;"), 1) << trigger;
        // The price row surviving shows that the price delete is undone along with the failed
        // element delete or log entry.
        EXPECT_EQ(count("SELECT COUNT(*) FROM tCena;"), 1) << trigger;
        EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0) << trigger;
        EXPECT_EQ(gridNames(browser), QStringList{"Ламель"}) << trigger;
        db().execute(QStringLiteral("DROP TRIGGER %1;")
                         .arg(QString::fromUtf8(trigger).section(QLatin1Char(' '), 2, 2)));
    }
}

TEST_P(BrowserTest, CounterpartyWithoutDocumentsGoesWithItsAccounts)
{
    // Иванов has only a bank account; Петров has a sale document and a reservation.
    const qint64 group = addGroup(QStringLiteral("tGroupKontra"), 1, QStringLiteral("Частные"));
    const qint64 buyer = addKontra(QStringLiteral("Иванов"), group, 7);
    const qint64 other = addKontra(QStringLiteral("Петров"), group, 8);
    exec(QStringLiteral("INSERT INTO tBankRS (name, id_ka) VALUES ('40702', %1);").arg(buyer));
    exec(QStringLiteral(
             "INSERT INTO tDocRaschod (numdoc, kod_vid_doc, id_kontra) VALUES (1, 4, %1);")
             .arg(other));
    exec(
        QStringLiteral("INSERT INTO tDocReserv (numdoc, kod_vid_doc, id_kontra) VALUES (1, 5, %1);")
            .arg(other));

    settings.gSelGroupID_KA = group;
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setTypeSpr(KindCounterparties);
    EXPECT_EQ(browser.caption(), QStringLiteral("Справочник: Контрагенты"));
    EXPECT_EQ(gridNames(browser), (QStringList{"Иванов", "Петров"}));
    // Counterparties have no code search. Outside select mode, activating an element row opens it
    // for editing.
    EXPECT_EQ(browser.findByKod(8, 0), -1); // no code search for counterparties
    EXPECT_EQ(browser.activate(0), CatalogueBrowser::Activation::EditElement);

    // Two confirm answers are queued, one for each delete call below.
    prompter.answerConfirm(true).answerConfirm(true);
    EXPECT_FALSE(browser.delElement(other));
    // Both of Петров's documents count as references. Иванов's bank account goes with him, and the
    // deletion is logged as action 511.
    EXPECT_EQ(prompter.infos().value(0),
              QStringLiteral("Имеются ссылки на элемент! (2)\rУдаление запрещено!"));
    EXPECT_TRUE(browser.delElement(buyer));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tBankRS;"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=511;"), 1);
    EXPECT_EQ(gridNames(browser), QStringList{"Петров"});
}

TEST_P(BrowserTest, StockShowsOnlyWhenTheCursorRests)
{
    const qint64 goods = addGoods(QStringLiteral("Ламель"), b, 1);
    exec(QStringLiteral("INSERT INTO tRegDvigToROL (id_tovar, id_sklad, dt_record, kolvo) "
                        "VALUES (%1, 1, '2020-01-01 00:00:00', 12.5);")
             .arg(goods));
    CatalogueBrowser browser(services(), prompter, settings);
    browser.setTypeSpr(KindGoods, b);
    // QCoreApplication keeps references to argc and argv, so they are static; once an application
    // exists, later tests reuse it.
    static int argc = 1;
    static char name[] = "vorlan_catalogues_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // the timers need an event dispatcher
    int reads = 0;
    QStringList shown;
    // reads counts each call of the reader, so the test sees when stock is actually read.
    StockDisplay display([&] {
        ++reads;
        return browser.stockTexts(0);
    });
    QObject::connect(&display, &StockDisplay::textsChanged,
                     [&](const QString &s, const QString &) { shown << s; });
    // Each scroll shows kPending. A read happens only when a calc timer is followed by a work
    // timer with no scroll between them, so the first pair of timers reads nothing and the second
    // reads once.
    display.scrolled();
    display.onCalcTimer();
    display.scrolled(); // moved again before the second timer
    display.onWorkTimer();
    EXPECT_EQ(reads, 0);
    display.onCalcTimer();
    display.onWorkTimer();
    EXPECT_EQ(reads, 1);
    // The 12.5 in the table shows with two decimals and the current separator.
    const QString stock
        = QStringLiteral("12") + NumberFormat::decimalSeparator() + QStringLiteral("50");
    EXPECT_EQ(shown, (QStringList{StockDisplay::kPending, StockDisplay::kPending, stock}));

    // At the root the grid shows groups, and the stock texts for a group row and for a row past
    // the end are "-".
    browser.selectNode(-1); // group rows show "-"
    EXPECT_EQ(browser.stockTexts(0).first, QStringLiteral("-"));
    EXPECT_EQ(browser.stockTexts(99).second, QStringLiteral("-"));
}

VORLAN_DB_TEST_SUITE(BrowserTest);
