/*
 * Releases this process's database record locks when SIGTERM, SIGINT or SIGHUP arrives, using the
 * self-pipe pattern. The handler only writes the signal number as one byte into a pipe. A detached
 * watcher thread blocks on the pipe's read end, then opens its own connection, calls
 * ReleaseLocksOfThisProcess, reports the result on stderr and leaves through _exit(128 + sig). The
 * program name, database and flag live in a mutex-guarded Target, which later calls may update.
 * The pipe, thread and handlers are installed only on the first successful call.
 */
#include "data/LockRelease.h"

#include "data/DataServices.h"

#include <QMutex>

#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vorlan {

namespace {

// [1] is written by the handler and [0] read by the watcher; both stay -1 until pipe2 succeeds.
int g_pipe[2] = {-1, -1};

struct Target
{
    QMutex mutex;
    QString program;
    QString database;
    bool onlyWhenTaken = true;
};

Target &target()
{
    static Target t;
    return t;
}

extern "C" void onStopSignal(int sig)
{
    const unsigned char byte = static_cast<unsigned char>(sig);
    // Only what is safe in a handler: the watcher thread does the work.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void say(const QString &program, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stderr);
}

// Copies the target under the mutex, then opens the database and releases the locks without
// holding it.
[[noreturn]] void stopAfterRelease(int sig)
{
    QString program;
    QString database;
    bool onlyWhenTaken = true;
    {
        Target &t = target();
        const QMutexLocker lock(&t.mutex);
        program = t.program;
        database = t.database;
        onlyWhenTaken = t.onlyWhenTaken;
    }
    // Nothing is opened when no database was given, or when onlyWhenTaken is set and this process
    // took no lock.
    if ((locksTakenInThisProcess() || !onlyWhenTaken) && !database.isEmpty()) {
        try {
            Connection::OpenOptions options;
            options.target = database;
            options.mustExist = true;
            options.access = DbAccess::Automatic;
            auto db = Connection::open(options);
            if (db->isReadOnly())
                ::_exit(128 + sig); // a desk that cannot write took no lock
            // Caps each PostgreSQL statement at 5000 ms, so that a stuck release cannot keep the
            // process from ending.
            if (db->engine() == Engine::PostgreSQL)
                db->execute(QStringLiteral("SET statement_timeout = 5000;"));
            const int freed = DataServices(*db).ReleaseLocksOfThisProcess();
            say(program, QStringLiteral("остановлено сигналом %1; снято блокировок: %2")
                             .arg(sig)
                             .arg(freed));
        } catch (const DbError &e) {
            say(program, QStringLiteral("остановлено сигналом %1; блокировки не сняты: %2")
                             .arg(sig)
                             .arg(e.message()));
        }
    }
    ::_exit(128 + sig);
}

} // namespace

void releaseLocksOnSignals(const QString &program, const QString &database, bool onlyWhenTaken)
{
    {
        Target &t = target();
        const QMutexLocker lock(&t.mutex);
        t.program = program;
        t.database = database;
        t.onlyWhenTaken = onlyWhenTaken;
    }
    // After the first successful install, later calls only replace the target.
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        unsigned char sig = 0;
        while (::read(g_pipe[0], &sig, 1) != 1) {
        }
        stopAfterRelease(sig);
    }).detach();
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    // A file size limit reached makes the write fail (and the command undo it and report it)
    // instead of ending the program in the middle.
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace vorlan
