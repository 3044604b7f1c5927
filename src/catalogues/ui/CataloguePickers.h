#pragma once

#include "context/ModuleContext.h"
#include "platform/ui/QtPrompter.h"

class QWidget;

namespace vorlan {

// Plugs the selection dialog (by PickRequest.mode) and the goods and counterparty catalogue
// in selection mode (PickRequest.mode 10 or 11) into the prompter, so that every window
// picks its rows through Prompter::pickSelection and Prompter::pickCatalogue.
void installCataloguePickers(QtPrompter &prompter, ModuleContext &context);

// Opens the catalogue of goods (10) or counterparties (11) as a window of its own for
// browsing and editing (a double click edits; no "Выбрать"). The window deletes itself when
// closed and is returned so that its owner can close it.
QWidget *openCatalogueWindow(ModuleContext &context, Prompter &prompter, int kind);

} // namespace vorlan
