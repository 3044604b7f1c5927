// Scans of job tickets: what a scan records and says, the next stage, a scanner reading twice,
// the order becoming «Готово» (or held by a window), the workshop's stages parameter and its
// editor, and two desks scanning one order at once.

#include "support/TestDatabase.h"

#include "context/ModuleParams.h"
#include "order/TicketScans.h"

#include <QThread>

#include <atomic>
#include <thread>

using namespace vorlan;
using namespace vorlan::test;

namespace {

// Fixed scan time. The order is dated one day earlier, which progressOfOrders relies on.
const QDateTime kMorning(QDate(2026, 3, 10), QTime(9, 0));

class TicketScansTest : public DbTest
{
protected:
    // Creates the user «Цех» as the services' user, one customer and one product, order №17 in
    // state 1, and two lines. Quantity 2 gives two tickets and 0.5 gives one, three tickets in
    // all.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_user = insert(QStringLiteral("INSERT INTO tUser (name, UserLevel) VALUES ('Цех', 1);"));
        // Scans are recorded under this user, so tickets and scan rows read back «Цех».
        services().setUserId(m_user);
        const qint64 kontra
            = insert(QStringLiteral("INSERT INTO tKontra (name) VALUES ('ООО Ромашка');"));
        const qint64 product
            = insert(QStringLiteral("INSERT INTO t_PIn1Product (Name) VALUES ('Рулонная');"));
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, id_kontra, id_user, fl_state) VALUES "
            "(17, :pDt, :pK, :pU, 1);"));
        q.bindDateTime(QStringLiteral(":pDt"), kMorning.addDays(-1))
            .bindInt(QStringLiteral(":pK"), kontra)
            .bindInt(QStringLiteral(":pU"), m_user);
        m_order = q.execInsert();
        m_twoBlinds = line(product, 2);
        m_oneBlind = line(product, 0.5);
    }

    qint64 insert(const QString &sql)
    {
        Query q = db().insertQuery(sql);
        return q.execInsert();
    }
    // Width 1200 and height 1500 are fixed; ScanRow reads the width back as 1200.
    qint64 line(qint64 product, double quantity)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, "
                           "kolvo) VALUES (:pDoc, :pP, 1200, 1500, :pQ);"));
        q.bindInt(QStringLiteral(":pDoc"), m_order)
            .bindInt(QStringLiteral(":pP"), product)
            .bindDouble(QStringLiteral(":pQ"), quantity);
        return q.execInsert();
    }
    QString key(qint64 line, int item) const { return ticketKey(line, item); }
    int scanRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzScan;")).toInt(); }
    // fl_state is 1 after set-up. These tests expect 2 once every ticket of the order is ready.
    int state()
    {
        return scalar(QStringLiteral("SELECT fl_state FROM t_PIn1GzDocZakaz WHERE ID=%1;")
                          .arg(m_order))
            .toInt();
    }

    qint64 m_user = 0;
    qint64 m_order = 0;
    qint64 m_twoBlinds = 0;
    qint64 m_oneBlind = 0;
};

} // namespace

// Scans one ticket through the default stages. Each case gives an outcome, a message fragment, and
// the ticket's stage afterwards. The stages, in order, are Раскрой, Пошив, Сборка, Готово and
// Установка.
TEST_P(TicketScansTest, ScanOutcomesAndMessages)
{
    using O = TicketScanResult;
    TicketScans scans(services());
    const QString a1 = key(m_twoBlinds, 1);
    const struct
    {
        QString key;
        QString stage;
        int minutes; // after the first scan
        O::Outcome outcome;
        const char *recorded; // the ticket's stage after the scan
        const char *message;
    } cases[] = {
        {QStringLiteral("hello"), {}, 0, O::NotAKey, "", "«hello» — не ключ ярлыка"},
        {QStringLiteral("Z999999-1"), {}, 0, O::NoSuchLine, "", "строки заказа 999999 нет"},
        {key(m_twoBlinds, 3), {}, 0, O::NoSuchItem, "", "2 изделия, ярлыка №3 нет"},
        {key(m_oneBlind, 2), {}, 0, O::NoSuchItem, "", "1 изделие, ярлыка №2 нет"},
        {a1, QStringLiteral("Лакировка"), 0, O::UnknownStage, "", "Нет такого этапа: «Лакировка»"},
        // Without a stage: the first one, then each next one.
        {a1.toLower(), {}, 0, O::Recorded, "Раскрой", "этап «Раскрой» отмечен"},
        // The scanner reads the ticket again a moment later: it stays where it is.
        {QStringLiteral("Я") + a1.mid(1),
         {},
         0,
         O::AlreadyRecorded,
         "Раскрой",
         "этап «Раскрой» уже отмечен; ничего не записано"},
        {a1, {}, 5, O::Recorded, "Пошив", "(заказ №17): этап «Пошив» отмечен"},
        {a1, QStringLiteral("пошив"), 30, O::AlreadyRecorded, "Пошив", "уже отмечен"},
        {a1, QStringLiteral("Установка"), 31, O::Recorded, "Установка", "«Установка» отмечен"},
        {a1, {}, 60, O::AtLastStage, "Установка", "уже на последнем этапе «Установка»"},
        // A blind sent back to an earlier stage.
        {a1, QStringLiteral("Сборка"), 61, O::Recorded, "Сборка", "«Сборка» отмечен"},
    };
    // The expected number of scan rows grows only on a recorded outcome. Every refused or repeated
    // scan must therefore leave t_PIn1GzScan unchanged.
    int rows = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.stage.toStdString());
        // Stage names match without regard to case: «пошив» repeats Пошив. After Установка, the
        // last stage, an empty stage gives AtLastStage. An explicit earlier stage is still
        // recorded.
        const TicketScanResult r = scans.scan(c.key, c.stage, kMorning.addSecs(c.minutes * 60));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
        EXPECT_EQ(r.stage, QString::fromUtf8(c.recorded));
        if (r.recorded())
            ++rows;
        EXPECT_EQ(scanRows(), rows);
    }
    // All three tickets of the order are listed, including the two never scanned, which have an
    // empty stage.
    const QList<TicketState> tickets = scans.tickets(m_order);
    ASSERT_EQ(tickets.size(), 3);
    EXPECT_EQ(tickets.at(0).key, a1);
    EXPECT_EQ(tickets.at(0).stage, QStringLiteral("Сборка"));
    EXPECT_EQ(tickets.at(0).time, kMorning.addSecs(61 * 60));
    EXPECT_EQ(tickets.at(0).user, QStringLiteral("Цех"));
    EXPECT_EQ(tickets.at(0).product, QStringLiteral("Рулонная"));
    EXPECT_TRUE(tickets.at(1).stage.isEmpty());
    // One ticket of three was scanned, so the order must stay in state 1.
    EXPECT_EQ(state(), 1) << "one ticket of three, not ready";
}

// A ticket counts as ready at Готово or any later stage. The order turns to state 2 on the scan
// that makes the last ticket ready, and only on that scan.
TEST_P(TicketScansTest, EveryTicketReadyMakesTheOrderReadyOnce)
{
    TicketScans scans(services());
    const QString ready = QStringLiteral("Готово");
    auto r = scans.scan(key(m_twoBlinds, 1), ready, kMorning);
    EXPECT_EQ(r.progress.text(), QStringLiteral("1/3 готово"));
    // Установка comes after Готово, so this ticket is counted as ready. The order is not ready yet
    // because the third ticket is unscanned.
    r = scans.scan(key(m_twoBlinds, 2), QStringLiteral("Установка"), kMorning);
    EXPECT_FALSE(r.becameReady);
    EXPECT_TRUE(r.orderNote.isEmpty());
    EXPECT_EQ(state(), 1);
    r = scans.scan(key(m_oneBlind, 1), {}, kMorning); // «Раскрой»: not ready yet
    // Counts are listed in stage order and only for stages that hold tickets.
    EXPECT_EQ(r.progress.stagesText(), QStringLiteral("Раскрой 1, Готово 1, Установка 1"));
    EXPECT_EQ(state(), 1);

    r = scans.scan(key(m_oneBlind, 1), ready, kMorning.addSecs(600));
    EXPECT_TRUE(r.becameReady);
    EXPECT_FALSE(r.readyButHeld);
    EXPECT_EQ(r.progress.text(), QStringLiteral("3/3 готово"));
    EXPECT_EQ(r.orderNote, QStringLiteral("Заказ №17: все изделия готовы, состояние «Готово»."));
    EXPECT_EQ(state(), 2);

    // Scans after that change nothing of the order.
    r = scans.scan(key(m_oneBlind, 1), QStringLiteral("Установка"), kMorning.addSecs(900));
    EXPECT_TRUE(r.recorded());
    EXPECT_FALSE(r.becameReady);
    EXPECT_TRUE(r.orderNote.isEmpty());
    EXPECT_EQ(state(), 2);
}

// A document lock on the order blocks the state change but not the scan record. The readiness
// check runs again on the next scan once the lock is gone.
TEST_P(TicketScansTest, AnOrderHeldByAWindowKeepsItsStateButTheScanIsRecorded)
{
    // The order window of this desk has the order open (another desk's counts the same).
    DataServices &window = services();
    // The lock is taken through the same services the scanner uses, so the scanner sees it as
    // held.
    ASSERT_TRUE(window.TryBlocking(LockDocument, DocOrder, m_order));
    TicketScans scans(services());
    const QString ready = QStringLiteral("Готово");
    scans.scan(key(m_twoBlinds, 1), ready, kMorning);
    scans.scan(key(m_twoBlinds, 2), ready, kMorning);
    auto r = scans.scan(key(m_oneBlind, 1), ready, kMorning);
    EXPECT_TRUE(r.recorded());
    EXPECT_TRUE(r.readyButHeld);
    EXPECT_FALSE(r.becameReady);
    EXPECT_TRUE(r.progress.allReady());
    EXPECT_EQ(r.orderNote, QStringLiteral("Все изделия заказа №17 готовы, но заказ открыт в "
                                          "другом окне: состояние не изменено."));
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(scanRows(), 3);

    // Once the window lets the order go, the next scan of one of its tickets writes the state.
    window.SetBlocking(LockDocument, DocOrder, m_order, false);
    // Repeating Готово adds no row, still 3, yet the check on the order's tickets runs and now
    // writes state 2.
    r = scans.scan(key(m_oneBlind, 1), ready, kMorning.addSecs(300));
    EXPECT_EQ(r.outcome, TicketScanResult::AlreadyRecorded);
    EXPECT_TRUE(r.becameReady);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(scanRows(), 3);
}

// Ticket #1 of the two-blind line gets Пошив, then Сборка two days later. The one-blind ticket
// gets Готово two days later, and ticket #2 stays unscanned.
TEST_P(TicketScansTest, ProgressOfOrdersAndTicketsOfAPeriod)
{
    TicketScans scans(services());
    scans.scan(key(m_twoBlinds, 1), QStringLiteral("Пошив"), kMorning);
    scans.scan(key(m_twoBlinds, 1), QStringLiteral("Сборка"), kMorning.addDays(2));
    scans.scan(key(m_oneBlind, 1), QStringLiteral("Готово"), kMorning.addDays(2));

    // Orders are picked by the order's own date, the day before kMorning. A period starting at
    // kMorning therefore finds nothing.
    const auto orders = scans.progressOfOrders(kMorning.addDays(-1), kMorning);
    ASSERT_EQ(orders.size(), 1);
    const OrderProgress p = orders.value(m_order);
    EXPECT_EQ(p.total, 3);
    EXPECT_EQ(p.scanned, 2);
    EXPECT_EQ(p.ready, 1);
    EXPECT_EQ(p.text(), QStringLiteral("1/3 готово"));
    EXPECT_EQ(p.stagesText(), QStringLiteral("Сборка 1, Готово 1, без отметок 1"));
    EXPECT_TRUE(scans.progressOfOrders(kMorning, kMorning.addDays(7)).isEmpty())
        << "the order is dated the day before";

    // The day of the first scan: the ticket has moved on since, so nothing is listed.
    EXPECT_TRUE(scans.ticketsInPeriod(kMorning, kMorning.addDays(1)).isEmpty());
    const QList<ScanRow> rows = scans.ticketsInPeriod(kMorning, kMorning.addDays(7));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).key, key(m_oneBlind, 1)) << "newest first";
    EXPECT_EQ(rows.at(1).stage, QStringLiteral("Сборка"));
    EXPECT_EQ(rows.at(1).orderNumber, 17);
    EXPECT_EQ(rows.at(1).customer, QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(rows.at(1).width, 1200);
    EXPECT_EQ(rows.at(1).user, QStringLiteral("Цех"));
    // One count per configured stage, five in all. Сборка is at index 2 and Готово at index 3.
    const QList<StageCount> counts = scans.countByStage(rows);
    ASSERT_EQ(counts.size(), 5);
    EXPECT_EQ(counts.at(2).tickets, 1);
    EXPECT_EQ(counts.at(3).tickets, 1);
    // latestScans caps the list at its argument. Three scan rows exist, so asking for 10 gives 3.
    EXPECT_EQ(scans.latestScans(2).size(), 2);
    EXPECT_EQ(scans.latestScans(10).size(), 3);
}

// Scans stay in the table after a line's quantity drops. The period list, the stage counts and the
// order's progress then count only items the current quantity still has.
TEST_P(TicketScansTest, TheWorkshopCountsOnlyTicketsThatStillExist)
{
    TicketScans scans(services());
    const QString sewingStage = QStringLiteral("Пошив");
    for (int item : {1, 2})
        ASSERT_TRUE(scans.scan(key(m_twoBlinds, item), sewingStage, kMorning).recorded());
    ASSERT_TRUE(scans.scan(key(m_oneBlind, 1), sewingStage, kMorning).recorded());
    // Returns the sorted keys of the first day's tickets together with the count at stage index 1,
    // Пошив.
    const auto sewing = [&] {
        const QList<ScanRow> rows = scans.ticketsInPeriod(kMorning, kMorning.addDays(1));
        QStringList keys;
        for (const ScanRow &r : rows)
            keys << r.key;
        keys.sort();
        return std::pair{keys, scans.countByStage(rows).at(1).tickets};
    };
    // The line's quantity lowered after the scans: its second ticket is gone; a fraction of a
    // blind still makes one, as the printed tickets count it.
    const struct
    {
        double quantity;
        int tickets;
    } cases[] = {{2, 3}, {1.5, 3}, {1, 2}, {0, 2}};
    for (const auto &c : cases) {
        db().query(QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=:pQ WHERE ID=:pID;"))
            .bindDouble(QStringLiteral(":pQ"), c.quantity)
            .bindInt(QStringLiteral(":pID"), m_twoBlinds)
            .exec();
        const auto [keys, count] = sewing();
        EXPECT_EQ(count, c.tickets) << c.quantity;
        EXPECT_EQ(keys.size(), c.tickets) << c.quantity;
        EXPECT_EQ(keys.contains(key(m_twoBlinds, 2)), c.tickets == 3) << c.quantity;
        EXPECT_EQ(count, scans.progress(m_order).scanned) << "as the order's progress counts";
    }
}

// With nothing stored the stages are the defaults, whose ready stage is Готово at index 3. Saved
// stages are stored in the t_PIn1GzPARAM row with NumParam 2.
TEST_P(TicketScansTest, TheStagesParameterRoundTrip)
{
    EXPECT_EQ(workshopStages(services()), defaultWorkshopStages());
    EXPECT_EQ(readyStageIndex(defaultWorkshopStages()), 3);
    const QStringList own{QStringLiteral("Резка"), QStringLiteral("Упаковка")};
    setWorkshopStages(services(), own);
    setWorkshopStages(services(), own); // one row, written over
    EXPECT_EQ(workshopStages(services()), own);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzPARAM WHERE NumParam=2;")).toInt(), 1);
    EXPECT_EQ(readyStageIndex(own), 1) << "without «Готово» the last stage is the ready one";

    TicketScans scans(services());
    // An empty stage takes the first configured stage, and the next one moves to Упаковка.
    // Упаковка is the ready stage of this list, so progress reads 1/3.
    EXPECT_EQ(scans.scan(key(m_oneBlind, 1), {}, kMorning).stage, QStringLiteral("Резка"));
    auto r = scans.scan(key(m_oneBlind, 1), {}, kMorning.addSecs(3600));
    EXPECT_EQ(r.stage, QStringLiteral("Упаковка"));
    EXPECT_EQ(r.progress.text(), QStringLiteral("1/3 готово"));
}

// Each edit returns an error text, or an empty string on success. Names are trimmed and compared
// without regard to case. A rename that matches only its own entry is allowed.
TEST(WorkshopStageListTest, RefusesEmptyBlankAndDuplicateNames)
{
    WorkshopStageList list(defaultWorkshopStages());
    EXPECT_EQ(list.add(QStringLiteral("  ")),
              QStringLiteral("Название этапа не может быть пустым!"));
    EXPECT_EQ(list.add(QStringLiteral("готово")),
              QStringLiteral("Этап «Готово» уже есть в списке!"));
    EXPECT_EQ(list.rename(0, QStringLiteral("Пошив")),
              QStringLiteral("Этап «Пошив» уже есть в списке!"));
    EXPECT_TRUE(list.rename(0, QStringLiteral(" раскрой ")).isEmpty()) << "its own name";
    EXPECT_TRUE(list.add(QStringLiteral(" Упаковка ")).isEmpty());
    EXPECT_EQ(list.stages().last(), QStringLiteral("Упаковка"));
    EXPECT_EQ(list.moveUp(0), QStringLiteral("Этап уже первый в списке."));
    EXPECT_EQ(list.moveDown(5), QStringLiteral("Этап уже последний в списке."));
    // Упаковка moves from index 5 to 4, which leaves Установка last. Установка is then the one
    // stage left after removing from the front.
    EXPECT_TRUE(list.moveUp(5).isEmpty());
    EXPECT_EQ(list.stages().at(4), QStringLiteral("Упаковка"));
    while (list.stages().size() > 1)
        EXPECT_TRUE(list.remove(0).isEmpty());
    EXPECT_EQ(list.remove(0), QStringLiteral("В списке должен остаться хотя бы один этап!"));
    EXPECT_EQ(list.stages(), QStringList{QStringLiteral("Установка")});
    // check validates a whole list at once. It refuses an empty list and names that differ only by
    // case.
    EXPECT_EQ(WorkshopStageList::check({}),
              QStringLiteral("В списке должен остаться хотя бы один этап!"));
    EXPECT_FALSE(WorkshopStageList::check({QStringLiteral("А"), QStringLiteral("а")}).isEmpty());
}

// Two desks scan the tickets of one order at the same time, each ticket by both (a scanner at
// each end of the bench): every ticket gets its stage once, and the order becomes «Готово»
// exactly once.
TEST_P(TicketScansTest, TwoDesksScanningOneOrderAtOnce)
{
    // Raising the line to 6 blinds gives 7 tickets in all. The query is finished before the
    // connection it runs on is reset below.
    Query more = db().query(QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=6 WHERE ID=:pID;"));
    more.bindInt(QStringLiteral(":pID"), m_twoBlinds);
    more.exec();
    more.finish();
    QStringList keys;
    for (int item = 1; item <= 6; ++item)
        keys << key(m_twoBlinds, item);
    keys << key(m_oneBlind, 1);
    // The desks open the database shared; the set-up's exclusive connection goes.
    m_services.reset();
    m_db.reset();
    std::atomic<int> recorded = 0;
    std::atomic<int> becameReady = 0;
    std::atomic<int> failures = 0;
    auto desk = [&](bool backwards) {
        try {
            std::unique_ptr<Connection> c;
            // While the other desk is opening the database, an open can fail. It is retried every
            // 50 ms, up to about 100 attempts, and then the error is rethrown and counted as a
            // failure.
            for (int attempt = 0; !c; ++attempt) {
                try {
                    c = m_database->open(ShareMode::Shared, false);
                } catch (const DbError &) {
                    if (attempt >= 100)
                        throw;
                    QThread::msleep(50);
                }
            }
            // Each desk has its own connection and services under the same user, as two
            // workstations would.
            DataServices s(*c, m_user);
            TicketScans scans(s);
            for (int i = 0; i < keys.size(); ++i) {
                // One desk scans from the first key and the other from the last, so both scan
                // every key in opposite order.
                const QString &k = keys.at(backwards ? keys.size() - 1 - i : i);
                const auto r = scans.scan(k, QStringLiteral("Готово"), kMorning);
                // Across both desks each ticket must be recorded exactly once, 7 in all, and
                // exactly one scan may turn the order ready.
                recorded += r.recorded() ? 1 : 0;
                becameReady += r.becameReady ? 1 : 0;
            }
        } catch (const DbError &) {
            ++failures;
        }
    };
    std::thread first(desk, false);
    std::thread second(desk, true);
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(recorded, keys.size());
    EXPECT_EQ(becameReady, 1);
    // The connection is reopened only after both threads have joined, for the checks that follow.
    m_db = m_database->open(ShareMode::Shared, false);
    m_services = std::make_unique<DataServices>(*m_db, m_user);
    EXPECT_EQ(scanRows(), keys.size());
    // Each ticket should have exactly one scan row. Items go up to 6, so id_str*100+item gives
    // distinct values for different tickets.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT id_str * 100 + item) FROM "
                                    "t_PIn1GzScan;"))
                  .toInt(),
              keys.size());
    EXPECT_EQ(state(), 2);
}

VORLAN_DB_TEST_SUITE(TicketScansTest);
