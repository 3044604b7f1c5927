/*
 * Makes one empty database per test for each engine and prepares the fixture in a fixed order: it
 * opens a connection, creates the host tables, wraps the connection in DataServices, and then,
 * unless upgraded() returns false, runs the schema upgrade with a silent prompter. PostgreSQL
 * databases live in a new schema that the destructor drops. SQLite databases are files in a
 * temporary folder.
 */
#include "TestDatabase.h"

#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"
#include "platform/Prompter.h"

#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace vorlan::test {

std::vector<std::string> testEngines()
{
    // Both are always listed, so that test discovery at build time sees them; the PostgreSQL
    // ones skip themselves when no server is configured.
    return {"sqlite", "postgresql"};
}

bool engineAvailable(const std::string &engine)
{
    // SQLite always counts as available; PostgreSQL only when VORLAN_TEST_PG is not empty.
    return engine != "postgresql" || !qEnvironmentVariable("VORLAN_TEST_PG").isEmpty();
}

std::string engineName(const ::testing::TestParamInfo<std::string> &info)
{
    return info.param;
}

TestDatabase::TestDatabase(const std::string &engine)
{
    if (engine == "sqlite") {
        m_target = m_dir.filePath(QStringLiteral("test.db"));
        return;
    }
    m_server = qEnvironmentVariable("VORLAN_TEST_PG");
    // The 16 hex characters from a fresh UUID give each test its own schema. The schema is then
    // added to the server URL as a query item, so every connection opened on the target uses it.
    m_schema = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    auto admin = Connection::open({m_server, ShareMode::Shared});
    admin->execute(QStringLiteral("CREATE SCHEMA %1;").arg(m_schema));
    QUrl url(m_server);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("schema"), m_schema);
    url.setQuery(query);
    m_target = url.toString();
}

TestDatabase::~TestDatabase()
{
    // SQLite leaves m_schema empty; its file goes away with m_dir.
    if (m_schema.isEmpty())
        return;
    // Errors while dropping are swallowed, because an exception leaving a destructor would
    // terminate the program.
    try {
        auto admin = Connection::open({m_server, ShareMode::Shared});
        admin->execute(QStringLiteral("DROP SCHEMA %1 CASCADE;").arg(m_schema));
    } catch (...) {
    }
}

std::unique_ptr<Connection> TestDatabase::open(ShareMode mode, bool fallBack) const
{
    Connection::OpenOptions options;
    options.target = m_target;
    options.requested = mode;
    options.fallBackToShared = fallBack;
    return Connection::open(options);
}

std::unique_ptr<Connection> TestDatabase::openReadOnly() const
{
    Connection::OpenOptions options;
    options.target = m_target;
    options.requested = ShareMode::Shared;
    options.access = DbAccess::ReadOnly;
    return Connection::open(options);
}

void DbTest::SetUp()
{
    if (!engineAvailable(GetParam()))
        GTEST_SKIP() << "VORLAN_TEST_PG is not set";
    m_database = std::make_unique<TestDatabase>(GetParam());
    m_db = m_database->open();
    createHostDatabase(*m_db);
    m_services = std::make_unique<DataServices>(*m_db, 1);
    if (upgraded()) {
        ScriptedPrompter quiet;
        // The upgrade must reach the current version, or the test stops here.
        const auto r = SchemaUpgrade(*m_services, quiet, true).run();
        ASSERT_EQ(r.version, SchemaUpgrade::kCurrentVersion);
    }
}

void DbTest::TearDown()
{
    // The services are built on *m_db, so they are released before the connection, and the
    // connection before the database whose schema it uses.
    m_services.reset();
    m_db.reset();
    m_database.reset();
}

QVariant DbTest::scalar(const QString &sql)
{
    Query q = m_db->query(sql);
    q.exec();
    // A statement that returns no row gives a null QVariant.
    return q.next() ? q.value(0) : QVariant();
}

} // namespace vorlan::test
