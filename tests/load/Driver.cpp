/*
 * Runs the load test from start to finish. Unless --db names a database, it makes a throwaway
 * schema on the server named by VORLAN_TEST_PG and fills it with the demo data. prepare makes the
 * records the editors share and records the state before the run. runDesks then starts order and
 * editor desks as child processes of this same program and reads their line reports in a Qt event
 * loop. checkRun compares the database with what the desks reported, crashCheck kills a
 * recalculating desk and inspects the order it was working on, and figures prints timings. Each
 * check prints a PASS or FAIL line, and run returns 0 only when none failed.
 */
#include "Driver.h"

#include "Checks.h"
#include "DeskWork.h"
#include "Desks.h"

#include "catalogues/PriceList.h"
#include "demo/DemoDatabase.h"
#include "platform/HostPaths.h"
#include "platform/NumberFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace vorlan::load {

namespace {

// A schema of its own on the test server for one run: created with the run, dropped after it.
class RunSchema
{
public:
    // The name takes 16 of the UUID's hex digits after "load_", so runs on one server do not
    // collide. The target is the server URL with a "schema" query item added, which every desk
    // opens.
    explicit RunSchema(const QString &server)
        : m_server(server)
        , m_schema(QStringLiteral("load_") + QUuid::createUuid().toString(QUuid::Id128).left(16))
    {
        Connection::open({m_server, ShareMode::Shared})
            ->execute(QStringLiteral("CREATE SCHEMA %1;").arg(m_schema));
        QUrl url(m_server);
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("schema"), m_schema);
        url.setQuery(query);
        m_target = url.toString();
    }
    // A failed drop is only printed, never thrown, since an exception leaving a destructor would
    // end the process.
    ~RunSchema()
    {
        try {
            Connection::open({m_server, ShareMode::Shared})
                ->execute(QStringLiteral("DROP SCHEMA %1 CASCADE;").arg(m_schema));
        } catch (const DbError &e) {
            std::fprintf(stderr, "schema %s not dropped: %s\n", qPrintable(m_schema), e.what());
        }
    }
    QString target() const { return m_target; }

private:
    QString m_server;
    QString m_schema;
    QString m_target;
};

// A desk process of the concurrent phase and what it said.
struct Desk
{
    QString name;
    // Editors differ from order desks in that they run until their standard input is closed and
    // end with a summary.
    bool editor = false;
    std::unique_ptr<QProcess> process;
    QByteArray pending; // output after the last whole line
    QStringList failures;
    // Guards ended() against running twice for one desk.
    bool finished = false;
    // Set by the "rounds" line, the last of an editor's closing report.
    bool summarised = false; // an editor's closing report was read
    qint64 saves = 0;
    qint64 retries = 0;
    int rounds = 0;
};

struct Percentiles
{
    double median = 0;
    double p95 = 0;
};

// Nearest rank on a sorted copy, returned in milliseconds: for 10 values the median is index
// ceil(5) - 1 = 4 (the 5th smallest) and the 95th percentile is index ceil(9.5) - 1 = 9 (the
// largest). An empty list gives zeros.
Percentiles percentiles(QList<qint64> micros)
{
    if (micros.isEmpty())
        return {};
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        const qsizetype i = qsizetype(std::ceil(q * double(micros.size()))) - 1;
        return double(micros.at(std::clamp<qsizetype>(i, 0, micros.size() - 1))) / 1000.0;
    };
    return {at(0.5), at(0.95)};
}

// The comma-separated form that the editor desk's --orders and --goods options read back with
// DeskOptions::ids.
QString idList(const QList<PickedRow> &rows)
{
    QStringList ids;
    for (const PickedRow &r : rows)
        ids << QString::number(r.id);
    return ids.join(QLatin1Char(','));
}

class Driver
{
public:
    int run(const QStringList &args);

private:
    void note(const QString &text);
    void check(const QString &name, const Verdict &verdict);
    void prepare();
    void runDesks();
    void readDesk(Desk &desk);
    void handleLine(Desk &desk, const QString &line);
    void checkRun();
    void crashCheck();
    std::optional<QString> openInNewDesk(qint64 order);
    void figures();

    QString m_target;
    bool m_fresh = false;
    int m_processes = 8;
    int m_orders = 125;
    int m_editors = 2;
    // Both the number of orders made for the editors and the number of goods items picked for
    // them.
    int m_shared = 20;
    int m_rounds = 3;
    int m_crashLines = 30;
    // How many "line" reports the recalculating desk makes before it is killed; run requires it to
    // be below m_crashLines.
    int m_killAfter = 5;
    int m_pauseMs = 20;
    int m_timeout = 600;

    QElapsedTimer m_wall;
    qint64 m_phaseMs = 0;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<DataServices> m_services;
    DeskPrompter m_prompter;
    QList<PickedRow> m_products;
    QList<PickedRow> m_kontras;
    QList<PickedRow> m_sharedOrders;
    QList<PickedRow> m_sharedGoods;

    // The state before the concurrent phase.
    qint64 m_maxIdBefore = 0;
    qint64 m_numberBase = 0;
    bool m_byYear = false;
    QStringList m_locksBefore;
    std::map<RecordKey, int> m_countersBefore;

    std::vector<std::unique_ptr<Desk>> m_desks;
    QList<ReportedOrder> m_reported;
    std::map<RecordKey, int> m_saves;
    qint64 m_progressSaves = 0;
    qint64 m_progressBusy = 0;
    bool m_timedOut = false;

    int m_checks = 0;
    int m_failed = 0;
};

void Driver::note(const QString &text)
{
    const QByteArray line = QStringLiteral("[%1 s] %2\n")
                                .arg(double(m_wall.elapsed()) / 1000.0, 6, 'f', 1)
                                .arg(text)
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Every verdict is counted, and failures separately, for the RESULT line and the exit code of run.
void Driver::check(const QString &name, const Verdict &verdict)
{
    ++m_checks;
    if (!verdict.passed)
        ++m_failed;
    const QByteArray line
        = QStringLiteral("%1  %2: %3\n")
              .arg(verdict.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), name,
                   verdict.detail)
              .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

int Driver::run(const QStringList &args)
{
    m_wall.start();
    // Options are parsed before the try below, so a bad option or the --kill-after rule throws out
    // of run instead of counting as a failed check.
    const DeskOptions o(args, {QStringLiteral("db"), QStringLiteral("processes"),
                               QStringLiteral("orders"), QStringLiteral("editors"),
                               QStringLiteral("shared"), QStringLiteral("rounds"),
                               QStringLiteral("crash-lines"), QStringLiteral("kill-after"),
                               QStringLiteral("pause-ms"), QStringLiteral("timeout")});
    m_processes = int(o.number(QStringLiteral("processes"), m_processes));
    m_orders = int(o.number(QStringLiteral("orders"), m_orders));
    // Minimum 0 allows a run with no editors, which also skips the lost-update check.
    m_editors = int(o.number(QStringLiteral("editors"), m_editors, 0));
    m_shared = int(o.number(QStringLiteral("shared"), m_shared));
    m_rounds = int(o.number(QStringLiteral("rounds"), m_rounds));
    // At least 2 lines, so that --kill-after, which must be lower, can still be 1.
    m_crashLines = int(o.number(QStringLiteral("crash-lines"), m_crashLines, 2));
    m_killAfter = int(o.number(QStringLiteral("kill-after"), m_killAfter));
    m_pauseMs = int(o.number(QStringLiteral("pause-ms"), m_pauseMs, 0));
    m_timeout = int(o.number(QStringLiteral("timeout"), m_timeout));
    if (m_killAfter >= m_crashLines)
        throw DeskFailure(QStringLiteral("--kill-after must be below --crash-lines"));
    std::unique_ptr<RunSchema> schema;
    try {
        if (o.has(QStringLiteral("db"))) {
            m_target = o.text(QStringLiteral("db"));
        } else {
            const QString server = qEnvironmentVariable("VORLAN_TEST_PG");
            if (server.isEmpty()) {
                std::printf("VORLAN_TEST_PG is not set and no --db given: load test skipped\n");
                // Returns before any database is touched, with no check counted.
                return kSkipped;
            }
            schema = std::make_unique<RunSchema>(server);
            m_target = schema->target();
            m_fresh = true;
        }
        std::printf("Load test: %d desks x %d new orders, %d editors on %d orders and %d goods "
                    "items\n",
                    m_processes, m_orders, m_editors, m_shared, m_shared);
        std::fflush(stdout);
        prepare();
        runDesks();
        checkRun();
        // The crash check has its own handlers so that a failure there counts as one failed check
        // and figures are still printed.
        try {
            crashCheck();
        } catch (const DeskFailure &e) {
            check(QStringLiteral("crash check"), {false, e.text()});
        } catch (const DbError &e) {
            check(QStringLiteral("crash check"), {false, e.message()});
        }
        figures();
    } catch (const DeskFailure &e) {
        std::printf("load test stopped: %s\n", qPrintable(e.text()));
        ++m_failed;
    } catch (const DbError &e) {
        std::printf("load test stopped by a database error: %s\n", qPrintable(e.message()));
        ++m_failed;
    }
    // The services go first because they were built on *m_db, and the driver's connection is
    // closed before RunSchema's destructor drops the schema.
    m_services.reset();
    m_db.reset();
    schema.reset();
    if (m_failed == 0)
        std::printf("RESULT: all %d checks passed\n", m_checks);
    else
        std::printf("RESULT: %d of %d checks failed\n", m_failed, m_checks);
    std::fflush(stdout);
    return m_failed == 0 ? 0 : 1;
}

void Driver::prepare()
{
    // Only for a schema this run made; a database given with --db is used as it is.
    if (m_fresh) {
        // As "vorlan init --demo" makes it: the database opened exclusively, then let go.
        Connection::OpenOptions options;
        options.target = m_target;
        options.requested = ShareMode::Exclusive;
        options.fallBackToShared = false;
        createDemoDatabase(*Connection::open(options));
        note(QStringLiteral("demo database ready"));
    }
    // The server lets go of the exclusive session shortly after it closed.
    for (int attempt = 0; !m_db; ++attempt) {
        try {
            m_db = openDesk(m_target);
        } catch (const DbError &) {
            // 101 attempts 50 ms apart, so about five seconds before the database error is passed
            // on.
            if (attempt >= 100)
                throw;
            QThread::msleep(50);
        }
    }
    note(QStringLiteral("database %1").arg(m_db->displayName()));
    m_services = std::make_unique<DataServices>(*m_db, kDeskUser);

    m_products = pickProducts(*m_db, m_prompter);
    m_kontras = pickElements(*m_services, m_prompter, KindCounterparties, 20);
    m_sharedGoods = pickElements(*m_services, m_prompter, KindGoods, m_shared);
    // Every editor needs m_shared distinct goods items, so fewer listed goods stop the run before
    // any desk starts.
    if (m_kontras.isEmpty() || m_sharedGoods.size() < m_shared)
        throw DeskFailure(QStringLiteral("the catalogues list too few counterparties or goods"));
    m_prompter.expectSilence(QStringLiteral("the pickers"));

    // The orders the editors share, made at a desk as any other order.
    for (int i = 0; i < m_shared; ++i) {
        // Desk index m_processes is one beyond the order desks' 0 to m_processes - 1, and only the
        // first of its lines is kept, so each shared order has a single line.
        const NewOrder made
            = enterNewOrder(*m_services, m_prompter, m_kontras.at(i % m_kontras.size()),
                            linesFor(m_products, m_processes, i).mid(0, 1));
        m_sharedOrders << PickedRow{made.id, QString::number(made.number)};
    }
    note(QStringLiteral("%1 orders for the editors made").arg(m_shared));

    m_maxIdBefore = maxOrderId(*m_db);
    // The last number given out before the run; checkNumbers compares the desks' numbers against
    // it.
    m_numberBase = m_services->NextDocNumber(DocOrder) - 1;
    m_byYear = m_services->ReadParamInt(42) == 1;
    // The lock rows present now, so the check after the run only looks at rows the desks left
    // behind.
    m_locksBefore = lockRows(*m_db);
    QList<qint64> orders, goods;
    for (const PickedRow &r : m_sharedOrders)
        orders << r.id;
    for (const PickedRow &r : m_sharedGoods)
        goods << r.id;
    m_countersBefore = editCounters(*m_db, orders, goods);
}

void Driver::runDesks()
{
    const QString program = QCoreApplication::applicationFilePath();
    QEventLoop loop;
    int running = 0;
    int ordersRunning = 0;
    // A desk that ended (or never started): when the last order desk is done, the editors
    // finish their round and report.
    const auto ended = [&](Desk *d) {
        if (d->finished)
            return;
        d->finished = true;
        --running;
        if (!d->editor && --ordersRunning == 0)
            for (auto &other : m_desks)
                if (other->editor && !other->finished)
                    other->process->closeWriteChannel();
        if (running == 0)
            loop.quit();
    };
    const auto start = [&](const QString &name, bool editor, const QStringList &args) {
        auto desk = std::make_unique<Desk>();
        desk->name = name;
        desk->editor = editor;
        desk->process = std::make_unique<QProcess>();
        Desk *d = desk.get();
        m_desks.push_back(std::move(desk));
        // Connected before start so that no output or error is missed.
        QObject::connect(d->process.get(), &QProcess::readyReadStandardOutput,
                         [this, d] { readDesk(*d); });
        QObject::connect(
            d->process.get(), &QProcess::finished, [&, d](int code, QProcess::ExitStatus status) {
                // Reads what is still buffered before ended() runs, so a desk's last lines are
                // never lost.
                readDesk(*d);
                const QString err = QString::fromUtf8(d->process->readAllStandardError()).trimmed();
                if (status != QProcess::NormalExit || code != DeskOk)
                    d->failures << QStringLiteral("ended with %1 %2%3")
                                       .arg(status == QProcess::NormalExit
                                                ? QStringLiteral("exit code")
                                                : QStringLiteral("a crash"))
                                       .arg(code)
                                       .arg(err.isEmpty() ? QString() : QStringLiteral(": ") + err);
                ended(d);
            });
        QObject::connect(
            d->process.get(), &QProcess::errorOccurred, [&, d](QProcess::ProcessError error) {
                // Crashes arrive through finished as well; only a failure to start, which emits no
                // finished, has to end the desk here.
                if (error != QProcess::FailedToStart)
                    return;
                d->failures << QStringLiteral("did not start: ") + d->process->errorString();
                ended(d);
            });
        ++running;
        if (!editor)
            ++ordersRunning;
        d->process->start(program, args);
        // Covers an editor started after every order desk has already ended, for example when none
        // of them could start: it must not wait for input that nobody will close.
        if (editor && ordersRunning == 0)
            d->process->closeWriteChannel();
    };

    QElapsedTimer phase;
    phase.start();
    for (int k = 0; k < m_processes; ++k)
        start(QStringLiteral("desk %1").arg(k + 1), false,
              {QStringLiteral("orders"), QStringLiteral("--db"), m_target, QStringLiteral("--desk"),
               QString::number(k), QStringLiteral("--orders"), QString::number(m_orders)});
    for (int k = 0; k < m_editors; ++k)
        start(QStringLiteral("editor %1").arg(k + 1), true,
              {QStringLiteral("editor"), QStringLiteral("--db"), m_target,
               QStringLiteral("--orders"), idList(m_sharedOrders), QStringLiteral("--goods"),
               idList(m_sharedGoods), QStringLiteral("--rounds"), QString::number(m_rounds)});
    note(QStringLiteral("%1 order desks and %2 editors started").arg(m_processes).arg(m_editors));

    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        note(QStringLiteral("orders %1/%2, editors %3 saves, %4 found held")
                 .arg(m_reported.size())
                 .arg(m_processes * m_orders)
                 .arg(m_progressSaves)
                 .arg(m_progressBusy));
    });
    progress.start(5000);
    // On timeout every desk still running is killed; each kill ends with finished, which calls
    // ended, so the loop still quits and checkRun reports the stop.
    QTimer::singleShot(std::chrono::seconds(m_timeout), &loop, [&] {
        m_timedOut = true;
        for (auto &d : m_desks)
            if (!d->finished)
                d->process->kill();
    });
    // If every desk failed to start inside start(), loop.quit() already ran before exec, and exec
    // would then wait forever.
    if (running > 0)
        loop.exec();
    progress.stop();
    m_phaseMs = phase.elapsed();
    // Every desk has ended; the handlers above refer to this function's locals.
    for (auto &d : m_desks)
        QObject::disconnect(d->process.get(), nullptr, nullptr, nullptr);
    note(QStringLiteral("orders %1/%2, editors %3 saves, %4 found held: every desk ended")
             .arg(m_reported.size())
             .arg(m_processes * m_orders)
             .arg(m_progressSaves)
             .arg(m_progressBusy));
}

void Driver::readDesk(Desk &desk)
{
    // Output can arrive cut anywhere, so the part after the last newline stays in pending until
    // the rest of its line comes.
    desk.pending += desk.process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = desk.pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(desk.pending.left(end));
        desk.pending.remove(0, end + 1);
        handleLine(desk, line);
    }
}

void Driver::handleLine(Desk &desk, const QString &line)
{
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return;
    const QString &what = w.first();
    if (what == QLatin1String("failed")) {
        // Drops the 7 characters of "failed " and keeps the desk's text.
        desk.failures << line.mid(7);
    } else if (what == QLatin1String("order") && w.size() == 6) {
        m_reported << ReportedOrder{w.at(1).toLongLong(), w.at(2).toLongLong(), w.at(3).toInt(),
                                    w.at(4).toLongLong(), w.at(5).toLongLong()};
    } else if (what == QLatin1String("saved")) {
        ++m_progressSaves;
        ++desk.saves;
    } else if (what == QLatin1String("busy")) {
        ++m_progressBusy;
    } else if (what == QLatin1String("saves") && w.size() == 4) {
        // Added to rather than set, since each editor reports its own saves of every shared record
        // and the check needs the sum over all editors.
        m_saves[{w.at(1) == QLatin1String("goods"), w.at(2).toLongLong()}] += w.at(3).toInt();
    } else if (what == QLatin1String("retries") && w.size() == 2) {
        desk.retries = w.at(1).toLongLong();
    } else if (what == QLatin1String("rounds") && w.size() == 2) {
        desk.rounds = w.at(1).toInt();
        desk.summarised = true;
    } else {
        // Any line no desk writes fails the "desks" check, which catches output corrupted by
        // interleaving or a changed format.
        desk.failures << QStringLiteral("said what no desk says: ") + line;
    }
}

void Driver::checkRun()
{
    {
        QStringList faults;
        for (const auto &d : m_desks) {
            for (const QString &f : d->failures)
                faults << d->name + QStringLiteral(": ") + f;
            // An editor that ended without failing but without its summary would leave m_saves
            // short, so it is listed as a fault of its own.
            if (d->editor && !d->summarised && d->failures.isEmpty())
                faults << d->name + QStringLiteral(": no report of its saves");
        }
        if (m_timedOut)
            faults.prepend(QStringLiteral("stopped after %1 s").arg(m_timeout));
        check(QStringLiteral("desks"),
              {faults.isEmpty(),
               faults.isEmpty() ? QStringLiteral("%1 order desks and %2 editors did their work "
                                                 "without a message")
                                      .arg(m_processes)
                                      .arg(m_editors)
                                : faults.mid(0, 5).join(QStringLiteral("; "))});
    }
    // Every order desk must have reported all of its orders: with 8 desks and 125 orders, 1000.
    const int expected = m_processes * m_orders;
    check(QStringLiteral("order numbers"), checkNumbers(*m_db, m_reported, expected, m_maxIdBefore,
                                                        m_numberBase, m_byYear, m_fresh));
    check(QStringLiteral("lines and materials"),
          checkLinesAndMaterials(*m_db, m_reported, m_maxIdBefore));
    check(QStringLiteral("alike lines and totals"), checkAlikeAndTotals(*m_db, m_maxIdBefore));
    QList<qint64> orders, goods;
    for (const PickedRow &r : m_sharedOrders)
        orders << r.id;
    for (const PickedRow &r : m_sharedGoods)
        goods << r.id;
    if (m_editors > 0)
        check(QStringLiteral("no lost update"),
              checkNoLostUpdate(m_countersBefore, editCounters(*m_db, orders, goods), m_saves));
    // Passes only when no new row appeared and the count is unchanged, so a row from before that
    // disappeared also shows up as a difference in the counts.
    const QStringList locks = lockRows(*m_db);
    QStringList left;
    for (const QString &l : locks)
        if (!m_locksBefore.contains(l))
            left << l;
    check(QStringLiteral("record locks given back"),
          {left.isEmpty() && locks.size() == m_locksBefore.size(),
           left.isEmpty()
               ? QStringLiteral("no lock row left in tBlockingSprDoc (%1 before the run, "
                                "%2 after)")
                     .arg(m_locksBefore.size())
                     .arg(locks.size())
               : QStringLiteral("%1 lock rows left: %2")
                     .arg(left.size())
                     .arg(left.mid(0, 5).join(QStringLiteral(", ")))});
}

void Driver::crashCheck()
{
    // An order of many lines, all of one product, as typed with the calculation switched off
    // and then recalculated whole.
    QList<LineInput> lines;
    for (int i = 0; i < m_crashLines; ++i)
        lines << LineInput{m_products.first().id, 600.0 + 50 * i, 1000.0 + 35 * i, 1.0 + i % 3};
    // Entered with the calculation switched off while typing, so the whole order is calculated
    // only by the command in the desk.
    const qint64 order = enterNewOrder(*m_services, m_prompter, m_kontras.first(), lines, false).id;
    const OrderState before = orderState(*m_db, order);
    note(QStringLiteral("order %1 of %2 lines made for the crash check")
             .arg(order)
             .arg(lines.size()));

    // A price of a material of every line goes up, as the price dialog sets it for today.
    const qint64 material = materialOfEveryLine(*m_db, order);
    const qint64 priceType = m_services->GetDefaultElement(kDeskUser, 6).ID;
    if (material < 1 || priceType < 1)
        throw DeskFailure(
            QStringLiteral("no material priced in every line of order %1").arg(order));
    const double oldPrice = m_services->GetPrice(material, priceType, QDateTime::currentDateTime());
    // Raises the price by a quarter plus one, e.g. 100 becomes 126, so every line priced with this
    // material must change on recalculation.
    const double newPrice = RoundTo(oldPrice * 1.25 + 1, -2);
    {
        PriceList prices(*m_services, m_prompter);
        prices.setGoods(material);
        // Steps through the dialog's price types until the one the desk user's orders use is
        // selected; typeId() is checked again below in case no index matched.
        for (int i = 0; i < prices.typeNames().size() && prices.typeId() != priceType; ++i)
            prices.setTypeIndex(i);
        prices.priceText = NumberFormat::formatNumber(newPrice);
        prices.date = QDate::currentDate();
        if (prices.typeId() != priceType || !prices.setPrice())
            throw DeskFailure(
                QStringLiteral("the new price of goods %1 was not set").arg(material));
    }
    m_prompter.expectSilence(QStringLiteral("setting a price"));

    // What a fresh recalculation gives, worked out through the order window's command and
    // rolled back.
    OrderState fresh;
    {
        // The trial recalculation runs inside a transaction that is not committed; rolledBack
        // below confirms the order is back as it was.
        Transaction tx(*m_db);
        OrderEditor doc(*m_services, m_prompter, deskSettings());
        doc.load(order);
        if (!doc.editable())
            throw DeskFailure(QStringLiteral("order %1 opens read-only").arg(order));
        doc.recalcAll();
        fresh = orderState(*m_db, order);
        doc.releaseLocks();
    }
    m_prompter.expectSilence(QStringLiteral("the fresh recalculation"));
    int changed = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (fresh.value(it.key()) != it.value())
            ++changed;
    const bool rolledBack = orderState(*m_db, order) == before;
    // The set-up only counts when every line changes and the trial left nothing behind; otherwise
    // the later checks could not tell an old line from a recalculated one.
    check(QStringLiteral("crash check set-up"),
          {changed == before.size() && fresh.keys() == before.keys() && rolledBack,
           QStringLiteral("price of goods %1 raised from %2 to %3: a fresh recalculation changes "
                          "%4 of %5 lines%6")
               .arg(material)
               .arg(oldPrice)
               .arg(newPrice)
               .arg(changed)
               .arg(before.size())
               .arg(rolledBack ? QString() : QStringLiteral("; the trial was not rolled back"))});

    // The recalculating desk is killed after it reported a few lines.
    QProcess desk;
    desk.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("recalc"), QStringLiteral("--db"), m_target,
                QStringLiteral("--order"), QString::number(order), QStringLiteral("--pause-ms"),
                QString::number(m_pauseMs)});
    QStringList said;
    QByteArray pending;
    int reported = 0;
    bool ended = false;
    QElapsedTimer waited;
    waited.start();
    // Waits at most a minute for m_killAfter "line" reports. Any other line ("done", "read-only"
    // or a failure) or the process stopping means the desk ended before it could be caught.
    while (reported < m_killAfter && !ended && waited.elapsed() < 60000) {
        if (!desk.waitForReadyRead(1000) && desk.state() == QProcess::NotRunning)
            ended = true;
        pending += desk.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            said << line;
            if (line.startsWith(QLatin1String("line ")))
                ++reported;
            else
                ended = true; // "done", "read-only" or a failure: it was not caught in the middle
        }
    }
    desk.kill();
    desk.waitForFinished(10000);
    // SIGKILL gives a CrashExit; a desk that exited by itself before the kill would not count as
    // caught.
    const bool caught
        = reported >= m_killAfter && !ended && desk.exitStatus() == QProcess::CrashExit;
    check(QStringLiteral("desk killed while recalculating"),
          {caught, caught ? QStringLiteral("SIGKILL after %1 of %2 lines reported")
                                .arg(reported)
                                .arg(lines.size())
                          : QStringLiteral("not caught in the middle: %1 %2")
                                .arg(said.join(QStringLiteral(" / ")),
                                     QString::fromUtf8(desk.readAllStandardError()).trimmed())});

    const OrderState after = orderState(*m_db, order);
    int asBefore = 0, asFresh = 0;
    QStringList mixed;
    // Each line must equal either its state before or its freshly recalculated state; since the
    // set-up showed the two differ on every line, a line matching neither is half-written.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() == before.value(it.key()))
            ++asBefore;
        else if (it.value() == fresh.value(it.key()))
            ++asFresh;
        else
            mixed << QString::number(it.key());
    }
    const bool whole = after.keys() == before.keys() && mixed.isEmpty();
    check(
        QStringLiteral("no half-recalculated line"),
        {whole, QStringLiteral("%1 lines as before, %2 as recalculated, %3 neither%4")
                    .arg(asBefore)
                    .arg(asFresh)
                    .arg(mixed.size() + (after.keys() == before.keys() ? 0 : 1))
                    .arg(mixed.isEmpty() ? QString()
                                         : QStringLiteral(" (lines %1)")
                                               .arg(mixed.mid(0, 5).join(QStringLiteral(", "))))});

    // "Пересчитать все" is one command: another desk sees the order before it or after it.
    const bool allOrNothing = whole && (asBefore == after.size() || asFresh == after.size());
    check(QStringLiteral("recalculation all or nothing"),
          {allOrNothing, allOrNothing
                             ? QStringLiteral("the order is wholly %1")
                                   .arg(asBefore == after.size() ? QStringLiteral("as before")
                                                                 : QStringLiteral("recalculated"))
                             : QStringLiteral("%1 lines as before beside %2 recalculated")
                                   .arg(asBefore)
                                   .arg(asFresh)});

    const std::optional<QString> opened = openInNewDesk(order);
    check(QStringLiteral("killed desk's order opens editable"),
          {!opened,
           opened ? *opened : QStringLiteral("order %1 opens editable in a new desk").arg(order)});
}

std::optional<QString> Driver::openInNewDesk(qint64 order)
{
    // The server notices the killed desk's session end a moment after the kill.
    QString last;
    QElapsedTimer waited;
    waited.start();
    // Each try starts a new open desk with 30 s to answer; tries go on every 250 ms for about 10
    // s, to give the server time to end the killed desk's session and let go of its lock.
    do {
        QProcess desk;
        desk.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("open"), QStringLiteral("--db"), m_target,
                    QStringLiteral("--order"), QString::number(order)});
        if (!desk.waitForFinished(30000))
            desk.kill();
        last = QString::fromUtf8(desk.readAllStandardOutput()).trimmed();
        // Only "editable" with exit code DeskOk counts; "read-only" or a failed desk means the
        // killed desk's lock is still held or the desk failed.
        if (last == QLatin1String("editable") && desk.exitCode() == DeskOk)
            return std::nullopt;
        QThread::msleep(250);
    } while (waited.elapsed() < 10000);
    return QStringLiteral("order %1 still opens %2 in a new desk %3 s after the kill")
        .arg(order)
        .arg(last.isEmpty() ? QStringLiteral("with no answer") : last)
        .arg(waited.elapsed() / 1000);
}

void Driver::figures()
{
    QList<qint64> saves, wholes;
    for (const ReportedOrder &o : m_reported) {
        saves << o.saveMicros;
        wholes << o.totalMicros;
    }
    const Percentiles save = percentiles(saves);
    const Percentiles whole = percentiles(wholes);
    std::printf("Figures:\n");
    std::printf("  wall time                 %.1f s (concurrent phase %.1f s)\n",
                double(m_wall.elapsed()) / 1000.0, double(m_phaseMs) / 1000.0);
    // The rate over the concurrent phase only, with zero when that phase took no measurable time.
    std::printf("  new orders per second     %.1f (%lld orders by %d desks)\n",
                m_phaseMs > 0 ? double(m_reported.size()) * 1000.0 / double(m_phaseMs) : 0.0,
                static_cast<long long>(m_reported.size()), m_processes);
    std::printf("  save of a new order       median %.1f ms, 95th percentile %.1f ms\n",
                save.median, save.p95);
    std::printf("  whole order at a desk     median %.1f ms, 95th percentile %.1f ms\n",
                whole.median, whole.p95);
    for (const auto &d : m_desks)
        if (d->editor)
            std::printf("  %-25s %lld saves, %lld retries, %d rounds\n", qPrintable(d->name),
                        static_cast<long long>(d->saves), static_cast<long long>(d->retries),
                        d->rounds);
    std::fflush(stdout);
}

} // namespace

int runDriver(const QStringList &args)
{
    // A new Driver per call, so no state is kept between runs.
    return Driver().run(args);
}

} // namespace vorlan::load
