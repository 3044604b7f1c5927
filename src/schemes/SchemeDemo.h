#pragma once

namespace vorlan {

class Connection;

// Demo schemes on top of the host's demo content: a joining profile for the plates, the
// fabrics' drawing colours, markup table 1 of three categories, and two catalogue schemes
// priced by it (three vertical lamellas of two and three fabrics with plates and seams; a
// horizontal lamella over vertical ones). Runs in one transaction; expects the demo fabrics
// and price types (it finds them by name).
void createSchemeDemo(Connection &db);

} // namespace vorlan
