/*
 * Tests `order preview-product`, which lists the open orders that use a product and shows what
 * recalculating them would change, and its --apply form, which recalculates them. Setup widens the
 * roller blind's fabric formula so that recalculation gives new amounts. The test compares a full
 * snapshot of order lines, material rows and order totals, taken before and after the preview, to
 * prove the preview writes nothing. The test then checks that --apply recalculates order 6 to the
 * exact sums the preview predicted, skips an order locked from another desk and a finished order,
 * and exits 1. A second test covers usage errors and an unknown product.
 */
#include "CliDemoTest.h"
#include "CliRun.h"

#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "platform/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vorlan::test {
namespace {

// The demo database of one engine: the roller blind (product 4) is on the open orders 3 and 6
// and on the finished order 2; the command runs on it as a separate program would.
class OrderPreviewCommandTest : public CliDemoTest
{
protected:
    void SetUp() override
    {
        CliDemoTest::SetUp();
        // When the base setup has skipped this engine, the database is left untouched.
        if (IsSkipped())
            return;
        // The fabric piece of the roller blind 80 mm wider.
        m_db->execute(QStringLiteral("UPDATE t_PIn1ProductTab SET kolvoSTR='(a+130)*(b+300)/"
                                     "1000000' WHERE kolvoSTR='(a+50)*(b+300)/1000000';"));
    }

    CliRun order(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target(), "order"} + args);
    }
    // The lines and material rows of every order, and the orders' totals.
    QStringList orders()
    {
        // Each row is joined into one string, so comparing two snapshots catches any change in the
        // columns read.
        QStringList rows;
        for (const char *sql :
             {"SELECT ID, cena, summa FROM t_PIn1GzZakTpro ORDER BY ID;",
              "SELECT id_poduct_str, id_tovar, kolvo, summa FROM t_PIn1GzZakTmat ORDER BY ID;",
              "SELECT ID, summadoc, fl_state FROM t_PIn1GzDocZakaz ORDER BY ID;"}) {
            Query q = m_db->query(QString::fromUtf8(sql));
            q.exec();
            while (q.next())
                rows << q.value(0).toString() + ' ' + q.value(1).toString() + ' '
                            + q.value(2).toString();
        }
        return rows;
    }
    double number(const QString &sql)
    {
        Query q = m_db->query(sql);
        q.exec();
        // Returns -1 when the query gives no row.
        return q.next() ? q.toDouble(0) : -1;
    }
};

TEST_P(OrderPreviewCommandTest, ListsTheOpenOrdersOfTheProductAndWritesNothing)
{
    const QStringList before = orders();
    const CliRun text = order({"preview-product", "4"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // The text header counts two open orders that use the product, and both would change.
    EXPECT_TRUE(contains(text.out, QStringLiteral("Изделие 4 «Рулонная штора Омега белая»: "
                                                  "открытых заказов с ним 2, изменятся при "
                                                  "пересчете 2")))
        << text.out;
    EXPECT_TRUE(contains(text.out, QStringLiteral("Заказ № 3 (ID 3)"))) << text.out;
    EXPECT_TRUE(contains(text.out, QStringLiteral("Заказ № 6 (ID 6)"))) << text.out;
    // Order 2 uses the product too, but it is finished, so it is not listed.
    EXPECT_FALSE(contains(text.out, QStringLiteral("Заказ № 2 "))) << "a finished order";
    EXPECT_FALSE(contains(text.out, QStringLiteral("алюминиевые"))) << "another product's line";
    // The changed fabric material row must appear marked with a tilde.
    EXPECT_TRUE(contains(text.out, QStringLiteral("~ Ткань рулонная Омега белая"))) << text.out;

    const CliRun json = order({"preview-product", "4", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(root[QStringLiteral("product")][QStringLiteral("name")].toString(),
              QStringLiteral("Рулонная штора Омега белая"));
    const QJsonArray list = root[QStringLiteral("orders")].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0)[QStringLiteral("number")].toInt(), 3);
    EXPECT_TRUE(list.at(0)[QStringLiteral("changed")].toBool());
    EXPECT_EQ(list.at(0)[QStringLiteral("lines")].toArray().size(), 1);
    // The snapshot is unchanged and there are no locks, so the preview wrote nothing and left no
    // lock behind.
    EXPECT_EQ(orders(), before);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), 0);

    // --apply: order 6 recalculated as the preview told; order 3, open in another window, and
    // the finished order 2 are skipped.
    const QJsonObject line6 = list.at(1)[QStringLiteral("lines")].toArray().at(0).toObject();
    {
        // This lock on order 3 stays after the scope closes, so --apply finds the order open
        // elsewhere.
        DataServices desk(*m_db);
        ASSERT_TRUE(desk.TryBlocking(LockDocument, DocOrder, 3));
    }
    // The exit code is 1 because some of the requested orders were not recalculated.
    const CliRun applied = order({"preview-product", "4", "--apply", "3,6,2"});
    EXPECT_EQ(applied.code, 1);
    EXPECT_TRUE(contains(applied.out, QStringLiteral("Заказ № 3: не пересчитан: заказ открыт в "
                                                     "другом окне")))
        << applied.out;
    EXPECT_TRUE(contains(applied.out, QStringLiteral("Заказ № 6: пересчитан"))) << applied.out;
    // Order 2 is refused because it is not among the product's open orders.
    EXPECT_TRUE(contains(applied.out, QStringLiteral("не пересчитан: нет среди открытых")))
        << applied.out;
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT summa FROM t_PIn1GzZakTpro WHERE ID=%1;")
                                .arg(line6[QStringLiteral("id")].toInteger())),
                     line6[QStringLiteral("sumAfter")].toDouble());
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT summadoc FROM t_PIn1GzDocZakaz WHERE ID=6;")),
                     list.at(1)[QStringLiteral("totalAfter")].toDouble());
    // The only lock left is the one on order 3, so --apply leaves no lock of its own.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), 1);
}

TEST_P(OrderPreviewCommandTest, ArgumentsAndAMissingProduct)
{
    // Each of these is a usage error: a missing or non-numeric id, an extra id, an unknown format,
    // an empty or non-numeric --apply list, or --apply given twice. Every one must exit 2 with
    // empty stdout.
    for (const QStringList &args : std::initializer_list<QStringList>{
             {"preview-product"},
             {"preview-product", "x"},
             {"preview-product", "4", "5"},
             {"preview-product", "4", "--format", "csv"},
             {"preview-product", "4", "--apply"},
             {"preview-product", "4", "--apply", "3,x"},
             {"preview-product", "4", "--apply", "3", "--apply", "6"},
         }) {
        const CliRun r = order(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
    }
    // An unknown product exits 1 with the not-found message, with or without --apply.
    for (const QStringList &args : std::initializer_list<QStringList>{
             {"preview-product", "99"}, {"preview-product", "99", "--apply", "3"}}) {
        const CliRun r = order(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(contains(r.err, QStringLiteral("изделие 99 не найдено"))) << r.err;
    }
}

VORLAN_DB_TEST_SUITE(OrderPreviewCommandTest);

} // namespace
} // namespace vorlan::test
