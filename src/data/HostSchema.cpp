/*
 * Builds the host database from tables described as compact spec strings rather than SQL.
 * parseColumns turns each spec into name, type code and nullability. columnSql maps each column to
 * the dialect's SQL type and default. createHostDatabase creates the host tables, then the shipped
 * module tables, each with a key column ahead of its spec, and finally the indexes, all inside one
 * Transaction. registerSchemaNames hands every table and column name to SqlNames once, and both
 * public entry points call it before they touch the database.
 */
#include "data/HostSchema.h"

#include <QRegularExpression>

#include <mutex>

namespace vorlan {

namespace {
// Eight document header tables share kDocColumns, and tTabRaschod plus five other line tables
// share kTabColumns, so a change here alters all of them at once.
const char *const kDocColumns
    = "numdoc I, dt_doc DT, summadoc D, kod_vid_doc I, id_kontra I, id_sklad I, id_proect I, "
      "id_user_creater I, id_user I, koment T250, fl_proved B";
const char *const kTabColumns = "id_doc I, id_tovar I, kolvo D, cena D, summa D";
} // namespace

// A function-local static, built on the first call and returned by reference for the program's
// lifetime. Its order is the order in which createHostDatabase creates the tables. None of these
// specs names the key column, because createHostDatabase prepends it.
const std::vector<TableDef> &hostTables()
{
    static const std::vector<TableDef> tables = {
        {"tTovar",
         "kod I, artikul T50, shtrich T20, name T150, vid_nom I, id_bas_ei I, id_osn_ei I, "
         "koef_ei D, ndsStavka D, koment T250, prorisv T100, kasOtdel I, sklMesto T50, "
         "id_sv1 I, id_sv2 I, id_sv3 I, name_sv1 T100, name_sv2 T100, name_sv3 T100, "
         "typefields I, ParentID I, note_work M, psNum T50"},
        {"tGroupTovar", "typefields I, kod I, name T150, koment T250, Parent1 I, Parent2 I, "
                        "Parent3 I, Parent4 I, Parent5 I"},
        {"tGroupKontra", "typefields I, kod I, name T150, koment T250, Parent1 I, Parent2 I, "
                         "Parent3 I, Parent4 I, Parent5 I"},
        {"tKontra", "kod I, name T150, fulName T250, INN T20, KPP T20, adres T250, phone T100, "
                    "koment T250, id_rs I, typefields I, ParentID I"},
        {"tBankRS", "name T150, id_ka I, bank T150, bik T20, korschet T30"},
        {"tSklad", "name T100, kod I"},
        {"tProect", "name T100, koment T250"},
        {"tTypeCena", "name T100, ndsVSumme I"},
        {"tCena", "Id_Tovar I, Id_TypeCen I, DateSet DT, Cena D"},
        {"tOKEI", "name T20, fulname T100, kod T10"},
        {"tSVTovar", "name T100, num_sv I"},
        {"tKassa", "name T100"},
        {"tValuta", "Kod I, wNameKurc T50, wSokrKopName T50, wRod I, wIP T50, wRP T50, wMC T50, "
                    "wKopIP T50, wKopRP T50, wKopMC T50"},
        {"tUser", "name T100, UserLevel I"},
        {"tDocRaschod", "numdoc I, dt_doc DT, summadoc D, kod_vid_doc I, id_kontra I, id_sklad I, "
                        "id_proect I, id_user_creater I, id_user I, id_typeCena I, id_kassa I, "
                        "koment T250, fl_proved B, fl_actual B, SumOplata D"},
        {"tTabRaschod", kTabColumns},
        {"tDocPrichod", kDocColumns},
        {"tDocPerem", kDocColumns},
        {"tDocSpisan", kDocColumns},
        {"tDocReserv", kDocColumns},
        {"tDocVipBank", kDocColumns},
        {"tDocKasOrder", kDocColumns},
        {"tDocVzrPost", kDocColumns},
        {"tDocPP", kDocColumns},
        {"tTabPrichod", kTabColumns},
        {"tTabPerem", kTabColumns},
        {"tTabSpisanie", kTabColumns},
        {"tTabReserv", kTabColumns},
        {"tTabVzrPost", kTabColumns},
        {"tRegDvigToROL", "id_tovar I, id_sklad I, dt_record DT, kolvo D, id_doc I, kod_vid_doc I"},
        {"tRegReservTov", "id_tovar I, dt_record DT, kolvo D, id_doc I"},
        {"tRegDvigTMC", "id_doc I, kod_vid_doc I, id_tovar I, dt_record DT, summa D"},
        {"tParApl", "ParKod I, snachInt D?, snachDT DT, snachStr T250?"},
        {"tBlockingSprDoc", "kodTypeElementa I, kodTypeSprDoc I, id_sprdoc I"},
        {"tListActionUsers", "dt_action DT, id_user I, kod_action I, ActionStr T250, kod_INT I, "
                             "kod_STR T250"},
        {"tDefOptions", "Id_user I, Kod_Element I, Id_def_Element I"},
    };
    return tables;
}

// These are created after the host tables, in the same transaction. Their specs are the module
// tables' starting form, which the upgrade builds on, so editing them changes what the upgrade
// starts from.
const std::vector<TableDef> &shippedModuleTables()
{
    static const std::vector<TableDef> tables = {
        {"t_PIn1GzDocZakaz", "numdoc I, dt_doc DT, summadoc D, kod_vid_doc I, id_kontra I, "
                             "id_proect I, koment T250, id_user_creater I, id_user I, fl_state I, "
                             "id_typeCena I, id_DocReal I, SumOplata D, id_kassa I, "
                             "id_usl_storn I, skidka D"},
        {"t_PIn1GzZakTpro", "id_doc I, id_product I, a_param D, b_param D, kolvo D, cena D, "
                            "summa D, mech_uprav T100?, id_ustanovka I, cena_ustanov D"},
        {"t_PIn1GzZakTmat", "id_doc I, id_poduct_str I, id_tovar I, kolvo D, cena D, summa D"},
        {"t_PIn1Product", "Kod I, Name T100, koment T250, typeG I, id_sv1 I, id_sv2 I, "
                          "name_sv1 T100, name_sv2 T100, fCena T250, roundCena I, id_edIzm I, "
                          "u1_z1 T250, u1_z2 T250, u1_usl I, u1_cena T250, u2_z1 T250, "
                          "u2_z2 T250, u2_cena T250, u2_usl I"},
        {"t_PIn1ProductTab", "id_product I, numPP I, id_tovar I, bukva T10?, kolvoSTR T250, "
                             "tochnost I?"},
        {"t_PIn1GaluziSv", "name T100, num_sv I"},
    };
    return tables;
}

namespace {
// One parsed column. An empty type means the piece had no second word.
struct ColumnDef
{
    QString name;
    QString type;
    bool nullable = false;
};

// Splits on commas, trims each piece, then splits on spaces; empty pieces are skipped. For
// example, "summa D" gives summa, D, not nullable, and "bukva T10?" gives bukva, T10, nullable. A
// missing word comes back empty from QStringList::value rather than failing.
QList<ColumnDef> parseColumns(const char *spec)
{
    QList<ColumnDef> out;
    for (QString piece : QString::fromLatin1(spec).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        const QStringList parts = piece.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ColumnDef c;
        c.name = parts.value(0);
        c.type = parts.value(1);
        if (c.type.endsWith(QLatin1Char('?'))) {
            c.nullable = true;
            c.type.chop(1);
        }
        out << c;
    }
    return out;
}

// Maps a type code to SQL. For example, "kolvo D" becomes kolvo plus the dialect's double type
// plus " DEFAULT 0", "snachInt D?" gets no default, and "name T150" becomes VARCHAR(150). B always
// gets DEFAULT FALSE, even with a '?'. Any unmatched code is read as T<n>: everything after its
// first character becomes the VARCHAR length.
QString columnSql(const SqlDialect &dialect, const ColumnDef &c)
{
    QString type;
    bool numeric = false;
    if (c.type == QLatin1String("I")) {
        type = QStringLiteral("INTEGER");
        numeric = true;
    } else if (c.type == QLatin1String("D")) {
        type = dialect.doubleType();
        numeric = true;
    } else if (c.type == QLatin1String("M")) {
        type = QStringLiteral("TEXT");
    } else if (c.type == QLatin1String("DT")) {
        type = dialect.dateTimeType();
    } else if (c.type == QLatin1String("B")) {
        type = QStringLiteral("BOOLEAN DEFAULT FALSE");
    } else {
        type = QStringLiteral("VARCHAR(%1)").arg(c.type.mid(1));
    }
    // Number fields of the host database default to 0, as the host's own designer makes them.
    if (numeric && !c.nullable)
        type += QStringLiteral(" DEFAULT 0");
    return c.name + QLatin1Char(' ') + type;
}

// Run after every table exists, since each index names a table from the two lists. They are
// created in the same transaction as the tables.
const char *const kIndexes[] = {
    "CREATE INDEX ix_tCena_look ON tCena (Id_Tovar, Id_TypeCen, DateSet);",
    "CREATE INDEX ix_tTovar_group ON tTovar (ParentID, name);",
    "CREATE INDEX ix_tTovar_name ON tTovar (name);",
    "CREATE INDEX ix_tTovar_kod ON tTovar (kod);",
    "CREATE INDEX ix_tKontra_group ON tKontra (ParentID, name);",
    "CREATE INDEX ix_tGroupTovar_parent ON tGroupTovar (Parent1, Parent2, Parent3, Parent4);",
    "CREATE INDEX ix_tGroupKontra_parent ON tGroupKontra (Parent1, Parent2, Parent3, Parent4);",
    "CREATE INDEX ix_tParApl_kod ON tParApl (ParKod);",
    "CREATE INDEX ix_tBlocking ON tBlockingSprDoc (kodTypeSprDoc, id_sprdoc);",
    "CREATE INDEX ix_tRegDvig ON tRegDvigToROL (id_tovar, dt_record);",
    "CREATE INDEX ix_tRegReserv ON tRegReservTov (id_tovar, dt_record);",
    "CREATE INDEX ix_tRegDvigTMC ON tRegDvigTMC (id_doc, kod_vid_doc);",
    "CREATE INDEX ix_tDefOptions ON tDefOptions (Id_user, Kod_Element);",
    "CREATE INDEX ix_tDocRaschod_date ON tDocRaschod (dt_doc);",
    "CREATE INDEX ix_tTabRaschod_doc ON tTabRaschod (id_doc);",
    // Reference checks before a goods item is deleted.
    "CREATE INDEX ix_tTabRaschod_goods ON tTabRaschod (id_tovar);",
    "CREATE INDEX ix_tTabPrichod_goods ON tTabPrichod (id_tovar);",
    "CREATE INDEX ix_tTabPerem_goods ON tTabPerem (id_tovar);",
    "CREATE INDEX ix_tTabSpisanie_goods ON tTabSpisanie (id_tovar);",
    "CREATE INDEX ix_tTabReserv_goods ON tTabReserv (id_tovar);",
    "CREATE INDEX ix_tTabVzrPost_goods ON tTabVzrPost (id_tovar);",
    "CREATE INDEX ix_zakaz_date ON t_PIn1GzDocZakaz (dt_doc);",
    "CREATE INDEX ix_zaktpro_doc ON t_PIn1GzZakTpro (id_doc);",
    "CREATE INDEX ix_zaktmat_line ON t_PIn1GzZakTmat (id_poduct_str);",
    "CREATE INDEX ix_zaktmat_doc ON t_PIn1GzZakTmat (id_doc);",
    "CREATE INDEX ix_producttab_product ON t_PIn1ProductTab (id_product, numPP);",
};

// Names of the module's own later tables and columns: written by the upgrade, read by
// every window.
const char *const kModuleNames[] = {
    "fl_auto",
    "pometka",
    "flProvDocReal",
    "ModeCalcSkd",
    "auto_calc",
    "new_name_prod",
    "id_schema",
    "type_calc",
    "t_PIn1GzHistOPL",
    "idDocZakaz",
    "DateOPL",
    "SummaOPL",
    "t_PIn1GzPARAM",
    "NumParam",
    "MemoData",
    "t_PIn1DUTabZnach",
    "id_tab",
    "znach_right",
    "rezult",
    "t_PIn1DUTabName",
    "NameTab",
    "t_PIn1DUVar",
    "id_du_znach",
    "NameVarDU",
    "formula",
    "id_tab_search",
    "uslovie",
    "t_PIn1DUSpr",
    "id_product",
    "id_du",
    "show_one",
    "t_PIn1DUName",
    "NameDu",
    "t_PIn1DUZnach",
    "id_DU",
    "NameZnachDU",
    "t_PIn1DUDoc",
    "id_str_prod",
    "id_DU_Znach",
    "t_PIn1_MF",
    "kod",
    "name",
    "type_mf",
    "delta_VL",
    "width_VL",
    "delta_GL",
    "width_GL",
    "SizeShowV",
    "SizeShowM",
    "SizeShowN",
    "SizeLR_G",
    "koef_PL",
    "koef_Cena",
    "koef_EI",
    "koment",
    "mode_rs",
    "id_TypeCena",
    "NumSRC",
    "DopUSLCena",
    "roundCena",
    "t_PIn1_MF_Tab",
    "id_MF",
    "type_seg",
    "num_Lam",
    "num_Seg",
    "count_delta",
    "id_mat_lam",
    "id_mat_pls",
    "t_PIn1_MatToColor",
    "id_mat",
    "color",
    "file_name",
    "t_PIn1GzZakTZ",
    "id_doc",
    "id_Str_Doc_Prod",
    "id_mat_old",
    "id_mat_new",
    "t_PIn1_MFCena",
    "Kod",
    "StrNum",
    "GranCenaM",
    "Nacenka",
    "t_PIn1ProductOgr",
    "min_a",
    "max_a",
    "min_b",
    "max_b",
    "min_s",
    "max_s",
    "f_shir_polotna",
    "t_PIn1DUZnachOgr",
    "t_PIn1DUZnachIskl",
    "id_du_znach_iskl",
    "t_PIn1TovarOgr",
    "id_tovar",
    "max_shir",
    "ogr_otmena",
    "t_PIn1GzScan",
    "t_PIn1GzLockHolder",
    "host_name",
    "process_id",
    "process_start",
    "login_name",
    "dt_taken",
    "id_str",
    "item",
    "stage",
    "dt_scan",
};
} // namespace

// std::call_once makes the list be built and passed to SqlNames::add a single time, however often
// or from however many threads this is called. "ID" is in no column spec, so it is added by hand.
// The module's later names are added after the two table lists.
void registerSchemaNames()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList names{QStringLiteral("ID")};
        for (const auto *list : {&hostTables(), &shippedModuleTables()}) {
            for (const TableDef &t : *list) {
                names << QString::fromLatin1(t.name);
                for (const ColumnDef &c : parseColumns(t.columns))
                    names << c.name;
            }
        }
        for (const char *n : kModuleNames)
            names << QString::fromLatin1(n);
        SqlNames::add(names);
    });
}

// Names are registered before the table listing, so that on engines that fold names tParApl comes
// back as written and the contains() comparison matches. Only tParApl is checked.
bool hasHostTables(Connection &db)
{
    registerSchemaNames();
    const QStringList present = db.tableNames();
    // The parameter table is what the module's start-up reads before anything else; the
    // upgrade reports missing module tables itself.
    return present.contains(QStringLiteral("tParApl"));
}

// Any existing table aborts with a DbError naming the database, before anything is written. The
// write-ahead log is switched on only outside a transaction. The caller's transaction is otherwise
// joined by the Transaction below.
void createHostDatabase(Connection &db)
{
    registerSchemaNames();
    if (!db.tableNames().isEmpty())
        throw DbError(QStringLiteral("База данных уже содержит таблицы; создание отменено: %1")
                          .arg(db.displayName()));
    // The journal mode cannot change inside a transaction: a caller that makes the database
    // inside its own sets it first.
    if (db.transactionDepth() == 0)
        db.useWriteAheadLog();
    Transaction tx(db);
    for (const auto *list : {&hostTables(), &shippedModuleTables()}) {
        for (const TableDef &t : *list) {
            // Each table starts with the dialect's auto-increment key. For example, tSklad becomes
            // CREATE TABLE tSklad (<key>, name VARCHAR(100), kod INTEGER DEFAULT 0).
            QStringList cols{db.dialect().autoIncrementKey()};
            for (const ColumnDef &c : parseColumns(t.columns))
                cols << columnSql(db.dialect(), c);
            db.execute(QStringLiteral("CREATE TABLE %1 (%2);")
                           .arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(", "))));
        }
    }
    for (const char *ix : kIndexes)
        db.execute(QString::fromLatin1(ix));
    tx.commit();
}

} // namespace vorlan
