#pragma once

#include "report_engine/ui/ReportViewer.h"
#include "reports/PaymentReport.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vorlan {

struct ModuleContext;

// "Отчет по оплате": the period, the layout and the filters of the payment report; "Сформировать"
// builds it and shows it, and the dialog stays open for another run.
class TfrmRepOplata : public QDialog
{
    Q_OBJECT
public:
    TfrmRepOplata(ModuleContext &context, QWidget *parent = nullptr);

    // The options as the controls hold them.
    PaymentReport::Options options() const;
    void btnMakeRepClick();

    // Where a built report goes; the print preview unless a test replaces it.
    ReportViewer viewer;

    QDateEdit *DT_Beg = nullptr, *DT_End = nullptr;
    QComboBox *cbTypeRep = nullptr;
    QLineEdit *leKA = nullptr, *leProect = nullptr;
    QToolButton *btnSelTMC = nullptr, *btnDelTMC = nullptr;
    QToolButton *btnAddProect = nullptr, *btnDelProect = nullptr;
    QPushButton *btnMakeRep = nullptr, *btnClose = nullptr;

private:
    void showFilter(QLineEdit *edit, const ReportFilter &filter);

    ModuleContext &m_context;
    ReportFilter m_counterparty, m_project;
};

} // namespace vorlan
