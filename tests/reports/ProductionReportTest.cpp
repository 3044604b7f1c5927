/*
 * Tests ProductionReport. ProductionOptionRules is driven by sequences of clicks and checked on
 * which of its four boxes are ticked and enabled, and on which user levels may see profit. Against
 * a fixture of March and April orders, build is checked for the plain list with debts, for
 * posted-only lists dated by the order or by its sale document, for profit computed from
 * sale-document movements, for grouping by projects with a group for orders without one, and for
 * printed totals that add up.
 */
#include "PrintedReport.h"
#include "ReportFixture.h"

#include "reports/ProductionReport.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// The boxes as the dialog shows them: the ticked ones of "Прибыль", DOCRealDate, "Разобрать по
// проектам" and "Только проведенные" as P, R, L, V ('.' when not ticked), then after '/' the
// enabled ones of L and V.
QString shown(const ProductionOptionRules &rules)
{
    const ProductionReport::Options &o = rules.options();
    QString s;
    s += o.profit ? 'P' : '.';
    s += o.docRealDate ? 'R' : '.';
    s += o.byProjects ? 'L' : '.';
    s += o.postedOnly ? 'V' : '.';
    s += '/';
    s += rules.byProjectsEnabled() ? 'L' : '.';
    s += rules.postedOnlyEnabled() ? 'V' : '.';
    return s;
}

// Clicks: "P+" ticks "Прибыль", "R-" unchecks DOCRealDate, ...; "pick" and "clear" the project.
// A click on a disabled box is refused and leaves everything as it was.
bool click(ProductionOptionRules &rules, const QString &step)
{
    // pick uses project id 7, named Офис.
    if (step == QLatin1String("pick")) {
        rules.pickProject(7, QStringLiteral("Офис"));
        return true;
    }
    if (step == QLatin1String("clear")) {
        rules.clearProject();
        return true;
    }
    // Any step not ending in '+' unticks its box.
    const bool on = step.endsWith('+');
    switch (step.at(0).toLatin1()) {
    case 'P':
        return rules.cbPribClick(on);
    case 'R':
        return rules.DOCRealDateClick(on);
    case 'L':
        return rules.cbListProectClick(on);
    // Every other letter, V included, goes to the posted-only box.
    default:
        return rules.cbProvDOCClick(on);
    }
}

TEST(ProductionOptionRules, EachClickFollowsItsRuleAndTheRulesOfTheBoxesItChanges)
{
    struct Case
    {
        const char *steps;
        const char *expected;
    };
    // "P+" reads as follows: ticking profit ticks posted-only and disables both the projects box
    // and the posted-only box.
    const Case cases[] = {
        {"", "..../LV"},
        {"P+", "P..V/.."},
        {"L+ P+", "P..V/.."},    // profit unchecks the projects box
        {"P+ P-", "...V/LV"},    // posted stays ticked, both enabled again
        {"R+ P+ P-", ".R.V/L."}, // posted stays locked while DOCRealDate is ticked
        {"R+", ".R.V/L."},       // posted forced on and locked
        {"L+ R+", ".R.V/L."},    // DOCRealDate unchecks the projects box
        {"R+ R-", "...V/LV"},
        {"P+ R+ R-", "P..V/.."}, // ... unless profit is ticked
        {"R+ L+", "..L./LV"},    // DOCRealDate unchecked in turn unlocks posted
        {"V+ L+", "..L./LV"},
        {"L+ V+", "...V/LV"},
        {"L+ pick", "..../.V"}, // a project unchecks and disables the projects box
        {"pick clear", "..../LV"},
        {"P+ pick clear", "P..V/.."}, // cleared, but profit keeps it disabled
        {"pick P+ P-", "...V/.V"},    // unchecking profit leaves it off with a project
        {"pick P+ P- clear L+", "..L./LV"},
    };
    for (const Case &c : cases) {
        // Level 1 sees the profit box, and each case starts from fresh rules.
        ProductionOptionRules rules(1);
        const QStringList steps
            = QString::fromLatin1(c.steps).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Every click in these cases falls on an enabled box and must be accepted.
        for (const QString &step : steps)
            EXPECT_TRUE(click(rules, step)) << c.steps << ": " << step.toStdString();
        EXPECT_EQ(shown(rules), QString::fromLatin1(c.expected)) << c.steps;
    }
}

TEST(ProductionOptionRules, DisabledAndHiddenBoxesRefuseClicks)
{
    // At level 0 the profit click is accepted.
    ProductionOptionRules rules(0);
    ASSERT_TRUE(rules.cbPribClick(true));
    // Profit has disabled both boxes, so both clicks are refused and nothing changes.
    EXPECT_FALSE(rules.cbProvDOCClick(false));
    EXPECT_FALSE(rules.cbListProectClick(true));
    EXPECT_EQ(shown(rules), QStringLiteral("P..V/.."));

    // Above level 1 "Прибыль" is hidden and off, whatever the options came with.
    ProductionReport::Options o;
    o.profit = true;
    // Options passed in with profit set lose it at level 2.
    ProductionOptionRules level2(2, o);
    EXPECT_FALSE(level2.profitVisible());
    EXPECT_FALSE(level2.options().profit);
    EXPECT_FALSE(level2.cbPribClick(true));
    EXPECT_EQ(shown(level2), QStringLiteral("..../LV"));
    // profitAllowed agrees with the rules: yes at level 1, no at level 2.
    EXPECT_TRUE(ProductionReport::profitAllowed(1));
    EXPECT_FALSE(ProductionReport::profitAllowed(2));
}

class ProductionReportTest : public ReportFixture
{
protected:
    // Orders of March and April of two customers on two projects: one posted in March, one
    // posted in April, one whose sale document is not posted and moved nothing, one without a
    // sale document.
    void SetUp() override
    {
        ReportFixture::SetUp();
        if (IsSkipped())
            return;
        m_other = named("tKontra", QStringLiteral("ИП Васильев"));
        m_dacha = named("tProect", QStringLiteral("Дача"));
        // saleDocument's bool says whether the document is posted.
        const qint64 marchSale = saleDocument(QDate(2026, 3, 12), true);
        // This document moves 600 + 150.25 = 750.25; the movement of kind 2 is not counted.
        movement(marchSale, QDate(2026, 3, 12), -600);
        movement(marchSale, QDate(2026, 3, 12), -150.25);
        movement(marchSale, QDate(2026, 3, 12), 99, 2); // another document kind's movement
        // Order 21 has a total of 1000, 400 paid and 600 owed.
        order({.numdoc = 21,
               .dt = march(10),
               .summadoc = 1000,
               .sumOplata = 400,
               .docReal = marchSale});
        const qint64 aprilSale = saleDocument(QDate(2026, 4, 2), true);
        movement(aprilSale, QDate(2026, 4, 2), -1200);
        order({.numdoc = 22,
               .dt = march(25),
               .summadoc = 2000,
               .sumOplata = 2000,
               .docReal = aprilSale});
        // Its sale document is not posted and moves nothing.
        order({.numdoc = 23,
               .dt = march(15),
               .proect = m_dacha,
               .summadoc = 500.5,
               .docReal = saleDocument(QDate(2026, 3, 15), false)});
        // This order is dated April, so it is outside March's period.
        order({.numdoc = 24, .dt = QDateTime(QDate(2026, 4, 5), QTime(9, 0)), .summadoc = 100});
        // This is the last second of March, still inside the month; its debt, 300.1 - 0.1, is
        // shown as 300.
        order({.numdoc = 25,
               .dt = QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)),
               .kontra = m_other,
               .summadoc = 300.1,
               .sumOplata = 0.1});
    }

    static QDateTime march(int day) { return QDateTime(QDate(2026, 3, day), QTime(11, 0)); }

    // For month 3 this is 1 March to 1 April minus one day, which is 31 March.
    ProductionReport::Options period(int month)
    {
        ProductionReport::Options o;
        o.from = ReportPeriod::startOf(QDate(2026, month, 1));
        o.to = ReportPeriod::endOf(QDate(2026, month, 1).addMonths(1).addDays(-1));
        return o;
    }

    qint64 m_other = 0, m_dacha = 0;
};

TEST_P(ProductionReportTest, AllOrdersOfThePeriodWithTheirDebts)
{
    const ReportData data = ProductionReport::build(context(), period(3));
    EXPECT_EQ(data.reportName, QStringLiteral("SalePR_F2"));
    // Rows follow the order date: 21 (10th), 23 (15th), 22 (25th), 25 (31st); 24, dated April, is
    // left out.
    EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), QStringList({"21", "23", "22", "25"}));
    EXPECT_EQ(column(data, "RvDS_PO", "DateDoc").value(3), QStringLiteral("2026-03-31"));
    EXPECT_EQ(column(data, "RvDS_PO", "NameKA").value(3), QStringLiteral("ИП Васильев"));
    // An order without payments shows 0.
    EXPECT_EQ(column(data, "RvDS_PO", "SumOplata"), QStringList({"400", "0", "2000", "0.1"}));
    EXPECT_EQ(column(data, "RvDS_PO", "Dolg"), QStringList({"600", "500.5", "0", "300"}))
        << "the debt rounded as the order total is";
    // The plain list has no master set, so it has no links.
    EXPECT_TRUE(data.links.isEmpty());

    const QMap<QString, QString> expected{
        {"NameOrg", "ООО Жалюзи"},    {"AdresOrg", "г. Тверь, ул. Мира, 1"},
        {"DateReport", "20.04.2026"}, {"PerReport", "Период:  01.03.2026 - 31.03.2026"},
        {"KAFiltr", "По всем"},       {"NameUser", "Кассир Анна"},
        {"ProectFiltr", "По всем"},   {"ValRub", "руб."},
        {"ValKop", "коп."},           {"NameRep", "ОТЧЕТ ПРОИЗВОДСТВА"},
    };
    // Unlike the payment report's parameters, these also include AdresOrg, ValKop and NameRep.
    EXPECT_EQ(data.params, expected);
}

TEST_P(ProductionReportTest, PostedOnlyIsDatedByTheOrderOrByItsSaleDocument)
{
    struct Case
    {
        int month;
        bool saleDates;
        QStringList numbers;
    };
    const Case cases[] = {
        {3, false, {"21", "22"}}, // 23's sale document is not posted, 25 has none
        {3, true, {"21"}},        // 22's sale document is of April
        {4, true, {"22"}},
        {4, false, {}},
    };
    for (const Case &c : cases) {
        ProductionReport::Options o = period(c.month);
        o.postedOnly = true;
        o.docRealDate = c.saleDates;
        const ReportData data = ProductionReport::build(context(), o);
        EXPECT_EQ(data.reportName, QStringLiteral("SalePR_F2"));
        EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), c.numbers) << c.month << c.saleDates;
        // PerReport gains the sale-document suffix exactly when docRealDate is set.
        EXPECT_EQ(data.params.value("PerReport").endsWith(" (по докум. реализации)"), c.saleDates);
    }

    // A project and a customer narrow it down.
    ProductionReport::Options o = period(3);
    o.project.pick(m_dacha, QStringLiteral("Дача"));
    EXPECT_TRUE(column(ProductionReport::build(context(), o), "RvDS_PO", "numdoc")
                == QStringList({"23"}));
    // Order 23's sale document is not posted, so posted-only leaves Дача with no rows.
    o.postedOnly = true;
    EXPECT_TRUE(ProductionReport::build(context(), o).dataSets.value("RvDS_PO").rows.isEmpty());
    o = period(3);
    o.counterparty.pick(m_other, QStringLiteral("ИП Васильев"));
    const ReportData data = ProductionReport::build(context(), o);
    // Order 25 is the only order of ИП Васильев.
    EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), QStringList({"25"}));
    EXPECT_EQ(data.params.value("KAFiltr"), QStringLiteral("ИП Васильев"));
}

TEST_P(ProductionReportTest, ProfitIsTheMarkupOnWhatTheSaleDocumentMoved)
{
    ProductionReport::Options o = period(3);
    o.profit = true;
    // context(1) stands for a level 1 user, who is allowed the profit.
    ReportData data = ProductionReport::build(context(1), o);
    EXPECT_EQ(data.reportName, QStringLiteral("SalePR_F3"));
    EXPECT_EQ(data.params.value("NameRep"), QStringLiteral("ОТЧЕТ ПРОИЗВОДСТВА (НАЦЕНКА)"));
    // 23's sale document moved nothing, 25 has none.
    EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), QStringList({"21", "22"}));
    // Order 21 moved 600 + 150.25 = 750.25, and order 22 moved 1200.
    EXPECT_EQ(column(data, "RvDS_PO", "SummaTov"), QStringList({"750.25", "1200"}));
    EXPECT_EQ(column(data, "RvDS_PO", "summadoc"), QStringList({"1000", "2000"}));
    // The markup is the total minus what was moved: 1000 - 750.25 = 249.75 and 2000 - 1200 = 800.
    EXPECT_EQ(column(data, "RvDS_PO", "SumNacenka"), QStringList({"249.75", "800"}));
    ASSERT_EQ(data.charts.size(), 1);
    EXPECT_EQ(data.charts[0].name, QStringLiteral("markup"));
    // Chart labels are the order numbers after "№ ".
    EXPECT_EQ(data.charts[0].labels, QStringList({"№ 21", "№ 22"}));
    EXPECT_EQ(data.charts[0].values, QList<double>({249.75, 800}));

    // Dated by the movements: 22 belongs to April; the rows keep the order's date.
    o = period(4);
    o.profit = true;
    o.docRealDate = true;
    // A level 0 user gets the profit as well.
    data = ProductionReport::build(context(0), o);
    EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), QStringList({"22"}));
    EXPECT_EQ(column(data, "RvDS_PO", "DateDoc"), QStringList({"2026-03-25"}));

    try {
        ProductionReport::build(context(2), o);
        // At level 2 the build must throw ReportRefused with kProfitRefused instead of returning a
        // report.
        FAIL() << "a level 2 user got the profit";
    } catch (const ReportRefused &e) {
        EXPECT_EQ(e.message(), ProductionReport::kProfitRefused);
    }
}

TEST_P(ProductionReportTest, ByProjectsGroupsTheOrdersUnderTheirProjects)
{
    ProductionReport::Options o = period(3);
    o.byProjects = true;
    ReportData data = ProductionReport::build(context(), o);
    EXPECT_EQ(data.reportName, QStringLiteral("SalePR_F4"));
    // There is one group per project used by the period's orders, with Дача before Офис.
    EXPECT_EQ(column(data, "RvDS_MF", "name"), QStringList({"Дача", "Офис"}));
    EXPECT_EQ(column(data, "RvDS_MF", "ID"),
              QStringList({QString::number(m_dacha), QString::number(m_proect)}));
    // Detail rows stay in order-date order rather than being grouped.
    EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), QStringList({"21", "23", "22", "25"}));
    EXPECT_EQ(column(data, "RvDS_PO", "id_proect"),
              QStringList({QString::number(m_proect), QString::number(m_dacha),
                           QString::number(m_proect), QString::number(m_proect)}));
    ASSERT_EQ(data.links.size(), 1);
    EXPECT_EQ(data.links[0].master, QStringLiteral("RvDS_MF"));
    EXPECT_EQ(data.links[0].masterField, QStringLiteral("ID"));
    EXPECT_EQ(data.links[0].detailField, QStringLiteral("id_proect"));

    // One customer: only the projects of that customer's orders head a group.
    o.counterparty.pick(m_other, QStringLiteral("ИП Васильев"));
    // Order 25 is on Офис, so Дача heads no group.
    data = ProductionReport::build(context(), o);
    EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), QStringList({"25"}));
    EXPECT_EQ(column(data, "RvDS_MF", "name"), QStringList({"Офис"}));
}

// Two more orders of March: one without a project, one whose project was deleted; amounts that
// are not exact in binary.
class ProjectlessOrdersTest : public ProductionReportTest
{
protected:
    void SetUp() override
    {
        ProductionReportTest::SetUp();
        if (IsSkipped())
            return;
        const qint64 sale = saleDocument(QDate(2026, 3, 12), true);
        // The movements are 0.1 + 0.2 + 100.1, amounts that are not exact in binary.
        movement(sale, QDate(2026, 3, 12), -0.1);
        movement(sale, QDate(2026, 3, 12), -0.2);
        movement(sale, QDate(2026, 3, 12), -100.1);
        // Order 26 owes 700.2 - 100.1 = 600.1.
        order({.numdoc = 26,
               .dt = march(12),
               .proect = 0,
               .summadoc = 700.2,
               .sumOplata = 100.1,
               .docReal = sale});
        const qint64 closed = named("tProect", QStringLiteral("Закрытый"));
        order({.numdoc = 27, .dt = march(20), .proect = closed, .summadoc = 100.1});
        // The project is deleted after order 27 refers to it.
        db().execute(QStringLiteral("DELETE FROM tProect WHERE ID=") + QString::number(closed)
                     + QStringLiteral(";"));
    }
};

TEST_P(ProjectlessOrdersTest, ByProjectsTheyFormTheLastGroup)
{
    ProductionReport::Options o = period(3);
    o.byProjects = true;
    const ReportData data = ProductionReport::build(context(), o);
    // Orders with no project and orders whose project was deleted share the kNoProject group,
    // which comes last and has ID 0.
    EXPECT_EQ(column(data, "RvDS_MF", "name"),
              QStringList({"Дача", "Офис", ProductionReport::kNoProject}));
    EXPECT_EQ(column(data, "RvDS_MF", "ID").value(2), QStringLiteral("0"));
    // Rows stay in date order: 26 of the 12th and 27 of the 20th sit among the others.
    EXPECT_EQ(column(data, "RvDS_PO", "numdoc"), QStringList({"21", "26", "23", "27", "22", "25"}));
    EXPECT_EQ(column(data, "RvDS_PO", "id_proect").value(1), QStringLiteral("0"));
    EXPECT_EQ(column(data, "RvDS_PO", "id_proect").value(3), QStringLiteral("0"));
    // 700.2 - 100.1 is shown as 600.1.
    EXPECT_EQ(column(data, "RvDS_PO", "Dolg").value(1), QStringLiteral("600.1"));

    // Without such orders there is no such group.
    o.counterparty.pick(m_other, QStringLiteral("ИП Васильев"));
    // Order 25 has a project, so no kNoProject group appears.
    EXPECT_EQ(column(ProductionReport::build(context(), o), "RvDS_MF", "name"),
              QStringList({"Офис"}));
}

TEST_P(ProjectlessOrdersTest, PrintedTotalsAreTheSumsOfThePrintedLines)
{
    SKIP_WITHOUT_PDF_TOOLS();
    // In the plain layout, a detail line starts with the order number, then its date.
    const QRegularExpression numbered(
        QStringLiteral("^\\s*\\d+\\s{2,}\\d\\d\\.\\d\\d\\.\\d{4}\\s"));
    // In the by-projects layout, a detail line starts with the date.
    const QRegularExpression dated(QStringLiteral("^\\s*\\d\\d\\.\\d\\d\\.\\d{4}\\s"));
    // An empty negative lookahead never matches, so no line is taken as a subtotal.
    const QRegularExpression none(QStringLiteral("(?!)")); // no subtotals
    struct Case
    {
        const char *name;
        bool profit, postedOnly, byProjects;
        int lines, groups;
    };
    // Posted only leaves 21, 22 and 26, whose sale documents are posted; grouping gives Дача, Офис
    // and the no-project group.
    const Case cases[] = {
        {"plain", false, false, false, 6, 0},
        {"posted only", false, true, false, 3, 0},
        {"profit", true, true, false, 3, 0},
        {"by projects", false, false, true, 6, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProductionReport::Options o = period(3);
        o.profit = c.profit;
        o.postedOnly = c.postedOnly;
        o.byProjects = c.byProjects;
        const QString text = printedText(ProductionReport::build(context(), o));
        // The last three amounts of each line are summed column by column.
        const PrintedTotals t
            = c.byProjects
                  ? checkPrintedTotals(
                      text, dated, QRegularExpression(QStringLiteral("Итого по проекту")),
                      QRegularExpression(QStringLiteral("Итого по всем заказам")), 3)
                  : checkPrintedTotals(text, numbered, none,
                                       QRegularExpression(QStringLiteral("Итого \\(заказов")), 3);
        EXPECT_EQ(t.details, c.lines) << text.toStdString();
        EXPECT_EQ(t.subtotals, c.groups);
        EXPECT_EQ(t.totals, 1);
        EXPECT_TRUE(t.mismatches.isEmpty()) << t.mismatches.join('\n').toStdString();
        if (c.byProjects) {
            // The no-project group is headed by "Проект: " followed by kNoProject.
            EXPECT_TRUE(text.contains(QStringLiteral("Проект: ") + ProductionReport::kNoProject));
        }
    }
}

VORLAN_DB_TEST_SUITE(ProductionReportTest);
VORLAN_DB_TEST_SUITE(ProjectlessOrdersTest);

} // namespace
