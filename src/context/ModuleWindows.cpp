/*
 * Finds, shows and closes the host's MDI child windows of this module. A window is found by its
 * class name and, when a kind is given, its "catalogueKind" property, or directly by index, and is
 * restored after it is shown when it is minimized. Every child carrying kModuleWindowTag can be
 * destroyed at once. plainClassName cuts the namespace qualifiers off a class name.
 */
#include "context/ModuleWindows.h"

namespace vorlan {

QString plainClassName(const char *className)
{
    const QString name = QString::fromLatin1(className);
    // lastIndexOf cuts every qualifier: "a::b::TfrmSprG" gives "TfrmSprG", and a name without "::"
    // comes back whole.
    const int pos = int(name.lastIndexOf(QLatin1String("::")));
    return pos < 0 ? name : name.mid(pos + 2);
}

bool activateModuleWindow(HostApplication &app, const QString &className, int kind)
{
    for (int i = 0; i < app.mdiChildCount(); ++i) {
        if (app.mdiChildClassName(i) != className)
            continue;
        if (kind >= 0) {
            const QVariant k = app.mdiChildProperty(i, "catalogueKind");
            if (!k.isValid() || k.toInt() != kind)
                continue;
        }
        activateModuleWindow(app, i);
        return true;
    }
    return false;
}

void activateModuleWindow(HostApplication &app, int index)
{
    app.showMdiChild(app.mdiChild(index));
    if (app.mdiChildMinimized(index))
        app.restoreMdiChild(index);
}

void destroyModuleWindows(HostApplication &app)
{
    // Walks from the last index down, so destroying a child never shifts the indices still to be
    // visited.
    for (int i = app.mdiChildCount() - 1; i >= 0; --i) {
        if (app.mdiChildTag(i) == kModuleWindowTag)
            app.destroyMdiChild(i);
    }
}

} // namespace vorlan
