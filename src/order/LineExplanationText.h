#pragma once

#include "order/LineCalculation.h"

#include <QString>

namespace vorlan {

// The explanation of a line as the workshop reads it: the line, each composition row with what
// the calculator was given and answered, the replacements, each material row with its price
// and where the price came from, and the way to the item price. Plain text, one fact a line.
QString LineExplanationText(const LineExplanation &explanation);

// The part about one material row (for a tooltip over the material grid); empty when the
// explanation has no such row.
QString MaterialExplanationText(const LineExplanation &explanation, qint64 materialRowId);

} // namespace vorlan
