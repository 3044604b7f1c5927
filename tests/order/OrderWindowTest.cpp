/*
 * Exercises the order window the way the user meets it. Covered are a new order from the host's
 * menu and its first save, line sizes edited through the overlay box, restriction questions and
 * marks, printing and ticket labels, and read-only opening under another lock or a posted sale
 * document. The close prompt, the materials page and the product selection dialog are tested too.
 * The fixture adds one product to OrderFixture's database, and orderWithLine stores an order with
 * a single line of it. Prompts are answered in advance through m_prompter and checked afterwards
 * with its errors, shown texts and allAnswersUsed.
 */
#include "OrderWindowFixture.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class OrderWindowTest : public WindowFixture<OrderFixture>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        // The product's name is what the line grid, the restriction message and the selection
        // dialog show later.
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
        // The line starts with a_param and b_param at 0 (read back below as width and height), a
        // quantity of 1 and price and sum at 0.
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, kolvo, cena, "
            "summa, fl_auto, id_schema) VALUES (:pDoc, :pProd, 0, 0, 1, 0, 0, 0, 0);"));
        q.bindInt(QStringLiteral(":pDoc"), order).bindInt(QStringLiteral(":pProd"), m_product);
        const qint64 id = q.execInsert();
        // The line id is handed out only when the caller asks for it.
        if (line)
            *line = id;
        return order;
    }
    double lineValue(qint64 line, const char *column)
    {
        // The column name is spliced into the SQL text, so callers pass a literal column of the
        // line table.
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
    // CreateNewSakaz puts the window into the host as its only MDI child.
    QPointer<TfrmDOCZakaz> w = TfrmDOCZakaz::CreateNewSakaz(m_context);
    ASSERT_EQ(host.mdiChildCount(), 1);
    ASSERT_EQ(host.mdiChild(0), w.data());
    EXPECT_EQ(w->tag(), 100);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ: ЗАКАЗ"));
    // Until the first save the order has no id, so adding lines, calculating and the materials tab
    // are all off.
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
    const qint64 id = w->editor().orderId();
    // The save gives the order a positive id and the document number 1.
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;"), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ"));
    EXPECT_EQ(w->edtNumDoc->text(), QStringLiteral("1"));
    EXPECT_TRUE(w->btnAddProdukt->isEnabled());
    EXPECT_TRUE(w->btnCalcZakaz->isEnabled());
    EXPECT_TRUE(w->PageControlDOC->isTabVisible(1));
    EXPECT_EQ(w->PageControlDOC->tabText(1), QStringLiteral("Список материалов"));
    // The open window holds one lock on the order.
    EXPECT_EQ(locks(50, id), 1);

    // Insert on the line grid adds a line; the journal's opener finds this window again.
    m_prompter.answerPick(PickedRow{m_product, QStringLiteral("Вертикальные жалюзи Лайн")});
    // Insert in the line grid picks the product through the prompter and writes the line at once,
    // which is why the later save asks nothing.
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
    // Cancel closes the read-only window without touching the lock the first window holds.
    second->btnCancel->click();
    EXPECT_TRUE(gone(second));
    EXPECT_EQ(host.mdiChildCount(), 1);
    EXPECT_EQ(locks(50, id), 1) << "the read-only window leaves the first one's lock";

    // The line is written already and the header is saved: closing asks nothing.
    w->btnSave->click();
    EXPECT_TRUE(gone(w)) << "saving a stored order closes its window";
    EXPECT_EQ(host.mdiChildCount(), 0);
    // Closing the window releases its lock.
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
    // Each case first types with the separator the workstation does not use, then with its own, so
    // both are accepted.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        NumberFormat::forceDecimalSeparator(c.workstation);
        qint64 line = 0;
        TfrmDOCZakaz *w = openWindow(orderWithLine(&line));
        QTableView *grid = w->TabDoc;
        ASSERT_EQ(grid->model()->rowCount(), 1);
        grid->setFocus();
        // LineColumn values run one ahead of the model's columns, hence the - 1.
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));

        // Enter opens the box over the cell with the value selected; Enter commits it and gives
        // the focus back to the grid.
        QTest::keyClick(grid, Qt::Key_Return);
        ASSERT_TRUE(w->EditTXT->isVisible());
        EXPECT_EQ(w->EditTXT->selectedText(), QStringLiteral("0"));
        // The box covers the cell with 2 pixels more than the column width.
        EXPECT_EQ(w->EditTXT->width(), grid->columnWidth(int(LineColumn::Width) - 1) + 2);
        QTest::keyClicks(w->EditTXT, QString::fromLatin1(c.typed));
        QTest::keyClick(w->EditTXT, Qt::Key_Return);
        EXPECT_FALSE(w->EditTXT->isVisible());
        EXPECT_TRUE(grid->hasFocus());
        EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 1.5);
        // The stored 1.5 comes back formatted with the workstation's separator.
        EXPECT_EQ(grid->model()->index(0, int(LineColumn::Width) - 1).data().toString(),
                  QStringLiteral("1") + c.workstation + QStringLiteral("5"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));

        // Leaving the box commits as well, once.
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Height) - 1));
        // TabDocDblClick opens the box the way a double click on the cell does.
        w->TabDocDblClick();
        ASSERT_TRUE(w->EditTXT->isVisible());
        QTest::keyClicks(w->EditTXT, QStringLiteral("2") + c.workstation + QStringLiteral("25"));
        // Moving the focus away commits the height. The width must keep 1.5, so only the edited
        // column is written.
        w->leKoment->setFocus();
        EXPECT_FALSE(w->EditTXT->isVisible());
        EXPECT_DOUBLE_EQ(lineValue(line, "b_param"), 2.25);
        EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 1.5);

        // Escape leaves the value as it was.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClicks(w->EditTXT, QStringLiteral("9"));
        // Escape hides the box and discards the typed 9.
        QTest::keyClick(w->EditTXT, Qt::Key_Escape);
        EXPECT_FALSE(w->EditTXT->isVisible());
        EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 1.5);
        EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();

        // The edits leave the order unsaved, so closing asks to save. Answering No and clearing
        // the prompter lets the next case start fresh.
        m_prompter.answerConfirm(false); // "Сохранить документ?"
        w->close();
        m_prompter.clear();
    }
}

TEST_P(OrderWindowTest, AWidthOutsideTheBoundsIsAskedAboutAndTheLineMarked)
{
    // The product may be at most 2800 wide, and the restriction is stored before the window reads
    // it.
    ProductRestrictions r;
    r.bounds.maxA = 2800;
    Restrictions(db()).saveProduct(m_product, r);
    qint64 line = 0;
    TfrmDOCZakaz *w = openWindow(orderWithLine(&line));
    QTableView *grid = w->TabDoc;
    const QModelIndex name = grid->model()->index(0, int(LineColumn::Name) - 1);
    EXPECT_TRUE(name.data(Qt::ToolTipRole).toString().isEmpty());
    // The helper commits text into the width cell the way the user does: Enter, typing, Enter.
    const auto type = [&](const char *text) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClicks(w->EditTXT, QString::fromLatin1(text));
        QTest::keyClick(w->EditTXT, Qt::Key_Return);
    };
    const QString rule = QStringLiteral("Ширина 3200 мм вне допустимого диапазона изделия "
                                        "«Вертикальные жалюзи Лайн»: не более 2800 мм");
    // No to the question leaves width 0 both in the database and in the cell.
    m_prompter.answerConfirm(false);
    type("3200");
    // The question puts the rule, two carriage returns and the prompt into one text.
    EXPECT_EQ(m_prompter.shown().last(),
              rule + QStringLiteral("\r\rЗаписать, несмотря на ограничение?"));
    EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 0);
    EXPECT_EQ(grid->model()->index(0, int(LineColumn::Width) - 1).data().toString(), "0");

    m_prompter.answerConfirm(true);
    type("3200");
    EXPECT_DOUBLE_EQ(lineValue(line, "a_param"), 3200);
    // Written against the rule: amber, the rule in the hint of the name.
    EXPECT_EQ(w->editor().restrictionMark(0), 2);
    EXPECT_EQ(grid->model()->index(0, int(LineColumn::Name) - 1).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Записано вопреки ограничению:\n") + rule);
    EXPECT_TRUE(m_prompter.allAnswersUsed());

    // The bound narrowed later: reopened, the line breaks a rule it was not written against.
    r.bounds.maxA = 2000;
    // Narrowing the bound to 2000 after the line was written makes 3200 a violation it was never
    // accepted for; after reopening it shows as mark 1.
    Restrictions(db()).saveProduct(m_product, r);
    m_prompter.answerConfirm(false); // "Сохранить документ?"
    w->close();
    m_prompter.clear();
    // The order id is read from the line so that the same order is reopened.
    w = openWindow(
        scalar(QStringLiteral("SELECT id_doc FROM t_PIn1GzZakTpro WHERE ID=%1;").arg(line))
            .toLongLong());
    EXPECT_EQ(w->editor().restrictionMark(0), 1);
    EXPECT_TRUE(w->TabDoc->model()
                    ->index(0, int(LineColumn::Name) - 1)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Нарушены ограничения:\nШирина 3200 мм")));
}

TEST_P(OrderWindowTest, PrintingFollowsTheTabAndTheCalculationSwitch)
{
    const qint64 order = orderWithLine();
    // Taking the lock beforehand makes the window open read-only, as if another window held the
    // order.
    ASSERT_TRUE(services().TryBlocking(LockDocument, DocOrder, order)); // another window
    TfrmDOCZakaz *w = openWindow(order);
    QList<ReportData> printed;
    QStringList titles;
    // The replaced viewer collects each report and title instead of showing them.
    w->viewer = [&](const ReportData &data, const QString &title) {
        printed << data;
        titles << title;
    };
    // Read-only, the order still prints and its conditions of sale can be edited.
    EXPECT_TRUE(w->btnPrint->isEnabled());
    EXPECT_TRUE(w->btnHELP->isEnabled());
    QString shownText;
    // The memo dialog is modal, so a zero timer running inside its event loop checks it, replaces
    // the text and stores it through BitBtn1.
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
    // On the replacement tab the same button prints the other report.
    w->btnPrint->click(); // "Таблица замены"
    ASSERT_EQ(printed.size(), 2) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(printed[0].reportName, QStringLiteral("Sakaz_F1"));
    // Str2 carries the second line of the stored information text.
    EXPECT_EQ(printed[0].params.value("Str2"), QStringLiteral("Второе условие"));
    EXPECT_EQ(printed[1].reportName, QStringLiteral("SakazM_F5"));
    EXPECT_EQ(titles, QStringList(2, QStringLiteral("Output Options")));

    // With the calculation switched off nothing prints.
    TfrmDOCZakaz *other = openWindow(orderWithLine());
    ASSERT_TRUE(other->btnPrint->isEnabled());
    // Checking the switch turns the calculation off, which also disables printing and the
    // information button.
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
    // Two items on the line give two tickets.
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

    // The number is only typed, never saved, so the ticket must take the window's text rather than
    // the stored number.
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
    // The empty order prints nothing: the list keeps its single earlier report, and an information
    // message says there are no products.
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

    // Every control that could change the order's header, lines, materials, replacements or
    // conditions.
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
    // The text boxes are not disabled, only made read-only.
    for (QLineEdit *edit : {w->edtNumDoc, w->leKoment, w->lePometka})
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    EXPECT_TRUE(w->btnCancel->isEnabled());
    EXPECT_TRUE(w->PageControlDOC->isTabVisible(1)) << "the materials can be looked at";

    // The grid's keys and double click edit nothing.
    QTableView *grid = w->TabDoc;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, int(LineColumn::Width) - 1));
    // Enter, double click and Delete on the grid must neither open the edit box nor remove the
    // line.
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
    // An empty shown() means no prompt was raised, not even the save question.
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(locks(50, order), 1);
}

TEST_P(OrderWindowTest, PostedSaleDocumentShowsRedAndOpensReadOnly)
{
    StoredOrder o;
    o.docReal = saleDocument(17, true);
    TfrmDOCZakaz *w = openWindow(storedOrder(o));
    // The posted sale document alone makes the editor read-only; this test takes no lock.
    EXPECT_TRUE(w->editor().readOnly());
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
    // The comment is typed key by key so that the window registers the change and marks itself.
    w->leKoment->setFocus();
    w->leKoment->selectAll();
    typeText(w->leKoment, QStringLiteral("доставка в субботу"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));
    m_prompter.answerConfirm(true);
    w->btnCancel->click();
    EXPECT_TRUE(gone(w));
    // Only the save question was asked, and Yes wrote the comment before the window closed.
    ASSERT_EQ(m_prompter.shown(), QStringList{QStringLiteral("Сохранить документ?")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT koment FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(order))
                  .toString(),
              QStringLiteral("доставка в субботу"));
    EXPECT_EQ(locks(50, order), 0);

    // A new order: No closes it without writing anything.
    m_prompter.clear();
    // An id of -1 opens a new, unsaved order.
    w = openWindow(-1);
    m_prompter.answerConfirm(false);
    w->close();
    EXPECT_TRUE(gone(w));
    EXPECT_EQ(m_prompter.shown(), QStringList{QStringLiteral("Сохранить документ?")});
    // The count stays at 1, the order from the first half of the test.
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;"), 1);
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderWindowTest, MaterialPageWalksThroughTheLinesWithTheLineGrid)
{
    qint64 first = 0;
    const qint64 order = orderWithLine(&first);
    // The second line carries a name of its own, which the materials page shows in place of the
    // product's.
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
    // The arrow also moves the line grid's cursor.
    EXPECT_EQ(w->TabDoc->currentIndex().row(), 1);
    EXPECT_TRUE(w->btnMatUp->isEnabled());
    EXPECT_FALSE(w->btnMatDown->isEnabled());

    // Moving in the line grid moves the materials page along.
    w->TabDoc->setCurrentIndex(w->TabDoc->model()->index(0, 3));
    // Going back in the grid makes the first line current for both the editor and the page.
    EXPECT_EQ(w->editor().currentLineId(), first);
    EXPECT_EQ(w->LabNameProd->text(), QStringLiteral("Вертикальные жалюзи Лайн"));
}

TEST_P(OrderWindowTest, ChangingTheProductOpensTheSelectionDialogOnTheLinesName)
{
    // A real prompter with the catalogue pickers installed, so that the actual selection dialog
    // opens.
    QtPrompter prompter;
    installCataloguePickers(prompter, m_context);
    m_context.prompter = &prompter;
    TfrmDOCZakaz *w = openWindow(orderWithLine());

    QString searched, current;
    // The dialog runs modally inside the click, so a timer repeating every 20 ms looks for it,
    // reads it and closes it with reject.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<TfrmSelSprG *>(QApplication::activeModalWidget())) {
            searched = dialog->FindStr->text();
            const QModelIndex row = dialog->DBGridSpr->currentIndex();
            // Column 2 of the dialog's current row holds the name compared below.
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
    // The context points back at m_prompter before the local prompter goes out of scope.
    m_context.prompter = &m_prompter;
}

VORLAN_DB_TEST_SUITE(OrderWindowTest);

} // namespace
