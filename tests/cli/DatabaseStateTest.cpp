#include "CliRun.h"

#include "support/TestDatabase.h"

#include "data/DemoData.h"
#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"
#include "demo/DemoDatabase.h"
#include "platform/Prompter.h"
#include "products/ProductDemo.h"
#include "schemes/SchemeDemo.h"

namespace vorlan::test {
namespace {

// Databases that are not what the program expects: a demo whose making failed or was stopped,
// module tables older than the program. The commands run on them as a separate program would.
class DatabaseStateTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        m_database = std::make_unique<TestDatabase>(GetParam());
    }
    std::unique_ptr<Connection> open() { return m_database->open(ShareMode::Shared); }
    CliRun cli(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target()} + args);
    }
    static qint64 count(Connection &db, const QString &sql)
    {
        Query q = db.query(sql);
        q.exec();
        return q.next() ? q.toInt(0) : -1;
    }

    HostHome m_home; // the settings init writes go here
    std::unique_ptr<TestDatabase> m_database;
};

// The upgrade's messages, unread.
class SilentPrompter : public Prompter
{
public:
    void info(const QString &) override {}
    bool confirm(const QString &) override { return false; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
    std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
    void error(const QString &) override {}
};

} // namespace

TEST_P(DatabaseStateTest, TheDemoIsMadeWholeOrNotAtAll)
{
    {
        auto db = open();
        // Something else holds the name of the last table the upgrade makes: the demo fails
        // after the host's tables, its demo content and six stages of the upgrade.
        db->execute(QStringLiteral("CREATE VIEW t_PIn1GzScan AS SELECT 1 AS x;"));
        EXPECT_THROW(createDemoDatabase(*db), DbError);
        EXPECT_EQ(db->tableNames(), QStringList()) << "nothing of it is left";
        EXPECT_EQ(db->transactionDepth(), 0);
        db->execute(QStringLiteral("DROP VIEW t_PIn1GzScan;"));
    }
    // The empty database is made again as if nothing had happened.
    const CliRun made = cli({"init", "--demo"});
    ASSERT_EQ(made.code, 0) << made.err;
    auto db = open();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;")), 6);
    EXPECT_FALSE(isUnfinishedDemo(*db));
}

TEST_P(DatabaseStateTest, AHalfMadeDemoOfAnOlderProgramIsRecognised)
{
    // Where an older program, which made the demo in several steps, could stop: after the
    // host's demo content (no module version), or after the products and schemes (version 7,
    // no orders).
    for (const bool upgraded : {false, true}) {
        SCOPED_TRACE(upgraded ? "version 7 without orders" : "without module version");
        m_database = std::make_unique<TestDatabase>(GetParam());
        {
            auto db = m_database->open(ShareMode::Exclusive);
            createHostDatabase(*db);
            createHostDemo(*db);
            if (upgraded) {
                DataServices services(*db, kDemoUserId);
                SilentPrompter quiet;
                ASSERT_FALSE(SchemaUpgrade(services, quiet, true).run().failed);
                createProductDemo(*db);
                createSchemeDemo(*db);
            }
            EXPECT_TRUE(isUnfinishedDemo(*db));
        }
        QList<QStringList> commands{{"init", "--demo"}, {"init"}, {"upgrade"}};
        if (!upgraded)
            commands << QStringList{"journal"}; // not "run the upgrade": that would not help
        for (const QStringList &args : commands) {
            const CliRun r = cli(args);
            EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(contains(r.err, QStringLiteral("создана не полностью"))) << r.err;
            EXPECT_TRUE(contains(r.err, QStringLiteral("«vorlan init --demo»"))) << r.err;
        }
        auto db = open();
        DataServices services(*db, 0);
        EXPECT_EQ(SchemaUpgrade::installedVersion(services),
                  upgraded ? SchemaUpgrade::kCurrentVersion : 0)
            << "the upgrade did not run";
    }
}

TEST_P(DatabaseStateTest, AWorkshopThatDeletedTheDemoOrdersIsNoUnfinishedDemo)
{
    {
        auto db = open();
        createDemoDatabase(*db);
        db->execute(QStringLiteral("DELETE FROM t_PIn1GzDocZakaz;"));
        EXPECT_FALSE(isUnfinishedDemo(*db)) << "its orders were logged";
    }
    const CliRun up = cli({"upgrade"});
    EXPECT_EQ(up.code, 0) << up.err;
}

TEST_P(DatabaseStateTest, CommandsOnOutOfDateModuleTablesAskForTheUpgrade)
{
    ASSERT_EQ(cli({"init"}).code, 0);
    const QStringList commands[] = {
        {"order", "show", "1"},
        {"order", "recalc", "1"},
        {"order", "delete", "1"},
        {"order", "payments", "1"},
        {"journal"},
        {"scheme", "price", "1"},
        {"ticket", "status", "1"},
        {"report", "order", "1", "--pdf", m_home.filePath(QStringLiteral("o.pdf"))},
        {"calc", "--db", m_database->target(), "1+1"},
    };
    for (const QStringList &args : commands) {
        const CliRun r = args.first() == QLatin1String("calc") ? run(args) : cli(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(contains(r.err, QStringLiteral("версия 0, нужна 10): обновите базу: "
                                                   "vorlan upgrade")))
            << args.join(' ').toStdString() << ": " << r.err;
    }
    ASSERT_EQ(cli({"upgrade"}).code, 0);
    const CliRun journal = cli({"journal"});
    EXPECT_EQ(journal.code, 0) << journal.err;
}

VORLAN_DB_TEST_SUITE(DatabaseStateTest);

} // namespace vorlan::test
