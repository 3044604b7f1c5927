/*
 * Drives the change-preview dialog against the demo database with real locking between two
 * connections. The browse test reads the tree the dialog builds: one top item per order, lines
 * below, materials below those. It then presses the recalculate button and checks that only the
 * checked order's stored total moves, to the previewed figure, and that the dialog recomputes its
 * preview afterwards. The pending test checks which decision each save button reports and that
 * unchecking an order removes it from the recalculation list.
 */
#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "context/ModuleContext.h"
#include "demo/DemoDatabase.h"
#include "order/ui/TfrmChangePreview.h"
#include "platform/NumberFormat.h"

#include <QPushButton>
#include <QTreeWidget>

namespace vorlan::test {
namespace {

// The preview window over the demo database, the roller blind's fabric piece made wider: the
// open orders 3 and 6 change, order 3 is open in another window.
class ChangePreviewWindowTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // Called before the skip check, so the application object exists before any widget of the
        // test is made.
        deskApplication();
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "VORLAN_TEST_PG is not set";
        NumberFormat::forceDecimalSeparator(QChar('.'));
        m_database = std::make_unique<TestDatabase>(GetParam());
        m_db = m_database->open(ShareMode::Shared);
        createDemoDatabase(*m_db);
        // Every composition row adding 50 to a now adds 130, so lines using that formula need a
        // larger piece.
        m_db->execute(QStringLiteral("UPDATE t_PIn1ProductTab SET kolvoSTR='(a+130)*(b+300)/"
                                     "1000000' WHERE kolvoSTR='(a+50)*(b+300)/1000000';"));
        m_context.gConnection = m_db.get();
        m_context.prompter = &m_prompter;
        m_context.services = std::make_unique<DataServices>(*m_db, 1);
        m_context.gHostRecord = makeHostRecord(1, 1, QStringLiteral("Оператор"));
        m_other = m_database->open(ShareMode::Shared);
        // m_other keeps this lock for the whole test as a member; the assertion stops the test if
        // order 3 could not be locked.
        ASSERT_TRUE(DataServices(*m_other, 1).TryBlocking(LockDocument, DocOrder, 3));
    }
    void TearDown() override
    {
        m_context.services.reset();
        NumberFormat::forceDecimalSeparator(QChar());
    }
    // Computes a fresh preview for product 4 on each call, so each window sees the database as it
    // is then.
    ChangePreview preview()
    {
        return ProductChangePreview(*m_context.services, OrderSettings::fromContext(m_context))
            .compute(PreviewScope::product(4));
    }
    double orderTotal(qint64 order)
    {
        Query q = m_db->query(
            QStringLiteral("SELECT summadoc FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(order));
        q.exec();
        // -1 stands for an order row that was not found.
        return q.next() ? q.toDouble(0) : -1;
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_db, m_other;
    ScriptedPrompter m_prompter;
    ModuleContext m_context;
};

TEST_P(ChangePreviewWindowTest, ListsOrdersLinesAndMaterialsAndRecalculatesTheChosenOnes)
{
    const ChangePreview p = preview();
    TfrmChangePreview window(m_context, p, TfrmChangePreview::Mode::Browse);
    QTreeWidget *tree = window.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // Order 3 is the first top-level item.
    const QTreeWidgetItem *held = tree->topLevelItem(0);
    EXPECT_TRUE(held->text(0).startsWith(QStringLiteral("Заказ № 3 от ")));
    EXPECT_FALSE(held->flags() & Qt::ItemIsUserCheckable) << "an order open elsewhere";
    EXPECT_EQ(held->text(8), QStringLiteral("заказ открыт в другом окне"));
    ASSERT_EQ(held->childCount(), 1);
    const QTreeWidgetItem *line = held->child(0);
    EXPECT_EQ(line->text(1), QStringLiteral("пересчитывается"));
    EXPECT_EQ(line->text(2), QStringLiteral("изменено 1"));
    ASSERT_EQ(line->childCount(), 1);
    EXPECT_EQ(line->child(0)->text(0), QStringLiteral("Ткань рулонная Омега белая"));
    // Only order 6 is chosen, because order 3's item cannot be checked.
    EXPECT_EQ(window.chosenOrders(), QList<qint64>{6});

    const double before3 = orderTotal(3);
    // The recalc button asks for confirmation; allAnswersUsed at the end checks that it did.
    m_prompter.answerConfirm(true);
    window.findChild<QPushButton *>(QStringLiteral("btnRecalc"))->click();
    // Only the first 22 characters are compared, since the rest of the message is not fixed here.
    EXPECT_EQ(m_prompter.infos().value(0).left(22), QStringLiteral("Заказ № 6: пересчитан,"));
    EXPECT_DOUBLE_EQ(orderTotal(6), p.orders.at(1).totalAfter);
    // Order 3 was not chosen, so its stored total stays as it was.
    EXPECT_DOUBLE_EQ(orderTotal(3), before3);
    // The list is worked out again: order 6 has nothing left to change.
    EXPECT_FALSE(window.preview().orders.at(1).changed());
    EXPECT_TRUE(window.chosenOrders().isEmpty());
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(ChangePreviewWindowTest, APendingChangeIsSavedWithTheOrdersChosen)
{
    TfrmChangePreview window(m_context, preview(), TfrmChangePreview::Mode::Pending);
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(),
              QStringLiteral("Не сохранять"));
    window.findChild<QPushButton *>(QStringLiteral("btnSaveRecalc"))->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(window.decision().save);
    EXPECT_EQ(window.decision().recalculate, QList<qint64>{6});
    // A second window over a new preview, with order 6 unchecked before the plain save.
    TfrmChangePreview other(m_context, preview(), TfrmChangePreview::Mode::Pending);
    other.setChosen(6, false);
    other.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
    EXPECT_TRUE(other.decision().save);
    EXPECT_TRUE(other.decision().recalculate.isEmpty());
}

VORLAN_DB_TEST_SUITE(ChangePreviewWindowTest);

} // namespace
} // namespace vorlan::test
