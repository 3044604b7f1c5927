#include "data/SchemaUpgrade.h"

#include "data/HostSchema.h"
#include "platform/NumberFormat.h"

namespace vorlan {

namespace {
struct StageFailed
{
};
} // namespace

SchemaUpgrade::SchemaUpgrade(DataServices &services, Prompter &prompter, bool exclusive)
    : m_services(services)
    , m_db(services.connection())
    , m_prompter(prompter)
    , m_exclusive(exclusive)
{
}

int SchemaUpgrade::installedVersion(DataServices &services)
{
    return int(services.ReadParamInt(101));
}

void SchemaUpgrade::setProgress(std::function<void(const QString &)> progress)
{
    m_progress = std::move(progress);
}

bool SchemaUpgrade::hasColumn(const QString &table, const QString &column)
{
    return m_db.columnNames(table).contains(column);
}

// Index names are the module's own, in lower case, so both engines list them as written.
bool SchemaUpgrade::hasIndex(const QString &name)
{
    Query q = m_db.query(m_db.dialect().isSQLite()
                             ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                              "type='index' AND name=:pName;")
                             : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE "
                                              "schemaname=current_schema() AND indexname=:pName;"));
    q.bindText(QStringLiteral(":pName"), name).exec();
    return q.next() && q.toInt(0) > 0;
}

// One schema statement by itself; a failure is reported with the step's label and ends the
// upgrade.
bool SchemaUpgrade::schema(const QString &label, const QString &statement)
{
    if (m_progress)
        m_progress(label);
    try {
        m_db.executeSchema(statement);
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка при обновлении структуры БД до версии ") + label);
        m_result.failed = true;
        throw StageFailed{};
    }
    return true;
}

void SchemaUpgrade::finishStage(int version)
{
    m_result.version = version;
    m_services.WriteParam(101, version);
}

SchemaUpgrade::Result SchemaUpgrade::run()
{
    registerSchemaNames();
    m_result = {};
    m_result.version = installedVersion(m_services);
    if (m_result.version >= kCurrentVersion) // a newer module's database is left alone
        return m_result;
    if (!m_exclusive) {
        m_prompter.info(QStringLiteral("Для корректной работы необходимо обновление БД!\r"
                                       "Для обновления версии БД модуля ЖАЛЮЗИ\r"
                                       "запустите программу в монопольном режиме!"));
        m_result.skipped = true;
        return m_result;
    }
    const int start = m_result.version;
    int &c = m_result.changes;
    try {
        if (start < 1)
            stage1();
        if (start < 2)
            stage2();
        if (start < 3) {
            if (!hasColumn(QStringLiteral("t_PIn1GzDocZakaz"), QStringLiteral("pometka"))) {
                schema(QStringLiteral("3"),
                       QStringLiteral("ALTER TABLE t_PIn1GzDocZakaz ADD pometka VARCHAR(100);"));
                ++c;
            }
            finishStage(3);
        }
        if (start < 4) {
            const QStringList cols = m_db.columnNames(QStringLiteral("t_PIn1GzDocZakaz"));
            if (!cols.contains(QStringLiteral("flProvDocReal"))) {
                schema(QStringLiteral("4_1"),
                       QStringLiteral("ALTER TABLE t_PIn1GzDocZakaz ADD flProvDocReal INTEGER;"));
                ++c;
            }
            if (!cols.contains(QStringLiteral("ModeCalcSkd"))) {
                schema(QStringLiteral("4_2"),
                       QStringLiteral("ALTER TABLE t_PIn1GzDocZakaz ADD ModeCalcSkd INTEGER;"));
                ++c;
            }
            finishStage(4);
        }
        if (start < 5)
            stage5();
        if (start < 6)
            stage6();
        if (start < 7)
            stage7();
        if (start < 8)
            stage8();
        if (start < 9)
            stage9();
        if (start < 10)
            stage10();
    } catch (const StageFailed &) {
        return m_result;
    }
    if (c > 0)
        m_prompter.info(QStringLiteral("Обновлена БД модуля ЖАЛЮЗИ до версии: %1\r"
                                       "Количество изменений: %2")
                            .arg(m_result.version)
                            .arg(c));
    return m_result;
}

void SchemaUpgrade::stage1()
{
    int &c = m_result.changes;
    if (!hasColumn(QStringLiteral("t_PIn1GzZakTpro"), QStringLiteral("fl_auto"))) {
        // The column and its values are one step: a start that stops between them finds no
        // column and adds it again.
        Transaction tx(m_db);
        schema(QStringLiteral("2"),
               QStringLiteral("ALTER TABLE t_PIn1GzZakTpro ADD fl_auto INTEGER DEFAULT 0 ;"));
        m_db.execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=0;"));
        tx.commit();
        ++c;
    }
    QStringList drop;
    for (const QString &col : m_db.columnNames(QStringLiteral("t_PIn1Product"))) {
        if (col == QLatin1String("u2_z1") || col == QLatin1String("u2_z2")
            || col == QLatin1String("u2_cena") || col == QLatin1String("u2_usl"))
            drop << col;
    }
    if (!drop.isEmpty()) {
        schema(QStringLiteral("1.0"), QStringLiteral("ALTER TABLE t_PIn1Product DROP ")
                                          + drop.join(QStringLiteral(", ")) + QStringLiteral(" ;"));
        ++c;
    }
    const QStringList tables = m_db.tableNames();
    if (!tables.contains(QStringLiteral("t_PIn1GzHistOPL"))) {
        schema(QStringLiteral("1.1"),
               QStringLiteral(
                   "CREATE TABLE t_PIn1GzHistOPL (ID AUTOINCREMENT, idDocZakaz INTEGER DEFAULT 0 , "
                   "DateOPL DATE, SummaOPL FLOAT DEFAULT 0 , PRIMARY KEY(ID));"));
        ++c;
    }
    if (!tables.contains(QStringLiteral("t_PIn1GzPARAM"))) {
        schema(QStringLiteral("1.2"),
               QStringLiteral(
                   "CREATE TABLE t_PIn1GzPARAM (ID AUTOINCREMENT, NumParam INTEGER DEFAULT 0 , "
                   "MemoData MEMO, PRIMARY KEY(ID));"));
        ++c;
    }

    // Amounts of material rows are kept with two decimals. One transaction for the reading and
    // every correction; a row whose update fails keeps its amount and is not counted.
    struct Row
    {
        qint64 id;
        double summa;
    };
    Transaction tx(m_db);
    std::vector<Row> rows;
    {
        Query q = m_db.query(QStringLiteral("SELECT * FROM t_PIn1GzZakTmat;"));
        q.exec();
        while (q.next())
            rows.push_back({q.toInt(QStringLiteral("ID")), q.toDouble(QStringLiteral("summa"))});
    }
    if (!rows.empty()) {
        int corrected = 0;
        for (const Row &r : rows) {
            const double rounded = RoundTo(r.summa, -2);
            if (rounded == r.summa)
                continue;
            try {
                Transaction row(m_db); // a failed row undoes only itself
                Query u = m_db.query(
                    QStringLiteral("UPDATE t_PIn1GzZakTmat SET summa=:pSumma WHERE ID=:pID;"));
                u.bindDouble(QStringLiteral(":pSumma"), rounded);
                u.bindInt(QStringLiteral(":pID"), r.id);
                u.exec();
                const bool changed = u.rowsAffected() > 0;
                u.finish();
                row.commit();
                if (changed)
                    ++corrected;
            } catch (const DbError &) {
                // A row that cannot be corrected keeps its amount.
            }
        }
        tx.commit();
        if (corrected > 0)
            m_prompter.info(
                QStringLiteral("Скорректированы суммы док. заказ на про-во: %1").arg(corrected));
        ++c;
    } else {
        tx.commit();
    }
    finishStage(1);
}

// Reads the table names once and creates each missing table in order, counting each.
void SchemaUpgrade::createMissingTables(std::span<const TableStep> steps)
{
    const QStringList tables = m_db.tableNames();
    for (const TableStep &t : steps) {
        if (tables.contains(QString::fromLatin1(t.table)))
            continue;
        schema(QString::fromLatin1(t.label), QString::fromLatin1(t.sql));
        ++m_result.changes;
    }
}

void SchemaUpgrade::stage2()
{
    static const TableStep creates[] = {
        {"t_PIn1DUTabZnach", "2.1",
         "CREATE TABLE t_PIn1DUTabZnach (ID AUTOINCREMENT, id_tab INTEGER DEFAULT 0 , znach_right "
         "FLOAT DEFAULT 0 , rezult FLOAT DEFAULT 0 , PRIMARY KEY(ID));"},
        {"t_PIn1DUTabName", "2.2",
         "CREATE TABLE t_PIn1DUTabName (ID AUTOINCREMENT, NameTab VARCHAR(50), PRIMARY KEY(ID));"},
        {"t_PIn1DUVar", "2.3",
         "CREATE TABLE t_PIn1DUVar (ID AUTOINCREMENT, id_du_znach INTEGER DEFAULT 0 , NameVarDU "
         "VARCHAR(50), formula VARCHAR(250), id_tab_search INTEGER DEFAULT 0 , uslovie INTEGER "
         "DEFAULT 0 , PRIMARY KEY(ID));"},
        {"t_PIn1DUSpr", "2.4",
         "CREATE TABLE t_PIn1DUSpr (ID AUTOINCREMENT, id_product INTEGER DEFAULT 0 , id_du INTEGER "
         "DEFAULT 0 , show_one INTEGER DEFAULT 0 , PRIMARY KEY(ID));"},
        {"t_PIn1DUName", "2.5",
         "CREATE TABLE t_PIn1DUName (ID AUTOINCREMENT, NameDu VARCHAR(50), PRIMARY KEY(ID));"},
        {"t_PIn1DUZnach", "2.6",
         "CREATE TABLE t_PIn1DUZnach (ID AUTOINCREMENT, id_DU INTEGER DEFAULT 0 , NameZnachDU "
         "VARCHAR(50), PRIMARY KEY(ID));"},
        {"t_PIn1DUDoc", "2.7",
         "CREATE TABLE t_PIn1DUDoc (ID AUTOINCREMENT, id_str_prod INTEGER DEFAULT 0 , id_DU_Znach "
         "INTEGER DEFAULT 0 , PRIMARY KEY(ID));"},
    };
    createMissingTables(creates);
    finishStage(2);
}

void SchemaUpgrade::stage5()
{
    int &c = m_result.changes;
    const QStringList lineCols = m_db.columnNames(QStringLiteral("t_PIn1GzZakTpro"));
    if (!lineCols.contains(QStringLiteral("new_name_prod"))) {
        schema(QStringLiteral("5_1"),
               QStringLiteral("ALTER TABLE t_PIn1GzZakTpro ADD new_name_prod VARCHAR(50);"));
        ++c;
    }
    if (!lineCols.contains(QStringLiteral("id_schema"))) {
        schema(QStringLiteral("5_2"),
               QStringLiteral("ALTER TABLE t_PIn1GzZakTpro ADD id_schema INTEGER;"));
        ++c;
    }
    if (!hasColumn(QStringLiteral("t_PIn1GzZakTmat"), QStringLiteral("type_calc"))) {
        // The column and its values are one step, as in stage 1.
        Transaction tx(m_db);
        schema(QStringLiteral("5_3"),
               QStringLiteral("ALTER TABLE t_PIn1GzZakTmat ADD type_calc INTEGER;"));
        schema(QStringLiteral("5_3_1"), QStringLiteral("UPDATE t_PIn1GzZakTmat SET type_calc=0;"));
        tx.commit();
        c += 2;
    } else {
        // A stage an older start left between the two statements: the column is there, the rows
        // it had then are still without their kind. Before version 5 every row is calculated.
        schema(QStringLiteral("5_3_1"),
               QStringLiteral("UPDATE t_PIn1GzZakTmat SET type_calc=0 WHERE type_calc IS NULL;"));
    }
    if (!hasColumn(QStringLiteral("t_PIn1GzDocZakaz"), QStringLiteral("auto_calc"))) {
        schema(QStringLiteral("5_3_2"),
               QStringLiteral("ALTER TABLE t_PIn1GzDocZakaz ADD auto_calc INTEGER;"));
        ++c;
    }
    static const TableStep creates[] = {
        {"t_PIn1_MF", "5_4",
         "CREATE TABLE t_PIn1_MF (ID AUTOINCREMENT, kod INTEGER DEFAULT 0 , name VARCHAR(50), "
         "type_mf INTEGER DEFAULT 0 , delta_VL INTEGER DEFAULT 0 , width_VL INTEGER DEFAULT 0 , "
         "delta_GL INTEGER DEFAULT 0 , width_GL INTEGER DEFAULT 0 , SizeShowV INTEGER DEFAULT 0 , "
         "SizeShowM INTEGER DEFAULT 0 , SizeShowN INTEGER DEFAULT 0 , SizeLR_G INTEGER DEFAULT 0 , "
         "koef_PL FLOAT DEFAULT 0 , koef_Cena FLOAT DEFAULT 0 , koef_EI FLOAT DEFAULT 0 , koment "
         "VARCHAR(50), mode_rs INTEGER DEFAULT 0 , id_TypeCena INTEGER DEFAULT 0 , NumSRC INTEGER "
         "DEFAULT 0 , DopUSLCena VARCHAR(250), roundCena INTEGER DEFAULT 0 , PRIMARY KEY(ID));"},
        {"t_PIn1_MF_Tab", "5_5",
         "CREATE TABLE t_PIn1_MF_Tab (ID AUTOINCREMENT, id_MF INTEGER DEFAULT 0 , type_seg INTEGER "
         "DEFAULT 0 , num_Lam INTEGER DEFAULT 0 , num_Seg INTEGER DEFAULT 0 , count_delta INTEGER "
         "DEFAULT 0 , id_mat_lam INTEGER DEFAULT 0 , id_mat_pls INTEGER DEFAULT 0 , PRIMARY "
         "KEY(ID));"},
        {"t_PIn1_MatToColor", "5_6",
         "CREATE TABLE t_PIn1_MatToColor (ID AUTOINCREMENT, id_mat INTEGER DEFAULT 0 , color "
         "INTEGER DEFAULT 0 , file_name VARCHAR(50), PRIMARY KEY(ID));"},
        {"t_PIn1GzZakTZ", "5_7",
         "CREATE TABLE t_PIn1GzZakTZ (ID AUTOINCREMENT, id_doc INTEGER DEFAULT 0 , id_Str_Doc_Prod "
         "INTEGER DEFAULT 0 , id_mat_old INTEGER DEFAULT 0 , id_mat_new INTEGER DEFAULT 0 , "
         "PRIMARY KEY(ID));"},
        {"t_PIn1_MFCena", "5_8",
         "CREATE TABLE t_PIn1_MFCena (ID AUTOINCREMENT, Kod INTEGER DEFAULT 0 , StrNum INTEGER "
         "DEFAULT 0 , GranCenaM FLOAT DEFAULT 0 , Nacenka FLOAT DEFAULT 0 , PRIMARY KEY(ID));"},
    };
    createMissingTables(creates);
    finishStage(5);
}

// Restrictions of the catalogue: size bounds and the piece width formula of a product, size
// bounds and excluded values of a condition value, the usable width of a goods item; and the
// restriction an order line was written against (empty when none).
void SchemaUpgrade::stage6()
{
    static const TableStep creates[] = {
        {"t_PIn1ProductOgr", "6_1",
         "CREATE TABLE t_PIn1ProductOgr (ID AUTOINCREMENT, id_product INTEGER DEFAULT 0 , min_a "
         "FLOAT, max_a FLOAT, min_b FLOAT, max_b FLOAT, min_s FLOAT, max_s FLOAT, f_shir_polotna "
         "VARCHAR(250), PRIMARY KEY(ID));"},
        {"t_PIn1DUZnachOgr", "6_2",
         "CREATE TABLE t_PIn1DUZnachOgr (ID AUTOINCREMENT, id_du_znach INTEGER DEFAULT 0 , min_a "
         "FLOAT, max_a FLOAT, min_b FLOAT, max_b FLOAT, min_s FLOAT, max_s FLOAT, PRIMARY "
         "KEY(ID));"},
        {"t_PIn1DUZnachIskl", "6_3",
         "CREATE TABLE t_PIn1DUZnachIskl (ID AUTOINCREMENT, id_du_znach INTEGER DEFAULT 0 , "
         "id_du_znach_iskl INTEGER DEFAULT 0 , PRIMARY KEY(ID));"},
        {"t_PIn1TovarOgr", "6_4",
         "CREATE TABLE t_PIn1TovarOgr (ID AUTOINCREMENT, id_tovar INTEGER DEFAULT 0 , max_shir "
         "FLOAT, PRIMARY KEY(ID));"},
    };
    createMissingTables(creates);
    if (!hasColumn(QStringLiteral("t_PIn1GzZakTpro"), QStringLiteral("ogr_otmena"))) {
        schema(QStringLiteral("6_5"),
               QStringLiteral("ALTER TABLE t_PIn1GzZakTpro ADD ogr_otmena MEMO;"));
        ++m_result.changes;
    }
    finishStage(6);
}

// The scans of the job tickets: one row per ticket and stage recorded, read by order (an
// order's progress) and by time (the workshop's day or week). The table and its indexes are
// made in one transaction, so a stage that stopped half-way finds no table and starts again.
void SchemaUpgrade::stage7()
{
    if (!m_db.tableNames().contains(QStringLiteral("t_PIn1GzScan"))) {
        Transaction tx(m_db);
        schema(QStringLiteral("7_1"),
               QStringLiteral("CREATE TABLE t_PIn1GzScan (ID AUTOINCREMENT, id_doc INTEGER "
                              "DEFAULT 0 , id_str INTEGER DEFAULT 0 , item INTEGER DEFAULT 0 , "
                              "stage VARCHAR(50), dt_scan DATE, id_user INTEGER DEFAULT 0 , "
                              "PRIMARY KEY(ID));"));
        schema(QStringLiteral("7_2"),
               QStringLiteral("CREATE INDEX ix_scan_doc ON t_PIn1GzScan (id_doc, id_str, item);"));
        schema(QStringLiteral("7_3"),
               QStringLiteral("CREATE INDEX ix_scan_time ON t_PIn1GzScan (dt_scan);"));
        tx.commit();
        m_result.changes += 3;
    }
    finishStage(7);
}

// Who holds each record lock: the machine, the process and its start, the login and the user,
// and since when. The host's lock table keeps its shape; a lock row without a holder row is one
// an older desk took.
void SchemaUpgrade::stage8()
{
    if (!m_db.tableNames().contains(QStringLiteral("t_PIn1GzLockHolder"))) {
        Transaction tx(m_db);
        schema(QStringLiteral("8_1"),
               QStringLiteral("CREATE TABLE t_PIn1GzLockHolder (ID AUTOINCREMENT, kodTypeElementa "
                              "INTEGER DEFAULT 0 , kodTypeSprDoc INTEGER DEFAULT 0 , id_sprdoc "
                              "INTEGER DEFAULT 0 , host_name VARCHAR(255), process_id INTEGER "
                              "DEFAULT 0 , process_start VARCHAR(100), login_name VARCHAR(100), "
                              "id_user INTEGER DEFAULT 0 , dt_taken DATE, PRIMARY KEY(ID));"));
        schema(QStringLiteral("8_2"),
               QStringLiteral("CREATE INDEX ix_lock_holder ON t_PIn1GzLockHolder "
                              "(kodTypeElementa, kodTypeSprDoc, id_sprdoc);"));
        schema(QStringLiteral("8_3"),
               QStringLiteral("CREATE INDEX ix_lock_process ON t_PIn1GzLockHolder "
                              "(host_name, process_id);"));
        tx.commit();
        m_result.changes += 3;
    }
    finishStage(8);
}

// The materials of one line, looked up by order and line together (the line's sum, the grid of
// the current line, the recalculation of a line): with the order's index alone SQLite reads
// every material row of the order for each line, and an order's work grows with the square of
// its lines.
void SchemaUpgrade::stage9()
{
    if (!hasIndex(QStringLiteral("ix_zaktmat_doc_line"))) {
        Transaction tx(m_db);
        schema(QStringLiteral("9_1"),
               QStringLiteral("CREATE INDEX ix_zaktmat_doc_line ON t_PIn1GzZakTmat "
                              "(id_doc, id_poduct_str);"));
        tx.commit();
        ++m_result.changes;
    }
    finishStage(9);
}

// What the restriction marks of a line need without a calculation, kept with the line by the
// calculation: the goods of its calculated and scheme rows (decimal IDs, comma-separated; NULL
// until the line is next worked out, which the opening of its order then does once). And the
// look-ups of one line's replacement rows and chosen condition values, which every calculation
// of a line makes: without their indexes each reads the whole table. One transaction: a stage
// that stopped half-way finds none of it and starts again.
void SchemaUpgrade::stage10()
{
    const bool column = hasColumn(QStringLiteral("t_PIn1GzZakTpro"), QStringLiteral("ogr_tovar"));
    const bool replacements = hasIndex(QStringLiteral("ix_zaktz_line"));
    const bool values = hasIndex(QStringLiteral("ix_dudoc_line"));
    if (!column || !replacements || !values) {
        Transaction tx(m_db);
        int changes = 0;
        if (!column) {
            schema(QStringLiteral("10_1"),
                   QStringLiteral("ALTER TABLE t_PIn1GzZakTpro ADD ogr_tovar MEMO;"));
            ++changes;
        }
        if (!replacements) {
            schema(QStringLiteral("10_2"),
                   QStringLiteral("CREATE INDEX ix_zaktz_line ON t_PIn1GzZakTZ "
                                  "(id_Str_Doc_Prod);"));
            ++changes;
        }
        if (!values) {
            schema(QStringLiteral("10_3"),
                   QStringLiteral("CREATE INDEX ix_dudoc_line ON t_PIn1DUDoc (id_str_prod);"));
            ++changes;
        }
        tx.commit();
        m_result.changes += changes;
    }
    finishStage(10);
}

} // namespace vorlan
