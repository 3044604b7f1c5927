#pragma once

#include "platform/HostApplication.h"

#include <QString>

namespace vorlan {

constexpr int kModuleWindowTag = 100;

// Finds the first MDI child, in index order, of the class (the class name without its
// namespace) whose "catalogueKind" property equals kind (any kind when kind < 0); shows it,
// restoring it when minimized. Returns false when there is none.
bool activateModuleWindow(HostApplication &app, const QString &className, int kind = -1);

// Shows the MDI child of that index, restoring it when minimized.
void activateModuleWindow(HostApplication &app, int index);

// Destroys, from the last index down, every MDI child carrying the module's tag.
void destroyModuleWindows(HostApplication &app);

// "vorlan::TfrmSprG" -> "TfrmSprG"
QString plainClassName(const char *className);

} // namespace vorlan
