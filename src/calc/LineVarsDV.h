#pragma once

#include "TextCalc.h"

namespace vorlan {

class Connection;

// The variables of the extra-condition values chosen on one order line (t_PIn1DUDoc), as the
// calculator takes them: name, formula, comparison sign and lookup table of each.
TVarArrayDV LoadLineVarsDV(Connection &connection, qint64 lineId);

// The variables of every value of every condition of a product (t_PIn1DUSpr), the main
// condition's first: whichever values an order line chooses, its variables are among these.
TVarArrayDV LoadProductVarsDV(Connection &connection, qint64 productId);

} // namespace vorlan
