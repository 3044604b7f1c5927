#pragma once

#include "CliCommands.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

// One run of the command line as a separate program would see it: its exit code and what it
// printed on each stream.
struct CliRun
{
    int code;
    std::string out;
    std::string err;
};

inline CliRun run(const QStringList &args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = vorlan::runCli(args);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {code, out, err};
}

inline bool contains(const std::string &text, const QString &part)
{
    return text.find(part.toStdString()) != std::string::npos;
}

// A host directory of the commands' own for one test (VORLAN_HOME), the one before given back
// when the test ends.
class HostHome
{
public:
    HostHome()
        : m_old(qgetenv("VORLAN_HOME"))
    {
        qputenv("VORLAN_HOME", m_dir.path().toUtf8());
    }
    ~HostHome()
    {
        if (m_old.isNull())
            qunsetenv("VORLAN_HOME");
        else
            qputenv("VORLAN_HOME", m_old);
    }
    HostHome(const HostHome &) = delete;
    HostHome &operator=(const HostHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};
