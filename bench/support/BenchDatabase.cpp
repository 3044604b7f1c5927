/*
 * Creates the benchmark database and runs a benchmark program: a Qt core application, then
 * benchmark flags, then the caller's fixture, then the timed runs.
 */
#include "BenchDatabase.h"

#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace vorlan::bench {

// path is built from dir, which works because dir is declared first and so is constructed first.
BenchDatabase::BenchDatabase(const QString &fileName, Options options)
    : path(dir.filePath(fileName))
{
    db = Connection::open({path, options.share});
    createHostDatabase(*db);
    services = std::make_unique<DataServices>(*db, options.userId);
    if (options.upgrade)
        SchemaUpgrade(*services, prompter, true).run();
}

int runBenchmarks(int argc, char **argv, const std::function<void()> &prepare)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vorlan::bench
