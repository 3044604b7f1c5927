/*
 * Tests ProductEditor, which edits one product: its header, its composition rows in
 * t_PIn1ProductTab and its links to extra conditions. Loading an existing product adds a lock row
 * in tBlockingSprDoc that lasts while the editor lives. A second editor, or one given a missing
 * id, opens read-only and refuses changes without prompting. Save reports Created, Saved or
 * Refused after its own field checks. Once a product is saved, its changes go through a change
 * guard that may decline them.
 */
#include "ProductFixture.h"

#include "products/ProductEditor.h"

namespace vorlan::test {
namespace {

class ProductEditorTest : public CatalogueRowsFixture
{
protected:
    // Reads one column of one composition row; the column name and id are pasted into the SQL.
    QVariant cell(qint64 rowId, const QString &column)
    {
        return scalar(
            QStringLiteral("SELECT %1 FROM t_PIn1ProductTab WHERE ID=%2;").arg(column).arg(rowId));
    }
    // Counts lock rows for a product id with kodTypeElementa 1 and kodTypeSprDoc 20.
    qint64 locks(qint64 id)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc WHERE "
                                    "kodTypeElementa=1 AND kodTypeSprDoc=20 AND id_sprdoc=%1;")
                         .arg(id));
    }
};

TEST_P(ProductEditorTest, NewProductIsCreatedThenGetsItsCompositionThenCloses)
{
    product("Старое", m_unit, 7);
    ProductEditor editor(services(), prompter);
    // -1 opens a new, unsaved product; until the first save there is no product id, so AddTovar
    // adds no row and returns 0.
    editor.LoadProduct(-1);
    EXPECT_TRUE(editor.isNew());
    EXPECT_EQ(editor.AddTovar(), 0); // no rows before the first save

    // An empty header is refused, and so is one with only a name while the unit is missing. Both
    // give the same message and write nothing.
    EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Refused);
    editor.header().name = "Вертикальные Лайн";
    EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Refused);
    EXPECT_EQ(prompter.infos(),
              QStringList({"Не заполнены обязательные поля!", "Не заполнены обязательные поля!"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1Product;"), 1);

    // The unit picker is asked in mode 2, and the picked row supplies the unit the save needs.
    prompter.answerPick(PickedRow{m_unit, "шт"});
    ASSERT_TRUE(editor.pickUnit());
    EXPECT_EQ(prompter.pickRequests().back().mode, 2);
    editor.header().fCena = "a*b/1000000*900";
    // The first save inserts the product and assigns the next code, 8 after the existing 7. It
    // logs a creation entry carrying the name.
    ASSERT_EQ(editor.Save(), ProductEditor::SaveResult::Created);
    EXPECT_EQ(editor.header().kod, "8");
    const qint64 id = editor.ProductID();
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT fCena FROM t_PIn1Product WHERE ID=%1;").arg(id)).toString(),
        "a*b/1000000*900");
    EXPECT_EQ(scalar("SELECT ActionStr FROM tListActionUsers;").toString(),
              "СОЗДАН элемент справочника жалюзей");
    EXPECT_EQ(scalar("SELECT kod_STR FROM tListActionUsers;").toString(), "Вертикальные Лайн");
    EXPECT_EQ(locks(id), 0); // a new product is not locked while its window is open

    prompter.answerPick(PickedRow{m_fabric, "Ткань"}).answerPick(PickedRow{m_rail, "Карниз"});
    // Each AddTovar picks an item in mode 10 and returns the new row id; numPP runs 1, 2, and the
    // new rows have a null letter and rounding.
    const qint64 first = editor.AddTovar();
    const qint64 second = editor.AddTovar();
    EXPECT_EQ(prompter.pickRequests().back().mode, 10);
    EXPECT_EQ(cell(first, "numPP").toInt(), 1);
    EXPECT_EQ(cell(second, "numPP").toInt(), 2);
    EXPECT_TRUE(cell(second, "bukva").isNull());
    EXPECT_TRUE(cell(second, "tochnost").isNull());
    // A later save updates the product and logs a separate save entry.
    ASSERT_EQ(editor.Save(), ProductEditor::SaveResult::Saved);
    EXPECT_EQ(scalar("SELECT ActionStr FROM tListActionUsers ORDER BY ID DESC;").toString(),
              "СОХРАНЕН элемент справочника жалюзей");
}

TEST_P(ProductEditorTest, CodeAndRoundingMustBeIntegers)
{
    const qint64 p = product("Лайн", m_unit, 3);
    ProductEditor editor(services(), prompter);
    editor.LoadProduct(p);
    EXPECT_EQ(editor.header().kod, "3");
    EXPECT_EQ(editor.header().roundCena, "-1");
    // Checks run in order. A code with a letter is refused and a blank code is reported as not
    // filled. With " 12 " accepted, the fractional rounding is refused. None of these writes, so
    // Kod stays 3.
    editor.header().kod = "12а";
    EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Refused);
    editor.header().kod = "  "; // an existing product keeps its code: it is not renumbered
    EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Refused);
    editor.header().kod = " 12 ";
    editor.header().roundCena = "0,5";
    EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Refused);
    EXPECT_EQ(prompter.infos(),
              QStringList({"Код изделия должен быть целым числом!", "Не заполнен код изделия!",
                           "Количество знаков при округлении цены должно быть "
                           "целым числом!"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Kod FROM t_PIn1Product WHERE ID=%1;").arg(p)).toInt(),
              3);
    editor.header().roundCena = "-2";
    // With rounding -2 the save goes through, and the trimmed code is stored as 12.
    EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Saved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Kod FROM t_PIn1Product WHERE ID=%1;").arg(p)).toInt(),
              12);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT roundCena FROM t_PIn1Product WHERE ID=%1;").arg(p)).toInt(),
        -2);
}

TEST_P(ProductEditorTest, LoadsHeaderAndOpensALockedProductReadOnly)
{
    const qint64 p = product("Лайн", m_unit, 3, 1);
    // One property row exists for the picker to return.
    insert(QStringLiteral("INSERT INTO t_PIn1GaluziSv (name, num_sv) VALUES ('Цепь', 1);"));
    {
        ProductEditor first(services(), prompter);
        first.LoadProduct(p);
        const ProductHeader &h = first.header();
        EXPECT_EQ(h.name, "Лайн");
        EXPECT_EQ(h.typeG, 1);
        EXPECT_EQ(h.nameEdIzm, "шт");
        EXPECT_EQ(h.fCena, "a*2");
        EXPECT_EQ(h.u1cena, "w*1.1");
        EXPECT_EQ(h.u1usl, 1);
        EXPECT_FALSE(first.readOnly());
        // This editor holds the product's single lock.
        EXPECT_EQ(locks(p), 1);

        // pickProperty asks in mode 21 with the property number and a caption built from the given
        // name, then stores the picked name in nameSv2.
        prompter.answerPick(PickedRow{1, "Цепь"});
        ASSERT_TRUE(first.pickProperty(2, "Крепление"));
        EXPECT_EQ(prompter.pickRequests().back().mode, 21);
        EXPECT_EQ(prompter.pickRequests().back().propertyNumber, 2);
        EXPECT_EQ(prompter.pickRequests().back().caption, "Свойство: Крепление");
        EXPECT_EQ(first.header().nameSv2, "Цепь");

        {
            ProductEditor second(services(), prompter);
            second.LoadProduct(p);
            // The first editor holds the lock, so the second opens read-only.
            EXPECT_TRUE(second.readOnly());
            EXPECT_EQ(second.Save(), ProductEditor::SaveResult::Refused);
            // Nor does it change the composition or the conditions: no picker is even asked.
            const qint64 kept = row(p, 1, m_fabric, "t", "a*b");
            EXPECT_EQ(second.AddTovar(), 0);
            second.DelTovar(kept);
            EXPECT_EQ(second.MoveRow(second.LoadListTabl(), 0, 1), 0);
            const qint64 condition = insert("INSERT INTO t_PIn1DUName (NameDu) VALUES ('Тип');");
            EXPECT_FALSE(second.AddCondition(condition));
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1ProductTab WHERE "
                                           "id_product=%1;")
                                .arg(p)),
                      1);
            // The composition row added directly stays, and no condition link was written.
            EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1DUSpr;"), 0);
        }
        EXPECT_EQ(locks(p), 1); // the read-only window leaves the other's lock
    }
    // Leaving the first editor's scope removes its lock.
    EXPECT_EQ(locks(p), 0);
}

TEST_P(ProductEditorTest, AProductWithoutItsUnitIsMendedAMissingOneIsNeverWritten)
{
    const qint64 p = product("Лайн", m_unit, 3);
    // All units are deleted, so the product's unit id no longer matches any row.
    db().execute("DELETE FROM tOKEI;");
    const qint64 metre = unit("м");
    const auto stored = [&](const char *column) {
        return scalar(
                   QStringLiteral("SELECT %1 FROM t_PIn1Product WHERE ID=%2;").arg(column).arg(p))
            .toString();
    };
    {
        ProductEditor editor(services(), prompter);
        editor.LoadProduct(p);
        EXPECT_TRUE(prompter.infos().isEmpty());
        EXPECT_FALSE(editor.readOnly());
        EXPECT_EQ(locks(p), 1);
        EXPECT_EQ(editor.header().name, "Лайн");
        EXPECT_EQ(editor.header().kod, "3");
        EXPECT_EQ(editor.header().idEdIzm, 0); // the deleted unit is no unit
        EXPECT_TRUE(editor.header().nameEdIzm.isEmpty());
        // The load shows no message and stays editable. Saving still needs a unit, then writes the
        // picked one and keeps the name, code and formula.
        EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Refused);
        EXPECT_EQ(prompter.infos(), QStringList{"Не заполнены обязательные поля!"});
        prompter.answerPick(PickedRow{metre, "м"});
        ASSERT_TRUE(editor.pickUnit());
        EXPECT_EQ(editor.Save(), ProductEditor::SaveResult::Saved);
    }
    EXPECT_EQ(stored("id_edIzm").toLongLong(), metre);
    EXPECT_EQ(stored("Name"), "Лайн");
    EXPECT_EQ(stored("Kod"), "3");
    EXPECT_EQ(stored("fCena"), "a*2");

    prompter.clear();
    const qint64 gone = p + 1000;
    ProductEditor missing(services(), prompter);
    // An id with no row gives a message, a read-only editor and no lock. Save and AddTovar are
    // refused, and the queued pick stays unused.
    missing.LoadProduct(gone);
    EXPECT_EQ(prompter.infos(), QStringList{"Ошибка при передаче параметра!"});
    EXPECT_TRUE(missing.readOnly());
    EXPECT_EQ(locks(gone), 0);
    missing.header().name = "Новое имя";
    missing.header().idEdIzm = metre;
    EXPECT_EQ(missing.Save(), ProductEditor::SaveResult::Refused);
    prompter.answerPick(PickedRow{m_fabric, "Ткань"});
    EXPECT_EQ(missing.AddTovar(), 0);
    EXPECT_FALSE(prompter.allAnswersUsed()); // not even asked
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1Product;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1ProductTab;"), 0);

    // Deleted behind an open editor's back: the save writes nothing and says so.
    prompter.clear();
    ProductEditor late(services(), prompter);
    late.LoadProduct(p);
    db().execute(QStringLiteral("DELETE FROM t_PIn1Product WHERE ID=%1;").arg(p));
    // The save finds no row to update, does not reinsert it, and still writes one log row with
    // action code 620.
    EXPECT_EQ(late.Save(), ProductEditor::SaveResult::Refused);
    EXPECT_EQ(prompter.infos(), QStringList{"Ошибка при сохранении элемента справочника!"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1Product;"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=620;"), 1);
}

TEST_P(ProductEditorTest, RowsKeepTheirPositionsAndMoveByOne)
{
    const qint64 p = product("Лайн", m_unit, 3);
    ProductEditor editor(services(), prompter);
    editor.LoadProduct(p);
    // Rows are numbered 1, 2, 3, and deleting the middle one leaves 1 and 3.
    const qint64 r1 = row(p, 1, m_fabric, "k", "1");
    const qint64 r2 = row(p, 2, m_rail, QString(), "2");
    const qint64 r3 = row(p, 3, m_rail, QString(), "3");
    editor.DelTovar(r2);
    EXPECT_EQ(editor.NewNumPP(), 4); // the gap stays, a new row goes after the greatest

    RowList rows = editor.LoadListTabl();
    ASSERT_EQ(rows.count(), 2);
    // MoveRow(rows, index, step) returns the row's index after the move. The top row cannot go up
    // and the bottom row cannot go down, so both stay put. Moving index 1 up swaps the numPP
    // values: r3 gets 1 and r1 gets 3, and the gap is kept.
    EXPECT_EQ(editor.MoveRow(rows, 0, -1), 0);
    EXPECT_EQ(editor.MoveRow(rows, 1, +1), 1);
    EXPECT_EQ(editor.MoveRow(rows, 1, -1), 0);
    rows = editor.LoadListTabl();
    EXPECT_EQ(rows.id(0), r3);
    EXPECT_EQ(rows.id(1), r1);
    EXPECT_EQ(cell(r3, "numPP").toInt(), 1);
    EXPECT_EQ(cell(r1, "numPP").toInt(), 3);

    editor.DelTovar(r1);
    rows = editor.LoadListTabl();
    EXPECT_EQ(editor.MoveRow(rows, 0, +1), 0); // one row moves nowhere
    EXPECT_EQ(cell(r3, "numPP").toInt(), 1);
}

TEST_P(ProductEditorTest, LettersAndRoundingAreCheckedBeforeTheyAreWritten)
{
    const qint64 p = product("Лайн", m_unit, 3);
    const qint64 r = row(p, 1, m_fabric, "k", "1");
    ProductEditor editor(services(), prompter);
    editor.LoadProduct(p);
    const QString taken = "Переменная занята!";
    const QString first = "Ошибка в имени переменной!\rПеременная должна начинаться с буквы!";
    const struct
    {
        const char *letter;
        QString message;
    } cases[] = {
        {"x", {}},    {"a1", {}},   {"w2", {}},    {"", {}},      {"s", taken}, {"p2", taken},
        {"a", taken}, {"w", taken}, {"1a", first}, {"_k", first}, {"Ф", first},
    };
    for (const auto &c : cases) {
        prompter.clear();
        // Each case starts from letter k, and on refusal the cell keeps k. x, a1, w2 and the empty
        // letter are accepted, while s, p2, a and w are taken. Names starting with a digit, an
        // underscore or a Cyrillic letter get the begin-with-a-letter message.
        editor.SetLetter(r, "k");
        const bool ok = editor.SetLetter(r, QString::fromUtf8(c.letter));
        EXPECT_EQ(ok, c.message.isEmpty()) << c.letter;
        EXPECT_EQ(prompter.infos().value(0), c.message) << c.letter;
        EXPECT_EQ(cell(r, "bukva").toString(), ok ? QString::fromUtf8(c.letter) : "k") << c.letter;
    }

    EXPECT_TRUE(editor.SetRounding(r, "-2"));
    EXPECT_EQ(cell(r, "tochnost").toInt(), -2);
    prompter.clear();
    // A fractional rounding is refused and -2 stays; an empty one then stores NULL.
    EXPECT_FALSE(editor.SetRounding(r, "1.5"));
    EXPECT_EQ(prompter.infos(), QStringList{"Точность должна быть целым числом!"});
    EXPECT_EQ(cell(r, "tochnost").toInt(), -2);
    EXPECT_TRUE(editor.SetRounding(r, ""));
    EXPECT_TRUE(cell(r, "tochnost").isNull());

    // The formula is stored as typed, even unfinished; no check runs when it is written.
    editor.SetFormula(r, "[a>1000|2|3] * ");
    EXPECT_EQ(cell(r, "kolvoSTR").toString(), "[a>1000|2|3] * ");
}

TEST_P(ProductEditorTest, ChangesOfASavedProductGoThroughTheGuardWhichMayDeclineThem)
{
    const qint64 p = product("Лайн", m_unit, 3);
    const qint64 r = row(p, 1, m_fabric, "k", "a/1000", -2);
    ProductEditor editor(services(), prompter);
    editor.LoadProduct(p);
    QList<qint64> seen;
    bool accept = false;
    // The guard sees the saved product's id and no condition value, the mirror of a variable
    // change.
    editor.setChangeGuard([&](const CatalogueChange &change) {
        seen << change.productId;
        EXPECT_EQ(change.conditionValueId, 0);
        return accept && change.write();
    });
    const auto state = [&] {
        return QStringList{
            cell(r, "kolvoSTR").toString(), cell(r, "bukva").toString(),
            cell(r, "tochnost").toString(),
            scalar(QStringLiteral("SELECT fCena FROM t_PIn1Product WHERE ID=%1;").arg(p))
                .toString(),
            QString::number(count("SELECT COUNT(*) FROM t_PIn1ProductTab;"))};
    };
    const std::function<bool()> commands[] = {
        [&] { return editor.SetFormula(r, "a/500"); },
        [&] { return editor.SetLetter(r, "m"); },
        [&] { return editor.SetRounding(r, "0"); },
        [&] { return editor.SetRounding(r, ""); },
        [&] {
            editor.header().fCena = "a*3";
            return editor.Save() == ProductEditor::SaveResult::Saved;
        },
        [&] { return editor.DelTovar(r); },
    };
    const QStringList original = state();
    // All six commands are declined: the guard was asked once each, nothing changed and no log row
    // was written.
    for (const auto &command : commands)
        EXPECT_FALSE(command());
    EXPECT_EQ(seen, QList<qint64>(6, p));
    EXPECT_EQ(state(), original) << "a declined change was written";
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0);

    // Refusals of the editor's own come before the guard.
    seen.clear();
    // A taken letter and a non-integer rounding are refused before the guard is asked.
    EXPECT_FALSE(editor.SetLetter(r, "s"));
    EXPECT_FALSE(editor.SetRounding(r, "x"));
    EXPECT_TRUE(seen.isEmpty());

    accept = true;
    for (const auto &command : commands)
        EXPECT_TRUE(command());
    // Accepted, the last command deletes the row, so its cells read as empty strings, fCena is a*3
    // and no composition row is left.
    EXPECT_EQ(state(), (QStringList{"", "", "", "a*3", "0"}));
}

TEST_P(ProductEditorTest, FormulasAreTriedWithSampleValues)
{
    const qint64 p = product("Лайн", m_unit, 3);
    const qint64 side = condition("Сторона управления");
    const qint64 left = value(side, "Слева");
    variable(left, "ku", "a/1000");
    const qint64 other = condition("Не связано");
    variable(value(other, "Да"), "kz", "1");
    link(p, side, 1);
    struct Row
    {
        const char *letter;
        const char *formula;
        bool fails;
    };
    // Rows run in numPP order. A formula may use a, b, s, letters set by earlier rows and
    // variables of conditions linked to the product.
    const Row rows[] = {
        {"k", "a*b/1000000", false},
        {nullptr, "k*2+ku", false}, // an earlier letter and a
                                    // condition variable
        {nullptr, "n+1", true},     // n is defined only below
        {"n", "[s>1000000|2|1]", false},
        {"m", "5", false}, // a plain number defines no letter
        {nullptr, "m*2", true},
        {nullptr, "kz", true}, // a variable of a condition the
                               // product lacks
        {nullptr, "2*-5", true},
        {nullptr, "", false},
        {nullptr, "12,5", false},
    };
    int num = 0;
    for (const Row &r : rows)
        row(p, ++num, m_fabric, r.letter ? QString::fromLatin1(r.letter) : QString(), r.formula);
    ProductEditor editor(services(), prompter);
    editor.LoadProduct(p);
    // One hint per row, empty when the formula evaluates; the empty formula and the comma decimal
    // 12,5 both pass.
    const QStringList hints = editor.checkComposition(editor.LoadListTabl());
    ASSERT_EQ(hints.size(), int(std::size(rows)));
    for (int i = 0; i < hints.size(); ++i)
        EXPECT_EQ(hints.at(i).isEmpty(), !rows[i].fails)
            << rows[i].formula << " " << hints.at(i).toStdString();
    // Failing hints end with the evaluator's message: the unknown name n gives one ending, and the
    // operator pair in 2*-5 gives "error".
    EXPECT_TRUE(hints.at(2).endsWith("Ошибка!"));
    EXPECT_TRUE(hints.at(7).endsWith("error"));

    // The price may use a, b and composition letters, but not w or condition variables, while the
    // condition price accepts w. An empty field passes, and text with units fails.
    EXPECT_TRUE(editor.checkPriceField(PriceField::Price, "a*b/1000000*k").isEmpty());
    EXPECT_FALSE(editor.checkPriceField(PriceField::Price, "w*2").isEmpty());
    EXPECT_FALSE(editor.checkPriceField(PriceField::Price, "ku").isEmpty());
    EXPECT_TRUE(editor.checkPriceField(PriceField::ConditionPrice, "w*1.1").isEmpty());
    EXPECT_TRUE(editor.checkPriceField(PriceField::ConditionLeft, "").isEmpty());
    EXPECT_FALSE(editor.checkPriceField(PriceField::ConditionRight, "1000 руб").isEmpty());
}

TEST_P(ProductEditorTest, FirstConditionIsTheMainOneAndStaysSo)
{
    const qint64 p = product("Лайн", m_unit, 3);
    const qint64 c1 = condition("Управление");
    const qint64 c2 = condition("Сторона");
    const qint64 c3 = condition("Крепление");
    ProductEditor editor(services(), prompter);
    editor.LoadProduct(p);
    EXPECT_EQ(editor.allConditions().count(), 3);
    // The first link, c2, gets show_one 1 and later ones 0, and a second link to c1 is refused.
    // Links are listed in the order they were added.
    EXPECT_TRUE(editor.AddCondition(c2));
    EXPECT_TRUE(editor.AddCondition(c1));
    EXPECT_TRUE(editor.AddCondition(c3));
    EXPECT_FALSE(editor.AddCondition(c1)); // linked once only
    RowList links = editor.LoadListDU();
    ASSERT_EQ(links.count(), 3);
    EXPECT_EQ(links.text(0, "NameDu"), "Сторона");
    EXPECT_EQ(
        count(QStringLiteral("SELECT SUM(show_one) FROM t_PIn1DUSpr WHERE id_product=%1;").arg(p)),
        1);

    // Deleting the main link passes show_one to the next link, c1; deleting a non-main link leaves
    // the single main one.
    editor.DelCondition(links.id(0));
    links = editor.LoadListDU();
    ASSERT_EQ(links.count(), 2);
    EXPECT_EQ(links.text(0, "NameDu"), "Управление");
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT show_one FROM t_PIn1DUSpr WHERE ID=%1;").arg(links.id(0)))
            .toInt(),
        1);
    editor.DelCondition(links.id(1));
    EXPECT_EQ(editor.LoadListDU().count(), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT SUM(show_one) FROM t_PIn1DUSpr WHERE id_product=%1;").arg(p)),
        1);
}

} // namespace

VORLAN_DB_TEST_SUITE(ProductEditorTest);

} // namespace vorlan::test
