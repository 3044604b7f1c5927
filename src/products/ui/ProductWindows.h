#pragma once

#include "products/CatalogueChange.h"

#include <QtGlobal>

#include <functional>

class QWidget;

namespace vorlan {

struct ModuleContext;

// Opens the catalogue window of a kind (20 products, 23 schemes) as an MDI child of the host,
// or brings the open one of that kind to the front.
void openProductCatalogue(ModuleContext &context, int kind);

// What the product windows open from the windows of the subsystems above them. The module sets
// them when it starts; without them a catalogue change is written at once, with no preview, and
// neither the preview nor the scheme editor opens.
struct ProductWindowLinks
{
    // Before a change is saved: its preview on the open orders; true when it was written.
    std::function<bool(ModuleContext &, QWidget *owner, const CatalogueChange &)> saveChange;
    // What the open orders of a product would become when recalculated.
    std::function<void(ModuleContext &, QWidget *owner, qint64 productId)> previewProduct;
    // The scheme editor on a scheme, -1 for a new one.
    std::function<void(ModuleContext &, QWidget *owner, qint64 schemeId)> openScheme;
};

void setProductWindowLinks(ProductWindowLinks links);
const ProductWindowLinks &productWindowLinks();

} // namespace vorlan
