/*
 * Holds lookup tables in memory and answers firstRezult by scanning every row of the requested
 * table. lookupSearchFor turns the sign into a comparison and a direction. Among the rows whose
 * right bound passes the comparison, the smallest bound wins, or the greatest when the search is
 * descending. Each call is counted.
 */
#pragma once

#include "calc/LookupTables.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vorlan {

// Lookup tables held in memory, searched the way the database search does: for tests and
// the fuzzer, which run without a database.
class MemoryLookupTables : public LookupTables
{
public:
    void addRow(int idTab, double znachRight, double rezult)
    {
        m_tables[idTab].push_back({znachRight, rezult});
    }

    std::optional<double> firstRezult(int idTab, QStringView usl, double probe) override
    {
        ++m_searches;
        const LookupSearch search = lookupSearchFor(usl);
        const std::string sign = search.sqlSign;
        std::optional<std::pair<double, double>> best;
        // operator[] on an unknown table inserts an empty one, so such a search finds no row.
        for (const auto &row : m_tables[idTab]) {
            const double right = row.first;
            // Any sign other than the four comparisons falls through to equality.
            const bool qualifies = sign == ">="   ? right >= probe
                                   : sign == ">"  ? right > probe
                                   : sign == "<=" ? right <= probe
                                   : sign == "<"  ? right < probe
                                                  : right == probe;
            if (!qualifies)
                continue;
            // The comparison is strict, so among equal bounds the row entered first is kept.
            if (!best || (search.descending ? right > best->first : right < best->first))
                best = row;
        }
        if (!best)
            return std::nullopt;
        return best->second;
    }

    int searches() const { return m_searches; }

private:
    std::map<int, std::vector<std::pair<double, double>>> m_tables;
    int m_searches = 0;
};

} // namespace vorlan
