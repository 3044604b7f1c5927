#pragma once

#include "calc/TextCalc.h"

namespace vorlan {

class Connection;
class Query;

// Runs a query of rows (NameVarDU, formula, uslovie, id_tab_search) of the condition values'
// variables (t_PIn1DUVar) and gives them as the calculator takes them: name, formula,
// comparison sign and lookup table of each.
TVarArrayDV ReadVarsDV(Query &query);

// The variables of every value of every condition of a product (t_PIn1DUSpr), the main
// condition's first: whichever values an order line chooses, its variables are among these.
TVarArrayDV LoadProductVarsDV(Connection &connection, qint64 productId);

} // namespace vorlan
