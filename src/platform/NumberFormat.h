#pragma once

#include <QString>
#include <QStringView>

namespace vorlan {

// The workstation's number format. The decimal separator comes from the locale unless it is
// forced (forceDecimalSeparator, or the environment variable VORLAN_DECIMAL_SEPARATOR), so the
// same code can be exercised with both '.' and ','.
class NumberFormat
{
public:
    static QChar decimalSeparator();
    static void forceDecimalSeparator(QChar separator); // QChar() goes back to the locale

    // General form, at most 15 significant digits, the workstation's separator.
    static QString formatNumber(double value);
    // Accepts either separator (the other one is replaced before conversion); surrounding
    // blanks are ignored. Returns false for anything that is not a whole number text.
    static bool parseNumber(QStringView text, double *value);

    // Money as the desk shows it: rounded to kopecks, two decimals, the workstation's
    // separator, and by default the thousands set apart ("#,##0.00") by the locale's group
    // separator, or by a space where that would read as the decimal separator. An amount that
    // rounds to zero has no sign. Files for other programs (CSV, JSON) do not use it.
    enum class DigitGrouping { Thousands, None };
    static QString formatMoney(double value, DigitGrouping grouping = DigitGrouping::Thousands);
    // The separator formatMoney sets the thousands apart with.
    static QChar groupSeparator();
};

// Rounds to a digit: the nearest multiple of 10^digit, an exact half going to the even
// neighbour (digit -2 rounds to hundredths, 0 to units, 1 to tens).
double RoundTo(double value, int digit);

} // namespace vorlan
