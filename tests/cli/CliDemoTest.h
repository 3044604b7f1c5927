#pragma once

#include "CliRun.h"

#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "platform/NumberFormat.h"

#include <QLocale>

#include <memory>
#include <string>

namespace vorlan::test {

// The demo database of one engine, open shared the way a desk has it, and a host directory of
// the commands' own (VORLAN_HOME); the commands run on it as a separate program would. The
// workstation's format is the C locale's with the separator decimalSeparator() gives, so the
// texts the tests read do not depend on the machine's locale.
class CliDemoTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        QLocale::setDefault(QLocale::c());
        NumberFormat::forceDecimalSeparator(decimalSeparator());
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open(ShareMode::Shared);
        createDemoDatabase(*m_db);
    }
    void TearDown() override
    {
        m_db.reset();
        NumberFormat::forceDecimalSeparator(QChar());
        QLocale::setDefault(m_locale);
    }

    virtual QChar decimalSeparator() const { return QLatin1Char('.'); }

    // The program's command line on this database.
    CliRun cli(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target()} + args);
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
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    const QLocale m_locale;
    HostHome m_home;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
};

} // namespace vorlan::test
