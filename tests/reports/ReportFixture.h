/*
 * Seeds report tests by inserting orders, their payment history, sale documents and goods
 * movements straight into the tables, on top of OrderFixture's database. SetUp also stores
 * parameters 12 and 17 through the services. context builds the ReportContext a report is run
 * with, using fixed currency names and a fixed report date. column flattens one field of a result
 * data set into strings for comparison. payment takes the id returned by order, and movement takes
 * the id returned by saleDocument, so rows are created in that order.
 */
#pragma once

#include "report_engine/ReportChartsInstalled.h"
#include "order/OrderFixture.h"

#include "report_engine/ReportContext.h"

namespace vorlan::test {

// Orders with their payments, sale documents and the goods movements those posted, written
// straight into the tables as the order desk and the host leave them.
class ReportFixture : public OrderFixture
{
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        if (IsSkipped())
            return;
        // Written only after the base SetUp has the services ready, and skipped along with it.
        services().WriteParam(12, QStringLiteral("ООО Жалюзи"));
        services().WriteParam(17, QStringLiteral("г. Тверь, ул. Мира, 1"));
    }

    // level defaults to 0. The fixed date and currency names keep report output the same whichever
    // day the test runs.
    ReportContext context(qint32 level = 0)
    {
        CurrencyRecord currency;
        currency.wNameKurc = QStringLiteral("руб.");
        currency.wSokrKopName = QStringLiteral("коп.");
        return ReportContext{services(), QStringLiteral("Кассир Анна"), level, currency,
                             QDate(2026, 4, 20)};
    }

    // The defaults give a complete order with zero sums, so a test sets only the fields it checks
    // through designated initialisers.
    struct Order
    {
        qint64 numdoc = 1;
        QDateTime dt = QDateTime(QDate(2026, 3, 10), QTime(11, 0));
        qint64 kontra = -1; // -1: the fixture's
        // As with kontra, any negative value, not only -1, falls back to the fixture's own row.
        qint64 proect = -1;
        double summadoc = 0;
        double sumOplata = 0;
        qint64 docReal = 0;
    };
    // Inserts one order with kind 50 and user 1 fixed, and returns the new row's id from
    // execInsert for payment to refer to.
    qint64 order(const Order &o)
    {
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzDocZakaz (numdoc, dt_doc, summadoc, kod_vid_doc, id_kontra, "
            "id_proect, id_user, id_DocReal, SumOplata) VALUES (:pNum, :pDt, :pSum, 50, :pKA, "
            ":pPr, 1, :pDR, :pOpl);"));
        q.bindInt(QStringLiteral(":pNum"), o.numdoc)
            .bindDateTime(QStringLiteral(":pDt"), o.dt)
            .bindDouble(QStringLiteral(":pSum"), o.summadoc)
            .bindInt(QStringLiteral(":pKA"), o.kontra < 0 ? m_kontra : o.kontra)
            .bindInt(QStringLiteral(":pPr"), o.proect < 0 ? m_proect : o.proect)
            .bindInt(QStringLiteral(":pDR"), o.docReal)
            .bindDouble(QStringLiteral(":pOpl"), o.sumOplata);
        return q.execInsert();
    }
    // Adds a single row to the payment history. SumOplata on the order is left as the test set it,
    // so the two values are independent.
    void payment(qint64 order, const QDateTime &when, double amount)
    {
        Query q = db().query(QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, DateOPL, "
                                            "SummaOPL) VALUES (:pDoc, :pDt, :pSum);"));
        q.bindInt(QStringLiteral(":pDoc"), order)
            .bindDateTime(QStringLiteral(":pDt"), when)
            .bindDouble(QStringLiteral(":pSum"), amount);
        q.exec();
    }
    // A sale document of kind 4 numbered 1, dated 09:00 on the given day. proved sets fl_proved,
    // and the new id is returned for movement.
    qint64 saleDocument(const QDate &date, bool proved)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO tDocRaschod (numdoc, dt_doc, kod_vid_doc, fl_proved) "
                           "VALUES (1, :pDt, 4, :pProved);"));
        q.bindDateTime(QStringLiteral(":pDt"), QDateTime(date, QTime(9, 0)))
            .bindBool(QStringLiteral(":pProved"), proved);
        return q.execInsert();
    }
    // A goods movement of a sale document: outgoing amounts are negative.
    void movement(qint64 saleDoc, const QDate &date, double summa, int kind = 4)
    {
        Query q = db().query(
            QStringLiteral("INSERT INTO tRegDvigTMC (id_doc, kod_vid_doc, id_tovar, dt_record, "
                           "summa) VALUES (:pDoc, :pKind, 1, :pDt, :pSum);"));
        q.bindInt(QStringLiteral(":pDoc"), saleDoc)
            .bindInt(QStringLiteral(":pKind"), kind)
            .bindDateTime(QStringLiteral(":pDt"), QDateTime(date, QTime(9, 0)))
            .bindDouble(QStringLiteral(":pSum"), summa);
        q.exec();
    }

    // A data set's column, one value a row, as texts (dates as ISO dates).
    static QStringList column(const ReportData &data, const char *set, const char *field)
    {
        const RowList &rows = data.dataSets.value(QString::fromLatin1(set)).rows;
        QStringList out;
        for (int r = 0; r < rows.count(); ++r) {
            const QVariant v = rows.value(r, QString::fromLatin1(field));
            // Dates become ISO text so expectations read as yyyy-MM-dd. Every other type goes
            // through QVariant::toString.
            out << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                   : v.toString());
        }
        return out;
    }
};

} // namespace vorlan::test
