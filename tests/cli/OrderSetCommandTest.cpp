// vorlan order set, and the rules of the order window refused on the command line: the header
// saved as the window saves it, its questions answered or the command refused, the stored total
// and the sale document following the lines.
#include "CliDemoTest.h"
#include "CliRun.h"

#include "platform/Money.h"

#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

namespace vorlan::test {
namespace {

// Helpers that read the order header and compute the totals the stored rows imply, so each test
// can check a command against the rows it left.
class OrderSetCommandTest : public CliDemoTest
{
protected:
    // The column name is spliced into the SQL text, so it must be a plain column of
    // t_PIn1GzDocZakaz; the caller converts the QVariant.
    QVariant order(qint64 id, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzDocZakaz WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(id));
    }
    // The total the stored lines give with the stored discount, in kopecks.
    qint64 linesTotal(qint64 id)
    {
        const double lines
            = scalar(
                  QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTpro WHERE id_doc=%1;").arg(id))
                  .toDouble();
        const double installation
            = scalar(QStringLiteral("SELECT SUM(kolvo*cena_ustanov) FROM t_PIn1GzZakTpro WHERE "
                                    "id_doc=%1;")
                         .arg(id))
                  .toDouble();
        const double discount = order(id, "skidka").toDouble();
        const bool outside = order(id, "ModeCalcSkd").toInt() == 1;
        const double base = outside ? lines : lines + installation;
        // The discount percentage applies to the lines alone when ModeCalcSkd is 1, otherwise to
        // lines plus installation, and the rounded discount is taken off the full amount. With
        // lines of 1000, installation of 200 and a 3 % discount, the base of 1200 gives 36 and a
        // total of 1164. With ModeCalcSkd 1 the base is 1000, giving 30 and a total of 1170.
        return toKopecks(lines + installation - RoundTo(base * discount / 100, 0));
    }
    // The sale document is found through the order's id_DocReal, and its summadoc goes to kopecks
    // like linesTotal, so the two compare exactly.
    qint64 saleTotal(qint64 id)
    {
        return toKopecks(scalar(QStringLiteral("SELECT R.summadoc FROM tDocRaschod R, "
                                               "t_PIn1GzDocZakaz T WHERE R.ID=T.id_DocReal AND "
                                               "T.ID=%1;")
                                    .arg(id))
                             .toDouble());
    }
};

TEST_P(OrderSetCommandTest, SavesTheHeaderAsTheWindowDoesAndAsksWhatTheWindowAsks)
{
    // The state work is expected to be stored as fl_state 1, and the save message names the
    // order's current number.
    const CliRun saved = cli(
        {"order", "set", "3", "--comment", "после обеда", "--mark", "VIP", "--state", "work"});
    ASSERT_EQ(saved.code, 0) << saved.err;
    const QString number = order(3, "numdoc").toString();
    EXPECT_EQ(saved.out, QStringLiteral("Заказ № %1 сохранен\n").arg(number).toStdString());
    EXPECT_EQ(order(3, "koment").toString(), QStringLiteral("после обеда"));
    EXPECT_EQ(order(3, "pometka").toString(), QStringLiteral("VIP"));
    EXPECT_EQ(order(3, "fl_state").toInt(), 1);

    // A number another order has: asked, and refused without an answer or with --no.
    const QString taken = order(2, "numdoc").toString();
    // The number of order 2 is reused. With no answer option and with --no alike, the command
    // fails with code 1 and keeps the old number.
    for (const QStringList &answer : {QStringList{}, QStringList{"--no"}}) {
        const CliRun r = cli(QStringList{"order", "set", "3", "--number", taken} + answer);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(order(3, "numdoc").toString(), number);
    }
    EXPECT_TRUE(contains(cli({"order", "set", "3", "--number", taken}).err,
                         QStringLiteral("нужен ответ на вопрос «Номер %1 уже есть").arg(taken)));
    // --yes answers the duplicate-number question, and the number is stored even though order 2
    // also has it.
    const CliRun yes = cli({"order", "set", "3", "--number", taken, "--yes"});
    EXPECT_EQ(yes.code, 0) << yes.err;
    EXPECT_EQ(order(3, "numdoc").toString(), taken);

    // A discount outside 0–100 %: refused, nothing written.
    const CliRun discount = cli({"order", "set", "3", "--discount", "150"});
    EXPECT_EQ(discount.code, 1);
    EXPECT_TRUE(contains(discount.err, QStringLiteral("Скидка должна быть от 0 до 100 %")));
    EXPECT_EQ(order(3, "koment").toString(), QStringLiteral("после обеда"));

    // A non-numeric payment, and --paid together with --unpaid, are usage errors with code 2; an
    // order that does not exist fails with code 1.
    EXPECT_EQ(cli({"order", "set", "3", "--paid", "x"}).code, 2);
    EXPECT_EQ(cli({"order", "set", "3", "--paid", "10", "--unpaid"}).code, 2);
    EXPECT_EQ(cli({"order", "set", "999", "--comment", "x"}).code, 1);
}

TEST_P(OrderSetCommandTest, TheSaleDocumentFollowsTheSavedHeaderOnlyWhenTheUserSaysSo)
{
    // A sale document is made first, so that changing the discount has a linked document to ask
    // about.
    ASSERT_EQ(cli({"order", "sale", "3"}).code, 0);
    const qint64 before = saleTotal(3);
    // A new discount: the save asks to refresh the document.
    const CliRun unanswered = cli({"order", "set", "3", "--discount", "3"});
    // Without --yes the question goes unanswered: code 1, the question named on standard error,
    // and the sale total unchanged.
    EXPECT_EQ(unanswered.code, 1);
    EXPECT_TRUE(contains(unanswered.err, QStringLiteral("Обновить связанный документ?")));
    EXPECT_EQ(saleTotal(3), before) << "nothing written";

    const CliRun yes = cli({"order", "set", "3", "--discount", "3", "--yes"});
    ASSERT_EQ(yes.code, 0) << yes.err;
    // After --yes, both the order's stored total and the sale document match the total the lines
    // give with the new discount.
    EXPECT_EQ(toKopecks(order(3, "summadoc").toDouble()), linesTotal(3));
    EXPECT_EQ(saleTotal(3), linesTotal(3)) << "the document balances to the saved order";
}

TEST_P(OrderSetCommandTest, ARecalculationStoresTheTotalAndReportsTheOutdatedSaleDocument)
{
    ASSERT_EQ(cli({"order", "sale", "3"}).code, 0);
    const qint64 saleBefore = saleTotal(3);
    // Prices rise; the order's stored total is made stale on purpose.
    Query q = m_db->query(QStringLiteral("UPDATE tCena SET Cena=Cena*2;"));
    q.exec();
    q.finish();
    const CliRun r = cli({"order", "recalc", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(toKopecks(order(3, "summadoc").toDouble()), linesTotal(3));
    EXPECT_NE(linesTotal(3), saleBefore);
    // The recalculation stores the new total on the order but leaves the sale document as it was,
    // with a warning on standard error that it is outdated.
    EXPECT_TRUE(contains(r.err, QStringLiteral("документ расхода заказа 3 устарел")));
    EXPECT_EQ(saleTotal(3), saleBefore) << "left as it was, and said so";

    // --refresh-sale brings the sale document to the stored total and prints its movement heading
    // on standard output.
    const CliRun refresh = cli({"order", "recalc", "3", "--refresh-sale"});
    ASSERT_EQ(refresh.code, 0) << refresh.err;
    EXPECT_EQ(saleTotal(3), linesTotal(3));
    EXPECT_TRUE(contains(refresh.out, QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация №")));
}

TEST_P(OrderSetCommandTest, NoSaleDocumentAndNoPrintingWhileTheCalculationIsOff)
{
    Query q = m_db->query(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET auto_calc=1 WHERE ID=3;"));
    q.exec();
    q.finish();
    const QString reason = QStringLiteral("расчет материалов и цены в заказе отключен");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
    const QList<QStringList> commands{
        {"order", "sale", "3"},
        {"report", "order", "3", "--pdf", pdf},
        {"report", "order", "3", "--materials", "--pdf", pdf},
        {"report", "tickets", "3", "--pdf", pdf},
    };
    // Each of the sale command and the three report commands fails with code 1 and the reason. No
    // PDF may be written, and the order gets no sale document.
    for (const QStringList &command : commands) {
        const CliRun r = cli(command);
        EXPECT_EQ(r.code, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(contains(r.err, reason)) << r.err;
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(order(3, "id_DocReal").toLongLong(), 0);
}

// A lock row that a command of this machine left when it died is freed by the next command,
// which says so; a lock of another machine is named with its holder and the way to free it.
TEST_P(OrderSetCommandTest, ALockLeftByADeadCommandIsFreedAndAnotherMachinesIsExplained)
{
    // A short-lived process is started and waited for, so deadPid is the ID of a process that has
    // already ended on this machine.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // Clears both lock tables, then writes one lock row for order 3 and a holder row keyed the
    // same way, naming the given host and process.
    const auto holdOrder = [&](const QString &host, qint64 pid) {
        m_db->query(QStringLiteral("DELETE FROM tBlockingSprDoc;")).exec();
        m_db->query(QStringLiteral("DELETE FROM t_PIn1GzLockHolder;")).exec();
        m_db->query(QStringLiteral("INSERT INTO tBlockingSprDoc (kodTypeElementa, kodTypeSprDoc, "
                                   "id_sprdoc) VALUES (0, 50, 3);"))
            .exec();
        m_db->query(QStringLiteral("INSERT INTO t_PIn1GzLockHolder (kodTypeElementa, "
                                   "kodTypeSprDoc, id_sprdoc, host_name, process_id, "
                                   "process_start, login_name) VALUES (0, 50, 3, :pHost, :pPid, "
                                   "'x:1', 'olga');"))
            .bindText(QStringLiteral(":pHost"), host)
            .bindInt(QStringLiteral(":pPid"), pid)
            .exec();
    };

    // This machine's host name with an ended process: the next command frees the lock and, outside
    // PostgreSQL, reports it with the process number.
    holdOrder(QSysInfo::machineHostName(), deadPid);
    const CliRun freed = cli({"order", "set", "3", "--comment", "после сбоя"});
    if (m_database->isPostgres()) {
        // The row stands on no session of the server: free as before.
        EXPECT_EQ(freed.code, 0) << freed.err;
    } else {
        ASSERT_EQ(freed.code, 0) << freed.err;
        EXPECT_TRUE(contains(freed.err,
                             QStringLiteral("vorlan: Снята блокировка заказа (ID 3), оставленная "
                                            "программой, которая уже не работает (процесс %1 на "
                                            "этом компьютере, пользователь olga, с ")
                                 .arg(deadPid)))
            << freed.err;
    }
    EXPECT_EQ(order(3, "koment").toString(), QStringLiteral("после сбоя"));
    // The command's own lock is released as well when it finishes.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")).toInt(), 0)
        << "given back when the command ended";

    if (m_database->isPostgres())
        return; // there the server, not the holder row, tells a live desk from a gone one
    // With another host's name the process cannot be checked from here. The command refuses, names
    // the holder's computer and how the lock is freed, and writes nothing.
    holdOrder(QStringLiteral("desk-2"), deadPid);
    const CliRun refused = cli({"order", "set", "3", "--comment", "поверх"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(
        contains(refused.err, QStringLiteral("он открыт в другом окне (на компьютере desk-2, "
                                             "пользователь olga, с ")))
        << refused.err;
    EXPECT_TRUE(contains(refused.err, QStringLiteral("блокировку снимет монопольный запуск "
                                                     "программы)")))
        << refused.err;
    EXPECT_EQ(order(3, "koment").toString(), QStringLiteral("после сбоя"));
}

VORLAN_DB_TEST_SUITE(OrderSetCommandTest);

} // namespace
} // namespace vorlan::test
