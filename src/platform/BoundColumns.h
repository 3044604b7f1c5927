#pragma once

#include <QHash>
#include <QString>

namespace vorlan {

// The column a parameter of a statement is written into.
struct BoundColumn
{
    QString table;
    QString column;
    bool operator==(const BoundColumn &) const = default;
};

// The parameters that an INSERT's value list ("INSERT INTO t (a, b) VALUES (:pA, 0, :pB)") or
// an UPDATE's assignments ("UPDATE t SET a=:pA, b=b+1 WHERE ...") write as they are, by name
// (":pA"), with the column each one goes to. Any other statement, and a value that is not a
// bare parameter, gives nothing.
QHash<QString, BoundColumn> boundColumns(const QString &sql);

} // namespace vorlan
