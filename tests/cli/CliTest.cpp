#include "CliCommands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vorlan;

namespace {
struct CliRun
{
    int code;
    std::string out;
    std::string err;
};

CliRun run(const QStringList &args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = runCli(args);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {code, out, err};
}

class CliTest : public ::testing::Test
{
protected:
    QString db(const char *name = "t.db") const
    {
        return m_dir.filePath(QString::fromLatin1(name));
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(CliTest, InitUpgradeAndParameters)
{
    EXPECT_EQ(run({"--db", db(), "init"}).code, 0);
    EXPECT_EQ(run({"--db", db(), "param", "get", "101"}).code, 3) << "shipped at version 0";

    const CliRun up = run({"--db", db(), "upgrade"});
    EXPECT_EQ(up.code, 0);
    EXPECT_EQ(up.out, "Обновлена БД модуля ЖАЛЮЗИ до версии: 5\nКоличество изменений: 24\n");
    EXPECT_EQ(run({"--db", db(), "upgrade"}).out, "") << "a second run is silent";

    const CliRun v = run({"--db", db(), "param", "get", "101"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "5\n");
    EXPECT_EQ(run({"--db", db(), "param", "set", "12", "ООО «Ламель»"}).code, 0);
    EXPECT_EQ(run({"--db", db(), "param", "get", "12"}).out, "ООО «Ламель»\n");
    EXPECT_EQ(run({"--db", db(), "param", "set", "42", "x"}).code, 2);

    const CliRun again = run({"--db", db(), "init"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("уже содержит таблицы"), std::string::npos);
}

TEST_F(CliTest, DemoDatabaseIsCurrent)
{
    EXPECT_EQ(run({"--db", db(), "init", "--demo"}).code, 0);
    EXPECT_EQ(run({"--db", db(), "param", "get", "101"}).out, "5\n");
    EXPECT_EQ(run({"--db", db(), "upgrade", "--shared"}).out, "");
}

TEST_F(CliTest, BadInputFailsCleanly)
{
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"--db"}, 2},
        {{"--user", "x", "upgrade"}, 2},
        {{"--db", db(), "init", "--bogus"}, 2},
        {{"--db", db(), "param", "get"}, 2},
        {{"--db", db(), "param", "get", "abc"}, 2},
        {{"--db", db("missing.db"), "upgrade"}, 1},
        {{"--db", db("missing.db"), "param", "get", "12"}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.args).code, c.code) << c.args.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(db("missing.db"))) << "nothing written";

    QFile junk(db("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, just text");
    junk.close();
    const CliRun r = run({"--db", db("junk.db"), "upgrade"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("SQLite"), std::string::npos);

    // An empty file opens as an empty SQLite database, which has none of the host's tables.
    QFile empty(db("empty.db"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const CliRun e = run({"--db", db("empty.db"), "upgrade"});
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.err.find("нет таблиц"), std::string::npos);
    EXPECT_EQ(QFile(db("empty.db")).size(), 0) << "nothing written";
}
