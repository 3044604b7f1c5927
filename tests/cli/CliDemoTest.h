#pragma once

#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "platform/NumberFormat.h"

#include <memory>
#include <string>

namespace vorlan::test {

// The demo database of one engine, open shared the way a desk has it; the commands run on it as
// a separate program would.
class CliDemoTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        NumberFormat::forceDecimalSeparator(QChar('.'));
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open(ShareMode::Shared);
        createDemoDatabase(*m_db);
    }
    void TearDown() override
    {
        m_db.reset();
        NumberFormat::forceDecimalSeparator(QChar());
    }

    // The first column of the first row, read through the desk's own connection.
    QVariant scalar(const QString &sql)
    {
        Query q = m_db->query(sql);
        q.exec();
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
};

} // namespace vorlan::test
