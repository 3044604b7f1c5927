/*
 * Checks that the catalogue commands bind record IDs as parameters instead of writing them into
 * the SQL text. Two sets of records are built, and on a fresh connection runCommands runs the
 * browser, group, goods, counterparty, instruction, price and selection-list commands once for
 * each set. preparedTexts then lists the statements the connection holds prepared, read from
 * SQLite's statement list or from PostgreSQL's pg_prepared_statements. The test groups these texts
 * with every standalone number replaced by "#". Any shape with more than one text means an ID was
 * written into the statement.
 */
#include "CatalogueFixture.h"

#include "catalogues/CatalogueBrowser.h"
#include "catalogues/CounterpartyEditor.h"
#include "catalogues/GoodsEditor.h"
#include "catalogues/GoodsInstruction.h"
#include "catalogues/GroupTree.h"
#include "catalogues/PriceList.h"
#include "catalogues/SelectionList.h"

#include <QRegularExpression>
#include <QSqlDriver>

#include <sqlite3.h>

using namespace vorlan;
using namespace vorlan::test;

namespace {
// Table that holds the goods groups.
const QString kGoodsGroups = QStringLiteral("tGroupTovar");

// The records one pass of the catalogue commands works on; two passes use two of each.
struct Records
{
    // The doomed records, like emptyGroup, are deleted by runCommands; the others are edited or
    // moved.
    qint64 group = 0, subgroup = 0, emptyGroup = 0;
    qint64 goods = 0, doomedGoods = 0;
    qint64 kontra = 0, doomedKontra = 0;
    qint64 priceType = 0;
    qint64 value = 0, doomedValue = 0;
    // Set to the pass number n, so each pass lists, renames and deletes the values of its own
    // property.
    int propertyNumber = 1;
};

class StatementCacheTest : public CatalogueTest
{
protected:
    Records makeRecords(int n)
    {
        Records r;
        // Codes are offset by n (10+n, 20+n, and so on), so the two passes never share a code.
        r.group = addGroup(kGoodsGroups, 10 + n, QStringLiteral("Группа %1").arg(n));
        r.subgroup
            = addGroup(kGoodsGroups, 20 + n, QStringLiteral("Подгруппа %1").arg(n), {r.group});
        r.emptyGroup
            = addGroup(kGoodsGroups, 30 + n, QStringLiteral("Пустая %1").arg(n), {r.group});
        const qint64 unit = addUnit(QStringLiteral("шт %1").arg(n));
        r.goods = addGoods(QStringLiteral("Ламель %1").arg(n), r.group, 40 + n);
        exec(QStringLiteral("UPDATE tTovar SET id_bas_ei=%1, id_osn_ei=%1 WHERE ID=%2;")
                 .arg(unit)
                 .arg(r.goods));
        r.doomedGoods = addGoods(QStringLiteral("Лишний %1").arg(n), r.group, 50 + n);
        r.kontra = addKontra(QStringLiteral("Клиент %1").arg(n), 0, 60 + n);
        r.doomedKontra = addKontra(QStringLiteral("Бывший %1").arg(n), 0, 70 + n);
        r.priceType = insert(
            QStringLiteral("INSERT INTO tTypeCena (name, ndsVSumme) VALUES ('Тип %1', 0);").arg(n));
        // Gives the goods one price of this pass's type, so that deletePrice(0) below has a row to
        // delete.
        exec(QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, DateSet, Cena) "
                            "VALUES (%1, %2, '2025-01-01 00:00:00', 5);")
                 .arg(r.goods)
                 .arg(r.priceType));
        r.propertyNumber = n;
        r.value = insert(
            QStringLiteral("INSERT INTO tSVTovar (name, num_sv) VALUES ('Белый', %1);").arg(n));
        r.doomedValue = insert(
            QStringLiteral("INSERT INTO tSVTovar (name, num_sv) VALUES ('Серый', %1);").arg(n));
        return r;
    }

    // Every command of the catalogues that names a record, once for the given records.
    void runCommands(const Records &r)
    {
        {
            // Each block's objects are destroyed when the block ends, before the next block makes
            // its own.
            CatalogueBrowser browser(services(), prompter, settings);
            browser.setTypeSpr(KindGoods, r.group);
            browser.openGroup(r.subgroup);
            browser.openGroup(r.group);
            browser.setGroupsOn(false);
            browser.selectNode(browser.nodeOf(r.subgroup));
            // The row of r.goods is looked up among the rows shown after r.group is reopened with
            // groups turned off.
            ASSERT_TRUE(browser.moveElement(browser.rows().findId(r.goods)));
            browser.setGroupsOn(true);
            // Two confirmations, taken in order by the element deletion and the group deletion
            // below.
            prompter.answerConfirm(true).answerConfirm(true);
            ASSERT_TRUE(browser.delElement(r.doomedGoods));
            ASSERT_TRUE(browser.deleteGroup(r.emptyGroup));

            CatalogueBrowser kontras(services(), prompter, settings);
            kontras.setTypeSpr(KindCounterparties);
            prompter.answerConfirm(true);
            ASSERT_TRUE(kontras.delElement(r.doomedKontra));
        }
        {
            // load(-1) starts a new group under r.subgroup; the second editor reloads and saves
            // the existing subgroup.
            GroupEditor added(services(), prompter, KindGoods, r.subgroup);
            ASSERT_TRUE(added.load(-1));
            added.fields().name = QStringLiteral("Новая");
            ASSERT_TRUE(added.save());
            GroupEditor edited(services(), prompter, KindGoods, 0);
            ASSERT_TRUE(edited.load(r.subgroup));
            ASSERT_TRUE(edited.save());
        }
        {
            GoodsEditor goods(services(), prompter, {});
            ASSERT_TRUE(goods.load(r.goods));
            ASSERT_TRUE(goods.save());
            CounterpartyEditor kontra(services(), prompter);
            ASSERT_TRUE(kontra.load(r.kontra));
            ASSERT_TRUE(kontra.save());
            GoodsInstruction instruction(db());
            ASSERT_TRUE(instruction.load(r.goods));
            // The instruction is saved without its result being checked; only the statements it
            // prepares matter here.
            instruction.save();
        }
        {
            PriceList prices(services(), prompter);
            prices.setGoods(r.goods);
            // Chooses this pass's price type by its name "Тип n"; indexOf returns qsizetype, hence
            // the cast.
            prices.setTypeIndex(
                int(prices.typeNames().indexOf(QStringLiteral("Тип %1").arg(r.propertyNumber))));
            ASSERT_TRUE(prices.deletePrice(0));
            PriceTypeEditor type(db(), prompter);
            type.load(r.priceType);
            // Marked as modified before saving, though no field has been changed.
            type.setModified(true);
            ASSERT_TRUE(type.save());
        }
        {
            SelectionList values(db(), prompter);
            values.setPropertyNumber(r.propertyNumber);
            ASSERT_TRUE(values.setMode(SelectionList::GoodsProperty));
            prompter.answerInput(QStringLiteral("Молочный"));
            ASSERT_TRUE(values.renameValue(values.rows().findId(r.value)));
            prompter.answerConfirm(true);
            ASSERT_TRUE(values.deleteValue(values.rows().findId(r.doomedValue)));
        }
        // Each answer queued in this pass must have been taken, or the passes would drift out of
        // step.
        ASSERT_TRUE(prompter.allAnswersUsed());
    }

    // The texts of the statements the connection holds prepared.
    QStringList preparedTexts()
    {
        QStringList texts;
        if (db().dialect().isSQLite()) {
            // The Qt SQLite driver's handle wraps a sqlite3 pointer, which is read out of the
            // variant's data.
            const QVariant handle = db().database().driver()->handle();
            auto *h = *static_cast<sqlite3 *const *>(handle.constData());
            // sqlite3_next_stmt walks every statement still prepared on the connection, starting
            // from nullptr.
            for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st;
                 st = sqlite3_next_stmt(h, st))
                texts << QString::fromUtf8(sqlite3_sql(st));
        } else {
            // "PREPARE <the driver's name> AS <statement>"
            static const QRegularExpression prefix(QStringLiteral("^PREPARE \\S+ AS "));
            Query q = db().query(QStringLiteral("SELECT statement FROM pg_prepared_statements;"));
            q.exec();
            while (q.next())
                texts << q.toText(0).remove(prefix);
        }
        return texts;
    }
};
} // namespace

// Run for two different records, every statement of the catalogues is prepared once: the
// records' IDs are bound, never written into the text.
TEST_P(StatementCacheTest, RecordIdsAreBoundNotWrittenIntoStatements)
{
    const Records first = makeRecords(1);
    const Records second = makeRecords(2);
    // A new connection, so that only the catalogue's own statements are prepared on it.
    m_services.reset();
    m_db.reset();
    m_db = m_database->open();
    m_services = std::make_unique<DataServices>(*m_db, 1);
    runCommands(first);
    runCommands(second);

    // A number standing on its own (not part of a name such as Parent2 or :pSvID1, nor a
    // placeholder such as $1) is what differs between two copies of one statement.
    static const QRegularExpression number(QStringLiteral("(?<![\\w:$])\\d+"));
    QMap<QString, QStringList> byShape;
    for (const QString &text : preparedTexts()) {
        // Lock services and preparedTexts' own query are shared across records and left out.
        if (text.contains(QStringLiteral("tBlockingSprDoc"), Qt::CaseInsensitive)
            || text.contains(QStringLiteral("pg_prepared_statements")))
            continue; // the shared lock services and this test's own look-up
        QString shape = text;
        shape.replace(number, QStringLiteral("#"));
        byShape[shape] << text;
    }
    for (auto it = byShape.cbegin(); it != byShape.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(QStringLiteral("\n")).toStdString();
    // Keeps the test from passing when no statement was found at all.
    EXPECT_FALSE(byShape.isEmpty());
}

VORLAN_DB_TEST_SUITE(StatementCacheTest);
