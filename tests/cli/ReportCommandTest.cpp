#include "CliRun.h"

#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "platform/NumberFormat.h"
#include "reports/ProductionReport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vorlan::test {
namespace {

// The demo database of one engine (user 1 the administrator, level 1; user 2 a manager,
// level 2); the commands run on it as a separate program would, with a host directory of their
// own (VORLAN_HOME) where the report projects are installed.
class ReportCommandTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        testApplication();
        NumberFormat::forceDecimalSeparator(QChar('.'));
        m_oldHome = qgetenv("VORLAN_HOME");
        qputenv("VORLAN_HOME", m_home.path().toUtf8());
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open(ShareMode::Shared);
        createDemoDatabase(*m_db);
    }
    void TearDown() override
    {
        m_db.reset();
        if (m_oldHome.isNull())
            qunsetenv("VORLAN_HOME");
        else
            qputenv("VORLAN_HOME", m_oldHome);
        NumberFormat::forceDecimalSeparator(QChar());
    }

    CliRun cli(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target()} + args);
    }
    QVariant scalar(const QString &sql)
    {
        Query q = m_db->query(sql);
        q.exec();
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }
    QString file(const char *name) const { return m_out.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_home;
    QTemporaryDir m_out;
    QByteArray m_oldHome;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
};

TEST_P(ReportCommandTest, WrongArgumentsAreUsageErrors)
{
    const QString pdf = file("r.pdf");
    const QStringList period{"--from", "2026-03-01", "--to", "2026-03-31"};
    const QList<QStringList> cases = {
        {"report"},
        {"report", "stock"},
        {"report", "order", "--pdf", pdf},
        {"report", "order", "abc", "--pdf", pdf},
        {"report", "order", "1"},
        {"report", "payments", "--from", "2026-03-01", "--pdf", pdf},
        {"report", "payments", "--from", "2026-03-31", "--to", "2026-03-01", "--pdf", pdf},
        {"report", "payments", "--from", "1 марта", "--to", "2026-03-31", "--pdf", pdf},
        QStringList{"report", "payments", "--type", "2", "--pdf", pdf} + period,
        QStringList{"report", "payments"} + period,
        QStringList{"report", "payments", "--pdf", pdf, "--xlsx", file("r.xlsx")} + period,
        QStringList{"report", "payments", "--counterparty", "x", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--profit", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--posted", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--sale-dates", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--project", "1", "--pdf", pdf}
            + period,
        QStringList{"report", "production", "--margin", "--pdf", pdf} + period,
    };
    for (const QStringList &args : cases) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, QStringLiteral("vorlan report"))) << r.err;
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_P(ReportCommandTest, RefusalsAndMissingRowsFailWithoutAFile)
{
    const QString pdf = file("r.pdf");
    const QStringList period{"--from", "2026-03-01", "--to", "2026-03-31", "--pdf", pdf};
    const qint64 manager
        = scalar(QStringLiteral("SELECT ID FROM tUser WHERE UserLevel=2;")).toLongLong();
    ASSERT_GT(manager, 0);
    CliRun r = run(QStringList{"--db", m_database->target(), "--user", QString::number(manager),
                               "report", "production", "--profit"}
                   + period);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, ProductionReport::kProfitRefused)) << r.err;

    r = cli(QStringList{"report", "order", "999999", "--pdf", pdf});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("заказ 999999 не найден"))) << r.err;
    r = cli(QStringList{"report", "payments", "--counterparty", "999999"} + period);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("контрагент 999999 не найден"))) << r.err;
    r = cli(QStringList{"report", "production", "--project", "999999"} + period);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("проект 999999 не найден"))) << r.err;
    EXPECT_FALSE(QFile::exists(pdf));
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportCommandTest, ::testing::ValuesIn(testEngines()),
                         engineName);

} // namespace
} // namespace vorlan::test
