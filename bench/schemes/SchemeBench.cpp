// A scheme of 40 vertical lamellas of 6 segments each, with plates and a horizontal lamella:
// its consumption and its base price by a markup table of 5 categories, side by side with the
// same sums and look-ups written as plain loops over rows fetched once through the SQLite C API.

#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"
#include "schemes/SchemeModel.h"
#include "schemes/SchemeServices.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

using namespace vorlan;

namespace {

// 40 lamellas of 6 segments give 240 vertical cells, beside the 6 cells of the horizontal lamella.
constexpr int kLamellas = 40;
constexpr int kSegments = 6;
// The number of fabrics the cells cycle through; the fixture inserts one more good, which becomes
// the plate.
constexpr int kFabrics = 8;
// The moment of the price look-ups; it falls after both price dates the fixture sets, so each
// fabric's later price applies.
const QDateTime kWhen(QDate(2026, 6, 1), QTime(12, 0));

// Builds, in one transaction, a price type, nine goods with two prices each, the scheme, and a 5 ×
// 5 markup table under Kod 1; the timed code only reads these rows.
struct Fixture : bench::BenchDatabase
{
    qint64 scheme = 0;
    qint64 priceType = 0;

    Fixture()
        : BenchDatabase(QStringLiteral("schemes.db"))
    {
        Transaction tx(*db);
        priceType = db->insertQuery(QStringLiteral("INSERT INTO tTypeCena (name) VALUES ('r');"))
                        .execInsert();
        QList<qint64> fabrics;
        for (int i = 0; i < kFabrics + 1; ++i) {
            Query g = db->insertQuery(
                QStringLiteral("INSERT INTO tTovar (kod, name) VALUES (:pKod, :pName);"));
            g.bindInt(QStringLiteral(":pKod"), i + 1);
            g.bindText(QStringLiteral(":pName"), QStringLiteral("Ткань %1").arg(i));
            fabrics << g.execInsert();
            // Two dates of prices each, as a desk keeps them.
            services->SetPrice(fabrics.back(), priceType, 200 + 45 * i,
                               QDate(2025, 9, 1).startOfDay());
            services->SetPrice(fabrics.back(), priceType, 220 + 50 * i,
                               QDate(2026, 1, 10).startOfDay());
        }
        // Taking the ninth good off the list means the modulo look-ups below choose only among the
        // eight fabrics; that good becomes the plate material.
        const qint64 plate = fabrics.takeLast();
        SchemeModel m = SchemeModel::newScheme();
        m.header.SizeShowV = 30;
        m.header.SizeShowM = 10;
        m.header.SizeShowN = 40;
        m.header.SizeLR_G = 15;
        m.header.NumSRC = 1;
        m.header.id_TypeCena = priceType;
        // Emptied so that the horizontal lamella holds only the six segments added below.
        m.CellsGL.clear();
        for (int s = 0; s < kSegments; ++s) {
            TYacheika y;
            y.count_delta = 10 + s;
            y.id_mat_lam = fabrics.at(s % kFabrics);
            // The last segment gets plate id 0, so each lamella has five plates.
            y.id_mat_pls = s + 1 < kSegments ? plate : 0;
            m.CellsGL << y;
        }
        for (int l = 0; l < kLamellas; ++l) {
            TArYacheika lamella;
            for (int s = 0; s < kSegments; ++s) {
                TYacheika y;
                // count_delta runs from 5 to 11; for example, l = 3 and s = 2 give 5 + 5 = 10.
                y.count_delta = 5 + (l + s) % 7;
                // The fabric index is (3l + s) mod 8; for example, l = 2 and s = 1 give 7, so
                // neighbouring lamellas differ in fabric.
                y.id_mat_lam = fabrics.at((l * 3 + s) % kFabrics);
                y.id_mat_pls = s + 1 < kSegments ? plate : 0;
                lamella << y;
            }
            m.CellsVL << lamella;
        }
        scheme = saveScheme(*services, m);
        // Thresholds of the five price categories. Row r, column c gets the markup 50 + 10r + 25c;
        // for example, r = 3 and c = 4 give 180.
        const double thresholds[] = {0, 250, 350, 450, 550};
        Query t = db->query(QStringLiteral("INSERT INTO t_PIn1_MFCena (Kod, StrNum, GranCenaM, "
                                           "Nacenka) VALUES (1, :pR, :pG, :pN);"));
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                t.bindInt(QStringLiteral(":pR"), r);
                t.bindDouble(QStringLiteral(":pG"), thresholds[c]);
                t.bindDouble(QStringLiteral(":pN"), 50 + 10 * r + 25 * c);
                t.exec();
            }
        }
        tx.commit();
    }
};

Fixture &fixture()
{
    // A function-local static: the first call builds the database, and all four benchmarks reuse
    // it. main makes that first call through runBenchmarks before any timing.
    static Fixture f;
    return f;
}

void BM_CalcSchemeMaterials(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const auto m = CalcSchemeMaterials(*f.db, f.scheme);
        benchmark::DoNotOptimize(m->size());
    }
}
BENCHMARK(BM_CalcSchemeMaterials)->Unit(benchmark::kMicrosecond);

void BM_CalcSchemeBasePrice(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // 1 is the Kod under which the fixture filled the markup table, the same value the C API
        // version binds.
        const SchemeBasePrice p = CalcSchemeBasePrice(*f.services, f.scheme, 1, f.priceType, kWhen);
        benchmark::DoNotOptimize(p.price);
    }
}
BENCHMARK(BM_CalcSchemeBasePrice)->Unit(benchmark::kMicrosecond);

// The reference: the same statements prepared once on a connection of the C API, the rows
// read once, the sums and look-ups as plain loops.
struct CApi
{
    // A read-only connection to the fixture's file, kept beside the module's own connection; the
    // destructor closes it.
    sqlite3 *h = nullptr;
    explicit CApi(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    }
    ~CApi() { sqlite3_close(h); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        // A length of -1 makes SQLite read the SQL up to its terminating zero.
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        return st;
    }
};

void BM_CalcSchemeMaterials_CApi(benchmark::State &state)
{
    Fixture &f = fixture();
    // The connection and statements are set up outside the loop, so only binding, stepping and
    // summing are timed.
    CApi c(f.path);
    sqlite3_stmt *head = c.prepare("SELECT delta_VL, delta_GL, SizeShowV, SizeShowM, SizeShowN, "
                                   "SizeLR_G, koef_PL, koef_EI FROM t_PIn1_MF WHERE ID=?;");
    // Rows are sorted by type descending, then by lamella and segment. Type-1 rows therefore come
    // first, and each lamella's segments lie together in order, which the grouping loop relies on.
    sqlite3_stmt *rows = c.prepare("SELECT type_seg, num_Lam, num_Seg, count_delta, id_mat_lam, "
                                   "id_mat_pls FROM t_PIn1_MF_Tab WHERE id_MF=? "
                                   "ORDER BY type_seg DESC, num_Lam, num_Seg;");
    struct Row
    {
        sqlite3_int64 type, lam, seg, count, fabric, plate;
    };
    for (auto _ : state) {
        // Reset before rebinding, because the previous iteration stepped the statement.
        sqlite3_reset(head);
        sqlite3_bind_int64(head, 1, f.scheme);
        sqlite3_step(head);
        const int dV = sqlite3_column_int(head, 0), dG = sqlite3_column_int(head, 1);
        const int sV = sqlite3_column_int(head, 2), sM = sqlite3_column_int(head, 3);
        const int sN = sqlite3_column_int(head, 4), sLR = sqlite3_column_int(head, 5);
        const double kPL = sqlite3_column_double(head, 6), kEI = sqlite3_column_double(head, 7);
        sqlite3_reset(rows);
        sqlite3_bind_int64(rows, 1, f.scheme);
        std::vector<Row> all;
        while (sqlite3_step(rows) == SQLITE_ROW)
            all.push_back({sqlite3_column_int64(rows, 0), sqlite3_column_int64(rows, 1),
                           sqlite3_column_int64(rows, 2), sqlite3_column_int64(rows, 3),
                           sqlite3_column_int64(rows, 4), sqlite3_column_int64(rows, 5)});
        // Totals are kept in the order each material first appears; index maps a material id to
        // its slot.
        std::vector<std::pair<sqlite3_int64, double>> sums;
        std::unordered_map<sqlite3_int64, size_t> index;
        auto add = [&](sqlite3_int64 id, double q) {
            // emplace leaves an existing entry untouched; fresh tells whether this id was new.
            auto [it, fresh] = index.emplace(id, sums.size());
            if (fresh)
                sums.emplace_back(id, q);
            else
                sums[it->second].second += q;
        };
        // Each pass takes one group [b, e): all type-1 rows form a single group, and other rows
        // form one group per lamella number.
        for (size_t b = 0; b < all.size();) {
            size_t e = b;
            while (e < all.size() && all[e].type == all[b].type
                   && (all[b].type == 1 || all[e].lam == all[b].lam))
                ++e;
            const bool hor = all[b].type == 1;
            // k is the group's segment count and is used to recognise the last segment.
            const sqlite3_int64 k = sqlite3_int64(e - b);
            for (size_t i = b; i < e; ++i) {
                const Row &r = all[i];
                // Length is count steps of the lamella's delta plus an allowance at each end: edge
                // sizes at the first and last segments, the middle size between segments. With the
                // fixture's sizes, a vertical first segment of count 7 gives 7·dV + 30 + 10, a
                // vertical last one adds 10 + 40, and a horizontal end segment takes 15 instead.
                const sqlite3_int64 len = r.count * (hor ? dG : dV)
                                          + (r.seg == 0 ? (hor ? sLR : sV) : sM)
                                          + (r.seg == k - 1 ? (hor ? sLR : sN) : sM);
                // A non-positive length adds nothing, not even a zero entry for its fabric.
                if (len > 0)
                    add(r.fabric, double(len));
                // Each plate adds the fixed amount koef_PL, whatever the segment's length.
                if (r.plate > 0)
                    add(r.plate, kPL);
            }
            b = e;
        }
        // Each total is scaled by koef_EI and rounded to four decimals, e.g. 12.34567 → 123456.7 →
        // 123457 → 12.3457.
        for (auto &s : sums)
            s.second = std::nearbyint(s.second * kEI / 0.0001) * 0.0001;
        benchmark::DoNotOptimize(sums.data());
    }
    sqlite3_finalize(head);
    sqlite3_finalize(rows);
}
BENCHMARK(BM_CalcSchemeMaterials_CApi)->Unit(benchmark::kMicrosecond);

void BM_CalcSchemeBasePrice_CApi(benchmark::State &state)
{
    Fixture &f = fixture();
    CApi c(f.path);
    // Distinct fabrics of the type-0 rows, in ascending id order; this order settles ties in the
    // sort below.
    sqlite3_stmt *fab = c.prepare("SELECT DISTINCT id_mat_lam FROM t_PIn1_MF_Tab WHERE "
                                  "((id_MF=?) AND (type_seg=0)) ORDER BY id_mat_lam;");
    // Prices not later than the moment, latest first; only the first row is read, which is the
    // price in force at that moment.
    sqlite3_stmt *price = c.prepare("SELECT DateSet, Cena FROM tCena WHERE ((DateSet<=?) AND "
                                    "(Id_Tovar=?) AND (Id_TypeCen=?)) ORDER BY DateSet DESC;");
    sqlite3_stmt *table = c.prepare("SELECT StrNum, GranCenaM, Nacenka FROM t_PIn1_MFCena "
                                    "WHERE Kod=? ORDER BY ID;");
    // The moment as text in the form compared with DateSet; SQLITE_STATIC needs these bytes to
    // stay alive, and they last until the function ends.
    const QByteArray when = kWhen.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    for (auto _ : state) {
        std::vector<std::pair<double, sqlite3_int64>> prices;
        sqlite3_reset(fab);
        sqlite3_bind_int64(fab, 1, f.scheme);
        while (sqlite3_step(fab) == SQLITE_ROW) {
            const sqlite3_int64 id = sqlite3_column_int64(fab, 0);
            sqlite3_reset(price);
            sqlite3_bind_text(price, 1, when.constData(), int(when.size()), SQLITE_STATIC);
            sqlite3_bind_int64(price, 2, id);
            sqlite3_bind_int64(price, 3, f.priceType);
            // A fabric with no price by then counts as 0.
            prices.emplace_back(
                sqlite3_step(price) == SQLITE_ROW ? sqlite3_column_double(price, 1) : 0.0, id);
        }
        // Dearest first; the sort is stable, so equal prices keep ascending id order.
        std::stable_sort(prices.begin(), prices.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        // p1 is the dearest fabric's price, and p2 is the next one's, or 0 when there is only one
        // fabric.
        const double p1 = prices[0].first, p2 = prices.size() > 1 ? prices[1].first : 0.0;
        struct Cell
        {
            sqlite3_int64 row;
            double threshold, markup;
        };
        std::vector<Cell> cells;
        std::vector<double> t;
        sqlite3_reset(table);
        sqlite3_bind_int64(table, 1, 1);
        while (sqlite3_step(table) == SQLITE_ROW) {
            cells.push_back({sqlite3_column_int64(table, 0), sqlite3_column_double(table, 1),
                             sqlite3_column_double(table, 2)});
            // Category thresholds come only from row 0, while every row is kept for the markup
            // look-up.
            if (cells.back().row == 0)
                t.push_back(cells.back().threshold);
        }
        std::sort(t.begin(), t.end());
        // Maps a price to its category index and that category's lower threshold. With thresholds
        // 0, 250, 350, 450, 550: 370 makes lower_bound find 450 at index 3, giving {2, 350}. 350
        // gives {1, 250}, so a price equal to a threshold falls in the category below. 600 gives
        // {4, 550}, and 0 gives {0, 0}.
        auto category = [&](double p) -> std::pair<int, double> {
            const int n = int(t.size());
            if (n < 2 || p <= t[0])
                return {0, 0.0};
            if (p > t[n - 1])
                return {n - 1, t[n - 1]};
            const int u = int(std::lower_bound(t.begin(), t.end(), p) - t.begin());
            return {u - 1, t[u - 1]};
        };
        // The row comes from the second price's category and the column from the dearest price's
        // threshold. For example, p1 = 570 → {4, 550} and p2 = 520 → {3, 450} pick row 3, column
        // 550, markup 180, result 750.
        const auto c1 = category(p1), c2 = category(p2);
        double result = 0;
        for (const Cell &cell : cells)
            if (cell.row == c2.first && cell.threshold == c1.second) {
                // The first matching cell in ID order wins; if no cell matches, the result stays
                // 0.
                result = p1 + cell.markup;
                break;
            }
        benchmark::DoNotOptimize(result);
    }
    sqlite3_finalize(fab);
    sqlite3_finalize(price);
    sqlite3_finalize(table);
}
BENCHMARK(BM_CalcSchemeBasePrice_CApi)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The fixture is built after the flags are parsed and before any timing, so setup stays out of
    // every measurement.
    return vorlan::bench::runBenchmarks(argc, argv, [] { fixture(); });
}
