// Shared data services through Connection, side by side with the same statements through the
// SQLite C API prepared once.

#include "data/DataServices.h"
#include "data/HostSchema.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

using namespace vorlan;

namespace {

// Goods 1..kRepeated are looked up again and again; the ones after them each once (first use).
constexpr int kRepeated = 500;
// 500 repeated goods plus 3 repetitions × 10,000 first-use goods exactly fills these 30,500; the
// static_assert below checks it.
constexpr int kGoods = 30500;

// Members are destroyed in reverse order, so the connection closes before the temporary directory
// is removed.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Connection> db;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.db"));
        db = Connection::open({path, ShareMode::Shared});
        // The schema is created before the transaction below fills tCena.
        createHostDatabase(*db);
        Transaction tx(*db);
        // Every goods item has three prices under each of two price types.
        for (int g = 1; g <= kGoods; ++g)
            for (int t = 1; t <= 2; ++t)
                for (int m = 1; m <= 3; ++m) {
                    // The statement is built anew for each of the 183,000 rows, inside one
                    // transaction. The dates are 1 March, 1 June and 1 September, and the price is
                    // g × 1.5 + m; for example, goods 2 with m = 3 costs 6.
                    Query q = db->query(
                        QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, DateSet, Cena) "
                                       "VALUES (:pTovar, :pTypeCen, :pDate, :pCena);"));
                    q.bindInt(QStringLiteral(":pTovar"), g);
                    q.bindInt(QStringLiteral(":pTypeCen"), t);
                    q.bindDate(QStringLiteral(":pDate"), QDate(2026, m * 3, 1));
                    q.bindDouble(QStringLiteral(":pCena"), g * 1.5 + m);
                    q.exec();
                }
        tx.commit();
    }
};

// The database is built once, on the first call, and every benchmark then shares it.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The reference: one statement prepared once on a handle of its own, the IDs bound.
class CApiPrice
{
public:
    // This opens a handle separate from the fixture's connection and prepares the lookup once.
    CApiPrice()
    {
        sqlite3_open_v2(fixture().path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(m_db,
                           "SELECT DateSet, Cena FROM tCena WHERE ((DateSet<=?1) AND "
                           "(Id_Tovar=?2) AND (Id_TypeCen=?3)) ORDER BY DateSet DESC;",
                           -1, &m_st, nullptr);
    }
    ~CApiPrice()
    {
        sqlite3_finalize(m_st);
        sqlite3_close_v2(m_db);
    }
    double get(int goods, int type)
    {
        // The literal lives for the whole program, so SQLITE_STATIC lets SQLite use it without
        // copying it.
        sqlite3_bind_text(m_st, 1, "2026-08-15 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_int64(m_st, 2, goods);
        sqlite3_bind_int64(m_st, 3, type);
        double price = 0;
        // Because of the descending order, the first row is the newest price dated on or before
        // the bound day. Only that row is read, and a goods item with no such row gives 0.
        if (sqlite3_step(m_st) == SQLITE_ROW)
            price = sqlite3_column_double(m_st, 1);
        // Reset after every lookup lets the next call bind and step again.
        sqlite3_reset(m_st);
        return price;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_st = nullptr;
};

void BM_GetPrice_Connection(benchmark::State &state)
{
    DataServices s(*fixture().db);
    const QDateTime when = QDate(2026, 8, 15).startOfDay();
    int g = 0;
    for (auto _ : state) {
        // 500 is even, so 1 + g % 500 and 1 + g % 2 move together. Odd goods are always asked for
        // type 1 and even goods for type 2, giving 500 distinct pairs that repeat.
        benchmark::DoNotOptimize(s.GetPrice(1 + g % kRepeated, 1 + g % 2, when));
        ++g;
    }
}
BENCHMARK(BM_GetPrice_Connection);

void BM_GetPrice_CApi(benchmark::State &state)
{
    CApiPrice reference;
    int g = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.get(1 + g % kRepeated, 1 + g % 2));
        ++g;
    }
}
BENCHMARK(BM_GetPrice_CApi);

// First use: a goods item never looked up before on every iteration. Each side walks the
// same goods on its own connection; the SQLite heap's growth over the run is reported.
constexpr int kFirstUseIterations = 10000;
constexpr int kFirstUseRepetitions = 3;
// This keeps next within the goods that exist: 500 + 10,000 × 3 = 30,500.
static_assert(kRepeated + kFirstUseIterations * kFirstUseRepetitions <= kGoods);

void BM_GetPrice_FirstUse_Connection(benchmark::State &state)
{
    // The counter is static, so it carries across repetitions. Repetition 1 takes goods
    // 501..10500, repetition 2 takes 10501..20500 and repetition 3 takes 20501..30500. The C API
    // side keeps its own counter and walks the same goods.
    static int next = kRepeated + 1;
    Connection &db = *fixture().db;
    DataServices s(db);
    const QDateTime when = QDate(2026, 8, 15).startOfDay();
    // sqlite3_memory_used counts the heap of all SQLite in the process. The counter is the
    // difference between the start and the end of this run.
    const sqlite3_int64 heap = sqlite3_memory_used();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetPrice(next, 1 + next % 2, when));
        ++next;
    }
    state.counters["heap_growth_KiB"] = double(sqlite3_memory_used() - heap) / 1024;
    state.counters["cached_statements"] = db.statementCacheSize();
}
BENCHMARK(BM_GetPrice_FirstUse_Connection)
    ->Iterations(kFirstUseIterations)
    ->Repetitions(kFirstUseRepetitions);

void BM_GetPrice_FirstUse_CApi(benchmark::State &state)
{
    static int next = kRepeated + 1;
    // The static reference is constructed on the first call, before heap is read, and then keeps
    // its handle across repetitions.
    static CApiPrice reference;
    const sqlite3_int64 heap = sqlite3_memory_used();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.get(next, 1 + next % 2));
        ++next;
    }
    state.counters["heap_growth_KiB"] = double(sqlite3_memory_used() - heap) / 1024;
}
BENCHMARK(BM_GetPrice_FirstUse_CApi)
    ->Iterations(kFirstUseIterations)
    ->Repetitions(kFirstUseRepetitions);

void BM_InsertInTransaction_Connection(benchmark::State &state)
{
    Connection &db = *fixture().db;
    const QDateTime when(QDate(2026, 1, 1), QTime(9, 0));
    const QString text = QStringLiteral("Документ сохранен");
    for (auto _ : state) {
        // Each pass commits 100 rows, and the table keeps them, so it grows from one iteration to
        // the next.
        Transaction tx(db);
        for (int i = 0; i < 100; ++i) {
            // The statement is requested again for every row, inside the timed loop.
            Query q = db.query(QStringLiteral(
                "INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, "
                "kod_INT, kod_STR) VALUES (:pDT, :pUser, :pKod, :pStr, :pInt, :pS);"));
            q.bindDateTime(QStringLiteral(":pDT"), when);
            q.bindInt(QStringLiteral(":pUser"), 1);
            q.bindInt(QStringLiteral(":pKod"), 350);
            q.bindText(QStringLiteral(":pStr"), text);
            q.bindInt(QStringLiteral(":pInt"), i);
            q.bindText(QStringLiteral(":pS"), QString());
            q.exec();
        }
        tx.commit();
    }
    // Each iteration inserts 100 rows, so the item rate counts rows.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_InsertInTransaction_Connection);

void BM_InsertInTransaction_CApi(benchmark::State &state)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(fixture().path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    // While another connection holds the lock, this handle waits up to 5 seconds instead of
    // failing at once.
    sqlite3_busy_timeout(h, 5000);
    // The same durability as Connection: write-ahead log, synced at checkpoints.
    sqlite3_exec(h, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, "
                       "kod_INT, kod_STR) VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
                       -1, &st, nullptr);
    // The UTF-8 bytes have to outlive the loop because they are bound with SQLITE_STATIC, and
    // text.size() is their byte count.
    const QByteArray text = QStringLiteral("Документ сохранен").toUtf8();
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at BEGIN, not at the first insert.
        sqlite3_exec(h, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        for (int i = 0; i < 100; ++i) {
            sqlite3_bind_text(st, 1, "2026-01-01 09:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, 1);
            sqlite3_bind_int64(st, 3, 350);
            sqlite3_bind_text(st, 4, text.constData(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 5, i);
            sqlite3_bind_text(st, 6, "", 0, SQLITE_STATIC);
            // Step runs the insert, and reset readies the statement for the next row's bindings.
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    }
    // The statement is finalized and the handle closed after timing, so neither cost is measured.
    sqlite3_finalize(st);
    sqlite3_close_v2(h);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_InsertInTransaction_CApi);

} // namespace

int main(int argc, char **argv)
{
    // The fixture is built in the set-up callback given to runBenchmarks.
    return vorlan::bench::runBenchmarks(argc, argv, [] { fixture(); });
}
