// The figures of an order agree with each other: the stored total follows the lines, the sale
// document follows the order or is refused with its reason, a posted document stays as posted,
// and the rules of the order window hold for every caller.
#include "SaleFixture.h"

#include "order/OrderTotals.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// The order of the worked example (900.00 after a discount of 10 %), its calculation on.
class OrderAgreementTest : public SaleFixture
{
protected:
    // Counts the sale document's rows, so a test can show that nothing rewrote them.
    qint64 saleRowCount(qint64 doc)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM tTabRaschod WHERE id_doc=%1;").arg(doc));
    }
    // The host posts (or unposts) the document at another desk.
    void postSaleDocument(qint64 doc, bool posted = true)
    {
        // Writes fl_proved directly rather than through the editor, so the editor that is already
        // open does not know about the change.
        Query q = db().query(QStringLiteral("UPDATE tDocRaschod SET fl_proved=:pP WHERE ID=:pID;"));
        q.bindBool(QStringLiteral(":pP"), posted).bindInt(QStringLiteral(":pID"), doc);
        q.exec();
        q.finish();
    }
};

TEST_P(OrderAgreementTest, AmountsAreTakenInKopecksBeforeTheDiscountIsRounded)
{
    // The noise of 0.1 + 0.2 + 4.7 must not tip the discount's rounding to whole units: 10 % of
    // 5.00 is an exact half, which goes to the even neighbour 0.
    EXPECT_DOUBLE_EQ(orderTotalAfterDiscount(0.1 + 0.2 + 4.7, 0, 10, false), 5.0);
    EXPECT_DOUBLE_EQ(orderTotalAfterDiscount(700.2 + 100.1, 0, 0, false), 800.3);
    EXPECT_DOUBLE_EQ(orderTotalAfterDiscount(1234.56, 100, 10, false), 1201.56);
    EXPECT_DOUBLE_EQ(orderTotalAfterDiscount(1234.56, 100, 10, true), 1211.56);
}

TEST_P(OrderAgreementTest, EveryLineWriteStoresTheTotalWithTheStoredDiscount)
{
    // The stored total is set to a wrong value so the test can see the next line write work it out
    // again.
    db().execute(
        QStringLiteral("UPDATE t_PIn1GzDocZakaz SET summadoc=999 WHERE ID=%1;").arg(m_order));
    auto doc = open();
    // A discount typed but not saved is the window's; the stored total keeps the stored one.
    ASSERT_TRUE(doc->setDiscount(QStringLiteral("20")));
    doc->setCurrentLine(doc->lines().rowOfId(m_a));
    ASSERT_EQ(doc->currentLineId(), m_a);
    // Removing the installation counts as a line write, and it stores the total using the stored
    // 10 % discount, not the 20 % that was typed.
    doc->removeInstallation();
    EXPECT_DOUBLE_EQ(order("summadoc").toDouble(), 810) << "900 less 10 %";
    EXPECT_DOUBLE_EQ(doc->total(), 720) << "900 less the 20 % typed";

    // With the installation back, the lines come to 1000 again.
    doc->setInstallation(m_service);
    EXPECT_DOUBLE_EQ(order("summadoc").toDouble(), 900) << "1000 less 10 %";

    // The save writes the window's total with its discount.
    EXPECT_EQ(doc->save(), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_DOUBLE_EQ(order("summadoc").toDouble(), 800);
}

TEST_P(OrderAgreementTest, ADocumentPostedAfterTheWindowOpenedIsNeverRewritten)
{
    // The sale document is written from a window that is closed at the end of the block, so the
    // windows opened later are not held by its lock.
    qint64 r = 0;
    {
        auto doc = open();
        ASSERT_EQ(doc->updateSaleDocument(), ChangedHeader);
        r = doc->header().idDocReal;
    }
    const qint64 rows = saleRowCount(r);
    ASSERT_GT(rows, 0);
    // The hand-added material rows are deleted so that a rewrite of the sale document would have
    // something different to write.
    db().execute(QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE type_calc=2;"));
    const QString refused
        = QStringLiteral("Заказ открыт только для чтения: его документ расхода проведен. Ничего "
                         "не записано.");

    // Each path that rewrites the document, from a window opened before the host posted it.
    const std::function<void(OrderEditor &)> paths[] = {
        [](OrderEditor &doc) { doc.updateSaleDocument(); },
        [this](OrderEditor &doc) {
            doc.setComment(QStringLiteral("другой"));
            m_prompter.answerConfirm(true); // "Обновить связанный документ?"
            EXPECT_EQ(doc.save(), OrderEditor::SaveOutcome::NotSaved);
        },
        [](OrderEditor &doc) { EXPECT_THROW(doc.recalcAll(), OrderRefused); },
        [this](OrderEditor &doc) {
            EXPECT_THROW(doc.renameLine(QStringLiteral("Другое имя")), OrderRefused);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTpro WHERE "
                                           "new_name_prod='Другое имя';")),
                      0);
        },
    };
    // Before each path, the document is unposted so the window opens editable, then posted behind
    // the window's back before the path runs.
    for (const auto &path : paths) {
        postSaleDocument(r, false);
        m_prompter.clear();
        auto doc = open();
        ASSERT_FALSE(doc->readOnly());
        postSaleDocument(r);
        path(*doc);
        EXPECT_EQ(saleRowCount(r), rows);
        // The comment still has its stored value, so the save path stored nothing.
        EXPECT_EQ(order("koment").toString(), QStringLiteral("звонить заранее"));
        EXPECT_TRUE(doc->readOnly()) << "a posted document makes the order read-only";
        EXPECT_EQ(doc->caption(), QStringLiteral("Документ ЗАКАЗ (Только чтение)"));
        // Only the paths that report anything are checked for the refusal message.
        if (!m_prompter.infos().isEmpty()) {
            EXPECT_EQ(m_prompter.infos().last(), refused);
        }
    }
}

TEST_P(OrderAgreementTest, RaschodSavesUnsavedHeaderEditsWithTheDocumentOrWritesNothing)
{
    auto doc = open();
    doc->setComment(QStringLiteral("позвонить после 18"));
    // Answering no to the save prompt leaves everything unwritten: no sale document and no header
    // change.
    m_prompter.answerConfirm(false); // "Сохранить документ?"
    EXPECT_EQ(doc->updateSaleDocument(), ChangedNothing);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;")), 0);
    EXPECT_EQ(order("koment").toString(), QStringLiteral("звонить заранее"));

    // With the discount set to 0, the saved total equals the 1000 of materials and services, so
    // the document can balance.
    ASSERT_TRUE(doc->setDiscount(QStringLiteral("0")));
    m_prompter.answerConfirm(true);
    EXPECT_EQ(doc->updateSaleDocument(), ChangedHeader);
    EXPECT_TRUE(doc->saved());
    EXPECT_EQ(order("koment").toString(), QStringLiteral("позвонить после 18"));
    EXPECT_DOUBLE_EQ(order("summadoc").toDouble(), 1000);
    const qint64 r = doc->header().idDocReal;
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT summadoc FROM tDocRaschod WHERE ID=%1;").arg(r)).toDouble(),
        1000)
        << "the document balances to the order as saved";
}

TEST_P(OrderAgreementTest, ADocumentThatCouldNotBalanceIsRefusedWithWhatToChoose)
{
    // With no storno service, the 900 total cannot balance the 1000 of materials and services.
    db().execute(
        QStringLiteral("UPDATE t_PIn1GzDocZakaz SET id_usl_storn=0 WHERE ID=%1;").arg(m_order));
    auto doc = open();
    EXPECT_EQ(doc->updateSaleDocument(), ChangedNothing);
    ASSERT_EQ(m_prompter.infos().size(), 1);
    EXPECT_TRUE(m_prompter.infos().first().startsWith(
        QStringLiteral("Сумма заказа 900.00 не равна сумме материалов и услуг 1000.00, а услуга "
                       "сторнирования не выбрана")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod;")), 0);

    // Without lines there is nothing to write.
    db().execute(QStringLiteral("DELETE FROM t_PIn1GzZakTpro;"));
    doc.reset(); // the window gives its lock back
    doc = open();
    EXPECT_EQ(doc->updateSaleDocument(), ChangedNothing);
    EXPECT_EQ(m_prompter.infos().last(),
              QStringLiteral("Документ расхода не записан: в заказе нет изделий."));
}

TEST_P(OrderAgreementTest, ARecalculatedOrderOffersToRefreshItsOutdatedSaleDocument)
{
    auto doc = open();
    doc->updateSaleDocument();
    EXPECT_EQ(doc->saleDocumentOutOfDate(), std::optional<bool>(false));
    // Adding 0.1 to the hand rows' sums makes the lines differ from the written sale document.
    db().execute(QStringLiteral("UPDATE t_PIn1GzZakTmat SET summa=summa+0.1 WHERE type_calc=2;"));
    EXPECT_EQ(doc->saleDocumentOutOfDate(), std::optional<bool>(true));
    m_prompter.answerConfirm(true);
    doc->refreshOutOfDateSaleDocument();
    EXPECT_EQ(doc->saleDocumentOutOfDate(), std::optional<bool>(false));
}

TEST_P(OrderAgreementTest, AFailedSaveOnCloseKeepsTheWindowOpen)
{
    auto doc = open();
    // "6a" is not a whole number, so the save triggered by closing fails.
    doc->setNumber(QStringLiteral("6a"));
    m_prompter.answerConfirm(true); // "Сохранить документ?"
    EXPECT_FALSE(doc->mayClose());
    EXPECT_EQ(m_prompter.infos(), QStringList{QStringLiteral("\"6a\" - неверное целое число")});
    EXPECT_EQ(doc->header().numDoc, QStringLiteral("6a")) << "what was typed is kept";

    m_prompter.answerConfirm(false);
    EXPECT_TRUE(doc->mayClose()) << "No closes without saving";
}

TEST_P(OrderAgreementTest, ADiscountOutsideNothingToAllIsRefused)
{
    auto doc = open();
    // Each of these values is refused, and the total stays at 900.
    for (const char *text : {"150", "-5", "100.5"}) {
        m_prompter.clear();
        EXPECT_FALSE(doc->setDiscount(QString::fromLatin1(text))) << text;
        EXPECT_EQ(m_prompter.infos(),
                  QStringList{QStringLiteral("Скидка должна быть от 0 до 100 %, а не %1.")
                                  .arg(QLatin1String(text))});
        EXPECT_DOUBLE_EQ(doc->total(), 900);
    }
    // The upper bound is inclusive: 100 % is accepted and brings the total to 0.
    EXPECT_TRUE(doc->setDiscount(QStringLiteral("100")));
    EXPECT_DOUBLE_EQ(doc->total(), 0);
}

TEST_P(OrderAgreementTest, ANumberAnotherOrderHasIsSavedOnlyWhenTheUserSaysSo)
{
    // The other order takes number 4, while the fixture's order has number 5.
    StoredOrder other;
    other.numdoc = 4;
    storedOrder(other);
    auto doc = open();
    doc->setNumber(QStringLiteral("4"));
    m_prompter.answerConfirm(false);
    EXPECT_EQ(doc->save(), OrderEditor::SaveOutcome::NotSaved);
    EXPECT_EQ(m_prompter.shown().first(),
              QStringLiteral("Номер 4 уже есть у заказа от 02.03.2026.\rСохранить заказ с тем "
                             "же номером?"));
    EXPECT_EQ(order("numdoc").toLongLong(), 5);

    m_prompter.answerConfirm(true);
    EXPECT_EQ(doc->save(), OrderEditor::SaveOutcome::SavedClose);
    EXPECT_EQ(order("numdoc").toLongLong(), 4);
}

TEST_P(OrderAgreementTest, TheStornoServiceProposedIsTheDatabasesOwn)
{
    DataServices services(db(), 1);
    EXPECT_EQ(services.ProposedStornoService(), 0) << "the fixture's goods are no services";
    // Both goods are marked as services, but only the one named as storno is proposed.
    const qint64 mounting = goods(QStringLiteral("Монтаж на объекте"), 0);
    const qint64 storno = goods(QStringLiteral("СТОРНИРОВАНИЕ скидки"), 0);
    db().execute(QStringLiteral("UPDATE tTovar SET vid_nom=1 WHERE ID IN (%1, %2);")
                     .arg(mounting)
                     .arg(storno));
    EXPECT_EQ(services.ProposedStornoService(), storno);
}

VORLAN_DB_TEST_SUITE(OrderAgreementTest);

// The rules of the order window, for any caller.
TEST(OrderRulesTest, EachRuleGivesTheWindowsReason)
{
    // The editable case is the base that each of the other cases changes in one field.
    OrderFacts editable;
    editable.exists = editable.saved = true;
    editable.lineCount = 2;
    OrderFacts readOnly = editable;
    readOnly.readOnly = true;
    readOnly.readOnlyWhy = orderrules::readOnlyReason(true, false);
    OrderFacts calculationOff = editable;
    calculationOff.calculationOff = true;
    OrderFacts noLines = editable;
    noLines.lineCount = 0;
    OrderFacts fresh;
    fresh.exists = true;

    struct Case
    {
        const char *name;
        OrderFacts facts;
        QString sale, print, tickets, addLines, changeLines, explain;
    };
    const QString off = QStringLiteral("расчет материалов и цены в заказе отключен");
    const QString unsaved = QStringLiteral("заказ еще не сохранен");
    const QString empty = QStringLiteral("в заказе нет изделий");
    const QString held
        = QStringLiteral("заказ открыт только для чтения: его документ расхода проведен");
    // For each case, the expected refusal of each rule is listed in the order sale, print,
    // tickets, add, change, explain; an empty string means the rule allows the action.
    const Case cases[] = {
        {"editable", editable, {}, {}, {}, {}, {}, {}},
        {"read-only", readOnly, held, {}, {}, held, held, {}},
        {"calculation off", calculationOff, off, off, off, {}, {}, {}},
        {"no lines", noLines, empty, {}, empty, {}, empty, empty},
        {"new", fresh, unsaved, unsaved, unsaved, unsaved, unsaved, unsaved},
    };
    // Every rule is checked on every case, and c.name identifies which case failed.
    for (const Case &c : cases) {
        EXPECT_EQ(orderrules::canWriteSaleDocument(c.facts).refusal, c.sale) << c.name;
        EXPECT_EQ(orderrules::canPrint(c.facts).refusal, c.print) << c.name;
        EXPECT_EQ(orderrules::canPrintTickets(c.facts).refusal, c.tickets) << c.name;
        EXPECT_EQ(orderrules::canAddLines(c.facts).refusal, c.addLines) << c.name;
        EXPECT_EQ(orderrules::canChangeLines(c.facts).refusal, c.changeLines) << c.name;
        EXPECT_EQ(orderrules::canExplainLines(c.facts).refusal, c.explain) << c.name;
    }
}

} // namespace
