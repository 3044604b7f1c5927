/*
 * Exercises OrderEditor, the object behind an order window, against a real database through
 * OrderFixture. A test writes rows with the fixture's helpers and builds an editor over
 * DataServices, the scripted prompter and OrderSettings. It then calls load with an ID, or -1 for
 * a new order, edits and saves, and checks both the editor's state and the rows it wrote. A loaded
 * order that is not read-only holds one row in tBlockingSprDoc until releaseLocks or the editor's
 * destruction. The prompter records every message and answers each question from its script. Later
 * tests add a second connection, a read-only one, a child process and two threads to cover locks,
 * read-only reasons and concurrent numbering.
 */
#include "OrderFixture.h"

#include "support/ReadOnlyCopy.h"

#include <QThread>

#include <cstdio>

#include <functional>
#include <thread>

using namespace vorlan;
using namespace vorlan::test;

namespace {

class OrderEditorTest : public OrderFixture
{
protected:
    // Writes a default for user 1, which a new order picks up in load(-1); element is the code the
    // default is stored under and id the row it points to.
    void setDefault(int element, qint64 id)
    {
        Query q = db().query(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, "
                                            "Id_def_Element) VALUES (1, :pE, :pID);"));
        q.bindInt(QStringLiteral(":pE"), element).bindInt(QStringLiteral(":pID"), id);
        q.exec();
    }
    // Reads one column of one order as text; the column name and the ID are pasted into the SQL,
    // so they come only from the tests' own constants.
    QString orderText(qint64 id, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzDocZakaz WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(id))
            .toString();
    }
};

TEST_P(OrderEditorTest, NewOrderProposesTheNextNumberAndTheUsersDefaults)
{
    StoredOrder o;
    // With order 41 already stored, a new order proposes one past the highest number, 42.
    o.numdoc = 41;
    storedOrder(o);
    // The counterparty, project and price type defaults come from these rows; the cash desk and
    // storno names come from the settings the fixture filled.
    setDefault(7, m_kontra);
    setDefault(8, m_proect);
    setDefault(6, m_typeCena);
    services().WriteParam(41, 1);

    OrderEditor doc(services(), m_prompter, m_settings);
    // -1 asks for a new order: nothing is read from t_PIn1GzDocZakaz and, as the last check shows,
    // no lock is taken.
    doc.load(-1);
    const OrderHeader &h = doc.header();
    EXPECT_EQ(h.numDoc, QStringLiteral("42"));
    EXPECT_EQ(h.dtDoc.date(), QDate::currentDate());
    EXPECT_EQ(h.idKontra, m_kontra);
    EXPECT_EQ(h.nameKontra, QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(h.idProect, m_proect);
    EXPECT_EQ(h.nameProect, QStringLiteral("Офис"));
    EXPECT_EQ(h.idTypeCena, m_typeCena);
    // The leading space belongs to how the editor shows the cash desk; the stored name has none.
    EXPECT_EQ(h.nameKassa, QStringLiteral(" Касса цеха"));
    EXPECT_EQ(h.nameUslStorno, QStringLiteral("Сторно"));
    EXPECT_TRUE(h.modeSkd);
    EXPECT_FALSE(doc.saved());
    // Lines stay disabled until the order has been saved once and has an ID.
    EXPECT_FALSE(doc.linesEnabled());
    // A new order's caption has a colon after the word; a saved order's has none.
    EXPECT_EQ(doc.caption(), QStringLiteral("Документ: ЗАКАЗ"));
    EXPECT_EQ(doc.total(), 0.0);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tBlockingSprDoc;"), 0) << "a new order takes no lock";
}

TEST_P(OrderEditorTest, NewOrderWithoutDefaultsCashDeskOrStornoService)
{
    // Both settings point at rows that do not exist; only the missing cash desk is reported, while
    // the storno service is left empty without a message.
    m_settings.gDefKassa = 999;
    m_settings.gIDUslStorno = 998;
    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(-1);
    EXPECT_EQ(m_prompter.infos(), QStringList{QStringLiteral("Не определена касса!")});
    const OrderHeader &h = doc.header();
    // With no orders stored, numbering starts at 1.
    EXPECT_EQ(h.numDoc, QStringLiteral("1"));
    EXPECT_EQ(h.idKontra, 0);
    EXPECT_TRUE(h.nameKassa.isEmpty());
    EXPECT_EQ(h.idUslStorno, 0);
    EXPECT_TRUE(h.nameUslStorno.isEmpty());
    EXPECT_FALSE(h.modeSkd);
}

TEST_P(OrderEditorTest, SavingANewOrderChecksTheRequiredFieldsThenInsertsLogsAndLocks)
{
    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(-1);
    // A counterparty alone is not enough, since the project is also required, so this save writes
    // nothing.
    ASSERT_TRUE(doc.setCounterparty(m_kontra, QStringLiteral("ООО Ромашка")));
    EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::NotSaved);
    EXPECT_EQ(m_prompter.infos(), QStringList{QStringLiteral("Не заполнены обязательные поля!")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;"), 0);

    // An order of another desk numbered meanwhile: the number is taken at save.
    StoredOrder other;
    other.numdoc = 7;
    storedOrder(other);
    // The scripted answer is returned to the next pick request, and the prompter records the
    // request so its mode can be checked.
    m_prompter.answerPick(PickedRow{m_proect, QStringLiteral("Офис")});
    ASSERT_TRUE(doc.pickProject());
    ASSERT_EQ(m_prompter.pickRequests().size(), 1u);
    EXPECT_EQ(m_prompter.pickRequests()[0].mode, 3);
    // The comment looks like SQL so that getting it back unchanged shows it was bound and not
    // pasted into a statement.
    ASSERT_TRUE(doc.setComment(QStringLiteral("it's \"quoted\"; DROP TABLE tKontra;")));
    // The decimal comma is accepted even though the fixture forces '.', and it is stored as 2.5.
    ASSERT_TRUE(doc.setDiscount(QStringLiteral("2,5")));
    // A first save of a new order keeps the window open, unlike saving an existing order.
    EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::SavedStayOpen);

    const qint64 id = doc.orderId();
    ASSERT_GT(id, 0);
    // The editor's ID is that of the row just inserted, the largest in the table.
    EXPECT_EQ(scalar("SELECT MAX(ID) FROM t_PIn1GzDocZakaz;").toLongLong(), id);
    // The number proposed at load was 1; at save it becomes 8, one past the other desk's 7, and
    // the header follows.
    EXPECT_EQ(doc.header().numDoc, QStringLiteral("8"));
    EXPECT_EQ(orderText(id, "numdoc"), QStringLiteral("8"));
    EXPECT_EQ(orderText(id, "koment"), QStringLiteral("it's \"quoted\"; DROP TABLE tKontra;"));
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT skidka FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(id))
            .toDouble(),
        2.5);
    EXPECT_EQ(orderText(id, "kod_vid_doc"), QStringLiteral("50"));
    EXPECT_EQ(orderText(id, "id_user_creater"), QStringLiteral("1"));
    // The creation entry is found by its action code and the order's number, and it carries that
    // number and today's date.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ActionStr FROM tListActionUsers WHERE kod_action=350 "
                                    "AND kod_INT=8;"))
                  .toString(),
              QStringLiteral("Документ Заказ Продукции №8 от %1 СОЗДАН")
                  .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    // Saving a new order is what takes its lock; releaseLocks drops it without destroying the
    // editor.
    EXPECT_EQ(locks(DocOrder, id), 1);
    EXPECT_TRUE(doc.saved());
    EXPECT_TRUE(doc.linesEnabled());
    EXPECT_EQ(doc.caption(), QStringLiteral("Документ ЗАКАЗ"));
    EXPECT_TRUE(doc.mayClose());
    doc.releaseLocks();
    EXPECT_EQ(locks(DocOrder, id), 0);
}

TEST_P(OrderEditorTest, ANewOrderIsStoredAtTheTimeOfSavingTodayOrAt2359OnAnotherDay)
{
    // The same steps run for today and for another day; empty names do, since only the IDs are
    // written.
    for (const QDate date : {QDate::currentDate(), QDate(2025, 12, 30)}) {
        OrderEditor doc(services(), m_prompter, m_settings);
        doc.load(-1);
        doc.setCounterparty(m_kontra, QString());
        doc.setProject(m_proect, QString());
        doc.setDate(date);
        // One second is taken off to allow for a stored time cut to whole seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_EQ(doc.save(), OrderEditor::SaveOutcome::SavedStayOpen);
        Query q = db().query(QStringLiteral("SELECT dt_doc FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), doc.orderId()).exec();
        ASSERT_TRUE(q.next());
        const QDateTime stored = q.toDateTime(0);
        EXPECT_EQ(stored.date(), date);
        if (date == QDate::currentDate()) {
            EXPECT_GE(stored, before);
        } else {
            // An order dated another day gets 23:59:00 on that day instead of the current time.
            EXPECT_EQ(stored.time(), QTime(23, 59, 0));
        }
    }
}

// With numbering by year, last year's order 1 of 30 December and a new order dated that day
// share number and time: the new order's ID is its own, not the other one's.
TEST_P(OrderEditorTest, ANewOrdersIDComesFromItsInsertNotFromItsDateAndNumber)
{
    services().WriteParam(42, 1);
    StoredOrder old;
    old.numdoc = 1;
    old.dt = QDateTime(QDate(2025, 12, 30), QTime(23, 59, 0));
    // Stored at the very time a new order on that day gets, so the number, date and time of both
    // orders match.
    const qint64 oldId = storedOrder(old);

    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(-1);
    // The only stored order lies in an earlier year, so the proposal is 1 again.
    EXPECT_EQ(doc.header().numDoc, QStringLiteral("1"));
    doc.setCounterparty(m_kontra, {});
    doc.setProject(m_proect, {});
    doc.setDate(QDate(2025, 12, 30));
    doc.setComment(QStringLiteral("новый"));
    ASSERT_EQ(doc.save(), OrderEditor::SaveOutcome::SavedStayOpen);
    EXPECT_EQ(doc.header().numDoc, QStringLiteral("1"));
    // A lookup by date and number would return the old order; the comment and the locks confirm
    // the ID is the new row's.
    EXPECT_NE(doc.orderId(), oldId);
    EXPECT_EQ(orderText(doc.orderId(), "koment"), QStringLiteral("новый"));
    EXPECT_EQ(locks(DocOrder, doc.orderId()), 1);
    EXPECT_EQ(locks(DocOrder, oldId), 0);
}

TEST_P(OrderEditorTest, LoadingFillsTheHeaderWithNamesAndTakesTheOrdersLock)
{
    StoredOrder o;
    o.kassa = 0; // the default cash desk stands in
    const qint64 id = storedOrder(o);
    // One line with sum 100, quantity 2 and installation price 10, which makes the 100 + 2 × 10 =
    // 120 of the check below.
    line(id, 100, 2, 10);

    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(id);
    const OrderHeader &h = doc.header();
    EXPECT_EQ(h.numDoc, QStringLiteral("5"));
    EXPECT_EQ(h.dtDoc, o.dt);
    EXPECT_EQ(h.state, 1);
    EXPECT_EQ(h.nameKontra, QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(h.nameProect, QStringLiteral("Офис"));
    EXPECT_EQ(h.nameTypeCena, QStringLiteral("Розничная"));
    EXPECT_EQ(h.idKassa, m_kassa);
    EXPECT_EQ(h.nameKassa, QStringLiteral(" Касса цеха"));
    EXPECT_EQ(h.nameUslStorno, QStringLiteral("Сторно"));
    // The stored discount of 5 is shown as text, without decimals.
    EXPECT_EQ(h.skidka, QStringLiteral("5"));
    EXPECT_TRUE(h.modeSkd);
    EXPECT_EQ(h.koment, QStringLiteral("звонить заранее"));
    EXPECT_EQ(h.pometka, QStringLiteral("срочно"));
    // The stored 999 gives way to the total of the lines: 120 less 5 % of 100 (installation
    // outside the discount).
    EXPECT_DOUBLE_EQ(doc.total(), 115);
    EXPECT_TRUE(doc.saved());
    EXPECT_FALSE(doc.readOnly());
    EXPECT_EQ(doc.caption(), QStringLiteral("Документ ЗАКАЗ"));
    // Loading an order that no other window holds takes its lock at once.
    EXPECT_EQ(locks(DocOrder, id), 1);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_P(OrderEditorTest, AMissingOrderOrProjectStopsLoadingWithoutALock)
{
    StoredOrder o;
    // 777 names no project, so this order exists but cannot be shown; 555 names no order at all.
    o.proect = 777;
    const qint64 noProject = storedOrder(o);
    for (const qint64 id : {qint64(555), noProject}) {
        // Cleared so that each pass sees only its own message.
        m_prompter.clear();
        OrderEditor doc(services(), m_prompter, m_settings);
        doc.load(id);
        EXPECT_EQ(m_prompter.infos(),
                  QStringList{QStringLiteral("Ошибка при передаче параметра!")});
        EXPECT_FALSE(doc.loaded());
        // An editor that failed to load refuses edits and saves, and may close without asking
        // anything.
        EXPECT_FALSE(doc.setComment(QStringLiteral("x")));
        EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::NotSaved);
        EXPECT_TRUE(doc.mayClose());
        EXPECT_EQ(count("SELECT COUNT(*) FROM tBlockingSprDoc;"), 0);
    }
}

TEST_P(OrderEditorTest, EveryHeaderEditMarksTheOrderUnsavedAndClosingAsksToSave)
{
    // An order with every default, numbered 5, which the last check of each pass relies on.
    const qint64 id = storedOrder({});
    using Edit = std::function<bool(OrderEditor &)>;
    const std::vector<std::pair<const char *, Edit>> edits = {
        {"number",
         [](OrderEditor &d) {
             return d.setNumber(QStringLiteral("77"));
         }},
        {"date",
         [](OrderEditor &d) {
             return d.setDate(QDate(2026, 4, 1));
         }},
        {"state",
         [](OrderEditor &d) {
             return d.setState(2);
         }},
        {"comment",
         [](OrderEditor &d) {
             return d.setComment(QStringLiteral("новый"));
         }},
        {"mark",
         [](OrderEditor &d) {
             return d.setNote(QStringLiteral("без спешки"));
         }},
        {"discount",
         [](OrderEditor &d) {
             return d.setDiscount(QStringLiteral("3"));
         }},
        {"без скидки",
         [](OrderEditor &d) {
             // The stored order has ModeCalcSkd 1, so false is a change.
             return d.setInstallationWithoutDiscount(false);
         }},
        {"price type",
         [this](OrderEditor &d) {
             // The price type already stored still counts as an edit.
             return d.setPriceType(m_typeCena, {});
         }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        m_prompter.clear();
        OrderEditor doc(services(), m_prompter, m_settings);
        doc.load(id);
        // Each edit runs on a freshly loaded editor, so no unsaved state carries from one edit
        // into the next.
        ASSERT_TRUE(edit(doc));
        EXPECT_FALSE(doc.saved());
        // Unsaved changes add " *" to the caption.
        EXPECT_EQ(doc.caption(), QStringLiteral("Документ ЗАКАЗ *"));
        // No to the save question lets the window close and writes nothing, as the unchanged
        // number shows.
        m_prompter.answerConfirm(false);
        EXPECT_TRUE(doc.mayClose());
        EXPECT_EQ(m_prompter.shown(), QStringList{QStringLiteral("Сохранить документ?")});
        EXPECT_EQ(orderText(id, "numdoc"), QStringLiteral("5")) << "No writes nothing";
    }
}

TEST_P(OrderEditorTest, SavingAnExistingOrderUpdatesLogsAndClosesAndYesOnCloseSaves)
{
    StoredOrder taken;
    taken.numdoc = 9;
    // This other order already uses number 9.
    storedOrder(taken);
    const qint64 id = storedOrder({});
    {
        OrderEditor doc(services(), m_prompter, m_settings);
        doc.load(id);
        doc.setNumber(QStringLiteral("9")); // a number already used is saved once confirmed
        doc.setState(2);
        doc.setNote(QStringLiteral("готово к выдаче"));
        // The one confirmation answers the question about the repeated number, and the save goes
        // ahead.
        m_prompter.answerConfirm(true);
        // Saving an existing order asks the window to close.
        EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::SavedClose);
        EXPECT_TRUE(doc.saved());
    }
    EXPECT_EQ(orderText(id, "numdoc"), QStringLiteral("9"));
    EXPECT_EQ(orderText(id, "fl_state"), QStringLiteral("2"));
    EXPECT_EQ(orderText(id, "pometka"), QStringLiteral("готово к выдаче"));
    // The stored 999 is replaced by the sum of the lines, and this order has none.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT summadoc FROM t_PIn1GzDocZakaz WHERE ID=%1;").arg(id))
            .toDouble(),
        0);
    // The entry uses the order's own date, not today's, and says saved rather than created.
    EXPECT_EQ(scalar("SELECT ActionStr FROM tListActionUsers WHERE kod_INT=9;").toString(),
              QStringLiteral("Документ Заказ Продукции №9 от 02.03.2026 сохранен"));
    EXPECT_EQ(locks(DocOrder, id), 0) << "the lock goes with the document";

    // A fresh editor loads the order again and takes its lock again.
    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(id);
    doc.setComment(QStringLiteral("при закрытии"));
    // Yes to the question on close saves before closing, so the comment reaches the table.
    m_prompter.answerConfirm(true);
    EXPECT_TRUE(doc.mayClose());
    EXPECT_EQ(orderText(id, "koment"), QStringLiteral("при закрытии"));
}

TEST_P(OrderEditorTest, AFailedSaveRollsBackEveryStatementAndSaysSo)
{
    const qint64 id = storedOrder({});
    // Both editors are ready before the table goes, so only their saves meet the failure.
    OrderEditor existing(services(), m_prompter, m_settings);
    existing.load(id);
    OrderEditor fresh(services(), m_prompter, m_settings);
    fresh.load(-1);
    fresh.setCounterparty(m_kontra, QString());
    fresh.setProject(m_proect, QString());

    db().execute(QStringLiteral("DROP TABLE tListActionUsers;")); // the log's insert fails
    existing.setComment(QStringLiteral("потеряется"));
    // The update and its log entry go together: the failed insert undoes the update, as the
    // unchanged comment below shows.
    EXPECT_EQ(existing.save(), OrderEditor::SaveOutcome::NotSaved);
    // The new order's insert is undone likewise, leaving one order in the table and the editor
    // still new.
    EXPECT_EQ(fresh.save(), OrderEditor::SaveOutcome::NotSaved);
    ASSERT_EQ(m_prompter.infos().size(), 2);
    for (const QString &text : m_prompter.infos())
        EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка при сохранении документа!\r")))
            << text.toStdString();
    EXPECT_EQ(orderText(id, "koment"), QStringLiteral("звонить заранее"));
    EXPECT_FALSE(existing.saved());
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;"), 1);
    EXPECT_TRUE(fresh.isNew());
    // The new order took no lock because it was never saved.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tBlockingSprDoc;"), 1) << "only the loaded order's";

    // A number that is no number stops the save before any statement.
    m_prompter.clear();
    existing.setNumber(QStringLiteral("12a"));
    EXPECT_EQ(existing.save(), OrderEditor::SaveOutcome::NotSaved);
    EXPECT_EQ(m_prompter.infos().size(), 1);
}

TEST_P(OrderEditorTest, ASecondWindowOnTheSameOrderIsReadOnlyAndRefusesEveryChange)
{
    const qint64 id = storedOrder({});
    // The first editor holds the lock, so the second finds the order taken.
    OrderEditor first(services(), m_prompter, m_settings);
    first.load(id);
    {
        OrderEditor second(services(), m_prompter, m_settings);
        second.load(id);
        EXPECT_TRUE(second.readOnly());
        // editable is the overall answer; readOnly is only one reason it can be false, as the
        // read-only connection test shows.
        EXPECT_FALSE(second.editable());
        EXPECT_EQ(second.caption(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));
        EXPECT_FALSE(second.setNumber(QStringLiteral("1")));
        EXPECT_FALSE(second.setDate(QDate(2026, 1, 1)));
        EXPECT_FALSE(second.setState(0));
        EXPECT_FALSE(second.setComment(QStringLiteral("x")));
        EXPECT_FALSE(second.setNote(QStringLiteral("x")));
        EXPECT_FALSE(second.setCounterparty(m_kontra, {}));
        EXPECT_FALSE(second.setProject(m_proect, {}));
        EXPECT_FALSE(second.setPriceType(m_typeCena, {}));
        EXPECT_FALSE(second.setDiscount(QStringLiteral("50")));
        EXPECT_FALSE(second.setInstallationWithoutDiscount(false));
        // The pickers are refused as well, and no message or question is shown.
        EXPECT_FALSE(second.pickCounterparty());
        EXPECT_FALSE(second.pickProject());
        EXPECT_EQ(second.save(), OrderEditor::SaveOutcome::NotSaved);
        EXPECT_EQ(second.caption(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));
        // A read-only editor never asks to save on close.
        EXPECT_TRUE(second.mayClose());
        EXPECT_TRUE(m_prompter.shown().isEmpty());
    }
    EXPECT_EQ(locks(DocOrder, id), 1) << "the read-only window leaves the first one's lock";
    first.releaseLocks();
    EXPECT_EQ(locks(DocOrder, id), 0);
}

TEST_P(OrderEditorTest, TheSaleDocumentDecidesReadOnlyAndItsLockIsReleasedAsTaken)
{
    // Each case says whether the sale document is posted, whether another holder already locks it,
    // and whether the order should open read-only.
    struct Case
    {
        const char *name;
        bool proved;
        bool heldElsewhere;
        bool readOnly;
    };
    for (const Case c : {Case{"open", false, false, false}, Case{"posted", true, false, true},
                         Case{"held", false, true, true}}) {
        SCOPED_TRACE(c.name);
        // Every case uses sale number 31, so the label is the same each time.
        const qint64 sale = saleDocument(31, c.proved);
        StoredOrder o;
        o.docReal = sale;
        const qint64 id = storedOrder(o);
        if (c.heldElsewhere) {
            // Another holder's lock on the sale document, taken through the fixture's services.
            ASSERT_TRUE(services().TryBlocking(LockDocument, DocSale, sale));
        }
        {
            OrderEditor doc(services(), m_prompter, m_settings);
            doc.load(id);
            EXPECT_EQ(doc.readOnly(), c.readOnly);
            EXPECT_EQ(doc.saleDocumentPosted(), c.proved);
            EXPECT_EQ(doc.saleDocumentHeld(), c.heldElsewhere);
            EXPECT_EQ(doc.header().docRealLabel,
                      QStringLiteral("ДВИЖЕНИЕ ТМЦ: Реализация № 31 от 05.03.2026 г."));
            // While the order is open the sale document has exactly one lock: the editor's own, or
            // the other holder's when the editor could not take it.
            EXPECT_EQ(locks(DocSale, sale), 1);
            // A read-only order takes no lock of its own.
            EXPECT_EQ(locks(DocOrder, id), c.readOnly ? 0 : 1);
        }
        // On destruction the editor releases only a sale lock it took itself.
        EXPECT_EQ(locks(DocSale, sale), c.heldElsewhere ? 1 : 0);
        EXPECT_EQ(locks(DocOrder, id), 0);
    }

    StoredOrder lost;
    // 4444 points at no sale document: the link shows as 0 and the order stays editable.
    lost.docReal = 4444;
    const qint64 id = storedOrder(lost);
    OrderEditor doc(services(), m_prompter, m_settings);
    doc.load(id);
    EXPECT_EQ(doc.header().idDocReal, 0);
    EXPECT_EQ(doc.header().docRealLabel, QStringLiteral("Документ не найден!"));
    EXPECT_FALSE(doc.readOnly());
}

// A desk that reads only takes no lock and changes nothing; it finds an order as any desk would
// (held by another window or not) and says why nothing can be written.
TEST_P(OrderEditorTest, AConnectionThatOnlyReadsOpensOrdersWithoutLocksAndRefusesChanges)
{
    const qint64 id = storedOrder({});
    line(id, 100, 1, 0);
    db().shareAfterStart();
    auto reader = m_database->openReadOnly();
    // The reader's services act for user 1, like the fixture's.
    DataServices readerServices(*reader, 1);
    const QString why = QStringLiteral("база данных открыта только для чтения");
    {
        OrderEditor doc(readerServices, m_prompter, m_settings);
        doc.load(id);
        ASSERT_TRUE(doc.loaded());
        // readOnly reports only another window's hold; the connection's limit shows in editable
        // and readOnlyReason.
        EXPECT_FALSE(doc.readOnly()) << "no other window holds it";
        EXPECT_FALSE(doc.editable());
        EXPECT_EQ(doc.readOnlyReason(), why);
        // orderrules::canEdit builds its refusal from the same facts, putting a prefix before the
        // reason.
        EXPECT_EQ(orderrules::canEdit(doc.facts()).refusal,
                  QStringLiteral("заказ открыт только для чтения: ") + why);
        EXPECT_FALSE(doc.setComment(QStringLiteral("x")));
        EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::NotSaved);
        EXPECT_EQ(locks(DocOrder, id), 0);
    }
    // OrderFacts::read gives the same facts without an editor; both flags are set here though no
    // window holds the order.
    const OrderFacts stored = OrderFacts::read(readerServices, id);
    EXPECT_TRUE(stored.databaseReadOnly && stored.readOnly);
    EXPECT_EQ(stored.readOnlyWhy, why);

    // The main connection now holds the order, as another window would.
    ASSERT_TRUE(services().TryBlocking(LockDocument, DocOrder, id));
    {
        OrderEditor doc(readerServices, m_prompter, m_settings);
        doc.load(id);
        EXPECT_TRUE(doc.readOnly());
        // Another window's hold is given as the reason ahead of the connection's limit.
        EXPECT_EQ(doc.readOnlyReason(), QStringLiteral("он открыт в другом окне"));
    }
    EXPECT_EQ(locks(DocOrder, id), 1) << "the other window keeps its lock";
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// A database file this desk cannot write: the order opens read-only, with that reason.
TEST_P(OrderEditorTest, AnOrderOfADatabaseThatCannotBeWrittenOpensReadOnlyWithTheReason)
{
    // The check needs a database file to copy, and a PostgreSQL database gives none.
    if (m_database->isPostgres())
        GTEST_SKIP() << "a file of its own";
    const qint64 id = storedOrder({});
    line(id, 100, 1, 0);
    // Flushes the write-ahead log into the main file so the copy holds the order and its line.
    db().execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    ReadOnlyCopy copy(m_database->target());
    // The editor runs in a child process, and the exit code and stderr carry the result back.
    const ChildRun run = runUnprivileged([&] {
        Connection::OpenOptions options;
        options.target = copy.path();
        // With Automatic access the connection still opens the unwritable file, and the order
        // loads read-only.
        options.access = DbAccess::Automatic;
        auto db = Connection::open(options);
        DataServices services(*db, 1);
        OrderEditor doc(services, m_prompter, m_settings);
        doc.load(id);
        // The caption and the reason go to stderr so the parent can compare them with the expected
        // text.
        std::fprintf(stderr, "%s\n%s\n", doc.caption().toUtf8().constData(),
                     doc.readOnlyReason().toUtf8().constData());
        return doc.loaded() && doc.readOnly() && !doc.editable() ? 0 : 1;
    });
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "Документ ЗАКАЗ (Только чтение)\n"
                       "файл базы данных доступен только для чтения\n");
}

// Two desks save new orders at the same moment, again and again: every order gets a number
// of its own.
TEST_P(OrderEditorTest, NewOrdersSavedAtOnceFromTwoDesksGetDistinctNumbers)
{
    // The fixture's connection is dropped and reopened in shared mode, retried every 50 ms up to
    // 100 times while the exclusive hold is still in place.
    m_services.reset();
    m_db.reset();
    for (int attempt = 0; !m_db; ++attempt) {
        try {
            m_db = m_database->open(ShareMode::Shared);
        } catch (const DbError &) {
            ASSERT_LT(attempt, 100) << "the exclusive connection is still held";
            QThread::msleep(50);
        }
    }
    m_services = std::make_unique<DataServices>(*m_db, 1);

    // Both desks first propose the same number, as two windows opened at once do. The
    // documents release their locks before the second desk's connection closes.
    {
        auto other = m_database->open(ShareMode::Shared);
        DataServices otherServices(*other, 1);
        OrderEditor a(services(), m_prompter, m_settings);
        OrderEditor b(otherServices, m_prompter, m_settings);
        a.load(-1);
        b.load(-1);
        // Both editors propose the same number, since neither has saved yet.
        EXPECT_EQ(a.header().numDoc, b.header().numDoc);
        for (OrderEditor *d : {&a, &b}) {
            d->setCounterparty(m_kontra, {});
            d->setProject(m_proect, {});
            // a saves first, then b; b's number is taken at its own save, so it differs from a's.
            ASSERT_EQ(d->save(), OrderEditor::SaveOutcome::SavedStayOpen);
        }
        EXPECT_NE(a.header().numDoc, b.header().numDoc);
    }

    constexpr int kPerDesk = 15;
    // Each thread writes only its own slot, so the vector needs no lock.
    std::vector<QString> failures(2);
    auto desk = [&](int index) {
        try {
            // Each thread works over its own connection and prompter.
            auto connection = m_database->open(ShareMode::Shared);
            DataServices desk(*connection, 1);
            ScriptedPrompter prompter;
            for (int i = 0; i < kPerDesk; ++i) {
                OrderEditor doc(desk, prompter, m_settings);
                doc.load(-1);
                doc.setCounterparty(m_kontra, {});
                doc.setProject(m_proect, {});
                if (doc.save() != OrderEditor::SaveOutcome::SavedStayOpen) {
                    // A failed save ends that thread and keeps the prompter's messages as the
                    // reason.
                    failures[index] = prompter.shown().join(QLatin1Char('|'));
                    return;
                }
            }
        } catch (const std::exception &e) {
            failures[index] = QString::fromUtf8(e.what());
        }
    };
    std::thread first(desk, 0), second(desk, 1);
    first.join();
    second.join();
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    // Two orders from the first block and 15 from each thread make 32 rows, and all 32 must have
    // distinct numbers.
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1GzDocZakaz;"), 2 + 2 * kPerDesk);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT numdoc) FROM t_PIn1GzDocZakaz;"), 2 + 2 * kPerDesk);
}

VORLAN_DB_TEST_SUITE(OrderEditorTest);

} // namespace
