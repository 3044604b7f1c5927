#pragma once

#include "platform/RowId.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The arguments of the tool's commands: one table of options per command, read by Qt's
// QCommandLineParser, which also writes each command's --help. The usage errors keep the
// command's own texts: the table says what an unknown argument and a missing value are called.
namespace vorlan::cli {

struct OptionSpec
{
    QString name;        // the long name, without the dashes
    QString valueName;   // empty for a switch
    QString description; // for --help
    // The usage error when the value is missing; empty: "--NAME needs a value".
    QString missingValue = {};
};

struct ArgumentSpec
{
    QString name; // ORDER_ID
    QString description;
};

// What a leading single dash means in front of a positional argument.
enum class DashedPositionals {
    None,            // every "-x" is an option
    NegativeNumbers, // "-20" and "-0,5" are arguments (amounts), other "-x" options
    SingleDash,      // every "-x" is an argument; only "--x" (and -h) are options
    Unknown,         // whatever names no option of the table is an argument
};

struct CommandTable
{
    const char *command = ""; // prefix of its messages: "order" for "vorlan order: ..."
    QString usage;            // the usage line(s), each without "Usage: "
    QString description;      // what --help says before the options
    QList<OptionSpec> options;
    QList<ArgumentSpec> arguments;
    // The usage error text for an argument the command does not take (an unknown option).
    std::function<QString(const QString &)> unknownArgument = {};
    DashedPositionals dashed = DashedPositionals::None;
    // The options stop at the first positional argument (the program's own options, calc).
    bool optionsBeforeArguments = false;
};

// One command line read by its table. When finished() holds a value the command ends with
// it: its --help was printed (0), or a usage error (2).
class CommandLine
{
public:
    CommandLine(const CommandTable &table, const QStringList &args);

    std::optional<int> finished() const { return m_finished; }

    bool isSet(const QString &name) const;
    // The last value given (a later option replaces an earlier one), or empty.
    QString value(const QString &name) const;
    QStringList values(const QString &name) const;
    const QStringList &positional() const { return m_positional; }
    // The options given, in their order, once for each time.
    QStringList optionNames() const { return m_parser.optionNames(); }

    // "vorlan COMMAND: TEXT" and the hint to its help; returns 2.
    int usageError(const QString &text) const;

    QString helpText() const;

private:
    QString firstFault(const QStringList &args) const;

    const CommandTable &m_table;
    QCommandLineParser m_parser;
    QStringList m_positional;
    std::optional<int> m_finished;
};

// The help of the program or of a command with verbs: usage, description, no option table.
int printHelp(const char *text);

// A day given as YYYY-MM-DD or DD.MM.YYYY: the whole text (blanks around it aside), a day that
// exists; nothing else is a date.
std::optional<QDate> parseDate(const QString &text);
// A moment given as a day of parseDate's forms, or YYYY-MM-DDTHH:MM:SS (a blank for the T):
// a time of day that exists, nothing after it.
std::optional<QDateTime> parseDateTime(const QString &text);
// The usage error of a period whose given end comes before its given start ("--to is before
// --from"); empty when both are in order or either is not given.
QString reversedPeriod(const std::optional<QDate> &from, const std::optional<QDate> &to);
// A row ID: a whole number above 0. One beyond what the ID columns hold (namesNoRow) the
// command answers "not found" itself, before it opens the database.
std::optional<qint64> positiveId(const QString &text);

} // namespace vorlan::cli
