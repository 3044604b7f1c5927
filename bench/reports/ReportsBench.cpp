// The production report over the 10,000 orders of one year (300 counterparties, 12 projects,
// a sale document for each order with three goods movements, four in five of them posted):
// its data read by the report's core class beside the same statements through the SQLite C
// API, plain and with the markup; and the whole report rendered to a PDF file, with the time
// per page of laying it out and of painting it.

#include "report_engine/DefaultReportProjects.h"
#include "report_engine/ReportRows.h"
#include "report_engine/ReportRun.h"
#include "reports/ProductionReport.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "support/SqliteRows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace vorlan;

namespace {

constexpr int kOrders = 10000;
constexpr int kCounterparties = 300;
constexpr int kProjects = 12;
const QDate kFirstDay(2025, 1, 1);
const QDate kLastDay(2025, 12, 31);

const char *const kSurnames[] = {
    "Иванов",   "Петров",  "Сидоров", "Смирнов",  "Кузнецов", "Попов",    "Васильев", "Соколов",
    "Михайлов", "Новиков", "Фёдоров", "Морозов",  "Волков",   "Алексеев", "Лебедев",  "Семёнов",
    "Егоров",   "Павлов",  "Козлов",  "Степанов", "Николаев", "Орлов",    "Андреев",  "Макаров",
    "Никитин",  "Захаров", "Зайцев",  "Соловьёв", "Борисов",  "Яковлев",
};

struct Fixture : bench::BenchDatabase
{
    Fixture()
        : BenchDatabase(QStringLiteral("reports.db"), {ShareMode::Shared, true, 1})
    {
        db->useWriteAheadLog();
        Transaction tx(*db);
        services->WriteParam(12, QStringLiteral("ООО \"Жалюзи-Сервис\""));
        services->WriteParam(17, QStringLiteral("г. Тверь, ул. Мира, 1"));
        {
            Query kontra = db->query(QStringLiteral(
                "INSERT INTO tKontra (kod, name, typefields) VALUES (:pKod, :pName, 1);"));
            for (int k = 0; k < kCounterparties; ++k)
                kontra.bindInt(QStringLiteral(":pKod"), k + 1)
                    .bindText(QStringLiteral(":pName"),
                              (k % 3 == 0 ? QStringLiteral("ООО ") : QStringLiteral("ИП "))
                                  + QString::fromUtf8(kSurnames[k % 30])
                                  + QStringLiteral(" %1").arg(k / 30 + 1))
                    .exec();
            Query proect = db->query(QStringLiteral("INSERT INTO tProect (name) VALUES (:pName);"));
            for (int p = 0; p < kProjects; ++p)
                proect.bindText(QStringLiteral(":pName"), QStringLiteral("Объект %1").arg(p + 1))
                    .exec();
        }
        // In date order, as the desks wrote them; each order with its sale document, dated a
        // few days later, and the cost of what that moved out.
        const QDateTime start(kFirstDay, QTime(0, 0), Qt::UTC);
        const qint64 span = start.secsTo(QDateTime(kLastDay.addDays(1), QTime(0, 0), Qt::UTC));
        Query sale = db->insertQuery(
            QStringLiteral("INSERT INTO tDocRaschod (numdoc, dt_doc, kod_vid_doc, fl_proved) "
                           "VALUES (:pNum, :pDt, 4, :pProved);"));
        Query move = db->query(
            QStringLiteral("INSERT INTO tRegDvigTMC (id_doc, kod_vid_doc, id_tovar, dt_record, "
                           "summa) VALUES (:pDoc, 4, :pGoods, :pDt, :pSum);"));
        Query order = db->query(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_proect, id_user_creater, id_user, fl_state, id_DocReal, SumOplata) VALUES "
            "(:pNum, :pDt, :pSum, 50, :pKA, :pPr, 1, 1, 2, :pDR, :pOpl);"));
        quint32 random = 12345;
        for (int i = 0; i < kOrders; ++i) {
            random = random * 1664525u + 1013904223u;
            const QDateTime when = start.addSecs(span * i / kOrders);
            const double total = double(random % 5000000) / 100 + 1000;
            const QDateTime saleWhen = when.addDays(random % 5);
            const qint64 saleId = sale.bindInt(QStringLiteral(":pNum"), i + 1)
                                      .bindDateTime(QStringLiteral(":pDt"), saleWhen)
                                      .bindBool(QStringLiteral(":pProved"), random % 5 != 0)
                                      .execInsert();
            for (int m = 0; m < 3; ++m)
                move.bindInt(QStringLiteral(":pDoc"), saleId)
                    .bindInt(QStringLiteral(":pGoods"), m + 1)
                    .bindDateTime(QStringLiteral(":pDt"), saleWhen)
                    .bindDouble(QStringLiteral(":pSum"), -total * (m + 1) / 10)
                    .exec();
            order.bindInt(QStringLiteral(":pNum"), i + 1)
                .bindDateTime(QStringLiteral(":pDt"), when)
                .bindDouble(QStringLiteral(":pSum"), total)
                .bindInt(QStringLiteral(":pKA"), qint64(random >> 8) % kCounterparties + 1)
                .bindInt(QStringLiteral(":pPr"), qint64(random >> 12) % kProjects + 1)
                .bindInt(QStringLiteral(":pDR"), saleId)
                .bindDouble(QStringLiteral(":pOpl"), (random >> 3) % 2 ? total : total / 2)
                .exec();
        }
        order.finish();
        tx.commit();
    }

    ReportContext context()
    {
        return ReportContext{*services, QStringLiteral("Бухгалтер"), 0, CurrencyRecord(),
                             QDate(2026, 1, 15)};
    }
    static ProductionReport::Options year(bool profit)
    {
        ProductionReport::Options o;
        o.from = ReportPeriod::startOf(kFirstDay);
        o.to = ReportPeriod::endOf(kLastDay);
        o.profit = profit;
        o.postedOnly = profit;
        return o;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The report's statement with the year bound, through the C API: every row and column read.
struct CApi
{
    sqlite3 *h = nullptr;
    sqlite3_stmt *st = nullptr;

    explicit CApi(bool profit)
    {
        sqlite3_open_v2(fixture().path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        const std::string sql
            = ProductionReport::ordersSql(SqlDialect(Engine::SQLite), Fixture::year(profit))
                  .toStdString();
        sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
        sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":pDT_Beg"), "2025-01-01 00:00:00",
                          -1, SQLITE_STATIC);
        sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":pDT_End"), "2026-01-01 00:00:00",
                          -1, SQLITE_STATIC);
    }
    ~CApi()
    {
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    int stepAll() { return stepAllRows(st); }
};

// The report's data as "Сформировать" reads it: parameters and every order of the year.
void BM_ProductionData(benchmark::State &state)
{
    Fixture &f = fixture();
    const bool profit = state.range(0) != 0;
    int rows = 0;
    for (auto _ : state) {
        const ReportData data = ProductionReport::build(f.context(), Fixture::year(profit));
        rows = data.dataSets.value(QStringLiteral("RvDS_PO")).rows.count();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ProductionData)->ArgName("profit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ProductionData_CApi(benchmark::State &state)
{
    CApi c(state.range(0) != 0);
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = c.stepAll());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ProductionData_CApi)->ArgName("profit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The best of a few runs of the bare statement through the C API, in milliseconds.
double cApiMilliseconds(bool profit)
{
    CApi c(profit);
    double best = 1e100;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(c.stepAll());
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The whole report into a PDF file, as "Сформировать" and the preview's export make it: its
// data, the layout into pages (ReportRun::prepare) and the painting into the file (writePdf),
// the last two per page; and how many times the bare statement through the C API it takes.
void BM_ProductionPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    const bool profit = state.range(0) != 0;
    QTemporaryDir dir;
    installDefaultReportProjects(dir.path());
    const QString pdf = dir.filePath(QStringLiteral("production.pdf"));
    const double capi = cApiMilliseconds(profit);
    double dataMs = 0, prepareMs = 0, paintMs = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const ReportData data = ProductionReport::build(f.context(), Fixture::year(profit));
        dataMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        const ReportRun run = ReportRun::prepare(data, dir.path());
        prepareMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        if (!run.writePdf(pdf))
            state.SkipWithError("the PDF was not written");
        paintMs += double(t.nsecsElapsed()) / 1e6;
        pages = run.pageCount();
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["data_ms"] = dataMs / n;
    state.counters["prepare_ms_per_page"] = prepareMs / n / pages;
    state.counters["paint_ms_per_page"] = paintMs / n / pages;
    state.counters["capi_ms"] = capi;
    state.counters["x_capi"] = (dataMs + prepareMs + paintMs) / n / capi;
    state.counters["pdf_kb"] = double(QFileInfo(pdf).size()) / 1024;
}
BENCHMARK(BM_ProductionPdf)
    ->ArgName("profit")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Rendering needs fonts and a paint device: a GUI application, on the offscreen platform
    // when there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
