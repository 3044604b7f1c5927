#pragma once

#include "calc/LookupTables.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vorlan {

// The rows of the lookup tables every implementation is tried on: table 4 entered out of
// order with two equal right bounds, table 5 apart from it, table 6 with a row without result.
struct LookupRow
{
    int idTab;
    double znachRight;
    std::optional<double> rezult; // none: the row's result is empty (NULL)
};
inline const LookupRow kLookupRows[] = {
    {4, 1500, 3}, {4, 1000, 2}, {4, 2000, 4}, {4, 1500, 5}, {5, 1200, 99}, {6, 10, std::nullopt},
};

inline constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// A search and what it finds: a result, NaN for a row without result, or none.
struct LookupCase
{
    int idTab;
    const char16_t *usl;
    double probe;
    std::optional<double> rezult;
};
inline const LookupCase kLookupCases[] = {
    {4, u"<", 1200, 3},                          // the smallest bound not below the probe
    {4, u"<", 1500, 3},                          // equal bounds: the row entered first
    {4, u"<", 2500, {}},                         // nothing at or above
    {4, u"<=", 1500, 4},                         // the smallest bound above
    {4, u"<=", 999.5, 2},    {4, u">", 1200, 2}, // the greatest bound not above
    {4, u">", 1500, 3}, // equal bounds in descending order: still the row entered first
    {4, u">", 999, {}},      {4, u">=", 1500, 2}, // the greatest bound below
    {4, u">=", 1000, {}},    {4, u">=", 2500, 4}, {4, u"=", 1500, 3},
    {4, u"=", 1200, {}},     {4, u"?", 2000, 4}, // any other sign looks for an equal bound
    {5, u"<", 0, 99},                            // another table is another table
    {7, u"<", 0, {}},                            // a table without rows
    {6, u"<", 5, kNoNumber},
};

// Runs every case against one implementation filled with kLookupRows.
inline void expectLookupCases(LookupTables &tables)
{
    for (const LookupCase &c : kLookupCases) {
        SCOPED_TRACE(std::to_string(c.idTab) + " " + QStringView(c.usl).toString().toStdString()
                     + " " + std::to_string(c.probe));
        const std::optional<double> found
            = tables.firstRezult(c.idTab, QStringView(c.usl), c.probe);
        ASSERT_EQ(found.has_value(), c.rezult.has_value());
        if (!found)
            continue;
        if (std::isnan(*c.rezult))
            EXPECT_TRUE(std::isnan(*found));
        else
            EXPECT_EQ(*found, *c.rezult);
    }
}

} // namespace vorlan
