/*
 * Tests the ui helpers. guarded reports errors through a prompter and goes on. The module icon is
 * carried by windows and dialogs. setUpGrid takes hidden columns and widths from a QueryRowsModel
 * spec. The current-row helpers read the model on as needed. Marked cells are painted tinted.
 * GridTest fills more goods than one chunk, so moving to the last row makes the model read on.
 */
#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "platform/QueryRowsModel.h"
#include "platform/ui/ModuleWindow.h"
#include "platform/ui/WindowKit.h"

#include <QDialog>
#include <QHeaderView>
#include <QTableView>

#include <stdexcept>

using namespace vorlan;
using namespace vorlan::test;

// guarded catches both DbError and std::runtime_error and reports each to the prompter as an
// error. The next call still runs, and nothing is reported as information.
TEST(WindowKit, GuardedShowsEveryErrorTheSameWayAndGoesOn)
{
    ScriptedPrompter prompter;
    int after = 0;
    ui::guarded(prompter, [] { throw DbError(QStringLiteral("Нет связи с базой"), "SELECT 1;"); });
    ui::guarded(prompter, [] { throw std::runtime_error("Неверное значение"); });
    ui::guarded(prompter, [&] { ++after; });
    EXPECT_EQ(after, 1);
    // For the DbError only its message shows, not the statement text it carries.
    EXPECT_EQ(prompter.errors(), (QStringList{QStringLiteral("Нет связи с базой"),
                                              QStringLiteral("Неверное значение")}));
    EXPECT_TRUE(prompter.infos().isEmpty());
}

TEST(WindowKit, ModuleWindowsAndDialogsCarryTheModuleIcon)
{
    testApplication();
    const QIcon icon = ui::moduleIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());

    // The images are compared by pixels at one size, since QIcon objects themselves do not
    // compare.
    const QImage image = icon.pixmap(16, 16).toImage();
    ModuleWindow window;
    EXPECT_EQ(window.windowIcon().pixmap(16, 16).toImage(), image);
    QDialog dialog(&window);
    // placeDialog gives the dialog the title passed and the module icon.
    ui::placeDialog(&dialog, QStringLiteral("Тип цены"));
    EXPECT_EQ(dialog.windowTitle(), "Тип цены");
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_EQ(dialog.windowIcon().pixmap(16, 16).toImage(), image);
}

namespace {

class GridTest : public HostDbTest
{
protected:
    // When the base fixture skips (no engine), set-up stops before touching the database.
    void SetUp() override
    {
        HostDbTest::SetUp();
        if (IsSkipped())
            return;
        testApplication();
        Transaction tx(db());
        Query q
            = db().query(QStringLiteral("INSERT INTO tTovar (kod, name) VALUES (:pKod, :pName);"));
        for (int i = 1; i <= kRows; ++i)
            q.bindInt(QStringLiteral(":pKod"), i)
                .bindText(QStringLiteral(":pName"), QStringLiteral("Товар %1").arg(i))
                .exec();
        q.finish();
        tx.commit();
    }
    void openGoods(QueryRowsModel &model)
    {
        Query q = db().query(QStringLiteral("SELECT ID, kod, name FROM tTovar ORDER BY kod;"));
        q.exec();
        model.open(std::move(q));
    }
    // 50 rows beyond one chunk, so the last row is not read when the model opens.
    static constexpr int kRows = QueryRowsModel::kChunk + 50;
};

} // namespace

TEST_P(GridTest, GridTakesWidthsAndHiddenColumnsFromTheModel)
{
    QueryRowsModel model({{QStringLiteral("ID"), QString(), 0, true},
                          {QStringLiteral("kod"), QStringLiteral("Код"), 5},
                          {QStringLiteral("name"), QStringLiteral("Наименование"), 40},
                          {QStringLiteral("koment"), QStringLiteral("Комментарий"), 10}});
    QTableView grid;
    ui::setUpGrid(&grid, &model);
    EXPECT_EQ(grid.model(), &model);
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_FALSE(grid.isColumnHidden(1));
    // Widths follow the spec's character counts, 40 against 5, so name is more than four times as
    // wide as kod.
    EXPECT_GT(grid.columnWidth(2), 4 * grid.columnWidth(1));
    EXPECT_TRUE(grid.horizontalHeader()->stretchLastSection());
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);

    // A second set-up over another model (a catalogue of another kind) shows its columns.
    QueryRowsModel other({{QStringLiteral("ID"), QString(), 0, false},
                          {QStringLiteral("name"), QStringLiteral("Наименование"), 0, true}});
    // Setting up again over another model reapplies the hidden flags from that model's spec.
    ui::setUpGrid(&grid, &other);
    EXPECT_FALSE(grid.isColumnHidden(0));
    EXPECT_TRUE(grid.isColumnHidden(1));
}

TEST_P(GridTest, CurrentRowReadsOnAndSkipsHiddenColumns)
{
    QueryRowsModel model({{QStringLiteral("ID"), QString(), 0, true},
                          {QStringLiteral("kod"), QStringLiteral("Код"), 5},
                          {QStringLiteral("name"), QStringLiteral("Наименование"), 40}});
    QTableView grid;
    ui::setUpGrid(&grid, &model);
    openGoods(model);
    EXPECT_EQ(ui::currentRow(&grid), -1);

    ui::setCurrentRow(&grid, kRows - 1); // beyond the first chunk
    EXPECT_EQ(ui::currentRow(&grid), kRows - 1);
    // Column 0 is hidden, so the first shown column, 1, becomes current.
    EXPECT_EQ(grid.currentIndex().column(), 1) << "the first shown column";
    EXPECT_TRUE(model.allRead());

    grid.setCurrentIndex(model.index(3, 2));
    ui::setCurrentRow(&grid, 5);
    EXPECT_EQ(grid.currentIndex(), model.index(5, 2)) << "the current column stays";

    // Both kRows and −1 lie outside 0…kRows − 1, so neither call moves the current row.
    ui::setCurrentRow(&grid, kRows);
    ui::setCurrentRow(&grid, -1);
    EXPECT_EQ(ui::currentRow(&grid), 5) << "no such row: the current one stays";

    QTableView bare;
    // A view with no model has no rows, so setCurrentRow does nothing and currentRow gives −1.
    ui::setCurrentRow(&bare, 0); // no model: nothing to do
    EXPECT_EQ(ui::currentRow(&bare), -1);
}

TEST_P(GridTest, MarkedCellsAreTinted)
{
    QueryRowsModel model({{QStringLiteral("kod"), QStringLiteral("Код"), 10},
                          {QStringLiteral("name"), QStringLiteral("Наименование"), 30}});
    QTableView grid;
    ui::setUpGrid(&grid, &model);
    // Alternating colours are switched off so an unmarked row's colour cannot be mistaken for the
    // tint.
    grid.setAlternatingRowColors(false);
    grid.resize(600, 300);
    openGoods(model);
    model.setMark(1, QStringLiteral("kod"), QStringLiteral("Ошибка!"));
    grid.show();

    const QImage shot = grid.viewport()->grab().toImage();
    auto cellColour = [&](int row, int column) {
        const QRect r = grid.visualRect(model.index(row, column));
        // The sample is taken near the cell's right edge, away from the text, and scaled by the
        // device pixel ratio to hit the grabbed image's pixels.
        return shot.pixelColor(QPoint(r.right() - 3, r.center().y()) * shot.devicePixelRatio());
    };
    // Only the marked cell, row 1 column kod, is painted in the tint; its neighbours below and
    // beside are not.
    EXPECT_EQ(cellColour(1, 0), QColor(255, 205, 205));
    EXPECT_NE(cellColour(2, 0), QColor(255, 205, 205));
    EXPECT_NE(cellColour(1, 1), QColor(255, 205, 205));
}

VORLAN_DB_TEST_SUITE(GridTest);
