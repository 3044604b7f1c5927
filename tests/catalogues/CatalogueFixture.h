/*
 * Gives database tests a fresh database plus one-line helpers that run SQL and insert catalogue
 * rows, each insert helper returning the new row's id so groups, items and units can be chained.
 * Names are bound as parameters, while ids and codes are formatted straight into the SQL text. One
 * ScriptedPrompter and one ModuleSettings live for the whole test and are passed to the objects
 * under test.
 */
#pragma once

#include "support/TestDatabase.h"

#include "platform/Prompter.h"
#include "context/ModuleContext.h"

#include <initializer_list>

namespace vorlan::test {

// A fresh database with small helpers to add groups, goods and counterparties.
class CatalogueTest : public DbTest
{
protected:
    // exec discards any result, insert hands back the id from execInsert, and count reads the
    // first scalar as a 64-bit integer, so callers pass it COUNT queries.
    void exec(const QString &sql) { db().query(sql).exec(); }
    qint64 insert(const QString &sql) { return db().insertQuery(sql).execInsert(); }
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    // A group under the given ancestors (top-level first).
    qint64 addGroup(const QString &table, int kod, const QString &name,
                    std::initializer_list<qint64> ancestors = {})
    {
        // Groups are written with typefields 0, items and counterparties with typefields 1.
        QString cols = QStringLiteral("typefields, kod, name");
        QString vals = QStringLiteral("0, %1, :pName").arg(kod);
        int k = 0;
        // Ancestors become Parent1, Parent2 and so on in the order given: {5, 9} adds ", Parent1,
        // Parent2" to the columns and ", 5, 9" to the values, and an empty list leaves a top-level
        // group.
        for (qint64 a : ancestors) {
            cols += QStringLiteral(", Parent%1").arg(++k);
            vals += QStringLiteral(", %1").arg(a);
        }
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(table, cols, vals));
        q.bindText(QStringLiteral(":pName"), name);
        return q.execInsert();
    }
    // Both unit ids are written as 0 with koef_ei 1, so tests that need units set id_bas_ei and
    // id_osn_ei afterwards with an UPDATE.
    qint64 addGoods(const QString &name, qint64 group, int kod, const QString &article = {})
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO tTovar (typefields, ParentID, kod, name, artikul, "
                           "id_bas_ei, id_osn_ei, "
                           "koef_ei) VALUES (1, %1, %2, :pName, :pArt, 0, 0, 1);")
                .arg(group)
                .arg(kod));
        q.bindText(QStringLiteral(":pName"), name).bindText(QStringLiteral(":pArt"), article);
        return q.execInsert();
    }
    qint64 addKontra(const QString &name, qint64 group, int kod)
    {
        Query q = db().insertQuery(
            QStringLiteral(
                "INSERT INTO tKontra (typefields, ParentID, kod, name) VALUES (1, %1, %2, :pName);")
                .arg(group)
                .arg(kod));
        q.bindText(QStringLiteral(":pName"), name);
        return q.execInsert();
    }
    // The one text is bound to both name and fulname.
    qint64 addUnit(const QString &name)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO tOKEI (name, fulname) VALUES (:pN, :pN2);"));
        q.bindText(QStringLiteral(":pN"), name).bindText(QStringLiteral(":pN2"), name);
        return q.execInsert();
    }

    // Queued answers and recorded messages build up across every call in a test until clear() is
    // called.
    ScriptedPrompter prompter;
    ModuleSettings settings;
};

} // namespace vorlan::test
