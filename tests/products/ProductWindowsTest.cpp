/*
 * Drives the product windows against a real test database: the catalogue list, the product editor
 * and the extra-conditions dialog. Each test inserts rows through the fixture helpers and builds a
 * window over a ModuleContext that points at the fixture's connection and scripted prompter. It
 * then calls the window's click handlers directly and checks widgets, models and table contents.
 * Any answer a handler will ask for is queued on the prompter before the call, and allAnswersUsed
 * checks that none were left over.
 */
#include "ProductFixture.h"
#include "support/TestApplication.h"

#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "HostWindow.h"
#include "platform/QueryRowsModel.h"
#include "platform/ui/WindowKit.h"
#include "products/ui/ProductWindows.h"
#include "products/ui/TfrmDU.h"
#include "products/ui/TfrmEditIzd.h"
#include "products/ui/TfrmSprG.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace vorlan::test {
namespace {

// Makes sure the shared QApplication exists before any widget is built.
QApplication &app()
{
    return deskApplication();
}

class ProductWindowsTest : public ProductFixture
{
protected:
    void SetUp() override
    {
        ProductFixture::SetUp();
        if (IsSkipped())
            return;
        // Called only for its side effect, because widgets need the application object.
        app();
        m_context.gConnection = &db();
        m_context.prompter = &prompter;
        // The services are built over db() and are reset in TearDown before the base teardown
        // runs.
        m_context.services = std::make_unique<DataServices>(db(), 1);
        m_context.gNameSvIzd1 = "Управление";
        m_unit = unit("шт");
    }
    void TearDown() override
    {
        m_context.services.reset();
        ProductFixture::TearDown();
    }

    ModuleContext m_context;
    qint64 m_unit = 0;
};

TEST_P(ProductWindowsTest, OneCatalogueWindowPerKindIsReactivated)
{
    product("Лайн", m_unit, 1);
    HostWindow host(db(), m_database->dir());
    m_context.gApplication = &host;
    // Kind 20 opens the products catalogue with tag 100. A second call with the same kind brings
    // back the existing window instead of adding one.
    openProductCatalogue(m_context, 20);
    ASSERT_EQ(host.mdiChildCount(), 1);
    auto *window = qobject_cast<TfrmSprG *>(host.mdiChild(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->tag(), 100);
    EXPECT_EQ(window->windowTitle(), "Справочник: ЖАЛЮЗИ");
    EXPECT_EQ(window->model()->rowCount(), 1);

    // Minimizing first shows that reopening also restores the window, not just that the count
    // stays 1.
    host.mdiArea()->subWindowList().at(0)->showMinimized();
    openProductCatalogue(m_context, 20);
    EXPECT_EQ(host.mdiChildCount(), 1);
    EXPECT_FALSE(host.mdiChildMinimized(0));

    // A different kind gets its own second window, and in that window the copy button is hidden.
    openProductCatalogue(m_context, 23);
    ASSERT_EQ(host.mdiChildCount(), 2);
    auto *schemes = qobject_cast<TfrmSprG *>(host.mdiChild(1));
    ASSERT_NE(schemes, nullptr);
    EXPECT_EQ(schemes->windowTitle(), "Справочник: МУЛЬТИФАКТУРА");
    EXPECT_FALSE(schemes->findChild<QWidget *>("btnCopyWork")->isVisibleTo(schemes));
    // Closes every module window the host holds, leaving zero children.
    destroyModuleWindows(host);
    EXPECT_EQ(host.mdiChildCount(), 0);
}

TEST_P(ProductWindowsTest, CatalogueKeepsItsRowAcrossARefresh)
{
    for (int i = 1; i <= 3; ++i)
        product(QStringLiteral("Изделие %1").arg(i), m_unit, i);
    TfrmSprG window(m_context);
    window.OpenSpr(20);
    // Row 2 is the last of the three products, and the refresh must reselect it.
    ui::setCurrentRow(window.grid(), 2);
    window.RefreshSpr();
    EXPECT_EQ(ui::currentRow(window.grid()), 2);

    // Delete asks for confirmation. Once row 2 is gone only rows 0 and 1 remain, so the selection
    // falls back to row 0.
    prompter.answerConfirm(true);
    window.btnDelRecClick();
    EXPECT_EQ(window.model()->rowCount(), 2);
    EXPECT_EQ(ui::currentRow(window.grid()), 0); // that row number is gone

    prompter.answerConfirm(true);
    // Copy also asks for confirmation and adds one row, bringing the count back to 3.
    window.btnCopyWorkClick();
    EXPECT_EQ(window.model()->rowCount(), 3);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_P(ProductWindowsTest, NewProductOpensItsCompositionAfterTheFirstSave)
{
    const qint64 fabric = goods("Ткань");
    TfrmEditIzd editor(m_context);
    // An id of -1 loads a new, unsaved product. The composition tabs and the add-goods button stay
    // disabled until the first save.
    editor.LoadProduct(-1);
    auto *pages = editor.findChild<QTabWidget *>("pcTabl");
    EXPECT_FALSE(pages->isEnabled());
    EXPECT_FALSE(editor.findChild<QPushButton *>("btnAddTovar")->isEnabled());

    editor.findChild<QLineEdit *>("leName")->setText("Вертикальные Лайн");
    // The unit picker is answered with the unit row inserted in SetUp.
    prompter.answerPick(PickedRow{m_unit, "шт"});
    editor.btnBasEdClick();
    EXPECT_EQ(editor.findChild<QLineEdit *>("leBasEd")->text(), "шт");
    // 'w' is rejected in the price formula: the field gets a style and an error tooltip. A formula
    // of a and b passes and clears the style.
    editor.priceEdit()->setText("w*2");
    editor.checkPriceEdit(editor.priceEdit());
    EXPECT_FALSE(editor.priceEdit()->styleSheet().isEmpty());
    EXPECT_TRUE(editor.priceEdit()->toolTip().endsWith("Ошибка!"));
    editor.priceEdit()->setText("a*b/1000000*900");
    editor.checkPriceEdit(editor.priceEdit());
    EXPECT_TRUE(editor.priceEdit()->styleSheet().isEmpty());

    // The first save of a new product keeps the dialog open (not Accepted), enables the tabs and
    // shows the assigned code 1.
    editor.btnSaveClick();
    EXPECT_FALSE(editor.result() == QDialog::Accepted);
    EXPECT_TRUE(pages->isEnabled());
    EXPECT_EQ(editor.findChild<QLineEdit *>("leKod")->text(), "1");

    prompter.answerPick(PickedRow{fabric, "Ткань"});
    editor.btnAddTovarClick();
    QueryRowsModel *rows = editor.compositionModel();
    ASSERT_EQ(rows->rowCount(), 1);
    const QModelIndex formula = rows->index(0, rows->columnOf("kolvoSTR"));
    // Only the quantity formula column is editable; the name column is not.
    EXPECT_TRUE(rows->flags(formula) & Qt::ItemIsEditable);
    EXPECT_FALSE(rows->flags(rows->index(0, rows->columnOf("name"))) & Qt::ItemIsEditable);
    // After committing 'a*q' and refreshing, the cell is marked and its tooltip ends with the
    // error text. A valid formula clears the mark and is shown as typed.
    editor.EditTXTComit(0, "kolvoSTR", "a*q");
    editor.RefReshTabl();
    EXPECT_TRUE(rows->data(formula, QueryRowsModel::MarkRole).toBool());
    EXPECT_TRUE(rows->data(formula, Qt::ToolTipRole).toString().endsWith("Ошибка!"));
    editor.EditTXTComit(0, "kolvoSTR", "a*b/1000000");
    editor.RefReshTabl();
    EXPECT_FALSE(rows->data(formula, QueryRowsModel::MarkRole).toBool());
    EXPECT_EQ(rows->data(formula, Qt::DisplayRole).toString(), "a*b/1000000");

    // A second save, now of an existing product, accepts the dialog.
    editor.btnSaveClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

TEST_P(ProductWindowsTest, ATableChosenForAVariableIsStoredOnlyBySave)
{
    const qint64 c = condition("Управление");
    const qint64 v = value(c, "Цепь");
    // k is the first variable, so the dialog opens on it and shows its formula.
    const qint64 k = variable(v, "k", "a/1000");
    variable(v, "m", "1");
    const qint64 t = insert("INSERT INTO t_PIn1DUTabName (NameTab) VALUES ('Ширины');");
    TfrmDU du(db(), prompter);
    EXPECT_EQ(du.variablesGrid()->model()->rowCount(), 2);
    EXPECT_EQ(du.formulaEdit()->text(), "a/1000");
    EXPECT_FALSE(du.lookupPanel()->isVisibleTo(&du));

    // Index 0 is what a variable without a table shows. Choosing index 1 shows the lookup panel
    // and the save button.
    du.tableList()->setCurrentIndex(1);
    du.chooseTable(1);
    EXPECT_TRUE(du.lookupPanel()->isVisibleTo(&du));
    EXPECT_TRUE(du.saveButton()->isVisibleTo(&du));
    ui::setCurrentRow(du.variablesGrid(), 1); // another variable: the choice is lost
    ui::setCurrentRow(du.variablesGrid(), 0);
    EXPECT_EQ(du.tableList()->currentIndex(), 0);
    // Nothing has been written yet, so the column still holds the fixture's default 0.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT id_tab_search FROM t_PIn1DUVar WHERE ID=%1;").arg(k)).toInt(),
        0);

    du.tableList()->setCurrentIndex(1);
    du.chooseTable(1);
    // Sign index 1 is saved as uslovie 1, together with the chosen table's id. The save button
    // then hides again.
    du.signList()->setCurrentIndex(1);
    du.btnSaveClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT id_tab_search FROM t_PIn1DUVar WHERE ID=%1;").arg(k))
                  .toLongLong(),
              t);
    EXPECT_EQ(scalar(QStringLiteral("SELECT uslovie FROM t_PIn1DUVar WHERE ID=%1;").arg(k)).toInt(),
              1);
    EXPECT_FALSE(du.saveButton()->isVisibleTo(&du));

    // A table row with the non-numeric result 'x' is refused and the grid stays empty. With '3'
    // the row is saved, and the bound '1,5' reads back as '1.5' under the forced '.' separator.
    du.btnAddTabZnachClick();
    du.rightBoundEdit()->setText("1,5");
    du.resultEdit()->setText("x");
    du.btnSaveTZClick();
    EXPECT_EQ(du.tableRowsGrid()->model()->rowCount(), 0);
    du.resultEdit()->setText("3");
    du.btnSaveTZClick();
    ASSERT_EQ(du.tableRowsGrid()->model()->rowCount(), 1);
    EXPECT_EQ(du.tableRowsGrid()->model()->index(0, 1).data().toString(), "1.5");
}

// Each visible column of a grid is at least as wide as its title and every text it shows.
void expectColumnsWhole(const QTableView *grid)
{
    const QFontMetrics fm(grid->font());
    const QAbstractItemModel *model = grid->model();
    // For each shown column, finds the widest of the header and all cell texts in the grid's font,
    // and requires the column to be strictly wider.
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        QString widest = model->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            if (fm.horizontalAdvance(text) > fm.horizontalAdvance(widest))
                widest = text;
        }
        EXPECT_GT(grid->columnWidth(c), fm.horizontalAdvance(widest))
            << grid->objectName().toStdString() << ": " << widest.toStdString();
    }
    // The whole grid must fit too: its minimum width, or the window's size hint if it has none,
    // must cover the sum of the column widths.
    EXPECT_GE(grid->minimumWidth() > 0 ? grid->minimumWidth() : grid->window()->sizeHint().width(),
              ui::columnsWidth(grid))
        << grid->objectName().toStdString();
}

TEST_P(ProductWindowsTest, ListsOpenWideEnoughForTheirColumnsAndNames)
{
    // Long names and values force columns wider than their headers.
    const QString longName = "Горизонтальные жалюзи алюминиевые 25 мм с фиксацией лесой";
    const qint64 p = product(longName, m_unit, 1);
    row(p, 1, goods("Карниз алюминиевый вертикальный усиленный белый"), "k", "a/1000");
    const qint64 c = condition("Тип управления шторой с левой или правой стороны");
    link(p, c, 1);
    value(c, "Цепочка металлическая с соединителем");

    // Widths are checked only on a 1280x800 primary screen; on any other size the test stops here.
    ASSERT_EQ(QApplication::primaryScreen()->size(), QSize(1280, 800));
    TfrmSprG list(m_context);
    list.OpenSpr(20);
    expectColumnsWhole(list.grid());
    TfrmEditIzd editor(m_context);
    editor.LoadProduct(p);
    expectColumnsWhole(editor.compositionGrid());
    expectColumnsWhole(editor.findChild<QTableView *>("dbGridDU"));
    TfrmDU du(db(), prompter);
    expectColumnsWhole(du.conditionsGrid());
    expectColumnsWhole(du.valuesGrid());
}

TEST_P(ProductWindowsTest, EnterPressesNoDialogButton)
{
    const qint64 p = product("Лайн", m_unit, 1);
    const qint64 c = condition("Управление");
    variable(value(c, "Цепь"), "k", "1");
    TfrmEditIzd editor(m_context);
    editor.LoadProduct(p);
    TfrmDU du(db(), prompter);
    // Neither dialog may have a default or auto-default button, so Return in a field has no button
    // to press.
    for (QDialog *dialog : {static_cast<QDialog *>(&editor), static_cast<QDialog *>(&du)}) {
        dialog->show();
        for (const QPushButton *b : dialog->findChildren<QPushButton *>()) {
            EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
            EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        }
    }
    // Gives the widget focus and sends it a Return press directly, without going through the event
    // loop.
    const auto enter = [](QWidget *w) {
        w->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    auto *name = editor.findChild<QLineEdit *>("leName");
    name->setText("Лайн новый");
    // After Return, both dialogs stay open, the database keeps the old name and formula, and the
    // prompter showed nothing.
    enter(name);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Name FROM t_PIn1Product WHERE ID=%1;").arg(p)).toString(),
        "Лайн");
    du.formulaEdit()->setText("2");
    enter(du.formulaEdit());
    EXPECT_TRUE(du.isVisible());
    EXPECT_EQ(scalar("SELECT formula FROM t_PIn1DUVar;").toString(), "1");
    EXPECT_TRUE(prompter.shown().isEmpty());
    du.reject();
    editor.reject();
}

TEST_P(ProductWindowsTest, AMissingProductOpensReadOnlyAndAFailedDeletionSaysWhy)
{
    TfrmEditIzd editor(m_context);
    // No product has id 12345. The editor reports this once, disables Save and makes the name
    // read-only.
    editor.LoadProduct(12345);
    EXPECT_EQ(prompter.infos(), QStringList{"Ошибка при передаче параметра!"});
    EXPECT_FALSE(editor.findChild<QPushButton *>("btnSave")->isEnabled());
    EXPECT_TRUE(editor.findChild<QLineEdit *>("leName")->isReadOnly());

    const qint64 c = condition("Управление");
    variable(value(c, "Цепь"), "k", "1");
    // Links the condition to product id 7 so that a t_PIn1DUSpr row exists for the deletion to
    // remove.
    link(7, c, 1);
    // With t_PIn1DUDoc renamed, the deletion fails after both confirmations. It reports one error,
    // and the condition, its link and its value all remain.
    db().execute("ALTER TABLE t_PIn1DUDoc RENAME TO t_PIn1DUDoc_away;");
    TfrmDU du(db(), prompter);
    prompter.answerConfirm(true).answerConfirm(true);
    du.btnDelUSLClick();
    EXPECT_EQ(prompter.errors().size(), 1);
    EXPECT_EQ(du.conditionsGrid()->model()->rowCount(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1DUSpr;"), 1); // the step before is undone too
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1DUZnach;"), 1);
}

} // namespace

VORLAN_DB_TEST_SUITE(ProductWindowsTest);

} // namespace vorlan::test
