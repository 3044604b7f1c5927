/*
 * Checks the command-line order recalc and order explain against the demo database of each engine,
 * with the order window's own editor as the yardstick. Tests change stored widths with plain SQL
 * so that lines go stale, run the command through run, then read the lines and their material rows
 * back into a Snapshot. That snapshot is compared with the stale one and with what recalcByWindow
 * stores. Lock rows in tBlockingSprDoc and entries in tListActionUsers are counted around each
 * command to show what it held and what it recorded.
 */
#include "CliDemoTest.h"
#include "CliRun.h"

#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "order/OrderEditor.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include <QRegularExpression>

namespace vorlan::test {
namespace {

// What the order's lines hold: each line's width, price and sum, then its material rows (goods,
// quantity, price, sum, kind) in the order written.
using Snapshot = QList<QVariantList>;

// The demo database of one engine; the commands run on it as a separate program would.
class OrderRecalcCommandTest : public CliDemoTest
{
protected:
    // Puts the database target and the order command group before the given arguments, so
    // order({"recalc", "3"}) runs as --db, the target, order, recalc, 3.
    CliRun order(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target(), "order"} + args);
    }
    void sql(const QString &statement) { m_db->execute(statement); }
    // Returns the first column of the first row as an integer, or -1 when the query gives no row,
    // so a missing result never reads as a count of zero.
    qint64 count(const QString &sqlText)
    {
        Query q = m_db->query(sqlText);
        q.exec();
        return q.next() ? q.toInt(0) : -1;
    }
    // The IDs come sorted, so l.at(0) and l.at(1) name the same lines on every call within a test.
    QList<qint64> lines(qint64 orderId)
    {
        Query q = m_db->query(
            QStringLiteral("SELECT ID FROM t_PIn1GzZakTpro WHERE id_doc=:p ORDER BY ID;"));
        q.bindInt(QStringLiteral(":p"), orderId).exec();
        QList<qint64> ids;
        while (q.next())
            ids << q.toInt(0);
        return ids;
    }
    // Builds one list per line, lines in ID order: the line's width, price and sum, then five
    // values for each of its material rows in ID order. Two snapshots are equal only when every
    // value agrees in the same order, so any written change shows up.
    Snapshot snapshot(qint64 orderId)
    {
        Snapshot s;
        for (const qint64 line : lines(orderId)) {
            Query l = m_db->query(
                QStringLiteral("SELECT a_param, cena, summa FROM t_PIn1GzZakTpro WHERE ID=:p;"));
            l.bindInt(QStringLiteral(":p"), line).exec();
            l.next();
            QVariantList row{l.toDouble(0), l.toDouble(1), l.toDouble(2)};
            l.finish();
            Query m = m_db->query(QStringLiteral(
                "SELECT id_tovar, kolvo, cena, summa, type_calc FROM t_PIn1GzZakTmat WHERE "
                "id_poduct_str=:p ORDER BY ID;"));
            m.bindInt(QStringLiteral(":p"), line).exec();
            while (m.next())
                row << m.toInt(0) << m.toDouble(1) << m.toDouble(2) << m.toDouble(3) << m.toInt(4);
            s << row;
        }
        return s;
    }
    // The order as the window's "Пересчитать все изделия" leaves it.
    Snapshot recalcByWindow(qint64 orderId)
    {
        // The editor works on the test's own connection as user 1, so whatever it writes lands in
        // the database the command used.
        DataServices services(*m_db, 1);
        ScriptedPrompter prompter;
        OrderSettings settings;
        settings.userId = 1;
        OrderEditor doc(services, prompter, settings);
        doc.load(orderId);
        // The yes is queued before askRecalcAll, so the confirmation the editor asks before
        // recalculating every line is answered.
        prompter.answerConfirm(true);
        doc.askRecalcAll();
        // Read back from the database rather than from the editor, so only what was stored counts.
        return snapshot(orderId);
    }
    // Writes the width alone; price, sum and materials keep their old values until a recalculation
    // runs, which is what makes the line stale.
    void widen(qint64 line, double width)
    {
        sql(QStringLiteral("UPDATE t_PIn1GzZakTpro SET a_param=%1 WHERE ID=%2;")
                .arg(width)
                .arg(line));
    }
};

// Both lines are widened so the command has work on each. The stale snapshot must change, and a
// following recalculation in the editor must store exactly the same values. Two more log entries
// are expected, one from the command and one from recalcByWindow, and no lock row may be left
// behind.
TEST_P(OrderRecalcCommandTest, RecalcWorksOutEveryLineAsTheWindowDoes)
{
    const QList<qint64> l = lines(3);
    ASSERT_EQ(l.size(), 2);
    widen(l.at(0), 2000);
    widen(l.at(1), 1700);
    const Snapshot stale = snapshot(3);
    const qint64 log = count(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers;"));

    const CliRun r = order({"recalc", "3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const Snapshot done = snapshot(3);
    EXPECT_NE(done, stale);
    EXPECT_EQ(recalcByWindow(3), done) << "the window finds nothing left to do";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers;")), log + 2)
        << "each recalculation, the command's and the window's, is on record";

    // One line, as a width typed into it: the other line keeps what it held.
    widen(l.at(0), 1500);
    widen(l.at(1), 1500);
    const Snapshot before = snapshot(3);
    // Both lines were widened, but only the second is named. The first line staying equal shows
    // that --line limits the work to one line, and the editor agreeing on the second shows it was
    // worked out the same way.
    EXPECT_EQ(order({"recalc", "3", "--line", QString::number(l.at(1))}).code, 0);
    const Snapshot after = snapshot(3);
    EXPECT_EQ(after.at(0), before.at(0));
    EXPECT_NE(after.at(1), before.at(1));
    EXPECT_EQ(recalcByWindow(3).at(1), after.at(1));
}

TEST_P(OrderRecalcCommandTest, RecalcRefusesWhatTheWindowWouldNotCalculate)
{
    const QList<qint64> l = lines(3);
    const Snapshot before = snapshot(3);

    const CliRun missing = order({"recalc", "99"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(contains(missing.err, QStringLiteral("заказ 99 не найден"))) << missing.err;

    // Adding 1000 to a real line ID is taken as giving an ID that is no line of order 3.
    const CliRun noLine = order({"recalc", "3", "--line", QString::number(l.at(0) + 1000)});
    EXPECT_EQ(noLine.code, 1);
    EXPECT_TRUE(contains(noLine.err, QStringLiteral("нет строки"))) << noLine.err;

    // Another desk holds the order: nothing is written and its lock stays.
    {
        // A second desk's DataServices takes the order's lock; the test relies on the lock row
        // outliving this scope, as the later count of one checks.
        DataServices desk(*m_db);
        ASSERT_TRUE(desk.TryBlocking(LockDocument, DocOrder, 3));
    }
    // Widened before the locked run so the line is stale; had the command written anything, the
    // snapshot would no longer equal held.
    widen(l.at(0), 2100);
    const Snapshot held = snapshot(3);
    const CliRun locked = order({"recalc", "3"});
    EXPECT_EQ(locked.code, 1);
    EXPECT_TRUE(contains(locked.err, QStringLiteral("только для чтения"))) << locked.err;
    EXPECT_EQ(snapshot(3), held);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc WHERE id_sprdoc=3;")), 1);
    // Frees the other desk's lock so that the steps that follow are not refused for it.
    DataServices(*m_db).SetBlocking(LockDocument, DocOrder, 3, false);

    // The calculation switched off in the order: a line is not worked out on its own.
    sql(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET auto_calc=1 WHERE ID=3;"));
    // With auto_calc set to 1, a single named line is refused too, and nothing is written.
    const CliRun off = order({"recalc", "3", "--line", QString::number(l.at(0))});
    EXPECT_EQ(off.code, 1);
    EXPECT_TRUE(contains(off.err, QStringLiteral("отключен"))) << off.err;
    EXPECT_EQ(snapshot(3), held);
    sql(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET auto_calc=0 WHERE ID=3;"));

    // A manual line is left as it is, and said so.
    sql(QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=1 WHERE ID=%1;").arg(l.at(0)));
    // With fl_auto set to 1, the line counts as changed by hand: the command succeeds with code 0,
    // says so on standard error and leaves the line as it was.
    const CliRun manual = order({"recalc", "3", "--line", QString::number(l.at(0))});
    EXPECT_EQ(manual.code, 0);
    EXPECT_TRUE(contains(manual.err, QStringLiteral("изменена вручную"))) << manual.err;
    EXPECT_EQ(snapshot(3), held);
    // held differs from before because of the earlier widen, so the equal comparisons above really
    // show that nothing was written.
    EXPECT_NE(held, before);

    // Each list must be a usage error, code 2, with nothing on standard output. The cases are a
    // missing or non-numeric order, an extra argument, and --line without a value, with zero, or
    // given twice. They also include a separator or format that recalc does not take, an unknown
    // option, and explain without an order.
    for (const QStringList &args : std::initializer_list<QStringList>{
             {"recalc"},
             {"recalc", "x"},
             {"recalc", "3", "4"},
             {"recalc", "3", "--line"},
             {"recalc", "3", "--line", "0"},
             {"recalc", "3", "--line", "5", "--line", "6"},
             {"recalc", "3", "--decimal-separator", ";"},
             {"recalc", "3", "--format", "json"},
             {"explain", "3", "--bogus"},
             {"explain"},
         }) {
        const CliRun r = order(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), 0);
}

TEST_P(OrderRecalcCommandTest, ALineThatCannotBeCalculatedFailsAndTheOthersAreWritten)
{
    const QList<qint64> l = lines(3);
    ASSERT_EQ(l.size(), 2);
    // The product of the second line gets a quantity that is no number.
    Query p = m_db->query(QStringLiteral("SELECT id_product FROM t_PIn1GzZakTpro WHERE ID=:p;"));
    p.bindInt(QStringLiteral(":p"), l.at(1)).exec();
    ASSERT_TRUE(p.next());
    const qint64 product = p.toInt(0);
    p.finish();
    // Only the product's first composition row by ID gets the text quantity; the other rows keep
    // theirs.
    sql(QStringLiteral("UPDATE t_PIn1ProductTab SET kolvoSTR='12 шт' WHERE ID=(SELECT MIN(ID) "
                       "FROM t_PIn1ProductTab WHERE id_product=%1);")
            .arg(product));
    widen(l.at(0), 2000);
    widen(l.at(1), 2000);
    const Snapshot before = snapshot(3);

    // The run fails with code 1 and quotes the bad quantity on standard error. Even so, the first
    // line's new values are kept, the failed line keeps its old ones, and the lock is released.
    const CliRun r = order({"recalc", "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, QStringLiteral("12 шт"))) << r.err;
    const Snapshot after = snapshot(3);
    EXPECT_NE(after.at(0), before.at(0)) << "the other line is written";
    EXPECT_EQ(after.at(1), before.at(1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), 0);

    // A product without a composition is a warning; the line's calculated rows go.
    sql(QStringLiteral("DELETE FROM t_PIn1ProductTab WHERE id_product=%1;").arg(product));
    // With every composition row of the product gone, the run succeeds with code 0 and a warning
    // naming the product.
    const CliRun warned = order({"recalc", "3"});
    EXPECT_EQ(warned.code, 0);
    EXPECT_TRUE(contains(warned.err, QStringLiteral("Нет списка материалов на изготовление "
                                                    "изделия:\nРулонная штора")))
        << warned.err;
}

TEST_P(OrderRecalcCommandTest, ExplainTellsTheWayAndWritesNothing)
{
    const QList<qint64> l = lines(1);
    ASSERT_EQ(l.size(), 2);
    // The first line chooses the value whose nk reads lookup table 1 by the width.
    sql(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (%1, 1);")
            .arg(l.at(0)));
    widen(l.at(0), 2000);
    const Snapshot before = snapshot(1);
    const qint64 log = count(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers;"));

    // Each expected part must appear somewhere in the output: the line heading with its ID and
    // product, the parameters, the condition variables, the table lookup, the composition, the
    // materials and the price.
    const CliRun one = order({"explain", "1", "--line", QString::number(l.at(0))});
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(one.err, "");
    const QString text = QString::fromStdString(one.out);
    for (const QString &part : {
             QStringLiteral("Строка %1: Вертикальные жалюзи Лайн белые\n").arg(l.at(0)),
             QStringLiteral("a = 2000, b = "),
             QStringLiteral("Переменные условий: kc = 1, kn = 0, nk = a (таблица 1, <)"),
             QStringLiteral("  nk = a = 2000, таблица 1: 2000 < граница → "),
             QStringLiteral("Состав:\n  1. "),
             QStringLiteral("Материалы:\n"),
             QStringLiteral("Цена изделия: "),
         })
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << one.out;
    EXPECT_FALSE(text.contains(QStringLiteral("Строка %1:").arg(l.at(1))));
    // An unchanged snapshot, no lock row and no new log entry together show that explain stores
    // nothing and keeps no lock.
    EXPECT_EQ(snapshot(1), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers;")), log);

    // Every line, with the workstation's separator; an order open elsewhere is explained too.
    {
        // Another desk now holds order 1; explain is still expected to succeed and to leave that
        // lock in place.
        DataServices desk(*m_db);
        ASSERT_TRUE(desk.TryBlocking(LockDocument, DocOrder, 1));
    }
    // Without --line every line is explained: the output starts with the first line's heading, and
    // the second line follows after a blank line. Numbers in the answers use the comma given as
    // separator.
    const CliRun all = order({"explain", "1", "--decimal-separator", ","});
    EXPECT_EQ(all.code, 0) << all.err;
    const QString allText = QString::fromStdString(all.out);
    EXPECT_TRUE(allText.startsWith(QStringLiteral("Строка %1:").arg(l.at(0)))) << all.out;
    EXPECT_TRUE(allText.contains(QStringLiteral("\n\nСтрока %1:").arg(l.at(1)))) << all.out;
    EXPECT_TRUE(allText.contains(QRegularExpression(QStringLiteral("ответ: \\d+,\\d")))) << all.out;
    EXPECT_EQ(snapshot(1), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc WHERE id_sprdoc=1;")), 1);

    // A line ID outside the order fails with code 1 and prints nothing on standard output.
    const CliRun missing = order({"explain", "1", "--line", QString::number(l.at(1) + 1000)});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(contains(missing.err, QStringLiteral("нет строки"))) << missing.err;
    EXPECT_EQ(order({"explain", "99"}).code, 1);
    EXPECT_TRUE(contains(run({"order", "--help"}).out, QStringLiteral("order explain ORDER_ID")));
}

} // namespace

VORLAN_DB_TEST_SUITE(OrderRecalcCommandTest);

} // namespace vorlan::test
