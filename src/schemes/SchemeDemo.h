#pragma once

namespace vorlan {

class Connection;

// Demo schemes on top of the host's demo content: a joining profile for the plates, the
// fabrics' drawing colours, markup table 1 of three categories, and two catalogue schemes
// priced by it, blinds of 20 lamellas under a valance strip as wide: «Волна» of three fabrics
// whose boundaries run as a wave with plates along it, «Горизонт» with a band of a second
// fabric across all lamellas and an insert in the strip. Runs in one transaction; expects the demo
// fabrics and price types (it finds them by name).
void createSchemeDemo(Connection &db);

} // namespace vorlan
