// "Пересчитать все изделия" on an order of 100, 300 and 1,000 lines, each a product of 20
// composition rows (formulas with letters and a condition, a condition variable read through a
// lookup table, a goods property), two replacement rows per line (one swaps a material, one drops
// one).
//
// SQLite: the order document's recalculation beside a floor that runs the same reads and
// writes through the SQLite C API, prepared once, in one transaction.
// PostgreSQL (when VORLAN_TEST_PG names a server, as scripts/with-postgres.sh sets it): the
// document beside a floor that runs the calculation statement by statement through libpq,
// prepared once, in one transaction: every material row inserted, then swapped or dropped
// by the replacement rows, then priced and updated on its own.
//
// Both floors work the quantities out with the same calculator; they measure the database
// side. Before timing, every floor's result is compared with the document's. On PostgreSQL
// the material table is vacuumed before every recalculation, outside the time. Each size has a
// database of its own, as the program leaves it: no statistics beyond what it gathers itself.

#include "calc/Composition.h"
#include "calc/LookupTables.h"
#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"
#include "order/OrderEditor.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QHash>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vorlan;

namespace {

// The three order sizes; each gets its own database per engine.
constexpr int kSizes[] = {100, 300, 1000};

// ---------------------------------------------------------------- the order

struct RecalcOrder
{
    // The order header's ID, which the document loads and both floors recalculate.
    qint64 id = 0;
    // The kassa row's ID; it becomes the settings' gDefKassa.
    qint64 kassa = 0;
};

// One composition row: the letter it defines (empty for none), its quantity formula, and its
// rounding digit.
struct GivenRow
{
    const char *bukva;
    const char *kolvo;
    // -99 is written as NULL into tochnost; any other value is stored as given.
    int tochnost; // -99: none
};

// Letters used by later rows, a condition, a property of the goods item (row 10), the
// condition variable kf with its lookup table, plain numbers.
const GivenRow kComposition[] = {
    {"k", "a*b/1000000", -2}, {"l", "(a+40)*2/1000", -2},
    {"", "k*1.1", -99}, // its goods item is swapped by a replacement row
    {"", "l+0.15", -2},       {"n", "[a>1000|2|3]", 0},
    {"", "n*2", -99}, // its goods item is dropped by a replacement row
    {"", "1", -99},           {"m", "[s<1000000|1|s/1000000]*1.1", -2},
    {"", "m*kf", -2},         {"", "(a+b)*2/1000*p1", -2},
    {"", "b/1000+0.3", -2},   {"", "4", -99},
    {"r", "a/100", 0},        {"", "r*2+2", -99},
    {"", "k+l+m", -2},        {"", "b/1000*n", -2},
    {"", "kf*2", -2},         {"", "2", -99},
    {"", "kf*a/1000", -2},    {"", "(k+l)*0.05", -3},
};
// 20 composition rows, so each line's formulas produce up to 20 material rows before replacements.
constexpr int kRows = int(std::size(kComposition));

// Seeds, in one transaction, the references, the goods with their prices, the product with its
// composition, one condition with its variable kf and lookup table, the order, and lineCount
// lines. Each line is linked to the condition value and given two replacement rows.
RecalcOrder fillOrder(Connection &db, DataServices &services, int lineCount)
{
    Transaction tx(db);
    auto insert = [&](const char *sql, const SqlParams &params = {}) {
        return db.insertQuery(QString::fromUtf8(sql)).bindAll(params).execInsert();
    };
    auto p = [](const char *name, const QVariant &v) {
        return SqlParam{QString::fromLatin1(name), v};
    };
    RecalcOrder order;
    const qint64 kontra = insert("INSERT INTO tKontra (name) VALUES ('k');");
    const qint64 proect = insert("INSERT INTO tProect (name) VALUES ('p');");
    order.kassa = insert("INSERT INTO tKassa (name) VALUES ('c');");
    const qint64 typeCena = insert("INSERT INTO tTypeCena (name) VALUES ('r');");
    const qint64 unit = insert("INSERT INTO tOKEI (name) VALUES ('m');");
    QList<qint64> goods;
    // kRows + 1 goods: goods.at(r) belongs to composition row r, and goods.at(kRows) is the
    // replacement for row 2's goods.
    for (int g = 0; g < kRows + 1; ++g) {
        goods << insert("INSERT INTO tTovar (kod, name, id_bas_ei, name_sv1) VALUES (:pKod, "
                        ":pName, :pUnit, :pSv1);",
                        {p(":pKod", qint64(g + 1)),
                         p(":pName", QStringLiteral("Материал %1").arg(g)), p(":pUnit", unit),
                         p(":pSv1", g == 9 ? QStringLiteral("2") : QString())});
        // The price is 10 + 7.35·g, so goods 0 costs 10 and goods 20 costs 157. It is set with a
        // date before the order's, so the DateSet <= dt_doc lookup finds it.
        services.SetPrice(goods.back(), typeCena, 10 + g * 7.35,
                          QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    }
    const qint64 product = insert("INSERT INTO t_PIn1Product (Kod, Name, roundCena) VALUES (1, "
                                  "'Вертикальные жалюзи', 0);");
    // numPP is r + 1, so the floors' ORDER BY numPP reads the rows in the order of kComposition.
    for (int r = 0; r < kRows; ++r) {
        const GivenRow &c = kComposition[r];
        db.query(
              QStringLiteral("INSERT INTO t_PIn1ProductTab (id_product, numPP, id_tovar, kolvoSTR, "
                             "bukva, tochnost) VALUES (:pP, :pN, :pG, :pK, :pB, :pT);"))
            .bindInt(QStringLiteral(":pP"), product)
            .bindInt(QStringLiteral(":pN"), r + 1)
            .bindInt(QStringLiteral(":pG"), goods.at(r))
            .bindText(QStringLiteral(":pK"), QString::fromLatin1(c.kolvo))
            .bind(QStringLiteral(":pB"), ParamType::Text,
                  *c.bukva ? QVariant(QString::fromLatin1(c.bukva)) : QVariant())
            .bind(QStringLiteral(":pT"), ParamType::Integer,
                  c.tochnost != -99 ? QVariant(c.tochnost) : QVariant())
            .exec();
    }
    // The condition "Управление" with the value "Цепь", whose variable kf maps the width in
    // metres through a table of coefficients.
    const qint64 du = insert("INSERT INTO t_PIn1DUName (NameDu) VALUES ('Управление');");
    const qint64 znach = insert(
        "INSERT INTO t_PIn1DUZnach (id_DU, NameZnachDU) VALUES (:pDU, 'Цепь');", {p(":pDU", du)});
    const qint64 table = insert("INSERT INTO t_PIn1DUTabName (NameTab) VALUES ('Коэффициент');");
    // Four steps of the lookup table, as pairs of znach_right and rezult. kf's formula a/1000
    // gives the probe, for example 0.8 for a width of 800.
    for (const auto &[right, rezult] : {std::pair{1.0, 1.1}, {1.5, 1.2}, {2.0, 1.3}, {3.0, 1.5}})
        insert("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) VALUES (:pT, :pR, "
               ":pZ);",
               {p(":pT", table), p(":pR", right), p(":pZ", rezult)});
    // uslovie 1 is the comparison code that varDV turns into text through CompareOpText.
    insert("INSERT INTO t_PIn1DUVar (id_du_znach, NameVarDU, formula, id_tab_search, uslovie) "
           "VALUES (:pZ, 'kf', 'a/1000', :pT, 1);",
           {p(":pZ", znach), p(":pT", table)});
    insert("INSERT INTO t_PIn1DUSpr (id_product, id_du, show_one) VALUES (:pP, :pDU, 1);",
           {p(":pP", product), p(":pDU", du)});

    order.id = insert(
        "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, kod_vid_doc, id_kontra, id_proect, "
        "id_typeCena, id_kassa, skidka, ModeCalcSkd) VALUES (1, :pDt, 50, :pKA, :pPr, :pTC, "
        ":pKassa, 5, 0);",
        {p(":pDt", QDateTime(QDate(2026, 3, 2), QTime(10, 0))), p(":pKA", kontra),
         p(":pPr", proect), p(":pTC", typeCena), p(":pKassa", order.kassa)});
    // The sizes repeat every hundred lines: every width stays within the coefficient table.
    for (int i = 0; i < lineCount; ++i) {
        // a = 800 + 15·(i mod 100) covers 800..2285 and b = 1500 + 5·(i mod 100) covers
        // 1500..1995. kolvo cycles 1, 2, 3; for example, i = 101 gives a 815, b 1505, kolvo 3.
        const qint64 line = insert(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, kolvo, cena, "
            "summa, cena_ustanov, fl_auto, id_schema) VALUES (:pDoc, :pProd, :pA, :pB, :pK, 0, "
            "0, 0, 0, 0);",
            {p(":pDoc", order.id), p(":pProd", product), p(":pA", 800.0 + 15 * (i % 100)),
             p(":pB", 1500.0 + 5 * (i % 100)), p(":pK", 1.0 + i % 3)});
        // Ties each line to the condition value, which is how the floors' varsDV query finds kf
        // for the line.
        insert("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (:pL, :pZ);",
               {p(":pL", line), p(":pZ", znach)});
        // Two replacement rows per line: goods 2 becomes goods 20, and goods 5 becomes 0, which
        // both floors treat as a drop because it is below 1.
        for (const auto &[oldGoods, newGoods] :
             {std::pair{goods.at(2), goods.at(kRows)}, {goods.at(5), qint64(0)}})
            insert("INSERT INTO t_PIn1GzZakTZ (id_doc, id_Str_Doc_Prod, id_mat_old, id_mat_new) "
                   "VALUES (:pD, :pL, :pO, :pN);",
                   {p(":pD", order.id), p(":pL", line), p(":pO", oldGoods), p(":pN", newGoods)});
    }
    tx.commit();
    return order;
}

// What a recalculation leaves: per line its price and sum, then its material rows (goods,
// quantity, price, sum, kind) in the order they were written.
using Snapshot = std::vector<std::vector<double>>;

// Lines are read by ID with price and sum, then each line's materials by ID, five values per row.
// A line's vector therefore holds 2 + 5·k numbers.
Snapshot snapshot(Connection &db, qint64 order)
{
    Snapshot s;
    Query lines = db.query(QStringLiteral(
        "SELECT ID, cena, summa FROM t_PIn1GzZakTpro WHERE id_doc=:pD ORDER BY ID;"));
    lines.bindInt(QStringLiteral(":pD"), order).exec();
    std::vector<std::pair<qint64, std::vector<double>>> rows;
    while (lines.next())
        rows.push_back({lines.toInt(0), {lines.toDouble(1), lines.toDouble(2)}});
    // The line query is finished before the per-line material queries are opened on the same
    // connection.
    lines.finish();
    for (auto &[id, values] : rows) {
        // Materials are ordered by ID, so the comparison also requires the floor to write the rows
        // in the same order as the document.
        Query m = db.query(QStringLiteral("SELECT id_tovar, kolvo, cena, summa, type_calc FROM "
                                          "t_PIn1GzZakTmat WHERE id_poduct_str=:pL ORDER BY ID;"));
        m.bindInt(QStringLiteral(":pL"), id).exec();
        while (m.next()) {
            for (int c = 0; c < 5; ++c)
                values.push_back(m.toDouble(c));
        }
        s.push_back(values);
    }
    return s;
}

// ---------------------------------------------------------------- the document

struct EngineFixture
{
    // The connection that every fixture step and snapshot uses; SqliteFixture and PgFixture set it
    // before fill.
    std::unique_ptr<Connection> db;
    std::unique_ptr<DataServices> services;
    // Collects messages during recalculation; runDocument treats any recorded error as a failed
    // run.
    ScriptedPrompter prompter;
    RecalcOrder order;
    OrderSettings settings;
    int lineCount = 0;

    // Builds the services on db, seeds the order, and sets the settings from the seeded kassa; db
    // must already be open.
    void fill(int lines)
    {
        lineCount = lines;
        services = std::make_unique<DataServices>(*db, 1);
        order = fillOrder(*db, *services, lines);
        settings.userId = 1;
        settings.gDefKassa = order.kassa;
    }
    // The document's recalculation, as "Пересчитать все изделия" after Yes.
    Snapshot recalcByDocument()
    {
        // A fresh editor for each call, loaded, recalculated, then read back from the database
        // rather than from the editor.
        OrderEditor doc(*services, prompter, settings);
        doc.load(order.id);
        doc.recalcAll();
        return snapshot(*db, order.id);
    }
};

// On PostgreSQL every recalculation leaves the rows it replaced behind as dead tuples, which
// later statements wade through until a vacuum: each run starts from a vacuumed table, as
// after autovacuum, so that neither side pays for the other's leftovers.
void vacuum(benchmark::State &state, EngineFixture &f)
{
    // On SQLite this returns at once; only the PostgreSQL runs vacuum.
    if (f.db->engine() != Engine::PostgreSQL)
        return;
    // Timing is paused so the VACUUM of the material and line tables falls outside the
    // measurement.
    state.PauseTiming();
    f.db->execute(QStringLiteral("VACUUM t_PIn1GzZakTmat, t_PIn1GzZakTpro;"));
    state.ResumeTiming();
}

void runDocument(benchmark::State &state, EngineFixture &f)
{
    // One editor is loaded before timing, and every iteration recalculates that same open order.
    OrderEditor doc(*f.services, f.prompter, f.settings);
    doc.load(f.order.id);
    // A read-only open, or a line count that differs from the one seeded, skips the benchmark
    // before any timing.
    if (doc.readOnly() || doc.lines().count() != f.lineCount) {
        state.SkipWithError("the order did not open for editing");
        return;
    }
    for (auto _ : state) {
        vacuum(state, f);
        benchmark::DoNotOptimize(doc.recalcAll());
    }
    // Checked after the loop: any error the prompter collected marks the run as failed.
    if (!f.prompter.errors().isEmpty())
        state.SkipWithError("a line could not be calculated");
}

// ---------------------------------------------------------------- the floors' common part

// A composition read by a floor, evaluated by the calculator with lookups through the floor.
struct FloorLine
{
    // The line values a floor reads before evaluation: product ID, width a, height b and quantity
    // q. Both floors multiply each row's V by q.
    qint64 product = 0;
    double a = 0, b = 0, q = 0;
    qint64 scheme = 0;
    int flAuto = 0;
};

// When hasDigit is false, tochnost keeps CompositionRow's default; bukva and p1 are converted from
// UTF-8 even when empty.
CompositionRow compositionRow(qint64 goods, const char *kolvo, const char *bukva, bool hasDigit,
                              int digit, const char *p1)
{
    CompositionRow row;
    row.idTovar = goods;
    row.kolvoSTR = QString::fromUtf8(kolvo);
    row.bukva = QString::fromUtf8(bukva);
    if (hasDigit)
        row.tochnost = digit;
    row.p1 = QString::fromUtf8(p1);
    return row;
}

TVarDV varDV(const char *name, const char *formula, int uslovie, qint32 table)
{
    // CompareOpText's text is cut to at most two characters before it reaches the calculator.
    return {QString::fromUtf8(name), QString::fromUtf8(formula), CompareOpText(uslovie).left(2),
            table};
}

const char *lookupSql(const LookupSearch &search, bool postgres)
{
    // Keyed by comparison sign, direction and engine, so each distinct statement text is built
    // once. The pointer returned stays valid because a map node's string is never rewritten once
    // it is filled.
    static std::map<std::string, std::string> texts;
    const std::string key
        = std::string(search.sqlSign) + (search.descending ? "d" : "a") + (postgres ? "p" : "s");
    auto &text = texts[key];
    // For a sign of ">=", ascending, on SQLite, this builds "... AND (znach_right>=?2)) ORDER BY
    // znach_right, ID;". The first row returned is the answer.
    if (text.empty())
        text = std::string("SELECT rezult FROM t_PIn1DUTabZnach WHERE ((id_tab=")
               + (postgres ? "$1" : "?1") + ") AND (znach_right" + search.sqlSign
               + (postgres ? "$2" : "?2") + ")) ORDER BY znach_right"
               + (search.descending ? " DESC" : "") + ", ID;";
    return text.c_str();
}

// ---------------------------------------------------------------- SQLite C API floor

// The statements the document runs for a line, prepared once on a handle of their own.
class SqliteFloor : public LookupTables
{
public:
    // A separate handle on the fixture's file with the same busy timeout and synchronous setting
    // as the order benchmark's reference handle.
    explicit SqliteFloor(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        // dt_doc is read as text and bound back as text in m_price's DateSet comparison.
        m_header = prepare("SELECT dt_doc, id_typeCena FROM t_PIn1GzDocZakaz WHERE ID=?1;");
        m_lineIds = prepare("SELECT ID FROM t_PIn1GzZakTpro WHERE id_doc=?1 ORDER BY ID;");
        // Column 12 is fCena and column 13 is roundCena; only columns 0–3 and these two are read.
        m_line = prepare(
            "SELECT T1.id_product, T1.a_param, T1.b_param, T1.kolvo, T1.id_schema, T1.fl_auto, "
            "CASE WHEN T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod END, TP.ID, "
            "TP.u1_z1, TP.u1_usl, TP.u1_z2, TP.u1_cena, TP.fCena, TP.roundCena FROM "
            "t_PIn1GzZakTpro T1 LEFT JOIN t_PIn1Product TP ON (TP.ID=T1.id_product) WHERE "
            "T1.ID=?1;");
        m_varsDV = prepare("SELECT T2.NameVarDU, T2.formula, T2.uslovie, T2.id_tab_search FROM "
                           "t_PIn1DUDoc T1, t_PIn1DUVar T2 WHERE ((T1.id_str_prod=?1) AND "
                           "(T1.id_DU_Znach=T2.id_du_znach)) ORDER BY T1.ID, T2.ID;");
        // Only rows with type_calc 0 are deleted and rewritten; rows of other kinds stay on the
        // line.
        m_deleteCalculated
            = prepare("DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=0) AND (id_poduct_str=?1));");
        m_composition = prepare(
            "SELECT T1.ID, T1.numPP, T1.id_tovar, T1.bukva, T1.kolvoSTR, T1.tochnost, "
            "tTovar.name_sv1, tTovar.name_sv2, tTovar.name_sv3 FROM t_PIn1ProductTab T1 LEFT "
            "JOIN tTovar ON (tTovar.ID=T1.id_tovar) WHERE T1.id_product=?1 ORDER BY T1.numPP, "
            "T1.ID;");
        // Read as the document reads it, with its values discarded, so the floor pays for the same
        // read.
        m_staying = prepare("SELECT ID, id_tovar, kolvo, type_calc, cena, summa FROM "
                            "t_PIn1GzZakTmat WHERE id_poduct_str=?1 ORDER BY ID;");
        m_replacements = prepare("SELECT id_mat_old, id_mat_new FROM t_PIn1GzZakTZ WHERE "
                                 "id_Str_Doc_Prod=?1 ORDER BY ID;");
        // Sorted newest first, so the first row is the latest price dated on or before the order
        // date.
        m_price = prepare("SELECT DateSet, Cena FROM tCena WHERE ((DateSet<=?1) AND "
                          "(Id_Tovar=?2) AND (Id_TypeCen=?3)) ORDER BY DateSet DESC;");
        m_insert = prepare("INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, kolvo, "
                           "type_calc, cena, summa) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6);");
        m_sum = prepare("SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE ((id_doc=?1) AND "
                        "(id_poduct_str=?2));");
        m_updateLine = prepare("UPDATE t_PIn1GzZakTpro SET cena=?1, summa=?2 WHERE ID=?3;");
        m_lines = prepare(
            "SELECT T1.ID, TP.ID as idProd, T1.fl_auto, TP.kod, CASE WHEN T1.new_name_prod IS "
            "NULL THEN TP.name ELSE T1.new_name_prod END as name, T1.a_param, T1.b_param, "
            "T1.kolvo, T1.cena, T1.summa FROM t_PIn1GzZakTpro T1, t_PIn1Product TP WHERE "
            "((T1.id_doc=?1) AND (T1.id_product=TP.ID)) ORDER BY T1.ID;");
        m_totals = prepare("SELECT SUM(summa), SUM(kolvo*cena_ustanov) FROM t_PIn1GzZakTpro "
                           "WHERE id_doc=?1;");
    }
    // The lookup statements are prepared outside prepare(), so they are finalized separately
    // before the handle closes.
    ~SqliteFloor() override
    {
        for (auto &[sql, st] : m_lookups)
            sqlite3_finalize(st);
        for (sqlite3_stmt *st : m_statements)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }

    // Answers are memoized by table, condition text and probe, and an empty answer is cached too.
    // The memo is cleared per line, so repeated uses of kf within one line query once per distinct
    // probe.
    std::optional<double> firstRezult(int idTab, QStringView usl, double probe) override
    {
        const std::tuple<int, QString, double> key{idTab, usl.toString(), probe};
        if (const auto known = m_answers.find(key); known != m_answers.end())
            return known->second;
        const char *sql = lookupSql(lookupSearchFor(usl), false);
        // A reference into m_lookups, so a statement prepared on first use is stored in place.
        sqlite3_stmt *&st = m_lookups[sql];
        if (!st)
            sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, idTab);
        sqlite3_bind_double(st, 2, probe);
        std::optional<double> answer;
        // No matching table row leaves the answer empty.
        if (sqlite3_step(st) == SQLITE_ROW)
            answer = sqlite3_column_double(st, 0);
        sqlite3_reset(st);
        m_answers.emplace(key, answer);
        return answer;
    }

    // All line writes share one IMMEDIATE transaction. The grid and totals reads come after
    // COMMIT, as the refresh does.
    void recalc(qint64 order)
    {
        exec("BEGIN IMMEDIATE;");
        bind(m_header, order);
        sqlite3_step(m_header);
        const std::string date = text(m_header, 0);
        const qint64 priceType = sqlite3_column_int64(m_header, 1);
        sqlite3_reset(m_header);
        // Line IDs are collected and the cursor is reset before any line is written.
        std::vector<qint64> lines;
        bind(m_lineIds, order);
        while (sqlite3_step(m_lineIds) == SQLITE_ROW)
            lines.push_back(sqlite3_column_int64(m_lineIds, 0));
        sqlite3_reset(m_lineIds);
        for (const qint64 line : lines)
            recalcLine(order, line, date, priceType);
        exec("COMMIT;");
        // The grid and the totals are read again.
        bind(m_lines, order);
        while (sqlite3_step(m_lines) == SQLITE_ROW)
            benchmark::DoNotOptimize(text(m_lines, 4));
        sqlite3_reset(m_lines);
        bind(m_totals, order);
        sqlite3_step(m_totals);
        benchmark::DoNotOptimize(sqlite3_column_double(m_totals, 0));
        sqlite3_reset(m_totals);
    }

private:
    void recalcLine(qint64 order, qint64 lineId, const std::string &date, qint64 priceType)
    {
        FloorLine line;
        bind(m_line, lineId);
        sqlite3_step(m_line);
        line.product = sqlite3_column_int64(m_line, 0);
        line.a = sqlite3_column_double(m_line, 1);
        line.b = sqlite3_column_double(m_line, 2);
        line.q = sqlite3_column_double(m_line, 3);
        // An empty fCena means the line price comes from the material sum; otherwise the price
        // stays 0 before rounding.
        const std::string fCena = text(m_line, 12);
        const int rounding = int(sqlite3_column_int64(m_line, 13));
        sqlite3_reset(m_line);

        CompositionInput input;
        input.width = line.a;
        input.height = line.b;
        input.tables = this;
        // Lookup answers are per line because the probe depends on the line's width.
        m_answers.clear();
        bind(m_varsDV, lineId);
        while (sqlite3_step(m_varsDV) == SQLITE_ROW)
            input.varsDV << varDV(text(m_varsDV, 0).c_str(), text(m_varsDV, 1).c_str(),
                                  int(sqlite3_column_int64(m_varsDV, 2)),
                                  qint32(sqlite3_column_int64(m_varsDV, 3)));
        sqlite3_reset(m_varsDV);
        // The old calculated rows are deleted before evaluation and the new ones are inserted
        // afterwards, both inside the outer transaction.
        run(m_deleteCalculated, lineId);

        CompositionRows rows;
        bind(m_composition, line.product);
        while (sqlite3_step(m_composition) == SQLITE_ROW)
            rows << compositionRow(sqlite3_column_int64(m_composition, 2),
                                   text(m_composition, 4).c_str(), text(m_composition, 3).c_str(),
                                   sqlite3_column_type(m_composition, 5) != SQLITE_NULL,
                                   int(sqlite3_column_int64(m_composition, 5)),
                                   text(m_composition, 6).c_str());
        sqlite3_reset(m_composition);
        // The calculator calls firstRezult on this floor through input.tables whenever it needs a
        // table value.
        const CompositionResult result = EvaluateComposition(rows, input);

        bind(m_staying, lineId);
        while (sqlite3_step(m_staying) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(m_staying, 0));
        sqlite3_reset(m_staying);
        std::vector<std::pair<qint64, qint64>> replacements;
        bind(m_replacements, lineId);
        while (sqlite3_step(m_replacements) == SQLITE_ROW)
            replacements.push_back(
                {sqlite3_column_int64(m_replacements, 0), sqlite3_column_int64(m_replacements, 1)});
        sqlite3_reset(m_replacements);

        struct Row
        {
            qint64 goods;
            double kolvo;
        };
        std::vector<Row> written;
        // Rows with V equal to 0 produce no material row. Otherwise the quantity is V × q; on the
        // first line, row 0 gives k = 800·1500/1000000 = 1.2, times q 1.
        for (int i = 0; i < rows.size(); ++i) {
            if (result.rows.at(i).V == 0)
                continue;
            Row row{rows.at(i).idTovar, result.rows.at(i).V * line.q};
            bool dropped = false;
            // Replacements are applied in ID order to the row's current goods. A swap can be
            // matched again by a later replacement row, and a drop stops further matching. Row 2's
            // goods becomes goods 20 and row 5 is dropped, leaving 19 rows per line.
            for (const auto &[oldGoods, newGoods] : replacements) {
                if (!dropped && row.goods == oldGoods) {
                    dropped = newGoods < 1;
                    row.goods = newGoods;
                }
            }
            if (!dropped)
                written.push_back(row);
        }
        // Each goods item's price is looked up once per line, even when several rows share it.
        QHash<qint64, double> prices;
        for (const Row &row : written) {
            if (prices.contains(row.goods))
                continue;
            sqlite3_bind_text(m_price, 1, date.c_str(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_price, 2, row.goods);
            sqlite3_bind_int64(m_price, 3, priceType);
            // With no price row, the price is 0, so that material's sum is 0 as well.
            prices.insert(row.goods, sqlite3_step(m_price) == SQLITE_ROW
                                         ? sqlite3_column_double(m_price, 1)
                                         : 0.0);
            sqlite3_reset(m_price);
        }
        for (const Row &row : written) {
            const double price = prices.value(row.goods);
            sqlite3_bind_int64(m_insert, 1, order);
            sqlite3_bind_int64(m_insert, 2, row.goods);
            sqlite3_bind_int64(m_insert, 3, lineId);
            sqlite3_bind_double(m_insert, 4, row.kolvo);
            sqlite3_bind_double(m_insert, 5, price);
            // The row sum is rounded to two decimals, for example 1.2 × 10 = 12.00.
            sqlite3_bind_double(m_insert, 6, RoundTo(row.kolvo * price, -2));
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        // The line price is the material sum divided by q, rounded by the product's rule; the line
        // sum is that price times q. For example, a sum of 250.37 with q = 2 gives 125.185 before
        // rounding.
        double w = 0;
        if (fCena.empty()) {
            sqlite3_bind_int64(m_sum, 1, order);
            sqlite3_bind_int64(m_sum, 2, lineId);
            sqlite3_step(m_sum);
            w = sqlite3_column_double(m_sum, 0) / line.q;
            sqlite3_reset(m_sum);
        }
        w = RoundTo(w, RoundingDigit(rounding));
        sqlite3_bind_double(m_updateLine, 1, w);
        sqlite3_bind_double(m_updateLine, 2, w * line.q);
        sqlite3_bind_int64(m_updateLine, 3, lineId);
        sqlite3_step(m_updateLine);
        sqlite3_reset(m_updateLine);
    }

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        // A statement that fails to prepare throws, which stops the fixture's check before
        // anything is timed.
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        m_statements.push_back(st);
        return st;
    }
    static void bind(sqlite3_stmt *st, qint64 id) { sqlite3_bind_int64(st, 1, id); }
    // A NULL column becomes an empty string, which compositionRow turns into an empty letter or
    // p1.
    static std::string text(sqlite3_stmt *st, int column)
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        return p ? std::string(p, size_t(sqlite3_column_bytes(st, column))) : std::string();
    }
    void run(sqlite3_stmt *st, qint64 id)
    {
        bind(st, id);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
    std::map<std::string, sqlite3_stmt *> m_lookups;
    std::map<std::tuple<int, QString, double>, std::optional<double>> m_answers;
    sqlite3_stmt *m_header, *m_lineIds, *m_line, *m_varsDV, *m_deleteCalculated, *m_composition,
        *m_staying, *m_replacements, *m_price, *m_insert, *m_sum, *m_updateLine, *m_lines,
        *m_totals;
};

// ---------------------------------------------------------------- libpq floor

// The calculation statement by statement, each prepared once and run as one round trip: the
// line, its condition variables, the composition, a lookup at every use of the variable, an
// insert per material row, a statement per replacement row, then every row of the line read,
// priced and updated on its own, the price rules, the materials' sum and the line.
class PgFloor : public LookupTables
{
public:
    // The server string is the same connection text that the fixture used; PQconnectdb failure
    // throws with libpq's message.
    PgFloor(const QString &server, const QString &schema)
    {
        m_conn = PQconnectdb(server.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        // Unqualified table names then resolve in the fixture's own schema.
        command(("SET search_path TO " + schema.toStdString() + ";").c_str());
        prepare("header", "SELECT dt_doc, id_typeCena FROM t_PIn1GzDocZakaz WHERE ID=$1;");
        prepare("lineIds", "SELECT ID FROM t_PIn1GzZakTpro WHERE id_doc=$1 ORDER BY ID;");
        prepare("line",
                "SELECT T1.id_product, T1.a_param, T1.b_param, T1.kolvo, T1.id_schema, "
                "T1.fl_auto, CASE WHEN T1.new_name_prod IS NULL THEN TP.name ELSE "
                "T1.new_name_prod END FROM t_PIn1GzZakTpro T1 LEFT JOIN t_PIn1Product TP ON "
                "(TP.ID=T1.id_product) WHERE T1.ID=$1;");
        prepare("varsDV", "SELECT T2.NameVarDU, T2.formula, T2.uslovie, T2.id_tab_search FROM "
                          "t_PIn1DUDoc T1, t_PIn1DUVar T2 WHERE ((T1.id_str_prod=$1) AND "
                          "(T1.id_DU_Znach=T2.id_du_znach)) ORDER BY T1.ID, T2.ID;");
        prepare("deleteCalculated",
                "DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=0) AND (id_poduct_str=$1));");
        prepare("composition",
                "SELECT T1.ID, T1.numPP, T1.id_tovar, T1.bukva, T1.kolvoSTR, T1.tochnost, "
                "tTovar.name_sv1, tTovar.name_sv2, tTovar.name_sv3 FROM t_PIn1ProductTab T1 LEFT "
                "JOIN tTovar ON (tTovar.ID=T1.id_tovar) WHERE T1.id_product=$1 ORDER BY "
                "T1.numPP, T1.ID;");
        // Inserted without price or sum; the reprice pass below sets both per row.
        prepare("insert", "INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, kolvo, "
                          "type_calc) VALUES ($1, $2, $3, $4, 0);");
        prepare("replacements", "SELECT id_mat_old, id_mat_new FROM t_PIn1GzZakTZ WHERE "
                                "id_Str_Doc_Prod=$1 ORDER BY ID;");
        // A replacement is done in SQL over the line's rows with type_calc <= 1, so it affects
        // every matching row at once.
        prepare("replace", "UPDATE t_PIn1GzZakTmat SET id_tovar=$1 WHERE ((id_tovar=$2) AND "
                           "(type_calc<=1) AND (id_poduct_str=$3));");
        prepare("drop", "DELETE FROM t_PIn1GzZakTmat WHERE ((id_tovar=$1) AND (type_calc<=1) "
                        "AND (id_poduct_str=$2));");
        prepare("rows", "SELECT ID, id_tovar, kolvo, type_calc FROM t_PIn1GzZakTmat WHERE "
                        "id_poduct_str=$1 ORDER BY ID;");
        prepare("price", "SELECT DateSet, Cena FROM tCena WHERE ((DateSet<=$1) AND "
                         "(Id_Tovar=$2) AND (Id_TypeCen=$3)) ORDER BY DateSet DESC;");
        prepare("reprice", "UPDATE t_PIn1GzZakTmat SET cena=$1, summa=$2 WHERE ID=$3;");
        prepare("rules", "SELECT u1_z1, u1_usl, u1_z2, u1_cena, fCena, roundCena FROM "
                         "t_PIn1Product WHERE ID=$1;");
        prepare("sum", "SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE ((id_doc=$1) AND "
                       "(id_poduct_str=$2));");
        prepare("updateLine", "UPDATE t_PIn1GzZakTpro SET cena=$1, summa=$2 WHERE ID=$3;");
        prepare("lines",
                "SELECT T1.ID, TP.ID as idProd, T1.fl_auto, TP.kod, CASE WHEN T1.new_name_prod "
                "IS NULL THEN TP.name ELSE T1.new_name_prod END as name, T1.a_param, "
                "T1.b_param, T1.kolvo, T1.cena, T1.summa FROM t_PIn1GzZakTpro T1, t_PIn1Product "
                "TP WHERE ((T1.id_doc=$1) AND (T1.id_product=TP.ID)) ORDER BY T1.ID;");
        prepare("totals",
                "SELECT SUM(summa), SUM(kolvo*cena_ustanov) FROM t_PIn1GzZakTpro WHERE id_doc=$1;");
    }
    ~PgFloor() override { PQfinish(m_conn); }

    // No memo here: every use of a condition variable is a round trip to the server.
    std::optional<double> firstRezult(int idTab, QStringView usl, double probe) override
    {
        const char *sql = lookupSql(lookupSearchFor(usl), true);
        std::string &name = m_lookupNames[sql];
        if (name.empty()) {
            // The map already holds the new entry, so the first statement is named "lookup1", the
            // second "lookup2", and so on.
            name = "lookup" + std::to_string(m_lookupNames.size());
            prepare(name.c_str(), sql);
        }
        PGresult *r = exec(name.c_str(), {std::to_string(idTab), number(probe)});
        std::optional<double> answer;
        if (PQntuples(r) > 0)
            answer = std::strtod(PQgetvalue(r, 0, 0), nullptr);
        PQclear(r);
        return answer;
    }

    // A plain BEGIN; the lines and totals reads run after COMMIT, as on SQLite.
    void recalc(qint64 order)
    {
        command("BEGIN;");
        PGresult *h = exec("header", {std::to_string(order)});
        // Date and price type are kept as the server's text and passed back unchanged as
        // parameters.
        const std::string date = PQgetvalue(h, 0, 0);
        const std::string priceType = PQgetvalue(h, 0, 1);
        PQclear(h);
        std::vector<std::string> lines;
        PGresult *ids = exec("lineIds", {std::to_string(order)});
        for (int i = 0; i < PQntuples(ids); ++i)
            lines.push_back(PQgetvalue(ids, i, 0));
        PQclear(ids);
        for (const std::string &line : lines)
            recalcLine(std::to_string(order), line, date, priceType);
        command("COMMIT;");
        PQclear(exec("lines", {std::to_string(order)}));
        PQclear(exec("totals", {std::to_string(order)}));
    }

private:
    void recalcLine(const std::string &order, const std::string &lineId, const std::string &date,
                    const std::string &priceType)
    {
        // This line query has no price-rule columns; the rounding comes later from the separate
        // rules statement.
        PGresult *l = exec("line", {lineId});
        FloorLine line;
        line.product = std::strtoll(PQgetvalue(l, 0, 0), nullptr, 10);
        line.a = std::strtod(PQgetvalue(l, 0, 1), nullptr);
        line.b = std::strtod(PQgetvalue(l, 0, 2), nullptr);
        line.q = std::strtod(PQgetvalue(l, 0, 3), nullptr);
        PQclear(l);

        CompositionInput input;
        input.width = line.a;
        input.height = line.b;
        input.tables = this;
        PGresult *v = exec("varsDV", {lineId});
        for (int i = 0; i < PQntuples(v); ++i)
            input.varsDV << varDV(PQgetvalue(v, i, 0), PQgetvalue(v, i, 1),
                                  std::atoi(PQgetvalue(v, i, 2)), std::atoi(PQgetvalue(v, i, 3)));
        PQclear(v);
        PQclear(exec("deleteCalculated", {lineId}));

        CompositionRows rows;
        PGresult *c = exec("composition", {std::to_string(line.product)});
        for (int i = 0; i < PQntuples(c); ++i)
            rows << compositionRow(std::strtoll(PQgetvalue(c, i, 2), nullptr, 10),
                                   PQgetvalue(c, i, 4), PQgetvalue(c, i, 3), !PQgetisnull(c, i, 5),
                                   std::atoi(PQgetvalue(c, i, 5)), PQgetvalue(c, i, 6));
        PQclear(c);
        const CompositionResult result = EvaluateComposition(rows, input);
        for (int i = 0; i < rows.size(); ++i) {
            // One insert round trip per nonzero row, with quantity V × q in shortest round-trip
            // text.
            if (result.rows.at(i).V != 0)
                PQclear(exec("insert", {order, std::to_string(rows.at(i).idTovar), lineId,
                                        number(result.rows.at(i).V * line.q)}));
        }

        PGresult *r = exec("replacements", {lineId});
        for (int i = 0; i < PQntuples(r); ++i) {
            const std::string oldGoods = PQgetvalue(r, i, 0);
            const std::string newGoods = PQgetvalue(r, i, 1);
            // New goods below 1 means a drop, matching the SQLite floor's newGoods < 1 test.
            if (std::atoll(newGoods.c_str()) >= 1)
                PQclear(exec("replace", {newGoods, oldGoods, lineId}));
            else
                PQclear(exec("drop", {oldGoods, lineId}));
        }
        PQclear(r);

        // Every surviving row is priced with its own query and updated by ID. There is no cache,
        // so rows sharing goods repeat the price lookup.
        PGresult *m = exec("rows", {lineId});
        for (int i = 0; i < PQntuples(m); ++i) {
            PGresult *p = exec("price", {date, PQgetvalue(m, i, 1), priceType});
            const double price = PQntuples(p) > 0 ? std::strtod(PQgetvalue(p, 0, 1), nullptr) : 0;
            PQclear(p);
            const double kolvo = std::strtod(PQgetvalue(m, i, 2), nullptr);
            PQclear(exec("reprice",
                         {number(price), number(RoundTo(kolvo * price, -2)), PQgetvalue(m, i, 0)}));
        }
        PQclear(m);

        // Only roundCena, column 5, is used from the rules.
        PGresult *rules = exec("rules", {std::to_string(line.product)});
        const int rounding = std::atoi(PQgetvalue(rules, 0, 5));
        PQclear(rules);
        PGresult *s = exec("sum", {order, lineId});
        // A NULL SUM comes back from libpq as an empty string, which strtod reads as 0.
        double w = std::strtod(PQgetvalue(s, 0, 0), nullptr) / line.q;
        PQclear(s);
        w = RoundTo(w, RoundingDigit(rounding));
        PQclear(exec("updateLine", {number(w), number(w * line.q), lineId}));
    }

    // std::to_chars writes the shortest text that reads back as the same double, so the server
    // stores the exact value the calculator produced.
    static std::string number(double value)
    {
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    }
    void prepare(const char *name, const char *sql)
    {
        PGresult *r = PQprepare(m_conn, name, sql, 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    // The caller owns the returned result and clears it. Any status other than rows or command
    // success throws with the connection's message.
    PGresult *exec(const char *name, const std::vector<std::string> &params)
    {
        std::vector<const char *> values;
        for (const std::string &p : params)
            values.push_back(p.c_str());
        PGresult *r
            = PQexecPrepared(m_conn, name, int(values.size()), values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        return r;
    }
    // The result's status is not checked; only the result is freed.
    void command(const char *sql) { PQclear(PQexec(m_conn, sql)); }

    PGconn *m_conn = nullptr;
    std::map<std::string, std::string> m_lookupNames;
};

// ---------------------------------------------------------------- the engines

struct SqliteFixture : EngineFixture
{
    // Built before the constructor body runs. Its connection is moved into db and its services are
    // dropped, so fill builds services on the moved connection; path stays for the floors.
    bench::BenchDatabase base{QStringLiteral("recalc.db"), {ShareMode::Exclusive, true, 1}};
    explicit SqliteFixture(int lines)
    {
        base.services.reset();
        db = std::move(base.db);
        fill(lines);
    }
};

// A schema of its own on the server, dropped again at the end.
struct PgFixture : EngineFixture
{
    QString server;
    QString schema;

    // The schema name is "bench_" plus the first 12 characters of a new UUID in Id128 form, which
    // keeps runs on one server apart.
    PgFixture(const QString &url, int lines)
        : server(url)
        , schema(QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        // A separate shared connection creates the schema; the fixture's own connection then
        // carries it as the "schema" query item.
        Connection::open({server, ShareMode::Shared})
            ->execute(QStringLiteral("CREATE SCHEMA %1;").arg(schema));
        QUrl target(server);
        QUrlQuery query(target);
        query.addQueryItem(QStringLiteral("schema"), schema);
        target.setQuery(query);
        db = Connection::open({target.toString(), ShareMode::Shared});
        // Tables are created and then upgraded with a prompter that has no scripted answers,
        // before the order is seeded.
        createHostDatabase(*db);
        DataServices upgrade(*db, 1);
        ScriptedPrompter quiet;
        SchemaUpgrade(upgrade, quiet, true).run();
        fill(lines);
    }
    // Services and the connection are released before the schema is dropped. Any exception from
    // the drop is swallowed so the destructor never throws.
    ~PgFixture()
    {
        services.reset();
        db.reset();
        try {
            Connection::open({server, ShareMode::Shared})
                ->execute(QStringLiteral("DROP SCHEMA %1 CASCADE;").arg(schema));
        } catch (...) {
        }
    }
};

// Filled in prepare and cleared in main after the run, PostgreSQL first, so their schemas are
// dropped before exit.
std::map<int, std::unique_ptr<SqliteFixture>> gSqlite;
std::map<int, std::unique_ptr<PgFixture>> gPg;

bool sameResult(const Snapshot &a, const Snapshot &b)
{
    // Exact double comparison: the floor has to reproduce every price, sum and quantity bit for
    // bit, line by line in ID order.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

void BM_Recalc_Sqlite(benchmark::State &state)
{
    runDocument(state, *gSqlite.at(int(state.range(0))));
}

// The floor is opened and its statements prepared once per run, outside the loop. Each iteration
// deletes and rewrites the same order's calculated rows.
void BM_Recalc_Sqlite_CApi(benchmark::State &state)
{
    const SqliteFixture &f = *gSqlite.at(int(state.range(0)));
    SqliteFloor floor(f.base.path);
    for (auto _ : state)
        floor.recalc(f.order.id);
}

void BM_Recalc_Postgres(benchmark::State &state)
{
    runDocument(state, *gPg.at(int(state.range(0))));
}

// The vacuum pauses the timer, so the libpq floor starts each iteration from the same cleaned
// tables as the document does.
void BM_Recalc_Postgres_Libpq(benchmark::State &state)
{
    PgFixture &f = *gPg.at(int(state.range(0)));
    PgFloor floor(f.server, f.schema);
    for (auto _ : state) {
        vacuum(state, f);
        floor.recalc(f.order.id);
    }
}

// The floor must leave what the document leaves, or it measures something else.
void checkFloor(EngineFixture &f, const std::function<void()> &floorRun, const char *name)
{
    // The document runs first and the floor second on the same database. The floor's delete of
    // type_calc 0 rows replaces the document's rows, and the snapshots are then compared.
    const Snapshot byDocument = f.recalcByDocument();
    floorRun();
    const Snapshot byFloor = snapshot(*f.db, f.order.id);
    if (!sameResult(byDocument, byFloor))
        throw std::runtime_error(std::string(name) + ": the floor's result differs");
    std::size_t rows = 0;
    // (size − 2) / 5 is the number of material rows per line. The total must be lineCount × 19,
    // for example 1900 for 100 lines, once row 5 is dropped.
    for (const auto &line : byDocument)
        rows += (line.size() - 2) / 5;
    if (rows != std::size_t(f.lineCount) * (kRows - 1))
        throw std::runtime_error(std::string(name) + ": unexpected number of material rows");
}

void registerSizes(const char *name, void (*run)(benchmark::State &))
{
    // Registered at run time from prepare, so the PostgreSQL benchmarks exist only when a server
    // is configured.
    auto *b = benchmark::RegisterBenchmark(name, run)->ArgName("lines");
    for (const int lines : kSizes)
        b->Arg(lines);
    // Real time is measured, so time spent waiting on the database file or server counts, not only
    // this process's CPU time.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void prepare()
{
    // The decimal separator is set before any fixture is built or any formula is evaluated.
    NumberFormat::forceDecimalSeparator(QChar('.'));
    for (const int lines : kSizes) {
        auto &f = gSqlite[lines];
        f = std::make_unique<SqliteFixture>(lines);
        // The floor used for the check is a temporary and is destroyed before the next size is
        // built.
        checkFloor(
            *f, [&f] { SqliteFloor(f->base.path).recalc(f->order.id); }, "SQLite");
    }
    registerSizes("BM_Recalc_Sqlite", BM_Recalc_Sqlite);
    registerSizes("BM_Recalc_Sqlite_CApi", BM_Recalc_Sqlite_CApi);

    const QString server = qEnvironmentVariable("VORLAN_TEST_PG");
    // Without VORLAN_TEST_PG, only the two SQLite benchmarks are registered.
    if (server.isEmpty())
        return;
    for (const int lines : kSizes) {
        auto &f = gPg[lines];
        f = std::make_unique<PgFixture>(server, lines);
        checkFloor(
            *f, [&f] { PgFloor(f->server, f->schema).recalc(f->order.id); }, "PostgreSQL");
    }
    registerSizes("BM_Recalc_Postgres", BM_Recalc_Postgres);
    registerSizes("BM_Recalc_Postgres_Libpq", BM_Recalc_Postgres_Libpq);
}

} // namespace

int main(int argc, char **argv)
{
    // prepare runs inside runBenchmarks, so all fixtures and checks are done before any timing
    // begins.
    const int rc = vorlan::bench::runBenchmarks(argc, argv, prepare);
    // PostgreSQL fixtures are destroyed first, which drops their schemas while the process can
    // still reach the server.
    gPg.clear();
    gSqlite.clear();
    return rc;
}
