/*
 * Drives `order show` in text and JSON form on the demo orders of one engine. The first test
 * checks the text header fields, the manual and calculated line rows, the totals after discount
 * and the scheme column, and shows that a forced decimal comma changes the text but not the JSON.
 * The second test checks the JSON key set, its value types and ISO dates, and compares a line's
 * scheme id, a hand-added material's price and the totals with values read from the database or
 * from `DataServices`. The third test proves that showing orders writes no lock or log row,
 * respects another desk's lock and handles an order with no lines. The last test covers exit
 * codes, stderr and help text.
 */
#include "CliDemoTest.h"

#include "order/OrderEditor.h"
#include "platform/Prompter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vorlan::test {
namespace {

// The demo database of one engine; the command runs on it as a separate program would.
class OrderCommandTest : public CliDemoTest
{
protected:
    CliRun show(const QStringList &args)
    {
        // Adds the database target and the `order show` words, so tests pass only the order id and
        // options.
        return run(QStringList{"--db", m_database->target(), "order", "show"} + args);
    }
    QJsonObject json(qint64 order)
    {
        // A non-zero exit or a parse error fails the test without stopping it, and the returned
        // object may then be empty.
        const CliRun r = show({QString::number(order), "--format", "json"});
        EXPECT_EQ(r.code, 0) << r.err;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
        return doc.object();
    }
    // Each call opens a new shared connection, so reads and locks made through it are separate
    // from the command's own run.
    std::unique_ptr<Connection> open() const { return m_database->open(ShareMode::Shared); }
    // Read through a connection of its own.
    qint64 count(const char *sql) const
    {
        auto c = open();
        Query q = c->query(QString::fromUtf8(sql));
        q.exec();
        // Returns -1 when the query gives no row, so a missing result can't pass for a count of
        // zero.
        return q.next() ? q.toInt(0) : -1;
    }
};

TEST_P(OrderCommandTest, TextShowsTheHeaderTheLinesAndTheTotalsAsTheWindowDoes)
{
    const CliRun r = show({"2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const QStringList lines = QString::fromStdString(r.out).split(QLatin1Char('\n'));
    // Demo order 2 is dated 41 days before today, and the header prints that date as dd.MM.yyyy.
    const QString date = QDate::currentDate().addDays(-41).toString("dd.MM.yyyy");
    // Worked total: 26130 + 8400 = 34530, and 34530 × 0.95 = 32803.5, which is shown as 32,804.00.
    for (const QString &expected : {
             // Finished, its sale document posted: the order opens read-only.
             QStringLiteral("Заказ на производство № 2 от ") + date
                 + QStringLiteral(" (Только чтение)"),
             QStringLiteral("Состояние:            Готово"),
             QStringLiteral("Контрагент:           ООО \"Светлый офис\""),
             QStringLiteral("Проект:               Основная деятельность"),
             QStringLiteral("Тип цен для списания: Розничная"),
             QStringLiteral("Пометка:              Монтаж до 10:00"),
             QStringLiteral("Скидка, %:            5"),
             QStringLiteral("без скидки:           нет"),
             QStringLiteral("Касса:                Касса магазина"),
             QStringLiteral("Услуга сторно:        Сторнирование"),
             QStringLiteral("Всего: 32,804.00 руб"), // (26130 + 8400) less 5 %
             QStringLiteral("Материалы по заказу: 16,760.40 руб"),
         })
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << r.out;
    // The typed price made its line manual; the other line is calculated.
    const QRegularExpression manual(
        QStringLiteral("^2  ручн +4  Рулонная штора Омега белая +1000 +1600 +2 +4200 +8400$"));
    EXPECT_EQ(lines.filter(manual).size(), 1) << r.out;
    EXPECT_EQ(lines.filter(QRegularExpression("^1  авто .* 2400 +2200 +3 +8710 +26130$")).size(), 1)
        << r.out;

    // A line with a scheme adds the column; hand-added materials sit under their line.
    const CliRun withScheme = show({"4"});
    ASSERT_EQ(withScheme.code, 0);
    const QStringList l4 = QString::fromStdString(withScheme.out).split(QLatin1Char('\n'));
    // The header ends with the scheme column only because order 4 has a line with a scheme.
    EXPECT_EQ(l4.filter(QRegularExpression("^№  А .*Сумма  Схема$")).size(), 1) << withScheme.out;
    // The hand-added material is printed as an indented row under its line and ends with the
    // manual marker.
    EXPECT_EQ(l4.filter(QRegularExpression("^ +17  Груз натяжителя +2  шт .* вручную$")).size(), 1)
        << withScheme.out;
    EXPECT_TRUE(l4.contains(QStringLiteral("без скидки:           да")));

    // The workstation's decimal separator reaches the text, never the JSON.
    NumberFormat::forceDecimalSeparator(QChar(','));
    EXPECT_TRUE(contains(show({"2"}).out, QStringLiteral("Всего: 32\u00A0804,00 руб")));
    EXPECT_TRUE(contains(show({"3"}).out, QStringLiteral(" 4,5  м ")));
    const CliRun j = show({"3", "--format", "json"});
    // The JSON still writes 4.5 with a dot, whatever separator is forced.
    EXPECT_TRUE(contains(j.out, QStringLiteral("\"quantity\": 4.5"))) << j.out;
}

TEST_P(OrderCommandTest, JsonHasStableKeysNumbersAndIsoDates)
{
    const QJsonObject o = json(4);
    const QStringList keys{"autoCalcOff",
                           "cashDesk",
                           "comment",
                           "counterparty",
                           "date",
                           "discount",
                           "id",
                           "installationWithoutDiscount",
                           "lines",
                           "mark",
                           "number",
                           "paid",
                           "priceType",
                           "project",
                           "readOnly",
                           "saleDocument",
                           "state",
                           "stateText",
                           "stornoService",
                           "totals"};
    // QJsonObject returns its keys sorted, so comparing them with this alphabetical list checks
    // the exact key set, with nothing missing and nothing extra.
    EXPECT_EQ(o.keys(), keys);
    EXPECT_EQ(o["number"].toInteger(), 4);
    // Order 4 is dated 16 days before today at 23:59, and its JSON date must parse as ISO.
    EXPECT_EQ(QDateTime::fromString(o["date"].toString(), Qt::ISODate),
              QDateTime(QDate::currentDate().addDays(-16), QTime(23, 59)));
    EXPECT_EQ(o["stateText"].toString(), QStringLiteral("В работе"));
    EXPECT_EQ(o["counterparty"]["name"].toString(), QStringLiteral("Сидоров Алексей Иванович"));
    // The discount must be a JSON number, not a string.
    EXPECT_TRUE(o["discount"].isDouble());
    EXPECT_EQ(o["discount"].toDouble(), 3);
    EXPECT_TRUE(o["installationWithoutDiscount"].toBool());
    // Order 4 has no sale document, and it is written as null instead of leaving the key out.
    EXPECT_TRUE(o["saleDocument"].isNull());
    EXPECT_FALSE(o["readOnly"].toBool());

    auto c = open();
    const QJsonArray lines = o["lines"].toArray();
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject line = lines.at(0).toObject();
    // The scheme id is read through the test's own connection, so the JSON is checked against the
    // stored column rather than against a fixed number.
    Query scheme = c->query(QStringLiteral("SELECT id_schema FROM t_PIn1GzZakTpro WHERE ID=:p;"));
    scheme.bindInt(QStringLiteral(":p"), line["id"].toInteger()).exec();
    ASSERT_TRUE(scheme.next());
    EXPECT_EQ(line["schemeId"].toInteger(), scheme.toInt(0));
    scheme.finish();
    EXPECT_EQ(line["width"].toDouble(), 1800);
    EXPECT_EQ(line["height"].toDouble(), 2500);
    EXPECT_FALSE(line["manual"].toBool());
    const QJsonArray materials = line["materials"].toArray();
    // Ten material rows are expected; the loop adds up their sums and keeps the row whose origin
    // is manual.
    ASSERT_EQ(materials.size(), 10);
    QJsonObject m;
    double materialTotal = 0;
    for (const QJsonValue &v : materials) {
        materialTotal += v["sum"].toDouble();
        if (v["origin"].toString() == QLatin1String("manual"))
            m = v.toObject();
    }
    DataServices services(*c);
    Query goods = c->query(QStringLiteral("SELECT ID FROM tTovar WHERE name=:p;"));
    goods.bindText(QStringLiteral(":p"), QStringLiteral("Груз натяжителя")).exec();
    ASSERT_TRUE(goods.next());
    // The expected price comes from the order's price type and date through `GetPrice`, so the
    // check follows whatever the demo price list holds.
    const double price
        = services.GetPrice(goods.toInt(0), o["priceType"]["id"].toInteger(),
                            QDateTime::fromString(o["date"].toString(), Qt::ISODate));
    goods.finish();
    EXPECT_EQ(m["name"].toString(), QStringLiteral("Груз натяжителя"));
    EXPECT_EQ(m["unit"].toString(), QStringLiteral("шт"));
    EXPECT_EQ(m["quantity"].toDouble(), 2);
    EXPECT_EQ(m["price"].toDouble(), price);
    EXPECT_EQ(m["sum"].toDouble(), 2 * price);
    EXPECT_EQ(m["typeCalc"].toInt(), 2);
    EXPECT_EQ(m["origin"].toString(), QStringLiteral("manual"));
    EXPECT_DOUBLE_EQ(line["materialTotal"].toDouble(), materialTotal);
    EXPECT_DOUBLE_EQ(o["totals"]["materials"].toDouble(), materialTotal);
    // Worked total: 4374 × 0.97 = 4242.78, which is shown as 4243.
    EXPECT_EQ(o["totals"]["order"].toDouble(), 4243) << "4374 less 3 %";

    // The JSON total of order 2 matches the 32,804 that the text form prints.
    EXPECT_EQ(json(2)["totals"].toObject()["order"].toDouble(), 32804);
}

TEST_P(OrderCommandTest, ShowWritesNothingAndLeavesOtherDesksLocksAlone)
{
    // Baseline for the user action log; showing orders must add no entries.
    const qint64 log = count("SELECT COUNT(*) FROM tListActionUsers;");
    // Each demo order from 1 to 6 is shown once in each format.
    for (int order = 1; order <= 6; ++order) {
        EXPECT_EQ(show({QString::number(order)}).code, 0);
        EXPECT_EQ(show({QString::number(order), "--format", "json"}).code, 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM tBlockingSprDoc;"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tListActionUsers;"), log);

    // Another desk holds order 1: the show is read-only and the desk keeps its lock.
    {
        auto c = open();
        DataServices desk(*c);
        ASSERT_TRUE(desk.TryBlocking(LockDocument, DocOrder, 1));
    }
    const CliRun r = show({"1"});
    EXPECT_TRUE(contains(r.out, QStringLiteral("№ 1 от ")));
    EXPECT_TRUE(contains(r.out, QStringLiteral("(Только чтение)")));
    EXPECT_TRUE(json(1)["readOnly"].toBool());
    // The command must not take or release that desk's lock; exactly one row for order 1 remains.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tBlockingSprDoc WHERE id_sprdoc=1;"), 1);

    // An order saved without lines yet: nothing to list, totals of nothing.
    qint64 empty = 0;
    {
        auto c = open();
        DataServices services(*c, 1);
        ScriptedPrompter prompter;
        OrderSettings settings;
        OrderEditor doc(services, prompter, settings);
        doc.load(-1);
        doc.setCounterparty(1, QString());
        doc.setProject(1, QString());
        ASSERT_EQ(doc.save(), OrderEditor::SaveOutcome::SavedStayOpen);
        empty = doc.orderId();
    }
    const QJsonObject o = json(empty);
    EXPECT_TRUE(o["lines"].toArray().isEmpty());
    // The -1 default makes a missing key fail the check instead of reading as 0.
    EXPECT_EQ(o["totals"]["order"].toDouble(-1), 0);
    EXPECT_EQ(o["totals"]["materials"].toDouble(-1), 0);
    EXPECT_TRUE(contains(show({QString::number(empty)}).out, QStringLiteral("Изделий нет")));
}

TEST_P(OrderCommandTest, MissingOrderAndBadArguments)
{
    // An unknown order exits 1 with nothing on stdout, and stderr has both the specific message
    // and the general parameter error.
    const CliRun missing = show({"99"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(contains(missing.err, QStringLiteral("заказ 99 не найден")));
    EXPECT_TRUE(contains(missing.err, QStringLiteral("Ошибка при передаче параметра!")));

    // Each of these is a usage error: a missing or unknown verb, an id of 0 or not a number, an
    // extra id, a missing or unknown format, or an unknown option. Every one must exit 2 with
    // empty stdout.
    const QStringList usage[] = {
        {"order"},
        {"order", "list"},
        {"order", "show"},
        {"order", "show", "0"},
        {"order", "show", "x"},
        {"order", "show", "1", "2"},
        {"order", "show", "1", "--format"},
        {"order", "show", "1", "--format", "xml"},
        {"order", "show", "1", "--bogus"},
    };
    for (const QStringList &args : usage) {
        const CliRun r = run(QStringList{"--db", m_database->target()} + args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
    }
    // Both the top-level help and the `order` help must describe the show command and its JSON
    // format.
    EXPECT_TRUE(contains(run({"--help"}).out, QStringLiteral("order show ORDER_ID")));
    EXPECT_TRUE(contains(run({"order", "--help"}).out, QStringLiteral("--format json")));
}

} // namespace

VORLAN_DB_TEST_SUITE(OrderCommandTest);

} // namespace vorlan::test
