// vorlan journal: the rows of the order journal.

#include "JournalCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "journal/OrderJournal.h"
#include "platform/Connection.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// The --help text of the journal command, printed before its option table.
const char kJournalDescription[]
    = "The rows of the order journal: the orders dated from the first moment of the first day\n"
      "up to the end of the last day, oldest first, with the journal's columns. The period is\n"
      "the one the journal window of this desk keeps in its settings (AplConf.ini in the host\n"
      "directory); --from and --to replace either end. The document kinds shown are the\n"
      "window's too. Nothing is written.\n"
      "\n"
      "Columns: id, kind (50 orders), kindName, state (0 \"Проект\", 1 \"В работе\", 2 "
      "\"Готово\"),\n"
      "stateText, posted (the sale document is posted, as the journal last refreshed it),\n"
      "number, date, time, sum, counterparty (\"???\" for none), user, comment, workshop (the\n"
      "job tickets' progress, \"3/5 готово\"; empty for an order without scans). An order whose\n"
      "tickets are all ready shows state 2 even while a window keeps its state from being "
      "written.\n"
      "\n"
      "Exit status: 0 success, 1 a database failure, 2 usage error.\n";

// Journal usage errors, exit status 2, under the "journal" prefix.
int journalUsageError(const QString &text)
{
    return cli::usageError("journal", text);
}

void journalNote(const QString &text)
{
    cli::warning("journal", text);
}

using cli::parseDate;

// Quotes a field only when it holds a comma, a quote or a line break, doubling each inner quote:
// a"b becomes "a""b". Empty text stays empty and unquoted.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString isoDate(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// Digits of a number of `width` places, leading zeros included.
void appendDigits(QByteArray &out, int value, int width)
{
    // Fills the digits from the right, so a value of 7 with width 2 gives "07". The buffer holds
    // four places, and the callers pass widths 2 and 4.
    char digits[4];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out.append(digits, width);
}

// As isoDate and QTime's "HH:mm:ss" give them, without parsing a format for every row.
void appendIsoDate(QByteArray &out, const QDate &date)
{
    // A date that four digits cannot hold, or an invalid one, goes through Qt's own formatting;
    // for an invalid date that gives empty text.
    if (!date.isValid() || date.year() < 0 || date.year() > 9999) {
        out += isoDate(date).toUtf8();
        return;
    }
    appendDigits(out, date.year(), 4);
    out += '-';
    appendDigits(out, date.month(), 2);
    out += '-';
    appendDigits(out, date.day(), 2);
}

void appendTimeOfDay(QByteArray &out, const QTime &time)
{
    // An invalid time leaves its field empty.
    if (!time.isValid())
        return;
    appendDigits(out, time.hour(), 2);
    out += ':';
    appendDigits(out, time.minute(), 2);
    out += ':';
    appendDigits(out, time.second(), 2);
}

// Writes the journal's rows to standard output as they are read: the title (the CSV title
// line; the JSON object's start) before the first row, the end after the last. A write that
// fails (the reader of a pipe is gone) stops the reading; nothing more is written then.
class JournalWriter
{
public:
    // The writer keeps a reference to the journal for progressText, so the journal must outlive
    // it.
    JournalWriter(bool json, const OrderJournal::Period &period, OrderJournal &journal)
        : m_json(json)
        , m_period(period)
        , m_journal(journal)
    {
    }

    // The result goes back to forEachRow: false stops the reading. The title is written lazily,
    // right before the first row.
    bool row(const OrderJournal::Row &r)
    {
        if (!begin())
            return false;
        // stateImage carries the state in its remainder by 3 and "posted" as 3 more. For example,
        // 4 gives state 1 and posted, and 2 gives state 2 and not posted.
        const int state = r.stateImage % 3;
        const bool posted = r.stateImage >= 3;
        // Looked up for each row, for both formats.
        const QString workshop = m_journal.progressText(r.id);
        if (m_json)
            return write(jsonElement(r, state, posted, workshop));
        // Straight into bytes: a list of texts joined and converted cost more than the row.
        QByteArray line;
        line.reserve(256);
        line += QByteArray::number(r.id);
        line += ',';
        line += QByteArray::number(r.kind);
        line += ',';
        line += csvField(r.kindName).toUtf8();
        line += ',';
        line += QByteArray::number(state);
        line += ',';
        line += csvField(OrderJournal::stateName(state)).toUtf8();
        // The posted flag together with the commas around it, which also opens the number field.
        line += posted ? ",1," : ",0,";
        if (!r.number.isNull())
            line += QByteArray::number(r.number.toLongLong());
        line += ',';
        appendIsoDate(line, r.dt.date);
        line += ',';
        appendTimeOfDay(line, r.dt.time);
        line += ',';
        // Two decimals with a point whatever the locale, since QString::number ignores the locale;
        // a null sum leaves the field empty.
        if (!r.sum.isNull())
            line += QString::number(r.sum.toDouble(), 'f', 2).toLatin1();
        // The four free texts come last, each quoted where needed; workshop is the local progress
        // text.
        for (const QString *text : {&r.counterparty, &r.user, &r.comment, &workshop}) {
            line += ',';
            line += csvField(*text).toUtf8();
        }
        line += '\n';
        return write(line);
    }

    // Writes what follows the last row; false when the output is gone.
    bool end()
    {
        // Calling begin here means a period without orders still gives the CSV title line, or a
        // JSON object with an empty orders array.
        if (!begin())
            return false;
        if (m_json)
            write(QByteArray(m_rows > 0 ? "\n" : "") + "    ],\n    \"to\": \""
                  + isoDate(m_period.before.date().addDays(-1)).toUtf8() + "\"\n}\n");
        // False when any write or the flush failed.
        return std::fflush(stdout) == 0 && m_ok;
    }

private:
    bool begin()
    {
        // Later calls only report whether the title write succeeded.
        if (m_begun)
            return m_ok;
        m_begun = true;
        if (m_json)
            return write("{\n    \"from\": \"" + isoDate(m_period.from.date()).toUtf8()
                         + "\",\n    \"orders\": [\n");
        return write("id,kind,kindName,state,stateText,posted,number,date,time,sum,"
                     "counterparty,user,comment,workshop\n");
    }

    // The order as an element of the indented "orders" array, written as QJsonDocument writes
    // it (keys in order, four blanks a level, the same escapes and numbers) at a fraction of the
    // cost; the elements are set apart by ",\n".
    QByteArray jsonElement(const OrderJournal::Row &r, int state, bool posted,
                           const QString &workshop)
    {
        QByteArray out;
        out.reserve(512);
        // m_rows counts the elements written; each one after the first starts with the separator.
        if (m_rows++ > 0)
            out += ",\n";
        out += "        {\n";
        auto key = [&out](const char *name) {
            out += "            \"";
            out += name;
            out += "\": ";
        };
        auto text = [&](const char *name, const QString &value) {
            key(name);
            appendJsonString(out, value);
            out += ",\n";
        };
        auto integer = [&](const char *name, qint64 value) {
            key(name);
            out += QByteArray::number(value);
            out += ",\n";
        };
        // Keys in alphabetical order, as QJsonDocument writes an object; the last key, workshop,
        // has no trailing comma.
        text("comment", r.comment);
        text("counterparty", r.counterparty);
        key("date");
        out += '"';
        appendIsoDate(out, r.dt.date);
        out += "\",\n";
        integer("id", r.id);
        integer("kind", r.kind);
        text("kindName", r.kindName);
        key("number");
        out += r.number.isNull() ? QByteArray("null") : QByteArray::number(r.number.toLongLong());
        out += ",\n";
        key("posted");
        out += posted ? "true,\n" : "false,\n";
        integer("state", state);
        text("stateText", OrderJournal::stateName(state));
        key("sum");
        const double sum = r.sum.toDouble();
        // NaN and infinity have no JSON number form, so they become null like a missing sum. The
        // shortest form reads back as the same double.
        out += r.sum.isNull() || !std::isfinite(sum)
                   ? QByteArray("null")
                   : QByteArray::number(sum, 'g', QLocale::FloatingPointShortest);
        out += ",\n";
        key("time");
        out += '"';
        appendTimeOfDay(out, r.dt.time);
        out += "\",\n";
        text("user", r.user);
        key("workshop");
        appendJsonString(out, workshop);
        out += "\n        }";
        return out;
    }

    // A JSON string: quotes, backslashes and control characters escaped, the rest UTF-8; a lone
    // surrogate as \uXXXX.
    static void appendJsonString(QByteArray &out, const QString &s)
    {
        static const char hex[] = "0123456789abcdef";
        out += '"';
        // Walks the UTF-16 code units of the text.
        const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
        const char16_t *const end = p + s.size();
        while (p != end) {
            const char16_t u = *p++;
            if (u >= 0x80) {
                char32_t c = u;
                // A high surrogate followed by a low one forms one code point, and the low unit is
                // consumed.
                if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
                    c = QChar::surrogateToUcs4(u, *p++);
                } else if (QChar::isSurrogate(u)) {
                    out += "\\u";
                    for (int shift = 12; shift >= 0; shift -= 4)
                        out += hex[(u >> shift) & 0xf];
                    continue;
                }
                // Lead byte for two, three or four bytes; the last continuation byte is shared
                // below. For example, U+00E9: 0xc0 | 3 gives 0xc3, then 0x80 | 0x29 gives 0xa9.
                if (c < 0x800) {
                    out += char(0xc0 | (c >> 6));
                } else if (c < 0x10000) {
                    out += char(0xe0 | (c >> 12));
                    out += char(0x80 | ((c >> 6) & 0x3f));
                } else {
                    out += char(0xf0 | (c >> 18));
                    out += char(0x80 | ((c >> 12) & 0x3f));
                    out += char(0x80 | ((c >> 6) & 0x3f));
                }
                out += char(0x80 | (c & 0x3f));
                continue;
            }
            switch (u) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 0xf];
                } else {
                    out += char(u);
                }
            }
        }
        out += '"';
    }

    bool write(const QByteArray &bytes)
    {
        // After the first failed write, every later write is skipped, and the writer keeps
        // answering false.
        if (m_ok && !bytes.isEmpty())
            m_ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout)
                   == size_t(bytes.size());
        return m_ok;
    }

    bool m_json;
    OrderJournal::Period m_period;
    OrderJournal &m_journal;
    bool m_begun = false;
    bool m_ok = true;
    qint64 m_rows = 0;
};

} // namespace

int runJournalCommand(const cli::Session &session, const QStringList &args)
{
    static const cli::CommandTable table{
        "journal",
        QStringLiteral("vorlan [--db D] [--user ID] journal [--from DATE] [--to DATE] "
                       "[--format csv|json]"),
        QString::fromUtf8(kJournalDescription),
        {{"from", "DATE", "the period's first day, YYYY-MM-DD or DD.MM.YYYY",
          "--from needs a date, YYYY-MM-DD or DD.MM.YYYY"},
         {"to", "DATE", "the period's last day; --to before --from is a usage error",
          "--to needs a date, YYYY-MM-DD or DD.MM.YYYY"},
         {"format", "csv|json",
          "--format csv: a title line and one line per order, comma-separated, quoted where "
          "needed (the default), numbers with a point; --format json: one object, the period "
          "and the orders, numbers as numbers, dates in ISO 8601",
          "--format needs csv or json"}},
        {},
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished())
        return *done;
    // The journal takes no positional argument at all.
    if (!line.positional().isEmpty())
        return journalUsageError(
            QStringLiteral("unknown argument '%1'").arg(line.positional().first()));
    std::optional<QDate> from, to;
    // value() gives the last of repeated options; a bad date stops at the first option that has
    // one.
    for (const char *name : {"from", "to"}) {
        const QString option = QString::fromLatin1(name);
        if (!line.isSet(option))
            continue;
        const std::optional<QDate> d = parseDate(line.value(option));
        if (!d)
            return journalUsageError(
                QStringLiteral("--%1 needs a date, YYYY-MM-DD or DD.MM.YYYY").arg(option));
        (option == QLatin1String("from") ? from : to) = d;
    }
    bool json = false;
    if (line.isSet(QStringLiteral("format"))) {
        const QString f = line.value(QStringLiteral("format"));
        if (f != QLatin1String("csv") && f != QLatin1String("json"))
            return journalUsageError(QStringLiteral("--format needs csv or json"));
        json = f == QLatin1String("json");
    }
    // Checked only after both ends are parsed, because either may be missing.
    if (const QString reversed = cli::reversedPeriod(from, to); !reversed.isEmpty())
        return journalUsageError(reversed);

    // Only this run's copy of the settings gets the given ends; the end not given stays as the
    // settings file has it.
    ModuleSettings settings = cli::deskSettings(session);
    if (from)
        settings.gDateFirstG = from->startOfDay();
    // --to is stored as its day's first moment, like --from; the period built from the settings
    // decides where the last day ends.
    if (to)
        settings.gDateEndG = to->startOfDay();
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadOnly);
        // The user chosen by --user, or the default for 0 as Session defines it; its level is
        // passed to the journal.
        const HostRecord userRecord = loadHostUser(*db, session.user);
        DataServices services(*db, userRecord.UserID);
        // The listing never questions the user.
        CollectingPrompter prompter;
        OrderJournal journal(services, prompter, settings, userRecord.UserLevel);
        // Each row written as it is read: the memory stays that of one row whatever the period.
        // A failure before the first row leaves the output empty; one later cuts it short.
        JournalWriter writer(json, OrderJournal::periodOf(settings), journal);
        // The lambda returns the writer's result, so a failed write stops the reading.
        journal.forEachRow([&writer](const OrderJournal::Row &r) { return writer.row(r); });
        // A reader gone (`| head`) ends the listing quietly.
        writer.end();
    } catch (const DbError &e) {
        // Rows already written are flushed before the error message, so they come first where both
        // streams go to one terminal.
        std::fflush(stdout);
        journalNote(e.message());
        return 1;
    }
    return 0;
}

} // namespace vorlan
