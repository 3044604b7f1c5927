#pragma once

#include "order/ProductChangePreview.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorlan {

struct ModuleContext;
class Prompter;

// "Влияние на открытые заказы": the open orders a catalogue change reaches, each with its lines
// (materials, item price, sum) and its total before and after a recalculation, and check boxes
// to choose the orders to recalculate. Shown from the product editor, or before a change is
// saved: it then asks whether to save it. Everything it shows and does comes from
// ProductChangePreview.
class TfrmChangePreview : public QDialog
{
    Q_OBJECT
public:
    enum class Mode {
        Browse,  // "Пересчитать выбранные", "Закрыть"
        Pending, // "Сохранить", "Сохранить и пересчитать выбранные", "Не сохранять"
    };

    TfrmChangePreview(ModuleContext &context, ChangePreview preview, Mode mode,
                      QWidget *parent = nullptr);

    // The preview of the product's open orders as they are now, with progress; nothing when the
    // user stopped it. A product without open orders is said so and shows no dialog.
    static void showForProduct(ModuleContext &context, QWidget *owner, qint64 productId);
    // Before a change is saved: the change rehearsed and previewed; saved at once when no open
    // order changes, otherwise as the user chooses, then the chosen orders recalculated. True
    // when the change was written.
    static bool saveChange(ModuleContext &context, QWidget *owner, const PreviewScope &scope,
                           const std::function<bool()> &write);

    const ChangePreview &preview() const { return m_preview; }
    QTreeWidget *tree() const { return m_tree; }
    QList<qint64> chosenOrders() const;
    void setChosen(qint64 orderId, bool chosen);
    // What the user chose in the pending mode.
    ChangeDecision decision() const { return m_decision; }

    void btnRecalcClick();     // "Пересчитать выбранные"
    void btnSaveClick();       // "Сохранить"
    void btnSaveRecalcClick(); // "Сохранить и пересчитать выбранные"

private:
    // Asks whether the sale documents the recalculation left out of date are rewritten.
    static void offerSaleRefresh(ProductChangePreview &core, Prompter &prompter,
                                 ApplyReport *report);
    void fill();
    void updateTotals();
    QTreeWidgetItem *orderItem(const OrderPreview &order);
    QPushButton *button(const char *name, const QString &text);

    ModuleContext &m_context;
    ChangePreview m_preview;
    Mode m_mode;
    ChangeDecision m_decision;
    QLabel *m_lbSummary = nullptr;
    QLabel *m_lbChosen = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_btnRecalc = nullptr;
};

} // namespace vorlan
