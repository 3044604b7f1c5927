#pragma once

#include "calc/Composition.h"

namespace vorlan {

class Connection;

// A product's composition in numPP order, with the goods properties; a row whose goods item is
// missing comes with empty properties.
CompositionRows LoadComposition(Connection &connection, qint64 productId);

} // namespace vorlan
