#pragma once

#include "TextCalc.h"

namespace vorlan {

class Connection;

// The variables of the extra-condition values chosen on one order line (t_PIn1DUDoc), as the
// calculator takes them: name, formula, comparison sign and lookup table of each.
TVarArrayDV LoadLineVarsDV(Connection &connection, int lineId);

} // namespace vorlan
