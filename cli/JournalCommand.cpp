// vorlan journal (the rows of the order journal) and vorlan order delete (its "Удалить").

#include "JournalCommand.h"
#include "CliOutput.h"

#include "OrderCommand.h"

#include "context/ModuleContext.h"
#include "journal/OrderJournal.h"
#include "platform/Connection.h"
#include "platform/HostPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

const char kJournalUsage[]
    = "Usage: vorlan [--db D] [--user ID] journal [--from DATE] [--to DATE] [--format csv|json]\n"
      "\n"
      "The rows of the order journal: the orders dated from the first moment of the first day\n"
      "up to the end of the last day, oldest first, with the journal's columns. The period is\n"
      "the one the journal window of this desk keeps in its settings (AplConf.ini in the host\n"
      "directory); --from and --to replace either end. The document kinds shown are the\n"
      "window's too. Nothing is written.\n"
      "\n"
      "  --from DATE, --to DATE  YYYY-MM-DD or DD.MM.YYYY; --to before --from is a usage error\n"
      "  --format csv   a title line and one line per order, comma-separated, quoted where\n"
      "                 needed (the default); numbers with a point\n"
      "  --format json  one object: the period and the orders; numbers as numbers, dates in\n"
      "                 ISO 8601\n"
      "\n"
      "Columns: id, kind (50 orders), kindName, state (0 \"Проект\", 1 \"В работе\", 2 "
      "\"Готово\"),\n"
      "stateText, posted (the sale document is posted, as the journal last refreshed it),\n"
      "number, date, time, sum, counterparty (\"???\" for none), user, comment, workshop (the\n"
      "job tickets' progress, \"3/5 готово\"; empty for an order without scans). An order whose\n"
      "tickets are all ready shows state 2 even while a window keeps its state from being written.\n"
      "\n"
      "Exit status: 0 success, 1 a database failure, 2 usage error.\n";

int journalUsageError(const QString &text)
{
    return cli::usageError("journal", text);
}

void journalNote(const QString &text)
{
    cli::warning("journal", text);
}

void print(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

using cli::parseDate;

// Shows nothing and asks nothing: the listing never questions the user.
class SilentPrompter : public Prompter
{
public:
    void info(const QString &text) override { messages << text; }
    bool confirm(const QString &text) override
    {
        messages << text;
        return m_yes;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
    std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
    void error(const QString &text) override { messages << text; }

    // The command itself is the user's Yes.
    void answerYes() { m_yes = true; }
    QStringList messages;

private:
    bool m_yes = false;
};

// One order of the journal, as the columns give it.
struct JournalLine
{
    qint64 id = 0;
    int kind = 0;
    QString kindName;
    int state = 0;
    bool posted = false;
    QVariant number;
    QDateTime dt;
    QVariant sum;
    QString counterparty;
    QString user;
    QString comment;
    QString workshop; // the tickets' progress, "3/5 готово"; empty without scans
};

QList<JournalLine> readLines(OrderJournal &journal)
{
    journal.RefreshWork();
    const QueryRowsModel &rows = journal.rows();
    QList<JournalLine> lines;
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto field = [&](const char *name) {
            return rows.field(r, QString::fromLatin1(name));
        };
        JournalLine l;
        l.id = rows.id(r);
        l.kind = int(field("KVD").toLongLong());
        l.kindName = field("VDName").toString();
        // As the window shows it: an order whose tickets are all ready counts as «Готово».
        const int image = journal.stateImageOf(r);
        l.state = image % 3;
        l.posted = image >= 3;
        l.number = field("numdoc");
        l.dt = OrderJournal::dateTimeOf(field("dt_doc"));
        l.sum = field("summadoc");
        l.counterparty = field("NameKA").toString();
        l.user = field("UsName").toString();
        l.comment = field("koment").toString();
        l.workshop = journal.progressText(l.id);
        lines << l;
    }
    return lines;
}

QString stateText(int state)
{
    return OrderJournal::stateName(state);
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray renderCsv(const QList<JournalLine> &lines)
{
    QString out = QStringLiteral("id,kind,kindName,state,stateText,posted,number,date,time,sum,"
                                 "counterparty,user,comment,workshop\n");
    for (const JournalLine &l : lines) {
        const QStringList cells{
            QString::number(l.id),
            QString::number(l.kind),
            csvField(l.kindName),
            QString::number(l.state),
            csvField(stateText(l.state)),
            l.posted ? QStringLiteral("1") : QStringLiteral("0"),
            l.number.isNull() ? QString() : QString::number(l.number.toLongLong()),
            l.dt.date().toString(Qt::ISODate),
            l.dt.time().toString(QStringLiteral("HH:mm:ss")),
            l.sum.isNull() ? QString() : QString::number(l.sum.toDouble(), 'f', 2),
            csvField(l.counterparty),
            csvField(l.user),
            csvField(l.comment),
            csvField(l.workshop),
        };
        out += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray renderJson(const OrderJournal::Period &period, const QList<JournalLine> &lines)
{
    QJsonArray orders;
    for (const JournalLine &l : lines)
        orders.append(QJsonObject{
            {QStringLiteral("id"), l.id},
            {QStringLiteral("kind"), l.kind},
            {QStringLiteral("kindName"), l.kindName},
            {QStringLiteral("state"), l.state},
            {QStringLiteral("stateText"), stateText(l.state)},
            {QStringLiteral("posted"), l.posted},
            {QStringLiteral("number"),
             l.number.isNull() ? QJsonValue() : QJsonValue(l.number.toLongLong())},
            {QStringLiteral("date"), l.dt.date().toString(Qt::ISODate)},
            {QStringLiteral("time"), l.dt.time().toString(QStringLiteral("HH:mm:ss"))},
            {QStringLiteral("sum"), l.sum.isNull() ? QJsonValue() : QJsonValue(l.sum.toDouble())},
            {QStringLiteral("counterparty"), l.counterparty},
            {QStringLiteral("user"), l.user},
            {QStringLiteral("comment"), l.comment},
            {QStringLiteral("workshop"), l.workshop},
        });
    const QJsonObject journal{
        {QStringLiteral("from"), period.from.date().toString(Qt::ISODate)},
        {QStringLiteral("to"), period.before.date().addDays(-1).toString(Qt::ISODate)},
        {QStringLiteral("orders"), orders},
    };
    return QJsonDocument(journal).toJson(QJsonDocument::Indented);
}

} // namespace

int runJournalCommand(const QString &database, qint64 user, const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (!args.isEmpty()
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        std::fputs(kJournalUsage, stdout);
        return 0;
    }
    std::optional<QDate> from, to;
    bool json = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            const std::optional<QDate> d
                = args.isEmpty() ? std::nullopt : parseDate(args.takeFirst());
            if (!d)
                return journalUsageError(
                    QStringLiteral("%1 needs a date, YYYY-MM-DD or DD.MM.YYYY").arg(a));
            (a == QLatin1String("--from") ? from : to) = d;
            continue;
        }
        if (a == QLatin1String("--format")) {
            const QString f = args.isEmpty() ? QString() : args.takeFirst();
            if (f != QLatin1String("csv") && f != QLatin1String("json"))
                return journalUsageError(QStringLiteral("--format needs csv or json"));
            json = f == QLatin1String("json");
            continue;
        }
        return journalUsageError(QStringLiteral("unknown argument '%1'").arg(a));
    }
    if (const QString reversed = cli::reversedPeriod(from, to); !reversed.isEmpty())
        return journalUsageError(reversed);

    ModuleSettings settings = loadSettings(defaultHomeDir());
    if (from)
        settings.gDateFirstG = from->startOfDay();
    if (to)
        settings.gDateEndG = to->startOfDay();
    QList<JournalLine> lines;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadOnly);
        const HostRecord userRecord = loadHostUser(*db, user);
        DataServices services(*db, userRecord.UserID);
        SilentPrompter prompter;
        OrderJournal journal(services, prompter, settings, userRecord.UserLevel);
        lines = readLines(journal);
    } catch (const DbError &e) {
        journalNote(e.message());
        return 1;
    }
    print(json ? renderJson(OrderJournal::periodOf(settings), lines) : renderCsv(lines));
    return 0;
}

int runOrderDelete(const QString &database, qint64 user, const QStringList &argsIn)
{
    QStringList args = argsIn;
    std::optional<qint64> orderId;
    QString reason;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--reason")) {
            if (args.isEmpty())
                return orderUsageError(QStringLiteral("delete: --reason needs a text"));
            reason = args.takeFirst();
            continue;
        }
        if (a.startsWith(QLatin1Char('-')) || orderId)
            return orderUsageError(QStringLiteral("delete: unknown argument '%1'").arg(a));
        orderId = cli::positiveId(a);
        if (!orderId)
            return orderUsageError(
                QStringLiteral("delete: ORDER_ID must be a positive integer, not '%1'").arg(a));
    }
    if (!orderId)
        return orderUsageError(QStringLiteral("delete: the order ID is missing"));
    if (namesNoRow(*orderId)) {
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*orderId));
        return 1;
    }

    using Outcome = OrderJournal::DeleteOutcome;
    SilentPrompter prompter;
    prompter.answerYes();
    Outcome outcome = Outcome::NotAsked;
    QString deleted;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadWrite);
        const HostRecord userRecord = loadHostUser(*db, user);
        DataServices services(*db, userRecord.UserID);
        ModuleSettings settings;
        OrderJournal journal(services, prompter, settings, userRecord.UserLevel);
        outcome = journal.deleteDocument(DocOrder, *orderId, reason);
        deleted = journal.deletedText();
    } catch (const DbError &e) {
        orderWarning(e.message());
        return 1;
    }
    switch (outcome) {
    case Outcome::Deleted:
        std::fprintf(stdout, "%s\n", deleted.toUtf8().constData());
        std::fflush(stdout);
        return 0;
    case Outcome::NoReason:
        orderWarning(QStringLiteral("удаление документов требует причины (параметр 24): "
                                    "--reason TEXT; заказ %1 не удален")
                         .arg(*orderId));
        return 1;
    case Outcome::NotFound:
        orderWarning(QStringLiteral("заказ %1 не найден").arg(*orderId));
        return 1;
    default:
        break;
    }
    // The refusals and the failure, as the journal shows them; the question asked first is
    // the command itself.
    const QStringList shown = prompter.messages.mid(1);
    for (const QString &m : shown)
        orderWarning(m);
    if (shown.isEmpty())
        orderWarning(QStringLiteral("заказ %1 не удален").arg(*orderId));
    return 1;
}

} // namespace vorlan
