// The product catalogue's list on 10,000 products: the rows read at once into the grid's model
// (what the catalogue window does on every refresh) and the same list opened lazily (its first
// screen only), side by side with the bare statement through the SQLite C API.

#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"
#include "platform/QueryRowsModel.h"
#include "products/ProductCatalogue.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vorlan;

namespace {

// Number of rows the fixture inserts, and so the size of the list that every benchmark below
// reads.
constexpr int kProducts = 10000;

struct Fixture : bench::BenchDatabase
{
    Fixture()
        : BenchDatabase(QStringLiteral("products.db"))
    {
        Transaction tx(*db);
        Query ins = db->query(QStringLiteral(
            "INSERT INTO t_PIn1Product (Kod, Name, koment, typeG, fCena) VALUES (:pKod, :pName, "
            ":pKoment, :pType, 'a*b/1000000*900');"));
        // All the rows go in under the one transaction opened above, so they are committed
        // together by the commit after the loop.
        for (int i = 0; i < kProducts; ++i) {
            ins.bindInt(QStringLiteral(":pKod"), i + 1);
            ins.bindText(
                QStringLiteral(":pName"),
                QStringLiteral("Жалюзи %1").arg((i * 7919) % kProducts, 5, 10, QLatin1Char('0')));
            ins.bindText(QStringLiteral(":pKoment"), QStringLiteral("ткань, карниз, цепь"));
            // typeG alternates 0, 1, 0, 1, so half the products have each value.
            ins.bindInt(QStringLiteral(":pType"), i % 2);
            ins.exec();
        }
        ins.finish();
        tx.commit();
    }
};

// The function-local static builds and fills the database once, on the first call, and each
// benchmark then reuses it.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ProductListAtOnce(benchmark::State &state)
{
    Fixture &f = fixture();
    // The catalogue and model are set up outside the timed loop, so only the reading is measured.
    ProductCatalogue catalogue(*f.services, f.prompter);
    catalogue.OpenSpr(KindProducts);
    QueryRowsModel model(catalogue.columns());
    for (auto _ : state) {
        model.setRows(catalogue.load());
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_ProductListAtOnce)->Unit(benchmark::kMillisecond);

void BM_ProductListFirstScreen(benchmark::State &state)
{
    Fixture &f = fixture();
    ProductCatalogue catalogue(*f.services, f.prompter);
    catalogue.OpenSpr(KindProducts);
    QueryRowsModel model(catalogue.columns());
    for (auto _ : state) {
        // The statement is built and executed anew in every iteration, and the model is closed
        // before the next one opens it again.
        Query q = f.db->query(catalogue.listSql());
        q.exec();
        model.open(std::move(q));
        benchmark::DoNotOptimize(model.rowCount());
        model.close();
    }
}
BENCHMARK(BM_ProductListFirstScreen)->Unit(benchmark::kMillisecond);

// Every row of the list, every column read, through the C API.
void BM_ProductList_CApi(benchmark::State &state)
{
    Fixture &f = fixture();
    ProductCatalogue catalogue(*f.services, f.prompter);
    catalogue.OpenSpr(KindProducts);
    sqlite3 *h = nullptr;
    sqlite3_open_v2(f.path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // Prepared once, outside the loop; sqlite3_reset rewinds it so that each iteration steps
    // through every row again.
    sqlite3_prepare_v2(h, catalogue.listSql().toUtf8().constData(), -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_reset(st);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 3));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
}
BENCHMARK(BM_ProductList_CApi)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The lambda passed here calls fixture(), so the fill is set in motion by this call rather
    // than within a benchmark body.
    return vorlan::bench::runBenchmarks(argc, argv, [] { fixture(); });
}
