/*
 * Tests PaymentReport: first the dialog's default options, then both report types against a
 * database fixture. By payment date gives RvDS_OPL, with one row per day and order, under
 * RvDS_MF_OPL day totals; the two are linked by DateOPL, and a chart of the days is added. By
 * orders gives RvDS_MF_OPL order rows over every payment in RvDS_OPL, linked by ID and idDocZakaz.
 * A subclass adds orders without a customer, and the printed tests lay the reports out as a PDF
 * and add up the amounts read back.
 */
#include "PrintedReport.h"
#include "ReportFixture.h"

#include "platform/Money.h"
#include "reports/PaymentReport.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

TEST(PaymentReportOptions, TheDialogStartsOnTheMonthUpToTodayForEveryone)
{
    // 17 March opens the period at 1 March 00:00 and closes it at 17 March 23:59:59.
    const PaymentReport::Options o = PaymentReport::defaults(QDate(2026, 3, 17));
    EXPECT_EQ(o.from, QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)));
    EXPECT_EQ(o.to, QDateTime(QDate(2026, 3, 17), QTime(23, 59, 59)));
    EXPECT_EQ(o.type, PaymentReport::ByPaymentDate);
    EXPECT_EQ(o.counterparty.id, 0);
    EXPECT_EQ(o.counterparty.text, QStringLiteral("По всем"));
    EXPECT_EQ(o.project.text, QStringLiteral("По всем"));
    EXPECT_EQ(PaymentReport::typeNames().value(1), QStringLiteral("Детализация по заказам и КА"));
}

class PaymentReportTest : public ReportFixture
{
protected:
    // March: two orders of the fixture's customer, one of another customer on another
    // project, and payments around the period's edges.
    void SetUp() override
    {
        ReportFixture::SetUp();
        // When the base fixture has skipped the test, nothing is inserted.
        if (IsSkipped())
            return;
        m_other = named("tKontra", QStringLiteral("ИП Васильев"));
        m_otherProject = named("tProect", QStringLiteral("Дача"));
        // Fields not given keep the helper's defaults, which the tests below read back as customer
        // m_kontra and order date 10 March.
        m_first = order({.numdoc = 11, .summadoc = 5000});
        m_second = order({.numdoc = 12, .summadoc = 800});
        m_foreign
            = order({.numdoc = 13, .kontra = m_other, .proect = m_otherProject, .summadoc = 300});
        payment(m_first, at(2, 10), 1000);
        // 0.1 and 0.2 are not exact in binary, yet the report must show their day's row as 0.3.
        payment(m_first, at(5, 9), 0.1);
        payment(m_first, at(5, 17, 45), 0.2); // the same day, later: one row of that day
        payment(m_second, at(5, 12), 800);
        payment(m_foreign, at(31, 0), 300); // the period's last day
        payment(m_first, at(28, 12), 50);   // outside the period below
        // These two fall just outside 1 to 31 March and must be left out.
        payment(m_first, QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 4000);     // the day after
        payment(m_first, QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), 7); // the day before
        // No order 9999 exists, so this payment has no order to join to.
        payment(9999, at(5, 8), 123); // an order that was deleted
    }

    static QDateTime at(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
    }

    PaymentReport::Options march(int type)
    {
        // Taking 31 March as today gives the whole of March: 1 March 00:00 to 31 March 23:59:59.
        PaymentReport::Options o = PaymentReport::defaults(QDate(2026, 3, 31));
        o.type = type;
        return o;
    }

    // Ids of the rows SetUp adds, used for filters and expected values.
    qint64 m_other = 0, m_otherProject = 0, m_first = 0, m_second = 0, m_foreign = 0;
};

TEST_P(PaymentReportTest, ByDateListsEachDayOrderAndCustomerUnderTheDaysTotal)
{
    const ReportData data = PaymentReport::build(context(), march(PaymentReport::ByPaymentDate));
    EXPECT_EQ(data.projectFile, QStringLiteral("DizudRep.rav"));
    EXPECT_EQ(data.reportName, QStringLiteral("Oplata_F6"));

    // The 28th is inside March too; the payment of the deleted order, and those of the day
    // before and after, are not.
    EXPECT_EQ(column(data, "RvDS_OPL", "DateOPL"),
              QStringList({"2026-03-02", "2026-03-05", "2026-03-05", "2026-03-28", "2026-03-31"}));
    // On 5 March, order 11's payments at 9:00 and 17:45 form one row, placed before order 12's
    // row.
    EXPECT_EQ(column(data, "RvDS_OPL", "numdoc"), QStringList({"11", "11", "12", "11", "13"}));
    EXPECT_EQ(column(data, "RvDS_OPL", "NameKA").value(4), QStringLiteral("ИП Васильев"));
    EXPECT_EQ(column(data, "RvDS_OPL", "SummaOPL"),
              QStringList({"1000", "0.3", "800", "50", "300"}))
        << "one row per day and order, the sum rounded as the order total is";

    EXPECT_EQ(column(data, "RvDS_MF_OPL", "DateOPL"),
              QStringList({"2026-03-02", "2026-03-05", "2026-03-28", "2026-03-31"}));
    // 5 March adds up to 0.3 + 800 = 800.3.
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "SummaDay"), QStringList({"1000", "800.3", "50", "300"}));
    ASSERT_EQ(data.links.size(), 1);
    EXPECT_EQ(data.links[0].master, QStringLiteral("RvDS_MF_OPL"));
    EXPECT_EQ(data.links[0].detail, QStringLiteral("RvDS_OPL"));
    EXPECT_EQ(data.links[0].masterField, QStringLiteral("DateOPL"));
    EXPECT_EQ(data.links[0].detailField, QStringLiteral("DateOPL"));

    ASSERT_EQ(data.charts.size(), 1);
    EXPECT_EQ(data.charts[0].name, QStringLiteral("payments"));
    // The labels are the days written as dd.MM.yyyy, and the values are the SummaDay totals.
    EXPECT_EQ(data.charts[0].labels,
              QStringList({"02.03.2026", "05.03.2026", "28.03.2026", "31.03.2026"}));
    EXPECT_EQ(data.charts[0].values, QList<double>({1000, 800.3, 50, 300}));

    // The report date and user name come from the fixture's context(); PerReport has two spaces
    // after the colon.
    const QMap<QString, QString> expected{
        {"NameOrg", "ООО Жалюзи"},
        {"DateReport", "20.04.2026"},
        {"PerReport", "Период:  01.03.2026 - 31.03.2026"},
        {"KAFiltr", "По всем"},
        {"NameUser", "Кассир Анна"},
        {"ProectFiltr", "По всем"},
        {"ValRub", "руб."},
    };
    EXPECT_EQ(data.params, expected);
}

TEST_P(PaymentReportTest, ThePeriodIsWholeDaysWhateverTheTimesGiven)
{
    PaymentReport::Options o = march(PaymentReport::ByPaymentDate);
    // Both ends at 13:00 on 5 March still take in the 9:00 and 17:45 payments: 0.1 + 800 + 0.2 =
    // 800.3.
    o.from = QDateTime(QDate(2026, 3, 5), QTime(13, 0));
    o.to = QDateTime(QDate(2026, 3, 5), QTime(13, 0));
    const ReportData data = PaymentReport::build(context(), o);
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "SummaDay"), QStringList({"800.3"}));

    // A day without payments has no chart to draw.
    o.from = o.to = QDateTime(QDate(2026, 3, 6), QTime(13, 0));
    // No payment falls on 6 March, so no chart is added.
    EXPECT_TRUE(PaymentReport::build(context(), o).charts.isEmpty());
}

TEST_P(PaymentReportTest, ByOrdersSumsWhatEachOrderWasPaidInsideThePeriod)
{
    PaymentReport::Options o = march(PaymentReport::ByOrders);
    // pick sets the filter to an id and the text shown, and KAFiltr then carries that text.
    o.counterparty.pick(m_kontra, QStringLiteral("ООО Ромашка"));
    ReportData data = PaymentReport::build(context(), o);
    EXPECT_EQ(data.reportName, QStringLiteral("Oplata_F7"));
    EXPECT_EQ(data.params.value("KAFiltr"), QStringLiteral("ООО Ромашка"));

    EXPECT_EQ(column(data, "RvDS_MF_OPL", "ID"),
              QStringList({QString::number(m_first), QString::number(m_second)}));
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "numdoc"), QStringList({"11", "12"}));
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "DateZAK"), QStringList({"2026-03-10", "2026-03-10"}));
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "SummaDOC"), QStringList({"5000", "800"}));
    // Order 11 gets 1000 + 0.1 + 0.2 + 50 = 1050.3; its 4000 of 1 April and its 7 of 28 February
    // fall outside.
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "SummaOPL"), QStringList({"1050.3", "800"}))
        << "the payments of the period, not the order's whole paid amount";
    // Payments are not merged per day here, so order 12's 5 March 12:00 payment sits between order
    // 11's 9:00 and 17:45 ones.
    EXPECT_EQ(
        column(data, "RvDS_OPL", "idDocZakaz"),
        QStringList({QString::number(m_first), QString::number(m_first), QString::number(m_second),
                     QString::number(m_first), QString::number(m_first)}))
        << "every payment in the order of its date";
    ASSERT_EQ(data.links.size(), 1);
    EXPECT_EQ(data.links[0].detailField, QStringLiteral("idDocZakaz"));
    EXPECT_EQ(data.links[0].masterField, QStringLiteral("ID"));
    // Of the two types, only the by-date one adds a chart.
    EXPECT_TRUE(data.charts.isEmpty());

    // The project filter alone, then cleared: "По всем" again and every customer.
    o.counterparty.clear();
    o.project.pick(m_otherProject, QStringLiteral("Дача"));
    data = PaymentReport::build(context(), o);
    // Дача is the project of order 13 alone.
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "numdoc"), QStringList({"13"}));
    EXPECT_EQ(column(data, "RvDS_OPL", "SummaOPL"), QStringList({"300"}));
    EXPECT_EQ(data.params.value("KAFiltr"), QStringLiteral("По всем"));
    EXPECT_EQ(data.params.value("ProectFiltr"), QStringLiteral("Дача"));
    o.project.clear();
    data = PaymentReport::build(context(), o);
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "numdoc"), QStringList({"11", "12", "13"}));
    EXPECT_EQ(data.params.value("ProectFiltr"), QStringLiteral("По всем"));
}

TEST_P(PaymentReportTest, ByDateFiltersBothDataSetsByCustomer)
{
    PaymentReport::Options o = march(PaymentReport::ByPaymentDate);
    o.counterparty.pick(m_other, QStringLiteral("ИП Васильев"));
    const ReportData data = PaymentReport::build(context(), o);
    // Order 13 alone remains, and its day, 31 March, totals 300.
    EXPECT_EQ(column(data, "RvDS_OPL", "numdoc"), QStringList({"13"}));
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "SummaDay"), QStringList({"300"}));
}

// Orders whose customer is missing: one without a counterparty, one whose counterparty was
// deleted; their payments (amounts that are not exact in binary) fall on days that have others.
class PaymentsWithoutCustomerTest : public PaymentReportTest
{
protected:
    void SetUp() override
    {
        PaymentReportTest::SetUp();
        if (IsSkipped())
            return;
        // A kontra of 0 means the order has no counterparty at all.
        const qint64 none = order({.numdoc = 14, .kontra = 0, .summadoc = 900});
        const qint64 leaving = named("tKontra", QStringLiteral("ИП Уехавший"));
        const qint64 gone = order({.numdoc = 15, .kontra = leaving, .summadoc = 100.1});
        // Deleting the counterparty after the order refers to it leaves the order with an id that
        // matches no row.
        db().execute(QStringLiteral("DELETE FROM tKontra WHERE ID=") + QString::number(leaving)
                     + QStringLiteral(";"));
        payment(none, at(5, 10), 700.2);
        payment(gone, at(5, 11), 100.1);
        payment(none, at(6, 9), 0.1);
        payment(none, at(6, 18), 0.2);
    }

    // March's payments: the fixture's six inside the month and the four above.
    static constexpr int kPayments = 10;
};

TEST_P(PaymentsWithoutCustomerTest, ByDateTheDaysAddUpTheirRowsAndCountThePayments)
{
    const ReportData data = PaymentReport::build(context(), march(PaymentReport::ByPaymentDate));
    const QString none = PaymentReport::kNoCounterparty;
    // Within a day, rows follow the order number, not the payment time: 12 (paid at 12:00) comes
    // before 14 (10:00) and 15 (11:00).
    EXPECT_EQ(column(data, "RvDS_OPL", "numdoc"),
              QStringList({"11", "11", "12", "14", "15", "14", "11", "13"}));
    // Rows 3 to 5 are orders 14 and 15 of 5 March and order 14 of 6 March, all shown with
    // kNoCounterparty.
    EXPECT_EQ(column(data, "RvDS_OPL", "NameKA").mid(3, 3), QStringList({none, none, none}));
    EXPECT_EQ(column(data, "RvDS_OPL", "SummaOPL").mid(3, 3),
              QStringList({"700.2", "100.1", "0.3"}));

    // Each day's total is the sum of its rows in kopecks; the count is that of the payments.
    const RowList &rows = data.dataSets.value("RvDS_OPL").rows;
    const RowList &days = data.dataSets.value("RvDS_MF_OPL").rows;
    qint64 payments = 0;
    // Each day's total is recomputed from its rows in kopecks, so no comparison of doubles decides
    // the result.
    for (int d = 0; d < days.count(); ++d) {
        qint64 sum = 0;
        for (int r = 0; r < rows.count(); ++r) {
            if (rows.value(r, "DateOPL") == days.value(d, "DateOPL"))
                sum += toKopecks(rows.value(r, "SummaOPL").toDouble());
        }
        EXPECT_EQ(toKopecks(days.value(d, "SummaDay").toDouble()), sum) << d;
        payments += days.value(d, "CountOPL").toLongLong();
    }
    // 5 March: 0.3 + 800 + 700.2 + 100.1 = 1600.6; 6 March: 0.1 + 0.2 = 0.3.
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "SummaDay"),
              QStringList({"1000", "1600.6", "0.3", "50", "300"}));
    // CountOPL counts payments, not rows: 8 rows hold 10 payments, because on 5 and 6 March two
    // payments of one order were merged into one row.
    EXPECT_EQ(payments, kPayments);
    EXPECT_EQ(data.charts.value(0).values, QList<double>({1000, 1600.6, 0.3, 50, 300}));

    // A customer's filter leaves the orders without one out of both.
    PaymentReport::Options o = march(PaymentReport::ByPaymentDate);
    o.counterparty.pick(m_kontra, QStringLiteral("ООО Ромашка"));
    const ReportData filtered = PaymentReport::build(context(), o);
    EXPECT_FALSE(column(filtered, "RvDS_OPL", "NameKA").contains(none));
    // With the filter, 5 March drops back to 800.3, 6 March disappears, and so does 31 March,
    // which belongs to another customer.
    EXPECT_EQ(column(filtered, "RvDS_MF_OPL", "SummaDay"), QStringList({"1000", "800.3", "50"}));
}

TEST_P(PaymentsWithoutCustomerTest, ByOrdersListsThemWithWhatWasPaidInThePeriod)
{
    const ReportData data = PaymentReport::build(context(), march(PaymentReport::ByOrders));
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "numdoc"), QStringList({"11", "12", "13", "14", "15"}));
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "NameKA").mid(3),
              QStringList({PaymentReport::kNoCounterparty, PaymentReport::kNoCounterparty}));
    // Order 14 gets 700.2 + 0.1 + 0.2 = 700.5.
    EXPECT_EQ(column(data, "RvDS_MF_OPL", "SummaOPL"),
              QStringList({"1050.3", "800", "300", "700.5", "100.1"}));
    // There is one detail row per payment, with none merged.
    EXPECT_EQ(data.dataSets.value("RvDS_OPL").rows.count(), kPayments);
}

TEST_P(PaymentsWithoutCustomerTest, PrintedTotalsAreTheSumsOfThePrintedLines)
{
    SKIP_WITHOUT_PDF_TOOLS();
    // Any line counts as a detail, since lines without an amount are skipped when the totals are
    // checked.
    const QRegularExpression anyLine(QStringLiteral("."));
    {
        const QString text
            = printedText(PaymentReport::build(context(), march(PaymentReport::ByPaymentDate)));
        const PrintedTotals t
            = checkPrintedTotals(text, anyLine, QRegularExpression(QStringLiteral("Итого за \\d")),
                                 QRegularExpression(QStringLiteral("Итого за период")));
        // There are 8 printed lines, matching RvDS_OPL's rows, one subtotal per day and one grand
        // total.
        EXPECT_EQ(t.details, 8) << text.toStdString();
        EXPECT_EQ(t.subtotals, 5);
        EXPECT_EQ(t.totals, 1);
        EXPECT_TRUE(t.mismatches.isEmpty()) << t.mismatches.join('\n').toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("платежей: %1").arg(kPayments)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(PaymentReport::kNoCounterparty));
    }
    {
        const QString text
            = printedText(PaymentReport::build(context(), march(PaymentReport::ByOrders)));
        // Detail lines here are a date followed by an amount, one line per payment.
        const PrintedTotals t
            = checkPrintedTotals(text,
                                 QRegularExpression(QStringLiteral(
                                     "^\\s*\\d\\d\\.\\d\\d\\.\\d{4}\\s{2,}-?[\\d ]+,\\d\\d\\s*$")),
                                 QRegularExpression(QStringLiteral("Итого по заказу")),
                                 QRegularExpression(QStringLiteral("Итого за период")));
        EXPECT_EQ(t.details, kPayments) << text.toStdString();
        // One subtotal per order, for 5 orders.
        EXPECT_EQ(t.subtotals, 5);
        EXPECT_EQ(t.totals, 1);
        EXPECT_TRUE(t.mismatches.isEmpty()) << t.mismatches.join('\n').toStdString();
    }
}

VORLAN_DB_TEST_SUITE(PaymentReportTest);
VORLAN_DB_TEST_SUITE(PaymentsWithoutCustomerTest);

} // namespace
