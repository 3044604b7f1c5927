// Arguments from outside judged the same way on both engines: IDs no row can have are not
// found, dates are whole dates of the documented forms, texts keep whole characters.

#include "CliDemoTest.h"
#include "CliRun.h"

#include <QFile>

namespace vorlan::test {
namespace {

// Eleven digits exceed 2147483647, the largest 32-bit signed value, so every lookup with this ID
// must report that the row is not found.
const QString kHuge = QStringLiteral("99999999999"); // beyond the 32-bit ID columns

// Demo fixture whose footprint lets a test check that the refused commands changed no table.
class HostileArgumentsTest : public CliDemoTest
{
protected:
    // What a command could have written: payments, the action log, orders, sale documents.
    QList<qint64> footprint()
    {
        // The counts come in a fixed table order, so two footprints compare element by element.
        QList<qint64> counts;
        for (const char *table :
             {"t_PIn1GzHistOPL", "tListActionUsers", "t_PIn1GzDocZakaz", "tDocRaschod"})
            counts << scalar(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table)))
                          .toLongLong();
        return counts;
    }
    // Directory for the report PDFs; a refused report must leave no file in it.
    QTemporaryDir m_out;
};

TEST_P(HostileArgumentsTest, IdsBeyondTheColumnsAreNotFound)
{
    const QString pdf = m_out.filePath(QStringLiteral("r.pdf"));
    // Taken before any command runs, so the final comparison covers every case.
    const QList<qint64> before = footprint();
    const struct
    {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"order", "show", kHuge}, "заказ 99999999999 не найден"},
        {{"order", "recalc", kHuge}, "заказ 99999999999 не найден"},
        {{"order", "explain", kHuge}, "заказ 99999999999 не найден"},
        {{"order", "check", kHuge}, "заказ 99999999999 не найден"},
        {{"order", "sale", kHuge}, "заказ 99999999999 не найден"},
        {{"order", "delete", kHuge}, "заказ 99999999999 не найден"},
        {{"order", "set", kHuge, "--comment", "x"}, "заказ 99999999999 не найден"},
        {{"order", "payments", kHuge}, "заказ 99999999999 не найден"},
        {{"order", "pay", kHuge, "10"}, "заказ 99999999999 не найден"},
        {{"order", "unpay", kHuge}, "платеж 99999999999 не найден"},
        {{"order", "preview-product", kHuge}, "изделие 99999999999 не найдено"},
        {{"sale", "post", kHuge}, "документ расхода 99999999999 не найден"},
        {{"sale", "post", "1", "--cost-price-type", kHuge}, "тип цен 99999999999 не найден"},
        {{"ticket", "status", kHuge}, "Заказа 99999999999 нет."},
        {{"ticket", "scan", "Z" + kHuge + "-1"}, "строки заказа 99999999999 нет"},
        {{"report", "order", kHuge, "--pdf", pdf}, "заказ 99999999999 не найден"},
        {{"report", "tickets", kHuge, "--pdf", pdf}, "Заказ 99999999999 не найден"},
        {{"report", "payments", "--from", "2026-01-01", "--to", "2026-12-31", "--counterparty",
          kHuge, "--pdf", pdf},
         "контрагент 99999999999 не найден"},
        {{"--user", kHuge, "order", "sale", "3"}, "Пользователь с кодом 99999999999 не найден"},
    };
    // Every case must exit 1 with its own not-found message, and its error text must never contain
    // "out of range".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(contains(r.err, QString::fromUtf8(c.message))) << r.err;
        EXPECT_FALSE(contains(r.err, QStringLiteral("out of range"))) << r.err;
    }
    // No case wrote anything, including the payment, delete, sale and user-switching commands.
    EXPECT_EQ(footprint(), before);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_P(HostileArgumentsTest, DatesAreWholeDatesOfTheDocumentedForms)
{
    const QString pdf = m_out.filePath(QStringLiteral("r.pdf"));
    const QList<qint64> before = footprint();
    // Wrong separators, a time, signs, a quoted tail, unpadded parts, the dotted form without
    // padding, an impossible day, year zero and the empty text are each a usage error (2) with
    // nothing on stdout, for every command that takes a date.
    for (const QString &bad :
         {QStringLiteral("2026/01/01"), QStringLiteral("2026-01-01T25:00:00"),
          QStringLiteral("2026-01-01T10:00:00"), QStringLiteral("-2026-01-01"),
          QStringLiteral("+2026-01-01"), QStringLiteral("2026-01-01' OR '1'='1"),
          QStringLiteral("2026-1-1"), QStringLiteral("1.1.2026"), QStringLiteral("2026-02-30"),
          QStringLiteral("0000-01-01"), QStringLiteral("")}) {
        for (const QStringList &args :
             {QStringList{"journal", "--from", bad}, QStringList{"journal", "--to", bad},
              QStringList{"order", "pay", "1", "10", "--date", bad},
              QStringList{"report", "payments", "--from", bad, "--to", "2026-12-31", "--pdf", pdf},
              QStringList{"report", "production", "--from", "2026-01-01", "--to", bad, "--pdf",
                          pdf}}) {
            SCOPED_TRACE((args.join(' ')).toStdString());
            const CliRun r = cli(args);
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
    // The date parameter takes a time of day too, and nothing else after the day.
    for (const QString &bad :
         {QStringLiteral("2026/01/01"), QStringLiteral("2026-01-01T25:00:00"),
          QStringLiteral("2026-01-01T10:00:00Z"), QStringLiteral("-2026-01-01"),
          QStringLiteral("2026-01-01T10:00:00; DROP TABLE tParApl"),
          QStringLiteral("2026-02-30")}) {
        SCOPED_TRACE(bad.toStdString());
        // Parameter 4 is refused with an hour of 25, a zone suffix, a sign, appended text or an
        // impossible day.
        EXPECT_EQ(cli({"param", "set", "4", bad}).code, 2);
    }
    EXPECT_EQ(footprint(), before);
    EXPECT_FALSE(QFile::exists(pdf));
    // A well-formed date and time is stored, then read back with a space in place of the T.
    ASSERT_EQ(cli({"param", "set", "4", "2026-01-01T10:20:30"}).code, 0);
    EXPECT_EQ(cli({"param", "get", "4"}).out, "2026-01-01 10:20:30\n");

    // Both documented forms, blanks around them aside, are the same day.
    for (const QString &good : {QStringLiteral("2026-03-10"), QStringLiteral("10.03.2026"),
                                QStringLiteral(" 2026-03-10 ")}) {
        // Each form pays order 1. stdout carries the new payment's ID, which is used to read the
        // stored date; only its day part is compared.
        const CliRun r = cli({"order", "pay", "1", "10", "--date", good});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(scalar(QStringLiteral("SELECT DateOPL FROM t_PIn1GzHistOPL WHERE ID=%1;")
                             .arg(QString::fromStdString(r.out).trimmed()))
                      .toString()
                      .left(10),
                  QStringLiteral("2026-03-10"));
    }
}

// The reason of a deletion is kept to the width of the log's column in whole characters.
TEST_P(HostileArgumentsTest, ACutTextKeepsWholeCharacters)
{
    // One character outside the Basic Multilingual Plane, held in the QString as a surrogate pair.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The reason is 249 letters, the emoji and a tail. The stored text keeps the letters and the
    // whole emoji and drops the tail, never half of the pair.
    const QString reason = QString(249, QLatin1Char('a')) + emoji + QStringLiteral("tail");
    // With parameter 24 set, a deletion needs a reason, and that reason is what gets logged.
    ASSERT_EQ(cli({"param", "set", "24", "1"}).code, 0);
    // The lowest order with no sale document, since an order linked to one is not deleted.
    const qint64 order
        = scalar("SELECT MIN(ID) FROM t_PIn1GzDocZakaz WHERE id_DocReal=0 OR id_DocReal IS NULL;")
              .toLongLong();
    ASSERT_GT(order, 0);
    const CliRun r = cli({"order", "delete", QString::number(order), "--reason", reason});
    ASSERT_EQ(r.code, 0) << r.err;
    // Action code 450 is the log entry that the deletion writes.
    EXPECT_EQ(scalar("SELECT kod_STR FROM tListActionUsers WHERE kod_action=450;").toString(),
              QString(249, QLatin1Char('a')) + emoji);
}

VORLAN_DB_TEST_SUITE(HostileArgumentsTest);

} // namespace
} // namespace vorlan::test
