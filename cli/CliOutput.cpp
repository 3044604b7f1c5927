/*
 * Prints the commands' shared messages on standard error under "vorlan COMMAND:" and parses the
 * date, moment and ID arguments the commands share. Nothing here opens the database.
 */
#include "CliOutput.h"

#include "platform/Prompter.h"

#include <QRegularExpression>

#include <cstdio>

namespace vorlan::cli {

int usageError(const char *command, const QString &text)
{
    std::fprintf(stderr, "vorlan %s: %s\nTry 'vorlan %s --help'.\n", command,
                 text.toUtf8().constData(), command);
    return 2;
}

void warning(const char *command, const QString &text)
{
    // plainLines turns the module's line breaks into newlines before printing.
    std::fprintf(stderr, "vorlan %s: %s\n", command,
                 ConsolePrompter::plainLines(text).toUtf8().constData());
}

int failure(const char *command, const QString &text)
{
    warning(command, text);
    return 1;
}

std::optional<QDate> parseDate(const QString &text)
{
    // The whole text, digits where the form has them: Qt's own parsing takes other separators,
    // a sign or a time of day after the date.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    // Anchored at both ends, so a one-digit month, a trailing letter or a sign fails to match.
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
    // When neither form matched, all three fields stay 0 and the date is invalid. year > 0 also
    // refuses the year 0000 that the digit forms allow. An impossible day such as 31.02.YYYY fails
    // isValid.
    const QDate date(year, month, day);
    return year > 0 && date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    // A bare day stands for the first moment of that day in local time.
    if (const std::optional<QDate> day = parseDate(text))
        return day->startOfDay();
    static const QRegularExpression moment(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = moment.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The day part goes through parseDate again so an impossible day fails. QTime refuses an hour
    // of 24 or a minute or second of 60.
    const std::optional<QDate> day = parseDate(m.captured(1));
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!day || !time.isValid())
        return std::nullopt;
    return QDateTime(*day, time);
}

QString reversedPeriod(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    // Equal days are in order; only a strictly earlier --to is an error.
    if (from && to && *to < *from)
        return QStringLiteral("--to is before --from");
    return {};
}

std::optional<qint64> positiveId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // Text that is not a whole number, or does not fit in qint64, fails ok; 0 and negative numbers
    // give nullopt too.
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace vorlan::cli
