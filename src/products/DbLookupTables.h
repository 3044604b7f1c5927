#pragma once

#include "calc/LookupTables.h"

#include <QString>

#include <map>
#include <tuple>

namespace vorlan {

class Connection;

// The lookup tables of the module's database (t_PIn1DUTabZnach). Database errors are not
// caught: they reach whoever asked for the calculation.
class DbLookupTables : public LookupTables
{
public:
    // remember: every search is made once and its answer kept for the object's life, which
    // must then be one calculation inside one transaction (the tables do not change under it).
    explicit DbLookupTables(Connection &connection, bool remember = false);
    std::optional<double> firstRezult(int idTab, QStringView usl, double probe) override;

    int searches() const { return m_searches; } // the searches that reached the database

private:
    struct Search
    {
        int idTab;
        quintptr statement; // the statement of the kind of search
        double probe;
        bool operator<(const Search &o) const
        {
            return std::tie(idTab, statement, probe) < std::tie(o.idTab, o.statement, o.probe);
        }
    };

    Connection &m_connection;
    bool m_remember;
    int m_searches = 0;
    std::map<Search, std::optional<double>> m_answers;
};

} // namespace vorlan
