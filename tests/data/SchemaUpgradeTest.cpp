/*
 * Runs SchemaUpgrade on the host database of each engine, starting from its shipped oldest form,
 * with parameter 101 holding the version. The upgrade helper clears the scripted prompter before
 * each run, so a test reads only that run's messages; it can run with or without exclusive mode.
 * Tests drop tables, columns or indexes and set the version back in order to replay single stages.
 * They also block one step to check failure and resume. Each test checks the returned version and
 * change count, the messages shown, and the resulting structure.
 */
#include "support/TestDatabase.h"

#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {
class SchemaUpgradeTest : public HostDbTest
{
protected:
    // Exclusive by default, which is the mode in which an outdated database is actually upgraded.
    SchemaUpgrade::Result upgrade(bool exclusive = true)
    {
        m_prompter.clear();
        return SchemaUpgrade(services(), m_prompter, exclusive).run();
    }
    // Adds a material row with an amount to order document doc, 1 by default, giving the amount
    // fix something to round.
    void addMaterial(double summa, qint64 doc = 1)
    {
        Query q = db().query(
            QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, summa) VALUES (:pDoc, :pS);"));
        q.bindInt(QStringLiteral(":pDoc"), doc).bindDouble(QStringLiteral(":pS"), summa);
        q.exec();
    }
    QStringList columns(const char *table) { return db().columnNames(QString::fromLatin1(table)); }
    ScriptedPrompter m_prompter;
};

// The closing message after an upgrade; %1 is the number of changes. Its lines are joined with \r.
const QString kSummary
    = QStringLiteral("Обновлена БД модуля ЖАЛЮЗИ до версии: 10\rКоличество изменений: %1");
} // namespace

TEST_P(SchemaUpgradeTest, ShippedDatabaseIsInItsOldestForm)
{
    const QStringList product = columns("t_PIn1Product");
    // The product table still has the columns that a full upgrade drops.
    for (const char *c : {"u2_z1", "u2_z2", "u2_cena", "u2_usl", "u1_cena", "fCena", "id_edIzm"})
        EXPECT_TRUE(product.contains(QString::fromLatin1(c))) << c;
    EXPECT_FALSE(columns("t_PIn1GzZakTpro").contains(QStringLiteral("fl_auto")));
    EXPECT_FALSE(columns("t_PIn1GzZakTmat").contains(QStringLiteral("type_calc")));
    for (const char *c : {"pometka", "flProvDocReal", "ModeCalcSkd", "auto_calc"})
        EXPECT_FALSE(columns("t_PIn1GzDocZakaz").contains(QString::fromLatin1(c))) << c;
    EXPECT_FALSE(db().tableNames().contains(QStringLiteral("t_PIn1GzHistOPL")));
    services().ReadParam(101);
    // No version parameter exists yet.
    EXPECT_TRUE(services().paramMissing());
    // createHostDatabase refuses any database that already has tables.
    EXPECT_THROW(createHostDatabase(db()), DbError) << "a database with tables is refused";
}

TEST_P(SchemaUpgradeTest, FullUpgradeThenSilentSecondRun)
{
    // Rounded to two places, 10.004 becomes 10, while 10.01 and 7 stay as they are, so exactly one
    // row is corrected.
    addMaterial(10.004);
    addMaterial(10.01);
    addMaterial(7);
    const auto r = upgrade();
    EXPECT_EQ(r.version, 10);
    // 39 structural changes, as in the run on empty materials below, plus 1 for the amount fix.
    EXPECT_EQ(r.changes, 40);
    EXPECT_EQ(m_prompter.infos(),
              (QStringList{QStringLiteral("Скорректированы суммы док. заказ на про-во: 1"),
                           kSummary.arg(40)}));
    EXPECT_EQ(services().ReadParamInt(101), 10);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE summa=10;")).toInt(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE summa=10.01;")).toInt(),
        1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE type_calc=0;")).toInt(),
        3);
    EXPECT_FALSE(columns("t_PIn1Product").contains(QStringLiteral("u2_usl")));
    for (const char *t :
         {"t_PIn1GzHistOPL", "t_PIn1GzPARAM", "t_PIn1DUTabZnach", "t_PIn1DUDoc", "t_PIn1_MF",
          "t_PIn1_MF_Tab", "t_PIn1_MatToColor", "t_PIn1GzZakTZ", "t_PIn1_MFCena"})
        EXPECT_TRUE(db().tableNames().contains(QString::fromLatin1(t))) << t;
    // The scheme table ends with 21 columns.
    EXPECT_EQ(columns("t_PIn1_MF").size(), 21);

    // At the current version, and without exclusive mode, a run changes nothing and shows nothing.
    const auto again = upgrade(false);
    EXPECT_EQ(again.changes, 0);
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << "current version, not exclusive: silent";
}

TEST_P(SchemaUpgradeTest, EmptyMaterialsCountNoAmountFix)
{
    const auto r = upgrade();
    // With no material rows there is nothing to round, so there is no amount message and no extra
    // change.
    EXPECT_EQ(r.changes, 39);
    EXPECT_EQ(m_prompter.infos(), QStringList{kSummary.arg(39)});
}

TEST_P(SchemaUpgradeTest, AmountFixCountsOnlyTheRowsItCorrected)
{
    // The database refuses to change the amounts of order 99.
    if (db().dialect().isSQLite()) {
        db().execute(QStringLiteral("CREATE TRIGGER refuse_fix BEFORE UPDATE OF summa ON "
                                    "t_PIn1GzZakTmat WHEN OLD.id_doc=99 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    } else {
        db().execute(QStringLiteral("CREATE FUNCTION refuse_fix() RETURNS trigger LANGUAGE plpgsql "
                                    "AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$;"));
        db().execute(QStringLiteral("CREATE TRIGGER refuse_fix BEFORE UPDATE OF summa ON "
                                    "t_PIn1GzZakTmat FOR EACH ROW WHEN (OLD.id_doc=99) "
                                    "EXECUTE FUNCTION refuse_fix();"));
    }
    // 3.333 is refused by the trigger, 10.004 becomes 10, 2.126 becomes 2.13, and 4.5 is
    // untouched.
    addMaterial(3.333, 99); // first, so that the rows after it show the transaction went on
    addMaterial(10.004);
    addMaterial(2.126);
    addMaterial(4.5);
    const auto r = upgrade();
    EXPECT_EQ(r.version, 10);
    // Two rows are corrected, yet the fix still adds 1 to the change count; only the message gives
    // the row count.
    EXPECT_EQ(r.changes, 40);
    EXPECT_EQ(m_prompter.infos(),
              (QStringList{QStringLiteral("Скорректированы суммы док. заказ на про-во: 2"),
                           kSummary.arg(40)}));
    Query q = db().query(QStringLiteral("SELECT summa FROM t_PIn1GzZakTmat ORDER BY ID;"));
    q.exec();
    for (const double expected : {3.333, 10.0, 2.13, 4.5}) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.toDouble(0), expected);
    }
}

TEST_P(SchemaUpgradeTest, NotExclusiveAsksForExclusiveStart)
{
    // An outdated database opened without exclusive mode is left as it is, and the user is told to
    // restart in exclusive mode.
    const auto r = upgrade(false);
    EXPECT_TRUE(r.skipped);
    EXPECT_EQ(m_prompter.infos(),
              QStringList{QStringLiteral("Для корректной работы необходимо обновление БД!\r"
                                         "Для обновления версии БД модуля ЖАЛЮЗИ\r"
                                         "запустите программу в монопольном режиме!")});
    EXPECT_FALSE(columns("t_PIn1GzZakTpro").contains(QStringLiteral("fl_auto")));
}

TEST_P(SchemaUpgradeTest, FromVersionThreeWithOneColumnPresent)
{
    // First a full upgrade; then the database is taken back to version 3 without the scheme table
    // and without one column.
    upgrade();
    db().execute(QStringLiteral("DROP TABLE t_PIn1_MF;"));
    // A database at version 3 that already had one of the version 4 columns.
    db().executeSchema(QStringLiteral("ALTER TABLE t_PIn1GzDocZakaz DROP flProvDocReal ;"));
    services().WriteParam(101, 3);
    const auto r = upgrade();
    EXPECT_EQ(r.version, 10);
    // Only what is missing is added: the dropped column of version 4 and the scheme table. Steps
    // whose column or table already exists add nothing to the count.
    EXPECT_EQ(r.changes, 2) << "flProvDocReal and the scheme table";
    EXPECT_EQ(m_prompter.infos(), QStringList{kSummary.arg(2)});
    EXPECT_TRUE(columns("t_PIn1GzDocZakaz").contains(QStringLiteral("flProvDocReal")));
}

TEST_P(SchemaUpgradeTest, FailureAtOneStepThenResume)
{
    // Something else holds the name of the third table of version 2.
    db().execute(QStringLiteral("CREATE VIEW t_PIn1DUVar AS SELECT 1 AS x;"));
    const auto r = upgrade();
    // The failed step keeps the version at 1. The message names version 2, step 3.
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(m_prompter.infos(),
              QStringList{QStringLiteral("Ошибка при обновлении структуры БД до версии 2.3")});
    EXPECT_EQ(services().ReadParamInt(101), 1);
    const QStringList tables = db().tableNames();
    // The first two tables of version 2 remain, and the third is not created.
    EXPECT_TRUE(tables.contains(QStringLiteral("t_PIn1DUTabZnach")));
    EXPECT_TRUE(tables.contains(QStringLiteral("t_PIn1DUTabName")));
    EXPECT_FALSE(tables.contains(QStringLiteral("t_PIn1DUSpr")));

    db().execute(QStringLiteral("DROP VIEW t_PIn1DUVar;"));
    // After the view is dropped, the same call resumes from version 1.
    const auto resumed = upgrade();
    EXPECT_FALSE(resumed.failed);
    EXPECT_EQ(resumed.version, 10);
    // Five tables of version 2, then versions 3 to 10.
    EXPECT_EQ(resumed.changes, 5 + 1 + 2 + 10 + 5 + 3 + 3 + 1 + 3);
    EXPECT_TRUE(db().tableNames().contains(QStringLiteral("t_PIn1DUVar")));
}

TEST_P(SchemaUpgradeTest, StageFiveResumedAfterItsColumnWasAdded)
{
    // Two material rows that will be left without a kind.
    addMaterial(5);
    addMaterial(7);
    // An older start stopped between adding the column of the material kind and filling it.
    db().executeSchema(QStringLiteral("ALTER TABLE t_PIn1GzZakTmat ADD type_calc INTEGER;"));
    const auto r = upgrade();
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.version, 10);
    // 40 changes in a full run, minus the column's two steps, which are not counted again.
    EXPECT_EQ(r.changes, 40 - 2) << "the column's two steps are not counted again";
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat WHERE type_calc=0;")).toInt(),
        2)
        << "the rows left without their kind are calculated ones";
}

TEST_P(SchemaUpgradeTest, NewerVersionIsLeftAlone)
{
    // A version above the current one is left untouched: no changes, no messages, no columns
    // added.
    services().WriteParam(101, SchemaUpgrade::kCurrentVersion + 1);
    EXPECT_EQ(upgrade(false).changes, 0);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_FALSE(columns("t_PIn1GzZakTpro").contains(QStringLiteral("fl_auto")));
}

TEST_P(SchemaUpgradeTest, VersionFiveGetsTheRestrictionTables)
{
    upgrade();
    // A database the previous module left at version 5.
    for (const char *t :
         {"t_PIn1ProductOgr", "t_PIn1DUZnachOgr", "t_PIn1DUZnachIskl", "t_PIn1TovarOgr"})
        db().execute(QStringLiteral("DROP TABLE %1;").arg(QLatin1String(t)));
    db().executeSchema(QStringLiteral("ALTER TABLE t_PIn1GzZakTpro DROP ogr_otmena ;"));
    services().WriteParam(101, 5);
    // A line written before: the new column reads as no override.
    db().execute(QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product) VALUES (1, 1);"));

    const auto r = upgrade();
    EXPECT_EQ(r.version, 10);
    // Four tables plus one column gives 5.
    EXPECT_EQ(r.changes, 5);
    EXPECT_EQ(m_prompter.infos(), QStringList{kSummary.arg(5)});
    // Compared without case: PostgreSQL lists id_du_znach as another table spells it.
    const auto lower = [this](const char *table) {
        QStringList names = columns(table);
        for (QString &n : names)
            n = n.toLower();
        return names;
    };
    EXPECT_EQ(lower("t_PIn1ProductOgr"),
              (QStringList{"id", "id_product", "min_a", "max_a", "min_b", "max_b", "min_s", "max_s",
                           "f_shir_polotna"}));
    EXPECT_EQ(lower("t_PIn1DUZnachIskl"), (QStringList{"id", "id_du_znach", "id_du_znach_iskl"}));
    EXPECT_EQ(lower("t_PIn1TovarOgr"), (QStringList{"id", "id_tovar", "max_shir"}));
    EXPECT_TRUE(columns("t_PIn1GzZakTpro").contains(QStringLiteral("ogr_otmena")));
    // The line inserted before the upgrade reads NULL in the new column.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ogr_otmena FROM t_PIn1GzZakTpro;")).isNull());
    // Bounds are optional: a row without them stores NULL, not 0.
    db().execute(QStringLiteral("INSERT INTO t_PIn1DUZnachOgr (id_du_znach, max_a) VALUES (3, "
                                "2800);"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT min_a FROM t_PIn1DUZnachOgr;")).isNull());

    EXPECT_EQ(upgrade().changes, 0) << "a second run adds nothing";
    EXPECT_TRUE(m_prompter.shown().isEmpty());

    // A stage 6 that stopped after its second table resumes with the third.
    db().execute(QStringLiteral("DROP TABLE t_PIn1DUZnachIskl;"));
    db().execute(QStringLiteral("DROP TABLE t_PIn1TovarOgr;"));
    services().WriteParam(101, 5);
    // Only the two dropped tables are made again.
    EXPECT_EQ(upgrade().changes, 2);
    EXPECT_TRUE(db().tableNames().contains(QStringLiteral("t_PIn1TovarOgr")));
}

TEST_P(SchemaUpgradeTest, VersionSixGetsTheScanTable)
{
    upgrade();
    // A database the previous module left at version 6.
    db().execute(QStringLiteral("DROP TABLE t_PIn1GzScan;"));
    services().WriteParam(101, 6);

    const auto r = upgrade();
    EXPECT_EQ(r.version, 10);
    // The scan table is compared column by column, in order, in lower case.
    EXPECT_EQ(r.changes, 3) << "the table and its two indexes";
    EXPECT_EQ(m_prompter.infos(), QStringList{kSummary.arg(3)});
    QStringList names = columns("t_PIn1GzScan");
    for (QString &n : names)
        n = n.toLower();
    EXPECT_EQ(names,
              (QStringList{"id", "id_doc", "id_str", "item", "stage", "dt_scan", "id_user"}));
    EXPECT_EQ(upgrade().changes, 0) << "a second run adds nothing";

    // A stage 7 whose index failed leaves no table behind and starts again on the next run.
    db().execute(QStringLiteral("DROP TABLE t_PIn1GzScan;"));
    // A table that takes the index's name makes stage 7 fail.
    db().execute(QStringLiteral("CREATE TABLE ix_scan_time (x INTEGER);"));
    services().WriteParam(101, 6);
    const auto failed = upgrade();
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.version, 6);
    // The failed stage leaves no scan table and keeps version 6, so the next run repeats the whole
    // stage: 3 changes.
    EXPECT_FALSE(db().tableNames().contains(QStringLiteral("t_PIn1GzScan")));
    db().execute(QStringLiteral("DROP TABLE ix_scan_time;"));
    EXPECT_EQ(upgrade().changes, 3);
    EXPECT_TRUE(db().tableNames().contains(QStringLiteral("t_PIn1GzScan")));
}

TEST_P(SchemaUpgradeTest, VersionSevenGetsTheLockHolderTable)
{
    upgrade();
    db().execute(QStringLiteral("DROP TABLE t_PIn1GzLockHolder;"));
    services().WriteParam(101, 7);
    // A lock row of a desk of version 7 stays what it was: a lock without a holder.
    services().TryBlocking(LockDocument, DocOrder, 4);

    const auto r = upgrade();
    EXPECT_EQ(r.version, 10);
    EXPECT_EQ(r.changes, 3) << "the table and its two indexes";
    QStringList names = columns("t_PIn1GzLockHolder");
    for (QString &n : names)
        n = n.toLower();
    EXPECT_EQ(names, (QStringList{"id", "kodtypeelementa", "kodtypesprdoc", "id_sprdoc",
                                  "host_name", "process_id", "process_start", "login_name",
                                  "id_user", "dt_taken"}));
    // After the upgrade, that lock has no holder.
    EXPECT_FALSE(DataServices(db()).LockHolderOf(LockDocument, DocOrder, 4));
    EXPECT_EQ(upgrade().changes, 0) << "a second run adds nothing";
}

// The materials of one line are looked up by order and line together (their sum, the grid of
// the current line): without an index on both, SQLite reads every material row of the order
// for each line.
TEST_P(SchemaUpgradeTest, VersionEightGetsTheIndexOfALinesMaterials)
{
    // A full upgrade first, then the index is dropped and the version set back to 8.
    upgrade();
    db().execute(QStringLiteral("DROP INDEX ix_zaktmat_doc_line;"));
    services().WriteParam(101, 8);

    const auto r = upgrade();
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.version, 10);
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(m_prompter.infos(), QStringList{kSummary.arg(1)});
    // On PostgreSQL the index definition's column list is compared, and it must name the order
    // first, then the line.
    if (m_database->isPostgres()) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE "
                                        "schemaname=current_schema() AND "
                                        "indexname='ix_zaktmat_doc_line';"))
                      .toString()
                      .section(QLatin1Char('('), 1),
                  QStringLiteral("id_doc, id_poduct_str)"));
    } else {
        // A database as the program leaves it, without statistics, is planned on it.
        Query plan = db().query(QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT SUM(summa) FROM t_PIn1GzZakTmat WHERE ((id_doc=:pDoc) "
            "AND (id_poduct_str=:pLine));"));
        plan.bindInt(QStringLiteral(":pDoc"), 1).bindInt(QStringLiteral(":pLine"), 2).exec();
        ASSERT_TRUE(plan.next());
        EXPECT_TRUE(plan.toText(3).contains(
            QStringLiteral("INDEX ix_zaktmat_doc_line (id_doc=? AND id_poduct_str=?)")))
            << plan.toText(3).toStdString();
    }

    // With the index in place, going back to version 8 adds nothing, and the version still ends at
    // 10.
    services().WriteParam(101, 8);
    EXPECT_EQ(upgrade().changes, 0) << "an index that is there is not made again";
    EXPECT_EQ(services().ReadParamInt(101), 10);
}

// A line keeps the goods its restriction marks read, and a line's replacement rows and chosen
// values are looked up by the line: without an index each look-up reads the whole table.
TEST_P(SchemaUpgradeTest, VersionNineGetsTheMarkGoodsAndTheIndexesOfALinesRows)
{
    // The version 9 mark column and the two line indexes are dropped, and the version is set back
    // to 9.
    upgrade();
    db().executeSchema(QStringLiteral("ALTER TABLE t_PIn1GzZakTpro DROP ogr_tovar ;"));
    db().execute(QStringLiteral("DROP INDEX ix_zaktz_line;"));
    db().execute(QStringLiteral("DROP INDEX ix_dudoc_line;"));
    services().WriteParam(101, 9);

    const auto r = upgrade();
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.version, 10);
    // One column plus two indexes gives 3.
    EXPECT_EQ(r.changes, 3);
    EXPECT_EQ(m_prompter.infos(), QStringList{kSummary.arg(3)});
    EXPECT_TRUE(columns("t_PIn1GzZakTpro").contains(QStringLiteral("ogr_tovar")));
    const std::pair<const char *, const char *> lookups[] = {
        {"SELECT id_mat_old, id_mat_new FROM t_PIn1GzZakTZ WHERE id_Str_Doc_Prod=:pLine;",
         "ix_zaktz_line"},
        {"SELECT id_DU_Znach FROM t_PIn1DUDoc WHERE id_str_prod=:pLine;", "ix_dudoc_line"},
    };
    // On PostgreSQL each index is looked up by name. On SQLite the query plan must use it.
    for (const auto &[sql, index] : lookups) {
        if (m_database->isPostgres()) {
            Query q = db().query(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE "
                                                "schemaname=current_schema() AND indexname=:pI;"));
            q.bindText(QStringLiteral(":pI"), QString::fromLatin1(index)).exec();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.toInt(0), 1) << index;
            continue;
        }
        // A database as the program leaves it, without statistics, is planned on it.
        Query plan = db().query(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql));
        plan.bindInt(QStringLiteral(":pLine"), 2).exec();
        ASSERT_TRUE(plan.next());
        EXPECT_TRUE(plan.toText(3).contains(QStringLiteral("INDEX ") + QString::fromLatin1(index)))
            << plan.toText(3).toStdString();
    }

    // A rerun from version 9 finds everything present, changes nothing, and still ends at version
    // 10.
    services().WriteParam(101, 9);
    EXPECT_EQ(upgrade().changes, 0) << "what is there is not made again";
    EXPECT_EQ(services().ReadParamInt(101), 10);
}

VORLAN_DB_TEST_SUITE(SchemaUpgradeTest);
