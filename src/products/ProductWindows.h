#pragma once

namespace vorlan {

struct ModuleContext;

// Opens the catalogue window of a kind (20 products, 23 schemes) as an MDI child of the host,
// or brings the open one of that kind to the front.
void openProductCatalogue(ModuleContext &context, int kind);

} // namespace vorlan
