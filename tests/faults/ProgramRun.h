#pragma once

// One run of the vorlan program as a separate process, as a desk starts it.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vorlan::faults {

// How one run of the program ended.
struct Exit
{
    bool started = false;
    bool killed = false; // by the runner's SIGKILL (or any other signal)
    int code = -1;
    qint64 micros = 0;
    QString out;
    QString err;

    bool ok() const { return started && !killed && code == 0; }
    QString text() const
    {
        if (!started)
            return QStringLiteral("did not start: ") + err;
        QString t = killed ? QStringLiteral("killed") : QStringLiteral("exit %1").arg(code);
        if (!err.isEmpty())
            t += QStringLiteral(", stderr: ") + err.left(300);
        else if (!out.isEmpty())
            t += QStringLiteral(", stdout: ") + out.left(300);
        return t;
    }
};

// Runs the program on a database; with `killAfter` (µs from the start) it is killed with SIGKILL
// then, unless it ended before.
Exit runProgram(const QProcessEnvironment &env, const QString &target, const QStringList &args,
                qint64 killAfter = -1);

} // namespace vorlan::faults
