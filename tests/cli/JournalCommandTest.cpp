/*
 * Exercises the journal listing and the order commands on the demo database of each engine, with
 * four extra orders placed just inside and just outside one month. The fixture inserts those
 * orders directly through the desk's connection; each test then runs the command line in-process
 * through cli() and reads the result back with scalar() and count(). The checks cover CSV quoting,
 * the exact form of the JSON, stored times on clock-change days, a reader that closes the pipe, a
 * period taken from saved desk settings, the refusals of order delete, and which outputs follow
 * the locale.
 */
#include "CliDemoTest.h"

#include "support/WorkstationZone.h"

#include "context/ModuleContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace vorlan::test {
namespace {

// The demo database of one engine with a few orders of May 2020 beside the demo's own.
class JournalCommandTest : public CliDemoTest
{
protected:
    // The base SetUp skips when the engine is not available; returning at once then avoids a
    // database that was never opened.
    void SetUp() override
    {
        CliDemoTest::SetUp();
        if (IsSkipped())
            return;
        m_kontra = scalar(QStringLiteral("SELECT MIN(ID) FROM tKontra;")).toLongLong();
        // Orders 101 and 102 sit at the month's first and last second; 103 starts the next day and
        // 104 ends the day before. That lets the tests check the period bounds by day.
        m_first = order(101, QDateTime(QDate(2020, 5, 1), QTime(0, 0)), m_kontra, 1500.5,
                        QStringLiteral("срочно, \"до обеда\""));
        m_second = order(102, QDateTime(QDate(2020, 5, 31), QTime(23, 59, 59)), 0, 20, QString());
        order(103, QDateTime(QDate(2020, 6, 1), QTime(0, 0)), m_kontra, 30, QString());
        order(104, QDateTime(QDate(2020, 4, 30), QTime(23, 59, 59)), m_kontra, 40, QString());
    }

    // Inserts an order of kind 50, in state 1, by user 1, with no sale document, and returns the
    // new row's ID from execInsert.
    qint64 order(qint64 numdoc, const QDateTime &dt, qint64 kontra, double summa,
                 const QString &koment)
    {
        Query q = m_db->insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "koment, id_user_creater, id_user, fl_state, id_DocReal) VALUES "
            "(:pNum, :pDt, :pSum, 50, :pKA, :pKom, 1, 1, 1, 0);"));
        q.bindInt(QStringLiteral(":pNum"), numdoc)
            .bindDateTime(QStringLiteral(":pDt"), dt)
            .bindDouble(QStringLiteral(":pSum"), summa)
            .bindInt(QStringLiteral(":pKA"), kontra)
            .bindText(QStringLiteral(":pKom"), koment);
        return q.execInsert();
    }
    // True while the order's row is still in the table.
    bool exists(qint64 order)
    {
        return count(
                   QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(order))
               == 1;
    }

    qint64 m_kontra = 0, m_first = 0, m_second = 0;
};

TEST_P(JournalCommandTest, ListsThePeriodsOrdersAsCsvAndJson)
{
    const QString kontra
        = scalar(QStringLiteral("SELECT name FROM tKontra WHERE ID=%1;").arg(m_kontra)).toString();
    const QString user = scalar(QStringLiteral("SELECT name FROM tUser WHERE ID=1;")).toString();
    // The two bounds use the two date forms. Expected: a header line, then orders 101 and 102 in
    // date order, sums to two decimals, the comment quoted with its inner quotes doubled, and an
    // empty workshop.
    const CliRun csv = cli({"journal", "--from", "2020-05-01", "--to", "31.05.2020"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(QString::fromStdString(csv.out),
              QStringLiteral("id,kind,kindName,state,stateText,posted,number,date,time,sum,"
                             "counterparty,user,comment,workshop\n"
                             "%1,50,Заказ на производство,1,В работе,0,101,2020-05-01,00:00:00,"
                             "1500.50,%3,%4,\"срочно, \"\"до обеда\"\"\",\n"
                             "%2,50,Заказ на производство,1,В работе,0,102,2020-05-31,23:59:59,"
                             "20.00,???,%4,,\n")
                  .arg(m_first)
                  .arg(m_second)
                  .arg(kontra, user));

    const CliRun json
        = cli({"journal", "--from", "2020-05-01", "--to", "2020-05-31", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The JSON keeps the period bounds, numbers as numbers (the sum as 1500.5), and posted as a
    // boolean.
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(doc.value("from").toString(), QStringLiteral("2020-05-01"));
    EXPECT_EQ(doc.value("to").toString(), QStringLiteral("2020-05-31"));
    const QJsonArray orders = doc.value("orders").toArray();
    ASSERT_EQ(orders.size(), 2);
    const QJsonObject first = orders.at(0).toObject();
    EXPECT_EQ(first.value("id").toInteger(), m_first);
    EXPECT_EQ(first.value("number").toInteger(), 101);
    EXPECT_EQ(first.value("sum").toDouble(), 1500.5);
    EXPECT_EQ(first.value("posted").toBool(), false);
    EXPECT_EQ(first.value("counterparty").toString(), kontra);
    EXPECT_EQ(orders.at(1).toObject().value("time").toString(), QStringLiteral("23:59:59"));
}

// The rows are written as they are read; the JSON must still be the indented document Qt
// renders whole, with orders and without.
TEST_P(JournalCommandTest, JsonIsTheWholeIndentedDocumentWithOrdersOrNone)
{
    // Every kind of character a string escapes or passes through, and sums of every form.
    order(105, QDateTime(QDate(2020, 5, 15), QTime(12, 0)), m_kontra, 0.1,
          QString::fromUtf8("кв. 5\t\"угол\" \\ a/b\r\n\x01\x1f\x7f € 😀 ") + QChar(0xD800));
    // A negative sum with a fraction and a sum of 1e21 add further number forms to the output.
    order(106, QDateTime(QDate(2020, 5, 16), QTime(12, 0)), m_kontra, -1234567.25, QString());
    order(107, QDateTime(QDate(2020, 5, 17), QTime(12, 0)), m_kontra, 1e21, QString());
    // One period holds all of the test's orders and the other holds none; both outputs must parse
    // without error.
    for (const QStringList &period : {QStringList{"--from", "2020-04-30", "--to", "2020-06-01"},
                                      QStringList{"--from", "2021-01-01", "--to", "2021-01-31"}}) {
        const CliRun r = cli(QStringList{"journal", "--format", "json"} + period);
        ASSERT_EQ(r.code, 0) << r.err;
        const QByteArray out = QByteArray::fromStdString(r.out);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
        // The output must equal, byte for byte, Qt's own indented rendering of what was parsed, so
        // the rows streamed one by one form the document Qt would write whole.
        EXPECT_EQ(doc.toJson(QJsonDocument::Indented), out);
    }
}

// Dates and times are written as stored, whatever the workstation's zone: the hour its clocks
// skip (29.03.2020 in Berlin) and the hour they repeat (25.10.2020).
TEST_P(JournalCommandTest, TimesAreTheStoredOnesOnTheDaysTheClocksChange)
{
    const WorkstationZone zone("Europe/Berlin");
    // Inserted as literal text so no zone conversion happens on the way in; the listing must give
    // back the same hour.
    for (const char *stamp : {"2020-03-29 02:30:00", "2020-10-25 02:30:00"})
        m_db->execute(
            QStringLiteral("INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, "
                           "id_kontra, id_user_creater, id_user, fl_state, id_DocReal) VALUES "
                           "(200, '%1', 1, 50, 0, 1, 1, 0, 0);")
                .arg(QLatin1String(stamp)));
    const CliRun r = cli({"journal", "--from", "2020-03-29", "--to", "2020-10-25"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The match starts at the number, so it takes the date and time of these two rows only.
    EXPECT_TRUE(contains(r.out, QStringLiteral(",200,2020-03-29,02:30:00,"))) << r.out;
    EXPECT_TRUE(contains(r.out, QStringLiteral(",200,2020-10-25,02:30:00,"))) << r.out;
}

// `vorlan journal | head -n 1` with SIGPIPE ignored, as some parents leave it: the listing
// stops at the first write the reader is not there for, and ends quietly.
TEST_P(JournalCommandTest, AReaderThatGoesAwayEndsTheListingQuietly)
{
    {
        // Far more than a pipe holds.
        Transaction tx(*m_db);
        // 3000 rows with a 200-character comment each, one minute apart, all committed together by
        // the transaction.
        const QString comment(200, QLatin1Char('x'));
        for (int i = 0; i < 3000; ++i)
            order(1000 + i, QDateTime(QDate(2019, 1, 1), QTime(0, 0)).addSecs(60 * i), m_kontra, 10,
                  comment);
        tx.commit();
    }
    const QTemporaryDir dir;
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The shell gets the program, the database and the error file through the environment, so no
    // path is quoted into the command text.
    env.insert("VORLAN", QStringLiteral(VORLAN_CLI_PATH));
    env.insert("DB", m_database->target());
    env.insert("ERR", dir.filePath("err"));
    sh.setProcessEnvironment(env);
    // trap '' PIPE leaves SIGPIPE ignored for the program. Its stderr goes to err and its exit
    // status to err.code, while head keeps only the header line.
    sh.start("/bin/sh",
             {"-c", "trap '' PIPE; { \"$VORLAN\" --db \"$DB\" journal --from 2019-01-01 "
                    "--to 2019-12-31 2>\"$ERR\"; echo $? >\"$ERR.code\"; } | head -n 1"});
    // Allows up to a minute for the whole pipeline.
    ASSERT_TRUE(sh.waitForFinished(60000));
    EXPECT_EQ(sh.readAllStandardOutput(),
              "id,kind,kindName,state,stateText,posted,number,date,time,sum,counterparty,user,"
              "comment,workshop\n");
    QFile err(dir.filePath("err")), code(dir.filePath("err.code"));
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    ASSERT_TRUE(code.open(QIODevice::ReadOnly));
    // No error text and exit status 0, although the writes after head left could not reach a
    // reader.
    EXPECT_EQ(err.readAll(), QByteArray());
    EXPECT_EQ(code.readAll(), QByteArray("0\n"));
}

TEST_P(JournalCommandTest, ThePeriodIsTheDesksUnlessGiven)
{
    // Saves a desk period into the test's host directory; the commands read it when a bound is not
    // given.
    ModuleSettings desk;
    desk.gDateFirstG = QDateTime(QDate(2020, 5, 31), QTime(12, 0));
    desk.gDateEndG = QDateTime(QDate(2020, 6, 1), QTime(8, 0));
    ASSERT_TRUE(saveSettings(m_home.path(), desk));
    auto numbers = [&](const QStringList &args) {
        const CliRun r = cli(QStringList{"journal", "--format", "json"} + args);
        EXPECT_EQ(r.code, 0) << r.err;
        QList<qint64> out;
        const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
        for (const QJsonValue &o : doc.value("orders").toArray())
            out << o.toObject().value("number").toInteger();
        return out;
    };
    // With no bounds, the desk's period gives 102 and 103. A given --from keeps the desk's end, so
    // all four come, in date order. A given --to keeps the desk's start, which leaves only 102.
    EXPECT_EQ(numbers({}), (QList<qint64>{102, 103}));
    EXPECT_EQ(numbers({"--from", "2020-04-30"}), (QList<qint64>{104, 101, 102, 103}));
    EXPECT_EQ(numbers({"--to", "2020-05-31"}), (QList<qint64>{102}));
    EXPECT_EQ(numbers({"--from", "2020-06-02"}), (QList<qint64>{})) << "a start after the end";
    // --home names another desk's directory, over VORLAN_HOME.
    QTemporaryDir other;
    desk.gDateFirstG = QDateTime(QDate(2020, 4, 30), QTime(0, 0));
    desk.gDateEndG = QDateTime(QDate(2020, 5, 1), QTime(0, 0));
    // Settings saved in another directory do not change the default, which still comes from
    // VORLAN_HOME.
    ASSERT_TRUE(saveSettings(other.path(), desk));
    EXPECT_EQ(numbers({}), (QList<qint64>{102, 103}));
    // --home takes the other desk's period, whose days include 104 but not 102.
    const CliRun elsewhere = run(
        {"--home", other.path(), "--db", m_database->target(), "journal", "--format", "json"});
    EXPECT_TRUE(contains(elsewhere.out, QStringLiteral("\"to\": \"2020-05-01\""))) << elsewhere.out;
    EXPECT_TRUE(contains(elsewhere.out, QStringLiteral("\"number\": 104"))) << elsewhere.out;
    EXPECT_FALSE(contains(elsewhere.out, QStringLiteral("\"number\": 102"))) << elsewhere.out;

    // A missing value, an impossible month, an unknown date word, an unknown format, reversed
    // bounds and a stray argument are each usage errors with nothing on stdout.
    for (const QStringList &args : std::initializer_list<QStringList>{
             {"journal", "--from"},
             {"journal", "--from", "2020-13-01"},
             {"journal", "--to", "yesterday"},
             {"journal", "--format", "xml"},
             {"journal", "--from", "2020-06-02", "--to", "2020-06-01"},
             {"journal", "extra"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
    }
    // Reversed bounds given in mixed date forms are reported with this message.
    EXPECT_TRUE(contains(cli({"journal", "--to", "01.05.2020", "--from", "2020-05-02"}).err,
                         QStringLiteral("--to is before --from")));
    EXPECT_EQ(numbers({"--from", "2020-05-31", "--to", "2020-05-31"}), (QList<qint64>{102}))
        << "one day is a period";
    EXPECT_TRUE(contains(cli({"journal", "--help"}).out, QStringLiteral("--format csv")));
}

TEST_P(JournalCommandTest, OrderDeleteRefusesAsTheJournalDoesAndDeletesWithTheReason)
{
    // A missing ID, a non-numeric ID, and --reason without a value are usage errors (2).
    const CliRun usage = cli({"order", "delete"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(cli({"order", "delete", "x"}).code, 2);
    EXPECT_EQ(cli({"order", "delete", "1", "--reason"}).code, 2);

    const CliRun missing = cli({"order", "delete", "999999"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(contains(missing.err, QStringLiteral("заказ 999999 не найден"))) << missing.err;

    // Parameter 24: no reason, no delete.
    DataServices services(*m_db, 1);
    // Parameters are written as user 1 through the test's own connection; the next command run
    // sees them.
    services.WriteParam(24, 1);
    const QString id = QString::number(m_first);
    const CliRun noReason = cli({"order", "delete", id});
    EXPECT_EQ(noReason.code, 1);
    EXPECT_TRUE(contains(noReason.err, QStringLiteral("--reason"))) << noReason.err;
    EXPECT_TRUE(exists(m_first));

    // Parameter 19 holds back the second demo user (level 2).
    services.WriteParam(19, 1);
    // Run as user 2 while parameter 19 is set; the delete is refused and the order stays.
    const CliRun forbidden = cli({"--user", "2", "order", "delete", id, "--reason", "дубль"});
    EXPECT_EQ(forbidden.code, 1);
    EXPECT_TRUE(
        contains(forbidden.err, QStringLiteral("Установлен запрет на удаление документов!")))
        << forbidden.err;
    EXPECT_TRUE(exists(m_first));

    // Open in a window.
    ASSERT_TRUE(services.TryBlocking(LockDocument, DocOrder, m_first));
    // TryBlocking takes the document's lock the way an open window holds it, and delete refuses
    // while the lock is held.
    const CliRun held = cli({"order", "delete", id, "--reason", "дубль"});
    EXPECT_EQ(held.code, 1);
    EXPECT_TRUE(contains(held.err, QStringLiteral("Документ используется!\nУдаление запрещено!")))
        << held.err;
    // Released so that the later attempts are not refused because of the lock.
    services.SetBlocking(LockDocument, DocOrder, m_first, false);

    // With a sale document.
    const qint64 doc = m_db->insertQuery(QStringLiteral("INSERT INTO tDocRaschod (numdoc, "
                                                        "kod_vid_doc) VALUES (1, 4);"))
                           .execInsert();
    // Linking the order to a sale document of kind 4 makes delete refuse with the link message.
    m_db->execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=%1 WHERE ID=%2;")
                      .arg(doc)
                      .arg(m_first));
    const CliRun linked = cli({"order", "delete", id, "--reason", "дубль"});
    EXPECT_EQ(linked.code, 1);
    EXPECT_TRUE(contains(linked.err, QStringLiteral("Имеется ссылка на документ!"))) << linked.err;
    EXPECT_TRUE(exists(m_first));

    // The sale document deleted in the host: the order goes, as the first user.
    m_db->execute(QStringLiteral("DELETE FROM tDocRaschod WHERE ID=%1;").arg(doc));
    // Once the sale row is gone, the ID still left in id_DocReal no longer stops the delete.
    const CliRun deleted = cli({"order", "delete", id, "--reason", "дубль"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    // The deletion is reported with the order's kind, number and date. It is logged under action
    // 450 with the reason and leaves no lock rows.
    EXPECT_EQ(deleted.out, "Документ Заказ на производство №101 от 01.05.2020 удален\n");
    EXPECT_FALSE(exists(m_first));
    EXPECT_EQ(scalar(QStringLiteral("SELECT kod_STR FROM tListActionUsers WHERE kod_action=450;"))
                  .toString(),
              QStringLiteral("дубль"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), 0);
}

// The tables are for people and follow the workstation's locale, as the host's windows do; CSV
// and JSON are for other programs and keep plain numbers with a point.
TEST_P(JournalCommandTest, TextFollowsTheLocaleWhileCsvAndJsonDoNot)
{
    // A Russian locale with a comma separator. The base TearDown clears the forced separator and
    // restores the locale held at construction.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    NumberFormat::forceDecimalSeparator(QChar(','));
    const QString order = QString::number(m_first);
    // The amount is given with a comma, the separator now in force.
    ASSERT_EQ(cli({"order", "pay", order, "1234,5", "--date", "2020-05-02"}).code, 0);

    // The demo's second order: (26130 + 8400) less 5 %.
    const CliRun shown = cli({"order", "show", "2"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    // The text output groups thousands with a no-break space and puts a comma before the fraction.
    EXPECT_TRUE(contains(shown.out, QStringLiteral("Всего: 32\u00A0804,00 руб"))) << shown.out;
    const CliRun paid = cli({"order", "payments", order});
    ASSERT_EQ(paid.code, 0) << paid.err;
    EXPECT_TRUE(contains(paid.out, QStringLiteral("Итого платежей: 1\u00A0234,50"))) << paid.out;

    const QStringList may{"journal", "--from", "2020-05-01", "--to", "2020-05-01"};
    // For the same day, the CSV shows 1500.50 and the JSON shows 1500.5, both with a point.
    EXPECT_TRUE(contains(cli(may).out, QStringLiteral(",1500.50,")));
    EXPECT_TRUE(contains(cli(may + QStringList{"--format", "json"}).out,
                         QStringLiteral("\"sum\": 1500.5,")));
    const QJsonObject shownJson
        = QJsonDocument::fromJson(
              QByteArray::fromStdString(cli({"order", "show", "2", "--format", "json"}).out))
              .object();
    // The JSON totals are plain numbers: 32804 for the order and 1234.5 for the payments.
    EXPECT_EQ(shownJson.value("totals").toObject().value("order").toDouble(), 32804);
    const QJsonObject paidJson
        = QJsonDocument::fromJson(
              QByteArray::fromStdString(cli({"order", "payments", order, "--format", "json"}).out))
              .object();
    EXPECT_EQ(paidJson.value("total").toDouble(), 1234.5);

    // The program itself takes the locale as the host does: Russian where the system gives
    // none.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C gives the program no locale of its own, and removing VORLAN_DECIMAL_SEPARATOR drops
    // any forced separator; the output must still come out in the Russian form.
    env.insert("LC_ALL", "C");
    env.remove("VORLAN_DECIMAL_SEPARATOR");
    program.setProcessEnvironment(env);
    program.start(VORLAN_CLI_PATH, {"--db", m_database->target(), "order", "show", "2"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput())
                    .contains(QStringLiteral("Всего: 32\u00A0804,00 руб")));
}

// Instantiated once for each engine in testEngines(), with test names from engineName.
INSTANTIATE_TEST_SUITE_P(Engines, JournalCommandTest, ::testing::ValuesIn(testEngines()),
                         engineName);

} // namespace
} // namespace vorlan::test
