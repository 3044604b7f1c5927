#pragma once

#include "report_engine/ReportContext.h"

namespace vorlan {

// The production report ("Производственный отчет"): the orders of a period with their amounts,
// payments and debts ("SalePR_F2"), grouped by project ("SalePR_F4"), or with the markup on the
// cost of the goods their sale documents moved ("SalePR_F3", for users with full rights), from
// the project file "DizudRep.rav".
//
// Data sets:
// - F2: RvDS_PO = DateDoc, numdoc, NameKA, summadoc, SumOplata, Dolg;
// - F4: RvDS_PO = id_proect, DateDoc, numdoc, NameKA, summadoc, SumOplata, Dolg, linked under
//   RvDS_MF = ID, name (the projects that have orders in the report, then kNoProject with ID 0
//   when some order has no project or its project was deleted; such orders get id_proect 0)
//   by id_proect = ID;
// - F3: RvDS_PO = DateDoc, numdoc, NameKA, SummaTov, summadoc, SumNacenka, and the chart
//   "markup" (the markup per order).
// Dates are QDate values, amounts doubles rounded to hundredths; the debt and the markup are
// the differences of the printed amounts, in kopecks.
class ProductionReport
{
public:
    struct Options
    {
        QDateTime from;           // DT_Beg, 00:00:00
        QDateTime to;             // DT_End, 23:59:59
        bool docRealDate = false; // DOCRealDate: dated by the sale document
        bool byProjects = false;  // cbListProect "Разобрать по проектам"
        bool profit = false;      // cbPrib "Прибыль"
        bool postedOnly = false; // cbProvDOC "Только проведенные  документы"
        ReportFilter counterparty; // leKA
        ReportFilter project;      // leProect
    };

    // The dialog on show: the first day of the month of `today` up to `today`, no box ticked,
    // every counterparty and project.
    static Options defaults(const QDate &today);

    // "Прибыль" is offered to users of level 0 and 1 only; above that the box is hidden and off.
    static bool profitAllowed(qint32 userLevel);
    static const QString kProfitRefused; // why build() refuses the profit
    static const QString kNoProject; // "(без объекта)", the group of orders without one

    // The report the options select: "SalePR_F3" with the profit, "SalePR_F4" by projects,
    // "SalePR_F2" otherwise.
    static QString reportName(const Options &options);

    // "Сформировать": the report's data read from the database. The period covers its days
    // whole. Throws ReportRefused for the profit when the user's level hides it.
    static ReportData build(const ReportContext &context, const Options &options);

    // The statement of the main data set "RvDS_PO" for these options, and of the projects list
    // "RvDS_MF" of the variant by projects. The period is bound as :pDT_Beg and :pDT_End (see
    // periodParams), the posted state of the variant posted only as :pProved (true).
    static QString ordersSql(const SqlDialect &dialect, const Options &options);
    static QString projectsSql(const Options &options);
};

// The option boxes of the production report dialog and the rules between them. Each click
// handler applies the box's rule for its new state; a box a rule changes runs its own rule in
// turn, as a click on it would. A box that is disabled (or hidden) ignores clicks. The dialog
// shows checked() and the enabled flags after every call.
class ProductionOptionRules
{
public:
    explicit ProductionOptionRules(qint32 userLevel,
                                   ProductionReport::Options options = ProductionReport::Options());

    const ProductionReport::Options &options() const { return m_options; }
    ProductionReport::Options &options() { return m_options; } // the period and the texts

    bool profitVisible() const { return m_profitVisible; }
    bool byProjectsEnabled() const { return m_byProjectsEnabled; }
    bool postedOnlyEnabled() const { return m_postedOnlyEnabled; }

    // The clicks; false when the box is disabled or hidden and nothing changed.
    bool cbPribClick(bool checked);
    bool DOCRealDateClick(bool checked);
    bool cbListProectClick(bool checked);
    bool cbProvDOCClick(bool checked);

    // The project picked (unchecks and disables "Разобрать по проектам") or cleared with "X"
    // (enabled again unless "Прибыль" is ticked). The counterparty has no rules.
    void pickProject(qint64 id, const QString &name);
    void clearProject();
    void pickCounterparty(qint64 id, const QString &name) { m_options.counterparty.pick(id, name); }
    void clearCounterparty() { m_options.counterparty.clear(); }

private:
    enum Box { Prib, RealDate, ListProect, ProvDoc };
    void set(Box box, bool checked); // a change made by a rule, which runs that box's rule
    void rule(Box box);
    bool &value(Box box);

    ProductionReport::Options m_options;
    bool m_profitVisible = true;
    bool m_byProjectsEnabled = true;
    bool m_postedOnlyEnabled = true;
};

} // namespace vorlan
