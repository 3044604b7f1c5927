#pragma once

#include "order/TicketScans.h"
#include "platform/QueryRowsModel.h"
#include "platform/ui/ModuleWindow.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QTableView;
class QTimer;
class QToolButton;

namespace vorlan {

struct ModuleContext;

// "Цех: этапы заказов", the workshop's own screen: the tickets whose latest scan falls today
// or this week, their count at each stage as a row of big figures, and the list (order,
// customer, product, size, ticket, stage, time, user), read again on a timer and on F5. An MDI
// child of the host, one at a time.
class TfrmWorkshop : public ModuleWindow
{
    Q_OBJECT
public:
    static constexpr int kRefreshSeconds = 30;

    explicit TfrmWorkshop(ModuleContext &context, QWidget *parent = nullptr);
    ~TfrmWorkshop() override;

    static TfrmWorkshop *OpenWorkshop(ModuleContext &context);

    void RefreshWork();
    QSize sizeHint() const override;

    QComboBox *cbPeriod = nullptr; // 0 today, 1 the week
    QToolButton *btnRefresh = nullptr;
    QLabel *lblUpdated = nullptr;
    QTableView *dbGridScan = nullptr;
    QTimer *tmRefresh = nullptr;
    // The figures of the header row, one per stage: the count and the stage's name.
    QList<QLabel *> figures;

private:
    void fillFigures(const QList<StageCount> &counts);

    ModuleContext &m_context;
    TicketScans m_scans;
    QueryRowsModel m_rows;
    QHBoxLayout *m_figureRow = nullptr;
};

} // namespace vorlan
