#pragma once

class QTableView;

namespace vorlan {

struct ModuleContext;

// Opens the catalogue window of a kind (20 products, 23 schemes) as an MDI child of the host,
// or brings the open one of that kind to the front.
void openProductCatalogue(ModuleContext &context, int kind);

// Widens the columns of a list grid so that their titles and texts show whole; the last
// visible column takes the width of its own texts and stretches over whatever is left.
void fitColumnsToContents(QTableView *view);
// The width a grid needs to show every visible column without scrolling sideways.
int columnsWidth(const QTableView *view);
// Lets a dialog's grid ask for the width of its columns, at most the given share of the
// screen's width, so that the dialog opens (and grows) wide enough for them.
void keepColumnsVisible(QTableView *view, double screenShare);

} // namespace vorlan
