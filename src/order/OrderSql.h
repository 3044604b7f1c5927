#pragma once

#include "platform/Connection.h"

namespace vorlan::ordersql {

// A row ID or code bound by name.
inline SqlParam id(const char *name, qint64 value)
{
    return {QString::fromLatin1(name), value};
}

// Any other value bound by name, by its type.
inline SqlParam param(const char *name, const QVariant &value)
{
    return {QString::fromLatin1(name), value};
}

// Runs a statement that returns no rows, its parameters bound by their types.
inline void execBound(Connection &db, const QString &sql, const SqlParams &params)
{
    Query q = db.query(sql);
    q.bindAll(params);
    q.exec();
    q.finish();
}

} // namespace vorlan::ordersql
