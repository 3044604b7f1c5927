/*
 * Tests how report values are formatted by column kind, and how ReportTemplateData renders
 * templates over ReportData. The templates cover params, data sets nested through links, loop
 * flags, counts and totals, escaping, and parser errors. render wraps a context and fails the test
 * with the parser's error when rendering fails. nbsp is the group separator that formatted numbers
 * use.
 */
#include "EngineTestSupport.h"

#include "report_engine/ReportTemplateData.h"
#include "report_engine/ReportValues.h"

#include <QDateTime>

using namespace vorlan;
using vorlan::test::dataSet;

namespace {

QString render(const ReportData &data, const QString &tmpl)
{
    ReportTemplateData context(data);
    QString result, error;
    EXPECT_TRUE(context.render(tmpl, &result, &error)) << error.toStdString();
    return result;
}

const QString nbsp = QString(QChar(0x00A0));

} // namespace

TEST(ReportValuesTest, ColumnsShowAsTheirKind)
{
    vorlan::test::SeparatorGuard comma(QChar(','));
    // Column kinds come from the values in each column together with the decimals map.
    const ReportDataSet set
        = dataSet({"ID", "summa", "kolvo", "a_param", "dt", "dts", "name", "mixed", "empty"},
                  {
                      {qint64(7), 1234567.005, 2.0, 1200.5, QDate(2026, 3, 5),
                       QStringLiteral("2026-03-05 14:30:00"), "Жалюзи", 1, QVariant()},
                      {qint64(12345), -0.001, 1.0, 800.0, QDateTime(QDate(2026, 3, 6), QTime(0, 0)),
                       QStringLiteral("2026-03-06 00:00:00"), "", "x", QVariant()},
                  },
                  {{"KOLVO", 3}, {"a_param", -1}});
    const QList<ReportColumn> columns = reportColumns(set);
    using K = ReportColumn::Kind;
    // summa and kolvo hold doubles and become Fixed; dts holds date-time strings yet becomes a
    // Date. mixed holds an int and a string and becomes Text, as does the all-null empty column.
    const QList<K> kinds{K::Integer, K::Fixed, K::Fixed, K::General, K::Date,
                         K::Date,    K::Text,  K::Text,  K::Text};
    for (int c = 0; c < columns.size(); ++c)
        EXPECT_EQ(columns.at(c).kind, kinds.at(c)) << columns.at(c).field.toStdString();

    auto text = [&](int row, int column) {
        return reportValueText(set.rows.rows.at(row).at(column), columns.at(column));
    };
    EXPECT_EQ(text(0, 0), "7");
    EXPECT_EQ(text(1, 0), "12345");                              // integers are not grouped
    EXPECT_EQ(text(0, 1), "1" + nbsp + "234" + nbsp + "567,00"); // ...005 is just below half
    EXPECT_EQ(text(1, 1), "0,00");                               // no "-0,00"
    EXPECT_EQ(text(0, 2), "2,000");                              // the set's decimals
    EXPECT_EQ(text(0, 3), "1200,5");                             // negative: general form
    EXPECT_EQ(text(1, 3), "800");
    EXPECT_EQ(text(0, 4), "05.03.2026");
    EXPECT_EQ(text(0, 5), "05.03.2026 14:30"); // the stored text form of a date-time
    EXPECT_EQ(text(1, 4), "06.03.2026");       // midnight: no time
    EXPECT_EQ(text(1, 5), "06.03.2026");
    // The int in a mixed Text column shows as plain text.
    EXPECT_EQ(text(0, 7), "1");
    EXPECT_EQ(text(0, 8), "");

    // The second guard forces a point over the comma until the end of the test; the destructor of
    // either guard clears the forced separator.
    vorlan::test::SeparatorGuard point(QChar('.'));
    EXPECT_EQ(reportMoneyText(-1234.5), "-1" + nbsp + "234.50");
    EXPECT_EQ(reportMoneyText(2.5, 0), "2"); // ties to even, as every rounding
    // 999999.999 rounds up to 1000000.00, which gains a third group.
    EXPECT_EQ(reportMoneyText(999999.999), "1" + nbsp + "000" + nbsp + "000.00");
}

TEST(ReportTemplateDataTest, NestsDetailsUnderMastersWithTotals)
{
    vorlan::test::SeparatorGuard comma(QChar(','));
    ReportData data;
    data.params = {{"NameOrg", "ООО «Жалюзи & Ко»"}, {"SummaSkidka", ""}, {"PrintRS", "1"}};
    // The third master has no detail pointing to it, to show the empty case.
    data.dataSets["M"] = dataSet(
        {"ID", "name"}, {{qint64(1), "Первый"}, {qint64(2), "Второй"}, {qint64(3), "Пустой"}});
    // Detail rows are out of master order, and idM 9 matches no master, so that row counts only in
    // the totals outside M.
    data.dataSets["D"]
        = dataSet({"idM", "what", "kolvo", "summa"}, {{qint64(2), "в", qint64(1), 0.1},
                                                      {qint64(1), "а", qint64(2), 1000.0},
                                                      {qint64(1), "б", qint64(3), 0.2},
                                                      {qint64(9), "чужой", qint64(4), 5.0}});
    data.links = {{"D", "M", "idM", "ID"}};

    // Inside D, name is not a D field, so it resolves to the enclosing master's name. _index
    // counts from 1, so masters 1 and 3 are odd.
    const QString out
        = render(data, "{{NameOrg}}|{{#M}}[{{_index}}{{#_first}}F{{/_first}}{{#_last}}L{{/_last}}"
                       "{{#_odd}}o{{/_odd}}{{#_even}}e{{/_even}} {{name}}:"
                       "{{#D}}{{what}}={{summa}}({{name}}),{{/D}}{{^D}}нет,{{/D}}"
                       " n={{D_count}} s={{D_total.summa}} k={{D_total.kolvo}}]{{/M}}"
                       "|all: n={{D_count}} s={{D_total.summa}} m={{M_count}}");
    // Master 1 has а and б, giving 1000.00 + 0.20 = 1000.20 and kolvo 2 + 3 = 5. Master 3 takes
    // the ^D branch with zero totals. Outside M all four rows count: 0.10 + 1000.00 + 0.20 + 5.00
    // = 1005.30. The & in NameOrg is escaped.
    EXPECT_EQ(out.toStdString(), "ООО «Жалюзи &amp; Ко»|"
                                 "[1Fo Первый:а=1"
                                     + nbsp.toStdString() + "000,00(Первый),б=0,20(Первый), n=2 s=1"
                                     + nbsp.toStdString()
                                     + "000,20 k=5]"
                                       "[2e Второй:в=0,10(Второй), n=1 s=0,10 k=1]"
                                       "[3Lo Пустой:нет, n=0 s=0,00 k=0]"
                                       "|all: n=4 s=1"
                                     + nbsp.toStdString() + "005,30 m=3");

    // An empty parameter is false in a section, an absent one too; NAME=VALUE is true.
    EXPECT_EQ(render(data,
                     "{{#SummaSkidka}}скидка{{/SummaSkidka}}{{^SummaSkidka}}без{{/SummaSkidka}}"
                     "{{^PhoneKA}}-{{/PhoneKA}}{{#PrintRS=1}}РС{{/PrintRS=1}}"
                     "{{#PrintRS=0}}нет{{/PrintRS=0}}"),
              "без-РС");
}

TEST(ReportTemplateDataTest, TotalsAreTheSumsOfTheValuesAsShown)
{
    // Amounts whose doubles are not the decimals they stand for, and values below the shown
    // digits: a total adds up what the lines show, not the doubles behind them.
    vorlan::test::SeparatorGuard comma(QChar(','));
    ReportData data;
    // The totals are sums of the shown values. summa: 700,20 + 100,10 + 3 × 1,00 = 803,30, where
    // the doubles would give 803.312. kolvo at three decimals: 3 × 0,333 = 0,999, where the
    // doubles give 1.0002. razmer in general form: 0,1 + 0,2 + 3 = 3,3.
    data.dataSets["D"] = dataSet({"summa", "kolvo", "razmer"},
                                 {{700.2, 0.3334, 0.1},
                                  {100.1, 0.3334, 0.2},
                                  {1.004, 0.3334, 1.0},
                                  {1.004, 0.0, 1.0},
                                  {1.004, 0.0, 1.0}},
                                 {{"kolvo", 3}, {"razmer", -1}});
    EXPECT_EQ(render(data, "{{#D}}{{summa}}/{{kolvo}};{{/D}} = {{D_total.summa}} / "
                           "{{D_total.kolvo}} / {{D_total.razmer}}"),
              "700,20/0,333;100,10/0,333;1,00/0,333;1,00/0,000;1,00/0,000; = 803,30 / 0,999 / "
              "3,3");
}

TEST(ReportTemplateDataTest, DetailOfADetailAndLinksBackDoNotLoop)
{
    ReportData data;
    data.dataSets["A"] = dataSet({"ID"}, {{qint64(1)}});
    data.dataSets["B"] = dataSet({"ID", "a"}, {{qint64(10), qint64(1)}});
    data.dataSets["C"] = dataSet({"b"}, {{qint64(10)}, {qint64(10)}});
    // The third link makes A a detail of C, closing the cycle A, B, C; rendering must still end.
    data.links = {{"B", "A", "a", "ID"}, {"C", "B", "b", "ID"}, {"A", "C", "ID", "b"}};
    // Inside B, ID is B's own 10, not A's 1, and C_count counts the two C rows linked to that B.
    EXPECT_EQ(render(data, "{{#A}}{{#B}}{{ID}}:{{C_count}}{{/B}}{{/A}}"), "10:2");
}

TEST(ReportTemplateDataTest, ValuesAreEscapedAndLineBreaksKept)
{
    ReportData data;
    data.params = {{"Pometka", "<b>'срочно'</b>\nпозвонить"}};
    // Double braces escape markup and apostrophes and turn the line break into <br>; triple braces
    // insert the value as it is.
    EXPECT_EQ(render(data, "{{Pometka}}"), "&lt;b&gt;&#39;срочно&#39;&lt;/b&gt;<br>позвонить");
    EXPECT_EQ(render(data, "{{{Pometka}}}"), "<b>'срочно'</b>\nпозвонить");
}

TEST(ReportTemplateDataTest, BadTemplateGivesTheParserMessageAndLine)
{
    ReportTemplateData context{ReportData{}};
    QString result, error;
    EXPECT_FALSE(context.render("line one\n{{#M}}\nnever closed", &result, &error));
    EXPECT_TRUE(error.contains("M") && error.contains("строка 2")) << error.toStdString();
    // A closing tag with no opening tag fails as well.
    EXPECT_FALSE(context.render("{{/M}}", &result, &error));
}
