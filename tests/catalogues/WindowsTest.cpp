#include "CatalogueFixture.h"

#include "HostWindow.h"
#include "catalogues/TfrmDblSprGMF.h"
#include "catalogues/TfrmDopInfoG.h"
#include "catalogues/TfrmEditTovG.h"
#include "catalogues/TfrmSelSprG.h"
#include "data/DemoData.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

using namespace vorlan;
using namespace vorlan::test;

namespace {
QApplication &app()
{
    static int argc = 1;
    static char name[] = "vorlan_catalogues_ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

class WindowsTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        app();
        CatalogueTest::SetUp();
        if (IsSkipped())
            return;
        createHostDemo(db());
        context.gConnection = &db();
        context.services = std::make_unique<DataServices>(db(), kDemoUserId);
        context.prompter = &prompter;
        context.gNameSvTov1 = QStringLiteral("Цвет");
    }
    qint64 firstGoods()
    {
        return scalar(QStringLiteral("SELECT MIN(ID) FROM tTovar;")).toLongLong();
    }
    ModuleContext context;
};
} // namespace

TEST_P(WindowsTest, SelectionDialogByMode)
{
    exec(QStringLiteral("DELETE FROM tKassa;"));
    TfrmSelSprG empty(db(), prompter);
    empty.setMode(19);
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Выбор кассы"));
    EXPECT_FALSE(empty.btnSelect->isEnabled());
    EXPECT_TRUE(empty.PanSearch->isHidden());

    TfrmSelSprG units(db(), prompter);
    units.setMode(2);
    ASSERT_TRUE(units.btnSelect->isEnabled());
    units.DBGridSpr->setCurrentIndex(units.DBGridSpr->model()->index(1, 0));
    units.btnSelect->click();
    EXPECT_EQ(units.result(), QDialog::Accepted);
    EXPECT_EQ(units.selected().name, units.list().rows().field(1, "name").toString());
}

TEST_P(WindowsTest, CataloguePickerOpensGroupsAndSelectsElements)
{
    TfrmDblSprGMF dialog(context, prompter);
    dialog.SetModeSpr(1);
    dialog.SetTypeSpr(KindGoods);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Справочник: Номенклатура (ВЫБОР)"));
    EXPECT_EQ(dialog.TW_Groups->topLevelItem(0)->text(0), QStringLiteral("Справочник"));
    EXPECT_FALSE(dialog.PanSelect->isHidden());
    EXPECT_FALSE(dialog.PanInfo->isHidden());
    QTableView *grid = dialog.GridDoblTab;
    ASSERT_GT(grid->model()->rowCount(), 0);
    ASSERT_TRUE(dialog.browser().isGroupRow(0));
    grid->setCurrentIndex(grid->model()->index(0, 1));
    emit grid->doubleClicked(grid->currentIndex()); // a group opens, the dialog stays
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_GT(dialog.browser().curGroupId(), 0);
    dialog.browser().openGroup(
        scalar(QStringLiteral("SELECT ParentID FROM tTovar WHERE ID=%1;").arg(firstGoods()))
            .toLongLong());
    int element = -1;
    for (int r = 0; r < grid->model()->rowCount() && element < 0; ++r)
        if (!dialog.browser().isGroupRow(r))
            element = r;
    ASSERT_GE(element, 0);
    grid->setCurrentIndex(grid->model()->index(element, 1));
    dialog.btnSelect->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedElement().id, dialog.browser().rowId(element));
    EXPECT_EQ(context.settings.gSelGroupID_Tov, dialog.browser().curGroupId());
}

TEST_P(WindowsTest, LockedGoodsOpensWithSaveDisabled)
{
    const qint64 id = firstGoods();
    TfrmEditTovG first(context, prompter);
    ASSERT_TRUE(first.LoadGoods(id));
    EXPECT_TRUE(first.btnSave->isEnabled());
    TfrmEditTovG second(context, prompter);
    ASSERT_TRUE(second.LoadGoods(id));
    EXPECT_FALSE(second.btnSave->isEnabled());
    EXPECT_TRUE(second.leName->isReadOnly());
    EXPECT_TRUE(second.btnCena->isEnabled());
}

TEST_P(WindowsTest, InstructionTurnsRedOverTheLabel)
{
    TfrmDopInfoG dialog(db(), prompter);
    dialog.LoadGoods(firstGoods());
    QStringList lines;
    for (int i = 0; i < 14; ++i)
        lines << QStringLiteral("строка");
    dialog.MemoTXT->setPlainText(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(dialog.isMemoRed());
    dialog.cbTypeRep->setCurrentIndex(1);
    EXPECT_FALSE(dialog.isMemoRed());
    EXPECT_FALSE(dialog.btnPrint->isEnabled());
}

TEST_P(WindowsTest, HostMenuOpensCataloguesForBrowsing)
{
    HostWindow host(db(), m_database->dir());
    const QStringList actions = [&] {
        QStringList out;
        for (QAction *a : host.cataloguesMenu()->actions())
            out << a->text();
        return out;
    }();
    EXPECT_EQ(host.cataloguesMenu()->title(), QStringLiteral("Справочники"));
    EXPECT_EQ(actions, (QStringList{"Номенклатура", "Контрагенты"}));
    auto *window = qobject_cast<TfrmDblSprGMF *>(host.openCatalogue(KindCounterparties));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справочник: Контрагенты"));
    EXPECT_TRUE(window->PanSelect->isHidden());
    EXPECT_FALSE(window->cbModeSearch->isEnabled());
    EXPECT_FALSE(window->browser().isSelection());
}

VORLAN_DB_TEST_SUITE(WindowsTest);
