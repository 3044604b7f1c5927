/*
 * Checks that useWorkstationLocale turns the bare C locale into Russian dates and numbers, while a
 * locale already chosen by the system or the application stays. A separator forced through
 * NumberFormat beats the locale. The separator set in the environment is read by a fresh process,
 * so those checks run in death-test children, with the variable set or unset before each child
 * starts.
 */
#include "support/TestApplication.h"

#include "platform/NumberFormat.h"
#include "platform/WorkstationLocale.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLocale>

#include <cstdlib>

using namespace vorlan;
using namespace vorlan::test;

namespace {
// Puts back the locale a test started with.
struct DefaultLocale
{
    // Default-constructed, this holds the default locale at the moment the guard is made, and the
    // destructor restores it even when an assertion ends the test early.
    QLocale saved;
    ~DefaultLocale() { QLocale::setDefault(saved); }
};
} // namespace

TEST(WorkstationLocale, WithoutASystemLocaleDatesAndNumbersAreRussian)
{
    // The widget below needs the application object to exist first.
    testApplication();
    DefaultLocale restore;
    QLocale::setDefault(QLocale::c()); // what a system without LANG gives
    useWorkstationLocale();
    EXPECT_EQ(QLocale().language(), QLocale::Russian);

    QDateEdit edit(QDate(2024, 1, 15));
    edit.setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    // The genitive month form shows that the date editor takes the Russian default locale.
    EXPECT_EQ(edit.text(), "15 января 2024");
    EXPECT_EQ(QLocale().toString(1.5), "1,5");
    EXPECT_EQ(QLocale().standaloneMonthName(3), "март");

    // A forced separator still wins over the locale.
    NumberFormat::forceDecimalSeparator(QChar('.'));
    EXPECT_EQ(NumberFormat::formatNumber(1.5), "1.5");
    NumberFormat::forceDecimalSeparator(QChar(','));
    EXPECT_EQ(NumberFormat::formatNumber(1.5), "1,5");
    // An empty QChar lifts the forcing, so other tests see the locale's own separator.
    NumberFormat::forceDecimalSeparator(QChar());
}

TEST(WorkstationLocale, TheSystemsOrTheApplicationsLocaleStays)
{
    DefaultLocale restore;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A German default is not the C locale, so it is kept.
    useWorkstationLocale();
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(QLocale().monthName(1), "Januar");
}

// The separator forced through the environment is read by a fresh process, so the check runs
// in one (the death test's child re-runs this test alone).
TEST(WorkstationLocaleDeathTest, TheEnvironmentsSeparatorWinsOverTheRussianLocale)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set before EXPECT_EXIT so the re-run child inherits it from its start.
    setenv("VORLAN_DECIMAL_SEPARATOR", ".", 1);
    EXPECT_EXIT(
        {
            QLocale::setDefault(QLocale::c());
            useWorkstationLocale();
            const bool ok = QLocale().language() == QLocale::Russian
                            && NumberFormat::formatNumber(2.5) == QStringLiteral("2.5")
                            && NumberFormat::decimalSeparator() == QChar('.');
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Unset so tests later in this process do not inherit the forced separator.
    unsetenv("VORLAN_DECIMAL_SEPARATOR");
}

TEST(WorkstationLocaleDeathTest, WithoutAForcedSeparatorNumbersFollowTheLocale)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A variable left by an earlier test would otherwise reach the child and force '.'.
    unsetenv("VORLAN_DECIMAL_SEPARATOR");
    EXPECT_EXIT(
        {
            QLocale::setDefault(QLocale::c());
            useWorkstationLocale();
            std::exit(NumberFormat::formatNumber(2.5) == QStringLiteral("2,5") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
