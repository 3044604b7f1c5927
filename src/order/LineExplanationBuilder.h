#pragma once

// The explanation of a line's calculation, told from what its stages found.

#include "order/LineCalculation.h"

namespace vorlan {

class Connection;

namespace linecalc {

struct LineWork;

// The line, why it was not calculated, its condition variables and its composition as the
// calculator worked it out.
void explainLine(Connection &db, const LineCalcInput &in, const LineWork &work,
                 LineExplanation &explanation);
// The line's material rows as written, with their goods, replacements and prices.
void explainMaterials(Connection &db, const LineCalcInput &in, LineExplanation &explanation);

} // namespace linecalc
} // namespace vorlan
