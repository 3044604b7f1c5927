/*
 * Drives the catalogue windows through their widgets against the host's demo data. The windows
 * covered are the selection dialog, the catalogue picker, the goods, counterparty and price-type
 * editors, the instruction dialog and the host's catalogue menu. One QApplication is made on first
 * use and kept for every test. SetUp fills the demo data and the ModuleContext that the windows
 * read. Helpers close modal dialogs from a timer, type text key by key, and press Enter in chosen
 * fields. With them the tests check that Enter presses no button, that a filter with no rows left
 * chooses nothing, that switching the search mode restores the list, and that grids show names
 * whole.
 */
#include "CatalogueFixture.h"

#include "catalogues/ui/TfrmDblSprGMF.h"
#include "catalogues/ui/TfrmDopInfoG.h"
#include "catalogues/ui/TfrmEditKAm.h"
#include "catalogues/ui/TfrmEditTovG.h"
#include "catalogues/ui/TfrmEdTCG.h"
#include "catalogues/ui/TfrmSelSprG.h"
#include "catalogues/ui/TfrmSetCenaG.h"
#include "data/DemoData.h"
#include "HostWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>

using namespace vorlan;
using namespace vorlan::test;

namespace {
// Widgets need one QApplication; it is made once and never deleted. argc and argv are static
// because QApplication requires them to stay valid for its whole life.
QApplication &app()
{
    static int argc = 1;
    static char name[] = "vorlan_catalogues_ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// A window the module made. Its class is the module's own copy, which qobject_cast (comparing
// meta-objects) does not know; the class name does, and the layout is the same.
template<class T>
T *moduleWindowAs(QWidget *window)
{
    // Compares class names, since the module's meta-object differs from this binary's; a null
    // window also gives nullptr.
    if (!window
        || std::strcmp(window->metaObject()->className(), T::staticMetaObject.className()) != 0)
        return nullptr;
    return static_cast<T *>(window);
}

class WindowsTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        // The application must exist before the fixture or any widget is set up.
        app();
        CatalogueTest::SetUp();
        // Nothing more is prepared when the fixture has skipped the test.
        if (IsSkipped())
            return;
        // The windows reach the connection, data services for the demo user, the prompter and the
        // first property's name through this context.
        createHostDemo(db());
        context.gConnection = &db();
        context.services = std::make_unique<DataServices>(db(), kDemoUserId);
        context.prompter = &prompter;
        context.gNameSvTov1 = QStringLiteral("Цвет");
    }
    qint64 firstGoods()
    {
        // The goods with the lowest ID, used where any existing goods will do.
        return scalar(QStringLiteral("SELECT MIN(ID) FROM tTovar;")).toLongLong();
    }
    ModuleContext context;
};

// Runs the action and closes every modal dialog it opens; their captions, in order.
QStringList modalDialogsOpenedBy(const std::function<void()> &action)
{
    QStringList captions;
    // Modal dialogs run their own event loop, so this timer still fires every 20 ms while one is
    // open and can close it. If the action opens none, the list stays empty.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            captions << modal->windowTitle();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    closer.start(20);
    action();
    return captions;
}

// Types the text key by key (any alphabet: each key event carries its character).
void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Enter in each of the fields, as a user would press it there.
void pressEnterIn(std::initializer_list<QWidget *> fields)
{
    for (QWidget *field : fields) {
        // Each field gets focus first, so the Return goes to it as the focused widget.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }
}
} // namespace

TEST_P(WindowsTest, SelectionDialogByMode)
{
    // With no rows in tKassa, mode 19 shows its caption but leaves the select button disabled and
    // the search panel hidden.
    exec(QStringLiteral("DELETE FROM tKassa;"));
    TfrmSelSprG empty(db(), prompter);
    empty.setMode(19);
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Выбор кассы"));
    EXPECT_FALSE(empty.btnSelect->isEnabled());
    EXPECT_TRUE(empty.PanSearch->isHidden());

    TfrmSelSprG units(db(), prompter);
    units.setMode(2);
    ASSERT_TRUE(units.btnSelect->isEnabled());
    // Makes row 1 current, so the chosen name must be that row's name.
    units.DBGridSpr->setCurrentIndex(units.DBGridSpr->model()->index(1, 0));
    units.btnSelect->click();
    EXPECT_EQ(units.result(), QDialog::Accepted);
    EXPECT_EQ(units.selected().name, units.list().rows().field(1, "name").toString());
}

TEST_P(WindowsTest, CataloguePickerOpensGroupsAndSelectsElements)
{
    TfrmDblSprGMF dialog(context, prompter);
    // With mode 1 the title ends in "(ВЫБОР)" and the select and info panels are shown.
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
    // Double-clicking a group row opens that group instead of accepting, so result stays 0.
    emit grid->doubleClicked(grid->currentIndex()); // a group opens, the dialog stays
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_GT(dialog.browser().curGroupId(), 0);
    // Opens the group that holds the first goods, so that at least one element row is shown; the
    // loop then finds the first non-group row.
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
    // Choosing an element stores the current group in the settings.
    EXPECT_EQ(context.settings.gSelGroupID_Tov, dialog.browser().curGroupId());
}

TEST_P(WindowsTest, LockedGoodsOpensWithSaveDisabled)
{
    const qint64 id = firstGoods();
    TfrmEditTovG first(context, prompter);
    ASSERT_TRUE(first.LoadGoods(id));
    EXPECT_TRUE(first.btnSave->isEnabled());
    // The first editor still holds the goods when the second loads it.
    TfrmEditTovG second(context, prompter);
    ASSERT_TRUE(second.LoadGoods(id));
    // The locked copy cannot be saved and its name is read-only, but its price button still works.
    EXPECT_FALSE(second.btnSave->isEnabled());
    EXPECT_TRUE(second.leName->isReadOnly());
    EXPECT_TRUE(second.btnCena->isEnabled());
}

TEST_P(WindowsTest, InstructionTurnsRedOverTheLabel)
{
    TfrmDopInfoG dialog(db(), prompter);
    dialog.LoadGoods(firstGoods());
    QStringList lines;
    // Fourteen lines, one more than the 58x30 layout prints, which turns the text red there.
    for (int i = 0; i < 14; ++i)
        lines << QStringLiteral("строка");
    dialog.MemoTXT->setPlainText(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(dialog.isMemoRed());
    dialog.leNumRS->setText(QStringLiteral("ТУ 17-1"));
    QList<ReportData> printed;
    // Replaces the report viewer, so that printing records its data instead of showing anything.
    dialog.viewer = [&](const ReportData &data, const QString &title) {
        printed << data;
        EXPECT_EQ(title, QStringLiteral("Отчет"));
    };
    dialog.btnPrint->click(); // 58x30: the first 13 lines
    dialog.cbTypeRep->setCurrentIndex(1);
    // Index 1 is the 58x40 layout, where fourteen lines fit and the red goes away.
    EXPECT_FALSE(dialog.isMemoRed());
    dialog.btnPrint->click(); // 58x40: all 14
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[0].reportName, QStringLiteral("Instr58x30"));
    EXPECT_TRUE(printed[0].params.contains(QStringLiteral("Str13")));
    EXPECT_FALSE(printed[0].params.contains(QStringLiteral("Str14")));
    EXPECT_EQ(printed[1].reportName, QStringLiteral("Instr58x40"));
    EXPECT_TRUE(printed[1].params.contains(QStringLiteral("Str14")));
    EXPECT_EQ(printed[1].params.value(QStringLiteral("rsNumber")), QStringLiteral("ТУ 17-1"));
    // With a number typed in leNumRS, the parameters carry that number and PrintRS is "1".
    EXPECT_EQ(printed[1].params.value(QStringLiteral("PrintRS")), QStringLiteral("1"));
}

TEST_P(WindowsTest, HostMenuOpensCataloguesForBrowsing)
{
    // The host's catalogues come from the module, as in the program, which has not started.
    ModuleLoader module;
    // Loads the module from the built plugin path, so the host's menu is filled from it.
    module.load(QStringLiteral(VORLAN_PLUGIN_PATH));
    HostWindow host(db(), m_database->dir(), &module);
    const QStringList actions = [&] {
        QStringList out;
        for (QAction *a : host.cataloguesMenu()->actions())
            out << a->text();
        return out;
    }();
    EXPECT_EQ(host.cataloguesMenu()->title(), QStringLiteral("Справочники"));
    EXPECT_EQ(actions, (QStringList{"Номенклатура", "Контрагенты"}));
    // The window comes from the module's copy of the class, hence moduleWindowAs rather than
    // qobject_cast.
    auto *window = moduleWindowAs<TfrmDblSprGMF>(host.openCatalogue(KindCounterparties));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справочник: Контрагенты"));
    // Opened from the menu the catalogue is only browsed: no select panel, search mode fixed, not
    // in selection.
    EXPECT_TRUE(window->PanSelect->isHidden());
    EXPECT_FALSE(window->cbModeSearch->isEnabled());
    EXPECT_FALSE(window->browser().isSelection());
}

TEST_P(WindowsTest, EnterInAFieldPressesNoButton)
{
    const qint64 goods = firstGoods();
    // Counts taken before the actions, to prove below that no price type was saved and no user
    // action was logged.
    const qint64 types = count("SELECT COUNT(*) FROM tTypeCena;");
    const qint64 logged = count("SELECT COUNT(*) FROM tListActionUsers;");

    TfrmSetCenaG prices(*context.services, prompter);
    prices.SetGoods(goods);
    prices.show();
    QStringList opened = modalDialogsOpenedBy([&] {
        // Enter in the price, date and type fields must open no modal dialog and must leave the
        // window open.
        pressEnterIn({prices.leCena, prices.dtpDateCena, prices.cbTypeCen});
    });
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(prices.isVisible());
    prices.close();

    // A new price type: Enter saves nothing, and "Сохранить" refuses a type without a name.
    TfrmEdTCG type(db(), prompter);
    type.LoadTC(-1);
    type.show();
    EXPECT_EQ(type.windowTitle(), QStringLiteral("Тип цены: НОВЫЙ"));
    pressEnterIn({type.leName, type.leName});
    EXPECT_TRUE(type.isVisible());
    type.btnSave->click();
    EXPECT_TRUE(type.isVisible());
    // prompter.infos collects every message shown; exactly this one appeared.
    EXPECT_EQ(prompter.infos(), QStringList{"Не заполнено наименование типа цены!"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM tTypeCena;"), types);
    type.close();

    TfrmEditTovG editor(context, prompter);
    ASSERT_TRUE(editor.LoadGoods(goods));
    editor.show();
    ASSERT_TRUE(editor.btnCena->isEnabled());
    opened = modalDialogsOpenedBy([&] {
        pressEnterIn({editor.leName, editor.leKod, editor.leNDS, editor.cbVidNom});
    });
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(editor.isVisible());

    const qint64 kontra = scalar(QStringLiteral("SELECT MIN(ID) FROM tKontra;")).toLongLong();
    const QString name
        = scalar(QStringLiteral("SELECT name FROM tKontra WHERE ID=%1;").arg(kontra)).toString();
    TfrmEditKAm counterparty(context, prompter);
    ASSERT_TRUE(counterparty.LoadKA(kontra));
    counterparty.show();
    // The name is changed on screen only; after pressing Enter the stored name and the action log
    // are unchanged.
    typeText(counterparty.leName, QStringLiteral(" новый"));
    pressEnterIn({counterparty.leName, counterparty.leINN});
    EXPECT_TRUE(counterparty.isVisible());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT name FROM tKontra WHERE ID=%1;").arg(kontra)).toString(),
        name);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), logged);
}

TEST_P(WindowsTest, FilterWithNoRowLeftChoosesNothing)
{
    exec(QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name, typeG) VALUES (1, 'Аура', 0);"));
    exec(QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name, typeG) VALUES (2, 'Ялта', 0);"));
    TfrmSelSprG dialog(db(), prompter);
    // Mode 20 lists the t_PIn1Product rows; "Filtr" hides each row that does not match the typed
    // text.
    dialog.setMode(20);
    dialog.show();
    dialog.rbFiltr->setChecked(true);
    typeText(dialog.FindStr, QStringLiteral("Зима"));
    // "Зима" matches neither row, so nothing is current and the select button is disabled.
    EXPECT_FALSE(dialog.btnSelect->isEnabled());
    EXPECT_FALSE(dialog.DBGridSpr->currentIndex().isValid());
    QTest::keyClick(dialog.FindStr, Qt::Key_Return);
    // Even a hidden row made current cannot be chosen.
    dialog.DBGridSpr->setCurrentIndex(dialog.DBGridSpr->model()->index(0, 1));
    emit dialog.DBGridSpr->doubleClicked(dialog.DBGridSpr->currentIndex());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.selected().id, 0);

    dialog.FindStr->clear();
    // "Я" leaves only "Ялта" shown, which enables the select button.
    typeText(dialog.FindStr, QStringLiteral("Я"));
    ASSERT_TRUE(dialog.btnSelect->isEnabled());
    QTest::keyClick(dialog.FindStr, Qt::Key_Return); // "Выбрать" is this dialog's default
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selected().name, QStringLiteral("Ялта"));
}

TEST_P(WindowsTest, SwitchingTheSearchModeShowsTheWholeList)
{
    const qint64 group
        = scalar(QStringLiteral("SELECT ParentID FROM tTovar WHERE ID=%1;").arg(firstGoods()))
              .toLongLong();
    TfrmDblSprGMF dialog(context, prompter);
    dialog.SetModeSpr(1);
    dialog.SetTypeSpr(KindGoods, group);
    dialog.show();
    QueryRowsModel &rows = dialog.browser().rows();
    rows.fetchAll();
    const int all = rows.rowCount();
    // The last row's name is typed as search text, which leaves fewer rows than before.
    const QString name = rows.field(all - 1, QStringLiteral("name")).toString();
    dialog.strSEARCH->clear();
    typeText(dialog.strSEARCH, name);
    rows.fetchAll();
    ASSERT_LT(rows.rowCount(), all);

    dialog.cbModeSearch->setCurrentIndex(1);
    typeText(dialog.strSEARCH, QStringLiteral("12"));
    // Switching back to mode 0 after text was typed in mode 1 clears the search text, shows every
    // row again and stores mode 0 in the settings.
    dialog.cbModeSearch->setCurrentIndex(0);
    rows.fetchAll();
    EXPECT_EQ(dialog.strSEARCH->text(), QString());
    EXPECT_EQ(rows.rowCount(), all);
    EXPECT_EQ(context.settings.gSelSearchMode, 0);
}

TEST_P(WindowsTest, CataloguesOpenWithTheirNamesWhole)
{
    const qint64 group
        = scalar(QStringLiteral("SELECT ParentID FROM tTovar WHERE ID=%1;").arg(firstGoods()))
              .toLongLong();
    // The columns up to the name lie inside the grid, and every name fits its column.
    const auto namesWhole = [](QTableView *grid, int nameColumn) {
        // Lets the shown window lay itself out before columns are measured.
        QApplication::processEvents();
        // The name column's right edge must lie inside the viewport, and each name's width must
        // fit the column.
        const int end = grid->columnViewportPosition(nameColumn) + grid->columnWidth(nameColumn);
        EXPECT_LE(end, grid->viewport()->width()) << grid->objectName().toStdString();
        const QFontMetrics metrics = grid->fontMetrics();
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString text = grid->model()->index(r, nameColumn).data().toString();
            EXPECT_LE(metrics.horizontalAdvance(text), grid->columnWidth(nameColumn))
                << text.toStdString();
        }
    };

    TfrmDblSprGMF catalogue(context, prompter);
    catalogue.SetModeSpr(1);
    catalogue.SetTypeSpr(KindGoods, group);
    catalogue.show();
    // The catalogue opens at least 700 by 450.
    EXPECT_GE(catalogue.width(), 700);
    EXPECT_GE(catalogue.height(), 450);
    namesWhole(catalogue.GridDoblTab, 2);

    // A long product name, which the name column must still show whole.
    exec(QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name, typeG) VALUES (1, "
                        "'Вертикальные жалюзи Лайн с нижней цепью и утяжелителями', 0);"));
    TfrmSelSprG products(db(), prompter);
    products.setMode(20);
    products.show();
    namesWhole(products.DBGridSpr, 2);

    TfrmSelSprG units(db(), prompter);
    units.setMode(2);
    units.show();
    // In the units list the name is column 1, not 2.
    namesWhole(units.DBGridSpr, 1);
}

VORLAN_DB_TEST_SUITE(WindowsTest);
