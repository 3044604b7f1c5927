/*
 * Tests the calculator's number texts: parsing with a chosen decimal separator, the general form
 * with up to 15 significant digits, and fixed notation. The format helper also checks that every
 * text it writes parses back to exactly the value formatCalcNumber reports having written.
 */
#include "calc/CalcNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorlan {
namespace {

std::string format(double value, char16_t sep = u'.')
{
    // kCalcNumberMaxChars is the buffer size formatCalcNumber writes into.
    char16_t buffer[kCalcNumberMaxChars];
    double written = 0;
    const int size = formatCalcNumber(value, sep, buffer, &written);
    // The digits, signs, 'E' and separators here are ASCII, so narrowing each char16_t to char
    // keeps the text readable.
    std::string text(buffer, buffer + size);
    // The value handed back is the one the text reads as.
    double reread = 0;
    EXPECT_TRUE(parseCalcNumber({buffer, std::size_t(size)}, sep, &reread)) << text;
    // Compared with the reported value, not the input: 1.0/3 is written as 0.333333333333333,
    // which is not 1.0/3.
    EXPECT_EQ(reread, written) << text;
    return text;
}

TEST(CalcNumber, ParsesTheCalculatorsNumberTexts)
{
    struct Case
    {
        const char16_t *text;
        bool ok;
        double value;
    };
    // The cases show a dangling exponent is accepted ("5e" gives 5), an underflow gives 0
    // ("1e-999"), and an overflow is refused ("1e999").
    for (const Case &c : {
             Case{u" 12 ", true, 12},   Case{u"+5", true, 5},     Case{u"-5.25", true, -5.25},
             Case{u".5", true, 0.5},    Case{u"5.", true, 5},     Case{u"1e5", true, 1e5},
             Case{u"1E-5", true, 1e-5}, Case{u"5e", true, 5},     Case{u"5E+ ", true, 5},
             Case{u"1e-999", true, 0},  Case{u".", false, 0},     Case{u"", false, 0},
             Case{u" ", false, 0},      Case{u"e5", false, 0},    Case{u"1,5", false, 0},
             Case{u"1.5.5", false, 0},  Case{u"1 5", false, 0},   Case{u"--5", false, 0},
             Case{u"+-5", false, 0},    Case{u"1e999", false, 0}, Case{u"0x10", false, 0},
             Case{u"inf", false, 0},    Case{u"nan", false, 0},   Case{u"\u0661", false, 0},
         }) {
        const std::u16string_view text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // Preset to -1; the value is checked only when parsing succeeds.
        double value = -1;
        EXPECT_EQ(parseCalcNumber(text, u'.', &value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    double value = 0;
    // With ',' as the separator, "1,5" parses and "1.5" is refused.
    EXPECT_TRUE(parseCalcNumber(u"1,5", u',', &value));
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(parseCalcNumber(u"1.5", u',', &value));
}

TEST(CalcNumber, WritesTheGeneralFormWith15Digits)
{
    EXPECT_EQ(format(0), "0");
    EXPECT_EQ(format(-0.0), "0");
    EXPECT_EQ(format(-2.5), "-2.5");
    EXPECT_EQ(format(123.456), "123.456");
    // Fifteen nines fit 15 digits, while 1e15 needs 16 and switches to exponent form.
    EXPECT_EQ(format(999999999999999), "999999999999999");
    EXPECT_EQ(format(1e15), "1E15");
    EXPECT_EQ(format(9.9999999999999999e14), "1E15");
    EXPECT_EQ(format(-1.5e20), "-1.5E20");
    EXPECT_EQ(format(1e100), "1E100");
    // 0.0001 is still written in fixed form, and 1e-5 switches to the exponent.
    EXPECT_EQ(format(0.0001), "0.0001");
    EXPECT_EQ(format(0.00012345), "0.00012345");
    EXPECT_EQ(format(1e-5), "1E-5");
    EXPECT_EQ(format(1.5e-7, u','), "1,5E-7");
    EXPECT_EQ(format(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(format(2.0 / 3 * 1e10), "6666666666.66667");
    // Rounding to 15 digits hides the binary error, so 0.1+0.2 reads as 0.3.
    EXPECT_EQ(format(0.1 + 0.2), "0.3");
    EXPECT_EQ(format(5e-324), "4.94065645841247E-324");
}

TEST(CalcNumber, FixedNotationKeepsTheValue)
{
    // Fixed notation never uses an exponent: 5e-5 becomes "0,00005" with the ',' separator.
    const std::u16string fixed = formatCalcNumberFixed(5e-5, u',');
    EXPECT_EQ(std::string(fixed.begin(), fixed.end()), "0,00005");
    double value = 0;
    // Even at 1.2345e-200 the fixed text parses back to the exact value.
    ASSERT_TRUE(parseCalcNumber(formatCalcNumberFixed(1.2345e-200, u'.'), u'.', &value));
    EXPECT_EQ(value, 1.2345e-200);
}

} // namespace
} // namespace vorlan
