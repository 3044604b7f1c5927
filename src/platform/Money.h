#pragma once

#include <QtGlobal>

#include <cmath>

namespace vorlan {

// Money is stored as a double of roubles, but it is compared and summed in whole kopecks: a sum
// of stored amounts (700.20 + 100.10 = 800.3000000000001) is not the amount it stands for, and
// a comparison of raw doubles turns such noise into payments and storno rows.
inline qint64 toKopecks(double roubles)
{
    // Ties go to the even neighbour, as every other rounding of the program does. Amounts
    // beyond any real one (and NaN) are held at the bounds instead of overflowing.
    const double kopecks = std::nearbyint(roubles * 100.0);
    constexpr double kLimit = 9.0e18;
    if (!(kopecks > -kLimit))
        return kopecks != kopecks ? 0 : qint64(-kLimit);
    return kopecks < kLimit ? qint64(kopecks) : qint64(kLimit);
}

inline double fromKopecks(qint64 kopecks)
{
    // The division by the exact integer gives the double nearest to the decimal text.
    return double(kopecks) / 100.0;
}

// An amount rounded to kopecks, as it is written to the database.
inline double roundMoney(double roubles)
{
    return fromKopecks(toKopecks(roubles));
}

inline bool sameMoney(double a, double b)
{
    return toKopecks(a) == toKopecks(b);
}

// Compares two amounts in kopecks: negative, zero or positive.
inline int compareMoney(double a, double b)
{
    const qint64 x = toKopecks(a), y = toKopecks(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace vorlan
