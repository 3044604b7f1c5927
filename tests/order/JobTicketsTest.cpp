/*
 * Checks job tickets for one order of the demo database, on each engine the test parameter names.
 * JobTickets::read gathers the order's lines with their condition values, and with their materials
 * summed per goods item. JobTickets::report turns that into report data with a numbered row and a
 * barcode image per ticket, plus a scheme image on A6 only. read also refuses an order it cannot
 * or should not print. SetUp gives the chosen order three lines whose quantities 2, 1 and 2.4 make
 * 2 + 1 + 3 tickets, so every test starts from six tickets; the helpers read single values back or
 * catch the refusal's message.
 */
#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "order/JobTickets.h"
#include "platform/NumberFormat.h"
#include "platform/RowList.h"

#include <QSet>

namespace vorlan::test {
namespace {

// The demo database; the shop's order of two lines (two blackout blinds, one line blind with a
// scheme) gets a third line of 2.4 roller blinds, and its first line two condition values and a
// goods item written twice.
class JobTicketsTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // Skipped, not failed, when the parameter's engine cannot be reached.
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        testApplication();
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open();
        // The demo rows must exist before the lookups below, which find the order and the product
        // by name.
        createDemoDatabase(*m_db);
        // Only the report test uses these services, through its ReportContext.
        m_services = std::make_unique<DataServices>(*m_db, 1);

        // The order is found through its customer's name; id returns 0 when nothing matches, and
        // the next assertion then fails the setup.
        m_order = id("SELECT T1.ID FROM t_PIn1GzDocZakaz T1, tKontra K WHERE "
                     "K.ID=T1.id_kontra AND K.name='ИП Кузнецов П.С.';");
        ASSERT_GT(m_order, 0);
        const RowList lines
            = loadRows(*m_db,
                       QStringLiteral("SELECT ID, kolvo, id_schema FROM t_PIn1GzZakTpro WHERE "
                                      "id_doc=:pID ORDER BY ID;"),
                       {{QStringLiteral(":pID"), m_order}});
        ASSERT_EQ(lines.count(), 2);
        ASSERT_EQ(lines.value(0, "kolvo").toDouble(), 2);
        ASSERT_EQ(lines.value(1, "kolvo").toDouble(), 1);
        ASSERT_GT(lines.value(1, "id_schema").toLongLong(), 0);
        m_lines = {lines.id(0), lines.id(1)};

        const qint64 roller = id("SELECT ID FROM t_PIn1Product WHERE name='Рулонная штора "
                                 "Омега белая';");
        // The third line is written straight into the table with no calculation, so it has no
        // material rows; its quantity 2.4 must come out as three tickets, and new_name_prod is the
        // name its ticket shows.
        Query line = m_db->insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, kolvo, cena, "
            "summa, fl_auto, id_schema, new_name_prod) VALUES (:pD, :pP, 700.5, 1400, 2.4, 0, "
            "0, 0, 0, :pN);"));
        line.bindInt(QStringLiteral(":pD"), m_order)
            .bindInt(QStringLiteral(":pP"), roller)
            .bindText(QStringLiteral(":pN"), QStringLiteral("Штора в детскую"));
        // execInsert gives the new line's ID, so m_lines holds the three lines in the order the
        // tests expect read to list them.
        m_lines << line.execInsert();

        // Each value is attached through its ID, looked up by name; a name that matches nothing
        // inserts no row, and the first test's two-condition assertion then fails.
        for (const char *value : {"Цепочка", "Слева"}) {
            Query q = m_db->query(QStringLiteral(
                "INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) SELECT :pL, ID FROM "
                "t_PIn1DUZnach WHERE NameZnachDU=:pV;"));
            q.bindInt(QStringLiteral(":pL"), m_lines[0])
                .bindText(QStringLiteral(":pV"), QString::fromUtf8(value));
            q.exec();
        }
        // The first material of the first line once more, by hand.
        m_twice = id(QStringLiteral("SELECT MIN(id_tovar) FROM t_PIn1GzZakTmat WHERE "
                                    "id_poduct_str=%1;")
                         .arg(m_lines[0]));
        ASSERT_GT(m_twice, 0);
        // A second row for the same goods item, with 0.25, so the ticket's quantity for it must be
        // the sum of both rows, not either one.
        m_db->execute(QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, id_poduct_str, "
                                     "id_tovar, kolvo, cena, summa, type_calc) VALUES "
                                     "(%1, %2, %3, 0.25, 0, 0, 0);")
                          .arg(m_order)
                          .arg(m_lines[0])
                          .arg(m_twice));
    }
    // Runs a query and returns the first column of its first row, or 0 when there is no row.
    qint64 id(const QString &sql)
    {
        Query q = m_db->query(sql);
        q.exec();
        const qint64 value = q.next() ? q.toInt(0) : 0;
        q.finish();
        return value;
    }
    // Sum of all material rows of one goods item in one line, the figure a ticket's material
    // quantity is checked against; -1 when the query returns no row.
    double sum(qint64 line, qint64 goods)
    {
        Query q = m_db->query(QStringLiteral("SELECT SUM(kolvo) FROM t_PIn1GzZakTmat WHERE "
                                             "id_poduct_str=%1 AND id_tovar=%2;")
                                  .arg(line)
                                  .arg(goods));
        q.exec();
        const double value = q.next() ? q.toDouble(0) : -1;
        q.finish();
        return value;
    }
    // The message of the ReportRefused that read throws for the order, or an empty string when
    // read succeeds; any other exception escapes to the test.
    QString refusal(qint64 order)
    {
        try {
            JobTickets::read(*m_db, order);
        } catch (const ReportRefused &e) {
            return e.message();
        }
        return {};
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<DataServices> m_services;
    // Set in SetUp: the order, its three line IDs, and the goods item written twice on the first
    // line.
    qint64 m_order = 0;
    QList<qint64> m_lines;
    qint64 m_twice = 0;
};

TEST_P(JobTicketsTest, ATicketPerBlindWithTheLinesConditionsAndMaterialsSummedPerGoodsItem)
{
    const JobTicketOrder order = JobTickets::read(*m_db, m_order);
    EXPECT_EQ(order.numDoc, QStringLiteral("5"));
    EXPECT_EQ(order.customer, QStringLiteral("ИП Кузнецов П.С."));
    ASSERT_EQ(order.lines.size(), 3);
    // Tickets per line are the quantity rounded up: 2, 1, and 2.4 → 3.
    EXPECT_EQ(order.ticketCount(), 2 + 1 + 3);
    // A key pairs a line ID with its ticket number counted from 1, line after line.
    EXPECT_EQ(order.keys(), (QList<TicketKey>{{m_lines[0], 1},
                                              {m_lines[0], 2},
                                              {m_lines[1], 1},
                                              {m_lines[2], 1},
                                              {m_lines[2], 2},
                                              {m_lines[2], 3}}));

    const JobTicketLine &first = order.lines[0];
    EXPECT_EQ(first.product, QStringLiteral("Вертикальные жалюзи Блэкаут серые"));
    EXPECT_EQ(first.width, 1500);
    EXPECT_EQ(first.height, 1700);
    ASSERT_EQ(first.conditions.size(), 2);
    EXPECT_EQ(first.conditions[0].name, QStringLiteral("Тип управления"));
    EXPECT_EQ(first.conditions[0].value, QStringLiteral("Цепочка"));
    EXPECT_EQ(first.conditions[1].name, QStringLiteral("Сторона управления"));
    EXPECT_EQ(first.conditions[1].value, QStringLiteral("Слева"));
    EXPECT_TRUE(order.lines[1].conditions.isEmpty());
    EXPECT_EQ(order.lines[2].product, QStringLiteral("Штора в детскую"));
    // The third line was inserted without a calculation, so it has no materials; the loop below
    // checks only the first two.
    EXPECT_TRUE(order.lines[2].materials.isEmpty());
    EXPECT_GT(order.lines[1].schemeId, 0);

    // Every goods item once per line, with the sum of its rows and its unit.
    for (int l = 0; l < 2; ++l) {
        const JobTicketLine &line = order.lines[l];
        ASSERT_FALSE(line.materials.isEmpty()) << l;
        QSet<qint64> goods;
        for (const JobTicketMaterial &m : line.materials) {
            // A goods item seen twice in one line would mean its rows were not merged.
            EXPECT_FALSE(goods.contains(m.goodsId)) << m.name.toStdString();
            goods << m.goodsId;
            // The ticket's quantity must equal the SQL sum of the line's rows for that goods item.
            EXPECT_NEAR(m.quantity, sum(line.lineId, m.goodsId), 1e-9) << m.name.toStdString();
            EXPECT_FALSE(m.unit.isEmpty()) << m.name.toStdString();
        }
    }
    const auto twice
        = std::find_if(first.materials.begin(), first.materials.end(),
                       [&](const JobTicketMaterial &m) { return m.goodsId == m_twice; });
    ASSERT_NE(twice, first.materials.end());
    // Above 0.25: the hand-written row was added to the row already there, not put in its place.
    EXPECT_GT(twice->quantity, 0.25);
}

TEST_P(JobTicketsTest, TheReportNumbersTheTicketsAndDrawsTheirBarcodesAndTheScheme)
{
    const JobTicketOrder order = JobTickets::read(*m_db, m_order);
    const ReportContext context{*m_services, QStringLiteral("Оператор"), 1, {}, {}};
    // Both page formats share the project file and the data; only the report name and the scheme
    // image differ.
    for (const JobTicketPage page : {JobTicketPage::A6, JobTicketPage::Label58x40}) {
        SCOPED_TRACE(JobTickets::pageName(page).toStdString());
        const ReportData data = JobTickets::report(context, order, page);
        EXPECT_EQ(data.projectFile, QStringLiteral("RepJarlyk.rav"));
        EXPECT_EQ(data.reportName, page == JobTicketPage::A6 ? QStringLiteral("Jarlyk_A6")
                                                             : QStringLiteral("Jarlyk58x40"));
        // Six tickets: 2 + 1 + 3, as in the first test.
        EXPECT_EQ(data.params.value("TicketCount"), QStringLiteral("6"));
        const RowList &rows = data.dataSets.value("RvDSJarlyk").rows;
        ASSERT_EQ(rows.count(), 6);
        const QStringList items{"1 из 2", "2 из 2", "1 из 1", "1 из 3", "2 из 3", "3 из 3"};
        const QList<TicketKey> keys = order.keys();
        for (int r = 0; r < rows.count(); ++r) {
            // ItemText numbers a ticket within its line, so the third line's three tickets read 1
            // из 3 to 3 из 3.
            EXPECT_EQ(rows.text(r, "ItemText"), items[r]);
            EXPECT_EQ(rows.text(r, "TicketKey"), ticketKey(keys[r]));
            // The Barcode column holds the key of the ticket's image in data.images.
            const QImage barcode = data.images.value(rows.text(r, "Barcode"));
            ASSERT_FALSE(barcode.isNull()) << r;
            // Shown at its size on paper: a label's barcode wider than an A6 ticket's is not.
            const double widthMm = barcode.width() / barcode.devicePixelRatio() / 96 * 25.4;
            EXPECT_GT(widthMm, 25) << r;
            EXPECT_LE(widthMm, 70) << r;
        }
        // The scheme drawing only on A6, only for the line that has a scheme.
        const QString scheme = rows.text(2, "Scheme");
        // Row 2 is the only ticket of the second line, the one line with a scheme.
        EXPECT_EQ(scheme.isEmpty(), page != JobTicketPage::A6);
        if (!scheme.isEmpty()) {
            EXPECT_FALSE(data.images.value(scheme).isNull());
        }
        EXPECT_TRUE(rows.text(0, "Scheme").isEmpty());
        // Six barcodes on both pages, plus the one scheme image on A6.
        EXPECT_EQ(data.images.size(), page == JobTicketPage::A6 ? 7 : 6);

        // Conditions and materials nest under the tickets by the line's ID.
        EXPECT_EQ(data.dataSets.value("RvDSJarlykDU").rows.count(), 2);
        // Material quantities are printed with three decimals.
        EXPECT_EQ(data.dataSets.value("RvDSJarlykMat").decimals.value("kolvo"), 3);
        // One link for each of the two nested data sets.
        EXPECT_EQ(data.links.size(), 2);
    }
}

TEST_P(JobTicketsTest, AnOrderWithoutLinesOrWithTooManyTicketsIsRefused)
{
    // An unknown order ID and ID 0 are refused with different messages.
    EXPECT_TRUE(refusal(999999).contains(QStringLiteral("Заказ 999999 не найден")));
    EXPECT_TRUE(refusal(0).contains(QStringLiteral("нет изделий")));

    const qint64 other = id("SELECT MIN(T1.ID) FROM t_PIn1GzDocZakaz T1, tKontra K WHERE "
                            "K.ID=T1.id_kontra AND K.name='Розничный покупатель';");
    ASSERT_GT(other, 0);
    // The retail customer's order prints before its rows are removed.
    EXPECT_EQ(refusal(other), QString());
    // Materials go before the lines they belong to. With neither left, read refuses and names the
    // order by its document number, 6, not by its ID.
    m_db->execute(QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE id_doc=%1;").arg(other));
    m_db->execute(QStringLiteral("DELETE FROM t_PIn1GzZakTpro WHERE id_doc=%1;").arg(other));
    EXPECT_EQ(refusal(other), QStringLiteral("В заказе № 6 нет изделий: печатать ярлыки не для "
                                             "чего."));

    // Six tickets already; the limit counts the whole order.
    struct Case
    {
        // The quantity given to the second line, and whether read must then refuse.
        double quantity;
        bool refused;
    };
    // With the other lines' 2 + 3 tickets, 495 gives exactly 500 and passes, while 495.2 rounds up
    // to 496, making 501, one over the limit.
    for (const Case &c : {Case{495, false}, Case{495.2, true}}) {
        SCOPED_TRACE(c.quantity);
        Query q
            = m_db->query(QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=:pK WHERE ID=:pID;"));
        q.bindDouble(QStringLiteral(":pK"), c.quantity).bindInt(QStringLiteral(":pID"), m_lines[1]);
        q.exec();
        // The quantity is written straight into the table, so read sees it without any
        // calculation.
        const QString message = refusal(m_order);
        EXPECT_EQ(message.isEmpty(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(message, QStringLiteral("Ярлыков для заказа № 5: 501, а за один раз "
                                              "печатается не больше 500."));
        }
    }
}

} // namespace

VORLAN_DB_TEST_SUITE(JobTicketsTest);

} // namespace vorlan::test
