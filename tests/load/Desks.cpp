/*
 * Runs the four desk modes the driver starts as child processes: orders, editor, recalc and open.
 * Each mode runs inside guarded, opens its own connection with openDesk, builds DataServices for
 * kDeskUser with a DeskPrompter, and calls expectSilence after every command, so a message the
 * system shows ends the desk. Results go to standard output one line at a time through say, in the
 * words the driver's handleLine parses. The editor desk takes turns between shared orders and
 * goods items, retries any record another desk holds, and stops once the driver closes its
 * standard input.
 */
#include "Desks.h"

#include "DeskWork.h"

#include "catalogues/GoodsEditor.h"

#include <QElapsedTimer>
#include <QThread>

#include <poll.h>
#include <unistd.h>

#include <deque>
#include <map>

namespace vorlan::load {

namespace {

// Runs a desk's work: a failure is reported to the driver and ends the desk.
template<typename Work>
int guarded(Work &&work)
{
    // Only DeskFailure and DbError become a report: "failed " plus the text, which the driver
    // strips by its seven characters, and exit code DeskFailed. Any other exception leaves the
    // process.
    try {
        return work();
    } catch (const DeskFailure &e) {
        say(QStringLiteral("failed ") + e.text());
    } catch (const DbError &e) {
        say(QStringLiteral("failed ") + e.message());
    }
    return DeskFailed;
}

// True once standard input has ended: the driver closes it when the editors may stop.
bool inputEnded()
{
    // Static so that once end of input is seen, every later call returns true without touching the
    // descriptor again.
    static bool ended = false;
    while (!ended) {
        // A zero timeout makes poll answer at once. The loop reads and discards whatever the
        // driver wrote until nothing more is ready, so a call never waits for input.
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of file (read returns 0) or a read error both count as the driver having closed the
        // pipe.
        if (n <= 0)
            ended = true;
    }
    return ended;
}

// One record the editor desk works on; name() gives "goods 7" or "order 7", the two words the
// driver's "saves" line parser splits on.
struct EditedRecord
{
    bool goods = false;
    qint64 id = 0;
    QString name() const
    {
        return QStringLiteral("%1 %2")
            .arg(goods ? QStringLiteral("goods") : QStringLiteral("order"))
            .arg(id);
    }
};

// One attempt of the editor at a record: false when another desk holds it (the record then
// opened read-only and nothing was written).
bool editOrder(DataServices &services, DeskPrompter &prompter, qint64 id)
{
    OrderEditor doc(services, prompter, deskSettings());
    doc.load(id);
    // Checked before loaded(), so a message shown while opening is reported as the failure instead
    // of the bare "does not open".
    prompter.expectSilence(QStringLiteral("opening order %1").arg(id));
    if (!doc.loaded())
        throw DeskFailure(QStringLiteral("order %1 does not open").arg(id));
    if (doc.readOnly())
        return false;
    const QString koment = doc.header().koment;
    // The counter in the comment goes up by one per save; the driver compares counters before and
    // after the run with the saves each editor reports, so a lost update shows as a shortfall.
    doc.setComment(withEditCount(koment, editCount(koment) + 1));
    const auto saved = doc.save();
    prompter.expectSilence(QStringLiteral("saving order %1").arg(id));
    // Anything but SavedClose counts as a failure, not as a busy record, because the record was
    // already found writable.
    if (saved != OrderEditor::SaveOutcome::SavedClose)
        throw DeskFailure(QStringLiteral("order %1 was not saved").arg(id));
    doc.releaseLocks();
    return true;
}

bool editGoods(DataServices &services, DeskPrompter &prompter, qint64 id)
{
    GoodsEditor editor(services, prompter, {});
    const bool loaded = editor.load(id);
    prompter.expectSilence(QStringLiteral("opening goods item %1").arg(id));
    if (!loaded)
        throw DeskFailure(QStringLiteral("goods item %1 does not open").arg(id));
    if (editor.isReadOnly())
        return false;
    // A reference into the editor's fields, so the new counter is written into what save() stores.
    QString &koment = editor.fields().koment;
    koment = withEditCount(koment, editCount(koment) + 1);
    const bool saved = editor.save();
    prompter.expectSilence(QStringLiteral("saving goods item %1").arg(id));
    if (!saved)
        throw DeskFailure(QStringLiteral("goods item %1 was not saved").arg(id));
    return true;
}

} // namespace

int runOrdersDesk(const QStringList &args)
{
    return guarded([&] {
        const DeskOptions o(
            args, {QStringLiteral("db"), QStringLiteral("desk"), QStringLiteral("orders")});
        // Fallback 0 with minimum 0, so desk numbers start at 0; they pick each desk's lines and
        // its first counterparty.
        const int desk = int(o.number(QStringLiteral("desk"), 0, 0));
        const int orders = int(o.number(QStringLiteral("orders"), 125));
        auto db = openDesk(o.text(QStringLiteral("db")));
        DataServices services(*db, kDeskUser);
        DeskPrompter prompter;
        const QList<PickedRow> products = pickProducts(*db, prompter);
        // The customers the counterparty picker lists; each desk starts at another one.
        const QList<PickedRow> kontras = pickElements(services, prompter, KindCounterparties, 20);
        if (kontras.isEmpty())
            throw DeskFailure(QStringLiteral("the counterparty picker lists nobody"));
        for (int i = 0; i < orders; ++i) {
            QElapsedTimer whole;
            whole.start();
            const QList<LineInput> lines = linesFor(products, desk, i);
            const NewOrder made
                = enterNewOrder(services, prompter, kontras.at((desk + i) % kontras.size()), lines);
            // TOTAL_US covers building the lines as well as entering the order; SAVE_US is only
            // the numbering save that enterNewOrder measured.
            say(QStringLiteral("order %1 %2 %3 %4 %5")
                    .arg(made.id)
                    .arg(made.number)
                    .arg(lines.size())
                    .arg(made.saveMicros)
                    .arg(whole.nsecsElapsed() / 1000));
        }
        return int(DeskOk);
    });
}

int runEditorDesk(const QStringList &args)
{
    return guarded([&] {
        const DeskOptions o(args, {QStringLiteral("db"), QStringLiteral("orders"),
                                   QStringLiteral("goods"), QStringLiteral("rounds")});
        // At least 1 by the default minimum; the driver passes its --rounds value here.
        const int minRounds = int(o.number(QStringLiteral("rounds"), 3));
        // Without a driver to end its input, the editor stops after this many rounds.
        const int maxRounds = std::max(minRounds, 10000);
        std::vector<EditedRecord> records;
        const QList<qint64> orders = o.ids(QStringLiteral("orders"));
        const QList<qint64> goods = o.ids(QStringLiteral("goods"));
        // Orders and goods take turns, the longer list going on alone at the end: 2 orders and 3
        // goods give order 0, goods 0, order 1, goods 1, goods 2.
        for (qsizetype i = 0; i < std::max(orders.size(), goods.size()); ++i) {
            if (i < orders.size())
                records.push_back({false, orders.at(i)});
            if (i < goods.size())
                records.push_back({true, goods.at(i)});
        }
        if (records.empty())
            throw DeskFailure(QStringLiteral("nothing to edit: --orders and --goods are empty"));

        auto db = openDesk(o.text(QStringLiteral("db")));
        DataServices services(*db, kDeskUser);
        DeskPrompter prompter;
        std::map<std::pair<bool, qint64>, int> saves;
        qint64 retries = 0;
        int rounds = 0;
        // The short-circuit means standard input is only polled once minRounds are done; until
        // then an ended input does not stop the desk.
        while (rounds < maxRounds && !(rounds >= minRounds && inputEnded())) {
            std::deque<EditedRecord> queue(records.begin(), records.end());
            // Counts records found held one after another. When it reaches the length of the
            // queue, every record left was found held in a row, so the desk sleeps 2 ms before
            // trying again instead of spinning.
            size_t busyInARow = 0;
            while (!queue.empty()) {
                const EditedRecord r = queue.front();
                queue.pop_front();
                const bool saved = r.goods ? editGoods(services, prompter, r.id)
                                           : editOrder(services, prompter, r.id);
                if (saved) {
                    ++saves[{r.goods, r.id}];
                    busyInARow = 0;
                    say(QStringLiteral("saved ") + r.name());
                    continue;
                }
                // Held by the other desk: tried again later in this round.
                ++retries;
                say(QStringLiteral("busy ") + r.name());
                queue.push_back(r);
                if (++busyInARow >= queue.size()) {
                    QThread::msleep(2);
                    busyInARow = 0;
                }
            }
            ++rounds;
        }
        for (const EditedRecord &r : records)
            say(QStringLiteral("saves %1 %2").arg(r.name()).arg(saves[{r.goods, r.id}]));
        say(QStringLiteral("retries %1").arg(retries));
        say(QStringLiteral("rounds %1").arg(rounds));
        return int(DeskOk);
    });
}

int runRecalcDesk(const QStringList &args)
{
    return guarded([&] {
        const DeskOptions o(
            args, {QStringLiteral("db"), QStringLiteral("order"), QStringLiteral("pause-ms")});
        const qint64 id = o.number(QStringLiteral("order"), 0);
        // Minimum 0, so "--pause-ms 0" reports lines with no pause.
        const int pause = int(o.number(QStringLiteral("pause-ms"), 20, 0));
        auto db = openDesk(o.text(QStringLiteral("db")));
        DataServices services(*db, kDeskUser);
        DeskPrompter prompter;
        OrderEditor doc(services, prompter, deskSettings());
        doc.load(id);
        prompter.expectSilence(QStringLiteral("opening order %1").arg(id));
        if (!doc.loaded())
            throw DeskFailure(QStringLiteral("order %1 does not open").arg(id));
        if (doc.readOnly()) {
            say(QStringLiteral("read-only"));
            // A distinct exit code; the driver's crash check treats the "read-only" line as the
            // desk ending before it could be caught.
            return int(DeskReadOnly);
        }
        // Called with the number of lines done and the total. Before each line is worked out it
        // reports the next line's position (done + 1) and its ID, then sleeps, which gives the
        // driver time to kill the desk mid-command. Returning true lets the recalculation go on.
        doc.setProgressHandler([&](int done, int total) {
            if (done < total) {
                say(QStringLiteral("line %1 %2 %3")
                        .arg(done + 1)
                        .arg(total)
                        .arg(doc.lines().id(done)));
                QThread::msleep(pause);
            }
            return true;
        });
        doc.recalcAll();
        prompter.expectSilence(QStringLiteral("recalculating order %1").arg(id));
        doc.releaseLocks();
        say(QStringLiteral("done"));
        return int(DeskOk);
    });
}

int runOpenDesk(const QStringList &args)
{
    return guarded([&] {
        const DeskOptions o(args, {QStringLiteral("db"), QStringLiteral("order")});
        const qint64 id = o.number(QStringLiteral("order"), 0);
        auto db = openDesk(o.text(QStringLiteral("db")));
        DataServices services(*db, kDeskUser);
        DeskPrompter prompter;
        OrderEditor doc(services, prompter, deskSettings());
        doc.load(id);
        prompter.expectSilence(QStringLiteral("opening order %1").arg(id));
        if (!doc.loaded())
            throw DeskFailure(QStringLiteral("order %1 does not open").arg(id));
        // The locks are given back after the report, so the desk holds nothing when it exits
        // normally.
        say(doc.editable() ? QStringLiteral("editable") : QStringLiteral("read-only"));
        doc.releaseLocks();
        return int(DeskOk);
    });
}

} // namespace vorlan::load
