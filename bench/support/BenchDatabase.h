#pragma once

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/Prompter.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace vorlan::bench {

// A host database in a temporary folder, created as the host creates it and, unless told
// otherwise, upgraded by the module: what each benchmark program fills with its own rows.
struct BenchDatabase
{
    struct Options
    {
        ShareMode share = ShareMode::Exclusive;
        bool upgrade = true;
        qint64 userId = 0;
    };

    explicit BenchDatabase(const QString &fileName, Options options);
    explicit BenchDatabase(const QString &fileName)
        : BenchDatabase(fileName, Options())
    {
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Connection> db;
    std::unique_ptr<DataServices> services;
    ScriptedPrompter prompter;
};

// Runs the program's benchmarks; prepare builds the fixture before anything is timed.
int runBenchmarks(int argc, char **argv, const std::function<void()> &prepare);

} // namespace vorlan::bench
