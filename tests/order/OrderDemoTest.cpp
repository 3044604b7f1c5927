#include "platform/NumberFormat.h"
#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "order/LineCalculation.h"
#include "order/OrderEditor.h"
#include "order/TicketScans.h"
#include "platform/Money.h"
#include "platform/Prompter.h"
#include "platform/RowList.h"

#include <QSet>

namespace vorlan::test {
namespace {

class OrderDemoTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open();
        createDemoDatabase(*m_db);
        m_services = std::make_unique<DataServices>(*m_db, 1);
    }
    RowList rows(const char *sql, qint64 id = 0)
    {
        SqlParams params;
        if (id > 0)
            params.append({QStringLiteral(":pID"), id});
        return loadRows(*m_db, QString::fromUtf8(sql), params);
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<DataServices> m_services;
};

TEST_P(OrderDemoTest, OrdersOfTheLastTwoMonthsAsTheDocumentsCommandsLeaveThem)
{
    const RowList orders = rows("SELECT ID, numdoc, dt_doc, fl_state, id_kontra, id_proect, "
                                "id_typeCena, id_kassa, id_usl_storn, summadoc, skidka "
                                "FROM t_PIn1GzDocZakaz ORDER BY numdoc;");
    ASSERT_EQ(orders.count(), 6);
    QSet<qint64> states, customers, projects;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < orders.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(orders.value(i, "numdoc").toInt(), i + 1) << "numbered as they were saved";
        // Dated before today: the save put them at the end of their day.
        const QDateTime dt = orders.value(i, "dt_doc").toDateTime();
        EXPECT_GE(dt.date(), today.addDays(-61));
        EXPECT_LT(dt.date(), today);
        EXPECT_EQ(dt.time(), QTime(23, 59));
        EXPECT_GT(orders.value(i, "id_kassa").toLongLong(), 0);
        EXPECT_GT(orders.value(i, "id_usl_storn").toLongLong(), 0);
        states << orders.value(i, "fl_state").toLongLong();
        customers << orders.value(i, "id_kontra").toLongLong();
        projects << orders.value(i, "id_proect").toLongLong();

        // Each opens silent, read-only once its sale document is posted; the second save
        // stored the total of its lines.
        ScriptedPrompter prompter;
        OrderSettings settings;
        OrderEditor doc(*m_services, prompter, settings);
        doc.load(orders.id(i));
        const bool finished = orders.value(i, "fl_state").toInt() == 2;
        EXPECT_EQ(doc.editable(), !finished);
        EXPECT_EQ(doc.header().idDocReal > 0, finished);
        EXPECT_TRUE(prompter.shown().isEmpty());
        EXPECT_DOUBLE_EQ(orders.value(i, "summadoc").toDouble(), doc.total());
        ASSERT_FALSE(doc.lines().isEmpty());
        for (int l = 0; l < doc.lines().count(); ++l) {
            EXPECT_GE(doc.lines().value(l, "a_param").toDouble(), 600);
            EXPECT_GE(doc.lines().value(l, "b_param").toDouble(), 1200);
            EXPECT_GE(doc.lines().value(l, "kolvo").toDouble(), 1);
        }
    }
    EXPECT_EQ(states, (QSet<qint64>{0, 1, 2}));
    EXPECT_GE(customers.size(), 5);
    EXPECT_EQ(projects.size(), 2);
    EXPECT_GE(loadRows(*m_db, "SELECT ID FROM t_PIn1GzDocZakaz WHERE skidka>0;").count(), 3);
    EXPECT_EQ(loadRows(*m_db, "SELECT ID FROM t_PIn1GzDocZakaz WHERE ModeCalcSkd=1;").count(), 1);

    // Two orders paid in full, two in advance, each payment in the history; the finished ones'
    // sale documents are posted and marked so in the journal.
    const RowList paid = rows("SELECT Z.SumOplata, Z.summadoc, H.SummaOPL FROM "
                              "t_PIn1GzDocZakaz Z, t_PIn1GzHistOPL H WHERE H.idDocZakaz=Z.ID;");
    ASSERT_EQ(paid.count(), 4);
    int inFull = 0;
    for (int i = 0; i < paid.count(); ++i) {
        EXPECT_DOUBLE_EQ(paid.value(i, "SummaOPL").toDouble(),
                         paid.value(i, "SumOplata").toDouble());
        inFull += paid.value(i, "SumOplata").toDouble() == paid.value(i, "summadoc").toDouble();
    }
    EXPECT_EQ(inFull, 2);
    EXPECT_EQ(rows("SELECT Z.ID FROM t_PIn1GzDocZakaz Z, tDocRaschod D WHERE D.ID=Z.id_DocReal "
                   "AND D.fl_proved=TRUE AND Z.flProvDocReal=1;")
                  .count(),
              2);

    // The line with a typed price is manual; its sum is quantity × price.
    const RowList manual = rows("SELECT kolvo, cena, summa FROM t_PIn1GzZakTpro WHERE fl_auto=1;");
    ASSERT_EQ(manual.count(), 1);
    EXPECT_EQ(manual.value(0, "cena").toDouble(), 4200);
    EXPECT_EQ(manual.value(0, "summa").toDouble(), manual.value(0, "kolvo").toDouble() * 4200);

    // Lines with a scheme hold the order's own copy of a catalogue scheme.
    const RowList schemed = rows("SELECT T1.id_schema, T1.id_doc, Z.numdoc, MF.name, MF.type_mf "
                                 "FROM t_PIn1GzZakTpro T1, t_PIn1GzDocZakaz Z, t_PIn1_MF MF "
                                 "WHERE T1.id_schema>0 AND Z.ID=T1.id_doc AND MF.ID=T1.id_schema;");
    ASSERT_GE(schemed.count(), 1);
    for (int i = 0; i < schemed.count(); ++i) {
        EXPECT_EQ(schemed.value(i, "type_mf").toLongLong(),
                  schemed.value(i, "id_doc").toLongLong());
        EXPECT_EQ(schemed.text(i, "name"),
                  QStringLiteral("СХЕМА по док. заказа №") + schemed.text(i, "numdoc"));
        EXPECT_GT(rows("SELECT ID FROM t_PIn1_MF_Tab WHERE id_MF=:pID;",
                       schemed.value(i, "id_schema").toLongLong())
                      .count(),
                  0);
    }

    // Every material row priced for the order's price type on its date: the calculated and
    // scheme rows by the calculation (sums to hundredths), the ones added by hand at their
    // typed quantity, their lines left automatic.
    const RowList materials = rows(
        "SELECT M.id_tovar, M.kolvo, M.cena, M.summa, M.type_calc, P.fl_auto, Z.id_typeCena, "
        "Z.dt_doc FROM t_PIn1GzZakTmat M, t_PIn1GzZakTpro P, t_PIn1GzDocZakaz Z WHERE "
        "P.ID=M.id_poduct_str AND Z.ID=M.id_doc AND P.id_doc=Z.ID ORDER BY M.ID;");
    int byHand = 0, calculated = 0;
    for (int i = 0; i < materials.count(); ++i) {
        SCOPED_TRACE(i);
        const double price = m_services->GetPrice(materials.value(i, "id_tovar").toLongLong(),
                                                  materials.value(i, "id_typeCena").toLongLong(),
                                                  materials.value(i, "dt_doc").toDateTime());
        EXPECT_EQ(materials.value(i, "cena").toDouble(), price);
        const double kolvo = materials.value(i, "kolvo").toDouble();
        if (materials.value(i, "type_calc").toInt() == 2) {
            ++byHand;
            EXPECT_GT(price, 0);
            EXPECT_EQ(materials.value(i, "fl_auto").toInt(), 0);
            EXPECT_EQ(materials.value(i, "summa").toDouble(), price * kolvo);
        } else {
            ++calculated;
            EXPECT_DOUBLE_EQ(materials.value(i, "summa").toDouble(), RoundTo(price * kolvo, -2));
        }
    }
    EXPECT_GE(byHand, 3);
    EXPECT_GT(calculated, 10) << "the demo orders are calculated";

    // Made as a user makes them: created and saved in the action log (the two finished orders
    // saved once more with their sale documents), no lock left behind.
    EXPECT_EQ(loadRows(*m_db, "SELECT ID FROM tListActionUsers WHERE kod_action=350;").count(), 14);
    EXPECT_EQ(loadRows(*m_db, "SELECT ID FROM tBlockingSprDoc;").count(), 0);
}

} // namespace

// What a recalculation could change in an order: every line's price and sum, every material
// row's goods, quantity, price and sum (money in kopecks), and the stored total.
static QStringList orderState(Connection &db, qint64 orderId)
{
    QStringList state;
    const SqlParams id = {{QStringLiteral(":pID"), orderId}};
    const RowList lines = loadRows(db,
                                   QStringLiteral("SELECT ID, kolvo, cena, summa, fl_auto FROM "
                                                  "t_PIn1GzZakTpro WHERE id_doc=:pID ORDER BY ID;"),
                                   id);
    for (int i = 0; i < lines.count(); ++i)
        state << QStringLiteral("line %1: %2 × %3 = %4, manual %5")
                     .arg(lines.id(i))
                     .arg(lines.value(i, "kolvo").toDouble(), 0, 'g', 12)
                     .arg(toKopecks(lines.value(i, "cena").toDouble()))
                     .arg(toKopecks(lines.value(i, "summa").toDouble()))
                     .arg(lines.value(i, "fl_auto").toInt());
    const RowList materials = loadRows(
        db,
        QStringLiteral("SELECT id_poduct_str, type_calc, id_tovar, kolvo, cena, summa FROM "
                       "t_PIn1GzZakTmat WHERE id_doc=:pID ORDER BY id_poduct_str, type_calc, "
                       "id_tovar, kolvo;"),
        id);
    for (int i = 0; i < materials.count(); ++i)
        state << QStringLiteral("line %1 material %2/%3: %4 × %5 = %6")
                     .arg(materials.value(i, "id_poduct_str").toLongLong())
                     .arg(materials.value(i, "type_calc").toInt())
                     .arg(materials.value(i, "id_tovar").toLongLong())
                     .arg(materials.value(i, "kolvo").toDouble(), 0, 'g', 12)
                     .arg(toKopecks(materials.value(i, "cena").toDouble()))
                     .arg(toKopecks(materials.value(i, "summa").toDouble()));
    const RowList header
        = loadRows(db, QStringLiteral("SELECT summadoc FROM t_PIn1GzDocZakaz WHERE ID=:pID;"), id);
    state << QStringLiteral("total %1").arg(toKopecks(header.value(0, "summadoc").toDouble()));
    return state;
}

TEST_P(OrderDemoTest, RecalculatingADemoOrderChangesNothing)
{
    const RowList orders
        = rows("SELECT ID, id_typeCena, dt_doc, summadoc FROM t_PIn1GzDocZakaz ORDER BY ID;");
    ASSERT_EQ(orders.count(), 6);
    for (int i = 0; i < orders.count(); ++i) {
        const qint64 orderId = orders.id(i);
        SCOPED_TRACE(orderId);
        const QStringList stored = orderState(*m_db, orderId);
        // Every line worked out again as "Пересчитать все изделия" does (its scheme rows
        // rebuilt too), the finished orders as well, in a transaction that is rolled back.
        Transaction tx(*m_db);
        const RowList lines = rows("SELECT ID FROM t_PIn1GzZakTpro WHERE id_doc=:pID;", orderId);
        for (int l = 0; l < lines.count(); ++l) {
            LineCalcInput input;
            input.orderId = orderId;
            input.lineId = lines.id(l);
            input.priceTypeId = orders.value(i, "id_typeCena").toLongLong();
            input.date = orders.value(i, "dt_doc").toDateTime();
            input.schemeMarked = true;
            LineCalculation(*m_services).run(input);
        }
        EXPECT_EQ(orderState(*m_db, orderId).join(QLatin1Char('\n')).toStdString(),
                  stored.join(QLatin1Char('\n')).toStdString());
        // The stored total is the one its lines and discount give.
        ScriptedPrompter prompter;
        OrderEditor doc(*m_services, prompter, OrderSettings());
        doc.load(orderId);
        EXPECT_TRUE(sameMoney(doc.total(), orders.value(i, "summadoc").toDouble())) << doc.total();
    }
}

TEST_P(OrderDemoTest, OrdersInWorkAreOnTheirWayThroughTheWorkshop)
{
    TicketScans scans(*m_services);
    const RowList orders = rows("SELECT ID, fl_state FROM t_PIn1GzDocZakaz ORDER BY ID;");
    int inWork = 0;
    for (int i = 0; i < orders.count(); ++i) {
        const qint64 id = orders.id(i);
        const OrderProgress p = scans.progress(id);
        if (orders.value(i, "fl_state").toInt() != 1) {
            EXPECT_EQ(p.scanned, 0) << id;
            continue;
        }
        ++inWork;
        // Every ticket scanned, not every one ready: the order stays in work.
        EXPECT_EQ(p.scanned, p.total) << id;
        EXPECT_FALSE(p.allReady()) << id;
    }
    EXPECT_EQ(inWork, 2);
    const ScanPeriod today = workshopPeriod(false, QDate::currentDate());
    EXPECT_FALSE(scans.ticketsInPeriod(today.from, today.before).isEmpty());
}

VORLAN_DB_TEST_SUITE(OrderDemoTest);

} // namespace vorlan::test
