#include "CliOutput.h"

#include "platform/Prompter.h"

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
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy")}) {
        const QDate d = QDate::fromString(text.trimmed(), format);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

QString reversedPeriod(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    if (from && to && *to < *from)
        return QStringLiteral("--to is before --from");
    return {};
}

std::optional<qint64> positiveId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace vorlan::cli
