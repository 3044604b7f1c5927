#pragma once

#include "CliCommands.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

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
