#pragma once

#include "calc/TextCalc.h"

namespace vorlan {

class Connection;

// The variables of the extra-condition values chosen on one order line (t_PIn1DUDoc), as the
// calculator takes them: name, formula, comparison sign and lookup table of each.
TVarArrayDV LoadLineVarsDV(Connection &connection, qint64 lineId);

} // namespace vorlan
