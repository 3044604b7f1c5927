/*
 * Tests the `order payments`, `order pay` and `order unpay` commands on the first demo order whose
 * sale document is posted. A payment is added with a comma amount and an explicit date, then a
 * refund is added for today, and both are removed by their printed ids. Throughout, the JSON list,
 * the paid amount and the posted sale document's paid sum move by the same number of kopecks and
 * then return to where they started. A table of bad ids and bad arguments checks exit codes and
 * stderr, and shows that no payment history row is written. The help must list all three verbs.
 */
#include "CliDemoTest.h"
#include "CliRun.h"

#include "platform/NumberFormat.h"
#include "platform/Money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vorlan::test {
namespace {

class OrderPaymentCommandTest : public CliDemoTest
{
protected:
    CliRun order(const QStringList &args)
    {
        // Adds the database target and the `order` word, so each case gives only the verb and its
        // arguments.
        return run(QStringList{"--db", m_database->target(), "order"} + args);
    }
    QJsonObject payments(qint64 id)
    {
        const CliRun r = order({"payments", QString::number(id), "--format", "json"});
        EXPECT_EQ(r.code, 0) << r.err;
        // The parse result is not checked here, so bad output shows up as an empty object and
        // fails later comparisons.
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    }
    QVariant value(const QString &sql) { return scalar(sql); }
    // Counts rows of the payment history table, used to prove that failed commands write nothing.
    qint64 count() { return value("SELECT COUNT(*) FROM t_PIn1GzHistOPL;").toLongLong(); }
    // A finished demo order: its sale document is posted.
    qint64 finishedOrder()
    {
        // Picks the lowest order id joined to a posted sale document; 0 when there is none, which
        // the caller's assertion rejects.
        Query q = m_db->query(QStringLiteral(
            "SELECT T1.ID FROM t_PIn1GzDocZakaz T1, tDocRaschod T2 WHERE T1.id_DocReal=T2.ID AND "
            "T2.fl_proved=:pProved ORDER BY T1.ID;"));
        q.bindBool(QStringLiteral(":pProved"), true);
        q.exec();
        const qint64 id = q.next() ? q.toInt(0) : 0;
        q.finish();
        return id;
    }
};

TEST_P(OrderPaymentCommandTest, PayListAndUnpayKeepTheOrderAndItsSaleDocumentInStep)
{
    const qint64 id = finishedOrder();
    ASSERT_GT(id, 0);
    const QString sale
        = QStringLiteral("SELECT T2.SumOplata FROM t_PIn1GzDocZakaz T1, tDocRaschod T2 WHERE "
                         "T1.id_DocReal=T2.ID AND T1.ID=%1;")
              .arg(id);
    const QJsonObject before = payments(id);
    const double total = before.value("total").toDouble();
    // Before anything changes, the test expects the order's paid amount to equal its total.
    EXPECT_DOUBLE_EQ(before.value("paid").toDouble(), total);

    // The rest paid, typed with a comma, dated in the other form.
    const CliRun pay = order({"pay", QString::number(id), "1500,50", "--date", "10.03.2026"});
    ASSERT_EQ(pay.code, 0) << pay.err;
    // On success, stdout carries only the new payment's id.
    const qint64 payment = QString::fromStdString(pay.out).trimmed().toLongLong();
    ASSERT_GT(payment, 0) << pay.out;
    const QJsonObject after = payments(id);
    const QJsonArray rows = after.value("payments").toArray();
    ASSERT_EQ(rows.size(), before.value("payments").toArray().size() + 1);
    EXPECT_EQ(rows.last().toObject(),
              (QJsonObject{{"id", payment}, {"date", "2026-03-10"}, {"amount", 1500.5}}));
    // Comparing in kopecks avoids floating-point drift: 1500.50 becomes 150050, added to the
    // earlier total.
    EXPECT_EQ(toKopecks(after.value("total").toDouble()), toKopecks(total) + 150050);
    EXPECT_DOUBLE_EQ(after.value("paid").toDouble(), after.value("total").toDouble());
    // The joined sale document's paid sum must move by the same 150050 kopecks.
    EXPECT_EQ(toKopecks(value(sale).toDouble()), toKopecks(total) + 150050)
        << "the posted sale document's paid amount follows";

    // The text form: the payment's line and the two sums.
    const CliRun text = order({"payments", QString::number(id)});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_TRUE(contains(text.out, QStringLiteral("10.03.2026")));
    // The text form prints the amount with a comma for thousands and a dot for decimals.
    EXPECT_TRUE(contains(text.out, QStringLiteral("1,500.50")));
    EXPECT_TRUE(contains(text.out, QStringLiteral("Оплата по заказу: ")
                                       + NumberFormat::formatMoney(after.value("paid").toDouble())))
        << text.out;

    // Today by default; a refund is a negative payment.
    const CliRun refund = order({"pay", QString::number(id), "-0.5"});
    ASSERT_EQ(refund.code, 0) << refund.err;
    const QJsonObject refunded = payments(id);
    EXPECT_EQ(refunded.value("payments").toArray().last().toObject().value("date").toString(),
              QDate::currentDate().toString(Qt::ISODate));
    // The refund is removed at once by its printed id, so the final payment list can equal the
    // starting one.
    EXPECT_EQ(order({"unpay", QString::fromStdString(refund.out).trimmed()}).code, 0);

    const CliRun unpay = order({"unpay", QString::number(payment)});
    ASSERT_EQ(unpay.code, 0) << unpay.err;
    EXPECT_EQ(unpay.out, "");
    const QJsonObject back = payments(id);
    // After both removals, the payment array must match the starting one exactly, not just its
    // sums.
    EXPECT_EQ(back.value("payments"), before.value("payments"));
    EXPECT_EQ(toKopecks(back.value("paid").toDouble()), toKopecks(total));
    EXPECT_EQ(toKopecks(value(sale).toDouble()), toKopecks(total));
}

TEST_P(OrderPaymentCommandTest, MissingRowsAndBadArgumentsWriteNothing)
{
    const qint64 rows = count();
    // Each case lists its arguments, the exit code it expects and a fragment that stderr must
    // contain; stdout must stay empty every time.
    const struct
    {
        QStringList args;
        int code;
        const char *message;
    } cases[] = {
        {{"pay", "99999", "10"}, 1, "заказ 99999 не найден"},
        {{"unpay", "99999"}, 1, "платеж 99999 не найден"},
        {{"payments", "99999"}, 1, "заказ 99999 не найден"},
        {{"pay", "1"}, 2, "expected ORDER_ID AMOUNT"},
        {{"pay", "1", "десять"}, 2, "AMOUNT must be a number"},
        {{"pay", "1", "10", "20"}, 2, "unknown argument"},
        {{"pay", "1", "10", "--date", "31.02.2026"}, 2, "--date"},
        {{"pay", "x", "10"}, 2, "ORDER_ID"},
        {{"unpay"}, 2, "PAYMENT_ID"},
        {{"payments", "1", "--format", "xml"}, 2, "--format"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = order(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, QString::fromUtf8(c.message))) << r.err;
    }
    // No case, whether rejected for a missing row or for bad arguments, may add a payment history
    // row.
    EXPECT_EQ(count(), rows);

    const CliRun help = order({"--help"});
    // The help must show the usage of all three payment verbs.
    for (const char *verb : {"order payments ORDER_ID", "order pay ORDER_ID AMOUNT [--date D]",
                             "order unpay PAYMENT_ID"})
        EXPECT_TRUE(contains(help.out, QString::fromLatin1(verb))) << verb;
}

VORLAN_DB_TEST_SUITE(OrderPaymentCommandTest);

} // namespace
} // namespace vorlan::test
