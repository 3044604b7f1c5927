// A desk that ends in the middle of a command (killed, its network cut) leaves the database as
// it was before the command. The desk is stopped by the server while it waits inside the
// command's transaction, after its first writes: exactly what the database sees of a desk that
// was killed there.

#include "support/TestDatabase.h"

#include "demo/DemoDatabase.h"
#include "journal/OrderJournal.h"
#include "order/OrderEditor.h"
#include "platform/Prompter.h"
#include "platform/RowList.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace vorlan::test {
namespace {

// Says Yes to every question, as a user who goes on would.
class GoOnPrompter : public CollectingPrompter
{
public:
    bool confirm(const QString &text) override
    {
        info(text);
        return true;
    }
};

class CrashSafetyTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        if (GetParam() != "postgresql")
            GTEST_SKIP() << "a desk on the SQLite file is undone by the file's own journal";
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open();
        createDemoDatabase(*m_db);
        m_db->shareAfterStart();
    }

    // Every row a command of the order window or the journal writes, in a fixed order.
    QString state()
    {
        static const char *const tables[]
            = {"t_PIn1GzDocZakaz", "t_PIn1GzZakTpro", "t_PIn1GzZakTmat", "t_PIn1GzZakTZ",
               "t_PIn1GzHistOPL",  "tDocRaschod",     "tTabRaschod",     "tListActionUsers",
               "t_PIn1_MF",        "t_PIn1_MF_Tab"};
        QString text;
        for (const char *table : tables) {
            const RowList rows = loadRows(
                *m_db, QStringLiteral("SELECT * FROM %1 ORDER BY ID;").arg(QLatin1String(table)));
            text += QLatin1String(table) + QStringLiteral(": %1 rows\n").arg(rows.count());
            for (int r = 0; r < rows.count(); ++r) {
                for (const QString &column : rows.fields)
                    text += rows.value(r, column).toString() + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
        }
        return text;
    }

    qint64 orderWithoutSaleDocument()
    {
        return scalar("SELECT MIN(ID) FROM t_PIn1GzDocZakaz WHERE (id_DocReal IS NULL OR "
                      "id_DocReal=0) AND ID IN (SELECT id_doc FROM t_PIn1GzZakTpro);")
            .toLongLong();
    }
    QVariant scalar(const char *sql, qint64 id = 0)
    {
        Query q = m_db->query(QString::fromUtf8(sql));
        if (id > 0)
            q.bindInt(QStringLiteral(":pID"), id);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }

    // Runs the command on a desk of its own while this connection holds `block` (a lock the
    // command waits on after its first writes), stops that desk's session once it waits, and
    // checks that nothing of the command is left.
    void stoppedInTheMiddle(const QString &block,
                            const std::function<void(DataServices &, Prompter &)> &command)
    {
        const QString before = state();
        std::atomic<qint64> pid{0};
        std::atomic<bool> ended{false};
        {
            Transaction holder(*m_db);
            m_db->execute(block);
            std::thread desk([&] {
                try {
                    auto c = m_database->open(ShareMode::Shared, false);
                    {
                        Query q = c->query(QStringLiteral("SELECT pg_backend_pid();"));
                        q.exec();
                        q.next();
                        pid = q.toInt(0);
                    }
                    DataServices services(*c, 1);
                    GoOnPrompter prompter;
                    command(services, prompter);
                } catch (const std::exception &) {
                    // the session was ended under it
                }
                ended = true;
            });
            bool waiting = false;
            for (int i = 0; i < 400 && !waiting && !ended; ++i) {
                QThread::msleep(25);
                if (pid == 0)
                    continue;
                Query q = m_db->query(
                    QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid=:pPid AND "
                                   "wait_event_type='Lock';"));
                q.bindInt(QStringLiteral(":pPid"), pid);
                q.exec();
                waiting = q.next() && q.toInt(0) > 0;
            }
            if (waiting) {
                Query q = m_db->query(QStringLiteral("SELECT pg_terminate_backend(:pPid);"));
                q.bindInt(QStringLiteral(":pPid"), pid);
                q.exec();
            }
            desk.join();
            ASSERT_TRUE(waiting) << "the command never reached the held lock";
        } // the holder wrote nothing
        EXPECT_EQ(state(), before);
    }

    // The order opens editable on another desk afterwards: the stopped desk's lock is free.
    void opensEditable(qint64 order)
    {
        CollectingPrompter prompter;
        DataServices services(*m_db, 1);
        OrderSettings settings;
        settings.userId = 1;
        OrderEditor doc(services, prompter, settings);
        doc.load(order);
        EXPECT_TRUE(doc.loaded());
        EXPECT_FALSE(doc.readOnly()) << prompter.shown.join(QLatin1Char('\n')).toStdString();
        doc.releaseLocks();
    }

    static void inOrderWindow(DataServices &services, Prompter &prompter, qint64 order,
                              const std::function<void(OrderEditor &)> &command)
    {
        OrderSettings settings;
        settings.userId = 1;
        OrderEditor doc(services, prompter, settings);
        doc.load(order);
        ASSERT_FALSE(doc.readOnly());
        command(doc);
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db;
};

TEST_P(CrashSafetyTest, RecalculatingEveryLine)
{
    const qint64 order
        = scalar("SELECT MIN(ID) FROM t_PIn1GzDocZakaz WHERE (id_DocReal IS NULL OR id_DocReal=0) "
                 "AND ID IN (SELECT id_doc FROM t_PIn1GzZakTpro GROUP BY id_doc "
                 "HAVING COUNT(*) > 1);")
              .toLongLong();
    ASSERT_GT(order, 0);
    const qint64 lastLine
        = scalar("SELECT MAX(ID) FROM t_PIn1GzZakTpro WHERE id_doc=:pID;", order).toLongLong();
    // A dearer material first, so that the recalculation would change what it writes.
    m_db->execute(QStringLiteral("UPDATE tCena SET Cena=Cena*2;"));
    stoppedInTheMiddle(
        QStringLiteral("SELECT ID FROM t_PIn1GzZakTpro WHERE ID=%1 FOR UPDATE;").arg(lastLine),
        [&](DataServices &services, Prompter &prompter) {
            inOrderWindow(services, prompter, order, [](OrderEditor &doc) { doc.recalcAll(); });
        });
    opensEditable(order);
}

TEST_P(CrashSafetyTest, SavingTheOrder)
{
    const qint64 order = orderWithoutSaleDocument();
    stoppedInTheMiddle(QStringLiteral("LOCK TABLE tListActionUsers IN SHARE MODE;"),
                       [&](DataServices &services, Prompter &prompter) {
                           inOrderWindow(services, prompter, order, [](OrderEditor &doc) {
                               doc.setComment(QStringLiteral("изменено"));
                               doc.save();
                           });
                       });
    opensEditable(order);
}

TEST_P(CrashSafetyTest, WritingTheSaleDocument)
{
    const qint64 order = orderWithoutSaleDocument();
    stoppedInTheMiddle(QStringLiteral("LOCK TABLE tTabRaschod IN SHARE MODE;"),
                       [&](DataServices &services, Prompter &prompter) {
                           inOrderWindow(services, prompter, order,
                                         [](OrderEditor &doc) { doc.updateSaleDocument(); });
                       });
    opensEditable(order);
}

TEST_P(CrashSafetyTest, DeletingTheOrder)
{
    const qint64 order = orderWithoutSaleDocument();
    stoppedInTheMiddle(QStringLiteral("LOCK TABLE tListActionUsers IN SHARE MODE;"),
                       [&](DataServices &services, Prompter &prompter) {
                           ModuleSettings settings;
                           OrderJournal journal(services, prompter, settings, 1);
                           journal.deleteDocument(DocOrder, order, QStringLiteral("ошибка"));
                       });
    opensEditable(order);
}

INSTANTIATE_TEST_SUITE_P(Engines, CrashSafetyTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
} // namespace vorlan::test
