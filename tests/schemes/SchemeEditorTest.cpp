/*
 * Exercises SchemeEditor over a database: creating and saving schemes, the catalogue lock that
 * makes a second editor read-only, saving as new, the markup table saved with the scheme, the
 * segment and lamella commands, the wizard, materials and colours, and picture export and
 * printing. Each command returns a SchemeChange telling what to redraw. The tests check it
 * together with the model's CellsGL list and its CellsVL lamellas, whose segments count grid steps
 * in count_delta. ScriptedPrompter answers the editor's questions in the order they were queued.
 */
#include "SchemeFixture.h"

#include "report_engine/DefaultReportProjects.h"
#include "report_engine/EngineTestSupport.h"
#include "report_engine/ReportRun.h"
#include "schemes/SchemeEditor.h"
#include "schemes/SchemeServices.h"
#include "schemes/SchemeWizard.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

namespace vorlan::test {
namespace {

using Redraw = SchemeChange::Redraw;
using Scope = SchemeEditor::MaterialScope;

// A segment of steps grid steps. A nonzero fabric also sets MatLam to F followed by the id, and a
// zero fabric leaves the name empty.
TYacheika seg(int steps, qint64 fabric = 0, qint64 plate = 0)
{
    TYacheika y;
    y.count_delta = steps;
    y.id_mat_lam = fabric;
    y.MatLam = fabric ? QString("F%1").arg(fabric) : QString();
    y.id_mat_pls = plate;
    return y;
}

// Reduces segments to their step counts, the form most expectations compare.
QList<int> steps(const QList<TYacheika> &cells)
{
    QList<int> result;
    for (const TYacheika &y : cells)
        result << y.count_delta;
    return result;
}

class SchemeEditorTest : public SchemeFixture
{
protected:
    // Asks the services whether scheme id is blocked as a catalogue element of the scheme kind.
    // Editors and the test all see the same answer.
    bool locked(qint64 id) { return services().IsBlocked(LockCatalogueElement, KindSchemes, id); }

    // An editor on a new scheme whose segments the test sets.
    void setModel(SchemeEditor &editor, const QList<TYacheika> &gl, const QList<TArYacheika> &vl)
    {
        // Opens a new scheme first, then replaces its segments. SetSaved(true) makes the replaced
        // model count as saved, so a later Saved() of false comes only from the command under
        // test.
        editor.OpenScheme(-1);
        editor.model().CellsGL = gl;
        editor.model().CellsVL = vl;
        editor.SetSaved(true);
    }

    ScriptedPrompter m_prompter;
};

TEST_P(SchemeEditorTest, NewSchemeIsSavedOnceWithItsCodeIdAndLock)
{
    SchemeEditor editor(services(), m_prompter);
    editor.OpenScheme(-1);
    EXPECT_EQ(editor.caption(), QString::fromUtf8("Редактор мультифактуры *"));
    EXPECT_TRUE(editor.isNew());
    EXPECT_FALSE(editor.canSaveAs());
    // A new scheme starts with a single 100-step segment in CellsGL, width_GL 100 and delta_VL 20.
    EXPECT_EQ(steps(editor.model().CellsGL), QList<int>{100});
    EXPECT_EQ(editor.header().width_GL, 100);
    EXPECT_EQ(editor.header().delta_VL, 20);

    // A new scheme closed at once asks; No closes without writing.
    m_prompter.answerConfirm(false);
    EXPECT_TRUE(editor.closeQuery());
    EXPECT_EQ(m_prompter.shown(), QStringList{QString::fromUtf8("Сохранить изменения?")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 0);

    SchemeHeader h = editor.header();
    h.name = QString::fromUtf8("Волна");
    editor.setHeader(h);
    // The first lamella fills the view below the strip: (200 - 100) div 20 - 1 steps.
    EXPECT_EQ(editor.btnAddLamClick(200).redraw, Redraw::All);
    // (200 - 100) div 20 - 1 = 4, the single segment of the new lamella.
    EXPECT_EQ(steps(editor.model().CellsVL.at(0)), QList<int>{4});

    // Another scheme with code 7 is already stored, so the new scheme's code comes out as 8, one
    // above it, rather than a row count.
    db().execute("INSERT INTO t_PIn1_MF (kod, name, type_mf) VALUES (7, 'другая', 0);");
    EXPECT_EQ(editor.Save(), SchemeEditor::SaveResult::Created);
    const qint64 id = editor.SchemeID();
    EXPECT_EQ(id, scalar("SELECT ID FROM t_PIn1_MF WHERE name='Волна';").toLongLong());
    EXPECT_EQ(editor.header().kod, 8);
    EXPECT_TRUE(locked(id));
    EXPECT_EQ(editor.caption(), QString::fromUtf8("Редактор мультифактуры"));
    EXPECT_TRUE(editor.SchemeSaved());
    EXPECT_TRUE(editor.canSaveAs());
    // Two segment rows: the one in CellsGL and the one in the lamella.
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM t_PIn1_MF_Tab WHERE id_MF=%1;").arg(id)), 2);

    // Saved again: the same row, no second scheme.
    editor.btnAddLamClick(200);
    EXPECT_EQ(editor.Save(), SchemeEditor::SaveResult::Saved);
    EXPECT_EQ(editor.SchemeID(), id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 2);
    EXPECT_EQ(loadScheme(db(), id)->CellsVL.size(), 2);

    EXPECT_TRUE(editor.closeQuery()) << "nothing unsaved: no question";
    // Closing the editor releases its lock.
    editor.close();
    EXPECT_FALSE(locked(id));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeEditorTest, LockedSchemeOpensReadOnlyAndSavesAsNew)
{
    const qint64 white = goods(QString::fromUtf8("Белая"));
    const qint64 id = scheme({});
    segment(id, SegVertical, 0, 0, 9, white);

    SchemeEditor first(services(), m_prompter);
    // The first editor to open the scheme takes the lock and can edit.
    first.OpenScheme(id);
    EXPECT_FALSE(first.ReadOnlyMF());
    EXPECT_TRUE(first.Saved());
    EXPECT_TRUE(locked(id));

    SchemeEditor second(services(), m_prompter);
    // first holds the lock, so second opens read-only but still loads the stored segments.
    second.OpenScheme(id);
    ASSERT_TRUE(second.ReadOnlyMF());
    EXPECT_EQ(steps(second.model().CellsVL.at(0)), QList<int>{9});
    SchemeHeader h = second.header();
    h.name = QString::fromUtf8("чужая");
    second.setHeader(h);
    EXPECT_EQ(second.header().name, QString::fromUtf8("Схема")) << "the parameters are locked";
    second.select(SchemeSelection::vertical(0, 0));
    // The split still changes second's model, turning 9 steps into 4 and 5 as the copy shows
    // below, but Save is refused while read-only.
    second.btnGutSegClick();
    EXPECT_EQ(second.Save(), SchemeEditor::SaveResult::Refused);
    EXPECT_TRUE(second.closeQuery()) << "no question in a read-only editor";

    // Saved as new: a new scheme with a new code, held by this editor; the first lock stays.
    m_prompter.answerInput(QString::fromUtf8("Вторая"));
    EXPECT_EQ(second.SaveAs(), SchemeEditor::SaveResult::Created);
    const qint64 copy = second.SchemeID();
    EXPECT_NE(copy, id);
    EXPECT_FALSE(second.ReadOnlyMF());
    EXPECT_EQ(scalar(QString("SELECT kod FROM t_PIn1_MF WHERE ID=%1;").arg(copy)).toLongLong(), 2);
    EXPECT_EQ(steps(loadScheme(db(), copy)->CellsVL.at(0)), (QList<int>{4, 5}));
    EXPECT_EQ(steps(loadScheme(db(), id)->CellsVL.at(0)), QList<int>{9});
    second.close();
    EXPECT_TRUE(locked(id));
    EXPECT_FALSE(locked(copy));

    // Saved as new by the lock holder: its old lock goes, the new one is held.
    m_prompter.answerInput(first.saveAsName());
    EXPECT_EQ(first.SaveAs(), SchemeEditor::SaveResult::Created);
    EXPECT_FALSE(locked(id));
    EXPECT_TRUE(locked(first.SchemeID()));

    // A scheme that is not there: said so, nothing to save.
    SchemeEditor missing(services(), m_prompter);
    // id + 100 is taken to be absent. Opening it shows the error and leaves an editor that is
    // read-only and cannot save.
    missing.OpenScheme(id + 100);
    EXPECT_EQ(m_prompter.infos(), QStringList{QString::fromUtf8("Ошибка при передаче параметра!")});
    EXPECT_TRUE(missing.ReadOnlyMF());
    EXPECT_FALSE(missing.canSaveAs());
    EXPECT_EQ(missing.Save(), SchemeEditor::SaveResult::Refused);
    EXPECT_TRUE(missing.closeQuery());
    // Three schemes: the original and the two copies. Opening the missing one added none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 3);
}

// Save as new asks the name; until the new scheme is written the editor stays on the first one
// with its lock, and a failing insert leaves it there with the edits unsaved.
TEST_P(SchemeEditorTest, SaveAsKeepsTheFirstSchemeUntilTheNewOneIsWritten)
{
    const qint64 id = scheme({});
    segment(id, SegVertical, 0, 0, 9, goods("A"));
    SchemeEditor editor(services(), m_prompter);
    editor.OpenScheme(id);
    ASSERT_TRUE(editor.holdsLock());
    editor.select(SchemeSelection::vertical(0, 0));
    editor.btnGutSegClick();
    ASSERT_FALSE(editor.Saved());
    // The default name for a copy is the current name with the copy mark appended.
    EXPECT_EQ(editor.saveAsName(), QString::fromUtf8("Схема (копия)"));

    m_prompter.answerInput(std::nullopt); // cancelled: nothing happens
    EXPECT_EQ(editor.SaveAs(), SchemeEditor::SaveResult::Refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 1);

    // A trigger that raises on every insert into the scheme table makes SaveAs fail after the name
    // is given. PostgreSQL needs a trigger function for this, and the other branch raises inside
    // the trigger itself.
    if (m_database->isPostgres()) {
        db().execute("CREATE FUNCTION refuse_scheme() RETURNS trigger AS $$ BEGIN RAISE "
                     "EXCEPTION 'refused'; END $$ LANGUAGE plpgsql;");
        db().execute("CREATE TRIGGER refuse BEFORE INSERT ON t_PIn1_MF FOR EACH ROW EXECUTE "
                     "FUNCTION refuse_scheme();");
    } else {
        db().execute("CREATE TRIGGER refuse BEFORE INSERT ON t_PIn1_MF BEGIN SELECT "
                     "RAISE(ABORT, 'refused'); END;");
    }
    m_prompter.answerInput(QString::fromUtf8("Копия"));
    // The DbError reaches the caller. Afterwards the editor is still on id with its lock, editable
    // and unsaved, and no scheme, segment or tListActionUsers row was added.
    EXPECT_THROW(editor.SaveAs(), DbError);
    EXPECT_EQ(editor.SchemeID(), id);
    EXPECT_TRUE(editor.holdsLock());
    EXPECT_TRUE(locked(id));
    EXPECT_FALSE(editor.ReadOnlyMF());
    EXPECT_FALSE(editor.Saved()) << "the edits are still to be saved";
    EXPECT_EQ(editor.header().name, QString::fromUtf8("Схема"));
    // The split edits survive the failed save.
    EXPECT_EQ(steps(editor.model().CellsVL.at(0)), (QList<int>{4, 5}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), 0);

    db().execute(m_database->isPostgres() ? "DROP TRIGGER refuse ON t_PIn1_MF;"
                                          : "DROP TRIGGER refuse;");
    // With the trigger dropped, the same call writes the copy and moves the lock over to it.
    m_prompter.answerInput(editor.saveAsName());
    ASSERT_EQ(editor.SaveAs(), SchemeEditor::SaveResult::Created);
    const qint64 copy = editor.SchemeID();
    EXPECT_NE(copy, id);
    EXPECT_TRUE(editor.Saved());
    EXPECT_FALSE(locked(id));
    EXPECT_TRUE(locked(copy));
    EXPECT_EQ(scalar(QString("SELECT name FROM t_PIn1_MF WHERE ID=%1;").arg(copy)).toString(),
              QString::fromUtf8("Схема (копия)"));
    EXPECT_EQ(scalar(QString("SELECT kod FROM t_PIn1_MF WHERE ID=%1;").arg(copy)).toLongLong(), 2);
    // The header now carries the copy's code, not the first scheme's.
    EXPECT_EQ(editor.header().kod, 2);
    EXPECT_EQ(steps(loadScheme(db(), id)->CellsVL.at(0)), QList<int>{9}) << "the first as it was";
    EXPECT_EQ(steps(loadScheme(db(), copy)->CellsVL.at(0)), (QList<int>{4, 5}));

    // A long name keeps room for the mark of the copy.
    SchemeHeader h = editor.header();
    // 50 characters are cut to 42, so that with the 8 characters of the mark the result is again
    // 50 long.
    h.name = QString(50, QChar(u'я'));
    editor.setHeader(h);
    EXPECT_EQ(editor.saveAsName(), QString(42, QChar(u'я')) + QString::fromUtf8(" (копия)"));
}

// The markup table typed into the grid is saved with the scheme; until then the caption, the
// price settings and the close question say it is not saved, and a table the scheme names that
// is not there is said so.
TEST_P(SchemeEditorTest, MarkupTableTypedIntoTheGridGoesWithTheScheme)
{
    const qint64 id = scheme({.table = 5});
    SchemeEditor editor(services(), m_prompter);
    editor.OpenScheme(id);
    // Mode 1 shows the price settings. The scheme names table 5, which is not stored, and the
    // problem text names it.
    editor.cbTRCenaChange(1);
    EXPECT_EQ(editor.markupTableProblem(),
              QString::fromUtf8("Цена изделия по схеме не будет рассчитана: таблица наценок 5 не "
                                "найдена."));
    // The typed 2 is the table size, so the grid is 2 by 2. With no tables stored, the new table
    // takes code 1.
    m_prompter.answerInput(QString("2"));
    ASSERT_TRUE(editor.btnAddSRCClick());
    ASSERT_EQ(editor.header().NumSRC, 1);
    MarkupTableModel &grid = editor.tabGrid();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            grid.setCell(r, c, QString::number(10 * r + c + 1));
    EXPECT_EQ(editor.unsavedTableCode(), 1);
    EXPECT_EQ(editor.caption(), QString::fromUtf8("Редактор мультифактуры *"));
    EXPECT_EQ(editor.markupTableProblem(),
              QString::fromUtf8("Таблица категорий 1 не сохранена: она будет записана вместе со "
                                "схемой."));

    // One save writes the four grid cells under code 1 and the scheme's NumSRC together.
    ASSERT_EQ(editor.Save(), SchemeEditor::SaveResult::Saved);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MFCena WHERE Kod=1;"), 4);
    EXPECT_EQ(scalar(QString("SELECT NumSRC FROM t_PIn1_MF WHERE ID=%1;").arg(id)).toLongLong(), 1);
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_EQ(editor.caption(), QString::fromUtf8("Редактор мультифактуры"));
    EXPECT_TRUE(editor.markupTableProblem().isEmpty());
    EXPECT_EQ(CalcSchemeBasePrice(services(), id, 1, m_priceType, QDateTime::currentDateTime())
                  .fabricCount,
              0);

    // A markup that is no number: the close question names the table, the save names the cell
    // and writes nothing, the window stays.
    grid.setCell(1, 0, QString::fromUtf8("дорого"));
    EXPECT_TRUE(editor.hasUnsavedChanges());
    // Yes to the question makes the editor try to save. The save fails on the cell, so closeQuery
    // returns false and the window stays. The last two messages are the question and then the
    // error.
    m_prompter.answerConfirm(true);
    EXPECT_FALSE(editor.closeQuery());
    EXPECT_EQ(m_prompter.shown().mid(m_prompter.shown().size() - 2),
              (QStringList{QString::fromUtf8("Таблица категорий 1 не сохранена.\rСохранить "
                                             "изменения?"),
                           QString::fromUtf8("Ошибка при сохранеии таблицы!\rНаценка в строке «от "
                                             "1», столбце «от 0» не является числом: «дорого».")}));
    // The stored cell at row 1, column 0 still holds 11, that is 10 * 1 + 0 + 1 from the first
    // fill.
    EXPECT_EQ(scalar("SELECT Nacenka FROM t_PIn1_MFCena WHERE Kod=1 AND StrNum=1 AND "
                     "GranCenaM=0;")
                  .toDouble(),
              11);
    // No closes without saving.
    m_prompter.answerConfirm(false);
    EXPECT_TRUE(editor.closeQuery());
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeEditorTest, SegmentAndLamellaCommands)
{
    SchemeEditor editor(services(), m_prompter);
    // CellsGL holds 5 and 6 steps. There are three lamellas, and the first starts with a 7-step
    // segment carrying fabric 1 and plate 2.
    setModel(editor, {seg(5), seg(6)}, {{seg(7, 1, 2), seg(3)}, {seg(8)}, {seg(2), seg(4)}});

    EXPECT_FALSE(editor.btnGutSegClick().any()) << "nothing selected";
    // Splitting 7 steps gives 3 and 4, the second half a copy of the first; it stays selected.
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(0, 0)));
    SchemeChange c = editor.btnGutSegClick();
    EXPECT_EQ(c.redraw, Redraw::Lamella);
    EXPECT_EQ(c.lamella, 0);
    // The lamella was 7, 3, so it becomes 3, 4, 3.
    EXPECT_EQ(steps(editor.model().CellsVL.at(0)), (QList<int>{3, 4, 3}));
    EXPECT_EQ(editor.model().CellsVL.at(0).at(1).id_mat_lam, 1);
    EXPECT_EQ(editor.model().CellsVL.at(0).at(1).id_mat_pls, 2);
    EXPECT_EQ(editor.selection(), SchemeSelection::vertical(0, 0));
    EXPECT_FALSE(editor.Saved());

    ASSERT_TRUE(editor.select(SchemeSelection::horizontal(1)));
    EXPECT_EQ(editor.properties().sizeMm, 60) << "6 steps of 10 mm";
    EXPECT_EQ(editor.properties().x, 2);
    EXPECT_EQ(editor.properties().y, 1);
    // The 6-step segment in CellsGL splits into 3 and 3.
    EXPECT_EQ(editor.btnGutSegClick().redraw, Redraw::Horizontal);
    EXPECT_EQ(steps(editor.model().CellsGL), (QList<int>{5, 3, 3}));
    // One step has no halves: a half of no steps would be no part of the blind.
    editor.model().CellsGL[2].count_delta = 1;
    ASSERT_TRUE(editor.select(SchemeSelection::horizontal(2)));
    EXPECT_FALSE(editor.btnGutSegClick().any());
    EXPECT_EQ(steps(editor.model().CellsGL), (QList<int>{5, 3, 1}));

    // Deleting: a middle segment, the horizontal lamella's last one standing, a lamella's only one.
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(0, 1)));
    // Removing the middle 4 of 3, 4, 3 leaves 3, 3 and clears the selection.
    EXPECT_EQ(editor.btnDelSegClick().redraw, Redraw::All);
    EXPECT_EQ(steps(editor.model().CellsVL.at(0)), (QList<int>{3, 3}));
    EXPECT_FALSE(editor.selection().isValid());
    editor.model().CellsGL = {seg(5)};
    ASSERT_TRUE(editor.select(SchemeSelection::horizontal(0)));
    // The only segment left in CellsGL is kept, and no change is reported.
    EXPECT_FALSE(editor.btnDelSegClick().any());
    EXPECT_EQ(editor.model().CellsGL.size(), 1);
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(1, 0)));
    // Deleting lamella 1's only segment removes the lamella, so the lamella 2, 4 moves up to index
    // 1.
    editor.btnDelSegClick();
    ASSERT_EQ(editor.model().CellsVL.size(), 2);
    EXPECT_EQ(steps(editor.model().CellsVL.at(1)), (QList<int>{2, 4}));
    EXPECT_FALSE(editor.select(SchemeSelection::vertical(2, 0))) << "no such lamella";

    // Adding: a copy right after the selected lamella; with nothing selected after the last.
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(0, 1)));
    // The copy of lamella 1 goes in at index 2, pushing the old index 2 to 3.
    editor.btnAddLamClick(1000);
    ASSERT_EQ(editor.model().CellsVL.size(), 3);
    EXPECT_EQ(steps(editor.model().CellsVL.at(1)), (QList<int>{3, 3}));
    EXPECT_EQ(steps(editor.model().CellsVL.at(2)), (QList<int>{2, 4}));
    editor.clearSelection();
    editor.btnAddLamClick(1000);
    ASSERT_EQ(editor.model().CellsVL.size(), 4);
    EXPECT_EQ(steps(editor.model().CellsVL.at(3)), (QList<int>{2, 4}));

    // Deleting a lamella keeps the place selected when the next one has the segment.
    editor.model().CellsVL[2] = {seg(1)};
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(1, 1)));
    EXPECT_EQ(editor.btnDelLamClick().redraw, Redraw::All);
    EXPECT_EQ(editor.model().CellsVL.size(), 3);
    EXPECT_FALSE(editor.selection().isValid()) << "the lamella that moved in has one segment";
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(0, 0)));
    // The lamella that moves in to index 0 has a segment 0, so the selection stays where it was.
    editor.btnDelLamClick();
    EXPECT_EQ(editor.selection(), SchemeSelection::vertical(0, 0));
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(1, 0)));
    // No, then Yes, for the two calls below. Only the second call deletes.
    m_prompter.answerConfirm(false).answerConfirm(true);
    EXPECT_FALSE(editor.deleteLamellaAsked().any());
    EXPECT_TRUE(editor.deleteLamellaAsked().any());
    EXPECT_EQ(m_prompter.shown().last(), QString::fromUtf8("Хотите удалить ламель?"));
    // Of the three lamellas, the two deletions above leave one.
    EXPECT_EQ(editor.model().CellsVL.size(), 1);
    EXPECT_FALSE(editor.selection().isValid()) << "the last lamella went";
}

TEST_P(SchemeEditorTest, WizardBuildsRegularLamellas)
{
    const qint64 a = goods("A"), b = goods("B"), c = goods("C"), plate = goods("P");
    // Colour rows exist only for B and the plate, so segments of A and C keep kNoColor.
    db().execute(QString("INSERT INTO t_PIn1_MatToColor (id_mat, color) VALUES (%1, 255);").arg(b));
    db().execute(
        QString("INSERT INTO t_PIn1_MatToColor (id_mat, color) VALUES (%1, 65280);").arg(plate));
    SchemeEditor editor(services(), m_prompter);
    setModel(editor, {seg(40)}, {{seg(1)}, {seg(2)}, {seg(3)}, {seg(4)}, {seg(5)}});

    ScriptedPrompter wizardPrompter;
    SchemeWizard wizard(wizardPrompter);
    wizard.addMaterial(a, "A");
    wizard.addMaterial(b, "B");
    wizard.addMaterial(c, "C");
    // Three lamellas at a height of 1200 mm, with materials A, B and C in order.
    wizard.lamellasText = "3";
    wizard.heightText = "1200";
    ASSERT_TRUE(wizard.btnOkClick());

    // No to the replace question leaves the five lamellas and the saved state untouched.
    m_prompter.answerConfirm(false);
    EXPECT_FALSE(editor.applyWizard(wizard).any());
    EXPECT_EQ(m_prompter.shown().last(),
              QString::fromUtf8("Предыдущая схема будет удалена.\rПродолжить?"));
    EXPECT_EQ(editor.model().CellsVL.size(), 5);
    EXPECT_TRUE(editor.Saved());

    // The plate is picked through the wizard's own prompter, not the editor's.
    wizardPrompter.answerPick(PickedRow{plate, "P"});
    wizard.btnSelMatPLClick();
    m_prompter.answerConfirm(true);
    const SchemeChange change = editor.applyWizard(wizard);
    EXPECT_TRUE(change.showAll);
    EXPECT_EQ(change.redraw, Redraw::All);
    EXPECT_FALSE(editor.Saved());
    // (1200 - 100) div (3 * 20) = 18 steps each; the 55th step goes to the last row, so the
    // scheme is as high as asked.
    ASSERT_EQ(editor.model().CellsVL.size(), 3);
    for (const TArYacheika &lamella : editor.model().CellsVL) {
        // 18 + 18 + 19 = 55 steps of 20 mm, which is 1100 mm, the asked height less 100.
        EXPECT_EQ(steps(lamella), (QList<int>{18, 18, 19}));
        EXPECT_EQ(lamella.at(1).id_mat_lam, b);
        EXPECT_EQ(lamella.at(1).MatLam, "B");
        EXPECT_EQ(lamella.at(1).ColorLam, 255);
        EXPECT_EQ(lamella.at(0).ColorLam, kNoColor) << "no colour row";
        EXPECT_EQ(lamella.at(2).id_mat_pls, plate);
        EXPECT_EQ(lamella.at(2).ColorPLS, 65280);
    }
    EXPECT_EQ(steps(editor.model().CellsGL), QList<int>{30}) << "the strip spans the 3 lamellas";

    // A height that leaves no whole step is refused before the question.
    wizard.heightText = "159";
    ASSERT_TRUE(wizard.btnOkClick());
    const int shown = int(m_prompter.shown().size());
    EXPECT_FALSE(editor.applyWizard(wizard).any());
    ASSERT_EQ(m_prompter.shown().size(), shown + 1);
    EXPECT_TRUE(m_prompter.shown().last().startsWith(QString::fromUtf8("Высота изделия")));
    EXPECT_EQ(editor.model().CellsVL.size(), 3);

    // A height with part of a step over is refused naming the remainder, not cut short.
    wizard.heightText = "1210";
    ASSERT_TRUE(wizard.btnOkClick());
    EXPECT_FALSE(editor.applyWizard(wizard).any());
    // 1210 - 100 = 1110 is 10 mm over 55 steps of 20. The message offers the heights one step
    // below and one step above.
    EXPECT_EQ(m_prompter.shown().last(), "Высота изделия 1210 мм не делится на шаг сетки 20 мм: "
                                         "остается 10 мм. Укажите высоту 1200 или 1220 мм.");
    EXPECT_EQ(steps(editor.model().CellsVL.at(0)), (QList<int>{18, 18, 19}));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeEditorTest, FabricsPlatesAndColours)
{
    const qint64 white = goods(QString::fromUtf8("Белая")),
                 blue = goods(QString::fromUtf8("Синяя"));
    const qint64 profile = goods(QString::fromUtf8("Профиль"));
    SchemeEditor editor(services(), m_prompter);
    // White already sits on one segment in CellsGL and on the second segment of lamella 0,
    // together with the profile plate.
    setModel(editor, {seg(5), seg(5, white)}, {{seg(3), seg(4, white, profile)}, {seg(6)}});

    // Per segment: only the selected one, its lamella redrawn.
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(1, 0)));
    m_prompter.answerPick(PickedRow{blue, QString::fromUtf8("Синяя")});
    SchemeChange c = editor.btnSelectMatLamClick(Scope::Segment);
    EXPECT_EQ(c.redraw, Redraw::Lamella);
    EXPECT_EQ(c.lamella, 1);
    EXPECT_EQ(m_prompter.pickRequests().back().mode, 10);
    EXPECT_EQ(editor.model().CellsVL.at(1).at(0).MatLam, QString::fromUtf8("Синяя"));
    EXPECT_EQ(editor.model().CellsVL.at(0).at(0).id_mat_lam, 0);
    EXPECT_FALSE(editor.Saved());

    // "По всему изделию" from a segment without fabric: every segment without one gets it.
    ASSERT_TRUE(editor.select(SchemeSelection::horizontal(0)));
    EXPECT_EQ(editor.setFabric(blue, QString::fromUtf8("Синяя"), Scope::Product).redraw,
              Redraw::All);
    EXPECT_EQ(editor.model().CellsGL.at(0).id_mat_lam, blue);
    EXPECT_EQ(editor.model().CellsGL.at(1).id_mat_lam, white);
    EXPECT_EQ(editor.model().CellsVL.at(0).at(0).id_mat_lam, blue);
    EXPECT_EQ(editor.model().CellsVL.at(0).at(1).id_mat_lam, white);

    // Plates the same way; the picker cancelled changes nothing.
    ASSERT_TRUE(editor.select(SchemeSelection::vertical(0, 1)));
    m_prompter.answerPick(std::nullopt);
    EXPECT_FALSE(editor.btnSelMatPLClick(Scope::Segment).any());
    editor.setPlate(white, QString::fromUtf8("Белая"), Scope::Product);
    EXPECT_EQ(editor.model().CellsVL.at(0).at(1).id_mat_pls, white);
    EXPECT_EQ(editor.model().CellsVL.at(0).at(0).id_mat_pls, 0) << "had another plate";
    // Removing the plate clears the selected segment's plate id and name.
    editor.btnDelMatPLClick();
    EXPECT_EQ(editor.properties().plateId, 0);
    EXPECT_TRUE(editor.properties().plateName.isEmpty());

    // A material's colour: one row per material, and every segment of it follows.
    EXPECT_EQ(editor.MaterialColor(white), kNoColor);
    editor.SetSaved(true);
    // Setting a colour twice updates the one stored row instead of adding a second. Every white
    // segment, in CellsGL and in the lamellas, takes the latest colour.
    EXPECT_EQ(editor.setMaterialColor(white, 255).redraw, Redraw::All);
    EXPECT_EQ(editor.setMaterialColor(white, 16711680).redraw, Redraw::All);
    EXPECT_FALSE(editor.setMaterialColor(0, 255).any()) << "no material";
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MatToColor;"), 1);
    EXPECT_EQ(editor.MaterialColor(white), 16711680);
    EXPECT_EQ(editor.model().CellsGL.at(1).ColorLam, 16711680);
    EXPECT_EQ(editor.model().CellsVL.at(0).at(1).ColorLam, 16711680);
    EXPECT_TRUE(editor.Saved()) << "the colour is stored at once";
    editor.select(SchemeSelection::vertical(1, 0));
    editor.setFabric(white, QString::fromUtf8("Белая"), Scope::Segment);
    // A segment given white afterwards takes white's stored colour.
    EXPECT_EQ(editor.properties().fabricColor, 16711680);
}

TEST_P(SchemeEditorTest, MarkupTableThroughThePriceSettings)
{
    markupTable(1, {0, 100}, {{1, 2}, {3, 4}});
    markupTable(3, {0}, {{5}});
    // Tables 1 and 3 are stored, and the scheme names table 3.
    const qint64 id = scheme({.table = 3});
    SchemeEditor editor(services(), m_prompter);
    editor.OpenScheme(id);
    editor.cbTRCenaChange(editor.header().mode_rs);
    EXPECT_TRUE(editor.Saved()) << "showing the settings changes nothing";
    EXPECT_EQ(editor.tableCodes(), (QList<qint64>{1, 3}));
    // Table 3 sits at index 1 of the listed codes.
    EXPECT_EQ(editor.tableIndex(), 1);

    // A new table takes the next free number, not the count of the listed ones plus one.
    m_prompter.answerInput(QString("4"));
    ASSERT_TRUE(editor.btnAddSRCClick());
    EXPECT_EQ(editor.header().NumSRC, 4);
    EXPECT_FALSE(editor.Saved());
    EXPECT_TRUE(editor.tableShown());
    // While the unsaved new table is shown, the other table controls are disabled.
    EXPECT_FALSE(editor.tableControlsEnabled());
    MarkupTableModel &grid = editor.tabGrid();
    ASSERT_EQ(grid.columnCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // A new table of size 4 has thresholds 0 to 3 on both axes.
        EXPECT_EQ(grid.headerData(i, Qt::Horizontal).toString(), QString::fromUtf8("от %1").arg(i));
        EXPECT_EQ(grid.headerData(i, Qt::Vertical).toString(), QString::fromUtf8("от %1").arg(i));
    }
    // An empty cell: refused, the grid stays.
    EXPECT_EQ(editor.btnShowHideTabSRCClick(), -1);
    EXPECT_EQ(m_prompter.infos().last(),
              QString::fromUtf8("Ошибка при сохранеии таблицы!\rНаценка в строке «от 0», столбце "
                                "«от 0» не является числом: пусто."));
    EXPECT_TRUE(editor.tableShown());
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            grid.setCell(r, col, QString::number(r * 10 + col));
    // Once every cell holds a number, hiding saves 16 rows under code 4 and returns 1.
    EXPECT_EQ(editor.btnShowHideTabSRCClick(), 1);
    EXPECT_FALSE(editor.tableShown());
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MFCena WHERE Kod=4;"), 16);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MFCena WHERE Kod=3;"), 1) << "untouched";

    // Shown again it loads the stored table; unchanged, hiding it writes nothing.
    ASSERT_TRUE(editor.cbNumSRCChange(0));
    EXPECT_EQ(editor.header().NumSRC, 1);
    // Showing returns 0 and writes nothing. The grid loads table 1, whose cell (1, 1) holds 4.
    EXPECT_EQ(editor.btnShowHideTabSRCClick(), 0);
    ASSERT_TRUE(editor.tableShown());
    EXPECT_EQ(grid.cell(1, 1), "4");
    EXPECT_EQ(editor.btnShowHideTabSRCClick(), 0);
    EXPECT_FALSE(editor.tableShown());

    // Each typed size is refused with its own message: not a number, zero, and too large.
    for (const char *typed : {"три", "0", "101"}) {
        m_prompter.answerInput(QString::fromUtf8(typed));
        EXPECT_FALSE(editor.btnAddSRCClick()) << typed;
    }
    // mid(1) skips the earlier grid error, leaving the three messages from these answers.
    EXPECT_EQ(m_prompter.infos().mid(1),
              (QStringList{QString::fromUtf8("Ошибка преобразования числа!"),
                           QString::fromUtf8("Указаны нулевые значения!"),
                           QString::fromUtf8("Указано слишком большое значение: 101!")}));

    m_prompter.answerPick(PickedRow{m_priceType, QString::fromUtf8("Оптовая")});
    ASSERT_TRUE(editor.btnAddTypeCenaClick());
    EXPECT_EQ(m_prompter.pickRequests().back().mode, 7);
    EXPECT_EQ(editor.header().NameTC, QString::fromUtf8("Оптовая"));

    // Mode 0 clears the table code as well, so the save stores NumSRC 0.
    editor.cbTRCenaChange(0);
    EXPECT_EQ(editor.header().mode_rs, 0);
    EXPECT_EQ(editor.header().NumSRC, 0);
    ASSERT_EQ(editor.Save(), SchemeEditor::SaveResult::Saved);
    EXPECT_EQ(scalar(QString("SELECT NumSRC FROM t_PIn1_MF WHERE ID=%1;").arg(id)).toLongLong(), 0);
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeEditorTest, PictureExportAndPrintFile)
{
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QTemporaryDir dir;
    SchemeEditor editor(services(), m_prompter);
    editor.OpenScheme(-1);

    const QString jpeg = dir.filePath("scheme.jpeg");
    // The file is written as JPEG at the picture's own size.
    ASSERT_TRUE(editor.btnSavePaintClick(picture, jpeg));
    QImageReader reader(jpeg);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), picture.size());
    const QString nowhere = dir.filePath("missing/folder/scheme.jpeg");
    // A folder that does not exist makes the export fail, and the message names the full path.
    EXPECT_FALSE(editor.btnSavePaintClick(picture, nowhere));
    EXPECT_TRUE(m_prompter.infos().last().contains(nowhere));

    // The dialog proposes a file named after the scheme that any file system takes.
    const struct
    {
        const char *name, *file;
    } names[] = {
        {"Волна", "Волна.jpeg"},
        {" Заказ 12/3: «Волна»? ", "Заказ 12_3_ «Волна»_.jpeg"},
        {"", "Схема.jpeg"},
        {"..", "Схема...jpeg"},
    };
    for (const auto &n : names) {
        SchemeHeader named = editor.header();
        named.name = QString::fromUtf8(n.name);
        editor.setHeader(named);
        EXPECT_EQ(editor.pictureFileName(dir.path()), dir.filePath(QString::fromUtf8(n.file)));
    }

    // Parameter 12 is stored before printing, and the report carries it back as NameOrg.
    services().WriteParam(12, QString::fromUtf8("ООО «Жалюзи»"));
    SchemeHeader h = editor.header();
    h.name = QString::fromUtf8("Волна");
    editor.setHeader(h);
    QString file;
    ReportData shown;
    // The viewer runs while the temporary picture exists. Its path is the first value of
    // RvDSSchemaMF's first row, outside the test folder, and once the call returns the file and
    // its folder are gone.
    editor.btnPrintSHMClick(
        picture,
        [&](const ReportData &data, const QString &title) {
            shown = data;
            EXPECT_EQ(title, QString::fromUtf8("Схема мультифактуры"));
            file = QUrl(data.dataSets.value("RvDSSchemaMF").rows.rows.value(0).value(0).toString())
                       .toLocalFile();
            EXPECT_EQ(QImage(file).size(), picture.size());
            EXPECT_FALSE(file.startsWith(dir.path()));
        },
        QDate(2026, 3, 5));
    EXPECT_EQ(shown.projectFile, "DizudRep.rav");
    EXPECT_EQ(shown.reportName, "SchemaMF");
    EXPECT_EQ(shown.params.value("NameOrg"), QString::fromUtf8("ООО «Жалюзи»"));
    EXPECT_EQ(shown.params.value("AdresOrg"), "");
    EXPECT_EQ(shown.params.value("DateReport"), "05.03.2026");
    EXPECT_EQ(shown.params.value("NameSHM"), QString::fromUtf8("Волна"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file)) << "removed after printing";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path()));

    // A failing report still leaves no picture behind.
    EXPECT_THROW(editor.btnPrintSHMClick(picture,
                                         [&](const ReportData &data, const QString &) {
                                             file = QUrl(data.dataSets.value("RvDSSchemaMF")
                                                             .rows.rows.value(0)
                                                             .value(0)
                                                             .toString())
                                                        .toLocalFile();
                                             throw ReportError("no printer");
                                         }),
                 ReportError);
    EXPECT_FALSE(QFileInfo::exists(file));
    // A null image also ends in a ReportError.
    EXPECT_THROW(editor.btnPrintSHMClick(QImage(), [](const ReportData &, const QString &) {}),
                 ReportError);
}

// The shipped layout prints the picture itself, not only its name.
TEST_P(SchemeEditorTest, DefaultLayoutPrintsThePicture)
{
    // Needs the PDF tools and pdfimages, and is skipped without them.
    SKIP_WITHOUT_PDF_TOOLS();
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "pdfimages is not installed";
    testApplication();
    QTemporaryDir dir;
    // The default report projects are installed into the temporary folder, which
    // ReportRun::prepare is then given to find them.
    installDefaultReportProjects(dir.path());
    QImage picture(400, 250, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    SchemeEditor editor(services(), m_prompter);
    editor.OpenScheme(-1);
    const QString pdf = dir.filePath("scheme.pdf");
    editor.btnPrintSHMClick(picture, [&](const ReportData &data, const QString &) {
        ASSERT_TRUE(ReportRun::prepare(data, dir.path()).writePdf(pdf));
    });
    EXPECT_TRUE(pdfText(pdf).contains(QString::fromUtf8("Схема мультифактуры")));
    // pdfimages -list prints two header lines, hence mid(2). The single line left must show 400 by
    // 250.
    const QStringList images
        = toolOutput("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images.first().contains(" 400 ") && images.first().contains(" 250 "))
        << images.first().toStdString();
}

// The TEST_P cases above are instantiated only through this suite macro.
VORLAN_DB_TEST_SUITE(SchemeEditorTest);

} // namespace
} // namespace vorlan::test
