/*
 * Wraps QCommandLineParser for the tool's commands. Before parsing, each dashed word that the
 * command's table treats as an argument gets a private-use character in front, so the parser keeps
 * it positional. Values and positional arguments lose that mark again on the way out. When parsing
 * fails, firstFault walks the raw words a second time to name the culprit in the command's own
 * wording. Help replaces Qt's usage line with the command's own lines. Strict date, date-time,
 * period and id parsers complete the set.
 */
#include "CliArguments.h"
#include "CliSession.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace vorlan::cli {

namespace {

// Put before an argument that begins with a dash but is no option, so that the parser takes
// it as an argument; taken off again before the command sees it.
const QChar kArgumentMark(0xE000);

// Decides whether a single-dash word is an argument rather than an option. Under None it never is.
// Under NegativeNumbers it is only when a digit, '.' or ',' follows the dash ('-5' and '-.5', but
// not '-x'). Under any other mode every such word except -h is. A bare '-' and words starting with
// '--' never are.
bool dashedArgument(DashedPositionals dashed, const QString &arg)
{
    if (dashed == DashedPositionals::None || arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))
        || arg.startsWith(QLatin1String("--")))
        return false;
    if (dashed != DashedPositionals::NegativeNumbers)
        return arg != QLatin1String("-h");
    const QChar next = arg.at(1);
    return next.isDigit() || next == QLatin1Char('.') || next == QLatin1Char(',');
}

const OptionSpec *findOption(const CommandTable &table, const QString &longArg)
{
    // The name without the dashes and without any '=value': '--db=x.sqlite' gives 'db'.
    QString name = longArg.mid(2);
    if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0)
        name.truncate(eq);
    const auto spec = std::find_if(table.options.cbegin(), table.options.cend(),
                                   [&name](const OptionSpec &o) { return o.name == name; });
    return spec == table.options.cend() ? nullptr : &*spec;
}

// The arguments as the parser is to see them: those that begin with a dash but are no option
// of the table marked as arguments.
QStringList marked(const CommandTable &table, const QStringList &args)
{
    QStringList line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool argument = dashedArgument(table.dashed, a);
        // Under Unknown, a long word missing from the table is marked as an argument; --help is
        // left for the parser.
        if (table.dashed == DashedPositionals::Unknown && a.startsWith(QLatin1String("--"))
            && a != QLatin1String("--help")) {
            const OptionSpec *spec = findOption(table, a);
            argument = !spec;
            // A known option that takes a value and is given without '=' consumes the next word
            // unmarked, so a value such as '-3' stays that option's value.
            if (spec && !spec->valueName.isEmpty() && !a.contains(QLatin1Char('='))
                && i + 1 < args.size()) {
                line << a << args.at(++i);
                continue;
            }
        }
        line << (argument ? kArgumentMark + a : a);
    }
    return line;
}

// The text in lines of at most 79 characters, broken at blanks; its own line breaks stay.
QString wrapped(const QString &text)
{
    constexpr qsizetype kWidth = 79;
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            // A single word longer than 79 characters still gets a line of its own; doubled blanks
            // produce empty words, so the blanks stay.
            if (!line.isEmpty() && line.size() + 1 + word.size() > kWidth) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString unmarked(QString text)
{
    if (text.startsWith(kArgumentMark))
        text.remove(0, 1);
    return text;
}

} // namespace

CommandLine::CommandLine(const CommandTable &table, const QStringList &args)
    : m_table(table)
{
    // In this mode the first positional word ends option parsing, and later dashed words become
    // arguments too.
    if (table.optionsBeforeArguments)
        m_parser.setOptionsAfterPositionalArgumentsMode(
            QCommandLineParser::ParseAsPositionalArguments);
    // Trimmed before wrapping, so leading or trailing blank lines do not appear in the help.
    m_parser.setApplicationDescription(wrapped(table.description.trimmed()));
    // Qt's own help option would offer Qt's options too (--help-all), which the tool has not.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("show this help"));
    m_parser.addOption(help);
    for (const OptionSpec &o : table.options)
        m_parser.addOption(QCommandLineOption(o.name, o.description, o.valueName));
    for (const ArgumentSpec &a : table.arguments)
        m_parser.addPositionalArgument(a.name, a.description);

    // The parser takes the first word as the program name.
    const QStringList line = QStringList{QStringLiteral("vorlan")} + marked(table, args);
    if (!m_parser.parse(line)) {
        // The command's own wording is preferred; Qt's error text is used only when firstFault
        // finds nothing.
        const QString fault = firstFault(args);
        m_finished = usageError(fault.isEmpty() ? m_parser.errorText() : fault);
        return;
    }
    if (m_parser.isSet(help)) {
        const QByteArray text = helpText().toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        m_finished = 0;
        return;
    }
    // Marks are removed so that the command sees the words as they were typed.
    for (const QString &p : m_parser.positionalArguments())
        m_positional << unmarked(p);
}

bool CommandLine::isSet(const QString &name) const
{
    return m_parser.isSet(name);
}

QString CommandLine::value(const QString &name) const
{
    const QStringList all = values(name);
    // The last occurrence wins; the result is empty when the option is absent.
    return all.isEmpty() ? QString() : all.last();
}

QStringList CommandLine::values(const QString &name) const
{
    QStringList all = m_parser.values(name);
    for (QString &v : all)
        v = unmarked(v);
    return all;
}

int CommandLine::usageError(const QString &text) const
{
    // An empty command name means the top level, which has no cli::usageError prefix, so its
    // message is written here.
    if (*m_table.command != '\0')
        return cli::usageError(m_table.command, text);
    std::fprintf(stderr, "vorlan: %s\nTry 'vorlan --help'.\n", text.toUtf8().constData());
    return 2;
}

QString CommandLine::helpText() const
{
    // Qt's help names the program by its path; ours gives the command's own usage lines.
    QString text = m_parser.helpText();
    // Qt's first line is its own usage line; everything from its line break on (description,
    // options, arguments) is kept.
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    QStringList usage = m_table.usage.split(QLatin1Char('\n'));
    // Continuation usage lines are indented by seven blanks, the width of 'Usage: ', so they line
    // up under the first line.
    for (qsizetype i = 1; i < usage.size(); ++i)
        usage[i].prepend(QStringLiteral("       "));
    return QStringLiteral("Usage: ") + usage.join(QLatin1Char('\n')) + QLatin1Char('\n')
           + (firstLineEnd < 0 ? QString() : text.mid(firstLineEnd));
}

// The argument the parser stopped at, named as the command names it: an unknown option, or
// an option whose value is missing. Empty when there is none of those.
QString CommandLine::firstFault(const QStringList &args) const
{
    const auto unknown = [this](const QString &arg) {
        return m_table.unknownArgument ? m_table.unknownArgument(arg)
                                       : QStringLiteral("unknown argument '%1'").arg(arg);
    };
    // Walks the raw words the way the parser saw them and stops at the first word it would reject.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // No word after -- is an option.
        if (a == QLatin1String("--"))
            break;
        // A positional word: when options may only come before arguments, nothing after it is an
        // option, so the walk stops here.
        if (a.size() < 2 || !a.startsWith(QLatin1Char('-')) || dashedArgument(m_table.dashed, a)) {
            if (m_table.optionsBeforeArguments)
                break;
            continue;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            if (a == QLatin1String("-h"))
                continue;
            return unknown(a);
        }
        const bool withValue = a.contains(QLatin1Char('='));
        if (a == QLatin1String("--help"))
            continue;
        const OptionSpec *spec = findOption(m_table, a);
        // Under Unknown, marked() has already turned such a word into an argument.
        if (!spec && m_table.dashed == DashedPositionals::Unknown)
            continue;
        // Either an unknown option, or an option without a value that was given one through '='.
        if (!spec || (spec->valueName.isEmpty() && withValue))
            return unknown(a);
        if (spec->valueName.isEmpty() || withValue)
            continue;
        // A value option as the last word has no value; the table's own message is used when it
        // has one.
        if (i + 1 >= args.size())
            return spec->missingValue.isEmpty()
                       ? QStringLiteral("--%1 needs a value").arg(spec->name)
                       : spec->missingValue;
        // Skips the option's value so that it is not checked as an option.
        ++i;
    }
    return {};
}

int printHelp(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
    return 0;
}

// Accepts only YYYY-MM-DD or DD.MM.YYYY after trimming. A 30th of February matches the form but
// QDate rejects it; year 0000 is refused by year > 0. Text matching neither form leaves the year
// at 0, which gives nullopt.
std::optional<QDate> parseDate(const QString &text)
{
    // The whole text, digits where the form has them: Qt's own parsing takes other separators,
    // a sign or a time of day after the date.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})$"));
    const QString trimmed = text.trimmed();
    int year = 0, month = 0, day = 0;
    if (const QRegularExpressionMatch m = iso.match(trimmed); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else if (const QRegularExpressionMatch m = dotted.match(trimmed); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
    }
    const QDate date(year, month, day);
    return year > 0 && date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A bare date gives the start of that day. Otherwise the text must be a date, 'T' or a blank, then
// hh:mm:ss, with no zone and no fractions.
std::optional<QDateTime> parseDateTime(const QString &text)
{
    if (const std::optional<QDate> day = parseDate(text))
        return day->startOfDay();
    static const QRegularExpression moment(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = moment.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<QDate> day = parseDate(m.captured(1));
    // The form matches an hour of 24 or a minute of 60, but QTime rejects them.
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!day || !time.isValid())
        return std::nullopt;
    return QDateTime(*day, time);
}

// Only a period with both ends can be reversed, and equal ends pass; returns the message, or an
// empty string otherwise.
QString reversedPeriod(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    if (from && to && *to < *from)
        return QStringLiteral("--to is before --from");
    return {};
}

// Zero, negatives and non-numbers all give nullopt, so 0 is never accepted as an id.
std::optional<qint64> positiveId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace vorlan::cli
