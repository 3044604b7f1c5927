/*
 * Runs `order check` against one engine's demo database and checks its exit code, its report and
 * that it writes nothing. Every demo order first passes with exit 0 and no violation line. The
 * roller blind's width limit is then lowered below its 1000 mm line, so that order's check exits 1
 * and prints the line with the range message, while the material and lock row counts stay the
 * same. Once that exact message is stored on the line as written against the rule, the check lists
 * it and exits 0 again. The test ends with exit 1 for an unknown order and exit 2 for a missing or
 * non-numeric argument.
 */
#include "CliDemoTest.h"
#include "CliRun.h"

#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "order/OrderEditor.h"
#include "platform/NumberFormat.h"
#include "products/Restrictions.h"

namespace vorlan::test {
namespace {

// The demo database of one engine; `order check` runs on it as a separate program would.
class OrderCheckCommandTest : public CliDemoTest
{
protected:
    // Adds the database target and the `order check` words, so each call passes only the order id.
    CliRun check(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target(), "order", "check"} + args);
    }
};

const QString kRoller = QStringLiteral("Рулонная штора Омега белая");

} // namespace

TEST_P(OrderCheckCommandTest, ListsTheRulesEachLineBreaksAndWritesNothing)
{
    // Every demo order keeps the demo catalogue's restrictions.
    Query orders = m_db->query(QStringLiteral("SELECT ID FROM t_PIn1GzDocZakaz ORDER BY ID;"));
    // The ids are read in full and the query is finished before any command runs, so no cursor on
    // the test connection stays open while the command works.
    orders.exec();
    QList<qint64> ids;
    while (orders.next())
        ids << orders.toInt(0);
    orders.finish();
    // Without this guard, an empty demo set would let the loop below pass without checking
    // anything.
    ASSERT_FALSE(ids.isEmpty());
    for (const qint64 id : ids) {
        const CliRun r = check({QString::number(id)});
        EXPECT_EQ(r.code, 0) << id << r.out;
        EXPECT_FALSE(contains(r.out, QStringLiteral("нарушение"))) << r.out;
    }

    // The roller blind is narrowed to 900 mm after its 1000 mm line was written.
    const qint64 product
        = scalar(QStringLiteral("SELECT ID FROM t_PIn1Product WHERE Name='%1';").arg(kRoller))
              .toLongLong();
    // The broken line is found by product and by a stored width of 1000.
    const qint64 line = scalar(QStringLiteral("SELECT ID FROM t_PIn1GzZakTpro WHERE id_product=%1 "
                                              "AND a_param=1000;")
                                   .arg(product))
                            .toLongLong();
    const qint64 order
        = scalar(QStringLiteral("SELECT id_doc FROM t_PIn1GzZakTpro WHERE ID=%1;").arg(line))
              .toLongLong();
    Restrictions store(*m_db);
    ProductRestrictions narrow = store.product(product);
    // Only the upper width bound changes, so the message still takes the lower bound of 400 from
    // the stored restrictions, and 1000 > 900 becomes the one violation.
    narrow.bounds.maxA = 900;
    store.saveProduct(product, narrow);
    // The counts are taken after the restriction is saved, so the comparisons below measure only
    // the check run.
    const QVariant materials = scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;"));
    const QVariant locks = scalar(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;"));

    const QString message = QStringLiteral("Ширина 1000 мм вне допустимого диапазона изделия «%1»: "
                                           "от 400 до 900 мм")
                                .arg(kRoller);
    CliRun r = check({QString::number(order)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.out, QStringLiteral("(ID %1) «%2» 1000 × 1600:\n  нарушение: %3\n")
                                    .arg(line)
                                    .arg(kRoller, message)))
        << r.out;
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;")), materials);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), locks);

    // Written against that rule: listed, and no longer a failure.
    Query q
        = m_db->query(QStringLiteral("UPDATE t_PIn1GzZakTpro SET ogr_otmena=:pT WHERE ID=:pL;"));
    // Storing exactly the message the check produces is what makes it treat the line as written
    // against the rule instead of failing it.
    q.bindText(QStringLiteral(":pT"), message).bindInt(QStringLiteral(":pL"), line);
    q.exec();
    r = check({QString::number(order)});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, QStringLiteral("  записано вопреки ограничению: ") + message))
        << r.out;

    // Exit 1 means an order that is not found; exit 2 means a usage error, either no id or an id
    // that is not a number.
    EXPECT_EQ(check({QStringLiteral("999999")}).code, 1);
    EXPECT_EQ(check({}).code, 2);
    EXPECT_EQ(check({QStringLiteral("x")}).code, 2);
}

VORLAN_DB_TEST_SUITE(OrderCheckCommandTest);

} // namespace vorlan::test
