/*
 * Tests the module's settings file, the conversion between ticks and list kinds, and the start-up
 * steps that read the host database, running the database tests once per engine through the
 * parameterised suites. The settings tests write raw INI text into a temporary folder, read it
 * through loadSettings, save it with saveSettings, and inspect the result with QSettings.
 * ContextTest builds a ModuleContext whose DataServices share the fixture's connection.
 * ReadOnlyStartTest works on a host database that has not been upgraded and starts the module
 * through a second, read-only connection.
 */
#include "support/TestDatabase.h"

#include "context/ModuleContext.h"
#include "context/ModuleParams.h"
#include "data/DemoData.h"
#include "shell/ModuleStartup.h"
#include "platform/Cp1251.h"

#include <QFile>
#include <QSettings>

using namespace vorlan;
using namespace vorlan::test;

TEST(ModuleSettings, FirstStartDefaultsAndTheCashDeskKey)
{
    QTemporaryDir dir;
    const ModuleSettings s = loadSettings(dir.path());
    EXPECT_EQ(s.gDateFirstG.date(), QDate::currentDate());
    EXPECT_EQ(s.gDateEndG.date(), QDate::currentDate());
    EXPECT_EQ(s.gSelGurnalGMF, 1);
    EXPECT_EQ(s.gDefKassa, 1);
    EXPECT_EQ(s.gSelGroupID_Tov, 0);
    ASSERT_TRUE(saveSettings(dir.path(), s));

    // Reading the file back with QSettings checks the key names on disk, not only the values; the
    // cash desk is stored under gDefKassaM and never under gDefKassa.
    QSettings ini(settingsFilePath(dir.path()), QSettings::IniFormat);
    for (const char *key :
         {"ParamWork/gSelGroupID_KA", "ParamWork/gSelGroupID_Tov", "ParamWork/gSelGroupID_Tov_DT",
          "ParamWork/gSelGroupID_Ust", "ParamWorkG/gDateFirstG", "ParamWorkG/gDateEndG",
          "ParamWork/gSelSearchMode", "ParamWork/gSelGurnalGMF", "ParamWork/gIDUslStorno",
          "ParamKassa/gDefKassaM"})
        EXPECT_TRUE(ini.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(ini.contains(QStringLiteral("ParamKassa/gDefKassa")));
    EXPECT_EQ(loadSettings(dir.path()).gDateFirstG.date(), QDate::currentDate())
        << "a date written reads back to the same day";
}

// The file holds gDefKassa=3 from the host and gDefKassaM=5 from the module, and the loaded desk
// is 3.
TEST(ModuleSettings, HostCashDeskWinsOverTheModulesCopy)
{
    QTemporaryDir dir;
    {
        QFile f(settingsFilePath(dir.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ParamKassa]\ngDefKassa=3\ngDefKassaM=5\n[ParamWork]\ngSelGurnalGMF=x\n"
                "gSelGroupID_KA=12\n");
    }
    ModuleSettings s = loadSettings(dir.path());
    EXPECT_EQ(s.gDefKassa, 3);
    EXPECT_EQ(s.gSelGurnalGMF, 1) << "an unreadable value gives its default";
    EXPECT_EQ(s.gSelGroupID_KA, 12);
    ASSERT_TRUE(saveSettings(dir.path(), s));
    QSettings ini(settingsFilePath(dir.path()), QSettings::IniFormat);
    // Saving writes the loaded 3 into the module's own key, so the 5 is gone.
    EXPECT_EQ(ini.value(QStringLiteral("ParamKassa/gDefKassaM")).toInt(), 3);
    // The host's key still reads 3 only because the file already held it: saveSettings left it
    // alone.
    EXPECT_EQ(ini.value(QStringLiteral("ParamKassa/gDefKassa")).toInt(), 3) << "never written";
}

// 99999999999 does not fit in 32 bits, and 4294967297 is 2^32+1, which would become 1 if cut to 32
// bits; both give their defaults instead. 2147483647 still fits and is kept.
TEST(ModuleSettings, IdsNoRowCanHaveReadAsTheirDefaults)
{
    QTemporaryDir dir;
    {
        QFile f(settingsFilePath(dir.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ParamKassa]\ngDefKassa=99999999999\n[ParamWork]\ngSelGroupID_Tov=4294967297\n"
                "gIDUslStorno=2147483647\n");
    }
    const ModuleSettings s = loadSettings(dir.path());
    EXPECT_EQ(s.gDefKassa, 1);
    EXPECT_EQ(s.gSelGroupID_Tov, 0);
    EXPECT_EQ(s.gIDUslStorno, 2147483647) << "the largest ID a column holds";
}

TEST(ModuleParams, KindTicks)
{
    // A list with no tick still yields kind 1, so some kind is always chosen.
    EXPECT_EQ(kindsFromTicks({false}), 1) << "nothing ticked keeps orders listed";
    EXPECT_EQ(kindsFromTicks({true}), 1);
    EXPECT_EQ(kindsFromTicks({false, true}), 2);
    // With one box, kind 3 still comes back as that single box ticked.
    EXPECT_EQ(ticksFromKinds(3, 1), QList<bool>{true});
    EXPECT_EQ(ticksFromKinds(2, 2), (QList<bool>{false, true}));
}

namespace {
class ContextTest : public DbTest
{
protected:
    // Each call gives a fresh context on the fixture's connection, so rows written through
    // services() are visible to it.
    ModuleContext context()
    {
        ModuleContext c;
        c.services = std::make_unique<DataServices>(db(), 1);
        return c;
    }
};
} // namespace

TEST_P(ContextTest, CurrencyAndPropertyNames)
{
    ModuleContext c = context();
    // On a fresh host database, with no currency parameter set, the currency is code 0 with the
    // ruble texts.
    CurrencyRecord cur = loadCurrency(*c.services);
    EXPECT_EQ(cur.Kod, 0);
    EXPECT_EQ(cur.wNameKurc, QStringLiteral("руб"));
    EXPECT_EQ(cur.wSokrKopName, QStringLiteral("коп"));
    loadPropertyNames(c);
    EXPECT_EQ(c.gNameSvTov1, QStringLiteral("0")) << "a missing parameter gives the digit 0";

    db().execute(QStringLiteral("INSERT INTO tValuta (Kod, wNameKurc, wSokrKopName, wRod, wIP) "
                                "VALUES (978, 'евро', 'цент', 2, 'евро-евро-евро-евро-евро');"));
    // Parameter 40 selects the currency by its Kod, and parameter 26 is read back as gNameSvTov1.
    services().WriteParam(40, 978);
    services().WriteParam(26, QStringLiteral("Цвет"));
    cur = loadCurrency(*c.services);
    EXPECT_EQ(cur.Kod, 978);
    EXPECT_EQ(cur.wNameKurc, QStringLiteral("евро"));
    EXPECT_EQ(cur.wRod, 2);
    // The inserted wIP has 24 characters: five words of 4 letters plus 4 hyphens. It comes back as
    // 20.
    EXPECT_EQ(cur.wIP.size(), 20) << "texts are cut to 20 characters";
    loadPropertyNames(c);
    EXPECT_EQ(c.gNameSvTov1, QStringLiteral("Цвет"));

    // Code 1 has no tValuta row, so the ruble texts come back.
    services().WriteParam(40, 1);
    EXPECT_EQ(loadCurrency(*c.services).wNameKurc, QStringLiteral("руб")) << "no such currency row";
}

TEST_P(ContextTest, NumberingParameter)
{
    EXPECT_EQ(numberingMode(services()), 0);
    setNumberingMode(services(), 1);
    // The mode is stored in parameter 42's integer column, so it is read straight from tParApl.
    EXPECT_EQ(scalar(QStringLiteral("SELECT snachInt FROM tParApl WHERE ParKod=42;")).toInt(), 1);
    EXPECT_EQ(services().NextDocNumber(50), 1);
}

TEST_P(ContextTest, HostUsers)
{
    db().execute(QStringLiteral("INSERT INTO tUser (name, UserLevel) VALUES ('Анна', 2);"));
    // With 0 the record returned is the one for Анна, the user just inserted.
    const HostRecord r = loadHostUser(db(), 0);
    // The record is packed: its fields are copied out before a reference can bind to them.
    const qint32 level = r.UserLevel;
    const qint32 id = r.UserID;
    EXPECT_EQ(level, 2);
    EXPECT_GT(id, 0);
    // UserName is a fixed buffer read with a limit of 250.
    EXPECT_EQ(readShortString(r.UserName, 250), QStringLiteral("Анна"));
    const qint64 boris
        = db().insertQuery(
                  QStringLiteral("INSERT INTO tUser (name, UserLevel) VALUES ('Борис', 1);"))
              .execInsert();
    const HostRecord b = loadHostUser(db(), boris);
    EXPECT_EQ(readShortString(b.UserName, 250), QStringLiteral("Борис"));
    EXPECT_EQ(readShortString(loadHostUser(db(), id).UserName, 250), QStringLiteral("Анна"));
    // An ID with no tUser row throws instead of returning an empty record.
    EXPECT_THROW(loadHostUser(db(), 999), DbError);
}

VORLAN_DB_TEST_SUITE(ContextTest);

namespace {
class ReadOnlyStartTest : public HostDbTest
{
};
} // namespace

// A desk that cannot write starts without writing: no upgrade, no lock rows cleared; tables
// older than the program cannot serve it and are refused with the way to upgrade them.
TEST_P(ReadOnlyStartTest, WritesNothingAndRefusesTablesOlderThanTheProgram)
{
    db().shareAfterStart();
    Connection::OpenOptions options;
    options.target = m_database->target();
    // The second connection asks for exclusive use but only read access, like a desk that cannot
    // write.
    options.requested = ShareMode::Exclusive;
    options.access = DbAccess::ReadOnly;
    auto reader = Connection::open(options);
    const HostRecord user = loadHostUser(*reader, 0);
    StartupOptions startup;
    // readSettings is off, so no settings file is consulted during the start.
    startup.readSettings = false;
    CollectingPrompter prompter;
    const QStringList tables = db().tableNames();
    {
        ModuleContext context;
        try {
            startModule(context, *reader, nullptr, user, prompter, QString(), startup);
            ADD_FAILURE() << "started on tables older than the program";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("старее программы"))
                        && e.message().contains(reader->readOnlyMessage())
                        && e.message().contains(QStringLiteral("vorlan upgrade")))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(db().tableNames(), tables);

    // The upgrade and the lock row are made through the fixture's writable connection, not through
    // the reader.
    SchemaUpgrade(services(), prompter, true).run();
    services().SetBlocking(LockDocument, DocOrder, 1, true);
    prompter.shown.clear();
    ModuleContext context;
    const SchemaUpgrade::Result result
        = startModule(context, *reader, nullptr, user, prompter, QString(), startup);
    // On current tables the reader's start reports the upgrade as skipped and asks nothing, and it
    // leaves the lock row in place.
    EXPECT_TRUE(result.skipped);
    EXPECT_EQ(result.version, SchemaUpgrade::kCurrentVersion);
    EXPECT_FALSE(context.gExclusiveMode);
    EXPECT_TRUE(services().IsBlocked(LockDocument, DocOrder, 1)) << "a lock row stays";
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.shown.join('\n').toStdString();
    stopModule(context);
}

VORLAN_DB_TEST_SUITE(ReadOnlyStartTest);
