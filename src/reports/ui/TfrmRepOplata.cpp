/*
 * Builds the payment report dialog from PaymentReport::defaults and keeps the counterparty and
 * project filters as members; their edits only display the filter text. The pick and clear buttons
 * update a filter and redisplay it. "Сформировать" reads options() from the controls at that
 * moment, builds the report through PaymentReport::build and passes the data to viewer, leaving
 * the dialog open.
 */
#include "reports/ui/TfrmRepOplata.h"

#include "report_engine/ui/ReportDialogKit.h"

#include "context/ModuleContext.h"
#include "platform/ui/WindowKit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace vorlan {

using namespace ui;

TfrmRepOplata::TfrmRepOplata(ModuleContext &context, QWidget *parent)
    : QDialog(parent)
    , viewer(previewViewer(this, context.gHostDir))
    , m_context(context)
{
    setObjectName(QStringLiteral("TfrmRepOplata"));
    const PaymentReport::Options defaults = PaymentReport::defaults(QDate::currentDate());
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Row 0 holds the two period pickers; rows 1 to 3 hold the type and the two filters.
    std::tie(DT_Beg, DT_End) = reportkit::addPeriodRow(grid, 0, defaults.from, defaults.to);
    grid->addWidget(new QLabel(QStringLiteral("Тип:")), 1, 0);
    cbTypeRep = named(new QComboBox, "cbTypeRep");
    cbTypeRep->addItems(PaymentReport::typeNames());
    // The combo's index is the Type value, since typeNames lists the items by type; options()
    // reads it back the same way.
    cbTypeRep->setCurrentIndex(defaults.type);
    grid->addWidget(cbTypeRep, 1, 1, 1, 3);
    const reportkit::FilterRow ka = reportkit::addCounterpartyRow(grid, 2);
    // Comma expressions: three assignments in one statement.
    leKA = ka.edit, btnSelTMC = ka.pick, btnDelTMC = ka.clear;
    const reportkit::FilterRow pr = reportkit::addProjectRow(grid, 3);
    leProect = pr.edit, btnAddProect = pr.pick, btnDelProect = pr.clear;
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    btnMakeRep = named(new QPushButton(QStringLiteral("Сформировать")), "btnMakeRep");
    btnClose = named(new QPushButton(QStringLiteral("Закрыть")), "btnClose");
    buttons->addStretch();
    buttons->addWidget(btnMakeRep);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSelTMC, &QToolButton::clicked, this, [this] {
        guarded(*m_context.prompter, [this] {
            // The current id is passed to the picker; a cancel leaves the filter and its edit as
            // they were.
            if (auto row = reportkit::pickCounterparty(*m_context.prompter, m_counterparty.id)) {
                m_counterparty.pick(row->id, row->name);
                showFilter(leKA, m_counterparty);
            }
        });
    });
    connect(btnDelTMC, &QToolButton::clicked, this, [this] {
        m_counterparty.clear();
        showFilter(leKA, m_counterparty);
    });
    connect(btnAddProect, &QToolButton::clicked, this, [this] {
        guarded(*m_context.prompter, [this] {
            if (auto row = reportkit::pickProject(*m_context.prompter, m_project.id)) {
                m_project.pick(row->id, row->name);
                showFilter(leProect, m_project);
            }
        });
    });
    connect(btnDelProect, &QToolButton::clicked, this, [this] {
        m_project.clear();
        showFilter(leProect, m_project);
    });
    connect(btnMakeRep, &QPushButton::clicked, this, &TfrmRepOplata::btnMakeRepClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    btnMakeRep->setDefault(true);
    placeDialog(this, QStringLiteral("Отчет по оплате"));
}

PaymentReport::Options TfrmRepOplata::options() const
{
    PaymentReport::Options o;
    // Only the pickers' days count; startOf and endOf supply the times.
    o.from = ReportPeriod::startOf(DT_Beg->date());
    o.to = ReportPeriod::endOf(DT_End->date());
    o.type = cbTypeRep->currentIndex();
    o.counterparty = m_counterparty;
    o.project = m_project;
    return o;
}

void TfrmRepOplata::btnMakeRepClick()
{
    guarded(*m_context.prompter, [this] {
        const ReportData data
            = PaymentReport::build(ReportContext::fromModule(m_context), options());
        // The data goes to viewer, which callers may replace, under the dialog's title.
        viewer(data, windowTitle());
    });
}

void TfrmRepOplata::showFilter(QLineEdit *edit, const ReportFilter &filter)
{
    edit->setText(filter.text);
}

} // namespace vorlan
