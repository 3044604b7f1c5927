#include "CliDemoTest.h"
#include "CliRun.h"

namespace vorlan::test {
namespace {

// vorlan scheme copy on the demo database of each engine.
class SchemeCommandTest : public CliDemoTest
{
protected:
    CliRun copy(const QString &order)
    {
        return run(
            {"--db", m_database->target(), "scheme", "copy", "1", "--order", order, "--name", "x"});
    }
    qint64 count(const QString &sql)
    {
        Query q = m_db->query(sql);
        q.exec();
        const qint64 n = q.next() ? q.toInt(0) : -1;
        q.finish();
        return n;
    }
};

} // namespace

TEST_P(SchemeCommandTest, CopyRefusesAnOrderThatDoesNotExist)
{
    const qint64 schemes = count("SELECT COUNT(*) FROM t_PIn1_MF;");
    const qint64 segments = count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;");
    const qint64 missing = count("SELECT MAX(ID) FROM t_PIn1GzDocZakaz;") + 1;
    const CliRun orphan = copy(QString::number(missing));
    EXPECT_EQ(orphan.code, 1);
    EXPECT_EQ(orphan.out, "");
    EXPECT_TRUE(contains(orphan.err, QStringLiteral("заказ %1 не найден").arg(missing)))
        << orphan.err;
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), schemes) << "no copy without its order";
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;"), segments);

    const qint64 order = count("SELECT MIN(ID) FROM t_PIn1GzDocZakaz;");
    const CliRun made = copy(QString::number(order));
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(count(QStringLiteral("SELECT type_mf FROM t_PIn1_MF WHERE ID=%1;")
                        .arg(QString::fromStdString(made.out).trimmed())),
              order);
}

VORLAN_DB_TEST_SUITE(SchemeCommandTest);

} // namespace vorlan::test
