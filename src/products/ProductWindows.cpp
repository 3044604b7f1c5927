#include "ProductWindows.h"

#include "TfrmSprG.h"
#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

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

namespace {
int lastVisibleColumn(const QTableView *view)
{
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int c = columns - 1; c >= 0; --c) {
        if (!view->isColumnHidden(c))
            return c;
    }
    return -1;
}

// The width that shows a column's title and all its texts.
int contentWidth(const QTableView *view, int column)
{
    // QTableView keeps its override protected; the base class offers it.
    const QAbstractItemView *base = view;
    return std::max(base->sizeHintForColumn(column),
                    view->horizontalHeader()->sectionSizeHint(column));
}
} // namespace

void fitColumnsToContents(QTableView *view)
{
    const int last = lastVisibleColumn(view);
    for (int c = 0; c <= last; ++c) {
        if (view->isColumnHidden(c))
            continue;
        const int wanted = contentWidth(view, c);
        view->setColumnWidth(c, c == last ? wanted : std::max(wanted, view->columnWidth(c)));
    }
}

int columnsWidth(const QTableView *view)
{
    int width = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    const int last = lastVisibleColumn(view);
    for (int c = 0; c <= last; ++c) {
        // The last column is stretched over the grid: what it needs is its texts' width.
        if (!view->isColumnHidden(c))
            width += c == last ? contentWidth(view, c) : view->columnWidth(c);
    }
    return width;
}

void keepColumnsVisible(QTableView *view, double screenShare)
{
    fitColumnsToContents(view);
    const QScreen *screen = view->screen();
    const int limit = screen ? int(screen->availableGeometry().width() * screenShare) : 0;
    view->setMinimumWidth(limit > 0 ? std::min(columnsWidth(view), limit) : columnsWidth(view));
}

} // namespace vorlan
