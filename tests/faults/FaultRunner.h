#pragma once

#include "FaultCommands.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace vorlan::faults {

// What the rounds of one command on one engine came to.
struct FaultCounts
{
    int rounds = 0;
    int killed = 0;        // killed while it ran
    int finishedFirst = 0; // done before its moment came
    int consistent = 0;    // rounds whose every check passed
    int checks = 0;        // checks passed, over all rounds
    QStringList faults;    // one text a failed check: seed, command, delay and what was wrong
};

// The kills per command (VORLAN_FAULT_KILLS, default 5) and the seed of the random moments
// (VORLAN_FAULT_SEED to replay a run, otherwise a new one). A failure prints what replays it.
int faultKills();
quint64 faultSeed();

// Runs the command on a database of its own `kills` times, each time killed with SIGKILL at a
// random moment within the time a whole run takes (measured first, by two whole runs), and
// checks the database after each kill:
// - the engine's integrity check;
// - every rule of the database that held before the command and after a whole run of it
//   (totals, paid amounts, sale documents, rows without what they belong to);
// - the command's whole effect or none of it (all-or-nothing commands);
// - a half-made demo database recognised as one;
// - run again, the command completes and leaves what a whole run leaves;
// - a live desk may edit the command's order: no lock of the killed process stops it (a lock
//   row whose holder is gone is free: on PostgreSQL its session ended, on SQLite its process
//   of this machine).
class FaultRunner
{
public:
    FaultRunner(std::string engine, FaultCommand command, quint64 seed);
    ~FaultRunner();
    FaultRunner(const FaultRunner &) = delete;
    FaultRunner &operator=(const FaultRunner &) = delete;

    // False, with the reason, when the command's set-up or its whole runs fail.
    bool measure(QString *why);
    qint64 runMicros() const;
    FaultCounts run(int kills);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace vorlan::faults
