// Every writing command of the vorlan program killed at random moments on each engine, and the
// database it leaves checked: see FaultRunner.h. One test per engine and command, so that
// --gtest_filter picks one to replay with VORLAN_FAULT_SEED.

#include "FaultCommands.h"
#include "FaultRunner.h"

#include "platform/NumberFormat.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

using namespace vorlan;
using namespace vorlan::faults;

namespace {

// The counts of every command run in this process, by engine, printed at the end.
std::map<std::string, std::map<QString, FaultCounts>> &tally()
{
    // A function-local static, so it is built on first use and not at an unordered point of static
    // initialisation.
    static std::map<std::string, std::map<QString, FaultCounts>> t;
    return t;
}

// A gtest environment: SetUp prints the seed and kill count before any test, and TearDown prints
// per-engine sums of the tally after all tests.
class Summary : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::printf("[faults] seed %llu (VORLAN_FAULT_SEED replays it), %d kills per command "
                    "(VORLAN_FAULT_KILLS)\n",
                    static_cast<unsigned long long>(faultSeed()), faultKills());
    }
    void TearDown() override
    {
        // Only tests that reached their body are in the tally, so a skipped engine prints no line.
        for (const auto &[engine, commands] : tally()) {
            FaultCounts sum;
            for (const auto &[name, c] : commands) {
                sum.rounds += c.rounds;
                sum.killed += c.killed;
                sum.finishedFirst += c.finishedFirst;
                sum.consistent += c.consistent;
                sum.checks += c.checks;
                sum.faults << c.faults;
            }
            std::printf("[faults] %s: %d commands, %d rounds, %d killed while running, %d ended "
                        "first, %d rounds consistent, %d checks passed, %lld faults\n",
                        engine.c_str(), int(commands.size()), sum.rounds, sum.killed,
                        sum.finishedFirst, sum.consistent, sum.checks,
                        static_cast<long long>(sum.faults.size()));
        }
        std::fflush(stdout);
    }
};

// Registered during static initialisation; gtest owns the object, and the variable exists only to
// make the call.
const auto *const kSummary = ::testing::AddGlobalTestEnvironment(new Summary);

using Param = std::tuple<std::string, int>;

class FaultInjectionTest : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        if (!test::engineAvailable(std::get<0>(GetParam())))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        // SetUp forces '.' as the decimal separator for this process's number formatting, and
        // TearDown passes QChar() to undo that for the next test.
        NumberFormat::forceDecimalSeparator(QChar('.'));
    }
    void TearDown() override { NumberFormat::forceDecimalSeparator(QChar()); }
};

// The name is engine, '_', command name, for example "postgresql_order_pay", which is the form the
// replay filter printed by FaultRunner matches.
std::string paramName(const ::testing::TestParamInfo<Param> &info)
{
    return std::get<0>(info.param) + "_"
           + faultCommands().at(std::get<1>(info.param)).name.toStdString();
}

} // namespace

TEST_P(FaultInjectionTest, KilledCommandLeavesConsistentDatabase)
{
    const auto &[engine, index] = GetParam();
    const FaultCommand &command = faultCommands().at(index);
    // measure has to come first: it times whole runs and records the reference state that every
    // kill round compares with, and the test stops if it fails.
    FaultRunner runner(engine, command, faultSeed());
    QString why;
    ASSERT_TRUE(runner.measure(&why)) << qPrintable(why);

    const FaultCounts c = runner.run(faultKills());
    // Keyed by engine and command name; a second run of the same test in one process overwrites
    // the entry.
    tally()[engine][command.name] = c;
    std::printf("[faults] %s %s: whole run %lld µs; %d rounds, %d killed while running, %d ended "
                "first; %d consistent, %d checks passed\n",
                engine.c_str(), qPrintable(command.name),
                static_cast<long long>(runner.runMicros()), c.rounds, c.killed, c.finishedFirst,
                c.consistent, c.checks);
    std::fflush(stdout);
    EXPECT_TRUE(c.faults.isEmpty()) << qPrintable(c.faults.join(QLatin1Char('\n')));
}

// Every engine crossed with every command index; Range leaves out its end, so the indices run from
// 0 to size-1.
INSTANTIATE_TEST_SUITE_P(Engines, FaultInjectionTest,
                         ::testing::Combine(::testing::ValuesIn(test::testEngines()),
                                            ::testing::Range(0, int(faultCommands().size()))),
                         paramName);

int main(int argc, char **argv)
{
    // Created before gtest starts, so the Qt code the tests run has an application object for the
    // whole process.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
