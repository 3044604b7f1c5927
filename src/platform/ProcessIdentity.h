#pragma once

#include <QString>

namespace vorlan {

// Who a running program is, in terms that outlive it: the machine, the process ID and the
// moment the process started (the boot and the start tick, so that a later process given the
// same ID is told apart), and the login it runs under.
struct ProcessIdentity
{
    QString host;
    qint64 pid = 0;
    QString start; // "<boot id>:<start tick>"; empty when the system does not tell
    QString login;

    // This process.
    static const ProcessIdentity &current();
    // Whether the process with this ID and start is still running on this machine. A process
    // whose start cannot be read counts as running: a lock is never freed on a guess.
    static bool isRunning(qint64 pid, const QString &start);
    // The start of a process of this machine; empty when there is no such process.
    static QString startOf(qint64 pid);
};

} // namespace vorlan
