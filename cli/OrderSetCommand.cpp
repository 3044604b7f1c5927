// vorlan order set: a header edit and its save, through the order document as the window saves
// it; the window's questions are answered by --yes or --no, or the command is refused.

#include "CliOutput.h"
#include "OrderCommand.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "order/OrderDocument.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// A question the command was given no answer to: the command stops before anything is
// written (every question of the save comes before its transaction).
struct Unanswered
{
    QString question;
};

// Answers every question alike, or refuses to answer; collects what the document shows.
class AnsweringPrompter : public CollectingPrompter
{
public:
    explicit AnsweringPrompter(std::optional<bool> answer)
        : m_answer(answer)
    {
    }
    bool confirm(const QString &text) override
    {
        if (!m_answer)
            throw Unanswered{text};
        return *m_answer;
    }

private:
    std::optional<bool> m_answer;
};

struct SetArgs
{
    qint64 order = 0;
    std::optional<QString> comment, mark, discount, number;
    std::optional<int> state;
    std::optional<double> paid; // a negative value never comes from the command line
    bool unpaid = false;
    std::optional<bool> answer;
};

std::optional<SetArgs> parseSetArgs(QStringList args, int *exitCode)
{
    SetArgs parsed;
    bool haveOrder = false;
    const auto usage = [exitCode](const QString &text) {
        *exitCode = orderUsageError(QStringLiteral("set: ") + text);
        return std::nullopt;
    };
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        std::optional<QString> *text = a == QLatin1String("--comment")    ? &parsed.comment
                                       : a == QLatin1String("--mark")     ? &parsed.mark
                                       : a == QLatin1String("--discount") ? &parsed.discount
                                       : a == QLatin1String("--number")   ? &parsed.number
                                                                          : nullptr;
        if (text) {
            if (args.isEmpty() || *text)
                return usage(QStringLiteral("%1 needs one value").arg(a));
            *text = args.takeFirst();
            continue;
        }
        if (a == QLatin1String("--state")) {
            const QString v = args.isEmpty() ? QString() : args.takeFirst();
            const QStringList names{QStringLiteral("project"), QStringLiteral("work"),
                                    QStringLiteral("ready")};
            if (!names.contains(v) || parsed.state)
                return usage(QStringLiteral("--state needs project, work or ready"));
            parsed.state = int(names.indexOf(v));
            continue;
        }
        if (a == QLatin1String("--paid")) {
            double amount = 0;
            if (args.isEmpty() || parsed.paid || parsed.unpaid
                || !NumberFormat::parseNumber(args.first(), &amount) || amount < 0)
                return usage(QStringLiteral("--paid needs one amount of 0 or more"));
            args.takeFirst();
            parsed.paid = amount;
            continue;
        }
        if (a == QLatin1String("--unpaid")) {
            if (parsed.paid)
                return usage(QStringLiteral("--paid and --unpaid exclude each other"));
            parsed.unpaid = true;
            continue;
        }
        if (a == QLatin1String("--yes") || a == QLatin1String("--no")) {
            if (parsed.answer)
                return usage(QStringLiteral("give --yes or --no once"));
            parsed.answer = a == QLatin1String("--yes");
            continue;
        }
        if (a.startsWith(QLatin1Char('-')) || haveOrder)
            return usage(QStringLiteral("unknown argument '%1'").arg(a));
        const std::optional<qint64> id = cli::positiveId(a);
        if (!id)
            return usage(QStringLiteral("ORDER_ID must be a positive integer, not '%1'").arg(a));
        parsed.order = *id;
        haveOrder = true;
    }
    if (!haveOrder)
        return usage(QStringLiteral("the order ID is missing"));
    if (namesNoRow(parsed.order)) {
        *exitCode = cli::failure("order", QStringLiteral("заказ %1 не найден").arg(parsed.order));
        return std::nullopt;
    }
    return parsed;
}

} // namespace

int runOrderSet(const QString &database, qint64 user, const QStringList &argsIn)
{
    int exitCode = 0;
    const std::optional<SetArgs> args = parseSetArgs(argsIn, &exitCode);
    if (!args)
        return exitCode;

    AnsweringPrompter prompter(args->answer);
    const auto fail = [&prompter](const QString &text) {
        for (const QString &m : prompter.shown)
            orderWarning(m);
        return cli::failure("order", text);
    };
    QString saved;
    try {
        auto db = openOrderDatabase(database, DbAccess::ReadWrite);
        // The user the host would hand over; the default warehouse of a refreshed sale
        // document is that user's.
        const qint64 userId = loadHostUser(*db, user).UserID;
        DataServices services(*db, userId);
        OrderDocument doc(services, prompter, orderSettings(userId));
        doc.LoadDocZakaz(args->order);
        if (!doc.loaded())
            return fail(QStringLiteral("заказ %1 не найден").arg(args->order));
        if (doc.ReadOnlyDoc())
            return fail(QStringLiteral("заказ %1 только для чтения (%2): ничего не записано")
                            .arg(args->order)
                            .arg(doc.readOnlyReason()));
        // What loading showed (a cash desk that is gone) is a warning here.
        for (const QString &m : prompter.shown)
            orderWarning(m);
        prompter.shown.clear();
        bool taken = true;
        if (args->comment)
            taken = taken && doc.setKoment(*args->comment);
        if (args->mark)
            taken = taken && doc.setPometka(*args->mark);
        if (args->number)
            taken = taken && doc.setNumDoc(*args->number);
        if (args->state)
            taken = taken && doc.setState(*args->state);
        if (args->discount)
            taken = taken && doc.setSkidka(*args->discount);
        if (args->paid) {
            taken = taken && doc.cbOplataClick(true) != ChangedNothing;
            taken = taken && doc.setSumOplata(*args->paid) != ChangedNothing;
        } else if (args->unpaid) {
            taken = taken && doc.cbOplataClick(false) != ChangedNothing;
        }
        if (!taken)
            return fail(QStringLiteral("заказ %1 не сохранен").arg(args->order));
        if (doc.btnSaveClick() == OrderDocument::SaveOutcome::NotSaved)
            return fail(QStringLiteral("заказ %1 не сохранен").arg(args->order));
        saved = QStringLiteral("Заказ № %1 сохранен").arg(doc.header().numDoc);
    } catch (const Unanswered &q) {
        return fail(QStringLiteral("нужен ответ на вопрос «%1»: повторите команду с --yes или "
                                   "--no; ничего не записано")
                        .arg(ConsolePrompter::plainLines(q.question)));
    } catch (const DbError &e) {
        return fail(e.message());
    }
    for (const QString &m : prompter.shown)
        orderWarning(m);
    std::printf("%s\n", saved.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace vorlan
