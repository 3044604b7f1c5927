// The goods catalogue on 100,000 goods in 200 groups: opening the picker on a group and one
// keystroke of the name filter, side by side with the bare statements through the SQLite C
// API that list the same rows.

#include "catalogues/CatalogueBrowser.h"
#include "data/HostSchema.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vorlan;

namespace {

// Twenty of these are top-level groups and the other 180 are subgroups. Every goods item goes into
// a subgroup, so each subgroup gets 555 or 556 of the 100,000 goods.
constexpr int kGroups = 200;
constexpr int kGoods = 100000;

struct Fixture : bench::BenchDatabase
{
    // groups[100] is the 101st group, a subgroup. It gets the goods with i % 180 == 80, which is
    // 556 of them, because 100,000 = 180 × 555 + 100 and residue 80 falls in the 100 left over.
    qint64 group = 0; // a group in the middle, 500 goods
    Fixture()
        : BenchDatabase(QStringLiteral("catalogue.db"), {ShareMode::Shared, false, 0})
    {
        // All 100,200 inserts run in this one transaction, which is committed only after the last
        // goods item.
        Transaction tx(*db);
        std::vector<qint64> groups;
        for (int g = 1; g <= kGroups; ++g) {
            // Twenty top-level groups with nine subgroups each.
            const bool top = g <= 20;
            // The top groups are inserted first, so groups[0..19] already hold their IDs when a
            // subgroup needs its parent. For example, g = 21 takes groups[0], g = 40 takes
            // groups[19], and g = 41 wraps back to groups[0].
            Query q = db->insertQuery(QStringLiteral("INSERT INTO tGroupTovar (typefields, kod, "
                                                     "name, Parent1) VALUES (0, %1, :pName, %2);")
                                          .arg(g)
                                          .arg(top ? 0 : groups[size_t((g - 21) % 20)]));
            // The number is zero-padded to three digits, so names sort in group order, for example
            // "Группа 007".
            q.bindText(QStringLiteral(":pName"),
                       QStringLiteral("Группа %1").arg(g, 3, 10, QLatin1Char('0')));
            // Later rows use the value execInsert returns as this group's ID: subgroups take it as
            // Parent1 and goods take it as ParentID.
            groups.push_back(q.execInsert());
        }
        // One prepared statement is rebound and re-executed for every goods item, then finished
        // once at the end.
        Query ins = db->query(QStringLiteral("INSERT INTO tTovar (typefields, ParentID, kod, name, "
                                             "artikul) VALUES (1, :pParent, :pKod, "
                                             ":pName, :pArt);"));
        for (int i = 0; i < kGoods; ++i) {
            // Offset 20 skips the top groups. For example, i = 0 goes to group 21, i = 179 to
            // group 200, and i = 180 wraps back to group 21.
            ins.bindInt(QStringLiteral(":pParent"), groups[size_t(20 + i % (kGroups - 20))]);
            ins.bindInt(QStringLiteral(":pKod"), i + 1);
            ins.bindText(
                QStringLiteral(":pName"),
                QStringLiteral("Материал %1").arg((i * 7919) % kGoods, 6, 10, QLatin1Char('0')));
            ins.bindText(QStringLiteral(":pArt"), QStringLiteral("A-%1").arg(i));
            ins.exec();
        }
        ins.finish();
        tx.commit();
        group = groups[100];
    }
};

// The database is built once, on the first call, and every benchmark then shares it.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The statement the grid runs for a group of depth 2 with the groups shown.
const char *const kGroupSql
    = "SELECT typefields, Kod, Name, koment, ID FROM tGroupTovar "
      "WHERE ((Parent2=?1) AND (Parent3=0)) UNION ALL SELECT typefields, kod, name, koment, ID "
      "FROM tTovar WHERE ((ParentID=?1) AND (name LIKE ?2 || '%')) ORDER BY typefields, name;";

// Reads every row of the statement as the grid's first screen would: all five columns.
int stepAll(sqlite3_stmt *st)
{
    int rows = 0;
    // Any result other than SQLITE_ROW ends the loop, so an error returns the count of rows read
    // so far, just as the end of the rows does.
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 3));
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 4));
        ++rows;
    }
    return rows;
}

// This opens its own read-only handle on the fixture's file, and prepares both statements once so
// that the timed loops only reset, bind and step.
struct CApi
{
    sqlite3 *h = nullptr;
    sqlite3_stmt *tree = nullptr;
    sqlite3_stmt *grid = nullptr;
    CApi()
    {
        sqlite3_open_v2(fixture().path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(h,
                           "SELECT ID, kod, name, Parent1, Parent2, Parent3, Parent4, Parent5 "
                           "FROM tGroupTovar ORDER BY kod, ID;",
                           -1, &tree, nullptr);
        sqlite3_prepare_v2(h, kGroupSql, -1, &grid, nullptr);
    }
    ~CApi()
    {
        sqlite3_finalize(tree);
        sqlite3_finalize(grid);
        sqlite3_close(h);
    }
    int list(const char *prefix)
    {
        // The statement has to be reset before it can run again. Reset leaves the group bound
        // earlier in place, and the prefix is rebound each time.
        sqlite3_reset(grid);
        sqlite3_bind_int64(grid, 1, fixture().group);
        // SQLITE_TRANSIENT makes SQLite copy the prefix. With an empty prefix, LIKE '' || '%'
        // matches every name, so all of the group's goods are listed along with its subgroups.
        sqlite3_bind_text(grid, 2, prefix, -1, SQLITE_TRANSIENT);
        return stepAll(grid);
    }
};

void BM_OpenPickerOnGroup(benchmark::State &state)
{
    Fixture &f = fixture();
    ScriptedPrompter prompter;
    ModuleSettings settings;
    // The picker opens on the fixture's group through this setting.
    settings.gSelGroupID_Tov = f.group;
    for (auto _ : state) {
        // A new browser is built on each pass, so the time includes its construction as well as
        // its queries.
        CatalogueBrowser browser(*f.services, prompter, settings);
        browser.setModeSpr(CatalogueBrowser::ModeSelect);
        browser.setTypeSpr(KindGoods); // tree of 200 groups, the group's first rows
        benchmark::DoNotOptimize(browser.rows().rowCount());
    }
}
BENCHMARK(BM_OpenPickerOnGroup)->Unit(benchmark::kMicrosecond);

void BM_OpenPickerOnGroup_CApi(benchmark::State &state)
{
    // The handle is opened and the statements are prepared outside the timed loop.
    CApi c;
    for (auto _ : state) {
        // The tree statement was stepped to its end on the previous pass, so it must be reset
        // before it is read again.
        sqlite3_reset(c.tree);
        benchmark::DoNotOptimize(stepAll(c.tree));
        benchmark::DoNotOptimize(c.list(""));
    }
}
BENCHMARK(BM_OpenPickerOnGroup_CApi)->Unit(benchmark::kMicrosecond);

// One keystroke: the filter text grows by one letter (and back, so every pass requeries).
void BM_NameFilterKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    ScriptedPrompter prompter;
    ModuleSettings settings;
    CatalogueBrowser browser(*f.services, prompter, settings);
    browser.setTypeSpr(KindGoods, f.group);
    // This flips before each query, so the first pass uses the longer text and every pass after it
    // differs from the one before.
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        browser.setSearchText(longer ? QStringLiteral("Материал 01")
                                     : QStringLiteral("Материал 0"));
        benchmark::DoNotOptimize(browser.rows().rowCount());
    }
}
BENCHMARK(BM_NameFilterKeystroke)->Unit(benchmark::kMicrosecond);

void BM_NameFilterKeystroke_CApi(benchmark::State &state)
{
    CApi c;
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        benchmark::DoNotOptimize(c.list(longer ? "Материал 01" : "Материал 0"));
    }
}
BENCHMARK(BM_NameFilterKeystroke_CApi)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The fixture is built in the set-up callback given to runBenchmarks.
    return vorlan::bench::runBenchmarks(argc, argv, [] { fixture(); });
}
