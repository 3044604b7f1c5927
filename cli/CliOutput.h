#pragma once

#include "platform/RowId.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// What every command of the tool prints the same way: its usage errors (exit status 2) and
// failures (exit status 1) on standard error under its name, and the arguments they share.
namespace vorlan::cli {

// "vorlan COMMAND: TEXT" and the hint to its help; returns 2.
int usageError(const char *command, const QString &text);
// "vorlan COMMAND: TEXT" with the module's line breaks as newlines.
void warning(const char *command, const QString &text);
// The warning; returns 1.
int failure(const char *command, const QString &text);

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
