#pragma once

#include "order/OrderEditor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vorlan {

// The order lines a catalogue change reaches: the lines of a product, or the lines on which a
// value of an extra condition is chosen (its variables are what changes).
struct PreviewScope
{
    qint64 productId = 0;
    qint64 conditionValueId = 0;

    static PreviewScope product(qint64 id) { return {id, 0}; }
    static PreviewScope conditionValue(qint64 id) { return {0, id}; }
    bool valid() const { return productId > 0 || conditionValueId > 0; }
};

// One material of a line, its rows of one kind and goods item taken together, before and
// after the recalculation.
struct MaterialChange
{
    enum Kind { Unchanged, Added, Removed, Changed };
    Kind kind = Unchanged;
    qint64 goodsId = 0;
    QString name;
    QString unit;
    int typeCalc = 0; // 0 calculated, 1 from the scheme, 2 added by hand
    double kolvoBefore = 0, kolvoAfter = 0;
    double priceBefore = 0, priceAfter = 0;
    double summaBefore = 0, summaAfter = 0;
};

// One line of the order the change reaches.
struct LinePreview
{
    enum Status {
        Recalculated, // worked out anew
        Manual, // a line changed by hand: "Пересчитать все изделия" leaves it
        CalculationOff, // the order's calculation is switched off
        NoComposition,  // the product has no composition: its calculated rows would go
        Failed,         // a value the calculation cannot take: the line keeps what it holds
    };
    qint64 lineId = 0;
    QString name;
    double width = 0, height = 0, quantity = 0;
    Status status = Recalculated;
    QString note; // why it is not recalculated, the calculation's message
    double priceBefore = 0, priceAfter = 0;
    double sumBefore = 0, sumAfter = 0;
    double materialsBefore = 0, materialsAfter = 0; // the sums of its material rows
    QList<MaterialChange> materials;                // every material, changed or not

    int materialsChanged(MaterialChange::Kind kind) const;
    bool changed() const;
};

// One open order with lines the change reaches.
struct OrderPreview
{
    qint64 orderId = 0;
    qint64 numDoc = 0;
    QDateTime date;
    int state = 0; // 0 "Проект", 1 "В работе"
    QString kontra;
    QString blocked; // why it cannot be recalculated now (open elsewhere), empty when it can
    bool calculationOff = false;
    double totalBefore = 0, totalAfter = 0; // the order total after discount
    QList<LinePreview> lines;               // the lines the change reaches, by ID
    int otherLinesChanged = 0; // further lines of the order that the recalculation changes

    bool changed() const;
    bool canApply() const { return blocked.isEmpty() && !calculationOff; }
};

struct ChangePreview
{
    PreviewScope scope;
    QString scopeName;  // the product's name, or the condition's and the value's
    bool found = false; // the product (the condition value) exists
    bool cancelled = false;
    QList<OrderPreview> orders;

    // Some order would change if it were recalculated now.
    bool affected() const;
    // Orders that change and can be recalculated now: the ones offered for recalculation.
    QList<qint64> proposedOrders() const;
};

// What recalculating one order came to.
struct OrderApplyResult
{
    enum Status { Recalculated, Skipped, Failed };
    qint64 orderId = 0;
    qint64 numDoc = 0;
    Status status = Skipped;
    QString note;         // why it was skipped or failed
    QStringList messages; // what the calculation said (a line it could not take)
    double totalBefore = 0, totalAfter = 0;
    // The order's unposted sale document after the recalculation.
    enum Sale { SaleNone, SaleCurrent, SaleOutOfDate, SaleRefreshed, SaleNotRefreshed };
    Sale sale = SaleNone;
    QString saleNote; // why it was not refreshed
};

struct ApplyReport
{
    QList<OrderApplyResult> orders;
    bool cancelled = false;
    int count(OrderApplyResult::Status status) const;
    bool allRecalculated() const { return count(OrderApplyResult::Recalculated) == orders.size(); }
    // The orders whose sale document the recalculation left out of date.
    QList<qint64> saleOutOfDate() const;
    QString text() const; // one line per order, for a message box or the command line
};

// What the user chose after seeing the preview of a pending change.
struct ChangeDecision
{
    bool save = false;
    QList<qint64> recalculate; // orders to recalculate once the change is saved
};

// How open orders would come out if they were recalculated now, after a change of the
// catalogue: each order is worked out by the order's own line calculation, as "Пересчитать все
// изделия" does, inside a transaction that is rolled back, so that nothing is ever written.
// Run inside a transaction that holds a change not yet saved, it shows that change's effect.
// From the preview the chosen orders are recalculated for real, each as the order window
// would, under the order's lock.
class ProductChangePreview
{
public:
    ProductChangePreview(DataServices &services, OrderSettings settings);

    // Progress over the orders: called with the orders done and their number; returning false
    // stops the run (a preview is then marked cancelled, a recalculation stops before the next
    // order).
    void setProgressHandler(std::function<bool(int done, int total)> handler)
    {
        m_progress = std::move(handler);
    }

    // The open orders ("Проект" or "В работе", their sale document not posted) with lines in
    // the scope, oldest first.
    QList<qint64> openOrders(const PreviewScope &scope);
    ChangePreview compute(const PreviewScope &scope);

    // Recalculates the orders given, each in a transaction of its own and under its lock, as
    // "Пересчитать все изделия" of its window: an order no longer open or outside the scope, open
    // in another window or with its calculation switched off is skipped and said so. The order
    // total the recalculation gives is stored with it.
    ApplyReport apply(const PreviewScope &scope, const QList<qint64> &orders);
    // With it, apply also rewrites a sale document the recalculation left out of date.
    void setRefreshSaleDocuments(bool refresh) { m_refreshSale = refresh; }
    // Rewrites the sale documents of those orders as "Расход" of their windows does, each in a
    // transaction of its own under the order's lock; what became of each goes into the report.
    void refreshSaleDocuments(ApplyReport *report);

    // A pending change: `write` runs inside a transaction that is rolled back and the preview
    // is computed meanwhile. When no open order would change, `write` runs at once; otherwise
    // `decide` is shown the preview and chooses. Once written, the orders chosen are
    // recalculated (`applied`). Returns whether the change was written; false also when
    // `write` refused it (it says why itself).
    bool saveWithPreview(const PreviewScope &scope, const std::function<bool()> &write,
                         const std::function<ChangeDecision(const ChangePreview &)> &decide,
                         ApplyReport *applied = nullptr);

    // The product's name, or the condition's and the value's; found false when it is gone.
    QString scopeName(const PreviewScope &scope, bool *found);

private:
    OrderPreview previewOrder(qint64 orderId, const PreviewScope &scope);
    OrderApplyResult applyOrder(qint64 orderId, const QList<qint64> &open);

    DataServices &m_services;
    Connection &m_db;
    OrderSettings m_settings;
    std::function<bool(int, int)> m_progress;
    bool m_refreshSale = false;
};

// What becomes of a line: "пересчитывается", "изменена вручную" ...
QString lineStatusText(LinePreview::Status status);
// The line's materials in a few words: "изменено 2, добавлено 1" or "без изменений".
QString materialsSummary(const LinePreview &line);
// A difference with its sign, two decimals: "+12.50", "-3.00", "0.00".
QString signedTotal(double difference);

} // namespace vorlan
