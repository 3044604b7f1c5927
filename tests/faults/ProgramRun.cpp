#include "ProgramRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace vorlan::faults {

namespace {
constexpr int kRunTimeoutMs = 120000;
}

// Runs the program on a database; with `killAfter` (µs from the start) it is killed with SIGKILL
// then, unless it ended before.
Exit runProgram(const QProcessEnvironment &env, const QString &target, const QStringList &args,
                qint64 killAfter)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(VORLAN_CLI_PATH));
    p.setArguments(QStringList{QStringLiteral("--db"), target} + args);
    Exit e;
    QElapsedTimer clock;
    clock.start();
    p.start();
    if (!p.waitForStarted(kRunTimeoutMs)) {
        e.err = p.errorString();
        return e;
    }
    e.started = true;
    if (killAfter >= 0) {
        const qint64 left = killAfter - clock.nsecsElapsed() / 1000;
        if (left > 0)
            QThread::usleep(quint64(left));
        // A process that ended already is not reaped until it is waited for: the signal
        // cannot reach another process of the same ID.
        p.kill();
    }
    if (!p.waitForFinished(kRunTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        e.err = QStringLiteral("did not end within %1 s; ").arg(kRunTimeoutMs / 1000);
    }
    e.micros = clock.nsecsElapsed() / 1000;
    e.killed = p.exitStatus() == QProcess::CrashExit;
    e.code = p.exitCode();
    e.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    e.err += QString::fromUtf8(p.readAllStandardError()).trimmed();
    return e;
}

} // namespace vorlan::faults
