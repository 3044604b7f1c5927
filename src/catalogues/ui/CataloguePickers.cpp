/*
 * Gives the prompter two picker callbacks, one for selection lists and one for the goods or
 * counterparty catalogue. Each request builds a fresh modal dialog, configures it from the
 * PickRequest, runs exec and returns the chosen row. A cancel, a missing connection or missing
 * services return nullopt. openCatalogueWindow opens the same catalogue as a modeless browsing
 * window instead.
 */
#include "catalogues/ui/CataloguePickers.h"

#include "catalogues/ui/TfrmDblSprGMF.h"
#include "catalogues/ui/TfrmSelSprG.h"

#include <QLineEdit>

namespace vorlan {

void installCataloguePickers(QtPrompter &prompter, ModuleContext &context)
{
    // Both lambdas hold prompter and context by reference, so both must outlive the prompter's use
    // of the callbacks.
    prompter.setSelectionPicker([&prompter, &context](const PickRequest &request,
                                                      QWidget *owner) -> std::optional<PickedRow> {
        if (!context.gConnection)
            return std::nullopt;
        TfrmSelSprG dialog(*context.gConnection, prompter, owner);
        if (request.propertyNumber > 0)
            dialog.setPropertyNumber(request.propertyNumber);
        if (!request.caption.isEmpty())
            dialog.setWindowTitle(request.caption);
        dialog.setMode(request.mode, request.currentId);
        // isVisibleTo is used because the dialog is not shown yet. Setting the text fires
        // textChanged, so the search runs before exec.
        if (!request.searchText.isEmpty() && dialog.PanSearch->isVisibleTo(&dialog))
            dialog.FindStr->setText(request.searchText);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selected();
    });
    prompter.setCataloguePicker([&prompter, &context](const PickRequest &request,
                                                      QWidget *owner) -> std::optional<PickedRow> {
        if (!context.services)
            return std::nullopt;
        TfrmDblSprGMF dialog(context, prompter, owner);
        dialog.SetModeSpr(CatalogueBrowser::ModeSelect);
        // Any mode other than KindCounterparties opens goods.
        dialog.SetTypeSpr(request.mode == KindCounterparties ? KindCounterparties : KindGoods,
                          request.groupId);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.SelectedElement();
    });
}

QWidget *openCatalogueWindow(ModuleContext &context, Prompter &prompter, int kind)
{
    auto *window = new TfrmDblSprGMF(context, prompter);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetModeSpr(CatalogueBrowser::ModeBrowse);
    window->SetTypeSpr(kind == KindCounterparties ? KindCounterparties : KindGoods);
    window->show();
    return window;
}

} // namespace vorlan
