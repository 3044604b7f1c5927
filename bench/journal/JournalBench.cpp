// The order journal over 1,000,000 orders spread over ten years, with 2,000 counterparties and
// 20 users: opening one month's journal (every order of the month read, the newest current),
// one keystroke of the counterparty search, and `vorlan journal` of a month and of a year as
// CSV and JSON (its output thrown away; the time per row is its counter), each beside the same
// statement through the SQLite C API. The set-up prints how SQLite runs the statement: a range
// of the date index, not the whole table.

#include "CliSession.h"
#include "JournalCommand.h"
#include "journal/OrderJournal.h"
#include "platform/JetLike.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "support/SqliteRows.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace vorlan;

namespace {

constexpr int kOrders = 1000000;
constexpr int kCounterparties = 2000;
constexpr int kUsers = 20;
const QDate kFirstDay(2016, 1, 1);
const QDate kLastDay(2025, 12, 31);
// The month the journal shows.
const QDate kMonthFrom(2021, 6, 1);
const QDate kMonthTo(2021, 6, 30);

// Forty surnames, fifty of each with a number: "ИП Иванов 17".
const char *const kSurnames[] = {
    "Иванов",   "Петров",  "Сидоров", "Смирнов",  "Кузнецов",    "Попов",    "Васильев",  "Соколов",
    "Михайлов", "Новиков", "Фёдоров", "Морозов",  "Волков",      "Алексеев", "Лебедев",   "Семёнов",
    "Егоров",   "Павлов",  "Козлов",  "Степанов", "Николаев",    "Орлов",    "Андреев",   "Макаров",
    "Никитин",  "Захаров", "Зайцев",  "Соловьёв", "Борисов",     "Яковлев",  "Григорьев", "Романов",
    "Воробьёв", "Сергеев", "Кузьмин", "Фролов",   "Александров", "Дмитриев", "Королёв",   "Гусев",
};

struct Fixture : bench::BenchDatabase
{
    ModuleSettings settings;

    Fixture()
        : BenchDatabase(QStringLiteral("journal.db"), {ShareMode::Shared, true, 1})
    {
        db->useWriteAheadLog();
        Transaction tx(*db);
        {
            Query user = db->query(
                QStringLiteral("INSERT INTO tUser (name, UserLevel) VALUES (:pName, 1);"));
            for (int u = 1; u <= kUsers; ++u)
                user.bindText(QStringLiteral(":pName"), QStringLiteral("Менеджер %1").arg(u))
                    .exec();
            Query kontra = db->query(QStringLiteral(
                "INSERT INTO tKontra (kod, name, typefields) VALUES (:pKod, :pName, 1);"));
            for (int k = 0; k < kCounterparties; ++k)
                kontra.bindInt(QStringLiteral(":pKod"), k + 1)
                    .bindText(QStringLiteral(":pName"),
                              (k % 3 == 0 ? QStringLiteral("ООО ") : QStringLiteral("ИП "))
                                  + QString::fromUtf8(kSurnames[k % 40])
                                  + QStringLiteral(" %1").arg(k / 40 + 1))
                    .exec();
        }
        // In date order, as the desks wrote them; one order in a hundred without counterparty.
        // UTC only to spare a time zone look-up per order; the stored text is the same.
        const QDateTime start(kFirstDay, QTime(0, 0), Qt::UTC);
        const qint64 span = start.secsTo(QDateTime(kLastDay.addDays(1), QTime(0, 0), Qt::UTC));
        Query order = db->query(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "koment, id_user_creater, id_user, fl_state, id_DocReal, flProvDocReal) VALUES "
            "(:pNum, :pDt, :pSum, 50, :pKA, :pKom, :pUser, :pUser, :pState, 0, :pFl);"));
        quint32 random = 12345;
        for (int i = 0; i < kOrders; ++i) {
            random = random * 1664525u + 1013904223u;
            const qint64 kontra = random % 100 == 0 ? 0 : qint64(random >> 8) % kCounterparties + 1;
            order.bindInt(QStringLiteral(":pNum"), i + 1)
                .bindDateTime(QStringLiteral(":pDt"), start.addSecs(span * i / kOrders))
                .bindDouble(QStringLiteral(":pSum"), double(random % 5000000) / 100)
                .bindInt(QStringLiteral(":pKA"), kontra)
                .bindText(QStringLiteral(":pKom"),
                          i % 4 == 0 ? QStringLiteral("звонить заранее") : QString())
                .bindInt(QStringLiteral(":pUser"), i % kUsers + 1)
                .bindInt(QStringLiteral(":pState"), (random >> 4) % 3)
                .bindInt(QStringLiteral(":pFl"), (random >> 6) % 2)
                .exec();
        }
        order.finish();
        tx.commit();
        settings.gDateFirstG = kMonthFrom.startOfDay();
        settings.gDateEndG = kMonthTo.startOfDay();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The statement the journal runs, with its parameters bound, through the C API.
struct CApi
{
    sqlite3 *h = nullptr;
    sqlite3_stmt *month = nullptr;
    sqlite3_stmt *search = nullptr;

    CApi()
    {
        sqlite3_open_v2(fixture().path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        // The journal's LIKE ignores the case of every alphabet; the same function here.
        installJetLike(h);
        const SqlDialect dialect(Engine::SQLite);
        sqlite3_prepare_v2(
            h,
            utf8(OrderJournal::journalSql(dialect, 1, OrderJournal::SearchCounterparty, false))
                .c_str(),
            -1, &month, nullptr);
        sqlite3_prepare_v2(
            h,
            utf8(OrderJournal::journalSql(dialect, 1, OrderJournal::SearchCounterparty, true))
                .c_str(),
            -1, &search, nullptr);
        for (sqlite3_stmt *st : {month, search}) {
            sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":pDateBeg_d1"),
                              "2021-06-01 00:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":pDateEnd_d1"),
                              "2021-07-01 00:00:00", -1, SQLITE_STATIC);
        }
    }
    ~CApi()
    {
        sqlite3_finalize(month);
        sqlite3_finalize(search);
        sqlite3_close(h);
    }
    int openMonth() { return stepAllRows(month); }
    int find(const std::string &pattern)
    {
        sqlite3_bind_text(search, sqlite3_bind_parameter_index(search, ":pFind_d1"),
                          pattern.c_str(), -1, SQLITE_TRANSIENT);
        return stepAllRows(search);
    }
};

// Opening the window's journal: the statement of the month, every row read, the newest one
// current.
void BM_OpenMonth(benchmark::State &state)
{
    Fixture &f = fixture();
    ScriptedPrompter prompter;
    ModuleSettings settings = f.settings;
    int rows = 0;
    for (auto _ : state) {
        OrderJournal journal(*f.services, prompter, settings, 1);
        rows = journal.RefreshWork() + 1;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenMonth)->Unit(benchmark::kMillisecond);

void BM_OpenMonth_CApi(benchmark::State &state)
{
    CApi c;
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = c.openMonth());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenMonth_CApi)->Unit(benchmark::kMillisecond);

// One keystroke of the counterparty search: the text grows by one letter (and back, so every
// pass reads the month again), the rows found read, the newest current.
void BM_CounterpartyKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    ScriptedPrompter prompter;
    ModuleSettings settings = f.settings;
    OrderJournal journal(*f.services, prompter, settings, 1);
    journal.RefreshWork();
    bool longer = false;
    int rows = 0;
    for (auto _ : state) {
        longer = !longer;
        rows = journal.setSearchText(longer ? QStringLiteral("ивано") : QStringLiteral("иван")) + 1;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CounterpartyKeystroke)->Unit(benchmark::kMillisecond);

void BM_CounterpartyKeystroke_CApi(benchmark::State &state)
{
    CApi c;
    const std::string shorter = utf8(
        OrderJournal::searchPattern(OrderJournal::SearchCounterparty, QStringLiteral("иван")));
    const std::string longer = utf8(
        OrderJournal::searchPattern(OrderJournal::SearchCounterparty, QStringLiteral("ивано")));
    bool grow = false;
    int rows = 0;
    for (auto _ : state) {
        grow = !grow;
        benchmark::DoNotOptimize(rows = c.find(grow ? longer : shorter));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CounterpartyKeystroke_CApi)->Unit(benchmark::kMillisecond);

// The orders from `from` up to, not including, `before`.
int countOrders(const char *from, const char *before)
{
    CApi c;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(c.h, "SELECT COUNT(*) FROM t_PIn1GzDocZakaz WHERE dt_doc>=?1 AND dt_doc<?2;",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, from, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, before, -1, SQLITE_STATIC);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return n;
}

// Standard output sent to /dev/null while it lives.
class DiscardedStdout
{
public:
    DiscardedStdout()
        : m_saved(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~DiscardedStdout()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    DiscardedStdout(const DiscardedStdout &) = delete;
    DiscardedStdout &operator=(const DiscardedStdout &) = delete;

private:
    int m_saved;
};

// `vorlan journal --from ... --to ...` as the tool runs it: the database opened, the rows read
// and written. Argument 0: a month (June 2021) or a year (2021); argument 1: CSV or JSON.
void BM_CliJournal(benchmark::State &state)
{
    const QString db = fixture().path;
    QTemporaryDir home; // a desk of its own: the period comes from the arguments
    qputenv("VORLAN_HOME", home.path().toUtf8());
    const bool year = state.range(0) == 1;
    QStringList args{QStringLiteral("--from"),
                     year ? QStringLiteral("2021-01-01") : QStringLiteral("2021-06-01"),
                     QStringLiteral("--to"),
                     year ? QStringLiteral("2021-12-31") : QStringLiteral("2021-06-30")};
    if (state.range(1) == 1)
        args << QStringLiteral("--format") << QStringLiteral("json");
    const int rows = countOrders(year ? "2021-01-01 00:00:00" : "2021-06-01 00:00:00",
                                 year ? "2022-01-01 00:00:00" : "2021-07-01 00:00:00");
    int code = 0;
    const cli::Session session = cli::Session::fromOptions(std::nullopt, db, 1);
    {
        DiscardedStdout discard;
        for (auto _ : state)
            benchmark::DoNotOptimize(code = runJournalCommand(session, args));
    }
    if (code != 0)
        state.SkipWithError("vorlan journal failed");
    state.counters["rows"] = rows;
    state.counters["per_row"] = benchmark::Counter(
        double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(year ? "year" : "month") + (state.range(1) == 1 ? " json" : " csv"));
}
BENCHMARK(BM_CliJournal)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// How SQLite runs the month's statement.
void printPlan()
{
    CApi c;
    const std::string sql = "EXPLAIN QUERY PLAN " + std::string(sqlite3_sql(c.month));
    sqlite3_stmt *plan = nullptr;
    sqlite3_prepare_v2(c.h, sql.c_str(), -1, &plan, nullptr);
    std::fprintf(stderr, "The journal's statement runs as:\n");
    while (sqlite3_step(plan) == SQLITE_ROW)
        std::fprintf(stderr, "  %s\n",
                     reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
}

} // namespace

int main(int argc, char **argv)
{
    return vorlan::bench::runBenchmarks(argc, argv, [] {
        fixture();
        printPlan();
    });
}
