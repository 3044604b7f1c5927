/*
 * Runs one writing command of the program against fresh databases, kills it after a random delay
 * and checks what it leaves behind. measure must be called before run: it runs the command whole
 * twice, keeps the quicker time, the snapshot and the rule faults of a whole run. run then uses
 * those as the reference for each kill round. Each round takes a database from newDatabase, reads
 * its State before and after the killed run, and applies up to five checks: integrity, rules, all
 * or nothing, a second run, and a live edit of the order. The constructor points VORLAN_HOME at a
 * temporary directory, and the destructor puts the old value back.
 */
#include "FaultRunner.h"

#include "Consistency.h"
#include "ProgramRun.h"
#include "CliSession.h"
#include "OrderCommand.h"

#include "demo/DemoDatabase.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <random>

namespace vorlan::faults {

namespace {

// How long waitForSessionEnd polls; after that the run's error text gets a note instead of failing
// outright.
constexpr int kSessionEndTimeoutMs = 30000;
constexpr qint64 kFirstUser = 1; // the user the program runs as without --user

const QString kLiveComment = QStringLiteral("Проверка после сбоя");

// An unset, non-numeric, zero or negative value gives the fallback, so VORLAN_FAULT_KILLS=0 still
// means 5 kills.
int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// What a database holds as the checks see it.
struct State
{
    Snapshot snapshot;
    QStringList integrity;
    QStringList faults;
    QStringList locks;
    // Set from isUnfinishedDemo, for a database that an init --demo left half-made.
    bool unfinishedDemo = false;
};

// Drops tListActionUsers, whose rows a command that is done again adds a second time.
Snapshot withoutLog(Snapshot s)
{
    s.tables.remove(QStringLiteral("tListActionUsers"));
    return s;
}

// Keeps the order of list and removes each entry found in known, including every repeat of it.
QStringList without(const QStringList &list, const QStringList &known)
{
    QStringList out;
    for (const QString &s : list)
        if (!known.contains(s))
            out << s;
    return out;
}

} // namespace

int faultKills()
{
    return envInt("VORLAN_FAULT_KILLS", 5);
}

// Computed once per process, so every test and the summary print the same seed; a value that does
// not parse (but "0" does) is replaced by a random one.
quint64 faultSeed()
{
    static const quint64 seed = [] {
        bool ok = false;
        const quint64 given = qEnvironmentVariable("VORLAN_FAULT_SEED").toULongLong(&ok);
        return ok ? given : QRandomGenerator::system()->generate64();
    }();
    return seed;
}

struct FaultRunner::Impl
{
    std::string engine;
    FaultCommand command;
    quint64 seed = 0;
    QTemporaryDir home; // VORLAN_HOME of the program and of the checks: AplConf.ini
    // Null when VORLAN_HOME was unset, which the destructor tells apart from a value that was set
    // but empty.
    QByteArray oldHome;
    // Copied when Impl is built, before the constructor sets VORLAN_HOME, which is why the
    // constructor also inserts that variable here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    qint64 micros = 0;
    // The snapshot a whole run leaves; fullFaults holds the rule faults of both whole runs.
    Snapshot full;
    QStringList fullFaults;

    bool postgres() const { return engine == "postgresql"; }
    QString what() const
    {
        return QString::fromStdString(engine) + QLatin1Char(' ') + command.name;
    }

    // A database of a round and the command's arguments with its records looked up.
    struct RoundDb
    {
        std::unique_ptr<test::TestDatabase> db;
        QStringList args;
        qint64 liveOrder = 0;
    };
    // SQLite only: prepared on the first round and copied for each later one.
    std::optional<RoundDb> sqliteTemplate;
    std::unique_ptr<Connection> server; // PostgreSQL: the server's sessions are asked on it

    // Runs the program on the database. On PostgreSQL its session carries a name of its own and
    // the run ends when the server has ended that session: a killed client's session lives on
    // until the server notices the connection is gone, its transaction maybe still committing,
    // and even a client that ended holds its locks for a moment after.
    Exit runOn(const test::TestDatabase &db, const QStringList &args, qint64 killAfter = -1)
    {
        if (!postgres())
            return runProgram(env, db.target(), args, killAfter);
        // A name unique to this run ("fault_" plus 16 hex characters), so pg_stat_activity can
        // tell its session from any other.
        const QString session
            = QStringLiteral("fault_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        QUrl url(db.target());
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("application_name"), session);
        url.setQuery(query);
        Exit e = runProgram(env, url.toString(), args, killAfter);
        if (!waitForSessionEnd(session))
            e.err += QStringLiteral(" [its session still runs %1 s after]")
                         .arg(kSessionEndTimeoutMs / 1000);
        return e;
    }

    // Asked on a connection to the server's own database: one to the round's schema would wait
    // behind the exclusive use a killed `init` may still hold.
    bool waitForSessionEnd(const QString &session)
    {
        // Opened on the first wait and kept for every later round.
        if (!server)
            server = Connection::open({qEnvironmentVariable("VORLAN_TEST_PG"), ShareMode::Shared});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kSessionEndTimeoutMs) {
            Query q = server->query(QStringLiteral(
                "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name=:pName;"));
            q.bindText(QStringLiteral(":pName"), session);
            q.exec();
            const qint64 left = q.next() ? q.toInt(0) : 0;
            q.finish();
            if (left == 0)
                return true;
            // Polls every 5 ms until no session has the name, or until the timeout.
            QThread::msleep(5);
        }
        return false;
    }

    QStringList resolved(const test::TestDatabase &db, const QStringList &args)
    {
        auto c = db.open(ShareMode::Shared);
        return resolveArguments(*c, args);
    }

    // The order matters: init, then the set-up commands (each resolved on the database the earlier
    // ones made), then prepareSql in one transaction, and last the command's own arguments, so a
    // reference such as {sale:3} sees records the set-up created. A Start::Nothing command keeps
    // its arguments unresolved, since there is no database to look them up in.
    bool prepare(RoundDb &round, QString *why)
    {
        const test::TestDatabase &db = *round.db;
        QList<QStringList> runs;
        if (command.start == Start::Demo)
            runs << QStringList{QStringLiteral("init"), QStringLiteral("--demo")};
        else if (command.start == Start::Host)
            runs << QStringList{QStringLiteral("init")};
        // One index covers both lists: first the init runs, then command.prepare.
        for (int i = 0; i < runs.size() + command.prepare.size(); ++i) {
            const QStringList args
                = i < runs.size() ? runs.at(i) : resolved(db, command.prepare.at(i - runs.size()));
            const Exit e = runOn(db, args);
            if (!e.ok()) {
                *why = QStringLiteral("set-up '%1': %2").arg(args.join(QLatin1Char(' ')), e.text());
                return false;
            }
        }
        if (!command.prepareSql.isEmpty()) {
            auto c = db.open(ShareMode::Shared);
            Transaction tx(*c);
            for (const QString &sql : command.prepareSql)
                c->execute(sql);
            tx.commit();
        }
        if (command.start == Start::Nothing) {
            round.args = command.args;
            return true;
        }
        round.args = resolved(db, command.args);
        // Turns the order's number into this database's ID once, so the live check needs no lookup
        // after the kill.
        if (command.liveOrder > 0) {
            auto c = db.open(ShareMode::Shared);
            round.liveOrder = orderOfNumber(*c, command.liveOrder);
        }
        return true;
    }

    // A database of a round: a copy of the command's prepared SQLite file, or a new PostgreSQL
    // schema prepared anew.
    std::optional<RoundDb> newDatabase(QString *why)
    {
        // On PostgreSQL every round prepares a new schema by running the program. On SQLite only
        // the first call does; the others copy its file, so a round costs a file copy instead of
        // several program runs.
        RoundDb round;
        round.db = std::make_unique<test::TestDatabase>(engine);
        if (postgres()) {
            if (!prepare(round, why))
                return std::nullopt;
            return round;
        }
        if (!sqliteTemplate) {
            RoundDb t;
            t.db = std::make_unique<test::TestDatabase>(engine);
            if (!prepare(t, why))
                return std::nullopt;
            sqliteTemplate = std::move(t);
        }
        // The -wal file is copied when there is one, since committed pages can still sit in it
        // rather than in the main file.
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            const QString from = sqliteTemplate->db->target() + suffix;
            if (QFileInfo::exists(from) && !QFile::copy(from, round.db->target() + suffix)) {
                *why = QStringLiteral("could not copy %1").arg(from);
                return std::nullopt;
            }
        }
        round.args = sqliteTemplate->args;
        round.liveOrder = sqliteTemplate->liveOrder;
        return round;
    }

    State read(const test::TestDatabase &db)
    {
        State s;
        // A SQLite file that the command never created, such as an init killed early, reads as an
        // empty State: no rows, faults or locks.
        if (!postgres() && !QFileInfo::exists(db.target()))
            return s;
        auto c = db.open(ShareMode::Shared);
        s.integrity = integrityFaults(*c);
        s.snapshot = snapshot(*c);
        // The rules are checked with the settings of the user the program runs as without --user.
        s.faults = ruleFaults(
            *c, cli::orderSettings(
                    cli::Session::fromOptions(std::nullopt, std::nullopt, kFirstUser), kFirstUser));
        s.locks = lockRows(*c);
        s.unfinishedDemo = isUnfinishedDemo(*c);
        return s;
    }

    bool orderExists(const test::TestDatabase &db, qint64 id)
    {
        auto c = db.open(ShareMode::Shared);
        Query q = c->query(QStringLiteral("SELECT ID FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), id);
        q.exec();
        const bool found = q.next();
        q.finish();
        return found;
    }
};

FaultRunner::FaultRunner(std::string engine, FaultCommand command, quint64 seed)
    : m(std::make_unique<Impl>())
{
    m->engine = std::move(engine);
    m->command = std::move(command);
    m->seed = seed;
    m->oldHome = qgetenv("VORLAN_HOME");
    qputenv("VORLAN_HOME", m->home.path().toUtf8());
    m->env.insert(QStringLiteral("VORLAN_HOME"), m->home.path());
}

FaultRunner::~FaultRunner()
{
    if (m->oldHome.isNull())
        qunsetenv("VORLAN_HOME");
    else
        qputenv("VORLAN_HOME", m->oldHome);
}

qint64 FaultRunner::runMicros() const
{
    return m->micros;
}

// Makes two rounds, each on a fresh database. Both runs must succeed, pass the integrity check,
// leave the lock rows as they were and end in equal snapshots; otherwise it returns false and
// fills why, and a DbError is turned into the same result.
bool FaultRunner::measure(QString *why)
{
    try {
        QList<State> runs;
        m->micros = 0;
        for (int i = 0; i < 2; ++i) {
            auto round = m->newDatabase(why);
            if (!round)
                return false;
            const State before = m->read(*round->db);
            const Exit e = m->runOn(*round->db, round->args);
            if (!e.ok()) {
                *why = QStringLiteral("a whole run of '%1': %2")
                           .arg(round->args.join(QLatin1Char(' ')), e.text());
                return false;
            }
            // The quicker run: the first one may pay for a cold start.
            m->micros = m->micros == 0 ? e.micros : std::min(m->micros, e.micros);
            const State after = m->read(*round->db);
            if (!after.integrity.isEmpty()) {
                *why = QStringLiteral("a whole run fails the integrity check: %1")
                           .arg(after.integrity.join(QStringLiteral("; ")));
                return false;
            }
            if (after.locks != before.locks) {
                *why = QStringLiteral("a whole run leaves lock rows: %1 (before: %2)")
                           .arg(after.locks.join(QLatin1Char(' ')),
                                before.locks.join(QLatin1Char(' ')));
                return false;
            }
            runs << after;
        }
        if (!(runs.at(0).snapshot == runs.at(1).snapshot)) {
            *why = QStringLiteral("two whole runs leave different databases: %1")
                       .arg(differences(runs.at(0).snapshot, runs.at(1).snapshot)
                                .join(QStringLiteral("; ")));
            return false;
        }
        m->full = runs.at(0).snapshot;
        // The faults of both whole runs are joined, so a rule that a complete run itself breaks is
        // never blamed on a kill.
        m->fullFaults = runs.at(0).faults + runs.at(1).faults;
        return true;
    } catch (const DbError &e) {
        *why = QStringLiteral("database error: ") + e.message();
        return false;
    }
}

FaultCounts FaultRunner::run(int kills)
{
    FaultCounts counts;
    const FaultCommand &cmd = m->command;
    // Each command's moments of its own, the same on every machine for a seed.
    quint64 mixed = m->seed;
    for (const char c : m->what().toUtf8())
        mixed = (mixed ^ quint8(c)) * 1099511628211ULL;
    std::mt19937_64 rng(mixed);
    // VORLAN_FAULT_RUN_US replays a failure with the run time it was measured at.
    const qint64 runTime = envInt("VORLAN_FAULT_RUN_US", int(m->micros));
    // Both ends are included: a delay can be 0 or the whole measured run.
    std::uniform_int_distribution<qint64> moment(0, runTime);

    for (int round = 1; round <= kills; ++round) {
        const qint64 delay = moment(rng);
        QStringList faults;
        int passed = 0;
        bool killed = false;
        // Starts as the unresolved arguments, so a fault raised before the round's database exists
        // still names the command.
        QStringList args = cmd.args;
        // %5 appears twice, as run time and in the replay line. The replay sets VORLAN_FAULT_KILLS
        // to this round; the delays are drawn in order from the same generator, so rounds 1 to
        // this one repeat with the same delays.
        auto fail = [&](const QString &what) {
            faults << QStringLiteral("'%1' on %2, round %3, kill after %4 of %5 µs (%6): %7\n"
                                     "  replay: VORLAN_FAULT_SEED=%8 VORLAN_FAULT_RUN_US=%5 "
                                     "VORLAN_FAULT_KILLS=%3 --gtest_filter=*/%2_%9")
                          .arg(args.join(QLatin1Char(' ')), QString::fromStdString(m->engine))
                          .arg(round)
                          .arg(delay)
                          .arg(runTime)
                          .arg(killed ? QStringLiteral("killed") : QStringLiteral("ended first"),
                               what)
                          .arg(m->seed)
                          .arg(cmd.name);
        };
        ++counts.rounds;
        try {
            QString why;
            auto r = m->newDatabase(&why);
            // A set-up that fails counts as a round with a fault, neither killed nor ended first.
            if (!r) {
                fail(why);
                counts.faults << faults;
                continue;
            }
            const test::TestDatabase &db = *r->db;
            args = r->args;
            const State before = m->read(db);
            const Exit e = m->runOn(db, args, delay);
            killed = e.killed;
            if (killed)
                ++counts.killed;
            else
                ++counts.finishedFirst;
            // A run that ended before its kill moment must also have succeeded.
            if (!killed && !e.ok())
                fail(QStringLiteral("the run ended on its own but failed: ") + e.text());
            const State after = m->read(db);
            // Lock rows present after the run but not before, shown in later fault texts.
            const QStringList leftLocks = without(after.locks, before.locks);
            const QString leftText
                = leftLocks.isEmpty() ? QStringLiteral("none") : leftLocks.join(QLatin1Char(' '));

            // The engine's own check.
            if (after.integrity.isEmpty())
                ++passed;
            else
                fail(QStringLiteral("integrity: ") + after.integrity.join(QStringLiteral("; ")));

            // No rule broken that held before the command and after a whole run of it.
            const QStringList broken = without(without(after.faults, before.faults), m->fullFaults);
            const bool none = after.snapshot == before.snapshot;
            const bool whole = after.snapshot == m->full;
            if (broken.isEmpty())
                ++passed;
            else
                fail(QStringLiteral("rules broken: ") + broken.join(QStringLiteral("; ")));

            // The whole effect or none of it; a demo stopped half-way recognised as one.
            if (after.unfinishedDemo && cmd.start == Start::Nothing)
                ++passed;
            else if (cmd.allOrNothing && (none || whole))
                ++passed;
            else if (cmd.allOrNothing)
                fail(QStringLiteral("part of the effect: ")
                     + differences(after.snapshot, m->full).join(QStringLiteral("; ")));

            // Run again, the command completes as a whole run does (on PostgreSQL the IDs a
            // rolled-back insert drew are gone, so there the rows are counted); a half-made demo
            // is refused.
            if (after.unfinishedDemo) {
                // The program has to refuse a half-made demo with exit code 1, not be killed or
                // succeed.
                const Exit again = m->runOn(db, args);
                if (!again.killed && again.code == 1)
                    ++passed;
                else
                    fail(QStringLiteral("a half-made demo database is not refused: ")
                         + again.text());
            } else if (!whole) {
                // Runs again only when the round is not already whole.
                const Exit again = m->runOn(db, args);
                const State done = m->read(db);
                // Where part of the effect was there, the command does it anew: new rows of new
                // IDs, a log entry again; there the rows are counted.
                const bool redone = !none;
                const Snapshot expected = redone ? withoutLog(m->full) : m->full;
                const Snapshot got = redone ? withoutLog(done.snapshot) : done.snapshot;
                const bool same
                    = m->postgres() || redone ? sameRowCounts(got, expected) : got == expected;
                if (again.ok() && same)
                    ++passed;
                else
                    fail(QStringLiteral("run again (lock rows left: %1): %2%3")
                             .arg(leftText, again.text(),
                                  again.ok() ? QStringLiteral("; leaves ")
                                                   + differences(done.snapshot, m->full)
                                                         .join(QStringLiteral("; "))
                                             : QString()));
            }

            // A live desk edits the command's order: no lock of the killed process stands in its
            // way.
            if (r->liveOrder > 0 && m->orderExists(db, r->liveOrder)) {
                const Exit live
                    = m->runOn(db, {QStringLiteral("order"), QStringLiteral("set"),
                                    QString::number(r->liveOrder), QStringLiteral("--comment"),
                                    kLiveComment, QStringLiteral("--yes")});
                if (live.ok())
                    ++passed;
                else
                    fail(QStringLiteral("a live desk cannot edit order %1 (lock rows left: %2): "
                                        "%3")
                             .arg(r->liveOrder)
                             .arg(leftText, live.text()));
            }
        } catch (const DbError &e) {
            fail(QStringLiteral("database error: ") + e.message());
        }
        counts.checks += passed;
        // A round is consistent only when none of its checks failed.
        if (faults.isEmpty())
            ++counts.consistent;
        counts.faults << faults;
    }
    return counts;
}

} // namespace vorlan::faults
