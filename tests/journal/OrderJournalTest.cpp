/*
 * Tests the order journal's listing and its text helpers against the fixture's database and
 * settings. The period and kinds in m_settings decide which orders RefreshWork lists. Tests add
 * orders, refresh the journal, then read the grid through ids, rows, forEachRow or the search
 * calls. Other tests cover keeping the current row across refreshes, reading rows lazily, updating
 * sale flags month by month with a progress callback, and the static formatting of amounts, dates,
 * times and states.
 */
#include "JournalFixture.h"

#include "support/WorkstationZone.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class OrderJournalTest : public JournalFixture
{
};

TEST_P(OrderJournalTest, PeriodIsEveryMomentOfItsDaysAndNothingAfter)
{
    const QDate march1(2026, 3, 1), march31(2026, 3, 31);
    // Orders placed around the period's edges: one second before the start, the start itself, an
    // evening and the last second of the final day, and midnight after it. Only the middle three
    // may be listed.
    const qint64 before = orderAt(1, QDateTime(march1.addDays(-1), QTime(23, 59, 59)));
    const qint64 first = orderAt(2, QDateTime(march1, QTime(0, 0)));
    const qint64 evening = orderAt(3, QDateTime(march31, QTime(18, 0)));
    const qint64 last = orderAt(4, QDateTime(march31, QTime(23, 59, 59)));
    const qint64 nextDay = orderAt(5, QDateTime(march31.addDays(1), QTime(0, 0)));
    Q_UNUSED(before);
    Q_UNUSED(nextDay);

    OrderJournal &j = journal();
    EXPECT_EQ(j.caption(), QStringLiteral("Журнал МОДУЛЯ: Vorlan [01.03.2026 - 31.03.2026]"));
    // RefreshWork returns the index of the current row. With three rows the newest is at index 2.
    EXPECT_EQ(j.RefreshWork(), 2) << "the newest row is the current one";
    EXPECT_EQ(ids(j), (QList<qint64>{first, evening, last}))
        << "01.04 00:00 belongs to the next period";

    // A start after the end lists nothing.
    m_settings.gDateFirstG = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
    // A start after the end lists no rows, and the current row is -1.
    EXPECT_EQ(j.RefreshWork(), -1);
    EXPECT_TRUE(ids(j).isEmpty());
}

TEST_P(OrderJournalTest, RowsShowTheGridsFieldsInDateOrder)
{
    Order a;
    a.numdoc = 17;
    a.dt = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 9));
    a.summa = 1234567.891;
    a.state = 2;
    a.kontra = 0; // no counterparty
    const qint64 noKontra = order(a);
    Order b;
    b.numdoc = 18;
    // Orders with the same date and time are listed by ID. So noKontra comes before second, and
    // both come after the earlier order c.
    b.dt = a.dt; // the same second: the older ID first
    b.user = m_manager;
    b.kontra = m_other;
    b.flProv = 1;
    const qint64 second = order(b);
    Order c;
    c.dt = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    const qint64 earliest = order(c);
    Order gone;
    // An order whose user is not in tUser must be left out, which the ASSERT below checks.
    gone.user = 999; // no such user
    order(gone);

    OrderJournal &j = journal();
    j.RefreshWork();
    ASSERT_EQ(ids(j), (QList<qint64>{earliest, noKontra, second}))
        << "an order of a user missing from tUser is not listed";
    const QueryRowsModel &m = j.rows();
    auto cell = [&](int row, const char *field) {
        return m.data(m.index(row, m.columnOf(QString::fromLatin1(field)))).toString();
    };
    EXPECT_EQ(cell(1, "VDName"), QStringLiteral("Заказ на производство"));
    EXPECT_EQ(cell(1, "numdoc"), QStringLiteral("17"));
    EXPECT_EQ(cell(1, "datedoc"), QStringLiteral("09.03.2026"));
    EXPECT_EQ(cell(1, "dt_doc"), QStringLiteral("14:05:09"));
    // Amounts are rounded to two decimals with grouped thousands: 1234567.891 becomes
    // 1,234,567.89.
    EXPECT_EQ(cell(1, "summadoc"), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(cell(1, "NameKA"), QStringLiteral("???"));
    EXPECT_EQ(cell(1, "UsName"), QStringLiteral("Оператор"));
    EXPECT_EQ(cell(1, "koment"), QStringLiteral("звонить заранее"));
    EXPECT_EQ(cell(1, "fl_state"), QString()) << "the state is an icon";
    EXPECT_EQ(cell(2, "NameKA"), QStringLiteral("ИП Иванов"));
    EXPECT_EQ(cell(2, "UsName"), QStringLiteral("Менеджер"));
    EXPECT_EQ(j.kindOf(1), 50);
    // Row 1 has state 2 and no posting and gets image 2. Row 2 has no state set and posting 1 and
    // gets image 3. Both match the states table at the end of the file, where the image is the
    // state plus three when the posting flag is 1.
    EXPECT_EQ(OrderJournal::stateImage(m.field(1, "fl_state"), m.field(1, "flProvDocReal")), 2);
    EXPECT_EQ(OrderJournal::stateImage(m.field(2, "fl_state"), m.field(2, "flProvDocReal")), 3);
    // Hidden fields report column -1.
    EXPECT_EQ(m.columnOf(QStringLiteral("ID")), -1) << "ID, KVD, flProvDocReal are not shown";

    // Kinds: no known kind ticked still lists orders.
    for (const qint16 kinds : {qint16(0), qint16(2)}) {
        // Kind filter values 0 and 2 must still list all three orders.
        m_settings.gSelGurnalGMF = kinds;
        j.RefreshWork();
        EXPECT_EQ(ids(j).size(), 3) << kinds;
    }
}

// The listing's reading: the grid's rows, in its order, handed over one at a time until the
// reader has had enough.
TEST_P(OrderJournalTest, EachRowIsHandedOverAsReadUntilTheReaderStops)
{
    Order a;
    a.numdoc = 17;
    a.dt = QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59));
    a.kontra = 0;
    a.state = 2;
    a.flProv = 1;
    const qint64 last = order(a);
    const qint64 first = orderAt(18, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    const qint64 sameSecond = orderAt(19, a.dt);
    // This order falls on the day after the period and is never handed over.
    orderAt(20, QDateTime(QDate(2026, 4, 1), QTime(0, 0)));

    OrderJournal &j = journal();
    j.RefreshWork();
    const QList<qint64> grid = ids(j);
    // sameSecond has the same date and time as last but a higher ID, so it comes after it.
    ASSERT_EQ(grid, (QList<qint64>{first, last, sameSecond}));

    QList<OrderJournal::Row> rows;
    // forEachRow returns how many rows it handed over. A callback that returns true each time sees
    // all three.
    EXPECT_EQ(j.forEachRow([&](const OrderJournal::Row &r) {
        rows << r;
        return true;
    }),
              3);
    ASSERT_EQ(rows.size(), 3);
    QList<qint64> listed;
    for (const OrderJournal::Row &r : rows)
        listed << r.id;
    EXPECT_EQ(listed, grid);
    const OrderJournal::Row &r = rows.at(1);
    EXPECT_EQ(r.kind, 50);
    EXPECT_EQ(r.kindName, QStringLiteral("Заказ на производство"));
    EXPECT_EQ(r.number.toLongLong(), 17);
    EXPECT_EQ(r.dt.date, QDate(2026, 3, 31));
    EXPECT_EQ(r.dt.time, QTime(23, 59, 59));
    // a never set a sum, so 1234.5 is the fixture Order's default. The comment and counterparty
    // checks below also rely on fixture defaults.
    EXPECT_EQ(r.sum.toDouble(), 1234.5);
    EXPECT_EQ(r.counterparty, QStringLiteral("???"));
    EXPECT_EQ(r.user, QStringLiteral("Оператор"));
    EXPECT_EQ(r.comment, QStringLiteral("звонить заранее"));
    // State 2 with posting 1 gives image 5 (2 + 3).
    EXPECT_EQ(r.stateImage, 5) << "ready and posted";
    EXPECT_EQ(rows.at(0).dt.time, QTime(0, 0));
    EXPECT_EQ(rows.at(0).counterparty, QStringLiteral("ООО Ромашка"));

    int seen = 0;
    // The callback returns false on the second row, so exactly two rows are handed over and no
    // third is read.
    EXPECT_EQ(j.forEachRow([&](const OrderJournal::Row &) { return ++seen < 2; }), 2);
    EXPECT_EQ(seen, 2) << "no row read after the reader stopped";
    // The grid reads its statement again afterwards.
    EXPECT_EQ(j.RefreshWork(), 2);
}

TEST_P(OrderJournalTest, RefreshKeepsTheRowNumberOrFallsBackToTheLastRow)
{
    QList<qint64> orders;
    for (int i = 0; i < 5; ++i)
        orders << orderAt(i + 1, QDateTime(QDate(2026, 3, 2 + i), QTime(9, 0)));
    OrderJournal &j = journal();
    j.RefreshWork();
    const qint64 added = orderAt(9, QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
    // The added order has a later date, so it lands at row 5. Row 3 still exists and is kept.
    EXPECT_EQ(j.refreshKeepingPosition(3), 3);
    EXPECT_EQ(j.idOf(5), added);

    db().execute(QStringLiteral("DELETE FROM t_PIn1GzDocZakaz WHERE numdoc>2;"));
    // Only numbers 1 and 2 remain, so requested row 3 falls back to the last row, index 1.
    EXPECT_EQ(j.refreshKeepingPosition(3), 1) << "fewer rows: the last one";
    db().execute(QStringLiteral("DELETE FROM t_PIn1GzDocZakaz;"));
    EXPECT_EQ(j.refreshKeepingPosition(1), -1);
    // An empty journal reports -1, may still create orders, and gives 0 as the order to edit.
    EXPECT_TRUE(j.canCreate(-1)) << "an empty journal starts new orders";
    EXPECT_EQ(j.orderToEdit(0), 0);
}

TEST_P(OrderJournalTest, ARefreshReadsOnlyAsFarAsTheCurrentRow)
{
    {
        // All 600 inserts are committed together in one transaction.
        Transaction tx(db());
        for (int i = 0; i < 600; ++i)
            orderAt(i + 1, QDateTime(QDate(2026, 3, 1 + i % 28), QTime(8, 0).addSecs(i)));
        tx.commit();
    }
    OrderJournal &j = journal();
    EXPECT_EQ(j.refreshKeepingPosition(10), 10);
    // Keeping row 10 fetches only enough rows to reach it, fewer than all 600.
    EXPECT_LT(j.rows().rowCount(), 600) << "the grid reads the rest as it scrolls";
    // Asking for row 599 reads through to the last row, and a plain refresh then makes that newest
    // row current.
    EXPECT_EQ(j.refreshKeepingPosition(599), 599);
    EXPECT_EQ(j.RefreshWork(), 599);
}

TEST_P(OrderJournalTest, SearchNarrowsByNumberOrCounterpartyAndTakesTypedWildcardsLiterally)
{
    // The percent sign in this name lets the search cases show that a typed "%" is matched as a
    // character, not as a wildcard.
    const qint64 romashka = named("tKontra", QStringLiteral("Ромашка 100%"));
    Order o;
    o.numdoc = 120;
    o.kontra = romashka;
    const qint64 n120 = order(o);
    o.numdoc = 12;
    o.kontra = m_other;
    const qint64 n12 = order(o);
    o.numdoc = 312;
    o.kontra = 0;
    const qint64 n312 = order(o);
    o.numdoc = 5;
    o.kontra = m_kontra;
    const qint64 n5 = order(o);

    OrderJournal &j = journal();
    EXPECT_EQ(j.searchField(), OrderJournal::SearchCounterparty) << "the counterparty at start";
    j.RefreshWork();
    const struct
    {
        OrderJournal::SearchField field;
        const char *text;
        QList<qint64> rows;
    } cases[] = {
        {OrderJournal::SearchCounterparty, "ромаш", {n120, n5}},
        {OrderJournal::SearchCounterparty, "ИВАНОВ", {n12}},
        {OrderJournal::SearchCounterparty, "100%", {n120}},
        {OrderJournal::SearchCounterparty, "%", {n120}},
        {OrderJournal::SearchCounterparty, "_", {}},
        {OrderJournal::SearchCounterparty, "???", {n312}},
        {OrderJournal::SearchCounterparty, "", {n120, n12, n312, n5}},
        {OrderJournal::SearchNumber, "12", {n120, n12}},
        {OrderJournal::SearchNumber, " 5 ", {n5}},
        {OrderJournal::SearchNumber, "1_", {}},
        {OrderJournal::SearchNumber, "x", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        j.setSearchField(c.field);
        // setSearchText returns the index of the newest matching row, so an empty result returns
        // -1.
        const int newest = j.setSearchText(QString::fromUtf8(c.text));
        EXPECT_EQ(ids(j), c.rows);
        EXPECT_EQ(newest, int(c.rows.size()) - 1);
    }
    // Another column re-applies the text typed.
    j.setSearchField(OrderJournal::SearchCounterparty);
    j.setSearchText(QStringLiteral("5"));
    EXPECT_TRUE(ids(j).isEmpty());
    j.setSearchField(OrderJournal::SearchNumber);
    EXPECT_EQ(ids(j), (QList<qint64>{n5}));
}

TEST_P(OrderJournalTest, SaleFlagsFollowThePostingWithinThePeriodOnly)
{
    const qint64 posted = saleDocument(true);
    const qint64 unposted = saleDocument(false);
    struct Case
    {
        const char *what;
        QDateTime dt;
        qint64 docReal;
        QVariant before;
        int after;
    };
    const Case cases[] = {
        {"posted", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), posted, QVariant(), 1},
        {"unposted", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), unposted, 1, 0},
        {"deleted in the host", QDateTime(QDate(2026, 3, 6), QTime(9, 0)), 9999, 1, 0},
        {"none", QDateTime(QDate(2026, 3, 31), QTime(23, 0)), 0, QVariant(), 0},
        {"the day after the period", QDateTime(QDate(2026, 4, 1), QTime(0, 0)), posted, 0, 0},
        {"before the period", QDateTime(QDate(2026, 2, 28), QTime(23, 0)), unposted, 1, 1},
    };
    QList<qint64> orders;
    for (const Case &c : cases) {
        Order o;
        o.dt = c.dt;
        o.docReal = c.docReal;
        o.flProv = c.before;
        orders << order(o);
    }
    // count returns the first column of the single row, which here is the flag itself. A null flag
    // reads as -1.
    auto flags = [&] {
        QList<int> out;
        for (const qint64 id : orders)
            out << int(count(
                QStringLiteral("SELECT COALESCE(flProvDocReal, -1) FROM t_PIn1GzDocZakaz WHERE "
                               "ID=%1;")
                    .arg(id)));
        return out;
    };
    const QList<int> initial = flags();
    OrderJournal &j = journal();

    // No: nothing changes. Stopped half-way: nothing changes either.
    m_prompter.answerConfirm(false);
    EXPECT_FALSE(j.updateSaleFlags());
    m_settings.gDateFirstG = QDateTime(QDate(2026, 1, 15), QTime(0, 0));
    QList<std::pair<int, int>> steps;
    m_prompter.answerConfirm(true);
    // Progress comes as (done, total) in months. The callback returns false when done reaches 2,
    // so the run stops and every flag stays as it was.
    EXPECT_FALSE(j.updateSaleFlags([&](int done, int total) {
        steps << std::pair{done, total};
        return done < 2;
    }));
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}))
        << "15.01 to 31.03 is three months";
    EXPECT_EQ(flags(), initial);

    m_settings.gDateFirstG = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    m_prompter.answerConfirm(true);
    steps.clear();
    // With a one-month period, progress is (0, 1) then (1, 1), and the update finishes and returns
    // true.
    EXPECT_TRUE(j.updateSaleFlags([&](int done, int total) {
        steps << std::pair{done, total};
        return true;
    }));
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{0, 1}, {1, 1}}));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(flags().at(i), cases[i].after) << cases[i].what;
    EXPECT_EQ(m_prompter.shown().first(),
              QStringLiteral("Обновить связи с документами реализации!\rПроцесс может занять "
                             "продолжительное время.\rПродолжить?"));
    // refreshSaleFlags returns how many flags it changed. Every flag is already current, so it
    // changes none.
    EXPECT_EQ(j.refreshSaleFlags(), 0) << "a second run changes nothing";
}

TEST(OrderJournalTexts, AmountsDatesAndStates)
{
    const struct
    {
        QChar separator;
        double value;
        const char *text;
    } amounts[] = {
        {QChar('.'), 0, "0.00"},
        {QChar('.'), 999.995, "1,000.00"},
        {QChar('.'), 1234567.891, "1,234,567.89"},
        {QChar('.'), -1234.5, "-1,234.50"},
        {QChar('.'), -0.001, "0.00"},
        {QChar(','), 1234.5, "1\u00A0234,50"},
    };
    for (const auto &a : amounts) {
        NumberFormat::forceDecimalSeparator(a.separator);
        EXPECT_EQ(OrderJournal::amountText(a.value), QString::fromUtf8(a.text)) << a.value;
    }
    // An empty QChar drops the forced separator, so later tests use the normal one.
    NumberFormat::forceDecimalSeparator(QChar());
    // A null amount gives empty text, not 0.00.
    EXPECT_EQ(OrderJournal::amountText(QVariant()), QString());

    // SQLite hands texts back, PostgreSQL dates and date-times.
    const QVariant stamps[] = {QVariant(QStringLiteral("2026-03-09 07:05:09")),
                               QVariant(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 9)))};
    for (const QVariant &v : stamps) {
        EXPECT_EQ(OrderJournal::dateText(v), QStringLiteral("09.03.2026"));
        EXPECT_EQ(OrderJournal::timeText(v), QStringLiteral("07:05:09"));
    }
    EXPECT_EQ(OrderJournal::dateText(QStringLiteral("2026-03-09")), QStringLiteral("09.03.2026"));
    EXPECT_EQ(OrderJournal::dateText(QDate(2026, 3, 9)), QStringLiteral("09.03.2026"));
    EXPECT_EQ(OrderJournal::timeText(QVariant()), QString());

    // A stored moment shows as it is stored, whatever the workstation's zone makes of it: the
    // ends of a day, and the hour the clocks skip (29.03.2020) or repeat (25.10.2020) there.
    const WorkstationZone zone("Europe/Berlin");
    const struct
    {
        const char *stored, *date, *time;
    } stored[] = {
        {"2020-03-29 00:00:00", "29.03.2020", "00:00:00"},
        {"2020-03-29 02:30:00", "29.03.2020", "02:30:00"},
        {"2020-03-29T02:30:00", "29.03.2020", "02:30:00"},
        {"2020-10-25 02:30:00", "25.10.2020", "02:30:00"},
        {"2020-12-31 23:59:59", "31.12.2020", "23:59:59"},
        {"2020-02-30 10:00:00", "", ""},
    };
    for (const auto &t : stored) {
        const QVariant v(QString::fromLatin1(t.stored));
        EXPECT_EQ(OrderJournal::dateText(v), QLatin1String(t.date)) << t.stored;
        EXPECT_EQ(OrderJournal::timeText(v), QLatin1String(t.time)) << t.stored;
    }

    const struct
    {
        QVariant state, posted;
        int image;
    } states[] = {{0, QVariant(), 0}, {1, 0, 1}, {2, 1, 5}, {0, 1, 3}, {QVariant(), 1, 3}};
    for (const auto &s : states)
        EXPECT_EQ(OrderJournal::stateImage(s.state, s.posted), s.image);
    EXPECT_EQ(OrderJournal::stateName(4), QStringLiteral("В работе, расход проведен"));
}

VORLAN_DB_TEST_SUITE(OrderJournalTest);

} // namespace
