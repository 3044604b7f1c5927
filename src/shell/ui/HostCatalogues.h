#pragma once

#include "context/PluginAbi.h"
#include "platform/Connection.h"
#include "platform/HostApplication.h"

class QWidget;

namespace vorlan {

// The host's own catalogues of goods (10) and counterparties (11), opened from its menu for
// browsing and editing whether or not the module started. They work on a context of their
// own: the host's connection, its user, its folder's settings, the property names and a
// prompter with the catalogue pickers. The context is made on the first window and made anew
// for another application or connection.
QWidget *openHostCatalogue(HostApplication *application, Connection &connection,
                           const HostRecord &user, const QString &hostDir, int kind);

// Closes the windows openHostCatalogue opened and forgets their context.
void closeHostCatalogues();

} // namespace vorlan
