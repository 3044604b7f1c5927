#pragma once

#include <QtGlobal>

#include <functional>

namespace vorlan {

// A change of the catalogue that open orders feel once they are recalculated: the product
// whose lines it reaches, or the condition value whose variables it changes, and the writing of
// it. `write` returns false when the change is refused (it says why itself); it may run twice,
// once inside a transaction that is rolled back and once for real.
struct CatalogueChange
{
    qint64 productId = 0;
    qint64 conditionValueId = 0;
    std::function<bool()> write;
};

// Decides about a change before it is saved (a preview of its effect on the open orders):
// true when it was written.
using CatalogueChangeGuard = std::function<bool(const CatalogueChange &)>;

// Writes the change through the guard, or at once without one.
inline bool writeChange(const CatalogueChangeGuard &guard, const CatalogueChange &change)
{
    return guard ? guard(change) : change.write();
}

} // namespace vorlan
