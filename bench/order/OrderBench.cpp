// Opening an order of 100 lines: the header with the names of its references, its lock, the
// total after discount, and the release of the lock on close.

#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"
#include "order/OrderDocument.h"
#include "platform/Prompter.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vorlan;

namespace {

constexpr int kLines = 100;

struct Fixture : bench::BenchDatabase
{
    qint64 order = 0;

    Fixture()
        : BenchDatabase(QStringLiteral("order.db"), {ShareMode::Exclusive, true, 1})
    {
        Transaction tx(*db);
        const qint64 kontra
            = db->insertQuery(QStringLiteral("INSERT INTO tKontra (name) VALUES ('k');"))
                  .execInsert();
        const qint64 proect
            = db->insertQuery(QStringLiteral("INSERT INTO tProect (name) VALUES ('p');"))
                  .execInsert();
        db->insertQuery(QStringLiteral("INSERT INTO tKassa (name) VALUES ('c');")).execInsert();
        Query o = db->insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, kod_vid_doc, id_kontra, id_proect, "
            "skidka, ModeCalcSkd) VALUES (1, :pDt, 50, :pKA, :pPr, 10, 0);"));
        o.bindDateTime(QStringLiteral(":pDt"), QDateTime(QDate(2026, 3, 2), QTime(10, 0)))
            .bindInt(QStringLiteral(":pKA"), kontra)
            .bindInt(QStringLiteral(":pPr"), proect);
        order = o.execInsert();
        for (int i = 0; i < kLines; ++i) {
            Query l = db->query(QStringLiteral(
                "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, kolvo, summa, cena_ustanov) "
                "VALUES (:pDoc, 1, 1, :pS, 15);"));
            l.bindInt(QStringLiteral(":pDoc"), order).bindDouble(QStringLiteral(":pS"), 100 + i);
            l.exec();
        }
        tx.commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenOrder(benchmark::State &state)
{
    Fixture &f = fixture();
    OrderSettings settings;
    settings.userId = 1;
    for (auto _ : state) {
        OrderDocument doc(*f.services, f.prompter, settings);
        doc.LoadDocZakaz(f.order);
        benchmark::DoNotOptimize(doc.SummaDoc());
    }
}
BENCHMARK(BM_OpenOrder)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return vorlan::bench::runBenchmarks(argc, argv, [] { fixture(); });
}
