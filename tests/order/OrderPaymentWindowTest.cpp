/*
 * Drives the order window through its payment controls, its sale-document button and its
 * payment-history dialog, checking widget state, the rows written to the order header and history
 * tables, and every message shown. Each test opens a window on the fixture's order and queues the
 * prompter's answers before the click that asks for them, because pick and confirm prompts are
 * answered synchronously. The history tests replace the modal dialog runner and the payment editor
 * with lambdas, so the dialogs are driven inside the test. A last plain test checks how the
 * history grid formats amounts under either decimal separator.
 */
#include "OrderWindowFixture.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// An order of two lines whose material rows sum to 900.00, a default warehouse for the user and
// one earlier payment of 300.00.
class OrderPaymentWindowTest : public WindowFixture<LineFixture>
{
protected:
    // Seeds the order that every test here opens; the material rows give 2×250 + 1×250 + 1×150 =
    // 900, so the window's total is positive and the paid amount defaults to it.
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A skipped base fixture has no database, so nothing may be seeded.
        if (IsSkipped())
            return;
        m_warehouse = named("tSklad", QStringLiteral("Основной склад"));
        // Registers the warehouse as the default for user 1 in tDefOptions.
        db().execute(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, "
                                    "Id_def_Element) VALUES (1, 2, %1);")
                         .arg(m_warehouse));
        const qint64 a = line(m_order, 600, 2, 0);
        const qint64 b = line(m_order, 300, 1, 0);
        materialRow(a, m_fabric, 2, 250, 0);
        materialRow(b, m_fabric, 1, 250, 0);
        materialRow(b, m_tube, 1, 150, 0);
    }
    // Reads one column of this test's order row straight from the table; the column name is
    // spliced into the SQL text, so only literal names may be passed.
    QVariant order(const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzDocZakaz WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(m_order));
    }
    QList<QVariantList> payments() { return OrderFixture::payments(m_order); }
    // Writes a history row directly, without touching the header's SumOplata, so a test can show
    // that the window takes the paid state from the history alone.
    void payment(const QDate &date, double amount)
    {
        Query q = db().query(QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, DateOPL, "
                                            "SummaOPL) VALUES (:pD, :pDate, :pS);"));
        q.bindInt(QStringLiteral(":pD"), m_order)
            .bindDate(QStringLiteral(":pDate"), date)
            .bindDouble(QStringLiteral(":pS"), amount);
        q.exec();
    }
    // Returns the display text, so the grid's formatting is what gets compared.
    static QString cell(QTableView *grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }

    qint64 m_warehouse = 0;
};

using Payments = QList<QVariantList>;

TEST_P(OrderPaymentWindowTest, OplataShowsThePaymentControlsAndTheSaveWritesTheHistory)
{
    // A QPointer is used because saving a stored order deletes the window; gone(w) relies on the
    // pointer turning null, and the pointer is reused for the second window below.
    QPointer<TfrmDOCZakaz> w = openWindow(m_order);
    const double total = w->editor().total();
    ASSERT_GT(total, 0);
    // These three controls are hidden while the payment box is unchecked and are shown together
    // when it is checked.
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
    // Checking the box fills the amount with the whole order total.
    EXPECT_DOUBLE_EQ(w->sOpl->value(), total);
    EXPECT_EQ(w->sOpl->decimals(), 2);
    EXPECT_DOUBLE_EQ(w->sOpl->singleStep(), 10);
    EXPECT_EQ(w->stKassa->text(), QStringLiteral(" Касса цеха"));
    EXPECT_EQ(w->stKassa->toolTip(), QStringLiteral("Выбор кассы: Двойной щелчек мышкой"));
    EXPECT_EQ(w->btnHistory->toolTip(), QStringLiteral("История оплаты"));
    // The asterisk in the title marks the order as changed but not yet saved.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));

    // Part of it paid, typed with the other separator, at another cash desk picked by a double
    // click.
    w->sOpl->setFocus();
    w->sOpl->selectAll();
    // The comma is accepted as a decimal separator: the header gets 500 and the box re-renders the
    // text as "500.00".
    QTest::keyClicks(w->sOpl, QStringLiteral("500,00"));
    QTest::keyClick(w->sOpl, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w->editor().header().sumOplata, 500);
    EXPECT_EQ(w->sOpl->text(), QStringLiteral("500.00"));
    const qint64 desk = named("tKassa", QStringLiteral("Касса магазина"));
    // The pick answer is queued before the double click, because the click asks the prompter at
    // once and consumes the queued answer.
    m_prompter.answerPick(PickedRow{desk, QStringLiteral("Касса магазина")});
    QTest::mouseDClick(w->stKassa, Qt::LeftButton);
    EXPECT_EQ(m_prompter.pickRequests().back().mode, 19);
    EXPECT_EQ(w->stKassa->text(), QStringLiteral(" Касса магазина"));

    // The saved payment takes the order's own date rather than today's, and the header stores both
    // the amount and the chosen cash desk.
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
    EXPECT_DOUBLE_EQ(w->editor().header().sumOplata, 0);
    // Unchecking a paid order that has history asks before saving; the message lists each payment
    // and their total, and allAnswersUsed shows that exactly the queued answer was consumed.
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
    // A raw pointer suffices here, since nothing in this test closes the window.
    TfrmDOCZakaz *w = openWindow(m_order);
    EXPECT_EQ(w->btnDocRealRefresh->text(), QStringLiteral("Расход"));
    EXPECT_EQ(w->btnDocRealRefresh->toolTip(),
              QStringLiteral("Обновить/Записать данные в документ расхода"));
    EXPECT_TRUE(w->stDocReal->text().isEmpty());
    ASSERT_TRUE(w->btnDocRealRefresh->isEnabled());

    // The click creates the sale document and links it to the order; the three material rows
    // collapse into two sale rows, one per goods item and price (fabric at 250 twice, tube at 150
    // once).
    w->btnDocRealRefresh->click();
    const qint64 r = w->editor().header().idDocReal;
    ASSERT_GT(r, 0);
    EXPECT_EQ(order("id_DocReal").toLongLong(), r);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(r)), 2)
        << "one row per goods item and price";
    EXPECT_EQ(w->stDocReal->text(), OrderEditor::saleDocumentLabel(1, QDate::currentDate()));
    EXPECT_NE(w->stDocReal->palette().color(QPalette::WindowText).red(), 200) << "not posted";
    EXPECT_EQ(locks(4, r), 1);

    // Refreshed, the same document keeps its number.
    w->btnDocRealRefresh->click();
    EXPECT_EQ(w->editor().header().idDocReal, r);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tDocRaschod;"), 1);

    // With the calculation switched off the button rests; so it does on an order without an ID.
    w->btnAutoCalc->click();
    EXPECT_FALSE(w->btnDocRealRefresh->isEnabled());
    // A window opened with -1 holds a new order with no ID, so it has neither a sale document nor
    // a history to show.
    TfrmDOCZakaz *fresh = openWindow(-1);
    EXPECT_FALSE(fresh->btnDocRealRefresh->isEnabled());
    EXPECT_FALSE(fresh->btnHistory->isEnabled());
    // None of the steps above may have shown a message.
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.shown().join('\n').toStdString();
}

TEST_P(OrderPaymentWindowTest, TheHistoryDialogAddsEditsAndDeletesAndTheOrderReadsTheSumBack)
{
    // The history row is written before the window opens, so the checked box and 300 come from the
    // history.
    payment(QDate(2026, 3, 2), 300);
    TfrmDOCZakaz *w = openWindow(m_order);
    EXPECT_TRUE(w->cbOplata->isChecked()) << "the order shows what its history holds";
    EXPECT_DOUBLE_EQ(w->sOpl->value(), 300);
    ASSERT_FALSE(w->btnHistory->isHidden());
    // Kept so the test can check later that edits made through the history dialog leave the
    // unsaved marker alone.
    const QString caption = w->windowTitle();

    // The edit dialog as the user fills it: the date picked, the amount typed with the other
    // separator, then "Сохранить".
    std::vector<PaymentHistory::Payment> starts;
    QDate date;
    QString typed;
    // Stands in for the payment editor: it records the start value the dialog offers, fills a real
    // edit dialog with the date and text captured by reference at call time, and returns nothing
    // unless the dialog was accepted. Set date and typed before each key press.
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
    // The runner replaces the modal run of the history dialog; the test drives the dialog inside
    // the runner and closes it there, and ran proves the window called it.
    w->setHistoryDialogRunner([&](TfrmHistoryOPL &dialog) {
        ran = true;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("История платежей"));
        EXPECT_TRUE(dialog.isModal());
        QTableView *grid = dialog.dbGridSpr;
        QAbstractItemModel *rows = grid->model();
        // The ID and order-link columns stay hidden, so the visible columns are date and amount.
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
        // "1234,5" is stored as 1234.5 and shown grouped with two decimals.
        EXPECT_EQ(cell(grid, 1, 3), QStringLiteral("1,234.50"));

        // Enter edits the current row, starting from what it holds.
        grid->setCurrentIndex(rows->index(1, 2));
        date = QDate(2026, 3, 11);
        // A negative amount is accepted and kept as typed.
        typed = QStringLiteral("-20");
        QTest::keyClick(grid, Qt::Key_Return);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[1].date, QDate(2026, 3, 10));
        EXPECT_DOUBLE_EQ(starts[1].amount, 1234.5);
        EXPECT_EQ(cell(grid, 1, 2), QStringLiteral("11.03.2026"));
        EXPECT_EQ(cell(grid, 1, 3), QStringLiteral("-20.00")) << "stored as entered";

        // Delete asks first; No keeps the row.
        grid->setCurrentIndex(rows->index(0, 2));
        // Both the Delete key and the delete button ask first, which is why two identical
        // questions are expected at the end; the first is answered No.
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
        // Closing the history dialog accepts it even though rows were changed.
        dialog.btnClose->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    w->btnHistory->click();
    ASSERT_TRUE(ran);
    // After the dialog closes the window re-reads the history: only the edited -20 row is left,
    // and the header's SumOplata already holds it.
    EXPECT_EQ(payments(), (Payments{{QDate(2026, 3, 11), -20.0}}));
    EXPECT_DOUBLE_EQ(w->sOpl->value(), -20) << "the order's amount read back from its history";
    EXPECT_DOUBLE_EQ(w->editor().header().sumOplata, -20);
    EXPECT_DOUBLE_EQ(order("SumOplata").toDouble(), -20) << "written with each payment";
    EXPECT_EQ(w->windowTitle(), caption) << "the unsaved marker is left alone";
    EXPECT_EQ(m_prompter.shown(), QStringList(2, QStringLiteral("Хотите действительно удалить "
                                                                "элемент?")));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderPaymentWindowTest, AFinishedOrderKeepsItsHistoryButtonAndTakesThePaymentOfTheRest)
{
    // Linking the order to the sale document that saleDocument(9, true) creates makes the window
    // open read-only.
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
        // The stub returns a 600 payment without showing a dialog; with the existing 300 the
        // history sums to 900, which is written to the order header and to the linked sale
        // document.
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
    // The process default locale is saved and then set to C, so only the forced decimal separator
    // changes between cases; both are restored at the end.
    const QLocale locale;
    QLocale::setDefault(QLocale::c());
    // Rounding to two decimals drops the minus sign from -0.001, and with a comma separator
    // thousands are grouped by no-break spaces.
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
    // An empty QChar clears the forced separator.
    NumberFormat::forceDecimalSeparator(QChar());
    QLocale::setDefault(locale);
}

} // namespace
