/*
 * Tests the `order sale`, `sale post` and `sale unpost` commands by running them as a separate
 * program on a demo database and then reading the tables they write. The fixture's helpers read
 * the database directly: a goods ID by name, an order's sale document, a document's posted flag,
 * its register movements and the count of document locks. The tests cover four paths: creating and
 * rewriting a sale document from an order, refusals that leave the database unchanged, posting and
 * unposting cost movements at two price types, and an order whose posted sale document makes it
 * read-only.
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

// One movement of the register: goods, amount, date.
struct Movement
{
    qint64 goods;
    // Stored already rounded to two decimals by movements(), so the exact defaulted comparison
    // below can match values such as -570.4.
    double summa;
    QDateTime date;
    // The defaulted equality compares goods, amount and date exactly, which is why the expected
    // dates are taken from the database rather than from the QDateTime the test inserted.
    bool operator==(const Movement &) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a Movement when an
// EXPECT_EQ on movement lists fails.
void PrintTo(const Movement &m, std::ostream *os)
{
    *os << "{" << m.goods << ", " << m.summa << ", " << m.date.toString(Qt::ISODate).toStdString()
        << "}";
}

// The demo database of one engine; the commands run on it as a separate program would.
class SaleCommandTest : public CliDemoTest
{
protected:
    // Returns 0 for an unknown name and records a non-fatal failure, so the test goes on and its
    // later checks show what the missing goods caused.
    qint64 goods(const QString &name)
    {
        Query q = m_db->query(QStringLiteral("SELECT ID FROM tTovar WHERE name=:pName;"));
        q.bindText(QStringLiteral(":pName"), name).exec();
        const qint64 id = q.next() ? q.toInt(0) : 0;
        q.finish();
        EXPECT_GT(id, 0) << name.toStdString();
        return id;
    }
    // Reads the order's id_DocReal through the scalar helper count(); the tests treat 0 as an
    // order that has no sale document.
    qint64 saleDocumentOf(qint64 order)
    {
        return count(
            QStringLiteral("SELECT id_DocReal FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(order));
    }
    // False both when the document row does not exist and when its fl_proved flag is false.
    bool posted(qint64 doc)
    {
        Query q = m_db->query(QStringLiteral("SELECT fl_proved FROM tDocRaschod WHERE ID=:p;"));
        q.bindInt(QStringLiteral(":p"), doc).exec();
        const bool value = q.next() && q.toBool(0);
        q.finish();
        return value;
    }
    // Only rows with kod_vid_doc=4 are read, which is the kind of the document inserted below and
    // of the stale row planted before posting. Ordering by id_tovar is why each expected list is
    // sorted by goods before it is compared.
    QList<Movement> movements(qint64 doc)
    {
        Query q = m_db->query(
            QStringLiteral("SELECT id_tovar, summa, dt_record FROM tRegDvigTMC WHERE id_doc=:p AND "
                           "kod_vid_doc=4 ORDER BY id_tovar;"));
        q.bindInt(QStringLiteral(":p"), doc).exec();
        QList<Movement> rows;
        while (q.next())
            rows << Movement{q.toInt(0), RoundTo(q.toDouble(1), -2), q.toDateTime(2)};
        return rows;
    }
    // Counts every lock row in the database. A result of 0 after a command shows that the command
    // released each lock it took.
    qint64 locks() { return count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")); }
};

TEST_P(SaleCommandTest, OrderSaleWritesTheSaleDocumentAsRaschodDoes)
{
    // The demo's finished orders have sale documents of their own.
    const qint64 documents = count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;"));
    const CliRun r = cli({"order", "sale", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Only after a successful run does the order point to a new sale document.
    const qint64 doc = saleDocumentOf(3);
    ASSERT_GT(doc, 0);
    const QString number
        = scalar(QStringLiteral("SELECT numdoc FROM tDocRaschod WHERE ID=%1;").arg(doc)).toString();
    // The command prints the new document's number and today's date in dd.MM.yyyy form.
    const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(
        r.out,
        QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № %1 от %2 г.\n").arg(number, day).toStdString());
    // The storno row balances the document to the order total, and the rows add up to it.
    const double orderTotal
        = scalar(QStringLiteral("SELECT summadoc FROM t_PIn1GzDocZakaz WHERE ID=3;")).toDouble();
    const double docTotal
        = scalar(QStringLiteral("SELECT summadoc FROM tDocRaschod WHERE ID=%1;").arg(doc))
              .toDouble();
    const double rowsTotal
        = scalar(QStringLiteral("SELECT SUM(summa) FROM tTabRaschod WHERE id_doc=%1;").arg(doc))
              .toDouble();
    // The tolerance is half of 0.01, so the totals must agree to the cent.
    EXPECT_NEAR(docTotal, orderTotal, 0.005);
    EXPECT_NEAR(rowsTotal, orderTotal, 0.005);
    const qint64 rows
        = count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(doc));
    // At least one goods row plus the storno row that balances the document.
    EXPECT_GT(rows, 1);
    // The command creates the sale document unposted.
    EXPECT_FALSE(posted(doc));
    EXPECT_EQ(locks(), 0) << "the order's and the new document's locks are given back";

    // Again: the same document, number and rows, rewritten rather than added to.
    const CliRun again = cli({"order", "sale", "3"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(saleDocumentOf(3), doc);
    // Compared with the count taken before the first run: both runs together added exactly one
    // document.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;")), documents + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(doc)),
              rows);
    EXPECT_EQ(locks(), 0);
}

TEST_P(SaleCommandTest, OrderSaleRefusesAndWritesNothing)
{
    // The demo's finished orders have sale documents of their own.
    const qint64 documents = count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;"));
    // Row counts over all documents catch a write to any document, not only to order 4's.
    const qint64 documentRows = count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod;"));
    // The demo's second user has no default warehouse.
    const CliRun noWarehouse = cli({"--user", "2", "order", "sale", "4"});
    EXPECT_EQ(noWarehouse.code, 1);
    EXPECT_EQ(noWarehouse.out, "");
    EXPECT_TRUE(contains(noWarehouse.err,
                         QStringLiteral("Не установлен склад по-умолчанию!\nДокумент не создан!")))
        << noWarehouse.err;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;")), documents);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod;")), documentRows);
    EXPECT_EQ(saleDocumentOf(4), 0);
    EXPECT_EQ(locks(), 0);

    const CliRun missing = cli({"order", "sale", "99"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(contains(missing.err, QStringLiteral("заказ 99 не найден"))) << missing.err;

    // Another window holds the order: nothing is written and its lock stays.
    {
        DataServices desk(*m_db);
        // The lock is taken through a separate DataServices on the same database, as another
        // window would hold it. Its scope ends before the command runs, and the check on the lock
        // count below shows that the lock row outlives this object.
        ASSERT_TRUE(desk.TryBlocking(LockDocument, DocOrder, 4));
    }
    const CliRun held = cli({"order", "sale", "4"});
    EXPECT_EQ(held.code, 1);
    EXPECT_TRUE(contains(held.err, QStringLiteral("только для чтения (он открыт в другом окне)")))
        << held.err;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;")), documents);
    // Exactly one lock row for order 4: the failed command neither released the other window's
    // lock nor added its own.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc WHERE id_sprdoc=4;")), 1);

    // Each of these is a usage error: a missing, non-numeric or zero ID, an extra argument, an
    // unknown option or subcommand, a missing or zero price type, and a price type given to
    // unpost. All must exit with code 2 and print nothing to standard output.
    for (const QStringList &args : std::initializer_list<QStringList>{
             {"order", "sale"},
             {"order", "sale", "x"},
             {"order", "sale", "0"},
             {"order", "sale", "3", "4"},
             {"order", "sale", "3", "--line", "1"},
             {"sale"},
             {"sale", "book", "1"},
             {"sale", "post"},
             {"sale", "post", "x"},
             {"sale", "post", "1", "2"},
             {"sale", "post", "1", "--cost-price-type"},
             {"sale", "post", "1", "--cost-price-type", "0"},
             {"sale", "unpost", "1", "--cost-price-type", "1"},
         }) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
    }
    EXPECT_TRUE(contains(run({"order", "--help"}).out, QStringLiteral("order sale ORDER_ID")));
    EXPECT_TRUE(contains(run({"sale", "--help"}).out, QStringLiteral("--cost-price-type")));
}

// A sale document of known rows dated 1 December of last year: two goods with a cost price, one
// without, an installation service and the storno row.
TEST_P(SaleCommandTest, PostWritesTheCostOfTheGoodsMovedOutAndUnpostTakesItBack)
{
    // Last year keeps 1 December, and the price changes around it, in the past.
    const int year = QDate::currentDate().year() - 1;
    const QDateTime date(QDate(year, 12, 1), QTime(14, 30));
    const qint64 fabric = goods(QStringLiteral("Ткань Лайн белая 89 мм"));
    const qint64 rail = goods(QStringLiteral("Карниз алюминиевый вертикальный"));
    const qint64 runner = goods(QStringLiteral("Бегунок с крючком"));
    const qint64 service = goods(QStringLiteral("Установка вертикальных жалюзи"));
    const qint64 storno = goods(QStringLiteral("Сторнирование"));
    qint64 retail = 0;
    {
        Query q = m_db->query(QStringLiteral("SELECT ID FROM tTypeCena WHERE name=:pName;"));
        q.bindText(QStringLiteral(":pName"), QStringLiteral("Розничная")).exec();
        ASSERT_TRUE(q.next());
        retail = q.toInt(0);
        q.finish();
    }

    // Both are set inside the transaction's scope and used after the commit.
    qint64 cost = 0;
    qint64 doc = 0;
    {
        Transaction tx(*m_db);
        Query t = m_db->insertQuery(QStringLiteral("INSERT INTO tTypeCena (name, ndsVSumme) "
                                                   "VALUES (:pName, 1);"));
        t.bindText(QStringLiteral(":pName"), QStringLiteral("Себестоимость"));
        cost = t.execInsert();
        DataServices services(*m_db);
        // The document is dated 1 December, so the 1 November price of 100 applies. The price of
        // 150 from 15 December is later and must be ignored.
        services.SetPrice(fabric, cost, 100, QDate(year, 11, 1).startOfDay());
        services.SetPrice(fabric, cost, 150, QDate(year, 12, 15).startOfDay()); // after the date
        services.SetPrice(rail, cost, 40.1, QDate(year, 10, 1).startOfDay());
        // The service has a cost price but must still produce no movement. The runner gets no cost
        // price at all.
        services.SetPrice(service, cost, 200, QDate(year, 10, 1).startOfDay());
        // An unposted document of kind 4, priced at the retail type.
        Query d = m_db->insertQuery(QStringLiteral(
            "INSERT INTO tDocRaschod (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_sklad, id_proect, koment, id_user_creater, id_user, fl_proved, fl_actual, "
            "id_typeCena, SumOplata, id_kassa) VALUES (7, :pDt, 1500, 4, 1, 1, 1, :pKoment, 1, "
            "1, :pNo, :pYes, :pType, 0, 1);"));
        d.bindDateTime(QStringLiteral(":pDt"), date)
            .bindText(QStringLiteral(":pKoment"), QStringLiteral("Основание: Заказ №1"))
            .bindBool(QStringLiteral(":pNo"), false)
            .bindBool(QStringLiteral(":pYes"), true)
            .bindInt(QStringLiteral(":pType"), retail);
        doc = d.execInsert();
        const struct
        {
            qint64 goods;
            double kolvo, cena;
        } rows[] = {{fabric, 2, 300},
                    {rail, 1.5, 280},
                    {runner, 4, 10},
                    {service, 1, 450},
                    {storno, 1, -54}};
        for (const auto &row : rows) {
            Query r = m_db->query(QStringLiteral(
                "INSERT INTO tTabRaschod (id_doc, id_tovar, kolvo, cena, summa) VALUES (:pDoc, "
                ":pTovar, :pKolvo, :pCena, :pSumma);"));
            r.bindInt(QStringLiteral(":pDoc"), doc)
                .bindInt(QStringLiteral(":pTovar"), row.goods)
                .bindDouble(QStringLiteral(":pKolvo"), row.kolvo)
                .bindDouble(QStringLiteral(":pCena"), row.cena)
                .bindDouble(QStringLiteral(":pSumma"), row.kolvo * row.cena);
            r.exec();
            r.finish();
        }
        tx.commit();
    }
    // The expected movements use the date as the engine stored and returned it.
    const QDateTime stored
        = scalar(QStringLiteral("SELECT dt_doc FROM tDocRaschod WHERE ID=%1;").arg(doc))
              .toDateTime();
    ASSERT_TRUE(stored.isValid());
    // Something left behind by an earlier posting is replaced, not added to.
    m_db->execute(QStringLiteral("INSERT INTO tRegDvigTMC (id_doc, kod_vid_doc, id_tovar, summa) "
                                 "VALUES (%1, 4, %2, -1);")
                      .arg(doc)
                      .arg(fabric));

    // At the document's own price type (retail: 0.92 of the demo's price until 10 January):
    // the goods at cost, the service and the storno row move nothing.
    const CliRun own = cli({"sale", "post", QString::number(doc)});
    ASSERT_EQ(own.code, 0) << own.err;
    EXPECT_EQ(own.err, "");
    EXPECT_TRUE(posted(doc));
    // At retail the unit values are 285.2, 239.2 and 8.28, so 2 × 285.2 = 570.4, 1.5 × 239.2 =
    // 358.8 and 4 × 8.28 = 33.12. Their sum, 962.32, is the total the command reports.
    QList<Movement> expected{
        {fabric, -570.4, stored}, {rail, -358.8, stored}, {runner, -33.12, stored}};
    std::sort(expected.begin(), expected.end(),
              [](const Movement &a, const Movement &b) { return a.goods < b.goods; });
    EXPECT_EQ(movements(doc), expected);
    EXPECT_TRUE(contains(own.out, QStringLiteral("движений: 3, себестоимость: 962.32"))) << own.out;

    // Posting a posted document changes nothing.
    const CliRun twice
        = cli({"sale", "post", QString::number(doc), "--cost-price-type", QString::number(cost)});
    EXPECT_EQ(twice.code, 0);
    EXPECT_EQ(twice.out, "");
    EXPECT_TRUE(contains(twice.err, QStringLiteral("уже проведен"))) << twice.err;
    EXPECT_EQ(movements(doc), expected);

    const CliRun undo = cli({"sale", "unpost", QString::number(doc)});
    EXPECT_EQ(undo.code, 0) << undo.err;
    EXPECT_FALSE(posted(doc));
    EXPECT_TRUE(movements(doc).isEmpty());
    // Unposting an unposted document only warns and still exits with 0.
    const CliRun undoTwice = cli({"sale", "unpost", QString::number(doc)});
    EXPECT_EQ(undoTwice.code, 0);
    EXPECT_TRUE(contains(undoTwice.err, QStringLiteral("не проведен"))) << undoTwice.err;

    // At the cost price type: the price valid on the document's date; the runner has none.
    const CliRun atCost
        = cli({"sale", "post", QString::number(doc), "--cost-price-type", QString::number(cost)});
    ASSERT_EQ(atCost.code, 0) << atCost.err;
    EXPECT_TRUE(contains(atCost.err, QStringLiteral("товаров без цены типа %1: 1").arg(cost)))
        << atCost.err;
    // Fabric: 2 × 100 = 200. Rail: 1.5 × 40.1 = 60.15. The runner has no cost price, so it is
    // counted in the warning above and gets no row.
    expected = {{fabric, -200, stored}, {rail, -60.15, stored}};
    std::sort(expected.begin(), expected.end(),
              [](const Movement &a, const Movement &b) { return a.goods < b.goods; });
    EXPECT_EQ(movements(doc), expected);
    // What the production report takes as the cost of the order's goods.
    EXPECT_NEAR(scalar(QStringLiteral("SELECT SUM(-summa) FROM tRegDvigTMC WHERE id_doc=%1 AND "
                                      "kod_vid_doc=4;")
                           .arg(doc))
                    .toDouble(),
                260.15, 1e-9);

    // A document or price type that does not exist: nothing changes.
    const CliRun noDoc = cli({"sale", "post", QString::number(doc + 100)});
    EXPECT_EQ(noDoc.code, 1);
    EXPECT_TRUE(contains(noDoc.err, QStringLiteral("не найден"))) << noDoc.err;
    EXPECT_EQ(cli({"sale", "unpost", QString::number(doc + 100)}).code, 1);
    // The result is not checked; this run only leaves the document unposted before the test with
    // an unknown price type.
    cli({"sale", "unpost", QString::number(doc)});
    const CliRun noType = cli({"sale", "post", QString::number(doc), "--cost-price-type", "999"});
    EXPECT_EQ(noType.code, 1);
    EXPECT_TRUE(contains(noType.err, QStringLiteral("тип цен 999 не найден"))) << noType.err;
    EXPECT_FALSE(posted(doc));
    EXPECT_TRUE(movements(doc).isEmpty());
}

TEST_P(SaleCommandTest, AnOrderWhoseSaleDocumentIsPostedOpensReadOnly)
{
    ASSERT_EQ(cli({"order", "sale", "3"}).code, 0);
    const qint64 doc = saleDocumentOf(3);
    const qint64 rows
        = count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(doc));
    const CliRun post = cli({"sale", "post", QString::number(doc)});
    ASSERT_EQ(post.code, 0) << post.err;
    EXPECT_FALSE(movements(doc).isEmpty());

    // Loads order 3 through an OrderEditor as the desk application would, for user 1. A failed
    // ASSERT inside the lambda returns only from the lambda.
    auto load = [&](bool *readOnly, bool *proved) {
        DataServices services(*m_db, 1);
        ScriptedPrompter prompter;
        OrderSettings settings;
        settings.userId = 1;
        OrderEditor order(services, prompter, settings);
        order.load(3);
        ASSERT_TRUE(order.loaded());
        *readOnly = order.readOnly();
        *proved = order.saleDocumentPosted();
    };
    bool readOnly = false;
    bool proved = false;
    load(&readOnly, &proved);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(proved);
    // Opening the order read-only leaves no lock behind.
    EXPECT_EQ(locks(), 0);

    // "Расход" is refused: the posted document keeps its rows.
    m_db->execute(QStringLiteral("UPDATE t_PIn1GzZakTmat SET kolvo=kolvo*2, summa=summa*2 WHERE "
                                 "id_doc=3;"));
    const CliRun refused = cli({"order", "sale", "3"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(contains(refused.err, QStringLiteral("его документ расхода проведен")))
        << refused.err;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(doc)),
              rows);
    EXPECT_EQ(locks(), 0);

    // Unposted, the order is open to change again.
    ASSERT_EQ(cli({"sale", "unpost", QString::number(doc)}).code, 0);
    load(&readOnly, &proved);
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(proved);
    // Once the document is unposted, the order can be sold again.
    EXPECT_EQ(cli({"order", "sale", "3"}).code, 0);
    EXPECT_EQ(locks(), 0);
}

} // namespace

VORLAN_DB_TEST_SUITE(SaleCommandTest);

} // namespace vorlan::test
