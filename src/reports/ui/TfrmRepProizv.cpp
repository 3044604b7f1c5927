/*
 * Builds the production report dialog around a ProductionOptionRules object seeded with the user's
 * level and the report's defaults; the rules, not the widgets, hold the box states and filters.
 * Every box click and every pick or clear goes to the rules. showRules then copies their checked,
 * visible and enabled states and the filter texts back onto the widgets. The period pickers are
 * read only when the report is made, in options(), which lays their days over the rules' options.
 */
#include "reports/ui/TfrmRepProizv.h"

#include "report_engine/ui/ReportDialogKit.h"

#include "context/ModuleContext.h"
#include "platform/ui/WindowKit.h"

#include <QCheckBox>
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

TfrmRepProizv::TfrmRepProizv(ModuleContext &context, QWidget *parent)
    : QDialog(parent)
    , viewer(previewViewer(this, context.gHostDir))
    , m_context(context)
    , m_rules(context.userLevel(), ProductionReport::defaults(QDate::currentDate()))
{
    setObjectName(QStringLiteral("TfrmRepProizv"));
    const ProductionReport::Options &o = m_rules.options();
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    std::tie(DT_Beg, DT_End) = reportkit::addPeriodRow(grid, 0, o.from, o.to);
    DOCRealDate = named(new QCheckBox(QStringLiteral("Использовать док-ты  \"Реализация ТМЦ\"")),
                        "DOCRealDate");
    grid->addWidget(DOCRealDate, 1, 1, 1, 3);
    const reportkit::FilterRow ka = reportkit::addCounterpartyRow(grid, 2);
    leKA = ka.edit, btnSelTMC = ka.pick, btnDelTMC = ka.clear;
    const reportkit::FilterRow pr = reportkit::addProjectRow(grid, 3);
    leProect = pr.edit, btnAddProect = pr.pick, btnDelProect = pr.clear;
    cbListProect = named(new QCheckBox(QStringLiteral("Разобрать по проектам")), "cbListProect");
    cbPrib = named(new QCheckBox(QStringLiteral("Прибыль")), "cbPrib");
    cbProvDOC = named(new QCheckBox(QStringLiteral("Только проведенные  документы")), "cbProvDOC");
    // The three option boxes take rows 4 to 6, under the filters.
    int row = 4;
    for (QCheckBox *box : {cbListProect, cbPrib, cbProvDOC})
        grid->addWidget(box, row++, 1, 1, 3);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    btnMakeRep = named(new QPushButton(QStringLiteral("Сформировать")), "btnMakeRep");
    btnClose = named(new QPushButton(QStringLiteral("Закрыть")), "btnClose");
    buttons->addStretch();
    buttons->addWidget(btnMakeRep);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each box forwards its click to the rules; what they leave is shown again.
    auto rule = [this](QCheckBox *box, bool (ProductionOptionRules::*click)(bool)) {
        // clicked fires only on user action, not on the setChecked calls in showRules, so
        // redisplaying never feeds back into the rules.
        connect(box, &QCheckBox::clicked, this, [this, click](bool checked) {
            (m_rules.*click)(checked);
            showRules();
        });
    };
    rule(cbPrib, &ProductionOptionRules::cbPribClick);
    rule(DOCRealDate, &ProductionOptionRules::DOCRealDateClick);
    rule(cbListProect, &ProductionOptionRules::cbListProectClick);
    rule(cbProvDOC, &ProductionOptionRules::cbProvDOCClick);

    connect(btnSelTMC, &QToolButton::clicked, this, [this] {
        guarded(*m_context.prompter, [this] {
            const qint64 current = m_rules.options().counterparty.id;
            if (auto row = reportkit::pickCounterparty(*m_context.prompter, current))
                m_rules.pickCounterparty(row->id, row->name);
            // showRules runs even after a cancel, simply redisplaying unchanged state.
            showRules();
        });
    });
    connect(btnDelTMC, &QToolButton::clicked, this, [this] {
        m_rules.clearCounterparty();
        showRules();
    });
    connect(btnAddProect, &QToolButton::clicked, this, [this] {
        guarded(*m_context.prompter, [this] {
            if (auto row
                = reportkit::pickProject(*m_context.prompter, m_rules.options().project.id))
                m_rules.pickProject(row->id, row->name);
            showRules();
        });
    });
    connect(btnDelProect, &QToolButton::clicked, this, [this] {
        m_rules.clearProject();
        showRules();
    });
    connect(btnMakeRep, &QPushButton::clicked, this, &TfrmRepProizv::btnMakeRepClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    btnMakeRep->setDefault(true);
    // First display: applies the constructor's flags, including the hidden profit box for users
    // whose level does not allow it.
    showRules();
    placeDialog(this, QStringLiteral("Производственный отчет"));
}

void TfrmRepProizv::showRules()
{
    const ProductionReport::Options &o = m_rules.options();
    DOCRealDate->setChecked(o.docRealDate);
    cbListProect->setChecked(o.byProjects);
    cbPrib->setChecked(o.profit);
    cbProvDOC->setChecked(o.postedOnly);
    cbPrib->setVisible(m_rules.profitVisible());
    cbListProect->setEnabled(m_rules.byProjectsEnabled());
    cbProvDOC->setEnabled(m_rules.postedOnlyEnabled());
    leKA->setText(o.counterparty.text);
    leProect->setText(o.project.text);
}

ProductionReport::Options TfrmRepProizv::options() const
{
    ProductionReport::Options o = m_rules.options();
    // The rules keep the default period; the pickers' days replace it here.
    o.from = ReportPeriod::startOf(DT_Beg->date());
    o.to = ReportPeriod::endOf(DT_End->date());
    return o;
}

void TfrmRepProizv::btnMakeRepClick()
{
    guarded(*m_context.prompter, [this] {
        const ReportData data
            = ProductionReport::build(ReportContext::fromModule(m_context), options());
        viewer(data, windowTitle());
    });
}

} // namespace vorlan
