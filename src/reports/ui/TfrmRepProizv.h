#pragma once

#include "report_engine/ui/ReportViewer.h"
#include "reports/ProductionReport.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vorlan {

struct ModuleContext;

// "Производственный отчет": the period, the filters and the option boxes of the production
// report, which follow the rules of ProductionOptionRules; "Сформировать" builds the report and
// shows it, and the dialog stays open for another run.
class TfrmRepProizv : public QDialog
{
    Q_OBJECT
public:
    TfrmRepProizv(ModuleContext &context, QWidget *parent = nullptr);

    // The options as the controls hold them.
    ProductionReport::Options options() const;
    void btnMakeRepClick();

    ReportViewer viewer; // the print preview unless a test replaces it

    QDateEdit *DT_Beg = nullptr, *DT_End = nullptr;
    QCheckBox *DOCRealDate = nullptr;
    QLineEdit *leKA = nullptr, *leProect = nullptr;
    QToolButton *btnSelTMC = nullptr, *btnDelTMC = nullptr;
    QToolButton *btnAddProect = nullptr, *btnDelProect = nullptr;
    QCheckBox *cbListProect = nullptr, *cbPrib = nullptr, *cbProvDOC = nullptr;
    QPushButton *btnMakeRep = nullptr, *btnClose = nullptr;

private:
    // The boxes and filters as the rules left them.
    void showRules();

    ModuleContext &m_context;
    ProductionOptionRules m_rules;
};

} // namespace vorlan
