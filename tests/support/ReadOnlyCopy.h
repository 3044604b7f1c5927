#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace vorlan::test {

// A copy of an SQLite database that this process cannot write: the file without write
// permission in a folder without it, no -wal or -shm beside it (copy a database whose last
// connection has closed). The user root is stopped by neither; runUnprivileged() runs a test's
// code as the user nobody then. outputDir() is a folder that code can write into.
class ReadOnlyCopy
{
public:
    explicit ReadOnlyCopy(const QString &source);
    ~ReadOnlyCopy();
    ReadOnlyCopy(const ReadOnlyCopy &) = delete;
    ReadOnlyCopy &operator=(const ReadOnlyCopy &) = delete;

    QString path() const { return m_path; }
    QString outputDir() const { return m_output; }
    // The file's bytes now: compared before and after, they show that nothing was written.
    QByteArray contents() const;

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_path;
    QString m_output;
};

// What a child process printed and the code it ended with.
struct ChildRun
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs code in a child process of its own: as the user nobody when this process runs as root,
// as this user otherwise, so that file permissions hold for it. Its standard output and error
// are caught; its exit code is what the code returns.
ChildRun runUnprivileged(const std::function<int()> &code);

} // namespace vorlan::test
