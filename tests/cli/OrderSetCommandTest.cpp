// vorlan order set, and the rules of the order window refused on the command line: the header
// saved as the window saves it, its questions answered or the command refused, the stored total
// and the sale document following the lines.
#include "CliDemoTest.h"
#include "CliRun.h"

#include "platform/Money.h"

#include <QTemporaryDir>

namespace vorlan::test {
namespace {

class OrderSetCommandTest : public CliDemoTest
{
protected:
    CliRun cli(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target()} + args);
    }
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
        return toKopecks(lines + installation - RoundTo(base * discount / 100, 0));
    }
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
    for (const QStringList &answer : {QStringList{}, QStringList{"--no"}}) {
        const CliRun r = cli(QStringList{"order", "set", "3", "--number", taken} + answer);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(order(3, "numdoc").toString(), number);
    }
    EXPECT_TRUE(contains(cli({"order", "set", "3", "--number", taken}).err,
                         QStringLiteral("нужен ответ на вопрос «Номер %1 уже есть").arg(taken)));
    const CliRun yes = cli({"order", "set", "3", "--number", taken, "--yes"});
    EXPECT_EQ(yes.code, 0) << yes.err;
    EXPECT_EQ(order(3, "numdoc").toString(), taken);

    // A discount outside 0–100 %: refused, nothing written.
    const CliRun discount = cli({"order", "set", "3", "--discount", "150"});
    EXPECT_EQ(discount.code, 1);
    EXPECT_TRUE(contains(discount.err, QStringLiteral("Скидка должна быть от 0 до 100 %")));
    EXPECT_EQ(order(3, "koment").toString(), QStringLiteral("после обеда"));

    EXPECT_EQ(cli({"order", "set", "3", "--paid", "x"}).code, 2);
    EXPECT_EQ(cli({"order", "set", "3", "--paid", "10", "--unpaid"}).code, 2);
    EXPECT_EQ(cli({"order", "set", "999", "--comment", "x"}).code, 1);
}

TEST_P(OrderSetCommandTest, TheSaleDocumentFollowsTheSavedHeaderOnlyWhenTheUserSaysSo)
{
    ASSERT_EQ(cli({"order", "sale", "3"}).code, 0);
    const qint64 before = saleTotal(3);
    // A new discount: the save asks to refresh the document.
    const CliRun unanswered = cli({"order", "set", "3", "--discount", "3"});
    EXPECT_EQ(unanswered.code, 1);
    EXPECT_TRUE(contains(unanswered.err, QStringLiteral("Обновить связанный документ?")));
    EXPECT_EQ(saleTotal(3), before) << "nothing written";

    const CliRun yes = cli({"order", "set", "3", "--discount", "3", "--yes"});
    ASSERT_EQ(yes.code, 0) << yes.err;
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
    EXPECT_TRUE(contains(r.err, QStringLiteral("документ расхода заказа 3 устарел")));
    EXPECT_EQ(saleTotal(3), saleBefore) << "left as it was, and said so";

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
    for (const QStringList &command : commands) {
        const CliRun r = cli(command);
        EXPECT_EQ(r.code, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(contains(r.err, reason)) << r.err;
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(order(3, "id_DocReal").toLongLong(), 0);
}

VORLAN_DB_TEST_SUITE(OrderSetCommandTest);

} // namespace
} // namespace vorlan::test
