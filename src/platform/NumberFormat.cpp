/*
 * Converts numbers and kopeck-rounded money between doubles and the workstation's text, using a
 * decimal separator that is either forced or read once from the locale. formatNumber and
 * formatMoney both ask decimalSeparator, and formatMoney also asks groupSeparator, which picks a
 * character that cannot be read as the decimal one. parseNumber accepts either separator whatever
 * the current one is. The forced separator is one process-wide static, seeded from the environment
 * on first use and replaced by forceDecimalSeparator.
 */
#include "platform/NumberFormat.h"

#include "Money.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <optional>

namespace vorlan {

namespace {
std::optional<QChar> &forcedSeparator()
{
    // Seeded once, on the first call; forceDecimalSeparator later overwrites this same object, so
    // the environment is not read again.
    static std::optional<QChar> forced = []() -> std::optional<QChar> {
        const QByteArray env = qgetenv("VORLAN_DECIMAL_SEPARATOR");
        // Only a lone '.' or ',' counts; any other value, or no variable, leaves the locale in
        // charge.
        if (env == "." || env == ",")
            return QChar::fromLatin1(env.at(0));
        return std::nullopt;
    }();
    return forced;
}
} // namespace

QChar NumberFormat::decimalSeparator()
{
    if (const auto &forced = forcedSeparator())
        return *forced;
    // The workstation's locale does not change while the program runs.
    static const QChar fromLocale = [] {
        const QString sep = QLocale().decimalPoint();
        // A locale reporting no decimal point falls back to '.'.
        return sep.isEmpty() ? QChar('.') : sep.at(0);
    }();
    return fromLocale;
}

void NumberFormat::forceDecimalSeparator(QChar separator)
{
    if (separator.isNull())
        forcedSeparator().reset();
    else
        forcedSeparator() = separator;
}

QString NumberFormat::formatNumber(double value)
{
    // Negative zero also compares equal here, so it prints "0" rather than the "-0" that to_chars
    // writes for -0.0.
    if (value == 0.0)
        return QStringLiteral("0");
    char buf[64];
    // Fifteen significant digits drop the binary noise of sums (800.3000000000001 prints as
    // 800.3); very large or small magnitudes come out in exponent form, such as 1e+20.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    const QChar sep = decimalSeparator();
    if (sep != QChar('.'))
        text.replace(QChar('.'), sep);
    return text;
}

QChar NumberFormat::groupSeparator()
{
    const QChar decimal = decimalSeparator();
    const QString locale = QLocale().groupSeparator();
    // The locale's separator is used only if it is one character, differs from the decimal
    // separator and is not a digit; otherwise a no-break space follows a decimal comma and a comma
    // follows a decimal point.
    if (locale.size() == 1 && locale.at(0) != decimal && !locale.at(0).isDigit())
        return locale.at(0);
    return decimal == QLatin1Char(',') ? QChar(0x00A0) : QLatin1Char(',');
}

QString NumberFormat::formatMoney(double value, DigitGrouping grouping)
{
    const qint64 kopecks = toKopecks(value);
    // The sign is written separately from the digits; toKopecks never returns below -9e18, so the
    // negation cannot overflow.
    const quint64 magnitude = kopecks < 0 ? quint64(-kopecks) : quint64(kopecks);
    QString whole = QString::number(magnitude / 100);
    if (grouping == DigitGrouping::Thousands) {
        const QChar group = groupSeparator();
        // Inserting from the right keeps the earlier positions valid: for "1234567", i is 4 and
        // then 1, giving "1,234,567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, group);
    }
    const quint64 cents = magnitude % 100;
    // The sign follows the rounded kopecks, so -0.004 becomes 0 kopecks and prints as 0.00 with no
    // minus.
    QString text = kopecks < 0 ? QStringLiteral("-") : QString();
    text += whole;
    text += decimalSeparator();
    text += QLatin1Char(char('0' + cents / 10));
    text += QLatin1Char(char('0' + cents % 10));
    return text;
}

bool NumberFormat::parseNumber(QStringView text, double *value)
{
    QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return false;
    // Both separators become a point, so a grouped text such as "1,234.5" turns into "1.234.5" and
    // fails the whole-text check.
    bytes.replace(',', '.');
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // from_chars does not accept a leading plus, so one is skipped here.
    if (*first == '+')
        ++first;
    double v = 0;
    auto res = std::from_chars(first, last, v);
    // The whole text must be consumed and the result finite, so "12abc", "inf", "nan" and
    // out-of-range values are refused, and *value is left untouched.
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

double RoundTo(double value, int digit)
{
    // Powers of ten below one are not exact in binary, so scale by the exact integer power
    // instead: 1001 / 100.0 is the same double as the text "10.01", 1001 * 0.01 is not.
    // nearbyint uses the default rounding mode, which sends ties to the even neighbour.
    if (digit < 0) {
        // For digit -2 the scale is 100: 3.14159 becomes 314.159, then 314, then 3.14. For digit
        // 2, 1234 becomes 12.34, then 12, then 1200.
        const double scale = std::pow(10.0, -digit);
        return std::nearbyint(value * scale) / scale;
    }
    const double scale = std::pow(10.0, digit);
    return std::nearbyint(value / scale) * scale;
}

} // namespace vorlan
