#pragma once

#include "LookupTables.h"

namespace vorlan {

class Connection;

// The lookup tables of the module's database (t_PIn1DUTabZnach). Database errors are not
// caught: they reach whoever asked for the calculation.
class DbLookupTables : public LookupTables
{
public:
    explicit DbLookupTables(Connection &connection);
    std::optional<double> firstRezult(int idTab, QStringView usl, double probe) override;

private:
    Connection &m_connection;
};

} // namespace vorlan
