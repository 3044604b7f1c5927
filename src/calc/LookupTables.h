#pragma once

#include <QStringView>

#include <optional>

namespace vorlan {

// How a lookup table is searched for a comparison sign of an extra-condition variable: the rows
// whose right bound compares to the probe value with sqlSign, ordered by the right bound
// (descending or not); the first of them gives the result. The sign reads "probe, sign, right
// bound": "<" takes the smallest right bound not below the probe, "<=" the smallest above it,
// ">" the greatest not above it, ">=" the greatest below it, any other sign an equal one.
struct LookupSearch
{
    const char *sqlSign; // compares the right bound with the probe: ">=", ">", "<=", "<", "="
    bool descending;
};
LookupSearch lookupSearchFor(QStringView usl);

// The lookup tables (t_PIn1DUTabZnach) as the calculator sees them.
class LookupTables
{
public:
    virtual ~LookupTables() = default;
    // The result of the first row that the search for usl (not empty) picks in table idTab, or
    // nothing when no row qualifies. A row whose result is no number gives NaN.
    virtual std::optional<double> firstRezult(int idTab, QStringView usl, double probe) = 0;
};

} // namespace vorlan
