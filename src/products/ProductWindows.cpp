/*
 * Raises the open catalogue window of a kind, or creates one, tags it as a module window, loads
 * that kind and shows it as an MDI child.
 */
#include "ProductWindows.h"

#include "TfrmSprG.h"
#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"

namespace vorlan {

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
