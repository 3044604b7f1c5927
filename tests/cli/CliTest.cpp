/*
 * Drives the command line in-process through run() against throwaway SQLite files in a per-test
 * temporary directory, checking exit codes and the exact text on each stream. The tests hold the
 * commands to one exit-code convention: 0 on success, 2 for a malformed command line, and 1 when
 * the database or the requested row cannot serve the command. Parameter 101 read before the
 * upgrade exits 3. Each test starts from its own file, so init, upgrade and the later commands run
 * in order within one test and read each other's results.
 */
#include "CliRun.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

using namespace vorlan;

namespace {
// Gives each test a fresh temporary directory; the database files inside it go away with the
// fixture.
class CliTest : public ::testing::Test
{
protected:
    // Path of a database file in the test's directory. The default name makes the commands of one
    // test share a file; other names give files that init never touched.
    QString db(const char *name = "t.db") const
    {
        return m_dir.filePath(QString::fromLatin1(name));
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(CliTest, InitUpgradeAndParameters)
{
    // A plain init leaves the module at version 0, so reading parameter 101 exits 3, a code apart
    // from usage (2) and failure (1), until the upgrade has run.
    EXPECT_EQ(run({"--db", db(), "init"}).code, 0);
    EXPECT_EQ(run({"--db", db(), "param", "get", "101"}).code, 3) << "shipped at version 0";

    const CliRun up = run({"--db", db(), "upgrade"});
    EXPECT_EQ(up.code, 0);
    // The upgrade prints the version it reached and how many changes it applied; a second run
    // finds nothing to do and prints nothing.
    EXPECT_EQ(up.out, "Обновлена БД модуля ЖАЛЮЗИ до версии: 10\nКоличество изменений: 39\n");
    EXPECT_EQ(run({"--db", db(), "upgrade"}).out, "") << "a second run is silent";

    const CliRun v = run({"--db", db(), "param", "get", "101"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "10\n");
    // Parameter 12 keeps non-ASCII text unchanged through set and get; setting parameter 42 is
    // refused as a usage error (2).
    EXPECT_EQ(run({"--db", db(), "param", "set", "12", "ООО «Ламель»"}).code, 0);
    EXPECT_EQ(run({"--db", db(), "param", "get", "12"}).out, "ООО «Ламель»\n");
    EXPECT_EQ(run({"--db", db(), "param", "set", "42", "x"}).code, 2);

    // init on a file that already has tables exits 1 and leaves it alone.
    const CliRun again = run({"--db", db(), "init"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("уже содержит таблицы"), std::string::npos);
}

TEST_F(CliTest, DemoDatabaseIsCurrent)
{
    // init --demo leaves the schema at the current version, so a following upgrade, even in shared
    // mode, has nothing to print.
    EXPECT_EQ(run({"--db", db(), "init", "--demo"}).code, 0);
    EXPECT_EQ(run({"--db", db(), "param", "get", "101"}).out, "10\n");
    EXPECT_EQ(run({"--db", db(), "upgrade", "--shared"}).out, "");
}

TEST_F(CliTest, BadInputFailsCleanly)
{
    // Each case pairs an argument list with its exit code. Argument errors give 2; a database file
    // that does not exist gives 1 and is not created.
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
    // Checked after all the cases, so neither upgrade nor param get created the missing file.
    EXPECT_FALSE(QFile::exists(db("missing.db"))) << "nothing written";

    // A file of plain text is refused with exit 1 and an error that names SQLite.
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

TEST_F(CliTest, SchemeMaterialsPriceAndCopyOnTheDemoSchemes)
{
    ASSERT_EQ(run({"--db", db(), "init", "--demo"}).code, 0);
    // Wave: the silver strip first, then 20 lamellas of white, peach and silver in square
    // metres, and a plate of 0.089 m of profile under each white segment.
    const CliRun m = run({"--db", db(), "scheme", "materials", "1"});
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.out, "4\t1.893\n1\t1.9402\n37\t1.78\n3\t0.9737\n");

    // Built from the current year, so the prices fall on the same side of the price table's change
    // whenever the test runs.
    const QString summer = QString("%1-06-01").arg(QDate::currentDate().year());
    const QString winter = QString("%1-01-09").arg(QDate::currentDate().year());
    const struct
    {
        QStringList args;
        std::string out;
    } prices[] = {
        {{"1", "--date", summer}, "540\t3\n"},                      // 420 + row 1, column 350
        {{"1", "--date", summer, "--price-type", "2"}, "440\t3\n"}, // 360 + row 0, column 350
        {{"2", "--date", winter}, "588.4\t2\n"}, // before the rise: 478.4 + row 0, column 450
    };
    // Each expected line is the price and the fabric count, separated by a tab, as the help's
    // PRICE<TAB>FABRIC_COUNT announces.
    for (const auto &p : prices) {
        const CliRun r = run(QStringList{"--db", db(), "scheme", "price"} + p.args);
        EXPECT_EQ(r.code, 0) << p.args.join(' ').toStdString();
        EXPECT_EQ(r.out, p.out) << p.args.join(' ').toStdString();
    }
    // A markup table or a price type that does not exist is no price of 0 or of the markup
    // alone.
    const struct
    {
        QStringList args;
        QString reason;
    } refused[] = {
        {{"1", "--table", "99"}, QStringLiteral("таблица наценок 99 не найдена")},
        {{"1", "--price-type", "99"}, QStringLiteral("тип цен 99 не найден")},
    };
    // A refused price writes nothing to stdout, so a caller reading stdout cannot take a partial
    // value for a price.
    for (const auto &p : refused) {
        const CliRun r = run(QStringList{"--db", db(), "scheme", "price"} + p.args);
        EXPECT_EQ(r.code, 1) << p.args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, p.reason)) << r.err;
    }

    // copy prints only the new scheme's ID. The copy must then give the same materials and the
    // same price as its source.
    const CliRun c = run(
        {"--db", db(), "scheme", "copy", "2", "--order", "5", "--name", "СХЕМА по док. заказа №5"});
    EXPECT_EQ(c.code, 0);
    // The demo orders' own scheme copies come before it.
    const QString copy = QString::fromStdString(c.out).trimmed();
    EXPECT_GT(copy.toLongLong(), 2);
    EXPECT_EQ(run({"--db", db(), "scheme", "materials", copy}).out,
              run({"--db", db(), "scheme", "materials", "2"}).out);
    EXPECT_EQ(run({"--db", db(), "scheme", "price", copy, "--date", summer}).out,
              run({"--db", db(), "scheme", "price", "2", "--date", summer}).out);

    // A scheme that does not exist gives exit 1 with nothing on stdout, for materials, price and
    // copy alike.
    const CliRun missing = run({"--db", db(), "scheme", "materials", "99"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("схема 99 не найдена"), std::string::npos);
    EXPECT_EQ(run({"--db", db(), "scheme", "price", "99"}).code, 1);
    EXPECT_EQ(run({"--db", db(), "scheme", "copy", "99", "--order", "5", "--name", "x"}).code, 1);

    // All of these exit 2: no subcommand, an unknown one, a missing or zero ID, an option the
    // subcommand does not take, a date that does not parse, a copy without --order and a copy with
    // a negative one.
    const QStringList usage[] = {
        {"scheme"},
        {"scheme", "draw", "1"},
        {"scheme", "materials"},
        {"scheme", "materials", "0"},
        {"scheme", "materials", "1", "--table", "1"},
        {"scheme", "price", "1", "--date", "yesterday"},
        {"scheme", "price", "1", "--table"},
        {"scheme", "copy", "1", "--name", "x"},
        {"scheme", "copy", "1", "--order", "-3", "--name", "x"},
    };
    for (const QStringList &args : usage)
        EXPECT_EQ(run(QStringList{"--db", db()} + args).code, 2) << args.join(' ').toStdString();
    // Both the general help and the scheme help go to stdout, and they name the price command and
    // its output columns.
    EXPECT_NE(run({"--help"}).out.find("scheme price ID"), std::string::npos);
    EXPECT_NE(run({"scheme", "--help"}).out.find("PRICE<TAB>FABRIC_COUNT"), std::string::npos);
}

TEST_F(CliTest, CalcExitStatusTellsWhetherTheFormulaWorkedOut)
{
    // calc prints the result and exits 0, or prints the error text and exits 1. The separator is
    // forced to a point so the output does not follow the machine's locale.
    const struct
    {
        QStringList args;
        std::string out;
        int code;
    } cases[] = {
        {{"a*2+1", "a=3"}, "7\n", 0},
        {{"[1<2|4|5]"}, "4\n", 0},
        {{"[1<>2|1|0]"}, "Ошибка!\n", 1},
        {{"[x<1|1|0]"}, "Ошибка!\n", 1},
    };
    // With a=3, a*2+1 gives 7, and [1<2|4|5] gives 4 because 1<2 holds. The <> form and the
    // unbound x both end in the error text.
    for (const auto &c : cases) {
        const CliRun r = run(QStringList{"calc", "--decimal-separator", "."} + c.args);
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    }
}
