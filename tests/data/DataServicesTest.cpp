/*
 * Checks DataServices against a fresh host database of each engine. The areas are parameters,
 * order numbering, prices by date, stock and reserve, record locks, next codes, the user action
 * log and per-user defaults. A further test checks that repeated calls with new IDs reuse prepared
 * statements instead of adding new ones. The last test, outside the fixture, covers the pure
 * helpers for barcodes, document table names and comparison signs. Each test reads back through
 * the services or through raw SQL via scalar and query.
 */
#include "support/TestDatabase.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {
class DataServicesTest : public HostDbTest
{
protected:
    // Inserts an order document of kind 50 with the given number and date. This is the raw
    // material NextDocNumber counts from.
    void addOrder(int number, const QDateTime &when)
    {
        Query q = db().query(QStringLiteral("INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, "
                                            "kod_vid_doc) VALUES (:pNum, :pDt, 50);"));
        q.bindInt(QStringLiteral(":pNum"), number).bindDateTime(QStringLiteral(":pDt"), when);
        q.exec();
    }
};
} // namespace

TEST_P(DataServicesTest, ParametersByColumn)
{
    // On a fresh database, parameter 101 reads as 0 and is flagged missing.
    EXPECT_EQ(services().ReadParam(101).toInt(), 0);
    EXPECT_TRUE(services().paramMissing());
    db().execute(QStringLiteral("DELETE FROM tParApl WHERE ParKod=101;"));
    // With no row for the key, WriteParam inserts one; a number lands in snachInt.
    services().WriteParam(101, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT snachInt FROM tParApl WHERE ParKod=101;")).toDouble(),
              1.0);
    EXPECT_EQ(services().ReadParam(101).toDouble(), 1.0);
    EXPECT_FALSE(services().paramMissing());
    services().WriteParam(101, 5);
    // A second write to the same key updates its one row instead of adding another.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tParApl WHERE ParKod=101;")).toInt(), 1);

    // A row with only its key reads as an empty string, and it does not count as missing.
    db().execute(QStringLiteral("INSERT INTO tParApl (ParKod) VALUES (12);"));
    EXPECT_EQ(services().ReadParam(12), QVariant(QString()));
    EXPECT_FALSE(services().paramMissing());
    services().WriteParam(12, QStringLiteral("ООО \"Жалюзи\""));
    EXPECT_EQ(services().ReadParam(12).toString(), QStringLiteral("ООО \"Жалюзи\""));
    const QDateTime when(QDate(2026, 5, 1), QTime(8, 0));
    // Strings, including ones with quotes, and date-times both round-trip unchanged.
    services().WriteParam(4, when);
    EXPECT_EQ(services().ReadParam(4).toDateTime(), when);
}

TEST_P(DataServicesTest, OrderNumberingContinuousOrByYear)
{
    const QDate today(2026, 6, 15);
    // With no orders at all, numbering starts at 1.
    EXPECT_EQ(services().NextDocNumber(50, today), 1);
    // 40 orders dated through 2025, then 7 in early 2026.
    for (int n = 1; n <= 40; ++n)
        addOrder(n, QDateTime(QDate(2025, 1, 1).addDays(n * 8), QTime(10, 0)));
    for (int n = 1; n <= 7; ++n)
        addOrder(n, QDateTime(QDate(2026, 1, 1).addDays(n), QTime(10, 0)));
    // Without parameter 42, numbering runs on across years: the highest number, 40, plus 1.
    EXPECT_EQ(services().NextDocNumber(50, today), 41) << "parameter 42 missing: continuous";
    services().WriteParam(42, 1);
    // Parameter 42 set to 1 counts within the date's year: 2026 holds numbers 1 to 7, so the next
    // is 8.
    EXPECT_EQ(services().NextDocNumber(50, today), 8);
    EXPECT_EQ(services().NextDocNumber(50, QDate(2027, 1, 1)), 1) << "new year, no order yet";
    services().WriteParam(42, 0);
    EXPECT_EQ(services().NextDocNumber(50, today), 41);
    // Kind 4 has no documents here and ignores parameter 42.
    EXPECT_EQ(services().NextDocNumber(4, today), 1) << "sales are always continuous";
}

TEST_P(DataServicesTest, PricesByDate)
{
    const QDate day(2026, 4, 10);
    services().SetPrice(7, 1, 100, QDateTime(day, QTime(15, 0)));
    services().SetPrice(7, 1, 120, QDateTime(day, QTime(16, 0)));
    // Two prices for the same goods, type and day leave one row, and the later one wins.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tCena WHERE Id_Tovar=7;")).toInt(), 1);
    // A time earlier on that same day still reads 120, so prices take effect by day rather than by
    // hour.
    EXPECT_EQ(services().GetPrice(7, 1, QDateTime(day, QTime(9, 0))), 120);
    services().SetPrice(7, 1, 90, QDateTime(day.addDays(-30), QTime(0, 0)));
    services().SetPrice(7, 2, 70, QDateTime(day, QTime(0, 0)));
    EXPECT_EQ(services().GetPrice(7, 1, QDateTime(day.addDays(-1), QTime(23, 59))), 90);
    EXPECT_EQ(services().GetPrice(7, 1, QDateTime(day.addDays(100), QTime())), 120);
    // Before the earliest price the result is 0. Type 2 keeps a price list of its own.
    EXPECT_EQ(services().GetPrice(7, 1, QDateTime(day.addDays(-31), QTime())), 0);
    EXPECT_EQ(services().GetPrice(7, 2, QDateTime(day, QTime(12, 0))), 70);
}

TEST_P(DataServicesTest, StockAndReserve)
{
    const QDateTime t(QDate(2026, 2, 1), QTime(12, 0));
    db().execute(QStringLiteral(
        "INSERT INTO tRegDvigToROL (id_tovar, id_sklad, dt_record, kolvo) "
        "VALUES (5, 1, '2026-01-10 10:00:00', 10), (5, 2, '2026-01-11 10:00:00', 4), "
        "(5, 1, '2026-01-20 10:00:00', -3), (5, 1, '2026-03-01 10:00:00', 100), "
        "(6, 1, '2026-01-10 10:00:00', 1);"));
    db().execute(
        QStringLiteral("INSERT INTO tRegReservTov (id_tovar, dt_record, kolvo) "
                       "VALUES (5, '2026-01-15 00:00:00', 2.5), (5, '2026-01-16 00:00:00', -1);"));
    // All warehouses up to t: 10 + 4 - 3 = 11. The March row comes after t and is not counted.
    EXPECT_EQ(services().StockBalance(5, 0, t), 11);
    // Warehouse 1 alone: 10 - 3 = 7.
    EXPECT_EQ(services().StockBalance(5, 1, t), 7);
    // Goods ID 0 and goods with no movements both give 0.
    EXPECT_EQ(services().StockBalance(0, 0, t), 0);
    EXPECT_EQ(services().StockBalance(99, 0, t), 0);
    // Reserve up to t: 2.5 - 1 = 1.5.
    EXPECT_EQ(services().ReservedQty(5, t), 1.5);
}

TEST_P(DataServicesTest, LocksCodesLogAndDefaults)
{
    services().SetBlocking(1, 10, 7, true);
    services().SetBlocking(1, 10, 7, true);
    // Setting the same lock twice keeps a single row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")).toInt(), 1);
    EXPECT_TRUE(services().IsBlocked(1, 10, 7));
    // The element kind is part of the lock, so kind 0 on the same record is free.
    EXPECT_FALSE(services().IsBlocked(0, 10, 7));
    // A duplicate row written directly; releasing must remove it as well.
    db().execute(QStringLiteral("INSERT INTO tBlockingSprDoc (kodTypeElementa, kodTypeSprDoc, "
                                "id_sprdoc) VALUES (1, 10, 7);"));
    services().SetBlocking(1, 10, 7, false);
    EXPECT_FALSE(services().IsBlocked(1, 10, 7)) << "every matching row goes";

    // With no goods, the first product code is 1.
    EXPECT_EQ(services().NextProductCode(), 1);
    db().execute(QStringLiteral("INSERT INTO tTovar (kod, name) VALUES (41, 'x');"));
    // The next code after the existing kod 41 is 42.
    EXPECT_EQ(services().NextCode(10), 42);
    EXPECT_EQ(services().NextGroupCode(11), 1);

    // A 300-character text is stored cut to 250 characters; the logged user is 1.
    services().LogUserAction(610, 41, QString(300, QLatin1Char('a')), QStringLiteral("x"));
    Query q = db().query(
        QStringLiteral("SELECT id_user, kod_action, ActionStr, kod_INT FROM tListActionUsers;"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), 1);
    EXPECT_EQ(q.toInt(1), 610);
    EXPECT_EQ(q.toText(2).size(), 250);
    q.finish();

    db().execute(QStringLiteral("INSERT INTO tKontra (kod, name) VALUES (1, 'Покупатель');"));
    const qint64 kontra = scalar(QStringLiteral("SELECT MAX(ID) FROM tKontra;")).toLongLong();
    db().execute(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) "
                                "VALUES (3, 7, %1), (3, 9, 1);")
                     .arg(kontra));
    // For element 7 the default resolves to the counterparty, together with its name.
    DefaultElement e = services().GetDefaultElement(3, 7);
    EXPECT_EQ(e.ID, kontra);
    EXPECT_EQ(e.Name, QStringLiteral("Покупатель"));
    EXPECT_EQ(services().GetDefaultElement(3, 9).ID, 1);
    // A user with no default row gets ID 0. Once the counterparty row is deleted, element 7 also
    // gives 0.
    EXPECT_EQ(services().GetDefaultElement(4, 7).ID, 0);
    db().execute(QStringLiteral("DELETE FROM tKontra;"));
    EXPECT_EQ(services().GetDefaultElement(3, 7).ID, 0);
}

TEST_P(DataServicesTest, TryBlockingTakesOnlyAFreeLock)
{
    // The first take succeeds and a second take of the same lock fails. Changing the kind, the
    // element kind or the ID each gives a separate lock.
    EXPECT_TRUE(services().TryBlocking(1, 20, 5));
    EXPECT_FALSE(services().TryBlocking(1, 20, 5));
    EXPECT_TRUE(services().TryBlocking(1, 23, 5)) << "another kind is another record";
    EXPECT_TRUE(services().TryBlocking(0, 20, 5));
    EXPECT_TRUE(services().TryBlocking(1, 20, 6));
    services().SetBlocking(1, 20, 5, true);
    // SetBlocking on a lock that is already held adds no row: the four rows are the four distinct
    // locks taken above.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc;")).toInt(), 4);
    services().SetBlocking(1, 20, 5, false);
    EXPECT_FALSE(services().IsBlocked(1, 20, 5));
    EXPECT_TRUE(services().IsBlocked(1, 20, 6));
    // Once released, the lock can be taken again.
    EXPECT_TRUE(services().TryBlocking(1, 20, 5));

    // Taken inside a command that is undone, the lock is undone with it.
    {
        Transaction command(db());
        EXPECT_TRUE(services().TryBlocking(0, 50, 9));
        EXPECT_TRUE(services().IsBlocked(0, 50, 9));
    }
    EXPECT_FALSE(services().IsBlocked(0, 50, 9));
    // Leaving the block without committing rolls back the lock and restores the depth to 0.
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(DataServicesTest, ServicesKeepOneStatementPerShapeWhateverTheIds)
{
    const QDateTime t(QDate(2026, 2, 1), QTime(12, 0));
    // 40 users, each with a default of element 7 pointing at an ID equal to the user ID.
    for (qint64 user = 1; user <= 40; ++user) {
        Query q = db().query(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, "
                                            "Id_def_Element) VALUES (:pUser, 7, :pUser);"));
        q.bindInt(QStringLiteral(":pUser"), user).exec();
    }
    // One call of every service with IDs derived from id. Only the IDs change between rounds,
    // never the shape of the SQL.
    auto round = [&](qint64 id) {
        services().GetPrice(id, id % 3, t);
        services().SetPrice(id, 1, double(id), t);
        services().SetPrice(id, 1, double(id) + 1, t);
        services().StockBalance(id, id, t);
        services().StockBalance(id, 0, t);
        services().ReservedQty(id, t);
        services().IsBlocked(1, 10, id);
        services().SetBlocking(1, 10, id, true);
        services().TryBlocking(1, 10, id);
        services().SetBlocking(1, 10, id, false);
        services().WriteParam(int(1000 + id), QStringLiteral("x"));
        services().WriteParam(int(1000 + id), QStringLiteral("y"));
        services().ReadParam(int(1000 + id));
        services().GetDefaultElement(id, 7);
        services().GetDefaultElement(id, 8);
        services().LogUserAction(610, id, QStringLiteral("a"), QStringLiteral("b"));
    };
    round(1);
    round(2);
    // After two rounds every statement shape is cached, so 38 more rounds must not grow the cache.
    // Growth would mean IDs are being formatted into the SQL text.
    const int shapes = db().statementCacheSize();
    for (qint64 id = 3; id <= 40; ++id)
        round(id);
    EXPECT_EQ(db().statementCacheSize(), shapes);
    // The last SetPrice of the round wrote 40 + 1.
    EXPECT_EQ(services().GetPrice(40, 1, t), 41);
    EXPECT_EQ(services().ReadParam(1040).toString(), QStringLiteral("y"));
    // The default points at 40, but no counterparty row exists for it, so the ID resolves to 0.
    EXPECT_EQ(services().GetDefaultElement(40, 7).ID, 0) << "no counterparty 40";
}

VORLAN_DB_TEST_SUITE(DataServicesTest);

TEST(DataServices, BarcodeTablesAndSigns)
{
    // Results are always 13-character strings. For the large inputs only the first 12 characters
    // are compared.
    EXPECT_EQ(MakeBarcode(123, 4), QStringLiteral("2000001230046"));
    EXPECT_EQ(MakeBarcode(1234567890, 12345).left(12), QStringLiteral("212345678123"));
    EXPECT_EQ(MakeBarcode(0, 0), QStringLiteral("2000000000008"));
    EXPECT_EQ(DocTableName(4), QStringLiteral("tDocRaschod"));
    EXPECT_EQ(DocTableName(50), QStringLiteral("t_PIn1GzDocZakaz"));
    // Kinds without a table of their own give an empty name.
    EXPECT_EQ(DocTableName(10), QString());
    EXPECT_EQ(DocTabTableName(8), QStringLiteral("tTabVzrPost"));
    EXPECT_EQ(DocTabTableName(6), QString());
    // Codes 1 to 5 map to comparison signs; 0 and 6 give an empty string.
    const char *signs[] = {"", "<", ">", "=", "<=", ">=", ""};
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(CompareOpText(code), QString::fromLatin1(signs[code]));
}
