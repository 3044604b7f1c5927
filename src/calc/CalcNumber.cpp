/*
 * Reads and writes numbers for the formula calculator with a caller-chosen decimal separator.
 * Parsing checks the text by hand and copies it as plain ASCII for std::from_chars. Formatting
 * gives whole numbers as integers, other values at 15 significant digits in plain or E notation,
 * and also returns the rounded value it wrote. formatCalcNumberFixed writes the full fixed form.
 */
#include "calc/CalcNumber.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vorlan {

namespace {
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Skips a run of digits, copying them (when out is set) and counting them.
std::size_t takeDigits(std::u16string_view text, std::size_t i, std::string *out)
{
    while (i < text.size() && isDigit(text[i])) {
        if (out)
            out->push_back(char(text[i]));
        ++i;
    }
    return i;
}
} // namespace

bool parseCalcNumber(std::u16string_view text, char16_t sep, double *value)
{
    // Only spaces are skipped around the number, not tabs. A text with nothing after the spaces
    // has no digits and fails.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == u' ')
        ++i;

    // Validate first, then hand a plain ASCII copy ("-12.5e-3") to from_chars.
    thread_local std::string ascii;
    ascii.clear();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        // A '+' is dropped because from_chars rejects a leading plus. With sep ',' the text "
        // -1,5e3 " becomes "-1.5e3", which gives -1500.
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    const std::size_t intStart = ascii.size();
    i = takeDigits(text, i, &ascii);
    bool hasDigits = ascii.size() > intStart;
    if (i < n && text[i] == sep) {
        ascii.push_back('.');
        const std::size_t fracStart = ascii.size();
        i = takeDigits(text, i + 1, &ascii);
        hasDigits = hasDigits || ascii.size() > fracStart;
    }
    // At least one digit is needed on either side of the separator: "5," and ",5" parse, while ","
    // and "-" alone do not.
    if (!hasDigits)
        return false;
    bool negativeExponent = false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        std::string exponent = "e";
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            exponent.push_back(char(text[i]));
            ++i;
        }
        const std::size_t digitsStart = exponent.size();
        i = takeDigits(text, i, &exponent);
        if (exponent.size() > digitsStart) // an exponent without digits counts as 0
            ascii += exponent;
    }
    while (i < n && text[i] == u' ')
        ++i;
    // Anything left after the trailing spaces, such as a second separator or a letter, rejects the
    // whole text.
    if (i != n)
        return false;

    double v = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // "1e-400" underflows and reads as 0 (or -0 with a minus sign), while "1e400" is refused.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no number.
        if (!negativeExponent)
            return false;
        v = ascii.front() == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || !std::isfinite(v)) {
        return false;
    }
    // With value null the call only checks whether the text is a number.
    if (value)
        *value = v;
    return true;
}

int formatCalcNumber(double value, char16_t sep, char16_t *out, double *written)
{
    // Negative zero compares equal here too and prints as "0".
    if (value == 0.0) {
        out[0] = u'0';
        *written = 0.0;
        return 1;
    }
    // Whole numbers below 10^15 are exact and need no rounding: the common case.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        const int len = int(res.ptr - buf);
        for (int k = 0; k < len; ++k)
            out[k] = char16_t(buf[k]);
        *written = value;
        return len;
    }

    // 15 significant digits, correctly rounded: "-d.dddddddddddddde-XX".
    char sci[40];
    // For 1234.5 this gives "1.23450000000000e+03". The trailing zeros are trimmed to the digits
    // "12345", the exponent is 3, and the output is "1234,5" with sep ','.
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    // written receives the value as rounded to 15 digits, which is what the text shows.
    std::from_chars(sci, res.ptr, *written);
    const char *p = sci;
    int len = 0;
    if (*p == '-') {
        out[len++] = u'-';
        ++p;
    }
    char digits[16];
    int count = 0;
    digits[count++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e')
            digits[count++] = *p++;
    }
    int exponent = 0;
    // from_chars rejects a '+' sign on the exponent, so it is stepped over.
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, res.ptr, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;

    // For 0.00012 the exponent is -4, so the output is "0," then three zeros then "12": "0,00012".
    // 1e20 has exponent 20 and becomes "1E20", and 1e-5 becomes "1E-5".
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out[len++] = u'0';
            out[len++] = sep;
            for (int k = -1; k > exponent; --k)
                out[len++] = u'0';
            for (int k = 0; k < count; ++k)
                out[len++] = char16_t(digits[k]);
        } else {
            // If the exponent reaches past the kept digits, zeros fill the remaining integer
            // places: 1.5e14 prints as 150000000000000.
            for (int k = 0; k <= exponent; ++k)
                out[len++] = k < count ? char16_t(digits[k]) : u'0';
            if (count > exponent + 1) {
                out[len++] = sep;
                for (int k = exponent + 1; k < count; ++k)
                    out[len++] = char16_t(digits[k]);
            }
        }
        return len;
    }
    out[len++] = char16_t(digits[0]);
    if (count > 1) {
        out[len++] = sep;
        for (int k = 1; k < count; ++k)
            out[len++] = char16_t(digits[k]);
    }
    out[len++] = u'E';
    char expBuf[8];
    const auto expRes = std::to_chars(expBuf, expBuf + sizeof expBuf, exponent);
    for (const char *q = expBuf; q != expRes.ptr; ++q)
        out[len++] = char16_t(*q);
    return len;
}

std::u16string formatCalcNumberFixed(double value, char16_t sep)
{
    char buf[400]; // the longest double in fixed notation takes 327 characters
    // Without a precision, to_chars gives the shortest text that reads back to the same value, so
    // 0.1 becomes "0,1" with sep ',' and 1e20 becomes 21 digits.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::u16string text;
    text.reserve(std::size_t(res.ptr - buf));
    for (const char *p = buf; p != res.ptr; ++p)
        text.push_back(*p == '.' ? sep : char16_t(*p));
    return text;
}

} // namespace vorlan
