#pragma once

#include <QString>

namespace vorlan {

// One option of a PostgreSQL connection from the query of its URL, as libpq's connection string
// takes it: the value quoted, so that it cannot bring keywords of its own. Throws DbError for a
// keyword that is no plain name or a value the driver cannot pass unchanged (one with ';').
QString libpqOption(const QString &keyword, const QString &value);

} // namespace vorlan
