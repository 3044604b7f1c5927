// An order of 100, 300 and 1,000 lines of 20 material rows each. Opening it (the header with the
// names of its references, its lock, the lines, the current line's materials, the totals, and the
// release of the lock on close) and one in-place width edit with the refreshes that follow it, each
// beside the same statements prepared once through the SQLite C API. The database is as the
// program leaves it: no statistics beyond what the program gathers itself.

#include "order/OrderEditor.h"
#include "platform/Prompter.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vorlan;

namespace {

// Each line gets this many material rows; after the width edits, BM_EditWidth compares the current
// line's material count with it.
constexpr int kMaterials = 20;

// Builds one order database in a single transaction. It seeds the references, kMaterials + 1 goods
// (the last one is set aside as the order's storno goods), one product, the order header, and
// lineCount lines with kMaterials material rows each. The IDs in order and firstLine are what
// every benchmark binds.
struct Fixture : bench::BenchDatabase
{
    // ID of the order header row; the core benchmarks load it and the C API benchmarks bind it as
    // ?1.
    qint64 order = 0;
    // ID of the first line inserted; the C API benchmarks read its materials as the current line's
    // and edit its width.
    qint64 firstLine = 0;
    // Passed to every OrderEditor; userId and gDefKassa are filled in only after the seeding
    // commits.
    OrderSettings settings;

    // The number of lines seeded; BM_EditWidth checks after timing that the refreshes still show
    // this many.
    int lineCount = 0;

    explicit Fixture(int lines)
        : BenchDatabase(QStringLiteral("order.db"), {ShareMode::Exclusive, true, 1})
        , lineCount(lines)
    {
        // Every insert below runs inside this transaction, which is committed only at the end of
        // the constructor.
        Transaction tx(*db);
        // Returns the new row's ID from execInsert; the later inserts use these IDs as their
        // foreign keys.
        auto insert = [&](const QString &sql, const SqlParams &params = {}) {
            return db->insertQuery(sql).bindAll(params).execInsert();
        };
        const qint64 kontra = insert(QStringLiteral("INSERT INTO tKontra (name) VALUES ('k');"));
        const qint64 proect = insert(QStringLiteral("INSERT INTO tProect (name) VALUES ('p');"));
        const qint64 kassa = insert(QStringLiteral("INSERT INTO tKassa (name) VALUES ('c');"));
        const qint64 typeCena
            = insert(QStringLiteral("INSERT INTO tTypeCena (name) VALUES ('r');"));
        const qint64 unit = insert(QStringLiteral("INSERT INTO tOKEI (name) VALUES ('m');"));
        QList<qint64> goods;
        // Runs kMaterials + 1 times, g = 0..20, giving 21 goods with kod 1..21; the first 20
        // become materials and the last becomes the storno goods.
        for (int g = 0; g <= kMaterials; ++g)
            goods << insert(QStringLiteral("INSERT INTO tTovar (kod, name, id_bas_ei) VALUES "
                                           "(:pKod, :pName, :pUnit);"),
                            {{QStringLiteral(":pKod"), qint64(g + 1)},
                             {QStringLiteral(":pName"), QStringLiteral("Материал %1").arg(g)},
                             {QStringLiteral(":pUnit"), unit}});
        // takeLast removes the storno goods from the list, so goods.at(m) for m < kMaterials
        // covers only the material goods.
        const qint64 storno = goods.takeLast();
        const qint64 product
            = insert(QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name) VALUES (1, 'Жалюзи');"));
        // kod_vid_doc 50 is the same value that the C API lock and unlock statements bind as
        // kodTypeSprDoc.
        order = insert(
            // The calculation is switched off: the width edit is measured with its refreshes
            // alone.
            QStringLiteral("INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, kod_vid_doc, id_kontra, "
                           "id_proect, id_typeCena, id_kassa, id_usl_storn, skidka, ModeCalcSkd, "
                           "auto_calc) VALUES (1, :pDt, 50, :pKA, :pPr, :pTC, :pKassa, :pStorno, "
                           "10, 0, 1);"),
            {{QStringLiteral(":pDt"), QDateTime(QDate(2026, 3, 2), QTime(10, 0))},
             {QStringLiteral(":pKA"), kontra},
             {QStringLiteral(":pPr"), proect},
             {QStringLiteral(":pTC"), typeCena},
             {QStringLiteral(":pKassa"), kassa},
             {QStringLiteral(":pStorno"), storno}});
        // Each line has a_param 1200, kolvo 1, cena_ustanov 15, and price and sum 100 + i. With
        // 100 lines, SUM(summa) is 100·100 + 4950 = 14950 and SUM(kolvo*cena_ustanov) is 1500.
        for (int i = 0; i < lines; ++i) {
            const qint64 line = insert(
                QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, "
                               "kolvo, cena, summa, cena_ustanov, fl_auto, id_schema) VALUES "
                               "(:pDoc, :pProd, 1200, 1500, 1, :pS, :pS, 15, 0, 0);"),
                {{QStringLiteral(":pDoc"), order},
                 {QStringLiteral(":pProd"), product},
                 {QStringLiteral(":pS"), 100.0 + i}});
            // Only the first line's ID is kept; the material rows below still need every line's
            // ID.
            if (i == 0)
                firstLine = line;
            // Each material row has kolvo 1.5, cena 10 and summa 15, so a line's material sum is
            // 20 × 15 = 300.
            for (int m = 0; m < kMaterials; ++m)
                insert(QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, id_poduct_str, "
                                      "id_tovar, kolvo, cena, summa, type_calc) VALUES (:pDoc, "
                                      ":pLine, :pTovar, 1.5, 10, 15, 0);"),
                       {{QStringLiteral(":pDoc"), order},
                        {QStringLiteral(":pLine"), line},
                        {QStringLiteral(":pTovar"), goods.at(m)}});
        }
        // Committed before the settings are set; nothing is timed here, because main builds every
        // fixture up front.
        tx.commit();
        settings.userId = 1;
        settings.gDefKassa = kassa;
    }
};

// The three order sizes; each gets its own Fixture and each benchmark is registered once per size.
constexpr int kSizes[] = {100, 300, 1000};

// One order database per size, made before anything is timed.
Fixture &fixture(int lines)
{
    // Static and kept for the whole process, so each size's database is built once and shared by
    // the core and C API benchmarks.
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    // operator[] inserts an empty pointer the first time a size is asked for; the check below then
    // builds it.
    auto &f = fixtures[lines];
    if (!f)
        f = std::make_unique<Fixture>(lines);
    return *f;
}

// ---------------------------------------------------------------- through the core

void BM_OpenOrder(benchmark::State &state)
{
    // range(0) is the "lines" argument, one of kSizes.
    Fixture &f = fixture(int(state.range(0)));
    // A new editor on every iteration means construction, load and the destructor at the end of
    // the scope are all timed.
    for (auto _ : state) {
        OrderEditor doc(*f.services, f.prompter, f.settings);
        doc.load(f.order);
        // DoNotOptimize keeps the reads of the loaded data from being dropped.
        benchmark::DoNotOptimize(doc.total());
        benchmark::DoNotOptimize(doc.lines().count());
        benchmark::DoNotOptimize(doc.materialTotal());
    }
}
BENCHMARK(BM_OpenOrder)
    ->ArgName("lines")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMicrosecond);

// Times one width edit on an already open order, together with whatever the editor refreshes after
// it.
void BM_EditWidth(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    // The load happens once, before the loop, so only the edits are timed.
    OrderEditor doc(*f.services, f.prompter, f.settings);
    doc.load(f.order);
    // The edits alternate between 1250 and 1200, so each one differs from the value before it; the
    // seeded width is 1200.
    const QString widths[] = {QStringLiteral("1250"), QStringLiteral("1200")};
    int i = 0;
    for (auto _ : state) {
        doc.editLine(LineColumn::Width, widths[i++ % 2]);
        benchmark::DoNotOptimize(doc.total());
    }
    // Checked after timing: the line count must still equal lineCount and the current line must
    // still show kMaterials materials, or the result is marked as an error.
    if (doc.lines().count() != f.lineCount || doc.materials().count() != kMaterials)
        state.SkipWithError("the refreshes lost rows");
}
BENCHMARK(BM_EditWidth)
    ->ArgName("lines")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the reference

// The same statements prepared once on a handle of their own; every column of every row is
// read, as a grid's rows are.
class CApi
{
public:
    // One column value of one row; integers and floats go to number as doubles, text is copied,
    // and NULL or blob values leave both fields at their defaults.
    struct Cell
    {
        double number = 0;
        std::string text;
    };

    // Opens a handle of its own on the fixture's file. The 5000 ms busy timeout lets it wait on a
    // lock that the fixture's own connection may hold.
    explicit CApi(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        // The header joins tProect in FROM; an order whose id_proect has no tProect row returns no
        // rows here.
        header = prepare(
            "SELECT T1.*, (SELECT tKontra.name FROM tKontra WHERE tKontra.ID=T1.id_kontra) as "
            "NameKA, tProect.name as NameProect FROM t_PIn1GzDocZakaz T1, tProect WHERE "
            "((T1.ID=?1) AND (T1.id_proect=tProect.ID));");
        kassa = prepare("SELECT name FROM tKassa WHERE ID=?1;");
        typeCena = prepare("SELECT name FROM tTypeCena WHERE ID=?1;");
        storno = prepare("SELECT name FROM tTovar WHERE ID=?1;");
        // Inserts the lock row only when none exists for the order; changes() afterwards tells
        // whether this call added it.
        lock = prepare("INSERT INTO tBlockingSprDoc (kodTypeElementa, kodTypeSprDoc, id_sprdoc) "
                       "SELECT 0, 50, ?1 WHERE NOT EXISTS (SELECT ID FROM tBlockingSprDoc WHERE "
                       "(kodTypeElementa=0) and (kodTypeSprDoc=50) and (id_sprdoc=?1));");
        unlock = prepare("DELETE FROM tBlockingSprDoc WHERE ((kodTypeElementa=0) and "
                         "(kodTypeSprDoc=50) and (id_sprdoc=?1));");
        // The same two sums as the totals: line sums, and kolvo × cena_ustanov over the lines.
        totals = prepare("SELECT SUM(summa), SUM(kolvo*cena_ustanov) FROM t_PIn1GzZakTpro WHERE "
                         "id_doc=?1;");
        lines = prepare(
            "SELECT T1.ID, TP.ID as idProd, T1.fl_auto as NPP, T1.fl_auto, TP.kod, CASE WHEN "
            "T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod END as name, "
            "T1.a_param, T1.b_param, T1.kolvo, T1.cena, T1.summa, T1.mech_uprav, T1.id_ustanovka, "
            "T1.cena_ustanov, T1.id_schema FROM t_PIn1GzZakTpro T1, t_PIn1Product TP WHERE "
            "((T1.id_doc=?1) AND (T1.id_product=TP.ID)) ORDER BY T1.ID;");
        // One line's materials (?2 is the line), sorted by goods name; the joins drop rows whose
        // goods or unit is missing.
        materials = prepare(
            "SELECT T1.ID, T1.id_poduct_str, tTovar.kod, tTovar.name, T1.kolvo, tOKEI.name as "
            "EdIzm, T1.cena, T1.summa, T1.type_calc FROM t_PIn1GzZakTmat T1, tTovar, tOKEI WHERE "
            "((T1.id_doc=?1) AND (T1.id_poduct_str=?2) AND (tTovar.id_bas_ei=tOKEI.ID) AND "
            "(T1.id_tovar=tTovar.ID)) ORDER BY tTovar.name;");
        // The last two statements give the line count and the current line's material sum that a
        // refresh reads.
        lineCount = prepare("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE id_doc=?1;");
        materialSum = prepare("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE ((id_doc=?1) AND "
                              "(id_poduct_str=?2));");
        width = prepare("UPDATE t_PIn1GzZakTpro SET a_param=?1 WHERE ID=?2;");
    }
    // Every prepared statement is finalized before the handle is closed.
    ~CApi()
    {
        for (sqlite3_stmt *st : m_statements)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }

    // Binds the IDs, runs the statement and keeps every value of every row.
    const std::vector<Cell> &rows(sqlite3_stmt *st, qint64 a, qint64 b = 0)
    {
        // The buffer is reused between calls, so the returned reference is only valid until the
        // next call to rows.
        m_cells.clear();
        sqlite3_bind_int64(st, 1, a);
        // b is bound only when the statement has a second parameter, so one-parameter statements
        // ignore it.
        if (sqlite3_bind_parameter_count(st) > 1)
            sqlite3_bind_int64(st, 2, b);
        // Reads until the first step that is not SQLITE_ROW. For example, the materials of a
        // seeded line give 20 rows × 9 columns = 180 cells.
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                Cell cell;
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    cell.number = sqlite3_column_double(st, c);
                    break;
                case SQLITE_TEXT:
                    cell.text.assign(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                     size_t(sqlite3_column_bytes(st, c)));
                    break;
                default:
                    break;
                }
                m_cells.push_back(std::move(cell));
            }
        }
        // The reset puts the statement back to the start so it can run again; the bindings stay
        // until they are rebound.
        sqlite3_reset(st);
        return m_cells;
    }
    // Steps once and ignores the result; this is meant for the lock and unlock writes.
    void run(sqlite3_stmt *st, qint64 a)
    {
        sqlite3_bind_int64(st, 1, a);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // The row count of the most recent INSERT, UPDATE or DELETE on this handle; BM_OpenOrder_CApi
    // reads it right after the lock insert.
    int changes() const { return sqlite3_changes(m_db); }

    sqlite3_stmt *header, *kassa, *typeCena, *storno, *lock, *unlock, *totals, *lines, *materials,
        *lineCount, *materialSum, *width;

private:
    // Every statement is recorded so that the destructor finalizes it.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        m_statements.push_back(st);
        return st;
    }
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
    std::vector<Cell> m_cells;
};

// The refreshes after a change of a line: the lines, the order total, the current line's
// materials and their total.
void refreshAfterLine(CApi &c, qint64 order, qint64 line)
{
    // Each call reads every column of every row into cells, so the cost covers the full copy of
    // the data, not just stepping through it.
    benchmark::DoNotOptimize(c.rows(c.lines, order).size());
    benchmark::DoNotOptimize(c.rows(c.totals, order).size());
    benchmark::DoNotOptimize(c.rows(c.materials, order, line).size());
    benchmark::DoNotOptimize(c.rows(c.lineCount, order).size());
    benchmark::DoNotOptimize(c.rows(c.materialSum, order, line).size());
}

// The steps follow the opening described at the top: header and reference names, the lock in its
// own write transaction, totals, lines, the first line's materials, then the unlock.
void BM_OpenOrder_CApi(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    CApi c(f.path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.rows(c.header, f.order).size());
        benchmark::DoNotOptimize(c.rows(c.kassa, f.settings.gDefKassa).size());
        // Binds 1 as the price type ID rather than a stored ID.
        benchmark::DoNotOptimize(c.rows(c.typeCena, 1).size());
        benchmark::DoNotOptimize(c.rows(c.storno, kMaterials + 1).size());
        // BEGIN IMMEDIATE takes the write lock before the check-and-insert, so the lock insert and
        // the changes() read happen inside one write transaction.
        c.exec("BEGIN IMMEDIATE;");
        c.run(c.lock, f.order);
        // If a lock row already existed, changes() is 0 and that row is left alone at the end of
        // the iteration.
        const bool taken = c.changes() > 0;
        c.exec("COMMIT;");
        benchmark::DoNotOptimize(c.rows(c.totals, f.order).size());
        benchmark::DoNotOptimize(c.rows(c.lines, f.order).size());
        benchmark::DoNotOptimize(c.rows(c.materials, f.order, f.firstLine).size());
        benchmark::DoNotOptimize(c.rows(c.lineCount, f.order).size());
        benchmark::DoNotOptimize(c.rows(c.materialSum, f.order, f.firstLine).size());
        // Only a lock taken in this iteration is removed; the delete runs outside an explicit
        // transaction.
        if (taken)
            c.run(c.unlock, f.order);
    }
}
BENCHMARK(BM_OpenOrder_CApi)
    ->ArgName("lines")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMicrosecond);

// Each edit is its own IMMEDIATE transaction, followed by the same five refresh reads the core
// performs.
void BM_EditWidth_CApi(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    CApi c(f.path);
    // Alternates 1250 and 1200, like the core edit, so each UPDATE changes a_param.
    const double widths[] = {1250, 1200};
    int i = 0;
    for (auto _ : state) {
        c.exec("BEGIN IMMEDIATE;");
        sqlite3_bind_double(c.width, 1, widths[i++ % 2]);
        sqlite3_bind_int64(c.width, 2, f.firstLine);
        sqlite3_step(c.width);
        sqlite3_reset(c.width);
        c.exec("COMMIT;");
        // The refreshes run after COMMIT, so they read the committed width.
        refreshAfterLine(c, f.order, f.firstLine);
    }
}
BENCHMARK(BM_EditWidth_CApi)
    ->ArgName("lines")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return vorlan::bench::runBenchmarks(argc, argv, [] {
        for (const int lines : kSizes)
            fixture(lines);
    });
}
