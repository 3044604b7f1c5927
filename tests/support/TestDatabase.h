#pragma once

#include "data/DataServices.h"
#include "platform/Connection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace vorlan::test {

// The engines the database tests run on: SQLite always, PostgreSQL when VORLAN_TEST_PG holds
// a postgresql:// URL of a database the tests may create schemas in.
std::vector<std::string> testEngines();
bool engineAvailable(const std::string &engine);
std::string engineName(const ::testing::TestParamInfo<std::string> &info);

// A fresh, empty database of one engine: a new file in a temporary folder, or a new schema on
// the PostgreSQL server that is dropped afterwards.
class TestDatabase
{
public:
    explicit TestDatabase(const std::string &engine);
    ~TestDatabase();

    // Opens a (further) connection to the same database.
    std::unique_ptr<Connection> open(ShareMode mode = ShareMode::Exclusive,
                                     bool fallBack = true) const;
    // A connection that writes nothing (DbAccess::ReadOnly).
    std::unique_ptr<Connection> openReadOnly() const;
    QString target() const { return m_target; }
    QString dir() const { return m_dir.path(); }
    bool isPostgres() const { return m_schema.size() > 0; }

private:
    QTemporaryDir m_dir;
    QString m_target;
    QString m_schema;
    QString m_server;
};

// A test on a fresh database of each engine, the host database created as the host makes it
// (`upgraded` runs the module's upgrade too). A subclass that overrides SetUp calls
// DbTest::SetUp() first and returns when IsSkipped().
class DbTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool upgraded() const { return true; }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<DataServices> m_services;
    Connection &db() { return *m_db; }
    DataServices &services() { return *m_services; }
    // Runs one statement and returns the first column of its first row.
    QVariant scalar(const QString &sql);
};

class HostDbTest : public DbTest
{
protected:
    bool upgraded() const override { return false; }
};

} // namespace vorlan::test

#define VORLAN_DB_TEST_SUITE(Suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(::vorlan::test::testEngines()),   \
                             ::vorlan::test::engineName)
