#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// Number texts of the formula calculator, in UTF-16 as the formulas are. Conversions go through
// std::from_chars/std::to_chars: they are fast and do not depend on the C locale.

// Longest text formatCalcNumber() writes.
inline constexpr int kCalcNumberMaxChars = 32;

// True when the text is a number: optional blanks, an optional sign, a mantissa of digits with
// at most one decimal separator (sep) and at least one digit, an optional exponent (e or E, an
// optional sign and digits; no digits means 0), optional blanks, and nothing else.
bool parseCalcNumber(std::u16string_view text, char16_t sep, double *value);

// Writes a finite value in the general form with at most 15 significant digits: fixed notation
// for magnitudes from 0.0001 with at most 15 digits before the separator, otherwise the
// exponent form (1E-5, 1.5E15); zero is "0". Returns the length written to out (at least
// kCalcNumberMaxChars long); *written receives the value the text stands for.
int formatCalcNumber(double value, char16_t sep, char16_t *out, double *written);

// The shortest fixed-notation text that reads back as the same value (no exponent).
std::u16string formatCalcNumberFixed(double value, char16_t sep);

} // namespace vorlan
