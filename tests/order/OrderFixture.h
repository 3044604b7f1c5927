/*
 * Builds test data on top of DbTest for the order editor tests. SetUp writes one counterparty,
 * project, price type, cash desk and storno item by name and points the settings at them. The
 * helpers insert orders, product lines, materials and sale documents straight into the tables and
 * return the new IDs; others count rows, list payments and count lock rows. Stored orders fall
 * back to the IDs SetUp keeps in the m_ fields, so SetUp must run before any helper, and tests
 * compare those IDs with what the editor shows.
 */
#pragma once

#include "support/TestDatabase.h"

#include "order/OrderEditor.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

namespace vorlan::test {

// Counterparties, projects, price types, cash desks and goods written straight into the host
// tables, and orders with their lines as another desk would have left them.
class OrderFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Stops here when the base fixture has skipped the test, so nothing is inserted.
        if (IsSkipped())
            return;
        // Forcing '.' keeps number formatting and parsing in the tests independent of the locale;
        // TearDown passes a null character to undo it.
        NumberFormat::forceDecimalSeparator(QChar('.'));
        m_kontra = named("tKontra", QStringLiteral("ООО Ромашка"));
        m_proect = named("tProect", QStringLiteral("Офис"));
        m_typeCena = named("tTypeCena", QStringLiteral("Розничная"));
        m_kassa = named("tKassa", QStringLiteral("Касса цеха"));
        m_storno = named("tTovar", QStringLiteral("Сторно"));
        // User 1 matches id_user in stored orders and the user of the tDefOptions rows.
        m_settings.userId = 1;
        m_settings.gDefKassa = m_kassa;
        m_settings.gIDUslStorno = m_storno;
    }
    void TearDown() override
    {
        NumberFormat::forceDecimalSeparator(QChar());
        DbTest::TearDown();
    }

    qint64 named(const char *table, const QString &name)
    {
        // The table name is pasted into the SQL and comes only from the fixture's constants; the
        // new row's ID is returned.
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO %1 (name) VALUES (:pN);").arg(QLatin1String(table)));
        q.bindText(QStringLiteral(":pN"), name);
        return q.execInsert();
    }

    // Reads the first value a query returns as a 64-bit integer.
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    struct StoredOrder
    {
        qint64 numdoc = 5;
        QDateTime dt = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        qint64 kontra = -1; // -1: the fixture's
        qint64 proect = -1;
        qint64 typeCena = -1;
        qint64 kassa = -1;
        // 0 links no sale document.
        qint64 docReal = 0;
        double skidka = 5;
        // Held as a QVariant so a test can bind a value that is not a plain integer.
        QVariant modeSkd = 1;
        // Written as the stored total; on load the editor replaces it with the total of the lines.
        double summadoc = 999;
        QString koment = QStringLiteral("звонить заранее");
    };
    // Inserts one order of kind 50, created by user 1 in state 1, with the fixture's storno item,
    // mark "срочно" and auto_calc 0; negative IDs in o take the fixture's rows, and the new ID is
    // returned.
    qint64 storedOrder(const StoredOrder &o)
    {
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_proect, koment, id_user_creater, id_user, fl_state, id_typeCena, id_DocReal, "
            "SumOplata, id_kassa, id_usl_storn, skidka, pometka, ModeCalcSkd, auto_calc) VALUES "
            "(:pNum, :pDt, :pSum, 50, :pKA, :pPr, :pKom, 1, 1, 1, :pTC, :pDR, 0, :pKassa, "
            ":pStorno, :pSkd, :pPom, :pMode, 0);"));
        q.bindInt(QStringLiteral(":pNum"), o.numdoc)
            .bindDateTime(QStringLiteral(":pDt"), o.dt)
            .bindDouble(QStringLiteral(":pSum"), o.summadoc)
            .bindInt(QStringLiteral(":pKA"), o.kontra < 0 ? m_kontra : o.kontra)
            .bindInt(QStringLiteral(":pPr"), o.proect < 0 ? m_proect : o.proect)
            .bindText(QStringLiteral(":pKom"), o.koment)
            .bindInt(QStringLiteral(":pTC"), o.typeCena < 0 ? m_typeCena : o.typeCena)
            .bindInt(QStringLiteral(":pDR"), o.docReal)
            .bindInt(QStringLiteral(":pKassa"), o.kassa < 0 ? m_kassa : o.kassa)
            .bindInt(QStringLiteral(":pStorno"), m_storno)
            .bindDouble(QStringLiteral(":pSkd"), o.skidka)
            .bindText(QStringLiteral(":pPom"), QStringLiteral("срочно"))
            .bind(QStringLiteral(":pMode"), vorlan::ParamType::Integer, o.modeSkd);
        return q.execInsert();
    }
    // Adds one line for product 1 and returns its ID, which material can link to.
    qint64 line(qint64 order, double summa, double kolvo, double cenaUstanov)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, kolvo, summa, "
                           "cena_ustanov) VALUES (:pDoc, 1, :pK, :pS, :pU);"));
        q.bindInt(QStringLiteral(":pDoc"), order)
            .bindDouble(QStringLiteral(":pK"), kolvo)
            .bindDouble(QStringLiteral(":pS"), summa)
            .bindDouble(QStringLiteral(":pU"), cenaUstanov);
        return q.execInsert();
    }
    // Adds one material of item 1 to a product line; with a quantity of 1, the same amount goes in
    // as both price and sum.
    void material(qint64 order, qint64 productLine, double summa)
    {
        Query q = db().query(
            QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, id_poduct_str, id_tovar, "
                           "kolvo, cena, summa) VALUES (:pDoc, :pLine, 1, 1, :pS, :pS);"));
        q.bindInt(QStringLiteral(":pDoc"), order)
            .bindInt(QStringLiteral(":pLine"), productLine)
            .bindDouble(QStringLiteral(":pS"), summa);
        q.exec();
    }
    // Inserts a sale document of kind 4 at a fixed time; proved sets fl_proved, which decides
    // whether a linked order opens read-only.
    qint64 saleDocument(qint64 numdoc, bool proved)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO tDocRaschod (numdoc, dt_doc, kod_vid_doc, fl_proved) "
                           "VALUES (:pNum, :pDt, 4, :pProved);"));
        q.bindInt(QStringLiteral(":pNum"), numdoc)
            .bindDateTime(QStringLiteral(":pDt"), QDateTime(QDate(2026, 3, 5), QTime(12, 0)))
            .bindBool(QStringLiteral(":pProved"), proved);
        return q.execInsert();
    }
    // The payment history of an order: each payment's day and amount, in the order written.
    QList<QVariantList> payments(qint64 order)
    {
        Query q = db().query(QStringLiteral("SELECT DateOPL, SummaOPL FROM t_PIn1GzHistOPL WHERE "
                                            "idDocZakaz=:pD ORDER BY ID;"));
        q.bindInt(QStringLiteral(":pD"), order);
        q.exec();
        QList<QVariantList> rows;
        while (q.next())
            rows.append({q.toDateTime(0).date(), q.toDouble(1)});
        return rows;
    }
    // Counts the lock rows of one document: kind is the document type, and only rows with
    // kodTypeElementa 0 are counted.
    qint64 locks(int kind, qint64 id)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM tBlockingSprDoc WHERE "
                                    "kodTypeElementa=0 AND kodTypeSprDoc=%1 AND id_sprdoc=%2;")
                         .arg(kind)
                         .arg(id));
    }

    // Records messages, questions and pick requests and answers them from its script; tests clear
    // it between passes.
    ScriptedPrompter m_prompter;
    OrderSettings m_settings;
    qint64 m_kontra = 0, m_proect = 0, m_typeCena = 0, m_kassa = 0, m_storno = 0;
};

} // namespace vorlan::test
