/*
 * Drives the scheme editor window end to end on an offscreen Qt application, over a demo database
 * that each test builds afresh for the engine named by its parameter. Each test opens a scheme in
 * TfrmMulty, works it through actions, mouse and key events, and checks the model, the caption and
 * the rows stored. Prompts go to a ScriptedPrompter in the module context, which hands out queued
 * answers in order; dialogs that run their own event loop are reached by polling timers
 * (whenModal, ModalGuard). Most tests end by checking that every queued answer was taken.
 */
#include "support/TestDatabase.h"

#include "context/ModuleContext.h"
#include "demo/DemoDatabase.h"
#include "order/ui/TfrmDOCZakaz.h"
#include "platform/RowList.h"
#include "platform/ui/WindowKit.h"
#include "schemes/ui/TfrmMasterSHM.h"
#include "schemes/SchemePainter.h"
#include "schemes/ui/TfrmMulty.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QWheelEvent>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vorlan::test {
namespace {

QApplication &app()
{
    // argc is 3 to match the three non-null entries of argv; all are static because QApplication
    // keeps using argc and argv for as long as it lives.
    static int argc = 3;
    static char name[] = "vorlan_schemes_ui_tests";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char *argv[] = {name, option, platform, nullptr};
    // Made on the first call and never deleted, so every test in the process shares one
    // application.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// Runs `step` on the modal dialog of type D as soon as it is shown.
template<typename D>
void whenModal(std::function<void(D *)> step)
{
    // Built on the heap with no parent: it deletes itself with deleteLater once a dialog of type D
    // shows up.
    auto *timer = new QTimer;
    // Polling works because exec() on a modal dialog runs a nested event loop in which this timer
    // keeps firing, so the dialog is found while the caller is still blocked in its click.
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            // Stopped before step runs, since step may close the dialog or open another; a later
            // tick must not run step a second time.
            timer->stop();
            timer->deleteLater();
            step(d);
        }
    });
    timer->start();
}

// Closes every modal dialog but `own` that opens while it lives, and counts them.
class ModalGuard
{
public:
    // The timer is a member, so it stops when the guard goes out of scope. Each tick rejects at
    // most one foreign dialog, and a rejected dialog is no longer the active modal one, so each is
    // counted once.
    explicit ModalGuard(QWidget *own)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, own] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                d && d != own) {
                // A test expects this to stay 0 to show that no key opened a dialog.
                ++opened;
                d->reject();
            }
        });
        m_timer.start();
    }
    int opened = 0;

private:
    QTimer m_timer;
};

// The scheme editor over the demo database, as the catalogue and the order window open it.
class SchemeWindowTest : public ::testing::TestWithParam<std::string>
{
protected:
    // GTEST_SKIP inside SetUp skips the test body; the application is made first so that it exists
    // even then. The context is wired after the database is filled: connection, prompter, services
    // on that connection, and the host record.
    void SetUp() override
    {
        app();
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open();
        createDemoDatabase(*m_db);
        m_context.gConnection = m_db.get();
        m_context.prompter = &m_prompter;
        m_context.services = std::make_unique<DataServices>(*m_db, 1);
        m_context.gHostRecord = makeHostRecord(1, 1, QStringLiteral("Оператор"));
    }
    void TearDown() override
    {
        // Flushes objects queued with deleteLater during the test (the whenModal timers among
        // them) while the context's services still exist; the services go after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_context.services.reset();
    }

    // Returns the ID of the first row, or 0 when there is none; count queries alias COUNT(*) as ID
    // so they can use it too.
    qint64 id(const char *sql)
    {
        const RowList rows = loadRows(*m_db, QString::fromUtf8(sql), {});
        return rows.isEmpty() ? 0 : rows.id(0);
    }
    // The catalogue scheme (type_mf = 0) picked from the demo by name; 0 when there is none, which
    // the tests' ASSERT_GT catches.
    qint64 demoScheme()
    {
        return id("SELECT ID FROM t_PIn1_MF WHERE name LIKE '%Волна%' AND type_mf=0");
    }
    // count_delta of the stored row of type_seg 0 at lamella lam and segment seg, or -1 when there
    // is no such row. lam and seg are pasted into the SQL as numbers, while the scheme ID is
    // bound.
    int storedCount(qint64 scheme, int lam, int seg)
    {
        const RowList rows = loadRows(
            *m_db,
            QStringLiteral("SELECT ID, count_delta FROM t_PIn1_MF_Tab WHERE id_MF=:pID AND "
                           "type_seg=0 AND num_Lam=%1 AND num_Seg=%2")
                .arg(lam)
                .arg(seg),
            {{QStringLiteral(":pID"), scheme}});
        return rows.isEmpty() ? -1 : rows.value(0, QStringLiteral("count_delta")).toInt();
    }

    // The editor shown on the tab "Схема" and painted once.
    void showScheme(TfrmMulty &w)
    {
        // An ASSERT in this helper only returns from the helper, so a caller goes on even after it
        // fails.
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Index 1 is the page that holds the picture; the 50 ms wait lets it paint before Picture
        // is checked.
        w.findChild<QTabWidget *>("PageControl")->setCurrentIndex(1);
        QTest::qWait(50);
        ASSERT_FALSE(w.view().Picture.isNull());
    }
    // Toolbar commands are QActions found by object name; this returns nullptr for a name with no
    // such action.
    static QAction *button(QWidget &w, const char *name) { return w.findChild<QAction *>(name); }

    // Members are destroyed in reverse order, so m_context, which points at the connection and the
    // prompter, goes before them, and the connection goes before the TestDatabase it came from.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
    ScriptedPrompter m_prompter;
    ModuleContext m_context;
};

// "+", the grid typed in and the diskette: the markup table is saved with the scheme; until
// then the caption and the table's note say it is not. Save as new asks the name.
TEST_P(SchemeWindowTest, TypedMarkupTableIsSavedWithTheSchemeAndSaveAsAsksTheName)
{
    const qint64 scheme = demoScheme();
    ASSERT_GT(scheme, 0);
    TfrmMulty w(m_context);
    w.OpenScheme(scheme);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *note = w.findChild<QLabel *>("stTableState");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isHidden()) << "the demo's table is there";

    // Queued before the click, since the add button asks for it through the prompter; the 2×2 grid
    // below is then filled with 1, 2, 3, 4 (r·2 + c + 1).
    m_prompter.answerInput(QStringLiteral("2"));
    w.findChild<QToolButton *>("btnAddSRC")->click();
    ASSERT_TRUE(w.editor().tableShown());
    // NumSRC is the new table's number, used below to find its stored rows and in the note's text.
    const qint64 table = w.editor().header().NumSRC;
    QAbstractItemModel *grid = w.findChild<QTableView *>("tabGrid")->model();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(grid->setData(grid->index(r, c), QString::number(r * 2 + c + 1)));
    // The star in the caption marks unsaved changes.
    EXPECT_EQ(w.windowTitle(), "Редактор мультифактуры *");
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(
        note->text().contains(QStringLiteral("Таблица категорий %1 не сохранена").arg(table)))
        << note->text().toStdString();

    button(w, "btnSave")->trigger();
    const RowList stored = loadRows(
        *m_db, QStringLiteral("SELECT ID FROM t_PIn1_MFCena WHERE Kod=%1").arg(table), {});
    // Four stored rows, one per cell of the 2×2 grid.
    EXPECT_EQ(stored.count(), 4);
    EXPECT_EQ(w.windowTitle(), "Редактор мультифактуры");
    EXPECT_TRUE(note->isHidden());

    // A cancelled name (nullopt) leaves the editor on the same scheme; only the second Save as,
    // given a name, makes a new one, whose name and kod the fields then show.
    m_prompter.answerInput(std::nullopt);
    button(w, "btnSaveAs")->trigger();
    EXPECT_EQ(w.editor().SchemeID(), scheme);
    m_prompter.answerInput(QStringLiteral("Волна для Петровых"));
    button(w, "btnSaveAs")->trigger();
    EXPECT_NE(w.editor().SchemeID(), scheme);
    EXPECT_EQ(w.findChild<QLineEdit *>("leName")->text(), "Волна для Петровых");
    EXPECT_EQ(w.findChild<QLabel *>("stKod")->text(), QString::number(w.editor().header().kod));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
    w.close();

    // A scheme priced by a markup table that is not there says so when it opens.
    const qint64 other = id("SELECT ID FROM t_PIn1_MF WHERE name NOT LIKE '%Волна%' AND type_mf=0");
    ASSERT_GT(other, 0);
    // mode_rs = 1 with NumSRC 99 makes the scheme priced by a table number the demo has no rows
    // for.
    m_db->execute(
        QStringLiteral("UPDATE t_PIn1_MF SET mode_rs=1, NumSRC=99 WHERE ID=%1;").arg(other));
    TfrmMulty missing(m_context);
    missing.OpenScheme(other);
    missing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&missing));
    auto *missingNote = missing.findChild<QLabel *>("stTableState");
    EXPECT_FALSE(missingNote->isHidden());
    EXPECT_TRUE(missingNote->text().contains(QStringLiteral("таблица наценок 99 не найдена")))
        << missingNote->text().toStdString();
    missing.close();
}

TEST_P(SchemeWindowTest, DemoSchemeIsSplitDraggedSavedAndExported)
{
    const qint64 scheme = demoScheme();
    ASSERT_GT(scheme, 0);
    TfrmMulty w(m_context);
    w.OpenScheme(scheme);
    EXPECT_EQ(w.windowTitle(), "Редактор мультифактуры");
    showScheme(w);

    {
        // A second window on the same scheme only views it.
        TfrmMulty second(m_context);
        second.OpenScheme(scheme);
        EXPECT_FALSE(button(second, "btnSave")->isEnabled());
        EXPECT_FALSE(second.findChild<QWidget *>("PanParam")->isEnabled());
        EXPECT_TRUE(button(second, "btnSaveAs")->isEnabled());
    }

    // A click inside the first segment of lamella 0 selects it; its split marks the scheme
    // changed and redraws the lamella.
    const SchemeModel &model = w.editor().model();
    // Recorded before the split: it halves the segment into before / 2 and the rest, e.g. 9 steps
    // give 4 and 5. The ASSERT_GE below keeps both halves non-empty.
    const int before = model.CellsVL[0][0].count_delta;
    const int second = model.CellsVL[0][1].count_delta;
    const qsizetype segments = model.CellsVL[0].size();
    ASSERT_GE(before, 2);
    EXPECT_FALSE(button(w, "btnGutSeg")->isEnabled());
    // RectSeg is in the paint box's coordinates, so its centre is a point inside the segment
    // there.
    QTest::mouseClick(w.paintBox(), Qt::LeftButton, {}, model.CellsVL[0][0].RectSeg.center());
    EXPECT_TRUE(button(w, "btnGutSeg")->isEnabled());
    // copy() detaches from the implicitly shared picture, so the later redraw cannot change what
    // is compared.
    const QImage picture = w.view().Picture.copy();
    button(w, "btnGutSeg")->trigger();
    ASSERT_EQ(model.CellsVL[0].size(), segments + 1);
    EXPECT_EQ(model.CellsVL[0][0].count_delta, before / 2);
    EXPECT_EQ(model.CellsVL[0][1].count_delta, before - before / 2);
    EXPECT_EQ(w.windowTitle(), "Редактор мультифактуры *");
    EXPECT_NE(w.view().Picture, picture);

    // Dragging the bottom edge of the selected first half down moves the boundary into the
    // second half.
    ASSERT_FALSE(w.view().Handles.isEmpty());
    // Handles[0] is the bottom edge of the selected first half. stepPx is the screen height of one
    // step, delta_VL times ScaleY; a drag of two steps, rounded to whole pixels, moves the
    // boundary by 2 in count_delta.
    const QPoint from = w.view().Handles[0].center();
    const double stepPx = model.header.delta_VL * w.view().ScaleY;
    const QPoint to = from + QPoint(0, int(stepPx * 2 + 0.5));
    QTest::mousePress(w.paintBox(), Qt::LeftButton, {}, from);
    // Built by hand so that the move carries the left button as held, which is what makes it a
    // drag.
    QMouseEvent move(QEvent::MouseMove, to, w.paintBox()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.paintBox(), &move);
    QTest::mouseRelease(w.paintBox(), Qt::LeftButton, {}, to);
    EXPECT_EQ(model.CellsVL[0][0].count_delta, before / 2 + 2);
    EXPECT_EQ(model.CellsVL[0][1].count_delta, before - before / 2 - 2);

    button(w, "btnSave")->trigger();
    EXPECT_EQ(w.windowTitle(), "Редактор мультифактуры");
    // After the split the old second segment sits at index 2, and its stored steps are unchanged.
    EXPECT_EQ(storedCount(scheme, 0, 0), before / 2 + 2);
    EXPECT_EQ(storedCount(scheme, 0, 2), second);
    // The unit factor of square metres of a lamella survives its spin box.
    EXPECT_DOUBLE_EQ(loadScheme(*m_db, scheme)->header.koef_EI, 0.000089);

    // The picture goes to a JPEG file (the suffix added) and to the printed report.
    QTemporaryDir dir;
    // The injected asker returns a path without suffix; the file is then looked for with ".jpeg"
    // added.
    w.setPicturePathAsker([&] { return dir.filePath("scheme"); });
    button(w, "btnSavePaint")->trigger();
    EXPECT_EQ(QImage(dir.filePath("scheme.jpeg")).size(), w.view().Picture.size());
    QString title;
    // The viewer is replaced so the report's title is captured instead of a window being shown.
    w.setReportViewer([&](const ReportData &, const QString &t) { title = t; });
    button(w, "btnPrintSHM")->trigger();
    EXPECT_EQ(title, "Схема мультифактуры");
    // infos() collects messages shown through the prompter; none means no error was reported.
    EXPECT_TRUE(m_prompter.infos().isEmpty()) << m_prompter.infos().join('\n').toStdString();
    // Everything was saved, so rejecting asks nothing, as the last check confirms.
    w.reject();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeWindowTest, WizardBuildsANewSchemeThatAsksToBeSavedOnClose)
{
    // Fabric IDs from the demo goods, found by name.
    const qint64 white = id("SELECT ID FROM tTovar WHERE name LIKE 'Ткань Лайн белая%'");
    const qint64 beige = id("SELECT ID FROM tTovar WHERE name LIKE 'Ткань Лайн бежевая%'");
    TfrmMulty w(m_context);
    w.OpenScheme(-1);
    showScheme(w);
    // Answers are taken in queue order: the three picks answer the three btnAddTovar clicks
    // (white, beige, white), and the confirmation comes after them.
    m_prompter.answerPick(PickedRow{white, QStringLiteral("Белая")})
        .answerPick(PickedRow{beige, QStringLiteral("Бежевая")})
        .answerPick(PickedRow{white, QStringLiteral("Белая")})
        .answerConfirm(true);
    // Registered before the click, because the click blocks in the wizard's exec() until the
    // dialog closes.
    whenModal<TfrmMasterSHM>([](TfrmMasterSHM *d) {
        EXPECT_EQ(d->windowTitle(), "Мастер новой схемы");
        d->findChild<QLineEdit *>("leKolvoVL")->setText(QStringLiteral("4"));
        for (int i = 0; i < 3; ++i)
            d->findChild<QToolButton *>("btnAddTovar")->click();
        d->findChild<QPushButton *>("btnOk")->click();
    });
    w.findChild<QPushButton *>("btnMasterNewSHM")->click();

    const SchemeModel &model = w.editor().model();
    // Four lamellas from leKolvoVL, each with three segments from the three picks, beige in the
    // middle.
    ASSERT_EQ(model.CellsVL.size(), 4);
    for (const TArYacheika &lamella : model.CellsVL) {
        ASSERT_EQ(lamella.size(), 3);
        EXPECT_EQ(lamella[1].id_mat_lam, beige);
        // (1200 − 100) div (3 × 20), the step left over in the last row.
        EXPECT_EQ(lamella[0].count_delta, 18);
        EXPECT_EQ(lamella[1].count_delta, 18);
        // In steps: 1100 / 20 = 55, less 18 + 18, leaves 19 for the last row.
        EXPECT_EQ(lamella[2].count_delta, 19);
    }
    // Either a relayout is still pending or the picture already fills the paint box.
    EXPECT_TRUE(w.view().Relayout || w.view().Picture.size() == w.paintBox()->size());

    // Closing asks; No closes without a row written.
    const qint64 schemes = id("SELECT COUNT(*) AS ID FROM t_PIn1_MF");
    // No to the save question: the window closes and the scheme count stays the same.
    m_prompter.answerConfirm(false);
    w.reject();
    EXPECT_EQ(m_prompter.shown().last(), "Сохранить изменения?");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(id("SELECT COUNT(*) AS ID FROM t_PIn1_MF"), schemes);
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeWindowTest, OrderLineOpensItsSchemeCopyAndASaveRecalculatesIt)
{
    // The first order line with a scheme, by ID, so every run uses the same line.
    const qint64 line = id("SELECT ID FROM t_PIn1GzZakTpro WHERE id_schema > 0 ORDER BY ID");
    ASSERT_GT(line, 0);
    const RowList lineRow = loadRows(
        *m_db, QStringLiteral("SELECT ID, id_doc, id_schema FROM t_PIn1GzZakTpro WHERE ID=:pID"),
        {{QStringLiteral(":pID"), line}});
    const qint64 order = lineRow.value(0, QStringLiteral("id_doc")).toLongLong();
    const qint64 copy = lineRow.value(0, QStringLiteral("id_schema")).toLongLong();
    // Total fabric booked for the line, read before and after the editor's save.
    auto fabricOf = [&] {
        return loadRows(*m_db,
                        QStringLiteral("SELECT SUM(kolvo) AS ID FROM t_PIn1GzZakTmat WHERE "
                                       "id_poduct_str=:pID"),
                        {{QStringLiteral(":pID"), line}})
            .value(0, QStringLiteral("ID"))
            .toDouble();
    };
    const double before = fabricOf();

    // Has no parent, so it is deleted by hand at the end; QPointer follows it in case it is
    // destroyed earlier.
    QPointer<TfrmDOCZakaz> window = new TfrmDOCZakaz(m_context);
    window->LoadDocZakaz(order);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int row = window->TabDoc->model()->rowCount() - 1;
    // Walks the rows until the view-scheme button enables, which happens on the line that has a
    // scheme.
    for (int r = 0; r <= row; ++r) {
        ui::setCurrentRow(window->TabDoc, r);
        if (window->btnViewCHM->isEnabled())
            break;
    }
    ASSERT_TRUE(window->btnViewCHM->isEnabled());

    qint64 opened = 0;
    // The editor opens modal from the order window; this step edits, saves and closes it while the
    // click waits.
    whenModal<TfrmMulty>([&](TfrmMulty *editor) {
        opened = editor->editor().SchemeID();
        // Every vertical segment grows by ten steps: the line takes more fabric.
        for (TArYacheika &lamella : editor->editor().model().CellsVL)
            for (TYacheika &cell : lamella)
                cell.count_delta += 10;
        // The cells were changed straight on the model, so the unsaved state is set by hand for
        // Save to write them.
        editor->editor().SetSaved(false);
        // Opened from the line, it can be fitted to the line's size.
        EXPECT_TRUE(editor->findChild<QAction *>("btnFitSize")->isEnabled());
        editor->findChild<QAction *>("btnSave")->trigger();
        editor->reject();
    });
    window->btnViewCHM->click();
    // The ID opened is the line's id_schema, i.e. the order's copy, not the catalogue scheme.
    EXPECT_EQ(opened, copy);
    EXPECT_GT(fabricOf(), before);
    EXPECT_TRUE(m_prompter.infos().isEmpty()) << m_prompter.infos().join('\n').toStdString();
    delete window.data();
}

TEST_P(SchemeWindowTest, EnterStartsNothingAndEscEndsOnlyTheTool)
{
    TfrmMulty w(m_context);
    w.OpenScheme(demoScheme());
    showScheme(w);
    auto *wizardButton = w.findChild<QPushButton *>("btnMasterNewSHM");
    // Neither default nor autoDefault, so Return in a field of the window cannot press it.
    EXPECT_FALSE(wizardButton->isDefault());
    EXPECT_FALSE(wizardButton->autoDefault());
    {
        // Any dialog other than the editor that a key opens is rejected at once and counted.
        ModalGuard guard(&w);
        QList<QWidget *> boxes;
        for (QLineEdit *e : w.findChildren<QLineEdit *>())
            boxes << e;
        for (QAbstractSpinBox *b : w.findChildren<QAbstractSpinBox *>())
            boxes << b;
        ASSERT_GT(boxes.size(), 10);
        // Both pages are visited, because fields on the hidden page are not visible and are
        // skipped.
        for (const int page : {0, 1}) {
            w.findChild<QTabWidget *>("PageControl")->setCurrentIndex(page);
            for (QWidget *box : boxes) {
                if (!box->isVisible())
                    continue;
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Return);
                QTest::keyClick(box, Qt::Key_Enter);
            }
        }
        // Gives the guard's 10 ms timer a chance to see a dialog that a key may have led to.
        QTest::qWait(30);
        EXPECT_EQ(guard.opened, 0) << "Enter opened a dialog";
    }
    EXPECT_TRUE(w.isVisible());
    // The lamella count still matches the stored scheme: no key changed the scheme.
    EXPECT_EQ(w.editor().model().CellsVL.size(), loadScheme(*m_db, demoScheme())->CellsVL.size());

    // Esc while the line or the curve tool waits for a point ends the tool, not the editor.
    w.findChild<QTabWidget *>("PageControl")->setCurrentIndex(1);
    for (const char *tool : {"btnLineTo", "btnBesje", "btnZerkalo"}) {
        SCOPED_TRACE(tool);
        button(w, tool)->trigger();
        ASSERT_TRUE(button(w, tool)->isChecked());
        ASSERT_TRUE(w.view().toolWaiting());
        // The mirror tool waits from the start; the other two are given a first point at (60, 200)
        // so they wait for the next one.
        if (w.view().EditMode != ModeMirrorLine) // the first point is given
            QTest::mouseClick(w.paintBox(), Qt::LeftButton, {}, QPoint(60, 200));
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(button(w, tool)->isChecked());
        EXPECT_EQ(w.view().EditMode, ModeIdle);
        EXPECT_FALSE(button(w, "btnFinish")->isVisible());
    }
    EXPECT_EQ(w.windowTitle(), "Редактор мультифактуры") << "nothing changed";
    // With no tool running, Esc closes the editor.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeWindowTest, ReadOnlyEditorSaysSoAndOffersNoDrawingTool)
{
    const qint64 scheme = demoScheme();
    // first keeps the scheme open for editing for the whole test, so w, opened after it, is
    // read-only.
    TfrmMulty first(m_context);
    first.OpenScheme(scheme);
    TfrmMulty w(m_context);
    w.OpenScheme(scheme);
    showScheme(w);
    EXPECT_EQ(w.windowTitle(), "Редактор мультифактуры [только просмотр]");
    EXPECT_TRUE(w.findChild<QLabel *>("stReadOnly")->isVisible());
    for (const char *tool : {"btnNewSHM", "btnAddLam", "btnZerkalo", "btnSimetria", "btnLineTo",
                             "btnBesje", "btnSave", "btnFitSize"})
        EXPECT_FALSE(button(w, tool)->isEnabled()) << tool;
    EXPECT_FALSE(w.findChild<QPushButton *>("btnMasterNewSHM")->isEnabled());
    EXPECT_EQ(button(w, "btnLineTo")->toolTip(), "Граница сегмента по линии (только просмотр)");

    // A segment can be looked at, not changed: no edge to drag, no command for it.
    const SchemeModel &model = w.editor().model();
    const QRect first0 = model.CellsVL[0][0].RectSeg;
    QTest::mouseClick(w.paintBox(), Qt::LeftButton, {}, first0.center());
    EXPECT_EQ(w.view().EditMode, ModeSelected);
    EXPECT_TRUE(w.findChild<QWidget *>("gbProperty")->isEnabled());
    // Selection works, but a read-only editor offers no edge handles to drag.
    EXPECT_TRUE(w.view().Handles.isEmpty());
    for (const char *tool : {"btnGutSeg", "btnDelSeg", "btnDelLam"})
        EXPECT_FALSE(button(w, tool)->isEnabled()) << tool;
    EXPECT_FALSE(w.findChild<QToolButton *>("btnSelectMatLam")->isEnabled());
    const int steps = model.CellsVL[0][0].count_delta;
    // Press on the bottom edge and release 40 px lower; the step count checked below stays
    // unchanged.
    QTest::mousePress(w.paintBox(), Qt::LeftButton, {},
                      QPoint(first0.center().x(), first0.bottom()));
    QTest::mouseRelease(w.paintBox(), Qt::LeftButton, {},
                        QPoint(first0.center().x(), first0.bottom() + 40));
    const qsizetype lamellas = model.CellsVL.size();
    // Insert leaves the lamella count as it was in a read-only editor.
    QTest::keyClick(&w, Qt::Key_Insert);
    EXPECT_EQ(model.CellsVL.size(), lamellas);
    EXPECT_EQ(model.CellsVL[0][0].count_delta, steps);
    // Still saved, so rejecting asks nothing and no answer is queued.
    EXPECT_TRUE(w.editor().Saved());
    w.reject(); // no question
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeWindowTest, ZoomScrollsAndCtrlWheelZooms)
{
    TfrmMulty w(m_context);
    w.OpenScheme(demoScheme());
    showScheme(w);
    auto *scroll = w.findChild<QScrollArea *>("scrollMF");
    ASSERT_NE(scroll, nullptr);
    // ExtentX at the fitting zoom; five zoom-ins take it down by 500, 100 per step, and the
    // picture outgrows the viewport.
    const int extent = w.view().ExtentX;
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the whole scheme fits";
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);

    for (int i = 0; i < 5; ++i)
        button(w, "btnZoomPlus")->trigger();
    QTest::qWait(20);
    EXPECT_EQ(w.view().ExtentX, extent - 500);
    EXPECT_GT(w.paintBox()->width(), scroll->viewport()->width());
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The picture still reaches the last lamella and the bottom, to be scrolled to.
    const SchemeModel &model = w.editor().model();
    EXPECT_LT(model.CellsVL.last().last().RectSeg.bottom(), w.view().Picture.height());
    EXPECT_LT(model.CellsVL.last().last().RectSeg.right(), w.view().Picture.width());

    // Ctrl with the wheel zooms out (and in); the wheel alone leaves the zoom.
    const QPointF at(100, 100);
    // One wheel notch down (delta −120) without modifiers scrolls and leaves ExtentX as it was.
    QWheelEvent plain(at, w.paintBox()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.paintBox(), &plain);
    EXPECT_EQ(w.view().ExtentX, extent - 500);
    QWheelEvent ctrl(at, w.paintBox()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    // The same notch with Ctrl zooms out one step: ExtentX goes from extent − 500 to extent − 400.
    QApplication::sendEvent(w.paintBox(), &ctrl);
    EXPECT_EQ(w.view().ExtentX, extent - 400);

    // Auto zoom brings ExtentX back to the fitting value, and the scroll bar has nothing left to
    // scroll.
    button(w, "btnZoomAuto")->trigger();
    QTest::qWait(20);
    EXPECT_EQ(w.view().ExtentX, extent);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);

    // The last segment of lamella 0 dragged down past the bottom of the picture: once the drag
    // ends, the whole scheme is shown again, the longer lamella whole.
    const TYacheika &last = model.CellsVL[0].last();
    QTest::mouseClick(w.paintBox(), Qt::LeftButton, {}, last.RectSeg.center());
    ASSERT_FALSE(w.view().Handles.isEmpty());
    const QPoint from = w.view().Handles[0].center();
    // 150 px below the paint box, so the dragged segment ends past the bottom of the picture.
    const QPoint to(from.x(), w.paintBox()->height() + 150);
    QTest::mousePress(w.paintBox(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, w.paintBox()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.paintBox(), &move);
    QTest::mouseRelease(w.paintBox(), Qt::LeftButton, {}, to);
    QTest::qWait(20);
    // After the drag the view's height is the model's full height again, so the longer lamella is
    // drawn whole.
    EXPECT_EQ(w.view().ExtentY, ModelHeight(model));
    EXPECT_LT(model.CellsVL[0].last().RectSeg.bottom(), w.view().Picture.height());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // No to the save question on closing the changed scheme.
    m_prompter.answerConfirm(false);
    w.reject();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(SchemeWindowTest, OrderLineSizeIsProposedAndFittedAndAnEmptyStripStaysWindowColoured)
{
    // A new scheme for a line of 1500 × 1800: the wizard proposes the line's size.
    TfrmMulty w(m_context);
    // Set before OpenScheme, so the wizard and the size check have the line's size.
    w.setProductSize({1500, 1800});
    w.OpenScheme(-1);
    showScheme(w);
    QString height, lamellas;
    bool fullStrip = false;
    whenModal<TfrmMasterSHM>([&](TfrmMasterSHM *d) {
        height = d->findChild<QLineEdit *>("leHeight")->text();
        lamellas = d->findChild<QLineEdit *>("leKolvoVL")->text();
        fullStrip = d->findChild<QCheckBox *>("cbFullStrip")->isChecked();
        d->reject();
    });
    w.findChild<QPushButton *>("btnMasterNewSHM")->click();
    EXPECT_EQ(height, "1800");
    EXPECT_EQ(lamellas, "15"); // lamellas of 100 mm
    EXPECT_TRUE(fullStrip);

    // Saved and opened again, the new scheme's empty strip is drawn in the window's colour.
    w.editor().Save();
    const qint64 saved = w.editor().SchemeID();
    w.reject();
    {
        TfrmMulty again(m_context);
        again.OpenScheme(saved);
        showScheme(again);
        const QRect strip = again.editor().model().CellsGL[0].RectSeg;
        // The pixel at the centre of the empty strip must be the stored window colour.
        EXPECT_EQ(again.view().Picture.pixelColor(strip.center()), storedColor(kClWindow));
        again.reject();
    }

    // The catalogue scheme under a line of another size: the status says so, and one command
    // fits it.
    TfrmMulty fit(m_context);
    fit.setProductSize({1500, 1800});
    fit.OpenScheme(demoScheme());
    showScheme(fit);
    // The demo scheme's size differs from the line's, so the fit has something to do.
    const ProductSize before = schemeSize(fit.editor().model());
    ASSERT_NE(before, (ProductSize{1500, 1800}));
    // The status bar shows the mismatch text built from the model and the line's size.
    EXPECT_EQ(fit.findChild<QStatusBar *>("StatusBarMF")->currentMessage(),
              sizeMismatchText(fit.editor().model(), {1500, 1800}));
    button(fit, "btnFitSize")->trigger();
    const ProductSize after = schemeSize(fit.editor().model());
    // The fit is checked to within half a lamella width and half a step, since the size changes
    // only by whole lamellas and steps.
    EXPECT_NEAR(after.width, 1500, fit.editor().header().width_VL / 2);
    EXPECT_NEAR(after.height, 1800, fit.editor().header().delta_VL / 2);
    // Fitting changes the model, so the caption shows it unsaved and closing asks, answered No
    // below.
    EXPECT_EQ(fit.windowTitle(), "Редактор мультифактуры *");
    m_prompter.answerConfirm(false);
    fit.reject();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
    EXPECT_TRUE(m_prompter.infos().isEmpty()) << m_prompter.infos().join('\n').toStdString();
}

VORLAN_DB_TEST_SUITE(SchemeWindowTest);

} // namespace
} // namespace vorlan::test
