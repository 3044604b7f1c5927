/*
 * Checks ProductChangePreview against a demo database built fresh for each engine parameter. It
 * finds the open orders that use a product or a condition value, computes what recalculating them
 * would give without writing anything, and applies the recalculation to chosen orders.
 * Full-database dumps show that previews, refused or skipped recalculations and rolled-back
 * pending changes leave every table as it was. Recalculated orders are reloaded, and their stored
 * prices, material quantities and totals are compared with what the preview reported. A lock held
 * from a second connection shows that an order open elsewhere is skipped and keeps its lock.
 */
#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "order/ProductChangePreview.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include <QSet>

#include <map>

namespace vorlan::test {
namespace {

// Every row of every table, each table's rows as sorted texts: two dumps are equal exactly when
// nothing was written in between.
using Dump = std::map<QString, QStringList>;

// The demo database of one engine: four open orders ("Проект", "В работе") and two finished
// ones with posted sale documents; the roller blind is on the open orders 3 and 6 and on the
// finished order 2 (a manual line there).
class ProductChangePreviewTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // Skips the run for an engine that engineAvailable rejects.
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        // Pins the decimal separator to '.' so numbers turned into text read the same under any
        // locale. TearDown passes a null QChar to undo it.
        NumberFormat::forceDecimalSeparator(QChar('.'));
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open(ShareMode::Shared);
        createDemoDatabase(*m_db);
        // Services run as user 1, matching m_settings.userId below.
        m_services = std::make_unique<DataServices>(*m_db, 1);
        m_settings.userId = 1;
        // The roller blind product, the scope of most tests. It is 0 if the name is not found.
        m_roller = id("SELECT ID FROM t_PIn1Product WHERE Name='Рулонная штора Омега белая';");
    }
    void TearDown() override { NumberFormat::forceDecimalSeparator(QChar()); }

    // Returns the first column of the first row as an integer, or 0 when there is no row. It
    // serves for ids and for COUNT(*).
    qint64 id(const char *sql)
    {
        Query q = m_db->query(QString::fromUtf8(sql));
        q.exec();
        const qint64 v = q.next() ? q.toInt(0) : 0;
        q.finish();
        return v;
    }
    // Like id() but as a double, giving -1 when there is no row, so a missing row cannot pass for
    // a zero sum.
    double number(const QString &sqlText)
    {
        Query q = m_db->query(sqlText);
        q.exec();
        const double v = q.next() ? q.toDouble(0) : -1;
        q.finish();
        return v;
    }
    void sql(const QString &statement) { m_db->execute(statement); }
    // Maps an order number (numdoc) to its ID. numbers() maps IDs back, so expectations can be
    // written as order numbers.
    qint64 order(int numdoc)
    {
        return id(QStringLiteral("SELECT ID FROM t_PIn1GzDocZakaz WHERE numdoc=%1;")
                      .arg(numdoc)
                      .toUtf8()
                      .constData());
    }
    QList<qint64> numbers(const QList<qint64> &orders)
    {
        QList<qint64> n;
        for (const qint64 o : orders)
            n << id(QStringLiteral("SELECT numdoc FROM t_PIn1GzDocZakaz WHERE ID=%1;")
                        .arg(o)
                        .toUtf8()
                        .constData());
        return n;
    }
    // Reads every table the connection lists. Each row becomes its cells joined by '|' with NULL
    // spelled out, and rows are sorted so the engine's row order cannot make two equal databases
    // differ.
    Dump dump()
    {
        Dump d;
        for (const QString &table : m_db->tableNames()) {
            Query q = m_db->query(QStringLiteral("SELECT * FROM %1;").arg(table));
            q.exec();
            QStringList rows;
            while (q.next()) {
                QStringList cells;
                for (int c = 0; c < q.columnNames().size(); ++c)
                    cells << (q.isNull(c) ? QStringLiteral("NULL") : q.value(c).toString());
                rows << cells.join(QLatin1Char('|'));
            }
            rows.sort();
            d[table] = rows;
        }
        return d;
    }
    // A composition change as the product editor saves it: the fabric piece 80 mm wider.
    void widenRollerFabric()
    {
        // Only component lines whose formula is exactly the old text change; a formula written
        // differently is left alone.
        sql(QStringLiteral("UPDATE t_PIn1ProductTab SET kolvoSTR='(a+130)*(b+300)/1000000' WHERE "
                           "kolvoSTR='(a+50)*(b+300)/1000000';"));
    }
    // Each call constructs a fresh ProductChangePreview over the same services and settings.
    ProductChangePreview preview() { return ProductChangePreview(*m_services, m_settings); }

    // Kept for the whole test so that a second connection to the same database can be opened, as
    // the lock test does.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<DataServices> m_services;
    OrderSettings m_settings;
    qint64 m_roller = 0;
};

TEST_P(ProductChangePreviewTest, PreviewWritesNothingAndTellsWhatTheRecalculationThenWrites)
{
    widenRollerFabric();
    const Dump before = dump();
    // The dump must stay identical even though the widened formula is evaluated for each order.
    const ChangePreview p = preview().compute(PreviewScope::product(m_roller));
    EXPECT_EQ(dump(), before) << "the preview wrote something";

    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.scopeName, QStringLiteral("Рулонная штора Омега белая"));
    // Orders come in number order, 3 then 6. The finished order 2 is absent even though it carries
    // the roller blind.
    ASSERT_EQ(numbers({p.orders.at(0).orderId, p.orders.at(1).orderId}), (QList<qint64>{3, 6}));
    EXPECT_EQ(p.orders.size(), 2);
    EXPECT_TRUE(p.affected());
    for (const OrderPreview &o : p.orders) {
        SCOPED_TRACE(o.numDoc);
        // Order 3 has an aluminium blind as well: it is not listed.
        ASSERT_EQ(o.lines.size(), 1);
        const LinePreview &l = o.lines.first();
        EXPECT_EQ(l.name, QStringLiteral("Рулонная штора Омега белая"));
        EXPECT_EQ(l.status, LinePreview::Recalculated);
        EXPECT_GT(l.sumAfter, l.sumBefore);
        EXPECT_GT(o.totalAfter, o.totalBefore);
        EXPECT_TRUE(o.canApply());
        int fabric = 0;
        // Only the widened fabric may change. Any other material with typeCalc 0 must come out
        // Unchanged; other materials are not checked.
        for (const MaterialChange &m : l.materials) {
            if (m.name == QStringLiteral("Ткань рулонная Омега белая")) {
                ++fabric;
                EXPECT_EQ(m.kind, MaterialChange::Changed);
                EXPECT_GT(m.kolvoAfter, m.kolvoBefore);
                EXPECT_EQ(m.unit, QStringLiteral("м2"));
            } else if (m.typeCalc == 0) {
                EXPECT_EQ(m.kind, MaterialChange::Unchanged) << m.name.toStdString();
            }
        }
        EXPECT_EQ(fabric, 1);
    }
    // Both orders are proposed, in listing order, since both can be applied.
    EXPECT_EQ(p.proposedOrders(), (QList<qint64>{p.orders.at(0).orderId, p.orders.at(1).orderId}));

    // Recalculated for real, each order holds what the preview told, its total stored with it.
    const ApplyReport report = preview().apply(p.scope, p.proposedOrders());
    ASSERT_EQ(report.orders.size(), 2);
    EXPECT_TRUE(report.allRecalculated()) << report.text().toStdString();
    EXPECT_EQ(id("SELECT COUNT(*) FROM tBlockingSprDoc;"), 0) << "a lock was not given back";
    for (const OrderPreview &o : p.orders) {
        SCOPED_TRACE(o.numDoc);
        const LinePreview &l = o.lines.first();
        const RowList line = loadRows(*m_db,
                                      QStringLiteral("SELECT cena, summa FROM t_PIn1GzZakTpro "
                                                     "WHERE ID=:pID;"),
                                      {{QStringLiteral(":pID"), l.lineId}});
        EXPECT_DOUBLE_EQ(line.value(0, QStringLiteral("cena")).toDouble(), l.priceAfter);
        EXPECT_DOUBLE_EQ(line.value(0, QStringLiteral("summa")).toDouble(), l.sumAfter);
        for (const MaterialChange &m : l.materials) {
            // Quantities are summed over all rows with this line, goods and typeCalc, then
            // compared with kolvoAfter to within 1e-9.
            const RowList rows
                = loadRows(*m_db,
                           QStringLiteral("SELECT SUM(kolvo) AS k FROM t_PIn1GzZakTmat WHERE "
                                          "id_poduct_str=:pL AND id_tovar=:pG AND type_calc=:pT;"),
                           {{QStringLiteral(":pL"), l.lineId},
                            {QStringLiteral(":pG"), m.goodsId},
                            {QStringLiteral(":pT"), m.typeCalc}});
            EXPECT_NEAR(rows.value(0, QStringLiteral("k")).toDouble(), m.kolvoAfter, 1e-9)
                << m.name.toStdString();
        }
        EXPECT_NEAR(loadRows(*m_db,
                             QStringLiteral("SELECT summadoc FROM t_PIn1GzDocZakaz WHERE ID=:pID;"),
                             {{QStringLiteral(":pID"), o.orderId}})
                        .value(0, QStringLiteral("summadoc"))
                        .toDouble(),
                    o.totalAfter, 1e-9);
        // An editor loading the order must read the same total the preview promised.
        ScriptedPrompter prompter;
        OrderEditor doc(*m_services, prompter, m_settings);
        doc.load(o.orderId);
        EXPECT_DOUBLE_EQ(doc.total(), o.totalAfter);
    }
    // Nothing is left to change.
    EXPECT_FALSE(preview().compute(PreviewScope::product(m_roller)).affected());
}

TEST_P(ProductChangePreviewTest, OnlyOpenOrdersWithoutAPostedSaleDocumentAreListed)
{
    struct Case
    {
        const char *name;
        QStringList statements;
        QList<qint64> orders; // by number
    };
    // fl_state and the posted flag of the linked sale document decide listing. Order 2 set to
    // fl_state=1 stays out while its sale document is posted, and is listed once that document is
    // unposted. Setting fl_state=2 drops order 6.
    const QList<Case> cases = {
        {"as the demo has them", {}, {3, 6}},
        {"a finished order put back to work keeps its posted sale document",
         {"UPDATE t_PIn1GzDocZakaz SET fl_state=1 WHERE numdoc=2;"},
         {3, 6}},
        {"its sale document unposted, it is open again",
         {"UPDATE tDocRaschod SET fl_proved=FALSE WHERE ID=(SELECT id_DocReal FROM "
          "t_PIn1GzDocZakaz WHERE numdoc=2);"},
         {2, 3, 6}},
        {"a finished order is left out",
         {"UPDATE t_PIn1GzDocZakaz SET fl_state=2 WHERE numdoc=6;"},
         {2, 3}},
    };
    // The cases build on each other.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &s : c.statements)
            sql(s);
        EXPECT_EQ(numbers(preview().openOrders(PreviewScope::product(m_roller))), c.orders);
    }
    // A condition value reaches the lines on which it is chosen, whatever their product.
    const qint64 left = id("SELECT V.ID FROM t_PIn1DUZnach V, t_PIn1DUName N WHERE "
                           "N.ID=V.id_DU AND N.NameDu='Сторона управления' AND "
                           "V.NameZnachDU='Слева';");
    ASSERT_GT(left, 0);
    EXPECT_TRUE(preview().openOrders(PreviewScope::conditionValue(left)).isEmpty());
    // Attaches the value to every line of order 5. That order, with both its lines, becomes the
    // only one in scope whatever its products.
    sql(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) SELECT ID, %1 FROM "
                       "t_PIn1GzZakTpro WHERE id_doc=%2;")
            .arg(left)
            .arg(order(5)));
    const ChangePreview p = preview().compute(PreviewScope::conditionValue(left));
    EXPECT_EQ(p.scopeName, QStringLiteral("Сторона управления: Слева"));
    ASSERT_EQ(p.orders.size(), 1);
    EXPECT_EQ(p.orders.first().numDoc, 5);
    EXPECT_EQ(p.orders.first().lines.size(), 2);
}

TEST_P(ProductChangePreviewTest, ManualLinesAndOrdersWithTheCalculationOffAreNotRecalculated)
{
    widenRollerFabric();
    // fl_auto=1 makes every line of order 6 report Manual, and auto_calc=1 turns calculation off
    // for order 3. Neither may change a sum.
    sql(QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=1 WHERE id_doc=%1;").arg(order(6)));
    sql(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET auto_calc=1 WHERE numdoc=3;"));
    const ChangePreview p = preview().compute(PreviewScope::product(m_roller));
    ASSERT_EQ(p.orders.size(), 2);
    const OrderPreview &off = p.orders.at(0);
    const OrderPreview &manual = p.orders.at(1);
    ASSERT_EQ(off.numDoc, 3);
    EXPECT_TRUE(off.calculationOff);
    EXPECT_FALSE(off.canApply());
    EXPECT_EQ(off.lines.first().status, LinePreview::CalculationOff);
    EXPECT_DOUBLE_EQ(off.totalAfter, off.totalBefore);
    EXPECT_EQ(manual.lines.first().status, LinePreview::Manual);
    EXPECT_DOUBLE_EQ(manual.lines.first().sumAfter, manual.lines.first().sumBefore);
    // With both sums unchanged, the preview as a whole reports nothing affected.
    EXPECT_FALSE(p.affected());

    const Dump before = dump();
    // Applying to the switched-off order anyway is refused with a note, and the unchanged dump
    // shows nothing was written.
    const ApplyReport report = preview().apply(p.scope, {off.orderId});
    ASSERT_EQ(report.orders.size(), 1);
    EXPECT_EQ(report.orders.first().status, OrderApplyResult::Skipped);
    EXPECT_EQ(report.orders.first().note,
              QStringLiteral("расчет материалов и цены в заказе отключен"));
    EXPECT_EQ(dump(), before);
}

TEST_P(ProductChangePreviewTest, AnOrderOpenInAnotherWindowIsSkippedAndKeepsItsLock)
{
    widenRollerFabric();
    // A second connection stands for another desk. Its lock on order 3 is what both preview and
    // apply must respect.
    auto other = m_database->open(ShareMode::Shared);
    DataServices otherDesk(*other, 1);
    ASSERT_TRUE(otherDesk.TryBlocking(LockDocument, DocOrder, order(3)));

    const ChangePreview p = preview().compute(PreviewScope::product(m_roller));
    ASSERT_EQ(p.orders.size(), 2);
    EXPECT_EQ(p.orders.at(0).blocked, QStringLiteral("заказ открыт в другом окне"));
    // Only order 6 is proposed; order 3 is still listed, with the reason it is blocked.
    EXPECT_EQ(p.proposedOrders(), QList<qint64>{order(6)});

    const QString lines3
        = QStringLiteral("SELECT SUM(summa) FROM t_PIn1GzZakTpro WHERE id_doc=%1;").arg(order(3));
    const double sum3 = number(lines3);
    // Order 3 is requested anyway. Apply skips it, leaves its line sums as they were and leaves
    // the other desk's lock in place, while order 6's lock is taken and given back.
    const ApplyReport report = preview().apply(p.scope, {order(3), order(6)});
    ASSERT_EQ(report.orders.size(), 2);
    EXPECT_EQ(report.orders.at(0).status, OrderApplyResult::Skipped);
    EXPECT_EQ(report.orders.at(0).note, QStringLiteral("заказ открыт в другом окне"));
    EXPECT_EQ(report.orders.at(1).status, OrderApplyResult::Recalculated);
    EXPECT_EQ(number(lines3), sum3);
    EXPECT_TRUE(m_services->IsBlocked(LockDocument, DocOrder, order(3)));
    EXPECT_FALSE(m_services->IsBlocked(LockDocument, DocOrder, order(6)));
    EXPECT_NE(report.text().indexOf(QStringLiteral("не пересчитан: заказ открыт в другом окне")),
              -1);

    // An order outside the scope is not touched at all.
    const ApplyReport outside = preview().apply(p.scope, {order(5)});
    EXPECT_EQ(outside.orders.first().status, OrderApplyResult::Skipped);
}

TEST_P(ProductChangePreviewTest, APendingChangeIsPreviewedRolledBackAndSavedOnlyWhenChosen)
{
    // Builds a write step that sets the roller's price formula and a marker text and returns true.
    // saveWithPreview runs this step and undoes it unless the decision asks to save.
    const auto writePrice = [this](const char *price) {
        return [this, price] {
            Query q = m_db->query(QStringLiteral(
                "UPDATE t_PIn1Product SET fCena=:pC, koment='новое' WHERE ID=:pID;"));
            q.bindText(QStringLiteral(":pC"), QString::fromUtf8(price))
                .bindInt(QStringLiteral(":pID"), m_roller);
            q.exec();
            return true;
        };
    };
    const Dump before = dump();
    int asked = 0;
    ChangePreview seen;
    // A decision callback that records the preview it is shown, then declines by returning a
    // default ChangeDecision.
    const auto refuse = [&](const ChangePreview &p) {
        ++asked;
        seen = p;
        // The change is seen by the preview, never by anybody else.
        EXPECT_EQ(dump(), before);
        return ChangeDecision{};
    };
    // Refused: false is returned, the callback ran once, and the dump is back to its earlier
    // state.
    EXPECT_FALSE(preview().saveWithPreview(PreviewScope::product(m_roller),
                                           writePrice("a*b/1000+100"), refuse));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dump(), before);
    ASSERT_EQ(seen.orders.size(), 2);
    // 1200 × 1800 / 1000 + 100 = 2260 per item, 6 items.
    EXPECT_DOUBLE_EQ(seen.orders.at(0).lines.first().priceAfter, 2260);
    EXPECT_DOUBLE_EQ(seen.orders.at(0).lines.first().sumAfter, 13560);

    // Saved, and one of the two orders recalculated.
    ApplyReport applied;
    const auto saveAndRecalcOrder6 = [&](const ChangePreview &) {
        // Asks for the change to be saved and for only order 6 to be recalculated.
        return ChangeDecision{true, {order(6)}};
    };
    EXPECT_TRUE(preview().saveWithPreview(PreviewScope::product(m_roller),
                                          writePrice("a*b/1000+100"), saveAndRecalcOrder6,
                                          &applied));
    EXPECT_EQ(id("SELECT COUNT(*) FROM t_PIn1Product WHERE fCena='a*b/1000+100';"), 1);
    ASSERT_EQ(applied.orders.size(), 1);
    EXPECT_EQ(applied.orders.first().status, OrderApplyResult::Recalculated);
    // Order 6's line works out as 650 × 1400 / 1000 + 100 = 1010 under the saved formula.
    EXPECT_EQ(
        number(QStringLiteral("SELECT cena FROM t_PIn1GzZakTpro WHERE id_doc=%1;").arg(order(6))),
        650.0 * 1400 / 1000 + 100);
    const ChangePreview now = preview().compute(PreviewScope::product(m_roller));
    // Order 3 was not recalculated, so a new preview still shows it changed while order 6 is not.
    EXPECT_TRUE(now.orders.at(0).changed()) << "order 3 was left as it was";
    EXPECT_FALSE(now.orders.at(1).changed());

    // A change no open order feels is saved without a question; a refused one writes nothing.
    const auto never = [&](const ChangePreview &) {
        ADD_FAILURE() << "asked";
        return ChangeDecision{};
    };
    // With calculation off on order 3, no open order would change, so the decision callback must
    // not be called.
    sql(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET auto_calc=1 WHERE numdoc=3;"));
    // Clears the marker so that its return proves the write was kept.
    sql(QStringLiteral("UPDATE t_PIn1Product SET koment='' WHERE ID=%1;").arg(m_roller));
    EXPECT_TRUE(preview().saveWithPreview(PreviewScope::product(m_roller),
                                          writePrice("a*b/1000+100"), never));
    EXPECT_EQ(id("SELECT COUNT(*) FROM t_PIn1Product WHERE koment='новое';"), 1);
    const Dump saved = dump();
    // A write step that returns false: nothing is saved, no question is asked, and the dump is
    // unchanged.
    EXPECT_FALSE(preview().saveWithPreview(
        PreviewScope::product(m_roller), [] { return false; }, never));
    EXPECT_EQ(dump(), saved);
}

VORLAN_DB_TEST_SUITE(ProductChangePreviewTest);

} // namespace
} // namespace vorlan::test
