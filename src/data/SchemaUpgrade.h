#pragma once

#include "data/DataServices.h"
#include "platform/Prompter.h"

#include <functional>
#include <span>

namespace vorlan {

// Brings the module's own tables to the current version (host parameter 101) at every start.
// Runs only on an exclusively opened database; each step checks for its table or column first,
// so an upgrade that stopped half-way resumes where it stopped.
class SchemaUpgrade
{
public:
    static constexpr int kCurrentVersion = 10;

    struct Result
    {
        int version = 0;      // version reached
        int changes = 0;      // the change counter
        bool failed = false;  // a schema statement failed
        bool skipped = false; // not exclusive: nothing done
    };

    SchemaUpgrade(DataServices &services, Prompter &prompter, bool exclusive);

    // The version of the module's tables in the database: host parameter 101, 0 when missing.
    static int installedVersion(DataServices &services);

    // Called with the label and count of each step as it is done (progress display).
    void setProgress(std::function<void(const QString &label)> progress);
    Result run();

private:
    struct TableStep
    {
        const char *table;
        const char *label;
        const char *sql;
    };
    bool schema(const QString &label, const QString &statement);
    void createMissingTables(std::span<const TableStep> steps);
    void stage1();
    void stage2();
    void stage5();
    void stage6();
    void stage7();
    void stage8();
    void stage9();
    void stage10();
    void finishStage(int version);
    bool hasColumn(const QString &table, const QString &column);
    bool hasIndex(const QString &name);

    DataServices &m_services;
    Connection &m_db;
    Prompter &m_prompter;
    bool m_exclusive;
    std::function<void(const QString &)> m_progress;
    Result m_result;
};

} // namespace vorlan
