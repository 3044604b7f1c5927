#pragma once

namespace vorlan {

class Connection;

// Demo orders on top of the host's, the products' and the schemes' demo content: six orders
// of the last two months in every state, for several customers and both projects, with
// discounts, lines of the demo products in millimetres, a line with a scheme, a line with a
// typed price and materials added by hand. Every order is made as a user makes it, through
// the order document's own commands (new order, header, save, lines, materials, save again),
// in one transaction; expects the demo rows it finds by name.
void createOrderDemo(Connection &db);

} // namespace vorlan
