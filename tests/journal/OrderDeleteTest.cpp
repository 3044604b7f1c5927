/*
 * Tests deleting a production order from the journal, covering the order, its dependent rows, its
 * log entry and every way a delete can be refused or undone. The fixture helper builds an order
 * with one row in each dependent table, and rowsOf counts those rows again so a test can compare
 * the result with kAll or kNone. Each test queues answers on the fixture's prompter before calling
 * deleteRow or deleteDocument, then checks the outcome, the messages shown and the rows left. The
 * last test opens a second, read-only connection and checks that writes are refused before
 * anything is asked.
 */
#include "JournalFixture.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// An order with everything that hangs on it: a line with its material, condition value and
// replacement row, a job ticket scan, a scheme copied for the order with its segments, and a
// payment.
class OrderDeleteTest : public JournalFixture
{
protected:
    // The IDs needed to find the order's rows again. The scheme's segments point at the scheme,
    // not at the order, so its ID is kept as well.
    struct Dependents
    {
        qint64 order = 0;
        qint64 scheme = 0;
    };
    // Inserts the order, then one row in each dependent table. All of them hang on this order's ID
    // or on its single product line. docReal is stored on the order so a test can attach a sale
    // document, or an ID that has none.
    Dependents orderWithDependents(qint64 numdoc, qint64 docReal = 0)
    {
        Order o;
        o.numdoc = numdoc;
        o.docReal = docReal;
        Dependents d;
        d.order = order(o);
        const QString id = QString::number(d.order);
        // The product line's ID links the material, replacement, condition-value and scan rows to
        // this order.
        const qint64 line
            = db().insertQuery(QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, kolvo) "
                                              "VALUES (%1, 1);")
                                   .arg(id))
                  .execInsert();
        db().execute(QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, id_poduct_str, kolvo) "
                                    "VALUES (%1, %2, 3);")
                         .arg(id)
                         .arg(line));
        db().execute(
            QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_doc, id_Str_Doc_Prod) VALUES (%1, %2);")
                .arg(id)
                .arg(line));
        // The condition value hangs only on the product line, not on the order, and rowsOf does
        // not count it. It is meant to survive a delete.
        db().execute(
            QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES (%1, 7);")
                .arg(line));
        db().execute(QStringLiteral("INSERT INTO t_PIn1GzScan (id_doc, id_str, item, stage) "
                                    "VALUES (%1, %2, 1, 'Раскрой');")
                         .arg(id)
                         .arg(line));
        // The copied scheme refers to the order through type_mf, and rowsOf finds it the same way.
        // The catalogue scheme in the first test uses type_mf 0, so it is never matched.
        d.scheme = db().insertQuery(QStringLiteral("INSERT INTO t_PIn1_MF (kod, name, type_mf) "
                                                   "VALUES (1, 'Схема', %1);")
                                        .arg(id))
                       .execInsert();
        db().execute(QStringLiteral("INSERT INTO t_PIn1_MF_Tab (id_MF, num_Lam) VALUES (%1, 1);")
                         .arg(d.scheme));
        // The payment row is left out of rowsOf because a delete keeps payments, as the first test
        // checks.
        db().execute(QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, SummaOPL) VALUES "
                                    "(%1, 500);")
                         .arg(id));
        return d;
    }
    // The rows of each dependent table that belong to the order.
    QList<qint64> rowsOf(const Dependents &d)
    {
        const QString id = QString::number(d.order);
        const QString scheme = QString::number(d.scheme);
        return {
            count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz WHERE ID=" + id + ";"),
            count("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE id_doc=" + id + ";"),
            count("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE id_doc=" + id + ";"),
            count("SELECT COUNT(*) FROM t_PIn1GzZakTZ WHERE id_doc=" + id + ";"),
            count("SELECT COUNT(*) FROM t_PIn1_MF WHERE type_mf=" + id + ";"),
            count("SELECT COUNT(*) FROM t_PIn1_MF_Tab WHERE id_MF=" + scheme + ";"),
            count("SELECT COUNT(*) FROM t_PIn1GzScan WHERE id_doc=" + id + ";"),
        };
    }
    // One row per counted table, which is exactly what orderWithDependents creates.
    const QList<qint64> kAll{1, 1, 1, 1, 1, 1, 1};
    const QList<qint64> kNone{0, 0, 0, 0, 0, 0, 0};

    // Counts log entries with action code 450. Tests compare the count before and after a delete
    // to see whether one entry was added.
    qint64 logEntries()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=450;"));
    }
};

TEST_P(OrderDeleteTest, DeletesTheOrderAndItsRowsInOneStepAndLogsIt)
{
    // Two orders, so the test can show that only the chosen one loses its rows. The order created
    // second must be listed at row 1, which the ASSERT checks before row 1 is deleted.
    const Dependents kept = orderWithDependents(4);
    const Dependents gone = orderWithDependents(7);
    const qint64 catalogueScheme
        = db().insertQuery(QStringLiteral("INSERT INTO t_PIn1_MF (kod, name, type_mf) VALUES "
                                          "(2, 'Каталог', 0);"))
              .execInsert();
    // With setting 24 at 1, the delete asks for a reason after the confirmation. That is why two
    // answers are queued below.
    setParam(24, 1);
    OrderJournal &j = journal();
    j.RefreshWork();
    ASSERT_EQ(j.idOf(1), gone.order);

    // The reason has spaces around it. The log entry must hold it trimmed, so the check on kod_STR
    // below expects the text without them.
    m_prompter.answerConfirm(true).answerInput(QStringLiteral("  ошибка ввода "));
    EXPECT_EQ(j.deleteRow(1), OrderJournal::DeleteOutcome::Deleted);
    EXPECT_EQ(rowsOf(gone), kNone);
    EXPECT_EQ(rowsOf(kept), kAll);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF WHERE ID=%1;").arg(catalogueScheme)),
        1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzHistOPL WHERE idDocZakaz=%1;")
                        .arg(gone.order)),
              1)
        << "payments stay";
    // Each of the two orders added one condition value, and both remain after the delete.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUDoc;")), 2)
        << "condition values stay";

    // Exactly one entry is expected: user 1, the deleted order's number 7 in kod_INT, a text
    // naming the document, and the trimmed reason.
    Query q = db().query(QStringLiteral("SELECT id_user, kod_INT, ActionStr, kod_STR FROM "
                                        "tListActionUsers WHERE kod_action=450;"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), 1);
    EXPECT_EQ(q.toInt(1), 7);
    EXPECT_EQ(q.toText(2),
              QStringLiteral("Документ Заказ на производство №7 от 02.03.2026 удален"));
    EXPECT_EQ(q.toText(3), QStringLiteral("ошибка ввода"));
    EXPECT_FALSE(q.next());
    q.finish();
    EXPECT_EQ(m_prompter.shown(),
              (QStringList{QStringLiteral("Хотите действительно удалить элемент?"),
                           QStringLiteral("Причина:")}));
    // Only the kept order is left. Asking to stay on row 1 falls back to the last row, index 0.
    EXPECT_EQ(j.refreshKeepingPosition(1), 0);
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderDeleteTest, RefusalsLeaveEverything)
{
    const QString forbidden = QStringLiteral("Установлен запрет на удаление документов!");
    const QString inUse = QStringLiteral("Документ используется!\rУдаление запрещено!");
    const QString linked = QStringLiteral("Имеется ссылка на документ!\rУдаление запрещено!");
    using Outcome = OrderJournal::DeleteOutcome;
    enum SaleDoc { NoSaleDoc, Posted, Unposted, DeletedInHost };
    struct Case
    {
        const char *what;
        int param24, param19, level;
        bool locked;
        SaleDoc saleDoc;
        std::optional<bool> confirm;
        std::optional<QString> reason; // asked when param24 is 1
        Outcome outcome;
        QString message;
    };
    // Each case lists the settings, the user's level, whether a window holds the lock, the sale
    // document, the queued answers, the outcome and the one info message expected. The "reason
    // first" case shows that the reason is asked before the rights are checked.
    const Case cases[] = {
        {"No", 0, 0, 1, false, NoSaleDoc, false, {}, Outcome::NotAsked, {}},
        {"reason cancelled", 1, 0, 1, false, NoSaleDoc, true, std::nullopt, Outcome::NoReason, {}},
        {"reason blank",
         1,
         0,
         1,
         false,
         NoSaleDoc,
         true,
         QStringLiteral("  "),
         Outcome::NoReason,
         {}},
        {"reason first, then the rights", 1, 1, 2, false, NoSaleDoc, true, QStringLiteral("дубль"),
         Outcome::Forbidden, forbidden},
        {"rights", 0, 1, 2, false, NoSaleDoc, true, {}, Outcome::Forbidden, forbidden},
        {"open in a window", 0, 0, 1, true, NoSaleDoc, true, {}, Outcome::Locked, inUse},
        {"posted sale document",
         0,
         0,
         1,
         false,
         Posted,
         true,
         {},
         Outcome::HasSaleDocument,
         linked},
        {"unposted sale document",
         0,
         1,
         1,
         false,
         Unposted,
         true,
         {},
         Outcome::HasSaleDocument,
         linked},
        {"level 1 may delete; sale document gone",
         0,
         1,
         1,
         false,
         DeletedInHost,
         true,
         {},
         Outcome::Deleted,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setParam(24, c.param24);
        setParam(19, c.param19);
        // No sale document stores 0. DeletedInHost stores an ID that no sale document has, and
        // that case is still deleted. Otherwise a posted or unposted sale document is created and
        // blocks the delete.
        const qint64 docReal = c.saleDoc == NoSaleDoc       ? 0
                               : c.saleDoc == DeletedInHost ? 99999
                                                            : saleDocument(c.saleDoc == Posted);
        const Dependents d = orderWithDependents(3, docReal);
        if (c.locked) {
            // Takes the document lock through the services, as an open window would. A refused
            // delete must leave this lock in place.
            ASSERT_TRUE(services().TryBlocking(LockDocument, DocOrder, d.order));
        }
        m_prompter.clear();
        if (c.confirm)
            m_prompter.answerConfirm(*c.confirm);
        // The reason is queued only when setting 24 asks for one and the user said yes. An unused
        // answer would make the allAnswersUsed check fail.
        if (c.param24 == 1 && *c.confirm)
            m_prompter.answerInput(c.reason);
        // Log count before the call. Only a Deleted outcome may add exactly one entry.
        const qint64 logged = logEntries();

        OrderJournal &j = journal(c.level);
        EXPECT_EQ(j.deleteDocument(DocOrder, d.order), c.outcome);
        EXPECT_EQ(m_prompter.infos(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_TRUE(m_prompter.allAnswersUsed());
        const bool deleted = c.outcome == Outcome::Deleted;
        EXPECT_EQ(rowsOf(d), deleted ? kNone : kAll);
        EXPECT_EQ(logEntries(), logged + (deleted ? 1 : 0));
        if (c.locked) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc WHERE "
                                           "id_sprdoc=%1;")
                                .arg(d.order)),
                      1)
                << "the window's lock stays";
        }
        // Releases the lock so the next case, which makes a fresh order, starts without one.
        services().SetBlocking(LockDocument, DocOrder, d.order, false);
    }
}

TEST_P(OrderDeleteTest, AFailedStepRollsTheWholeDeleteBack)
{
    // After the first failed step, the steps that already ran must be rolled back with it.
    const Dependents d = orderWithDependents(5);
    // The material rows can no longer be deleted: the replacement rows and the schemes went
    // before them, and must come back.
    db().execute(QStringLiteral("ALTER TABLE t_PIn1GzZakTmat RENAME TO t_PIn1GzZakTmatX;"));
    OrderJournal &j = journal();
    m_prompter.answerConfirm(true);
    // A failed step shows one info message starting with the error text, and adds no log entry.
    EXPECT_EQ(j.deleteDocument(DocOrder, d.order), OrderJournal::DeleteOutcome::Failed);
    // The table is renamed back before rowsOf runs, because rowsOf queries the material table
    // under its usual name.
    db().execute(QStringLiteral("ALTER TABLE t_PIn1GzZakTmatX RENAME TO t_PIn1GzZakTmat;"));
    EXPECT_EQ(rowsOf(d), kAll);
    EXPECT_EQ(logEntries(), 0);
    ASSERT_EQ(m_prompter.infos().size(), 1);
    EXPECT_TRUE(
        m_prompter.infos().first().startsWith(QStringLiteral("Ошибка при удалении документа!\r")));

    // A missing order is passed over without a word.
    m_prompter.clear();
    m_prompter.answerConfirm(true);
    // An order ID that does not exist gives NotFound and shows no message.
    EXPECT_EQ(j.deleteDocument(DocOrder, 123456), OrderJournal::DeleteOutcome::NotFound);
    EXPECT_TRUE(m_prompter.infos().isEmpty());
    // An empty journal asks nothing.
    m_settings.gDateFirstG = QDateTime(QDate(2030, 1, 1), QTime());
    m_settings.gDateEndG = m_settings.gDateFirstG;
    j.RefreshWork();
    EXPECT_EQ(j.deleteRow(0), OrderJournal::DeleteOutcome::NotAsked);
}

// A database open read-only: the journal's writing commands refuse with its reason, before
// they ask anything.
TEST_P(OrderDeleteTest, ADatabaseOpenReadOnlyRefusesTheJournalsWritesWithItsReason)
{
    const Dependents d = orderWithDependents(1);
    const QList<qint64> before = rowsOf(d);
    // Shares the database so that a second, read-only connection can be opened on it.
    db().shareAfterStart();
    auto reader = m_database->openReadOnly();
    DataServices readerServices(*reader, 1);
    CollectingPrompter prompter;
    OrderJournal j(readerServices, prompter, m_settings, 1);
    const QString refusal = reader->readOnlyMessage();
    // writeRefusal returns the connection's read-only text, without showing it to the user.
    EXPECT_EQ(j.writeRefusal(), refusal);
    EXPECT_FALSE(j.canCreate(0));
    EXPECT_EQ(j.deleteDocument(DocOrder, d.order), OrderJournal::DeleteOutcome::Forbidden);
    EXPECT_FALSE(j.updateSaleFlags());
    // One refusal is shown for each of the three writing calls (create, delete, update sale
    // flags), and no confirmation is asked first.
    EXPECT_EQ(prompter.shown, QStringList(3, refusal));
    EXPECT_EQ(rowsOf(d), before);
    // The fixture's own journal is on a writable connection, so its refusal text is empty.
    EXPECT_TRUE(journal().writeRefusal().isEmpty()) << "a desk that can write";
}

VORLAN_DB_TEST_SUITE(OrderDeleteTest);

} // namespace
