/*
 * Runs one shared set of lookup cases against two implementations: an in-memory table and one
 * reading t_PIn1DUTabZnach. Both must pick the same row for every case.
 */
#include "calc/LookupCases.h"
#include "calc/MemoryLookupTables.h"
#include "support/TestDatabase.h"

#include "products/DbLookupTables.h"

namespace vorlan {
namespace {

TEST(LookupTablesTest, MemoryTablesPickTheRowBySign)
{
    MemoryLookupTables tables;
    for (const LookupRow &row : kLookupRows)
        tables.addRow(row.idTab, row.znachRight, row.rezult.value_or(kNoNumber));
    expectLookupCases(tables);
}

class DbLookupTablesTest : public test::DbTest
{
};

TEST_P(DbLookupTablesTest, DatabaseTablesPickTheRowBySign)
{
    for (const LookupRow &row : kLookupRows) {
        Query insert = db().query("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) "
                                  "VALUES (:pIdTab, :pRight, :pRezult);");
        insert.bindInt(":pIdTab", row.idTab).bindDouble(":pRight", row.znachRight);
        if (row.rezult)
            insert.bindDouble(":pRezult", *row.rezult);
        else
            insert.bindNull(":pRezult", vorlan::ParamType::Double);
        insert.exec();
    }
    DbLookupTables tables(db());
    expectLookupCases(tables);
}

VORLAN_DB_TEST_SUITE(DbLookupTablesTest);

} // namespace
} // namespace vorlan
