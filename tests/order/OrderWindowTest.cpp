#include "LineFixture.h"
#include "support/TestApplication.h"

#include "catalogues/ui/CataloguePickers.h"
#include "catalogues/ui/TfrmSelSprG.h"
#include "context/ModuleContext.h"
#include "HostWindow.h"
#include "order/LineExplanationText.h"
#include "order/OrderPrintout.h"
#include "order/TicketKey.h"
#include "order/ui/LineExplanationPanel.h"
#include "order/ui/TfrmDOCZakaz.h"
#include "order/ui/TfrmEditDateOPL.h"
#include "order/ui/TfrmHistoryOPL.h"
#include "order/ui/TfrmMemoTXT.h"
#include "platform/QueryRowsModel.h"
#include "products/Restrictions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

using namespace vorlan;
using namespace vorlan::test;

namespace {

QApplication &app()
{
    return deskApplication();
}

// Types text the way the keyboard does, letter by letter, Cyrillic included.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The window of an order opened as the host opens it, over the database of the fixture Base.
template<typename Base>
class WindowFixture : public Base
{
protected:
    void SetUp() override
    {
        app();
        Base::SetUp();
        if (this->IsSkipped())
            return;
        m_context.gConnection = &this->db();
        m_context.prompter = &this->m_prompter;
        m_context.services = std::make_unique<DataServices>(this->db(), 1);
        m_context.gHostRecord = makeHostRecord(1, 1, QStringLiteral("Оператор"));
        m_context.settings.gDefKassa = this->m_kassa;
        m_context.settings.gIDUslStorno = this->m_storno;
    }
    void TearDown() override
    {
        // Windows the test left open go before the database.
        for (QPointer<TfrmDOCZakaz> &w : m_windows)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_context.services.reset();
        Base::TearDown();
    }

    // A window of its own (not in a host) on a stored order or a new one, shown and active so
    // that focus moves as it does for the user.
    TfrmDOCZakaz *openWindow(qint64 id)
    {
        auto *w = new TfrmDOCZakaz(m_context);
        m_windows << w;
        w->LoadDocZakaz(id);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    static bool gone(const QPointer<TfrmDOCZakaz> &w)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    ModuleContext m_context;
    QList<QPointer<TfrmDOCZakaz>> m_windows;
};

class OrderWindowTest : public WindowFixture<OrderFixture>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name) VALUES (7, :pN);"));
        q.bindText(QStringLiteral(":pN"), QStringLiteral("Вертикальные жалюзи Лайн"));
        m_product = q.execInsert();
    }

    // An order saved before with one line of the product.
    qint64 orderWithLine(qint64 *line = nullptr)
    {
        StoredOrder o;
        o.skidka = 0;
        const qint64 order = storedOrder(o);
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, kolvo, cena, "
            "summa, fl_auto, id_schema) VALUES (:pDoc, :pProd, 0, 0, 1, 0, 0, 0, 0);"));
        q.bindInt(QStringLiteral(":pDoc"), order).bindInt(QStringLiteral(":pProd"), m_product);
        const qint64 id = q.execInsert();
        if (line)
            *line = id;
        return order;
    }
    double lineValue(qint64 line, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzZakTpro WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(line))
            .toDouble();
    }

    qint64 m_product = 0;
};

TEST_P(OrderWindowTest, NewOrderFromTheMenuStaysOpenAfterItsFirstSaveWithItsLinesOpen)
{
    HostWindow host(db(), m_database->dir());
    m_context.gApplication = &host;
    QPointer<TfrmDOCZakaz> w = TfrmDOCZakaz::CreateNewSakaz(m_context);
    ASSERT_EQ(host.mdiChildCount(), 1);
    ASSERT_EQ(host.mdiChild(0), w.data());
    EXPECT_EQ(w->tag(), 100);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ: ЗАКАЗ"));
    EXPECT_FALSE(w->btnAddProdukt->isEnabled());
    EXPECT_FALSE(w->btnCalcZakaz->isEnabled());
    EXPECT_FALSE(w->PageControlDOC->isTabVisible(1)) << "no materials before the first save";
    EXPECT_EQ(w->PageControlDOC->tabText(0), QStringLiteral("ЗАКАЗ"));
    EXPECT_EQ(w->PageControlDOC->tabText(2), QStringLiteral("Таблица замены"));

    m_prompter.answerPick(PickedRow{m_kontra, QStringLiteral("ООО Ромашка")});
    w->btnAddKA->click();
    m_prompter.answerPick(PickedRow{m_proect, QStringLiteral("Офис")});
    w->btnAddProect->click();
    EXPECT_EQ(w->leKA->text(), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(w->leProect->text(), QStringLiteral("Офис"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));

    w->btnSave->click();
    ASSERT_FALSE(gone(w)) << "a new order stays open so that lines can be added";
    EXPECT_EQ(host.mdiChildCount(), 1);
    const qint64 id = w->document().IDDoc();
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;"), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ"));
    EXPECT_EQ(w->edtNumDoc->text(), QStringLiteral("1"));
    EXPECT_TRUE(w->btnAddProdukt->isEnabled());
    EXPECT_TRUE(w->btnCalcZakaz->isEnabled());
    EXPECT_TRUE(w->PageControlDOC->isTabVisible(1));
    EXPECT_EQ(w->PageControlDOC->tabText(1), QStringLiteral("Список материалов"));
    EXPECT_EQ(locks(50, id), 1);

    // Insert on the line grid adds a line; the journal's opener finds this window again.
    m_prompter.answerPick(PickedRow{m_product, QStringLiteral("Вертикальные жалюзи Лайн")});
    QTest::keyClick(w->TabDoc, Qt::Key_Insert);
    ASSERT_EQ(w->TabDoc->model()->rowCount(), 1);
    EXPECT_EQ(w->TabDoc->model()->index(0, 3).data().toString(),
              QStringLiteral("Вертикальные жалюзи Лайн"));
    EXPECT_TRUE(w->btnDelProdukt->isEnabled());
    // Opened a second time, the order comes up read-only beside this window.
    QPointer<TfrmDOCZakaz> second = TfrmDOCZakaz::OpenDocZakaz(m_context, id);
    m_windows << second;
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), w.data());
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));
    EXPECT_FALSE(second->btnSave->isEnabled());
    EXPECT_EQ(second->btnSave->toolTip(),
              QStringLiteral("Сохранить документ\n(недоступно: заказ открыт только для чтения: он "
                             "открыт в другом окне)"))
        << "another window of this program: nothing more to say";
    second->btnCancel->click();
    EXPECT_TRUE(gone(second));
    EXPECT_EQ(host.mdiChildCount(), 1);
    EXPECT_EQ(locks(50, id), 1) << "the read-only window leaves the first one's lock";

    // The line is written already and the header is saved: closing asks nothing.
    w->btnSave->click();
    EXPECT_TRUE(gone(w)) << "saving a stored order closes its window";
    EXPECT_EQ(host.mdiChildCount(), 0);
    EXPECT_EQ(locks(50, id), 0);
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderWindowTest, TypedWidthCommitsThroughTheEditBoxWithEitherSeparator)
{
    const struct
    {
        QChar workstation;
        const char *typed;
    } cases[] = {{QChar('.'), "1,5"}, {QChar(','), "1.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        NumberFormat::forceDecimalSeparator(c.workstation);
        qint64 line = 0;
        TfrmDOCZakaz *w = openWindow(orderWithLine(&line));
        QTableView *grid = w->TabDoc;
        ASSERT_EQ(grid->model()->rowCount(), 1);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));

        // Enter opens the box over the cell with the value selected; Enter commits it and gives
        // the focus back to the grid.
        QTest::keyClick(grid, Qt::Key_Return);
        ASSERT_TRUE(w->EditTXT->isVisible());
        EXPECT_EQ(w->EditTXT->selectedText(), QStringLiteral("0"));
        EXPECT_EQ(w->EditTXT->width(), grid->columnWidth(int(LineColumn::Width) - 1) + 2);
        QTest::keyClicks(w->EditTXT, QString::fromLatin1(c.typed));
        QTest::keyClick(w->EditTXT, Qt::Key_Return);
        EXPECT_FALSE(w->EditTXT->isVisible());
        EXPECT_TRUE(grid->hasFocus());
        EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 1.5);
        EXPECT_EQ(grid->model()->index(0, int(LineColumn::Width) - 1).data().toString(),
                  QStringLiteral("1") + c.workstation + QStringLiteral("5"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));

        // Leaving the box commits as well, once.
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Height) - 1));
        w->TabDocDblClick();
        ASSERT_TRUE(w->EditTXT->isVisible());
        QTest::keyClicks(w->EditTXT, QStringLiteral("2") + c.workstation + QStringLiteral("25"));
        w->leKoment->setFocus();
        EXPECT_FALSE(w->EditTXT->isVisible());
        EXPECT_DOUBLE_EQ(lineValue(line, "b_param"), 2.25);
        EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 1.5);

        // Escape leaves the value as it was.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClicks(w->EditTXT, QStringLiteral("9"));
        QTest::keyClick(w->EditTXT, Qt::Key_Escape);
        EXPECT_FALSE(w->EditTXT->isVisible());
        EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 1.5);
        EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();

        m_prompter.answerConfirm(false); // "Сохранить документ?"
        w->close();
        m_prompter.clear();
    }
}

TEST_P(OrderWindowTest, AWidthOutsideTheBoundsIsAskedAboutAndTheLineMarked)
{
    ProductRestrictions r;
    r.bounds.maxA = 2800;
    Restrictions(db()).saveProduct(m_product, r);
    qint64 line = 0;
    TfrmDOCZakaz *w = openWindow(orderWithLine(&line));
    QTableView *grid = w->TabDoc;
    const QModelIndex name = grid->model()->index(0, int(LineColumn::Name) - 1);
    EXPECT_TRUE(name.data(Qt::ToolTipRole).toString().isEmpty());
    const auto type = [&](const char *text) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClicks(w->EditTXT, QString::fromLatin1(text));
        QTest::keyClick(w->EditTXT, Qt::Key_Return);
    };
    const QString rule = QStringLiteral("Ширина 3200 мм вне допустимого диапазона изделия "
                                        "«Вертикальные жалюзи Лайн»: не более 2800 мм");
    m_prompter.answerConfirm(false);
    type("3200");
    EXPECT_EQ(m_prompter.shown().last(),
              rule + QStringLiteral("\r\rЗаписать, несмотря на ограничение?"));
    EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 0);
    EXPECT_EQ(grid->model()->index(0, int(LineColumn::Width) - 1).data().toString(), "0");

    m_prompter.answerConfirm(true);
    type("3200");
    EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 3200);
    // Written against the rule: amber, the rule in the hint of the name.
    EXPECT_EQ(w->document().restrictionMark(0), 2);
    EXPECT_EQ(grid->model()->index(0, int(LineColumn::Name) - 1).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Записано вопреки ограничению:\n") + rule);
    EXPECT_TRUE(m_prompter.allAnswersUsed());

    // The bound narrowed later: reopened, the line breaks a rule it was not written against.
    r.bounds.maxA = 2000;
    Restrictions(db()).saveProduct(m_product, r);
    m_prompter.answerConfirm(false); // "Сохранить документ?"
    w->close();
    m_prompter.clear();
    w = openWindow(
        scalar(QStringLiteral("SELECT id_doc FROM t_PIn1GzZakTpro WHERE ID=%1;").arg(line))
            .toLongLong());
    EXPECT_EQ(w->document().restrictionMark(0), 1);
    EXPECT_TRUE(w->TabDoc->model()
                    ->index(0, int(LineColumn::Name) - 1)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Нарушены ограничения:\nШирина 3200 мм")));
}

TEST_P(OrderWindowTest, PrintingFollowsTheTabAndTheCalculationSwitch)
{
    const qint64 order = orderWithLine();
    ASSERT_TRUE(services().TryBlocking(LockDocument, DocOrder, order)); // another window
    TfrmDOCZakaz *w = openWindow(order);
    QList<ReportData> printed;
    QStringList titles;
    w->viewer = [&](const ReportData &data, const QString &title) {
        printed << data;
        titles << title;
    };
    // Read-only, the order still prints and its conditions of sale can be edited.
    EXPECT_TRUE(w->btnPrint->isEnabled());
    EXPECT_TRUE(w->btnHELP->isEnabled());
    QString shownText;
    QTimer::singleShot(0, w, [&] {
        auto *memo = qobject_cast<TfrmMemoTXT *>(QApplication::activeModalWidget());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->windowTitle(), QStringLiteral("Дополнительная информация"));
        shownText = memo->text();
        memo->MemoTXT->setPlainText(QStringLiteral("Первое условие\nВторое условие"));
        memo->BitBtn1->click();
    });
    w->btnHELP->click();
    EXPECT_EQ(shownText, OrderPrintout::kInitialInfoText);
    EXPECT_EQ(OrderPrintout::storedAdditionalInfo(db()),
              QStringLiteral("Первое условие\nВторое условие"));

    w->btnPrint->click(); // "ЗАКАЗ"
    w->PageControlDOC->setCurrentIndex(2);
    w->btnPrint->click(); // "Таблица замены"
    ASSERT_EQ(printed.size(), 2) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(printed[0].reportName, QStringLiteral("Sakaz_F1"));
    EXPECT_EQ(printed[0].params.value("Str2"), QStringLiteral("Второе условие"));
    EXPECT_EQ(printed[1].reportName, QStringLiteral("SakazM_F5"));
    EXPECT_EQ(titles, QStringList(2, QStringLiteral("Output Options")));

    // With the calculation switched off nothing prints.
    TfrmDOCZakaz *other = openWindow(orderWithLine());
    ASSERT_TRUE(other->btnPrint->isEnabled());
    other->btnAutoCalc->click();
    ASSERT_TRUE(other->btnAutoCalc->isChecked());
    EXPECT_FALSE(other->btnPrint->isEnabled());
    EXPECT_FALSE(other->btnHELP->isEnabled());
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(OrderWindowTest, JarlykPrintsATicketPerBlindUnderTheNumberTheWindowShows)
{
    qint64 line = 0;
    const qint64 order = orderWithLine(&line);
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=2 WHERE ID=%1;").arg(line));
    TfrmDOCZakaz *w = openWindow(order);
    QList<ReportData> printed;
    w->viewer = [&](const ReportData &data, const QString &) {
        printed << data;
    };
    ASSERT_TRUE(w->btnJarlyk->isEnabled());
    ASSERT_NE(w->btnJarlyk->menu(), nullptr);
    const QList<QAction *> pages = w->btnJarlyk->menu()->actions();
    ASSERT_EQ(pages.size(), 2);

    w->edtNumDoc->selectAll();
    typeText(w->edtNumDoc, QStringLiteral("77")); // typed, not saved
    pages[1]->trigger();
    ASSERT_EQ(printed.size(), 1) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(printed[0].reportName, QStringLiteral("Jarlyk58x40"));
    EXPECT_EQ(printed[0].params.value("NumDoc"), QStringLiteral("77"));
    const RowList &tickets = printed[0].dataSets.value("RvDSJarlyk").rows;
    ASSERT_EQ(tickets.count(), 2);
    EXPECT_EQ(tickets.text(1, "TicketKey"), ticketKey(line, 2));

    // An order without lines has nothing to print, and says so.
    TfrmDOCZakaz *empty = openWindow(storedOrder({}));
    empty->viewer = w->viewer;
    empty->btnJarlyk->menu()->actions()[0]->trigger();
    EXPECT_EQ(printed.size(), 1);
    ASSERT_FALSE(m_prompter.infos().isEmpty());
    EXPECT_TRUE(m_prompter.infos().last().contains(QStringLiteral("нет изделий")))
        << m_prompter.infos().last().toStdString();
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(OrderWindowTest, ReadOnlyWindowDisablesEveryChangingControlAndItsGrids)
{
    qint64 line = 0;
    const qint64 order = orderWithLine(&line);
    ASSERT_TRUE(services().TryBlocking(LockDocument, DocOrder, order)); // another window
    TfrmDOCZakaz *w = openWindow(order);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));

    const QList<QWidget *> changing{
        w->btnSave,           w->dtDateDoc,     w->rgState,      w->btnAddKA,
        w->btnAddProect,      w->btnAddTC,      w->cbOplata,     w->sOpl,
        w->leSkidka,          w->PanDU,         w->cbModeSkd,    w->stKassa,
        w->btnAddProdukt,     w->btnDelProdukt, w->btnEditStr,   w->btnAddDelSHM,
        w->btnViewCHM,        w->btnNewName,    w->btnCalcZakaz, w->btnAutoCalc,
        w->btnDocRealRefresh, w->btnAddMat,     w->btnDelMat,    w->btnSelProect,
        w->btnAddTZ,          w->btnDelTZ,      w->btnAddUst,    w->btnDelUst,
        w->cbDU_ONE,          w->btnDU,         w->cbDUTwo};
    for (QWidget *control : changing)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    for (QLineEdit *edit : {w->edtNumDoc, w->leKoment, w->lePometka})
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    EXPECT_TRUE(w->btnCancel->isEnabled());
    EXPECT_TRUE(w->PageControlDOC->isTabVisible(1)) << "the materials can be looked at";

    // The grid's keys and double click edit nothing.
    QTableView *grid = w->TabDoc;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(w->EditTXT->isVisible());
    w->TabDocDblClick();
    EXPECT_FALSE(w->EditTXT->isVisible());
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE ID=%1;").arg(line)),
              1);
    // Nor does a double click on the replacement table open the goods catalogue.
    w->PageControlDOC->setCurrentIndex(2);
    w->TabTZDblClick();

    // Closing asks nothing and leaves the other window's lock alone.
    QPointer<TfrmDOCZakaz> window = w;
    w->btnCancel->click();
    EXPECT_TRUE(gone(window));
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(locks(50, order), 1);
}

TEST_P(OrderWindowTest, PostedSaleDocumentShowsRedAndOpensReadOnly)
{
    StoredOrder o;
    o.docReal = saleDocument(17, true);
    TfrmDOCZakaz *w = openWindow(storedOrder(o));
    EXPECT_TRUE(w->document().ReadOnlyDoc());
    EXPECT_EQ(w->stDocReal->text(),
              QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № 17 от 05.03.2026 г."));
    EXPECT_EQ(w->stDocReal->palette().color(QPalette::WindowText).red(), 200);
    EXPECT_EQ(w->LabNameDoc->palette().color(QPalette::Window), QColor(230, 40, 40));
    EXPECT_FALSE(w->btnSave->isEnabled());
}

TEST_P(OrderWindowTest, ClosingAnUnsavedWindowAsksToSave)
{
    // A stored order with a new comment: Yes saves it on the way out.
    const qint64 order = orderWithLine();
    QPointer<TfrmDOCZakaz> w = openWindow(order);
    w->leKoment->setFocus();
    w->leKoment->selectAll();
    typeText(w->leKoment, QStringLiteral("доставка в субботу"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));
    m_prompter.answerConfirm(true);
    w->btnCancel->click();
    EXPECT_TRUE(gone(w));
    ASSERT_EQ(m_prompter.shown(), QStringList{QStringLiteral("Сохранить документ?")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT koment FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(order))
                  .toString(),
              QStringLiteral("доставка в субботу"));
    EXPECT_EQ(locks(50, order), 0);

    // A new order: No closes it without writing anything.
    m_prompter.clear();
    w = openWindow(-1);
    m_prompter.answerConfirm(false);
    w->close();
    EXPECT_TRUE(gone(w));
    EXPECT_EQ(m_prompter.shown(), QStringList{QStringLiteral("Сохранить документ?")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;"), 1);
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderWindowTest, MaterialPageWalksThroughTheLinesWithTheLineGrid)
{
    qint64 first = 0;
    const qint64 order = orderWithLine(&first);
    Query q = db().insertQuery(
        QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, new_name_prod, kolvo, "
                       "fl_auto) VALUES (:pDoc, :pProd, :pName, 1, 0);"));
    q.bindInt(QStringLiteral(":pDoc"), order)
        .bindInt(QStringLiteral(":pProd"), m_product)
        .bindText(QStringLiteral(":pName"), QStringLiteral("Спальня, левое окно"));
    q.execInsert();
    TfrmDOCZakaz *w = openWindow(order);
    w->PageControlDOC->setCurrentIndex(1);
    EXPECT_EQ(w->LabNameProd->text(), QStringLiteral("Вертикальные жалюзи Лайн"));
    EXPECT_FALSE(w->btnMatUp->isEnabled());
    ASSERT_TRUE(w->btnMatDown->isEnabled());

    w->btnMatDown->click();
    EXPECT_EQ(w->LabNameProd->text(), QStringLiteral("Спальня, левое окно"));
    EXPECT_EQ(w->TabDoc->currentIndex().row(), 1);
    EXPECT_TRUE(w->btnMatUp->isEnabled());
    EXPECT_FALSE(w->btnMatDown->isEnabled());

    // Moving in the line grid moves the materials page along.
    w->TabDoc->setCurrentIndex(w->TabDoc->model()->index(0, 3));
    EXPECT_EQ(w->document().currentLineId(), first);
    EXPECT_EQ(w->LabNameProd->text(), QStringLiteral("Вертикальные жалюзи Лайн"));
}

TEST_P(OrderWindowTest, ChangingTheProductOpensTheSelectionDialogOnTheLinesName)
{
    QtPrompter prompter;
    installCataloguePickers(prompter, m_context);
    m_context.prompter = &prompter;
    TfrmDOCZakaz *w = openWindow(orderWithLine());

    QString searched, current;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<TfrmSelSprG *>(QApplication::activeModalWidget())) {
            searched = dialog->FindStr->text();
            const QModelIndex row = dialog->DBGridSpr->currentIndex();
            current = row.siblingAtColumn(2).data().toString();
            dialog->reject();
        }
    });
    look.start(20);
    w->btnEditStr->click();
    look.stop();
    EXPECT_EQ(searched, QStringLiteral("Вертикальные жалюзи Лайн"));
    EXPECT_EQ(current, QStringLiteral("Вертикальные жалюзи Лайн"));
    delete w; // it asks through this test's prompter
    m_context.prompter = &m_prompter;
}

VORLAN_DB_TEST_SUITE(OrderWindowTest);

// A product of a fabric, a cord and a chain whose length comes from the single condition, with
// two further conditions for the floating panel; a second line of a product without any.
class OrderWindowExtrasTest : public WindowFixture<LineFixture>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        m_cord = goods(QStringLiteral("Шнур"), 10);
        m_chain = goods(QStringLiteral("Цепь"), 30);
        m_service = goods(QStringLiteral("Монтаж"), 500);
        m_blind = product(QStringLiteral("Римская штора"));
        compositionRow(m_blind, 1, m_fabric, QStringLiteral("1"));
        compositionRow(m_blind, 2, m_cord, QStringLiteral("2"));
        compositionRow(m_blind, 3, m_chain, QStringLiteral("h+1"));
        const qint64 control = condition(QStringLiteral("Управление"), 1);
        m_left = value(control, QStringLiteral("Слева"), QStringLiteral("0"));
        m_right = value(control, QStringLiteral("Справа"), QStringLiteral("2"));
        const qint64 colour = condition(QStringLiteral("Цвет"), 0);
        value(colour, QStringLiteral("Белый"));
        const qint64 mount = condition(QStringLiteral("Крепление"), 0);
        value(mount, QStringLiteral("Потолок"));
        m_wall = value(mount, QStringLiteral("Стена"));
        m_line = productLine(m_blind, 1000, 1000, 2);
        m_second = productLine(m_roller, 500, 500, 1);
    }
    qint64 condition(const QString &name, int showOne)
    {
        Query q
            = db().insertQuery(QStringLiteral("INSERT INTO t_PIn1DUName (NameDu) VALUES (:pN);"));
        q.bindText(QStringLiteral(":pN"), name);
        const qint64 c = q.execInsert();
        db().execute(QStringLiteral("INSERT INTO t_PIn1DUSpr (id_product, id_du, show_one) VALUES "
                                    "(%1, %2, %3);")
                         .arg(m_blind)
                         .arg(c)
                         .arg(showOne));
        return c;
    }
    // A value of a condition; with h it gives the composition the variable h.
    qint64 value(qint64 conditionId, const QString &name, const QString &h = {})
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1DUZnach (id_DU, NameZnachDU) VALUES (:pC, :pN);"));
        q.bindInt(QStringLiteral(":pC"), conditionId).bindText(QStringLiteral(":pN"), name);
        const qint64 id = q.execInsert();
        if (!h.isEmpty()) {
            Query v = db().query(
                QStringLiteral("INSERT INTO t_PIn1DUVar (id_du_znach, NameVarDU, formula, "
                               "id_tab_search, uslovie) VALUES (:pV, 'h', :pF, 0, 0);"));
            v.bindInt(QStringLiteral(":pV"), id).bindText(QStringLiteral(":pF"), h);
            v.exec();
        }
        return id;
    }
    QList<qint64> chosenValues()
    {
        QList<qint64> ids;
        for (const QVariantList &row :
             loadRows(db(), QStringLiteral("SELECT id_DU_Znach FROM t_PIn1DUDoc ORDER BY ID;"))
                 .rows)
            ids << row.value(0).toLongLong();
        return ids;
    }
    static QStringList items(const QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    // Where the grid's delegate puts ink in a cell (black text on white), relative to the cell.
    static QRect inkOf(QTableView *grid, const QModelIndex &index)
    {
        const QRect cell = grid->visualRect(index);
        QImage image(cell.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), cell.size());
        option.font = grid->font();
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::Base, Qt::white);
        option.state = QStyle::State_Enabled;
        option.widget = grid;
        {
            QPainter painter(&image);
            grid->itemDelegateForIndex(index)->paint(&painter, option, index);
        }
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }
    int rowOfName(QTableView *grid, int column, const QString &name)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, column).data().toString() == name)
                return r;
        return -1;
    }

    qint64 m_cord = 0, m_chain = 0, m_service = 0, m_blind = 0, m_left = 0, m_right = 0, m_wall = 0,
           m_line = 0, m_second = 0;
};

using Rows = QList<QVariantList>;

TEST_P(OrderWindowExtrasTest, TheReplacementTabDropsSwapsAndBringsBackAMaterial)
{
    TfrmDOCZakaz *w = openWindow(m_order);
    w->PageControlDOC->setCurrentIndex(2);
    QTableView *grid = w->TabTZ;
    QAbstractItemModel *rows = grid->model();
    EXPECT_EQ(w->LabNameProdTZ->text(), QStringLiteral("Римская штора"));
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Расчетный материал"));
    EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Действительный материал"));
    EXPECT_TRUE(w->btnAddTZ->isEnabled());
    EXPECT_FALSE(w->btnDelTZ->isEnabled());

    // A double click on the empty table adds a row: it drops its material from the line at once
    // and shows "НЕТ" 50 pixels in.
    m_prompter.answerPick(PickedRow{m_fabric, QStringLiteral("Ткань Лён")});
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(m_prompter.pickRequests().back().mode, int(KindGoods));
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Ткань Лён"));
    EXPECT_EQ(materialRows(m_line), (Rows{{m_cord, 4.0, 10.0, 40.0, 0}}));
    const QRect dropped = inkOf(grid, rows->index(0, 1));
    EXPECT_GE(dropped.left(), 50);
    EXPECT_LT(dropped.left(), 56);
    EXPECT_GE(dropped.top(), 2);
    EXPECT_TRUE(w->btnDelTZ->isEnabled());

    // A double click on the actual material's column chooses it: the fabric comes back as it.
    const QModelIndex actual = rows->index(0, 1);
    m_prompter.answerPick(PickedRow{m_tube, QStringLiteral("Труба 25")});
    const QPoint inCell = grid->visualRect(actual).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, inCell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, inCell);
    EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("Труба 25"));
    EXPECT_EQ(materialRows(m_line),
              (Rows{{m_tube, 2.0, 80.0, 160.0, 0}, {m_cord, 4.0, 10.0, 40.0, 0}}));
    EXPECT_LT(inkOf(grid, rows->index(0, 1)).left(), 50) << "the name, not \"НЕТ\"";

    // The arrows walk through the lines with the table.
    w->btnDownTZ->click();
    EXPECT_EQ(w->LabNameProdTZ->text(), QStringLiteral("Рулонная штора"));
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_FALSE(w->btnDelTZ->isEnabled());
    EXPECT_FALSE(w->btnDownTZ->isEnabled());
    w->btnUpTZ->click();
    EXPECT_EQ(w->LabNameProdTZ->text(), QStringLiteral("Римская штора"));
    ASSERT_EQ(rows->rowCount(), 1);

    // "Удалить строку/значение": first the actual material goes, then the row.
    w->btnDelTZ->click();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_GE(inkOf(grid, rows->index(0, 1)).left(), 50);
    EXPECT_EQ(materialRows(m_line), (Rows{{m_cord, 4.0, 10.0, 40.0, 0}}));
    w->btnDelTZ->click();
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(materialRows(m_line),
              (Rows{{m_fabric, 2.0, 250.0, 500.0, 0}, {m_cord, 4.0, 10.0, 40.0, 0}}));
    EXPECT_FALSE(w->btnDelTZ->isEnabled());

    m_prompter.answerPick(PickedRow{m_cord, QStringLiteral("Шнур")});
    w->btnAddTZ->click();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Шнур"));
    EXPECT_EQ(materialRows(m_line), (Rows{{m_fabric, 2.0, 250.0, 500.0, 0}}));
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderWindowExtrasTest, TheConditionsOfTheLineInItsPanelAndTheFloatingOne)
{
    TfrmDOCZakaz *w = openWindow(m_order);
    EXPECT_EQ(w->NameDU_ONE->text(), QStringLiteral("Управление"));
    EXPECT_EQ(items(w->cbDU_ONE), (QStringList{QStringLiteral("НЕТ"), QStringLiteral("Слева"),
                                               QStringLiteral("Справа")}));
    EXPECT_EQ(w->cbDU_ONE->currentIndex(), 0);
    EXPECT_TRUE(w->btnDU->isEnabled());
    EXPECT_FALSE(w->PanDopPar->isVisible());

    // Picking a value stores it and recalculates the line with its variable.
    w->cbDU_ONE->setCurrentIndex(2);
    EXPECT_EQ(chosenValues(), QList<qint64>{m_right});
    EXPECT_EQ(materialRows(m_line).back(), (QVariantList{m_chain, 6.0, 30.0, 180.0, 0}))
        << "h = 2: (h + 1) × 2";
    EXPECT_TRUE(w->TabDoc->hasFocus());

    // The line of a product without conditions keeps the label and offers only "НЕТ"; filling
    // the combo box on the way there and back writes nothing.
    QAbstractItemModel *lines = w->TabDoc->model();
    w->TabDoc->setCurrentIndex(lines->index(1, 3));
    EXPECT_EQ(w->NameDU_ONE->text(), QStringLiteral("Управление"));
    EXPECT_EQ(items(w->cbDU_ONE), QStringList{QStringLiteral("НЕТ")});
    EXPECT_FALSE(w->btnDU->isEnabled());
    w->TabDoc->setCurrentIndex(lines->index(0, 3));
    EXPECT_EQ(w->cbDU_ONE->currentIndex(), 2);
    EXPECT_EQ(chosenValues(), QList<qint64>{m_right});

    w->cbDU_ONE->setCurrentIndex(0);
    EXPECT_TRUE(chosenValues().isEmpty());
    EXPECT_EQ(materialRows(m_line).size(), 2) << "no chain without h";

    // ">>" opens the other conditions beside it, each with the line's value.
    w->btnDU->click();
    ASSERT_TRUE(w->PanDopPar->isVisible());
    const QPoint corner = w->btnDU->mapTo(w, QPoint(w->btnDU->width(), w->btnDU->height()));
    EXPECT_EQ(w->PanDopPar->x() + w->PanDopPar->width(), corner.x() + 5);
    EXPECT_EQ(w->PanDopPar->y(), corner.y() + 30);
    EXPECT_EQ(w->btnDU->toolTip(), QStringLiteral("Скрыть дополнительные условия"));
    EXPECT_TRUE(w->GridDU->hasFocus());
    QAbstractItemModel *conditions = w->GridDU->model();
    EXPECT_EQ(conditions->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Условия"));
    EXPECT_EQ(conditions->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Значения"));
    ASSERT_EQ(conditions->rowCount(), 2);
    EXPECT_EQ(conditions->index(0, 1).data().toString(), QStringLiteral("Цвет"));
    EXPECT_EQ(conditions->index(1, 1).data().toString(), QStringLiteral("Крепление"));
    EXPECT_EQ(w->GridDU->columnWidth(1), 25 * w->GridDU->fontMetrics().averageCharWidth() + 12)
        << "25 characters for two conditions or more";

    w->GridDU->setCurrentIndex(conditions->index(1, 1));
    EXPECT_EQ(w->NameDUTwo->text(), QStringLiteral("Крепление:"));
    EXPECT_EQ(items(w->cbDUTwo), (QStringList{QStringLiteral("НЕТ"), QStringLiteral("Потолок"),
                                              QStringLiteral("Стена")}));
    w->cbDUTwo->setCurrentIndex(2);
    EXPECT_EQ(chosenValues(), QList<qint64>{m_wall});
    EXPECT_EQ(conditions->index(1, 2).data().toString(), QStringLiteral("Стена"));
    EXPECT_EQ(conditions->index(0, 2).data().toString(), QString());
    EXPECT_EQ(w->GridDU->currentIndex().row(), 1) << "the cursor stays on its condition";

    w->btnCloseDopPar->click();
    EXPECT_FALSE(w->PanDopPar->isVisible());
    EXPECT_EQ(w->btnDU->toolTip(), QStringLiteral("Показать дополнительные условия"));
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(OrderWindowExtrasTest, TheExplanationOfTheLineBesideItsMaterialsAndInTheirToolTips)
{
    TfrmDOCZakaz *w = openWindow(m_order);
    w->cbDU_ONE->setCurrentIndex(2); // calculated: fabric, cord, chain
    w->PageControlDOC->setCurrentIndex(1);
    m_prompter.answerPick(PickedRow{m_tube, QStringLiteral("Труба 25")});
    w->btnAddMat->click(); // and one row by hand
    auto expected = [&](qint64 line) {
        return LineExplanationText(*w->document().explainLine(line));
    };

    EXPECT_FALSE(w->PanExplain->isVisible());
    w->btnExplain->click();
    ASSERT_TRUE(w->PanExplain->isVisible());
    EXPECT_EQ(w->PanExplain->text(), expected(m_line));
    EXPECT_TRUE(w->PanExplain->text().contains(QStringLiteral("h = 2")));
    EXPECT_EQ(w->PanExplain->caption()->text(), QStringLiteral("Как рассчитано: Римская штора"));

    // Every material row's tool tip tells that row, the one added by hand included.
    QTableView *grid = w->TabTovar;
    ASSERT_EQ(grid->model()->rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        const QString name = grid->model()->index(r, 1).data().toString();
        SCOPED_TRACE(name.toStdString());
        const QString tip = w->materialToolTip(r);
        EXPECT_TRUE(tip.startsWith(name + QStringLiteral(" ("))) << tip.toStdString();
        EXPECT_EQ(tip.contains(QStringLiteral("[вручную]")), name == QStringLiteral("Труба 25"));
    }
    const int chainRow = rowOfName(grid, 1, QStringLiteral("Цепь"));
    EXPECT_TRUE(w->materialToolTip(chainRow).contains(QStringLiteral("из строки состава 3: h+1")));
    // Asked for by the mouse resting on the row.
    const QPoint inCell = grid->visualRect(grid->model()->index(chainRow, 1)).center();
    QHelpEvent help(QEvent::ToolTip, inCell, grid->viewport()->mapToGlobal(inCell));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), w->materialToolTip(chainRow));
    QToolTip::hideText();

    // The panel follows the line's changes and the line cursor.
    w->cbDU_ONE->setCurrentIndex(1);
    EXPECT_EQ(w->PanExplain->text(), expected(m_line));
    EXPECT_TRUE(w->PanExplain->text().contains(QStringLiteral("h = 0")));
    w->btnMatDown->click();
    EXPECT_EQ(w->PanExplain->text(), expected(m_second));
    EXPECT_EQ(w->PanExplain->caption()->text(), QStringLiteral("Как рассчитано: Рулонная штора"));

    // Nothing the explanation ran was kept.
    EXPECT_EQ(materialRows(m_line).size(), 4);
    EXPECT_TRUE(materialRows(m_second).isEmpty());
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(OrderWindowExtrasTest, RecalculatingALongOrderShowsProgressAndCancellingWritesNothing)
{
    for (int i = 0; i < 6; ++i)
        productLine(m_blind, 1000, 1000, 1);
    TfrmDOCZakaz *w = openWindow(m_order);
    const QString materials = QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;");

    // The progress window's "Отмена" while the lines are worked out.
    bool shown = false;
    int total = 0;
    QTimer::singleShot(0, w, [&] {
        if (auto *progress = w->findChild<QProgressDialog *>()) {
            shown = progress->isVisible();
            total = progress->maximum();
            progress->cancel();
        }
    });
    m_prompter.answerConfirm(true); // "Пересчитать всю таблицу изделий?"
    w->btnCalcZakaz->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(total, 8);
    EXPECT_EQ(count(materials), 0) << "a cancelled recalculation writes nothing";
    EXPECT_EQ(w->findChild<QProgressDialog *>(), nullptr);

    // Switching the calculation off and on again recalculates every line to the end.
    w->btnAutoCalc->click();
    EXPECT_TRUE(w->btnAutoCalc->isChecked());
    shown = false;
    QTimer::singleShot(0, w, [&] {
        if (auto *progress = w->findChild<QProgressDialog *>())
            shown = progress->isVisible();
    });
    m_prompter.answerConfirm(true);
    w->btnAutoCalc->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(w->btnAutoCalc->isChecked());
    EXPECT_EQ(count(materials), 7 * 2) << "fabric and cord of every blind";
    EXPECT_EQ(w->findChild<QProgressDialog *>(), nullptr);
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderWindowExtrasTest, TheStornoServiceTheInstallationAndThePriceType)
{
    materialRow(m_line, m_fabric, 2, 250, 0);
    TfrmDOCZakaz *w = openWindow(m_order);
    EXPECT_EQ(w->stStorno->text(), QStringLiteral(" Сторно"));

    m_prompter.answerPick(PickedRow{m_service, QStringLiteral("Монтаж")});
    w->btnSelProect->click();
    EXPECT_EQ(w->stStorno->text(), QStringLiteral(" Монтаж")) << "one space before the name";
    EXPECT_EQ(m_context.settings.gIDUslStorno, m_service) << "later orders start with it";

    m_prompter.answerPick(PickedRow{m_service, QStringLiteral("Монтаж")});
    w->btnAddUst->click();
    EXPECT_EQ(w->leUstanovka->text(), QStringLiteral("Монтаж"));
    EXPECT_EQ(w->stWsego->text(), OrderDocument::formatTotal(1000)) << "two items × 500";
    w->btnDelUst->click();
    EXPECT_TRUE(w->leUstanovka->text().isEmpty());
    EXPECT_EQ(w->stWsego->text(), OrderDocument::formatTotal(0));

    const qint64 wholesale = named("tTypeCena", QStringLiteral("Оптовая"));
    services().SetPrice(m_fabric, wholesale, 200, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    m_prompter.answerPick(PickedRow{wholesale, QStringLiteral("Оптовая")});
    w->btnAddTC->click();
    EXPECT_EQ(w->leTC->text(), QStringLiteral("Оптовая"));
    w->PageControlDOC->setCurrentIndex(1);
    EXPECT_EQ(w->TabTovar->model()->index(0, int(MaterialColumn::Cena) - 1).data().toString(),
              QStringLiteral("200"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

VORLAN_DB_TEST_SUITE(OrderWindowExtrasTest);

// An order of two lines whose material rows sum to 900.00, a default warehouse for the user and
// one earlier payment of 300.00.
class OrderPaymentWindowTest : public WindowFixture<LineFixture>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        m_warehouse = named("tSklad", QStringLiteral("Основной склад"));
        db().execute(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, "
                                    "Id_def_Element) VALUES (1, 2, %1);")
                         .arg(m_warehouse));
        const qint64 a = line(m_order, 600, 2, 0);
        const qint64 b = line(m_order, 300, 1, 0);
        materialRow(a, m_fabric, 2, 250, 0);
        materialRow(b, m_fabric, 1, 250, 0);
        materialRow(b, m_tube, 1, 150, 0);
    }
    QVariant order(const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzDocZakaz WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(m_order));
    }
    QList<QVariantList> payments() { return OrderFixture::payments(m_order); }
    void payment(const QDate &date, double amount)
    {
        Query q = db().query(QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, DateOPL, "
                                            "SummaOPL) VALUES (:pD, :pDate, :pS);"));
        q.bindInt(QStringLiteral(":pD"), m_order)
            .bindDate(QStringLiteral(":pDate"), date)
            .bindDouble(QStringLiteral(":pS"), amount);
        q.exec();
    }
    static QString cell(QTableView *grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }

    qint64 m_warehouse = 0;
};

using Payments = QList<QVariantList>;

TEST_P(OrderPaymentWindowTest, OplataShowsThePaymentControlsAndTheSaveWritesTheHistory)
{
    QPointer<TfrmDOCZakaz> w = openWindow(m_order);
    const double total = w->document().SummaDoc();
    ASSERT_GT(total, 0);
    const QList<QWidget *> payment{w->sOpl, w->stKassa, w->btnHistory};
    for (QWidget *control : payment)
        EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    EXPECT_EQ(w->cbOplata->text(), QStringLiteral("Оплата"));
    ASSERT_TRUE(w->cbOplata->isEnabled());

    // Checked: paid in full, the cash desk and the history beside the amount.
    w->cbOplata->click();
    for (QWidget *control : payment) {
        EXPECT_FALSE(control->isHidden()) << control->objectName().toStdString();
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_DOUBLE_EQ(w->sOpl->value(), total);
    EXPECT_EQ(w->sOpl->decimals(), 2);
    EXPECT_DOUBLE_EQ(w->sOpl->singleStep(), 10);
    EXPECT_EQ(w->stKassa->text(), QStringLiteral(" Касса цеха"));
    EXPECT_EQ(w->stKassa->toolTip(), QStringLiteral("Выбор кассы: Двойной щелчек мышкой"));
    EXPECT_EQ(w->btnHistory->toolTip(), QStringLiteral("История оплаты"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));

    // Part of it paid, typed with the other separator, at another cash desk picked by a double
    // click.
    w->sOpl->setFocus();
    w->sOpl->selectAll();
    QTest::keyClicks(w->sOpl, QStringLiteral("500,00"));
    QTest::keyClick(w->sOpl, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w->document().header().sumOplata, 500);
    EXPECT_EQ(w->sOpl->text(), QStringLiteral("500.00"));
    const qint64 desk = named("tKassa", QStringLiteral("Касса магазина"));
    m_prompter.answerPick(PickedRow{desk, QStringLiteral("Касса магазина")});
    QTest::mouseDClick(w->stKassa, Qt::LeftButton);
    EXPECT_EQ(m_prompter.pickRequests().back().mode, 19);
    EXPECT_EQ(w->stKassa->text(), QStringLiteral(" Касса магазина"));

    w->btnSave->click();
    EXPECT_TRUE(gone(w)) << "saving a stored order closes its window";
    EXPECT_EQ(payments(), (Payments{{QDate(2026, 3, 2), 500.0}})) << "dated with the order";
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 500);
    EXPECT_EQ(order("id_kassa").toLongLong(), desk);

    // Opened again the payment shows as stored; unchecked and saved, the history goes.
    w = openWindow(m_order);
    EXPECT_TRUE(w->cbOplata->isChecked());
    EXPECT_FALSE(w->sOpl->isHidden());
    EXPECT_DOUBLE_EQ(w->sOpl->value(), 500);
    EXPECT_EQ(w->stKassa->text(), QStringLiteral(" Касса магазина"));
    w->cbOplata->click();
    for (QWidget *control : QList<QWidget *>{w->sOpl, w->stKassa, w->btnHistory})
        EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    EXPECT_DOUBLE_EQ(w->document().header().sumOplata, 0);
    m_prompter.answerConfirm(true);
    w->btnSave->click();
    EXPECT_TRUE(gone(w));
    EXPECT_TRUE(payments().isEmpty());
    EXPECT_EQ(m_prompter.shown(),
              QStringList{QStringLiteral("Снять оплату заказа?\rБудут удалены платежи:\r    "
                                         "02.03.2026 — 500.00\rвсего 500.00.")});
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderPaymentWindowTest, RashodWritesTheSaleDocumentAndTheLabelShowsIt)
{
    TfrmDOCZakaz *w = openWindow(m_order);
    EXPECT_EQ(w->btnDocRealRefresh->text(), QStringLiteral("Расход"));
    EXPECT_EQ(w->btnDocRealRefresh->toolTip(),
              QStringLiteral("Обновить/Записать данные в документ расхода"));
    EXPECT_TRUE(w->stDocReal->text().isEmpty());
    ASSERT_TRUE(w->btnDocRealRefresh->isEnabled());

    w->btnDocRealRefresh->click();
    const qint64 r = w->document().header().idDocReal;
    ASSERT_GT(r, 0);
    EXPECT_EQ(order("id_DocReal").toLongLong(), r);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(r)), 2)
        << "one row per goods item and price";
    EXPECT_EQ(w->stDocReal->text(), OrderDocument::saleDocumentLabel(1, QDate::currentDate()));
    EXPECT_NE(w->stDocReal->palette().color(QPalette::WindowText).red(), 200) << "not posted";
    EXPECT_EQ(locks(4, r), 1);

    // Refreshed, the same document keeps its number.
    w->btnDocRealRefresh->click();
    EXPECT_EQ(w->document().header().idDocReal, r);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tDocRaschod;"), 1);

    // With the calculation switched off the button rests; so it does on an order without an ID.
    w->btnAutoCalc->click();
    EXPECT_FALSE(w->btnDocRealRefresh->isEnabled());
    TfrmDOCZakaz *fresh = openWindow(-1);
    EXPECT_FALSE(fresh->btnDocRealRefresh->isEnabled());
    EXPECT_FALSE(fresh->btnHistory->isEnabled());
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.shown().join('\n').toStdString();
}

TEST_P(OrderPaymentWindowTest, TheHistoryDialogAddsEditsAndDeletesAndTheOrderReadsTheSumBack)
{
    payment(QDate(2026, 3, 2), 300);
    TfrmDOCZakaz *w = openWindow(m_order);
    EXPECT_TRUE(w->cbOplata->isChecked()) << "the order shows what its history holds";
    EXPECT_DOUBLE_EQ(w->sOpl->value(), 300);
    ASSERT_FALSE(w->btnHistory->isHidden());
    const QString caption = w->windowTitle();

    // The edit dialog as the user fills it: the date picked, the amount typed with the other
    // separator, then "Сохранить".
    std::vector<PaymentHistory::Payment> starts;
    QDate date;
    QString typed;
    auto fill
        = [&](QWidget *owner,
              const PaymentHistory::Payment &start) -> std::optional<PaymentHistory::Payment> {
        starts.push_back(start);
        TfrmEditDateOPL edit(owner);
        EXPECT_EQ(edit.windowTitle(), QStringLiteral("Сумма оплаты"));
        EXPECT_EQ(edit.btnOk->text(), QStringLiteral("Сохранить"));
        EXPECT_TRUE(edit.edtSumma->alignment() & Qt::AlignRight);
        edit.setPayment(start);
        edit.show();
        edit.dtpDate->setDate(date);
        edit.edtSumma->selectAll();
        QTest::keyClicks(edit.edtSumma, typed);
        edit.btnOk->click();
        if (edit.result() != QDialog::Accepted)
            return std::nullopt;
        return edit.payment();
    };

    bool ran = false;
    w->setHistoryDialogRunner([&](TfrmHistoryOPL &dialog) {
        ran = true;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("История платежей"));
        EXPECT_TRUE(dialog.isModal());
        QTableView *grid = dialog.dbGridSpr;
        QAbstractItemModel *rows = grid->model();
        EXPECT_TRUE(grid->isColumnHidden(0)) << "ID";
        EXPECT_TRUE(grid->isColumnHidden(1)) << "idDocZakaz";
        EXPECT_EQ(rows->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Дата оплаты"));
        EXPECT_EQ(rows->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Сумма"));
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(cell(grid, 0, 2), QStringLiteral("02.03.2026"));
        EXPECT_EQ(cell(grid, 0, 3), QStringLiteral("300.00"));

        // Insert adds a payment that starts at today with nothing.
        dialog.setPaymentEditor(fill);
        date = QDate(2026, 3, 10);
        typed = QStringLiteral("1234,5");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].date, QDate::currentDate());
        EXPECT_DOUBLE_EQ(starts[0].amount, 0);
        ASSERT_EQ(rows->rowCount(), 2);
        EXPECT_EQ(cell(grid, 1, 2), QStringLiteral("10.03.2026"));
        EXPECT_EQ(cell(grid, 1, 3), QStringLiteral("1,234.50"));

        // Enter edits the current row, starting from what it holds.
        grid->setCurrentIndex(rows->index(1, 2));
        date = QDate(2026, 3, 11);
        typed = QStringLiteral("-20");
        QTest::keyClick(grid, Qt::Key_Return);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[1].date, QDate(2026, 3, 10));
        EXPECT_DOUBLE_EQ(starts[1].amount, 1234.5);
        EXPECT_EQ(cell(grid, 1, 2), QStringLiteral("11.03.2026"));
        EXPECT_EQ(cell(grid, 1, 3), QStringLiteral("-20.00")) << "stored as entered";

        // Delete asks first; No keeps the row.
        grid->setCurrentIndex(rows->index(0, 2));
        m_prompter.answerConfirm(false);
        QTest::keyClick(grid, Qt::Key_Delete);
        EXPECT_EQ(rows->rowCount(), 2);
        m_prompter.answerConfirm(true);
        dialog.btnDelRec->click();
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(cell(grid, 0, 3), QStringLiteral("-20.00"));

        // The dialog of its own: closed by anything but "Сохранить" it adds nothing.
        dialog.setPaymentEditor(&TfrmEditDateOPL::ask);
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (auto *edit = qobject_cast<TfrmEditDateOPL *>(QApplication::activeModalWidget()))
                edit->reject();
        });
        cancel.start(20);
        dialog.btnNewRec->click();
        cancel.stop();
        EXPECT_EQ(rows->rowCount(), 1);
        dialog.btnClose->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    w->btnHistory->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(payments(), (Payments{{QDate(2026, 3, 11), -20.0}}));
    EXPECT_DOUBLE_EQ(w->sOpl->value(), -20) << "the order's amount read back from its history";
    EXPECT_DOUBLE_EQ(w->document().header().sumOplata, -20);
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), -20) << "written with each payment";
    EXPECT_EQ(w->windowTitle(), caption) << "the unsaved marker is left alone";
    EXPECT_EQ(m_prompter.shown(), QStringList(2, QStringLiteral("Хотите действительно удалить "
                                                                "элемент?")));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderPaymentWindowTest, AFinishedOrderKeepsItsHistoryButtonAndTakesThePaymentOfTheRest)
{
    const qint64 sale = saleDocument(9, true);
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=%1 WHERE ID=%2;")
                     .arg(sale)
                     .arg(m_order));
    payment(QDate(2026, 3, 2), 300);
    TfrmDOCZakaz *w = openWindow(m_order);
    ASSERT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));
    EXPECT_FALSE(w->cbOplata->isEnabled());
    EXPECT_FALSE(w->sOpl->isEnabled());
    ASSERT_FALSE(w->btnHistory->isHidden());
    ASSERT_TRUE(w->btnHistory->isEnabled());

    w->setHistoryDialogRunner([&](TfrmHistoryOPL &dialog) {
        dialog.setPaymentEditor([](QWidget *, const PaymentHistory::Payment &) {
            return std::optional<PaymentHistory::Payment>({QDate(2026, 4, 1), 600});
        });
        EXPECT_TRUE(dialog.btnNewRec->isEnabled());
        dialog.btnNewRec->click();
    });
    w->btnHistory->click();
    EXPECT_EQ(payments(), (Payments{{QDate(2026, 3, 2), 300.0}, {QDate(2026, 4, 1), 600.0}}));
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), 900);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT SumOplata FROM tDocRaschod WHERE ID=%1;").arg(sale))
            .toDouble(),
        900);
    // The window shows the new amount and stays read-only.
    EXPECT_TRUE(w->cbOplata->isChecked());
    EXPECT_DOUBLE_EQ(w->sOpl->value(), 900);
    EXPECT_FALSE(w->sOpl->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));

    // With no payment at all the button is there too.
    const qint64 unpaid = storedOrder({});
    db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_DocReal=%1 WHERE ID=%2;")
                     .arg(sale)
                     .arg(unpaid));
    TfrmDOCZakaz *other = openWindow(unpaid);
    EXPECT_FALSE(other->cbOplata->isChecked());
    EXPECT_FALSE(other->btnHistory->isHidden());
    EXPECT_TRUE(other->btnHistory->isEnabled());
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.shown().join('\n').toStdString();
}

VORLAN_DB_TEST_SUITE(OrderPaymentWindowTest);

// "#,##0.00": grouped thousands and two decimals with the workstation's separators.
TEST(PaymentHistoryGrid, AmountsShowGroupedWithTwoDecimals)
{
    const QLocale locale;
    QLocale::setDefault(QLocale::c());
    const struct
    {
        QChar separator;
        double value;
        const char *text;
    } cases[] = {
        {QChar('.'), 0, "0.00"},
        {QChar('.'), 999.999, "1,000.00"},
        {QChar('.'), 1234567.5, "1,234,567.50"},
        {QChar('.'), -1234.5, "-1,234.50"},
        {QChar('.'), -0.001, "0.00"},
        {QChar(','), 1234567.5, "1\u00A0234\u00A0567,50"},
        {QChar(','), 12.3, "12,30"},
    };
    for (const auto &c : cases) {
        NumberFormat::forceDecimalSeparator(c.separator);
        EXPECT_EQ(TfrmHistoryOPL::amountText(c.value), QString::fromUtf8(c.text)) << c.text;
    }
    NumberFormat::forceDecimalSeparator(QChar());
    QLocale::setDefault(locale);
}

} // namespace
