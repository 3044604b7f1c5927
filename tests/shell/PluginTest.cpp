/*
 * Loads the built plugin the way a foreign host would, through dlopen and raw function pointers,
 * and checks its exported names and the exact bytes LoadMenu writes into caller-owned 256-byte
 * records. The remaining tests go through ModuleLoader and a HostWindow on a SQLite test database.
 * The host builds its menu from the module and opens and reuses MDI windows. On stopModule it
 * closes only the windows tagged kModuleWindowTag and writes an ini settings file. TfrmGurnalG and
 * TfrmSprG are declared here with Q_OBJECT so the openers, which are given class names, can find
 * them. The .moc include at the end compiles their meta-objects.
 */
#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "HostWindow.h"
#include "ModuleLoader.h"
#include "platform/Cp1251.h"
#include "platform/ui/ModuleWindow.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>

#include <dlfcn.h>

#include <cstring>

using namespace vorlan;
using namespace vorlan::test;

namespace vorlan {
// Stand-ins for the journal and the catalogue windows, as the openers see them.
class TfrmGurnalG : public ModuleWindow
{
    Q_OBJECT
};
class TfrmSprG : public ModuleWindow
{
    Q_OBJECT
public:
    // The kind is kept as a dynamic property. The tests expect activateModuleWindow to reuse this
    // window only when asked for the same kind: 23 here, not 20.
    explicit TfrmSprG(int kind) { setProperty("catalogueKind", kind); }
};
} // namespace vorlan

namespace {

// Only the binary layouts: a 256-byte record the way a foreign host would allocate it.
struct RawModule
{
    // Default member initializers run before the constructor body, so handle is set before the
    // dlsym calls. RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps those symbols
    // out of the global symbol namespace.
    void *handle = dlopen(VORLAN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    void (*LoadMenu)(std::uint32_t, void *) = nullptr;
    const char *(*NameModul)() = nullptr;
    RawModule()
    {
        LoadMenu = reinterpret_cast<void (*)(std::uint32_t, void *)>(dlsym(handle, "LoadMenu"));
        NameModul = reinterpret_cast<const char *(*)()>(dlsym(handle, "NameModul"));
    }
};

// Reads a length-prefixed string whose first byte counts the bytes that follow, so {3, 'a', 'b',
// 'c'} gives "abc"; at most 255 bytes are read.
std::string shortString(const unsigned char *p)
{
    return std::string(reinterpret_cast<const char *>(p + 1), p[0]);
}

} // namespace

TEST(Plugin, ExportsOnlyTheModulesProcedures)
{
    RawModule m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    for (const char *name : {"InitDLL", "CloseDLL", "LoadMenu", "NameModul", "NoteDll",
                             "CreateNewSakaz", "OpenGurnalSakaz", "OpenSprIzd", "OpenSprMF",
                             "OpenRepProizvodstvo", "OpenRepOPLATA", "AboutBox", "ParamProc",
                             "OpenWorkshop", "OpenHostCatalogue", "CloseHostCatalogues",
                             "CreateDemoDatabase", "UnfinishedDemo", "InstallReportProjects"})
        EXPECT_NE(dlsym(m.handle, name), nullptr) << name;
    // A mangled C++ symbol from the vorlan namespace must not be visible, so only the plain
    // procedures are exported.
    EXPECT_EQ(dlsym(m.handle, "_ZN6vorlan8gContextEv"), nullptr);
}

TEST(Plugin, MenuRecordsByteByByte)
{
    RawModule m;
    ASSERT_NE(m.LoadMenu, nullptr);
    struct Expect
    {
        int id;
        const char *caption;
        const char *proc;
    };
    // Separators are id 0, caption "-" and procedure "NoProcedure". Entry 0 supplies the menu's
    // own caption, and its procedure field holds "12".
    const Expect table[] = {
        {100, "Жалюзи", "12"},
        {200, "Новый заказ", "CreateNewSakaz"},
        {0, "-", "NoProcedure"},
        {300, "Журнал заказов", "OpenGurnalSakaz"},
        {350, "Цех: этапы заказов", "OpenWorkshop"},
        {0, "-", "NoProcedure"},
        {400, "Справочник жалюзи", "OpenSprIzd"},
        {500, "Справочник: МУЛЬТИФАКТУРА", "OpenSprMF"},
        {0, "-", "NoProcedure"},
        {600, "ОТЧЕТ ПРОИЗВОДСТВА", "OpenRepProizvodstvo"},
        {700, "ОТЧЕТ ПО ОПЛАТЕ", "OpenRepOPLATA"},
        {0, "-", "NoProcedure"},
        {800, "О модуле...", "AboutBox"},
    };
    for (std::uint32_t i = 0; i <= 12; ++i) {
        unsigned char rec[256];
        // 0xAB fills the whole record so any byte written past a field shows up, and the leading
        // 77 shows whether the kind word gets overwritten.
        std::memset(rec, 0xAB, sizeof rec);
        std::int32_t kind = 77;
        std::memcpy(rec, &kind, 4);
        m.LoadMenu(i, rec);
        std::int32_t gotKind, gotId;
        std::memcpy(&gotKind, rec, 4);
        std::memcpy(&gotId, rec + 4, 4);
        // The layout is kind at offset 0 and id at 4, then the caption at 8 as a length-prefixed
        // CP1251 string and the procedure name at 109. Entry 0 leaves the kind as it was, and
        // every other entry writes 10.
        EXPECT_EQ(gotKind, i == 0 ? 77 : 10) << i;
        EXPECT_EQ(gotId, table[i].id) << i;
        EXPECT_EQ(shortString(rec + 8), toCp1251(QString::fromUtf8(table[i].caption)).toStdString())
            << i;
        // The byte just after the caption's last character must still be 0xAB, so no terminator or
        // padding is written; for a 5-byte caption that byte is rec[14].
        EXPECT_EQ(rec[8 + 1 + rec[8]], 0xAB) << "nothing written beyond the caption, entry " << i;
        EXPECT_EQ(shortString(rec + 109), table[i].proc) << i;
        EXPECT_EQ(rec[109 + 1 + rec[109]], 0xAB) << "nothing written beyond the name, entry " << i;
    }
    unsigned char untouched[256];
    std::memset(untouched, 0x5C, sizeof untouched);
    // Indices past 12, up to the largest uint32, must leave the record untouched.
    m.LoadMenu(13, untouched);
    m.LoadMenu(0xFFFFFFFFu, untouched);
    for (unsigned char b : untouched)
        ASSERT_EQ(b, 0x5C);
}

TEST(Plugin, NameAndNote)
{
    RawModule m;
    const char *name = m.NameModul();
    // The pointer is kept and checked again after a second call, so the text must sit in storage
    // that the next call neither frees nor moves.
    EXPECT_STREQ(name, "Vorlan v.1.1.9.5");
    m.NameModul();
    EXPECT_STREQ(name, "Vorlan v.1.1.9.5") << "the text stays readable after the call";

    ModuleLoader loader;
    loader.load(QStringLiteral(VORLAN_PLUGIN_PATH));
    // NoteDll hands over a heap-allocated list that the caller owns, and here unique_ptr frees it.
    std::unique_ptr<QStringList> note(loader.NoteDll());
    ASSERT_EQ(note->size(), 4);
    EXPECT_EQ(note->at(0), QStringLiteral("Модуль предназначен для расчета"));
    EXPECT_EQ(note->at(3), QString(31, QLatin1Char('-')));
}

namespace {
class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApplication();
        m_database = std::make_unique<TestDatabase>("sqlite");
        m_db = m_database->open();
        // As the program does: the module, loaded once, makes the demo and is started.
        m_module.load(QStringLiteral(VORLAN_PLUGIN_PATH));
        m_module.CreateDemoDatabase(m_db.get());
        m_host = std::make_unique<HostWindow>(*m_db, m_database->dir(), &m_module);
        m_host->startModule(QStringLiteral(VORLAN_PLUGIN_PATH), loadHostUser(*m_db, 0));
    }
    void TearDown() override
    {
        // The host goes before the connection it was built on. m_module is declared first, so it
        // is destroyed last, after the host that was given a pointer to it.
        m_host.reset();
        m_db.reset();
    }
    // The tag decides what happens at close: a window tagged kModuleWindowTag is destroyed by
    // stopModule, while one tagged 0 stays with the host.
    ModuleWindow *addWindow(ModuleWindow *w, int tag)
    {
        w->setTag(tag);
        m_host->showMdiChild(w);
        return w;
    }
    ModuleLoader m_module;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<HostWindow> m_host;
};
} // namespace

// A desk that starts alone clears the lock rows desks left when they ended without closing
// their windows, then lets other desks in.
TEST(HostStart, AnExclusiveStartClearsLeftLockRowsAndThenSharesTheDatabase)
{
    testApplication();
    TestDatabase database("sqlite");
    auto db = database.open();
    ModuleLoader module;
    module.load(QStringLiteral(VORLAN_PLUGIN_PATH));
    module.CreateDemoDatabase(db.get());
    // This lock row is left behind as a desk would leave it on ending without closing its
    // document, and the database is still open exclusively at this point.
    DataServices(*db).SetBlocking(LockDocument, DocOrder, 1, true);
    ASSERT_TRUE(db->isExclusive());
    {
        HostWindow host(*db, database.dir(), &module);
        host.startModule(QStringLiteral(VORLAN_PLUGIN_PATH), loadHostUser(*db, 0));
        // startModule cleared the row while it still had the database alone and then gave up
        // exclusivity, so a second shared connection can open.
        EXPECT_FALSE(DataServices(*db).IsBlocked(LockDocument, DocOrder, 1));
        EXPECT_FALSE(db->isExclusive());
        auto second = database.open(ShareMode::Shared, false);
        EXPECT_FALSE(second->isExclusive());
    }
}

TEST_F(HostTest, MenuFromTheModule)
{
    QMenu *menu = m_host->moduleMenu();
    // The first menu record gives the menu its title and the rest become its actions, with "-"
    // captions turned into separators.
    EXPECT_EQ(menu->title(), QStringLiteral("Жалюзи"));
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"Новый заказ", "-", "Журнал заказов", "Цех: этапы заказов", "-",
                                     "Справочник жалюзи",
                                     "Справочник: МУЛЬТИФАКТУРА", "-", "ОТЧЕТ ПРОИЗВОДСТВА",
                                     "ОТЧЕТ ПО ОПЛАТЕ", "-", "О модуле..."}));
}

TEST_F(HostTest, OpenersReuseTheirWindow)
{
    EXPECT_FALSE(activateModuleWindow(*m_host, QStringLiteral("TfrmGurnalG")));
    auto *journal = addWindow(new TfrmGurnalG, kModuleWindowTag);
    addWindow(new TfrmSprG(23), kModuleWindowTag);
    // Minimizing the first subwindow, the journal, checks that reuse also restores it.
    m_host->mdiArea()->subWindowList().first()->showMinimized();
    EXPECT_TRUE(activateModuleWindow(*m_host, QStringLiteral("TfrmGurnalG")));
    EXPECT_FALSE(m_host->mdiChildMinimized(0)) << "a minimized journal is restored";
    EXPECT_EQ(m_host->mdiArea()->activeSubWindow()->widget(), journal);
    EXPECT_FALSE(activateModuleWindow(*m_host, QStringLiteral("TfrmSprG"), 20))
        << "a scheme catalogue is not reused for products";
    EXPECT_TRUE(activateModuleWindow(*m_host, QStringLiteral("TfrmSprG"), 23));
}

TEST_F(HostTest, JournalFromTheMenuOpensOnce)
{
    QAction *journal = nullptr;
    for (QAction *a : m_host->moduleMenu()->actions())
        if (a->text() == QStringLiteral("Журнал заказов"))
            journal = a;
    ASSERT_TRUE(journal);
    // The action is the one mapped to OpenGurnalSakaz, and a second trigger must restore the
    // minimized journal rather than open another.
    journal->trigger();
    ASSERT_EQ(m_host->mdiChildCount(), 1);
    EXPECT_EQ(m_host->mdiChildClassName(0), QStringLiteral("TfrmGurnalG"));
    EXPECT_EQ(m_host->mdiChildTag(0), kModuleWindowTag);
    EXPECT_TRUE(
        m_host->mdiChild(0)->windowTitle().startsWith(QStringLiteral("Журнал МОДУЛЯ: Vorlan [")));
    m_host->mdiArea()->subWindowList().first()->showMinimized();
    journal->trigger();
    EXPECT_EQ(m_host->mdiChildCount(), 1);
    EXPECT_FALSE(m_host->mdiChildMinimized(0)) << "the second call restores the journal";
}

TEST_F(HostTest, CloseDestroysOnlyTheModulesWindowsAndWritesSettings)
{
    for (int i = 0; i < 3; ++i)
        addWindow(new ModuleWindow, kModuleWindowTag);
    addWindow(new TfrmGurnalG, kModuleWindowTag);
    auto *hostOwn = addWindow(new ModuleWindow, 0);
    // The four tagged windows, one of them a journal, are destroyed, and the window tagged 0
    // stays.
    m_host->stopModule();
    ASSERT_EQ(m_host->mdiChildCount(), 1);
    EXPECT_EQ(m_host->mdiChild(0), hostOwn);
    // The settings land in an ini file in the database's directory, under the ParamKassa and
    // ParamWork groups.
    QSettings ini(settingsFilePath(m_database->dir()), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("ParamKassa/gDefKassaM")).toInt(), 1);
    EXPECT_EQ(ini.value(QStringLiteral("ParamWork/gSelGurnalGMF")).toInt(), 1);
}

#include "PluginTest.moc"
