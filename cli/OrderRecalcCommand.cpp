// vorlan order recalc and vorlan order explain: the calculation of an order's lines through the
// order document, as the order window runs it.

#include "OrderCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "order/LineExplanationText.h"
#include "order/OrderEditor.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"

#include <csignal>
#include <cstdio>
#include <optional>

namespace vorlan {

namespace {

// Reports the text through orderWarning and yields exit status 1, so a caller can warn and leave
// in one `return failure(...)`.
int failure(const QString &text)
{
    orderWarning(text);
    return 1;
}

// Arguments shared by recalc and explain: order holds a positive ID once parsing succeeds, an
// empty line means every line of the order, and refreshSale can only be true for recalc.
struct LineArgs
{
    qint64 order = 0;
    std::optional<qint64> line;
    bool refreshSale = false; // recalc: rewrite a sale document the recalculation outdated
};

// Both tables are built on the first call, for either verb, as function-local statics, so the
// returned reference stays valid for the rest of the program and the same table serves parsing and
// the unknown-argument text.
const cli::CommandTable &lineTable(bool recalc)
{
    const auto table = [](bool recalc) {
        cli::CommandTable t{
            "order",
            recalc ? QStringLiteral("vorlan [--db D] [--user ID] order recalc ORDER_ID "
                                    "[--line LINE_ID] [--decimal-separator SEP] [--refresh-sale]")
                   : QStringLiteral("vorlan [--db D] [--user ID] order explain ORDER_ID "
                                    "[--line LINE_ID] [--decimal-separator SEP]"),
            recalc ? QStringLiteral(
                "Works out the materials and prices of every line anew, as \"Пересчитать все "
                "изделия\" does after Yes (manual lines are skipped), in one transaction, or of "
                "one line with --line; prints nothing on success (vorlan order --help).")
                   : QStringLiteral(
                       "Prints how the materials and the price of the line (or of every line) "
                       "are worked out now; nothing is written (vorlan order --help)."),
            {{"line", "LINE_ID", "one product line of the order (its ID)"},
             {"decimal-separator", "SEP",
              "use SEP ('.' or ',') as the workstation's separator (default: the locale's)"}},
            {{"ORDER_ID", "the order's ID"}},
            [recalc](const QString &arg) {
                // The message names the verb, so a stray argument to explain reads "explain:
                // unknown argument '...'".
                return QStringLiteral("%1: unknown argument '%2'")
                    .arg(recalc ? QStringLiteral("recalc") : QStringLiteral("explain"), arg);
            },
        };
        // Only the recalc table lists refresh-sale; the explain table does not offer it.
        if (recalc)
            t.options << cli::OptionSpec{
                "refresh-sale", {}, "rewrite a sale document the new lines put out of date"};
        return t;
    };
    static const cli::CommandTable recalcTable = table(true), explainTable = table(false);
    return recalc ? recalcTable : explainTable;
}

// ORDER_ID [--line LINE_ID] [--decimal-separator SEP]; the separator is forced at once.
std::optional<LineArgs> parseLineArgs(const QString &verb, const QStringList &args, int *exitCode)
{
    // Any verb but "recalc" gets the explain table, so refreshSale stays false for it.
    const bool recalc = verb == QLatin1String("recalc");
    const cli::CommandLine line(lineTable(recalc), args);
    // When the command line is already finished before any value is read, its exit code is passed
    // out and no arguments are returned.
    if (const auto done = line.finished()) {
        *exitCode = *done;
        return std::nullopt;
    }
    // Each usage error stores the code orderUsageError gives and ends the parse with no arguments.
    const auto usage = [exitCode](const QString &text) {
        *exitCode = orderUsageError(text);
        return std::nullopt;
    };
    LineArgs parsed;
    parsed.refreshSale = recalc && line.isSet(QStringLiteral("refresh-sale"));
    // The separator is forced before the database is opened, so every number read or written later
    // uses it; only "." or "," pass the check, so v.at(0) is the whole value.
    if (line.isSet(QStringLiteral("decimal-separator"))) {
        const QString v = line.value(QStringLiteral("decimal-separator"));
        if (v != QLatin1String(".") && v != QLatin1String(","))
            return usage(QStringLiteral("--decimal-separator must be '.' or ','"));
        NumberFormat::forceDecimalSeparator(v.at(0));
    }
    const QStringList lines = line.values(QStringLiteral("line"));
    if (!lines.isEmpty()) {
        const std::optional<qint64> id = cli::positiveId(lines.first());
        if (!id || lines.size() > 1)
            return usage(QStringLiteral("%1: --line needs one positive integer, not '%2'")
                             .arg(verb, lines.at(id ? 1 : 0)));
        parsed.line = *id;
    }
    const QStringList &ids = line.positional();
    if (ids.isEmpty())
        return usage(QStringLiteral("%1: the order ID is missing").arg(verb));
    const std::optional<qint64> order = cli::positiveId(ids.first());
    if (!order)
        return usage(QStringLiteral("%1: ORDER_ID must be a positive integer, not '%2'")
                         .arg(verb, ids.first()));
    // Exactly one positional is accepted; a second one gets the table's text, e.g. "recalc:
    // unknown argument '7'".
    if (ids.size() > 1)
        return usage(lineTable(recalc).unknownArgument(ids.at(1)));
    parsed.order = *order;
    // No order has such an ID (and PostgreSQL refuses the number): not found, database unasked.
    if (namesNoRow(parsed.order)) {
        *exitCode = failure(QStringLiteral("заказ %1 не найден").arg(parsed.order));
        return std::nullopt;
    }
    return parsed;
}

// Appends whatever the document reported while loading, infos before errors, joined by "; ", so
// the user sees why the order did not load.
QString notFound(qint64 order, const CollectingPrompter &prompter)
{
    QString text = QStringLiteral("заказ %1 не найден").arg(order);
    const QStringList shown = prompter.infos + prompter.errors;
    if (!shown.isEmpty())
        text += QStringLiteral(": ") + shown.join(QStringLiteral("; "));
    return text;
}

// An interrupt asks the recalculation to stop: it then writes nothing, and the document still
// gives its lock back.
volatile std::sig_atomic_t gInterrupted = 0;

// Only sets the flag; the recalculation reads it in its progress handler and decides there whether
// to stop.
extern "C" void interruptRecalc(int)
{
    gInterrupted = 1;
}

// For its lifetime SIGINT and SIGTERM only set gInterrupted; the destructor puts back the handlers
// std::signal returned, and the constructor clears a flag an earlier run may have left set.
class InterruptGuard
{
public:
    InterruptGuard()
    {
        gInterrupted = 0;
        m_int = std::signal(SIGINT, interruptRecalc);
        m_term = std::signal(SIGTERM, interruptRecalc);
    }
    ~InterruptGuard()
    {
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
    }

private:
    void (*m_int)(int);
    void (*m_term)(int);
};

} // namespace

// Messages are held in the prompter and printed only after the try block, once the document and
// the database are gone; a refusal or an interruption then decides the exit code before any sale
// note is printed.
int runOrderRecalc(const cli::Session &session, const QStringList &argsIn)
{
    const qint64 user = session.user;
    int exitCode = 0;
    const std::optional<LineArgs> args = parseLineArgs(QStringLiteral("recalc"), argsIn, &exitCode);
    if (!args)
        return exitCode;

    CollectingPrompter prompter;
    QString refused;
    bool interrupted = false;
    QStringList saleNotes;
    bool saleFailed = false;
    QString saleLabel;
    try {
        auto db = cli::openDatabase(session, DbAccess::ReadWrite);
        // The user the host would hand over: the default warehouse of a refreshed sale document
        // is that user's.
        const qint64 userId = loadHostUser(*db, user).UserID;
        DataServices services(*db, userId);
        // Declared before the OrderEditor, the guard is destroyed after it, so a signal that comes
        // while the document gives its lock back still only sets the flag.
        InterruptGuard interrupt;
        OrderEditor doc(services, prompter, cli::orderSettings(session, userId));
        doc.load(args->order);
        // With --refresh-sale the lines and the sale document are one step: a command stopped
        // in between leaves neither.
        std::optional<Transaction> whole;
        // Opened only after load and only for an editable order with --refresh-sale; it is
        // committed at the end of the try block when nothing returned or threw before.
        if (args->refreshSale && orderrules::canEdit(doc.facts()))
            whole.emplace(*db);
        // An order that did not load is reported together with what the prompter collected.
        if (!doc.loaded())
            return failure(notFound(args->order, prompter));
        if (!orderrules::canEdit(doc.facts())) {
            // The document took no lock: nothing of the order is written.
            return failure(QStringLiteral("заказ %1 только для чтения (%2): ничего не пересчитано")
                               .arg(args->order)
                               .arg(doc.readOnlyReason()));
        }
        // With --line there are four outcomes: no such row and calculation switched off are
        // refusals that give exit 1, a line with fl_auto of 1 or more is left alone with only an
        // info, and any other line is recalculated.
        if (args->line) {
            const int row = doc.lines().rowOfId(*args->line);
            if (row < 0)
                refused
                    = QStringLiteral("в заказе %1 нет строки %2").arg(args->order).arg(*args->line);
            else if (doc.calculationOff())
                refused = QStringLiteral("расчет материалов и цены в заказе %1 отключен: строка %2 "
                                         "не пересчитана")
                              .arg(args->order)
                              .arg(*args->line);
            else if (doc.lines().value(row, QStringLiteral("fl_auto")).toInt() >= 1)
                prompter.infos << QStringLiteral("строка %1 изменена вручную и не рассчитывается")
                                      .arg(*args->line);
            else
                doc.recalcLine(*args->line);
        } else {
            doc.setProgressHandler([&interrupted](int done, int total) {
                // The last call comes when every line is done: the work is then kept.
                if (done < total && gInterrupted != 0)
                    interrupted = true;
                return !interrupted;
            });
            doc.recalcAll();
        }
        // The sale document follows the lines only when asked to; otherwise it is reported.
        const std::optional<bool> outOfDate
            = refused.isEmpty() && !interrupted ? doc.saleDocumentOutOfDate() : std::nullopt;
        if (outOfDate && *outOfDate) {
            // Without --refresh-sale the stale document is only a note, and the exit code is
            // unaffected.
            if (!args->refreshSale) {
                saleNotes << QStringLiteral("документ расхода заказа %1 устарел: обновите его "
                                            "командой vorlan order sale %1 (или пересчитайте с "
                                            "--refresh-sale)")
                                 .arg(args->order);
            } else {
                // Emptying shown around updateSaleDocument captures exactly that update's messages
                // as sale notes, and restoring shown and infos keeps them out of the general
                // output; any such message counts as a failure even when something was written,
                // and the label is printed only when none came.
                const QStringList shown = prompter.shown, infos = prompter.infos;
                prompter.shown.clear();
                const bool written = doc.updateSaleDocument() != ChangedNothing;
                saleNotes = prompter.shown;
                saleFailed = !written || !saleNotes.isEmpty();
                prompter.shown = shown;
                prompter.infos = infos;
                if (!saleFailed)
                    saleLabel = doc.header().docRealLabel;
            }
        }
        if (whole)
            whole->commit();
    } catch (const DbError &e) {
        return failure(e.message());
    }
    // Infos are printed before errors, and both before a refusal or interruption message, so the
    // reasons come first.
    for (const QString &m : prompter.infos)
        orderWarning(m);
    for (const QString &m : prompter.errors)
        orderWarning(m);
    if (!refused.isEmpty())
        return failure(refused);
    if (interrupted)
        return failure(QStringLiteral("пересчет прерван: ничего не записано"));
    // Sale notes are printed as plain lines, and only when the run was neither refused nor
    // interrupted.
    for (const QString &m : saleNotes)
        orderWarning(ConsolePrompter::plainLines(m));
    if (!saleLabel.isEmpty()) {
        std::printf("%s\n", saleLabel.toUtf8().constData());
        std::fflush(stdout);
    }
    // Exit 0 needs no collected error and no failed sale refresh; a sale note about a stale
    // document alone keeps 0.
    return prompter.errors.isEmpty() && !saleFailed ? 0 : 1;
}

int runOrderExplain(const cli::Session &session, const QStringList &argsIn)
{
    const qint64 user = session.user;
    int exitCode = 0;
    const std::optional<LineArgs> args
        = parseLineArgs(QStringLiteral("explain"), argsIn, &exitCode);
    if (!args)
        return exitCode;

    CollectingPrompter prompter;
    QStringList explanations;
    QStringList failures;
    try {
        // The explanation is the calculation run and rolled back: it needs a database it could
        // write, and says so clearly on one that cannot be written.
        auto db = cli::openDatabase(session, DbAccess::Automatic);
        DataServices services(*db, user);
        // Everything, the lock the load takes and drops included, is one transaction that is
        // rolled back: nothing stays written, not even when the process is stopped half-way.
        Transaction tx(*db);
        OrderEditor doc(services, prompter, cli::orderSettings(session, user));
        doc.load(args->order);
        if (!doc.loaded())
            return failure(notFound(args->order, prompter));
        // Without --line every line is explained, in the document's row order.
        QList<qint64> lines;
        if (args->line) {
            if (doc.lines().rowOfId(*args->line) < 0)
                return failure(
                    QStringLiteral("в заказе %1 нет строки %2").arg(args->order).arg(*args->line));
            lines << *args->line;
        } else {
            for (int row = 0; row < doc.lines().count(); ++row)
                lines << doc.lines().id(row);
        }
        // With calculation switched off the lines are still explained, under a heading that says
        // so.
        if (doc.calculationOff())
            explanations << QStringLiteral("Расчет материалов и цены в заказе отключен; так строки "
                                           "были бы рассчитаны:");
        // Each line is explained on its own: a LineCalcError becomes that line's paragraph and a
        // failure, and the remaining lines go on; an empty optional adds nothing.
        for (const qint64 line : lines) {
            try {
                const std::optional<LineExplanation> x = doc.explainLine(line);
                if (x)
                    explanations << LineExplanationText(*x);
            } catch (const LineCalcError &e) {
                explanations << QStringLiteral("Строка %1: не рассчитывается: %2")
                                    .arg(line)
                                    .arg(ConsolePrompter::plainLines(e.text()));
                failures << e.text();
            }
        }
        // An order without lines still prints one paragraph.
        if (lines.isEmpty())
            explanations << QStringLiteral("Изделий нет");
    } catch (const DbError &e) {
        return failure(e.message());
    }
    // Printed only after the document is gone: a closed pipe cannot cut the work short.
    const QByteArray text
        = (explanations.join(QStringLiteral("\n\n")) + QLatin1Char('\n')).toUtf8();
    // Paragraphs are separated by a blank line, and the output ends with a newline.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    // The document's messages are printed after the explanations, then the text of every failed
    // line.
    for (const QString &m : prompter.infos + prompter.errors)
        orderWarning(m);
    for (const QString &m : failures)
        orderWarning(m);
    // Only failed lines make exit 1; errors collected by the prompter alone leave it 0.
    return failures.isEmpty() ? 0 : 1;
}

} // namespace vorlan
