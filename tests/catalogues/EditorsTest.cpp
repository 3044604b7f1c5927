/*
 * Drives the catalogue editors against a real database: GoodsEditor, CounterpartyEditor,
 * GroupEditor, PriceTypeEditor with PriceList, and GoodsInstruction. Each test loads an element,
 * edits public fields, saves, and reads the stored columns back with scalar queries. A negative id
 * opens a new element whose ParentID becomes the negated value, as load(-12) saving ParentID 12
 * shows. The shared ScriptedPrompter feeds queued picks and confirmations and records info and
 * error messages, so tests clear it before checking a new message. Editors also hold element locks
 * through services(), checked by the read-only and closing tests.
 */
#include "CatalogueFixture.h"

#include "catalogues/CounterpartyEditor.h"
#include "catalogues/GoodsEditor.h"
#include "catalogues/GoodsInstruction.h"
#include "catalogues/GroupTree.h"
#include "catalogues/PriceList.h"
#include "platform/NumberFormat.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {
class EditorsTest : public CatalogueTest
{
protected:
    // The three captions name the item's properties: pickProperty(1) uses the first, shown as
    // "Свойство: Цвет".
    std::unique_ptr<GoodsEditor> goodsEditor()
    {
        return std::make_unique<GoodsEditor>(services(), prompter,
                                             std::array<QString, 3>{QStringLiteral("Цвет"),
                                                                    QStringLiteral("Ширина"),
                                                                    QStringLiteral("Коллекция")});
    }
    // The column name is formatted into the SQL, so only fixed column names from the tests are
    // passed.
    QVariant goodsColumn(qint64 id, const QString &column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM tTovar WHERE ID=%2;").arg(column).arg(id));
    }
};
} // namespace

TEST_P(EditorsTest, NewGoodsWithOnlyTheBaseUnit)
{
    // An existing item with kod 41 makes the new item's proposed code 42.
    addGoods(QStringLiteral("Старый"), 0, 41);
    const qint64 pcs = addUnit(QStringLiteral("шт"));
    const qint64 metre = addUnit(QStringLiteral("м"));
    auto editor = goodsEditor();
    // A new item under parent 12.
    ASSERT_TRUE(editor->load(-12));
    EXPECT_TRUE(editor->fields().onlyBase);
    EXPECT_EQ(editor->fields().nds, QStringLiteral("0"));
    editor->fields().name = QStringLiteral("Ламель");
    // A name alone is not enough: with no base unit the save is refused and the required-fields
    // message is shown.
    EXPECT_FALSE(editor->save()); // no base unit
    EXPECT_EQ(prompter.infos().value(0), QStringLiteral("Не заполнены обязательные поля!"));

    // Each pick call takes the answer queued just before it: metre as main unit, then pcs as base
    // unit.
    prompter.answerPick(PickedRow{metre, QStringLiteral("м")});
    editor->setOnlyBase(false);
    ASSERT_TRUE(editor->pickMainUnit());
    prompter.answerPick(PickedRow{pcs, QStringLiteral("шт")});
    ASSERT_TRUE(editor->pickBaseUnit());
    // The base-unit pick is the first recorded request and is made with mode 2.
    EXPECT_EQ(prompter.pickRequests().at(0).mode, 2);
    // Setting onlyBase back to true discards the separate main unit: it follows the base unit
    // "шт", and koef_ei is saved as 1.0 rather than 2,5.
    editor->fields().koef = QStringLiteral("2,5");
    editor->setOnlyBase(true);
    EXPECT_EQ(editor->fields().osnEiName, QStringLiteral("шт"));
    prompter.answerPick(PickedRow{77, QStringLiteral("Белый")});
    ASSERT_TRUE(editor->pickProperty(1));
    EXPECT_EQ(prompter.pickRequests().back().mode, 18);
    EXPECT_EQ(prompter.pickRequests().back().caption, QStringLiteral("Свойство: Цвет"));

    // Both return false here, before the item has ever been saved.
    EXPECT_FALSE(editor->createBarcode());
    EXPECT_FALSE(editor->checkPrices());
    // An emptied kasOtdel is stored as 1, as the check after saving shows.
    editor->fields().kasOtdel.clear();
    ASSERT_TRUE(editor->save());
    const qint64 id = editor->goodsId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(goodsColumn(id, "kod").toInt(), 42);
    EXPECT_EQ(goodsColumn(id, "ParentID").toInt(), 12);
    EXPECT_EQ(goodsColumn(id, "typefields").toInt(), 1);
    EXPECT_EQ(goodsColumn(id, "id_osn_ei").toLongLong(), pcs);
    EXPECT_DOUBLE_EQ(goodsColumn(id, "koef_ei").toDouble(), 1.0);
    EXPECT_EQ(goodsColumn(id, "kasOtdel").toInt(), 1);
    EXPECT_EQ(goodsColumn(id, "name_sv1").toString(), QStringLiteral("Белый"));
    // One log row with kod_action 610 whose kod_INT is the new code 42.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=610 AND kod_INT=42;"),
              1);
}

TEST_P(EditorsTest, GoodsFieldChecks)
{
    const qint64 unit = addUnit(QStringLiteral("шт"));
    const qint64 mine = addGoods(QStringLiteral("Мой"), 0, 1);
    const qint64 other = addGoods(QStringLiteral("Чужой"), 0, 2);
    // mine gets a unit and barcode 200; other holds barcode 201, the duplicate used in the last
    // case.
    exec(QStringLiteral("UPDATE tTovar SET id_bas_ei=%1, id_osn_ei=%1, shtrich='200' WHERE ID=%2;")
             .arg(unit)
             .arg(mine));
    exec(QStringLiteral("UPDATE tTovar SET shtrich='201' WHERE ID=%1;").arg(other));

    auto editor = goodsEditor();
    ASSERT_TRUE(editor->load(mine));
    EXPECT_EQ(editor->fields().basEiName, QStringLiteral("шт"));
    // Each case restores this snapshot, so exactly one field is wrong per save.
    const GoodsFields loaded = editor->fields();
    const struct
    {
        const char *field;
        const char *value;
        const char *message;
    } cases[] = {
        {"kasOtdel", "-1", "Ошибка заполнения полей!"},
        {"kasOtdel", "а", "Ошибка при заполнении числовых полей!"},
        {"koef", "0", "Ошибка заполнения полей!"},
        {"nds", "-5", "Ошибка заполнения полей!"},
        {"kod", "1 OR 1=1", "Ошибка при заполнении числовых полей!"},
        {"kod", "", "Не заполнен код номенклатуры!"}, // an item that has a code keeps one
        {"kod", " ", "Не заполнен код номенклатуры!"},
        {"shtrich", "201", "Штрих код не уникальный!"},
    };
    for (const auto &c : cases) {
        editor->fields() = loaded;
        GoodsFields &f = editor->fields();
        const QString v = QString::fromUtf8(c.value);
        const QString field = QString::fromLatin1(c.field);
        if (field == "kasOtdel")
            f.kasOtdel = v;
        if (field == "koef") {
            f.koef = v;
            f.onlyBase = false;
        }
        if (field == "nds")
            f.nds = v;
        if (field == "kod")
            f.kod = v;
        if (field == "shtrich")
            f.shtrich = v;
        // Cleared so infos holds only the message of this save.
        prompter.clear();
        EXPECT_FALSE(editor->save()) << c.field << c.value;
        EXPECT_EQ(prompter.infos(), QStringList{QString::fromUtf8(c.message)}) << c.field;
        // After every refused save the stored code is unchanged and no log row has been written.
        EXPECT_EQ(goodsColumn(mine, "kod").toInt(), 1) << c.field << c.value;
        EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0) << c.field << c.value;
    }
    // Restoring the snapshot brings back mine's own barcode 200, which passes the uniqueness
    // check.
    editor->fields() = loaded; // its own barcode is fine
    // nameTooLong flags 101 characters, yet the save succeeds and all 101 characters are stored.
    editor->fields().name = QString(101, QLatin1Char('x'));
    EXPECT_TRUE(GoodsEditor::nameTooLong(editor->fields().name));
    // createBarcode fills shtrich with MakeBarcode(1, unit), and the save writes that value to the
    // row.
    ASSERT_TRUE(editor->createBarcode());
    EXPECT_EQ(editor->fields().shtrich, MakeBarcode(1, unit));
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(goodsColumn(mine, "shtrich").toString(), MakeBarcode(1, unit));
    EXPECT_EQ(goodsColumn(mine, "name").toString().size(), 101);
}

TEST_P(EditorsTest, TheRollWidthIsKeptWithTheItem)
{
    const qint64 unit = addUnit(QStringLiteral("м"));
    const qint64 fabric = addGoods(QStringLiteral("Ткань Омега"), 0, 5);
    exec(QStringLiteral("UPDATE tTovar SET id_bas_ei=%1, id_osn_ei=%1 WHERE ID=%2;")
             .arg(unit)
             .arg(fabric));
    const auto width = [&] {
        return scalar(
            QStringLiteral("SELECT max_shir FROM t_PIn1TovarOgr WHERE id_tovar=%1;").arg(fabric));
    };
    auto editor = goodsEditor();
    ASSERT_TRUE(editor->load(fabric));
    // An item with no t_PIn1TovarOgr row loads an empty width.
    EXPECT_EQ(editor->fields().maxShir, QString());
    // Zero, negative and non-numeric widths all give the same message and store nothing.
    for (const char *refused : {"0", "-10", "широкий"}) {
        editor->fields().maxShir = QString::fromUtf8(refused);
        prompter.clear();
        EXPECT_FALSE(editor->save()) << refused;
        EXPECT_EQ(prompter.infos(),
                  QStringList{QStringLiteral("Ширина рулона должна быть положительным числом "
                                             "(или пустой, если не ограничена)!")});
    }
    EXPECT_TRUE(width().isNull());
    // The comma decimal "1800,5" is read as 1800.5.
    editor->fields().maxShir = QStringLiteral("1800,5");
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(width().toDouble(), 1800.5);
    editor.reset();
    editor = goodsEditor();
    ASSERT_TRUE(editor->load(fabric));
    // A reopened editor shows the stored width through NumberFormat::formatNumber.
    EXPECT_EQ(editor->fields().maxShir, NumberFormat::formatNumber(1800.5));
    // A blank width removes the t_PIn1TovarOgr row entirely rather than keeping it with a null.
    editor->fields().maxShir = QStringLiteral(" ");
    ASSERT_TRUE(editor->save());
    EXPECT_TRUE(width().isNull()) << "emptied: the item restricts nothing";
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1TovarOgr;"), 0);
}

TEST_P(EditorsTest, SecondEditorOfOneItemIsReadOnly)
{
    const qint64 unit = addUnit(QStringLiteral("шт"));
    const qint64 id = addGoods(QStringLiteral("Ламель"), 0, 1);
    exec(QStringLiteral("UPDATE tTovar SET id_bas_ei=%1, id_osn_ei=%1 WHERE ID=%2;")
             .arg(unit)
             .arg(id));
    auto first = goodsEditor();
    // The first editor takes the lock on the element.
    ASSERT_TRUE(first->load(id));
    EXPECT_FALSE(first->isReadOnly());
    {
        auto second = goodsEditor();
        ASSERT_TRUE(second->load(id));
        // The second editor of the same id loads but is read-only, and its save is refused.
        EXPECT_TRUE(second->isReadOnly());
        EXPECT_FALSE(second->canSave());
        second->fields().name = QStringLiteral("Чужая правка");
        EXPECT_FALSE(second->save());
    } // closing the read-only editor keeps the first one's lock
    EXPECT_TRUE(services().IsBlocked(LockCatalogueElement, KindGoods, id));
    first.reset();
    // Releasing the first editor drops the lock, and the refused edit never reached the row.
    EXPECT_FALSE(services().IsBlocked(LockCatalogueElement, KindGoods, id));
    EXPECT_EQ(goodsColumn(id, "name").toString(), QStringLiteral("Ламель"));

    auto gone = goodsEditor();
    // Loading an id with no row fails with the parameter-error message.
    EXPECT_FALSE(gone->load(9999));
    EXPECT_EQ(prompter.infos().value(0), QStringLiteral("Ошибка при передаче параметра!"));
}

// The code shown in a new element is a proposal: another desk may save its own new element
// first, and the code is taken again when this one is written. A code typed in stays.
TEST_P(EditorsTest, ANewElementsProposedCodeIsTakenAgainWhenItIsSaved)
{
    // An existing kod 5 makes the proposed code 6.
    addKontra(QStringLiteral("Первый"), 0, 5);
    CounterpartyEditor editor(services(), prompter);
    ASSERT_TRUE(editor.load(-1));
    EXPECT_EQ(editor.fields().kod, QStringLiteral("6"));
    // Another counterparty takes 6 before the save, so the save takes the code again and writes 7.
    addKontra(QStringLiteral("С другого места"), 0, 6);
    editor.fields().name = QStringLiteral("Новый");
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(editor.fields().kod, QStringLiteral("7"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT kod FROM tKontra WHERE ID=%1;").arg(editor.id())).toInt(), 7);

    CounterpartyEditor typed(services(), prompter);
    ASSERT_TRUE(typed.load(-1));
    // A typed code is kept as typed, even though another counterparty already has kod 6.
    typed.fields().kod = QStringLiteral("6");
    typed.fields().name = QStringLiteral("Код задан");
    ASSERT_TRUE(typed.save());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT kod FROM tKontra WHERE ID=%1;").arg(typed.id())).toInt(), 6);

    // Groups follow the same rule: existing kod 1 proposes 2, another group takes 2, and the save
    // writes 3.
    addGroup(QStringLiteral("tGroupTovar"), 1, QStringLiteral("Ткани"));
    GroupEditor group(services(), prompter, KindGoods, 0);
    ASSERT_TRUE(group.load(-1));
    EXPECT_EQ(group.fields().kod, QStringLiteral("2"));
    addGroup(QStringLiteral("tGroupTovar"), 2, QStringLiteral("С другого места"));
    group.fields().name = QStringLiteral("Ламели");
    ASSERT_TRUE(group.save());
    EXPECT_EQ(group.fields().kod, QStringLiteral("3"));
}

TEST_P(EditorsTest, CounterpartyEditor)
{
    addKontra(QStringLiteral("Первый"), 0, 5);
    {
        CounterpartyEditor editor(services(), prompter);
        // Before load the caption is the generic one; after loading an existing element it becomes
        // "Контрагент".
        EXPECT_EQ(editor.caption(), QStringLiteral("Элемент справочника"));
        ASSERT_TRUE(editor.load(-12));
        EXPECT_EQ(editor.fields().kod, QStringLiteral("6"));
        // A new counterparty has no accounts, so only "НЕТ" is offered and id_rs is saved as 0.
        EXPECT_EQ(editor.accountItems(), QStringList{"НЕТ"});
        editor.fields().name = QStringLiteral("Новый");
        ASSERT_TRUE(editor.save());
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT ParentID FROM tKontra WHERE ID=%1;").arg(editor.id()))
                .toInt(),
            12);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT typefields FROM tKontra WHERE ID=%1;").arg(editor.id()))
                .toInt(),
            1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT id_rs FROM tKontra WHERE ID=%1;").arg(editor.id()))
                      .toInt(),
                  0);
    }
    const qint64 id = addKontra(QStringLiteral("Счета"), 0, 7);
    const qint64 rs1 = insert(
        QStringLiteral("INSERT INTO tBankRS (name, id_ka) VALUES ('Счет 1', %1);").arg(id));
    const qint64 rs2 = insert(
        QStringLiteral("INSERT INTO tBankRS (name, id_ka) VALUES ('Счет 2', %1);").arg(id));
    // id_rs is pointed at an id that is not among this counterparty's accounts.
    exec(QStringLiteral("UPDATE tKontra SET id_rs=%1 WHERE ID=%2;").arg(rs2 + 100).arg(id));
    CounterpartyEditor editor(services(), prompter);
    ASSERT_TRUE(editor.load(id));
    EXPECT_EQ(editor.caption(), QStringLiteral("Контрагент"));
    EXPECT_EQ(editor.accountItems(), (QStringList{"НЕТ", "Счет 1", "Счет 2"}));
    EXPECT_EQ(editor.accountIndex(), 0); // not among its accounts: "НЕТ" shown ...
    // Saving with "НЕТ" shown does not overwrite the stored id_rs.
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT id_rs FROM tKontra WHERE ID=%1;").arg(id)).toLongLong(),
              rs2 + 100);
    // Index 1 is the first real account, since "НЕТ" takes index 0.
    editor.chooseAccount(1);
    EXPECT_EQ(editor.accountId(), rs1);

    // A second editor works read-only and never asks to save.
    CounterpartyEditor second(services(), prompter);
    ASSERT_TRUE(second.load(id));
    EXPECT_TRUE(second.isReadOnly());
    // Even marked unsaved, the read-only editor closes without a prompt.
    second.markUnsaved();
    EXPECT_TRUE(second.mayClose());

    // Unsaved changes: a failing save keeps the dialog open, a declined one closes it.
    editor.fields().name.clear();
    editor.markUnsaved();
    // Unsaved changes add " *" to the caption.
    EXPECT_EQ(editor.caption(), QStringLiteral("Контрагент *"));
    prompter.clear();
    // Confirming the save attempts it: the empty name makes it fail, both messages are shown, and
    // the editor stays open with its lock.
    prompter.answerConfirm(true);
    EXPECT_FALSE(editor.mayClose());
    EXPECT_EQ(prompter.infos(),
              (QStringList{"Не заполнены обязательные поля!", "Ошибка при сохранении элемента!"}));
    EXPECT_TRUE(services().IsBlocked(LockCatalogueElement, KindCounterparties, id));
    // Declining closes without saving and releases the lock.
    prompter.answerConfirm(false);
    EXPECT_TRUE(editor.mayClose());
    EXPECT_FALSE(services().IsBlocked(LockCatalogueElement, KindCounterparties, id));
}

TEST_P(EditorsTest, PricesByTypeAndDate)
{
    const qint64 goods = addGoods(QStringLiteral("Ламель"), 0, 1);
    PriceList prices(services(), prompter);
    prices.setGoods(goods);
    EXPECT_TRUE(prices.typeNames().isEmpty());
    prices.priceText = QStringLiteral("10");
    // With no price type, setPrice returns false and writes no row.
    EXPECT_FALSE(prices.setPrice()); // no price type at all: nothing happens
    EXPECT_EQ(count("SELECT COUNT(*) FROM tCena;"), 0);

    // A price type without a name could not be told from another one: refused.
    PriceTypeEditor type(db(), prompter);
    // A new type's caption carries "НОВЫЙ" and it can be saved straight away.
    type.load(-1);
    EXPECT_EQ(type.caption(), QStringLiteral("Тип цены: НОВЫЙ"));
    EXPECT_TRUE(type.canSave());
    // An empty name and a blank one are both refused, each with its own message, and no type is
    // stored.
    for (const QString &name : {QString(), QStringLiteral("  ")}) {
        type.name = name;
        EXPECT_FALSE(type.save());
    }
    EXPECT_EQ(prompter.infos(), (QStringList{"Не заполнено наименование типа цены!",
                                             "Не заполнено наименование типа цены!"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tTypeCena;"), 0);
    type.name = QStringLiteral("Оптовая");
    ASSERT_TRUE(type.save());
    PriceTypeEditor renamed(db(), prompter);
    renamed.load(type.id());
    // The stored type must be marked modified before saving it is possible; the emptied name is
    // refused and the stored name stays.
    renamed.setModified(true);
    renamed.name.clear();
    EXPECT_FALSE(renamed.save());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT name FROM tTypeCena WHERE ID=%1;").arg(type.id())).toString(),
        QStringLiteral("Оптовая"));
    prompter.clear();
    PriceTypeEditor retail(db(), prompter);
    retail.load(-1);
    retail.name = QStringLiteral("Розничная");
    retail.ndsInPrice = true;
    ASSERT_TRUE(retail.save());
    // Reloaded, the type is no longer new: the caption loses "НОВЫЙ", canSave is false until a
    // change, and ndsInPrice round-trips.
    retail.load(retail.id());
    EXPECT_EQ(retail.caption(), QStringLiteral("Тип цены"));
    EXPECT_FALSE(retail.canSave());
    EXPECT_TRUE(retail.ndsInPrice);

    prices.loadTypes();
    // The type is chosen by its position in typeNames.
    prices.setTypeIndex(int(prices.typeNames().indexOf(QStringLiteral("Розничная"))));
    EXPECT_EQ(prices.typeId(), retail.id());
    prices.date = QDate(2025, 3, 1);
    prices.priceText = QStringLiteral("12,5");
    ASSERT_TRUE(prices.setPrice());
    prices.priceText = QStringLiteral("13");
    // A second price on the same date replaces the first, so that date keeps only 13.
    ASSERT_TRUE(prices.setPrice()); // the same date replaces
    prices.date = QDate(2025, 1, 1);
    prices.priceText = QStringLiteral("11");
    ASSERT_TRUE(prices.setPrice());
    // Zero and non-numeric prices are both refused, with a single error message recorded between
    // them.
    prices.priceText = QStringLiteral("0");
    EXPECT_FALSE(prices.setPrice());
    prices.priceText = QStringLiteral("дорого");
    EXPECT_FALSE(prices.setPrice());
    EXPECT_EQ(prompter.errors().size(), 1);
    prices.loadPrices();
    // Rows come back oldest first: 11, then 13, and after loading priceText shows the oldest row's
    // price.
    ASSERT_EQ(prices.rows().rowCount(), 2);
    EXPECT_EQ(prices.rows().field(0, "Cena").toDouble(), 11.0);
    EXPECT_EQ(prices.rows().field(1, "Cena").toDouble(), 13.0);
    EXPECT_EQ(prices.priceText, QStringLiteral("11")); // the oldest price after loading
    // Picking a row copies its date into the editor.
    prices.pickRow(1);
    EXPECT_EQ(prices.date, QDate(2025, 3, 1));
    // A date after both prices gets the latest one, 13.
    EXPECT_DOUBLE_EQ(services().GetPrice(goods, retail.id(), QDate(2025, 4, 1).startOfDay()), 13.0);
    // Deleting row 1 leaves only the older price.
    ASSERT_TRUE(prices.deletePrice(1));
    EXPECT_EQ(prices.rows().rowCount(), 1);
}

TEST_P(EditorsTest, InstructionLinesAndLabels)
{
    const qint64 goods = addGoods(QStringLiteral("Ламель"), 0, 1);
    GoodsInstruction instruction(db());
    ASSERT_TRUE(instruction.load(goods));
    QStringList lines;
    for (int i = 1; i <= 14; ++i)
        lines << QStringLiteral("Строка %1").arg(i);
    instruction.text = lines.join(QStringLiteral("\r\n"));
    instruction.standard = QStringLiteral("ГОСТ 1");
    // Fourteen lines of text plus a standard are over capacity in the default format, which yields
    // 13 label lines.
    EXPECT_TRUE(instruction.overCapacity());
    EXPECT_EQ(instruction.labelLines().size(), 13);
    // The Label58x40 format holds all 14 lines.
    instruction.setFormat(GoodsInstruction::Label58x40);
    EXPECT_FALSE(instruction.overCapacity());
    EXPECT_EQ(instruction.labelLines().size(), 14);
    instruction.save();

    GoodsInstruction again(db());
    ASSERT_TRUE(again.load(goods));
    // Text and standard are read back unchanged, and loading an id with no goods row fails.
    EXPECT_EQ(again.text, instruction.text);
    EXPECT_EQ(again.standard, QStringLiteral("ГОСТ 1"));
    EXPECT_FALSE(again.load(9999));
}

VORLAN_DB_TEST_SUITE(EditorsTest);
