/*
 * A gtest fixture on DbTest that writes users, counterparties, orders and sale documents straight
 * into the tables through insert queries, then builds an OrderJournal over them with a scripted
 * prompter and settings for March 2026. SetUp forces '.' as the decimal separator, and TearDown
 * clears it again after it drops the journal. A test adds rows with order, orderAt or
 * saleDocument, calls journal() to get a fresh journal over what is written, and reads every row's
 * ID with ids(). Each call to journal() replaces the journal the previous call built.
 */
#pragma once

#include "support/TestDatabase.h"

#include "journal/OrderJournal.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

namespace vorlan::test {

// Users, counterparties and orders written straight into the tables, as other desks would
// have left them, and a journal over the period of March 2026.
class JournalFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base marks the test skipped, no users, counterparties or settings are written.
        if (IsSkipped())
            return;
        // Forced, so that sums read and shown in the journal use '.' whatever the machine's
        // locale; TearDown resets it with an empty QChar.
        NumberFormat::forceDecimalSeparator(QChar('.'));
        m_user = user(QStringLiteral("Оператор"), 1);
        m_manager = user(QStringLiteral("Менеджер"), 2);
        // Both counterparties go into tKontra, and each call returns the new row's ID from
        // execInsert.
        m_kontra = named("tKontra", QStringLiteral("ООО Ромашка"));
        m_other = named("tKontra", QStringLiteral("ИП Иванов"));
        // The period runs from 1 March 09:15 to 31 March 08:00, so an Order with its default date
        // of 2 March 10:30 falls inside it.
        m_settings.gDateFirstG = QDateTime(QDate(2026, 3, 1), QTime(9, 15));
        m_settings.gDateEndG = QDateTime(QDate(2026, 3, 31), QTime(8, 0));
        m_settings.gSelGurnalGMF = 1;
    }
    void TearDown() override
    {
        // The journal is dropped first, before the base's TearDown, because it was built over the
        // base's services.
        m_journal.reset();
        NumberFormat::forceDecimalSeparator(QChar());
        DbTest::TearDown();
    }

    // The table name goes into the SQL text through arg(), so it takes only names given by the
    // fixture; only the name column is filled.
    qint64 named(const char *table, const QString &name)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO %1 (name) VALUES (:pN);").arg(QLatin1String(table)));
        q.bindText(QStringLiteral(":pN"), name);
        return q.execInsert();
    }
    qint64 user(const QString &name, int level)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO tUser (name, UserLevel) VALUES (:pN, :pL);"));
        q.bindText(QStringLiteral(":pN"), name).bindInt(QStringLiteral(":pL"), level);
        return q.execInsert();
    }
    // Reads the first value the query returns as a 64-bit integer, for COUNT(*) queries.
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    struct Order
    {
        // The defaults give order no. 1 of 2 March 2026 10:30 for 1234.5, with state 0 and no sale
        // document.
        qint64 numdoc = 1;
        QDateTime dt = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        // A negative kontra or user is replaced in order() by the fixture's m_kontra or m_user.
        qint64 kontra = -1; // -1: the fixture's
        qint64 user = -1;
        int state = 0;
        double summa = 1234.5;
        qint64 docReal = 0;
        // A null QVariant is written as SQL NULL into flProvDocReal; any other value is written as
        // its integer.
        QVariant flProv;
        QString koment = QStringLiteral("звонить заранее");
    };
    qint64 order(const Order &o)
    {
        // kod_vid_doc is always 50, and one user ID fills both the creator and the user columns.
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "koment, id_user_creater, id_user, fl_state, id_DocReal, flProvDocReal) VALUES "
            "(:pNum, :pDt, :pSum, 50, :pKA, :pKom, :pUser, :pUser, :pState, :pDR, :pFl);"));
        q.bindInt(QStringLiteral(":pNum"), o.numdoc)
            .bindDateTime(QStringLiteral(":pDt"), o.dt)
            .bindDouble(QStringLiteral(":pSum"), o.summa)
            .bindInt(QStringLiteral(":pKA"), o.kontra < 0 ? m_kontra : o.kontra)
            .bindText(QStringLiteral(":pKom"), o.koment)
            .bindInt(QStringLiteral(":pUser"), o.user < 0 ? m_user : o.user)
            .bindInt(QStringLiteral(":pState"), o.state)
            .bindInt(QStringLiteral(":pDR"), o.docReal);
        // flProvDocReal is the only column that may be written NULL: it is bound with an explicit
        // Integer type.
        if (o.flProv.isNull())
            q.bindNull(QStringLiteral(":pFl"), vorlan::ParamType::Integer);
        else
            q.bindInt(QStringLiteral(":pFl"), o.flProv.toLongLong());
        return q.execInsert();
    }
    qint64 orderAt(qint64 numdoc, const QDateTime &dt)
    {
        Order o;
        o.numdoc = numdoc;
        o.dt = dt;
        return order(o);
    }
    // A sale document of the host, posted or not.
    qint64 saleDocument(bool posted)
    {
        // Number 1, dated 3 March 12:00, kod_vid_doc 4; only fl_proved varies.
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO tDocRaschod (numdoc, dt_doc, kod_vid_doc, fl_proved) VALUES "
            "(1, :pDt, 4, :pFl);"));
        q.bindDateTime(QStringLiteral(":pDt"), QDateTime(QDate(2026, 3, 3), QTime(12, 0)))
            .bindBool(QStringLiteral(":pFl"), posted);
        return q.execInsert();
    }
    void setParam(int code, int value) { services().WriteParam(code, value); }

    OrderJournal &journal(qint32 level = 1)
    {
        // Assigning to m_journal destroys the journal from any earlier call, so a reference taken
        // before stops being valid.
        m_journal = std::make_unique<OrderJournal>(services(), m_prompter, m_settings, level);
        return *m_journal;
    }
    // The IDs of the journal's rows, every row read.
    QList<qint64> ids(OrderJournal &j)
    {
        // Every row is fetched before rowCount() is read, so the list holds all the rows and not
        // only those fetched so far.
        j.rows().fetchAll();
        QList<qint64> out;
        for (int r = 0; r < j.rows().rowCount(); ++r)
            out << j.rows().id(r);
        return out;
    }

    ScriptedPrompter m_prompter;
    ModuleSettings m_settings;
    std::unique_ptr<OrderJournal> m_journal;
    // The IDs written in SetUp; they stay 0 when the test is skipped.
    qint64 m_user = 0, m_manager = 0, m_kontra = 0, m_other = 0;
};

} // namespace vorlan::test
