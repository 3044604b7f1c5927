// vorlan order set: a header edit and its save, through the order document as the window saves
// it; the window's questions are answered by --yes or --no, or the command is refused.

#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "order/OrderEditor.h"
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
    // The text of the question, later shown through plainLines in the refusal.
    QString question;
};

// Answers every question alike, or refuses to answer; collects what the document shows.
class AnsweringPrompter : public CollectingPrompter
{
public:
    // With an empty answer confirm throws Unanswered instead of returning, which unwinds out of
    // the editor call that asked; runOrderSet turns it into a refusal.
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

// Each optional is filled only when its option was given, so an absent option leaves that header
// field untouched; paid and unpaid are never both set.
struct SetArgs
{
    qint64 order = 0;
    std::optional<QString> comment, mark, discount, number;
    std::optional<int> state;
    // Holds the amount parsed from --paid, which parseSetArgs rejects when below 0.
    std::optional<double> paid; // a negative value never comes from the command line
    bool unpaid = false;
    // True for --yes, false for --no, empty when neither was given.
    std::optional<bool> answer;
};

std::optional<SetArgs> parseSetArgs(const QStringList &args, int *exitCode)
{
    static const cli::CommandTable table{
        "order",
        QStringLiteral("vorlan [--db D] [--user ID] order set ORDER_ID [--comment T] [--mark T]\n"
                       "                                   [--discount P] [--number N]\n"
                       "                                   [--state project|work|ready]\n"
                       "                                   [--paid AMOUNT | --unpaid] "
                       "[--yes | --no]"),
        QStringLiteral("Edits the order's header and saves it as \"Сохранить\" of its window "
                       "does; the window's questions are answered by --yes or --no, without an "
                       "answer the command is refused and nothing is written. Prints \"Заказ № N "
                       "сохранен\" (vorlan order --help)."),
        {{"comment", "T", "the comment", "set: --comment needs one value"},
         {"mark", "T", "the mark", "set: --mark needs one value"},
         {"discount", "P", "the discount, 0 to 100 %", "set: --discount needs one value"},
         {"number", "N", "the order's number", "set: --number needs one value"},
         {"state", "project|work|ready", "the order's state",
          "set: --state needs project, work or ready"},
         {"paid", "AMOUNT", "\"Оплата\" checked with that amount",
          "set: --paid needs one amount of 0 or more"},
         {"unpaid", {}, "\"Оплата\" unchecked"},
         {"yes", {}, "answer Yes to the window's questions"},
         {"no", {}, "answer No to the window's questions"}},
        {{"ORDER_ID", "the order's ID"}},
        [](const QString &arg) { return QStringLiteral("set: unknown argument '%1'").arg(arg); },
    };
    const cli::CommandLine line(table, args);
    if (const auto done = line.finished()) {
        *exitCode = *done;
        return std::nullopt;
    }
    SetArgs parsed;
    const auto usage = [exitCode](const QString &text) {
        *exitCode = orderUsageError(QStringLiteral("set: ") + text);
        return std::nullopt;
    };
    // The four text options share one rule: twice is a usage error, once sets the field, absent
    // leaves it empty.
    for (const auto &[name, text] : {std::pair{QStringLiteral("comment"), &parsed.comment},
                                     std::pair{QStringLiteral("mark"), &parsed.mark},
                                     std::pair{QStringLiteral("discount"), &parsed.discount},
                                     std::pair{QStringLiteral("number"), &parsed.number}}) {
        const QStringList given = line.values(name);
        if (given.size() > 1)
            return usage(QStringLiteral("--%1 needs one value").arg(name));
        if (!given.isEmpty())
            *text = given.first();
    }
    if (const QStringList given = line.values(QStringLiteral("state")); !given.isEmpty()) {
        const QStringList names{QStringLiteral("project"), QStringLiteral("work"),
                                QStringLiteral("ready")};
        if (given.size() > 1 || !names.contains(given.first()))
            return usage(QStringLiteral("--state needs project, work or ready"));
        // The state is the index in names, so "--state ready" gives 2 and "--state project" gives
        // 0.
        parsed.state = int(names.indexOf(given.first()));
    }
    parsed.unpaid = line.isSet(QStringLiteral("unpaid"));
    // For "--paid 5 --unpaid" paid comes first and the exclusion message is given; for "--unpaid
    // --paid 5" the check below fails on parsed.unpaid and gives the amount message.
    if (const QStringList given = line.values(QStringLiteral("paid")); !given.isEmpty()) {
        // The one given second is refused: --unpaid after --paid, or --paid after --unpaid.
        const QStringList order = line.optionNames();
        if (parsed.unpaid
            && order.indexOf(QStringLiteral("paid")) < order.indexOf(QStringLiteral("unpaid")))
            return usage(QStringLiteral("--paid and --unpaid exclude each other"));
        // parseNumber uses the current decimal separator; "-1" parses but is refused by amount <
        // 0.
        double amount = 0;
        if (given.size() > 1 || parsed.unpaid || !NumberFormat::parseNumber(given.first(), &amount)
            || amount < 0)
            return usage(QStringLiteral("--paid needs one amount of 0 or more"));
        parsed.paid = amount;
    }
    const bool yes = line.isSet(QStringLiteral("yes")), no = line.isSet(QStringLiteral("no"));
    // When neither flag is set the count is of "no" and is 0; "--yes --yes" counts 2 and is
    // refused like "--yes --no".
    if ((yes && no) || line.optionNames().count(QLatin1String(yes ? "yes" : "no")) > 1)
        return usage(QStringLiteral("give --yes or --no once"));
    if (yes || no)
        parsed.answer = yes;
    const QStringList &ids = line.positional();
    if (ids.isEmpty())
        return usage(QStringLiteral("the order ID is missing"));
    const std::optional<qint64> id = cli::positiveId(ids.first());
    if (!id)
        return usage(
            QStringLiteral("ORDER_ID must be a positive integer, not '%1'").arg(ids.first()));
    if (ids.size() > 1)
        return usage(QStringLiteral("unknown argument '%1'").arg(ids.at(1)));
    parsed.order = *id;
    // An ID no order can have is reported as not found without opening the database.
    if (namesNoRow(parsed.order)) {
        *exitCode = cli::failure("order", QStringLiteral("заказ %1 не найден").arg(parsed.order));
        return std::nullopt;
    }
    return parsed;
}

} // namespace

int runOrderSet(const cli::Session &session, const QStringList &argsIn)
{
    const qint64 user = session.user;
    int exitCode = 0;
    const std::optional<SetArgs> args = parseSetArgs(argsIn, &exitCode);
    if (!args)
        return exitCode;

    AnsweringPrompter prompter(args->answer);
    // Everything the prompter has shown is printed before the failure text, so the document's own
    // reasons come first.
    const auto fail = [&prompter](const QString &text) {
        for (const QString &m : prompter.shown)
            orderWarning(m);
        return cli::failure("order", text);
    };
    QString saved;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        // The user the host would hand over; the default warehouse of a refreshed sale
        // document is that user's.
        const qint64 userId = loadHostUser(*db, user).UserID;
        DataServices services(*db, userId);
        OrderEditor doc(services, prompter, cli::orderSettings(session, userId));
        doc.load(args->order);
        if (!doc.loaded())
            return fail(QStringLiteral("заказ %1 не найден").arg(args->order));
        if (!orderrules::canEdit(doc.facts()))
            return fail(QStringLiteral("заказ %1 только для чтения (%2): ничего не записано")
                            .arg(args->order)
                            .arg(doc.readOnlyReason()));
        // What loading showed (a cash desk that is gone) is a warning here.
        for (const QString &m : prompter.shown)
            orderWarning(m);
        // Cleared so the load messages, already printed, are not printed again at the end.
        prompter.shown.clear();
        // The setters run in this fixed order and && stops at the first refusal: when setNumber
        // refuses, setState, setDiscount and the paid setters are not called and nothing is saved.
        bool taken = true;
        if (args->comment)
            taken = taken && doc.setComment(*args->comment);
        if (args->mark)
            taken = taken && doc.setNote(*args->mark);
        if (args->number)
            taken = taken && doc.setNumber(*args->number);
        if (args->state)
            taken = taken && doc.setState(*args->state);
        if (args->discount)
            taken = taken && doc.setDiscount(*args->discount);
        // --paid first checks "Оплата", then sets the amount; each call counts as taken only when
        // it returns something other than ChangedNothing.
        if (args->paid) {
            taken = taken && doc.setPaidInFull(true) != ChangedNothing;
            taken = taken && doc.setPaidAmount(*args->paid) != ChangedNothing;
        } else if (args->unpaid) {
            taken = taken && doc.setPaidInFull(false) != ChangedNothing;
        }
        if (!taken)
            return fail(QStringLiteral("заказ %1 не сохранен").arg(args->order));
        // Questions of the save go through confirm; an Unanswered thrown there reaches the catch
        // below before anything is written.
        if (doc.save() == OrderEditor::SaveOutcome::NotSaved)
            return fail(QStringLiteral("заказ %1 не сохранен").arg(args->order));
        // The number is read after the save, so the message shows the number the save left in the
        // header.
        saved = QStringLiteral("Заказ № %1 сохранен").arg(doc.header().numDoc);
    } catch (const Unanswered &q) {
        return fail(QStringLiteral("нужен ответ на вопрос «%1»: повторите команду с --yes или "
                                   "--no; ничего не записано")
                        .arg(ConsolePrompter::plainLines(q.question)));
    } catch (const DbError &e) {
        return fail(e.message());
    }
    // Messages of the edits and the save are printed before the success line.
    for (const QString &m : prompter.shown)
        orderWarning(m);
    std::printf("%s\n", saved.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace vorlan
