/*
 * Keeps the product window links in one function-local static, shared by the setter and getter.
 * openProductCatalogue does nothing when the context lacks the host, services or prompter.
 * Otherwise it brings forward an open catalogue window of that kind, or creates a tagged TfrmSprG,
 * opens the kind in it and shows it as an MDI child.
 */
#include "products/ui/ProductWindows.h"

#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "products/ui/TfrmSprG.h"

namespace vorlan {

namespace {
ProductWindowLinks &links()
{
    static ProductWindowLinks value;
    return value;
}
} // namespace

void setProductWindowLinks(ProductWindowLinks value)
{
    links() = std::move(value);
}

const ProductWindowLinks &productWindowLinks()
{
    return links();
}

void openProductCatalogue(ModuleContext &context, int kind)
{
    if (!context.gApplication || !context.services || !context.prompter)
        return;
    if (activateModuleWindow(*context.gApplication, QStringLiteral("TfrmSprG"), kind))
        return;
    auto *window = new TfrmSprG(context);
    window->setTag(kModuleWindowTag);
    window->OpenSpr(kind);
    context.gApplication->showMdiChild(window);
}

} // namespace vorlan
