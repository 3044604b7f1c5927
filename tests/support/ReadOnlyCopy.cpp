/*
 * Gives tests a SQLite file that the running user cannot write, and runs code in a forked child
 * that drops root to the user nobody. The constructor copies the source into a temporary tree and
 * sets permissions: a read-only folder holding a read-only copy, plus a folder anyone may write.
 * The destructor restores write permission so that QTemporaryDir can delete the tree.
 * runUnprivileged sends the child's output to unlinked scratch files and reads them after the
 * child exits.
 */
#include "ReadOnlyCopy.h"

#include <QDir>
#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlan::test {

namespace {
constexpr uid_t kNobody = 65534;

void setMode(const QString &path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

std::string readAll(int fd)
{
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    // Reads until end of file or an error; the loop ends on a return of 0 or −1.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    return text;
}

int scratchFile()
{
    // The name is unlinked at once, so the file disappears when its descriptor closes. After fork,
    // parent and child share its offset, which is why readAll seeks back to 0.
    char name[] = "/tmp/vorlan-child-XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    return fd;
}
} // namespace

ReadOnlyCopy::ReadOnlyCopy(const QString &source)
{
    const QDir dir(m_dir.path());
    m_folder = dir.filePath(QStringLiteral("readonly"));
    m_output = dir.filePath(QStringLiteral("output"));
    dir.mkpath(m_folder);
    dir.mkpath(m_output);
    m_path = QDir(m_folder).filePath(QStringLiteral("copy.db"));
    QFile::copy(source, m_path);
    // The root is opened to others so that nobody can reach the folders inside. The folder loses
    // its write bit last, after the copy has been placed in it.
    setMode(m_dir.path(), 0755);
    setMode(m_output, 0777);
    setMode(m_path, 0444);
    setMode(m_folder, 0555);
}

ReadOnlyCopy::~ReadOnlyCopy()
{
    // Deleting a file needs write permission on its folder, so the removal by QTemporaryDir
    // depends on this.
    setMode(m_folder, 0755);
    setMode(m_path, 0644);
}

QByteArray ReadOnlyCopy::contents() const
{
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ChildRun runUnprivileged(const std::function<int()> &code)
{
    const int out = scratchFile();
    const int err = scratchFile();
    // Flushing before fork keeps buffered output from being printed by both processes.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // Groups and the group ID are dropped before the user ID, because after setuid the process
        // may no longer change them; failure exits with 125.
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        const int rc = code();
        std::fflush(nullptr);
        ::_exit(rc);
    }
    ChildRun run;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readAll(out);
    run.err = readAll(err);
    ::close(out);
    ::close(err);
    return run;
}

} // namespace vorlan::test
