// Shared data services through Connection, side by side with the same statements through the
// SQLite C API prepared once.

#include "data/DataServices.h"
#include "data/HostSchema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <string>
#include <unordered_map>

using namespace vorlan;

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Connection> db;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.db"));
        db = Connection::open({path, ShareMode::Shared});
        createHostDatabase(*db);
        DataServices s(*db);
        Transaction tx(*db);
        // 500 goods with three prices each under two price types.
        for (int g = 1; g <= 500; ++g)
            for (int t = 1; t <= 2; ++t)
                for (int m = 1; m <= 3; ++m)
                    s.SetPrice(g, t, g * 1.5 + m, QDate(2026, m * 3, 1).startOfDay());
        tx.commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_GetPrice_Connection(benchmark::State &state)
{
    DataServices s(*fixture().db);
    const QDateTime when = QDate(2026, 8, 15).startOfDay();
    int g = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetPrice(1 + g % 500, 1 + g % 2, when));
        ++g;
    }
}
BENCHMARK(BM_GetPrice_Connection);

void BM_GetPrice_CApi(benchmark::State &state)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(fixture().path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *st = nullptr;
    // The same statement, with the goods and type concatenated as the service does.
    int g = 0;
    for (auto _ : state) {
        const QByteArray sql
            = QStringLiteral(
                  "SELECT DateSet, Cena FROM tCena WHERE ((DateSet<=?1) AND (Id_Tovar=%1) AND "
                  "(Id_TypeCen=%2)) ORDER BY DateSet DESC;")
                  .arg(1 + g % 500)
                  .arg(1 + g % 2)
                  .toUtf8();
        // Prepared once per distinct text, as Connection's cache does.
        static thread_local std::unordered_map<std::string, sqlite3_stmt *> cache;
        auto &slot = cache[sql.toStdString()];
        if (!slot)
            sqlite3_prepare_v2(h, sql.constData(), -1, &slot, nullptr);
        st = slot;
        sqlite3_bind_text(st, 1, "2026-08-15 00:00:00", -1, SQLITE_STATIC);
        double price = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            price = sqlite3_column_double(st, 1);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(price);
        ++g;
    }
    sqlite3_close_v2(h);
}
BENCHMARK(BM_GetPrice_CApi);

void BM_InsertInTransaction_Connection(benchmark::State &state)
{
    Connection &db = *fixture().db;
    const QDateTime when(QDate(2026, 1, 1), QTime(9, 0));
    const QString text = QStringLiteral("Документ сохранен");
    for (auto _ : state) {
        Transaction tx(db);
        for (int i = 0; i < 100; ++i) {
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
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_InsertInTransaction_Connection);

void BM_InsertInTransaction_CApi(benchmark::State &state)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(fixture().path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(h, 5000);
    // The same durability as Connection: write-ahead log, synced at checkpoints.
    sqlite3_exec(h, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, "
                       "kod_INT, kod_STR) VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
                       -1, &st, nullptr);
    const QByteArray text = QStringLiteral("Документ сохранен").toUtf8();
    for (auto _ : state) {
        sqlite3_exec(h, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        for (int i = 0; i < 100; ++i) {
            sqlite3_bind_text(st, 1, "2026-01-01 09:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, 1);
            sqlite3_bind_int64(st, 3, 350);
            sqlite3_bind_text(st, 4, text.constData(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 5, i);
            sqlite3_bind_text(st, 6, "", 0, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(h);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_InsertInTransaction_CApi);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture(); // built before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
