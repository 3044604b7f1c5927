/*
 * UI tests of the order journal opened in a shown HostWindow with an MDI area, over three orders:
 * no. 1 on 2 March with state 0, no. 2 on 10 March for the other counterparty with state 2, and
 * no. 3 on 20 March with state 1. The period and document-kind dialogs come in through
 * JournalDialogs lambdas that build the real dialogs and let m_answerPeriod and m_answerKinds
 * press their buttons. Each test drives the grid with QTest keys and clicks, then checks the rows,
 * the current row, the host's MDI children and the prompter's recorded messages. Order windows are
 * found by scanning the host's MDI children for TfrmDOCZakaz.
 */
#include "JournalFixture.h"
#include "support/TestApplication.h"

#include "context/ModuleContext.h"
#include "HostWindow.h"
#include "journal/ui/JournalIcons.h"
#include "journal/ui/TfrmGurnalG.h"
#include "journal/ui/TfrmWorkshop.h"
#include "order/ui/TfrmDOCZakaz.h"
#include "shell/ui/TfrmListDocGMF.h"
#include "shell/ui/TfrmPeriod.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vorlan;
using namespace vorlan::test;

namespace {

QApplication &app()
{
    return deskApplication();
}

// The journal opened from the host's menu over a few orders of March 2026.
class JournalWindowTest : public JournalFixture
{
protected:
    void SetUp() override
    {
        // The application must exist before the fixture builds anything.
        app();
        JournalFixture::SetUp();
        if (IsSkipped())
            return;
        m_context.gConnection = &db();
        m_context.prompter = &m_prompter;
        m_context.services = std::make_unique<DataServices>(db(), 1);
        m_context.gHostRecord = makeHostRecord(1, 1, QStringLiteral("Оператор"));
        m_context.settings = m_settings;
        // The host is shown, and the test waits until it is exposed, so that focus, key clicks and
        // viewport grabs work on real widgets.
        m_host = std::make_unique<HostWindow>(db(), m_database->dir());
        m_context.gApplication = m_host.get();
        m_host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
        // One Order value is reused for all three inserts, so a field changed for one order
        // carries over: the third sets kontra back to m_kontra because the second set it to
        // m_other.
        Order o;
        o.numdoc = 1;
        o.dt = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        m_orders << order(o);
        o.numdoc = 2;
        o.dt = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
        o.kontra = m_other;
        o.state = 2;
        m_orders << order(o);
        o.numdoc = 3;
        o.dt = QDateTime(QDate(2026, 3, 20), QTime(9, 0));
        o.kontra = m_kontra;
        o.state = 1;
        m_orders << order(o);
    }
    void TearDown() override
    {
        m_host.reset(); // the module's windows go with the host, before the database
        // Windows closed with the host are deleted later; the deferred deletes are flushed so they
        // are destroyed before the services they use go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_context.services.reset();
        JournalFixture::TearDown();
    }

    TfrmGurnalG *open()
    {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a null result still fails the test.
        TfrmGurnalG *w = TfrmGurnalG::OpenGurnalSakaz(m_context, m_dialogs);
        EXPECT_TRUE(w);
        return w;
    }
    static int current(const TfrmGurnalG *w) { return w->dbGridSpr->currentIndex().row(); }
    static qint64 currentId(TfrmGurnalG *w)
    {
        // The ID of the grid's current row, read through the journal's model.
        return w->journal().rows().id(w->dbGridSpr->currentIndex().row());
    }
    QList<TfrmDOCZakaz *> orderWindows()
    {
        QList<TfrmDOCZakaz *> out;
        for (int i = 0; i < m_host->mdiChildCount(); ++i)
            if (auto *w = qobject_cast<TfrmDOCZakaz *>(m_host->mdiChild(i)))
                out << w;
        return out;
    }
    void closeOrderWindows()
    {
        // Each order window is closed through its parent, the MDI frame, and the deferred deletes
        // are flushed so orderWindows() no longer finds it.
        for (TfrmDOCZakaz *w : orderWindows())
            w->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Where a data cell of the grid is, in its viewport.
    static QPoint cellCentre(TfrmGurnalG *w, int row, int column)
    {
        // The centre of the cell's rectangle, in viewport coordinates, where QTest clicks on the
        // cell.
        return w->dbGridSpr->visualRect(w->dbGridSpr->model()->index(row, column)).center();
    }

    ModuleContext m_context;
    // The shell's dialogs, answered by the test.
    std::function<void(TfrmPeriod &)> m_answerPeriod;
    std::function<void(TfrmListDocGMF &)> m_answerKinds;
    // Each lambda builds the real dialog, hands it to the test's answer and reports whether it was
    // accepted; the answer must be set before the button that opens the dialog is clicked, since
    // calling an empty std::function throws.
    JournalDialogs m_dialogs{
        [this](QWidget *owner, ModuleSettings &settings) {
            TfrmPeriod dialog(settings.gDateFirstG, settings.gDateEndG, owner);
            m_answerPeriod(dialog);
            return dialog.result() == QDialog::Accepted;
        },
        [this](QWidget *owner, ModuleSettings &settings) {
            TfrmListDocGMF dialog(settings.gSelGurnalGMF, owner);
            m_answerKinds(dialog);
            return dialog.result() == QDialog::Accepted;
        },
    };
    std::unique_ptr<HostWindow> m_host;
    QList<qint64> m_orders;
};

// Rows run from the oldest order to the newest, so order no. 3 of 20 March is row 2 and is current
// when the window opens.
TEST_P(JournalWindowTest, OpensOnceWithTheNewestOrderCurrent)
{
    QPointer<TfrmGurnalG> w = open();
    ASSERT_EQ(m_host->mdiChildCount(), 1);
    EXPECT_EQ(w->tag(), 100);
    EXPECT_EQ(m_host->mdiChildClassName(0), QStringLiteral("TfrmGurnalG"));
    // The caption shows the period from the fixture's settings, 01.03.2026 to 31.03.2026.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Журнал МОДУЛЯ: Vorlan [01.03.2026 - 31.03.2026]"));
    EXPECT_EQ(current(w), 2);
    EXPECT_EQ(currentId(w), m_orders.last());
    EXPECT_TRUE(w->dbGridSpr->hasFocus() || !QApplication::focusWidget());
    const QAbstractItemModel *model = w->dbGridSpr->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{":::::", "Наименование", "Номер", "Дата", "Время", "Сумма",
                                   "Контрагент", "Пользователь", "Цех", "Комментарий"}));
    // The default sum 1234.5 is shown with the forced '.' as decimal point and ',' between
    // thousands: "1,234.50".
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("1,234.50"));
    EXPECT_EQ(model->index(0, 4).data().toString(), QStringLiteral("09:00:00"));
    for (QToolButton *b : {w->btnNewRec, w->btnEditRec, w->btnDelRec, w->btnRefresh, w->btnDiapazon,
                           w->btnSelectDoc, w->btnUpdateProvDoc})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    EXPECT_EQ(w->cbFieldsSearch->currentText(), QStringLiteral("Контрагент"));

    // The second call brings the same window back, restored.
    m_host->mdiArea()->subWindowList().at(0)->showMinimized();
    // The frame is minimised first, so the check below shows that the second open both returned
    // the same window and restored it.
    EXPECT_EQ(TfrmGurnalG::OpenGurnalSakaz(m_context, m_dialogs), w.data());
    EXPECT_EQ(m_host->mdiChildCount(), 1);
    EXPECT_FALSE(m_host->mdiChildMinimized(0));
}

TEST_P(JournalWindowTest, StateIconsAreSixDifferentImages)
{
    QList<QImage> images;
    // Each image is compared with all the earlier ones, so the six state icons are pairwise
    // different.
    for (int i = 0; i < 6; ++i) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintStateIcon(&p, QRectF(0, 0, 16, 16), i);
        p.end();
        EXPECT_FALSE(images.contains(image)) << i;
        images << image;
    }
    // The grid paints the row's icon: a posted sale document adds the badge.
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET flProvDocReal=1 WHERE ID=%1;")
                     .arg(m_orders.at(1)));
    TfrmGurnalG *w = open();
    QTableView *grid = w->dbGridSpr;
    auto cellImage = [&](int row) {
        // Row 0 is made current, so rows 1 and 2 are painted unselected and their icon cells can
        // be compared.
        grid->setCurrentIndex(grid->model()->index(0, 1)); // the icons of unselected rows
        return grid->viewport()->grab(grid->visualRect(grid->model()->index(row, 0))).toImage();
    };
    EXPECT_NE(cellImage(1), cellImage(2));
}

TEST_P(JournalWindowTest, KeysAndDoubleClicksOpenOrdersInTheOrderWindow)
{
    TfrmGurnalG *w = open();
    QTableView *grid = w->dbGridSpr;
    // Key clicks go to the widget with focus, so the grid takes it first.
    grid->setFocus();

    // Enter opens the current order; a double click on the titles or below the rows does not.
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(orderWindows().size(), 1);
    EXPECT_EQ(orderWindows().first()->editor().orderId(), m_orders.last());
    closeOrderWindows();
    QHeaderView *header = grid->horizontalHeader();
    // The double clicks land on the header of column 2 and 3 pixels above the bottom of the
    // viewport, below the three rows; neither may open an order.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                       QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                       QPoint(10, grid->viewport()->height() - 3));
    EXPECT_TRUE(orderWindows().isEmpty());
    // A single click makes row 0 current, and the double click on the same cell then opens order
    // no. 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(w, 0, 2));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(w, 0, 2));
    ASSERT_EQ(orderWindows().size(), 1);
    EXPECT_EQ(orderWindows().first()->editor().orderId(), m_orders.first());
    closeOrderWindows();

    // Insert starts a new order; the journal stays open beside it.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(orderWindows().size(), 1);
    // An order that has not yet been saved has no ID of 1 or more.
    EXPECT_LT(orderWindows().first()->editor().orderId(), 1);
    EXPECT_EQ(m_host->mdiChildCount(), 2);
    // The window asks whether to save when it closes, and the test answers No.
    m_prompter.answerConfirm(false); // "Сохранить документ?"
    closeOrderWindows();
    EXPECT_TRUE(orderWindows().isEmpty());

    // F5 reads the rows again and stays on the same row number.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    // Order no. 9 of 1 March 07:00 sorts before all the others, so after F5 row 1 holds order no.
    // 1: the row number stays the same but the order changes.
    orderAt(9, QDateTime(QDate(2026, 3, 1), QTime(7, 0)));
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(current(w), 1);
    EXPECT_EQ(currentId(w), m_orders.at(0));
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(JournalWindowTest, DeleteAsksRefusesAndReadsTheRowsAgain)
{
    TfrmGurnalG *w = open();
    QTableView *grid = w->dbGridSpr;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 1));

    // Held by another window: refused, nothing changes.
    ASSERT_TRUE(services().TryBlocking(LockDocument, DocOrder, m_orders.at(1)));
    m_prompter.answerConfirm(true);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(m_prompter.infos(),
              QStringList{QStringLiteral("Документ используется!\rУдаление запрещено!")});
    EXPECT_EQ(grid->model()->rowCount(), 3);
    services().SetBlocking(LockDocument, DocOrder, m_orders.at(1), false);

    // No: nothing. Yes: the order goes and the same row number is current.
    m_prompter.clear();
    m_prompter.answerConfirm(false);
    // The button asks first; answered No, all three orders remain.
    w->btnDelRec->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;")), 3);
    m_prompter.answerConfirm(true);
    // The third action of the popup menu deletes the order, here answered Yes.
    w->PopupMenu->actions().at(2)->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzDocZakaz WHERE ID=%1;")
                        .arg(m_orders.at(1))),
              0);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // Row 1 stays current and now holds order no. 3.
    EXPECT_EQ(current(w), 1);
    EXPECT_EQ(currentId(w), m_orders.at(2));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(JournalWindowTest, SearchPeriodAndKindsChangeTheRows)
{
    TfrmGurnalG *w = open();
    QTableView *grid = w->dbGridSpr;
    auto rowIds = [&] {
        QList<qint64> ids;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            ids << w->journal().rows().id(r);
        return ids;
    };

    // By counterparty as typed, then by number; Enter goes to the grid.
    w->FindStr->setFocus();
    // "ром" is typed one character at a time, so the search runs on each key; it finds the two
    // orders of «ООО Ромашка», and the newer of them, row 1, becomes current.
    for (const QChar c : QStringLiteral("ром"))
        QTest::sendKeyEvent(QTest::Click, w->FindStr, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(rowIds(), (QList<qint64>{m_orders.at(0), m_orders.at(2)}));
    EXPECT_EQ(current(w), 1) << "the newest of the rows found";
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to switch the
    // search to the number field at index 0.
    w->cbFieldsSearch->setCurrentIndex(0);
    emit w->cbFieldsSearch->activated(0);
    EXPECT_TRUE(rowIds().isEmpty()) << "no number begins with the text";
    EXPECT_TRUE(w->FindStr->hasFocus());
    // By number, "2" matches only order no. 2.
    w->FindStr->setText(QStringLiteral("2"));
    EXPECT_EQ(rowIds(), (QList<qint64>{m_orders.at(1)}));
    QTest::keyClick(w->FindStr, Qt::Key_Return);
    EXPECT_TRUE(grid->hasFocus());
    w->FindStr->clear();
    EXPECT_EQ(rowIds().size(), 3);

    // The period: the caption and the rows follow.
    m_answerPeriod = [](TfrmPeriod &period) {
        period.dtpFirst->setDate(QDate(2026, 3, 5));
        period.dtpEnd->setDate(QDate(2026, 3, 15));
        period.btnOk->click();
    };
    w->btnDiapazon->click();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Журнал МОДУЛЯ: Vorlan [05.03.2026 - 15.03.2026]"));
    EXPECT_EQ(rowIds(), (QList<qint64>{m_orders.at(1)}));
    // The dialog writes its dates back into the module context's settings, where the test reads
    // them.
    EXPECT_EQ(m_context.settings.gDateFirstG.date(), QDate(2026, 3, 5));

    // Kinds: unticking orders still lists orders.
    m_answerKinds = [](TfrmListDocGMF &kinds) {
        kinds.cbListDOC->item(0)->setCheckState(Qt::Unchecked);
        kinds.btnSelect->click();
    };
    w->btnSelectDoc->click();
    EXPECT_EQ(m_context.settings.gSelGurnalGMF, 1);
    EXPECT_EQ(rowIds(), (QList<qint64>{m_orders.at(1)}));
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(JournalWindowTest, SaleFlagsAndActivationReadTheRowsAgain)
{
    TfrmGurnalG *w = open();
    QTableView *grid = w->dbGridSpr;
    const qint64 doc = saleDocument(true);
    // Order no. 1 is linked to the posted sale document; with the question answered Yes, the
    // button writes flProvDocReal 1 into its row and leaves the same row current.
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=%1 WHERE ID=%2;")
                     .arg(doc)
                     .arg(m_orders.at(0)));
    grid->setCurrentIndex(grid->model()->index(0, 1));
    m_prompter.answerConfirm(true);
    w->btnUpdateProvDoc->click();
    EXPECT_EQ(w->journal().rows().field(0, QStringLiteral("flProvDocReal")).toInt(), 1);
    EXPECT_EQ(current(w), 0);

    // Coming back to the journal from an order window shows what changed meanwhile.
    const qint64 added = orderAt(8, QDateTime(QDate(2026, 3, 25), QTime(9, 0)));
    m_prompter.clear();
    TfrmDOCZakaz::OpenDocZakaz(m_context, m_orders.at(1));
    ASSERT_EQ(orderWindows().size(), 1);
    QMdiSubWindow *journalFrame = nullptr;
    for (QMdiSubWindow *s : m_host->mdiArea()->subWindowList())
        if (s->widget() == w)
            journalFrame = s;
    ASSERT_TRUE(journalFrame);
    // Activating the journal's frame, after the order window took the focus, makes the journal
    // read its rows again.
    m_host->mdiArea()->setActiveSubWindow(journalFrame);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(w->journal().rows().id(3), added);
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

VORLAN_DB_TEST_SUITE(JournalWindowTest);

} // namespace

// A scanner types the key and Enter into the scan box: the stage is recorded, the status line
// says so, the grid stands on the order with its progress; a refusal is shown, not recorded.
TEST_P(JournalWindowTest, ScanBoxRecordsTheStageAndShowsTheResult)
{
    // A line of two blinds on order no. 1 gives two tickets to scan.
    Query q = db().insertQuery(
        QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, kolvo) VALUES (:pDoc, 2);"));
    q.bindInt(QStringLiteral(":pDoc"), m_orders.first());
    const qint64 line = q.execInsert();
    QPointer<TfrmGurnalG> w = open();
    EXPECT_EQ(w->cbScanStage->currentText(), QStringLiteral("следующий этап"));
    // The stage box holds six entries, and its default, «следующий этап», records the ticket's
    // next stage: here «Раскрой» for a ticket that has no scans yet.
    EXPECT_EQ(w->cbScanStage->count(), 6);

    w->edScanKey->setFocus();
    QTest::keyClicks(w->edScanKey, ticketKey(line, 1));
    QTest::keyClick(w->edScanKey, Qt::Key_Return);
    EXPECT_TRUE(w->edScanKey->text().isEmpty()) << "ready for the next ticket";
    EXPECT_EQ(w->lblStatus->text(),
              QStringLiteral("Ярлык %1 (заказ №1): этап «Раскрой» отмечен.  Заказ №1: 0/2 готово.")
                  .arg(ticketKey(line, 1)));
    EXPECT_EQ(currentId(w), m_orders.first()) << "the grid stands on the scanned order";
    const QAbstractItemModel *model = w->dbGridSpr->model();
    EXPECT_EQ(model->index(current(w), 8).data().toString(), QStringLiteral("0/2 готово"));

    // The stage chosen beside the box; a key that is none is refused.
    w->cbScanStage->setCurrentText(QStringLiteral("Готово"));
    QTest::keyClicks(w->edScanKey, ticketKey(line, 2));
    // Enter from the keypad is accepted as well as Return; the second ticket marked «Готово» makes
    // the order 1/2 ready.
    QTest::keyClick(w->edScanKey, Qt::Key_Enter);
    EXPECT_EQ(model->index(current(w), 8).data().toString(), QStringLiteral("1/2 готово"));
    // "123" is refused with a message in the status line and not recorded, so the table still
    // holds only the two scans.
    QTest::keyClicks(w->edScanKey, QStringLiteral("123"));
    QTest::keyClick(w->edScanKey, Qt::Key_Return);
    EXPECT_TRUE(w->lblStatus->text().startsWith(QStringLiteral("«123» — не ключ ярлыка")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzScan;")).toInt(), 2);
    EXPECT_TRUE(m_prompter.shown().isEmpty());

    // The filter by stage.
    const int ready = w->cbStageFilter->findText(QStringLiteral("Готово"));
    w->cbStageFilter->setCurrentIndex(ready);
    // activated is emitted by hand because setCurrentIndex does not emit it; only order no. 1 has
    // a ticket whose latest stage is «Готово».
    emit w->cbStageFilter->activated(ready);
    EXPECT_EQ(ids(w->journal()), QList<qint64>{m_orders.first()});
    w->cbStageFilter->setCurrentIndex(0);
    emit w->cbStageFilter->activated(0);
    EXPECT_EQ(ids(w->journal()).size(), 3);

    // The workshop's screen opens once and lists the two scans of today.
    QPointer<TfrmWorkshop> shop = TfrmWorkshop::OpenWorkshop(m_context);
    ASSERT_TRUE(shop);
    EXPECT_EQ(TfrmWorkshop::OpenWorkshop(m_context), shop.data());
    EXPECT_EQ(shop->dbGridScan->model()->rowCount(), 2);
    ASSERT_EQ(shop->figures.size(), 5);
    EXPECT_EQ(shop->figures.at(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(shop->figures.at(3)->text(), QStringLiteral("1"));
}
