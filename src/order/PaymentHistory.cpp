/*
 * Keeps an order's payment history and the paid amounts that follow it. The instance methods drive
 * the dialog: Load and refresh reread the rows through kListSql and keep a current row, while
 * addPayment, editPayment and btnDelRec call the static commands and show a message on DbError.
 * Each static command runs in its own Transaction, checks that the order or payment exists and
 * changes t_PIn1GzHistOPL. It then calls storePaidAmount, which sums the history again in kopecks
 * and writes it to the order and its sale document before the commit.
 */
#include "order/PaymentHistory.h"

#include "platform/Connection.h"
#include "platform/Money.h"

namespace vorlan {

namespace {

// Rows come in ID order, so the list shows payments in the order they were written.
const QString kListSql
    = QStringLiteral("SELECT ID, idDocZakaz, DateOPL, SummaOPL FROM t_PIn1GzHistOPL WHERE "
                     "idDocZakaz=:pDoc ORDER BY ID;");

bool orderExists(Connection &db, qint64 orderId)
{
    Query q = db.query(QStringLiteral("SELECT ID FROM t_PIn1GzDocZakaz WHERE ID=:pDoc;"));
    q.bindInt(QStringLiteral(":pDoc"), orderId);
    q.exec();
    const bool found = q.next();
    q.finish();
    return found;
}

// The order a payment belongs to; nothing when there is no such payment.
std::optional<qint64> orderOfPayment(Connection &db, qint64 paymentId)
{
    Query q = db.query(QStringLiteral("SELECT idDocZakaz FROM t_PIn1GzHistOPL WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), paymentId);
    q.exec();
    std::optional<qint64> order;
    if (q.next())
        order = q.toInt(0);
    q.finish();
    return order;
}

} // namespace

PaymentHistory::PaymentHistory(Connection &db, Prompter &prompter)
    : m_db(db)
    , m_prompter(prompter)
{
}

void PaymentHistory::Load(qint64 orderId)
{
    m_orderId = orderId;
    m_rows = loadRows(m_db, kListSql, {{QStringLiteral(":pDoc"), orderId}});
    // An empty history has no current row (-1); otherwise the first row is current.
    m_row = m_rows.isEmpty() ? -1 : 0;
}

void PaymentHistory::refresh()
{
    const int old = m_row;
    m_rows = loadRows(m_db, kListSql, {{QStringLiteral(":pDoc"), m_orderId}});
    // With no current row the refresh starts from row 0; rowAfterRefresh is given the old position
    // and the new row count.
    m_row = rowAfterRefresh(old < 0 ? 0 : old, m_rows.count(), true);
}

std::optional<PaymentHistory::Payment> PaymentHistory::currentPayment() const
{
    // This also guards against a row set through setCurrentRow that is out of range.
    if (m_row < 0 || m_row >= m_rows.count())
        return std::nullopt;
    return Payment{m_rows.value(m_row, QStringLiteral("DateOPL")).toDate(),
                   m_rows.value(m_row, QStringLiteral("SummaOPL")).toDouble()};
}

double PaymentHistory::total() const
{
    qint64 kopecks = 0;
    // Each amount goes to kopecks before it is added, so three payments of 0.10 sum to 30 kopecks
    // rather than to a double a hair off 0.30.
    for (int r = 0; r < m_rows.count(); ++r)
        kopecks += toKopecks(m_rows.value(r, QStringLiteral("SummaOPL")).toDouble());
    return fromKopecks(kopecks);
}

bool PaymentHistory::addPayment(const Payment &payment)
{
    try {
        // A missing order comes back as 0, not as an exception; throwing here sends it down the
        // same message path as a database failure.
        if (insertPayment(m_db, m_orderId, payment) < 1)
            throw DbError(QStringLiteral("no order %1").arg(m_orderId));
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка добавления записи!"));
        return false;
    }
    // After the first payment the history is loaded afresh so that the new row becomes current;
    // otherwise refresh keeps the position.
    if (m_rows.isEmpty())
        Load(m_orderId);
    else
        refresh();
    return true;
}

bool PaymentHistory::editPayment(const Payment &payment)
{
    if (m_rows.isEmpty() || m_row < 0)
        return false;
    try {
        // False means the payment is gone; it is reported like a database failure.
        if (!updatePayment(m_db, m_rows.id(m_row), payment))
            throw DbError(QStringLiteral("no payment %1").arg(m_rows.id(m_row)));
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка редактирования записи!"));
        return false;
    }
    refresh();
    return true;
}

bool PaymentHistory::btnDelRec()
{
    if (m_rows.isEmpty() || m_row < 0)
        return false;
    if (!m_prompter.confirm(QStringLiteral("Хотите действительно удалить элемент?")))
        return false;
    try {
        // A payment another desk deleted meanwhile is gone all the same.
        deletePayment(m_db, m_rows.id(m_row));
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка удаления записи!"));
        return false;
    }
    refresh();
    return true;
}

qint64 PaymentHistory::insertPayment(Connection &db, qint64 orderId, const Payment &payment)
{
    // The Transaction is committed only at the end, so the early return and any DbError leave it
    // uncommitted.
    Transaction tx(db);
    if (!orderExists(db, orderId))
        return 0;
    Query q = db.insertQuery(QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, DateOPL, "
                                            "SummaOPL) VALUES (:pDoc, :pDateOPL, :pSummaOPL);"));
    q.bindInt(QStringLiteral(":pDoc"), orderId)
        .bindDate(QStringLiteral(":pDateOPL"), payment.date)
        .bindDouble(QStringLiteral(":pSummaOPL"), roundMoney(payment.amount));
    const qint64 id = q.execInsert();
    q.finish();
    // An insert that yields no ID throws, so storePaidAmount never runs for a row that was not
    // written.
    if (id < 1)
        throw DbError(QStringLiteral("Ошибка добавления записи!"));
    storePaidAmount(db, orderId);
    tx.commit();
    return id;
}

bool PaymentHistory::updatePayment(Connection &db, qint64 paymentId, const Payment &payment)
{
    Transaction tx(db);
    // The order is read from the payment row because storePaidAmount needs it and the payment row
    // is the only place that names it.
    const std::optional<qint64> order = orderOfPayment(db, paymentId);
    if (!order)
        return false;
    Query q = db.query(QStringLiteral(
        "UPDATE t_PIn1GzHistOPL SET DateOPL=:pDateOPL, SummaOPL=:pSummaOPL WHERE ID=:pID;"));
    q.bindDate(QStringLiteral(":pDateOPL"), payment.date)
        .bindDouble(QStringLiteral(":pSummaOPL"), roundMoney(payment.amount))
        .bindInt(QStringLiteral(":pID"), paymentId);
    q.exec();
    q.finish();
    storePaidAmount(db, *order);
    tx.commit();
    return true;
}

std::optional<qint64> PaymentHistory::deletePayment(Connection &db, qint64 paymentId)
{
    Transaction tx(db);
    // The order is read before the DELETE, because afterwards no row names it.
    const std::optional<qint64> order = orderOfPayment(db, paymentId);
    if (!order)
        return std::nullopt;
    Query q = db.query(QStringLiteral("DELETE FROM t_PIn1GzHistOPL WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), paymentId);
    q.exec();
    q.finish();
    storePaidAmount(db, *order);
    tx.commit();
    return order;
}

PaymentHistory::Summary PaymentHistory::summary(Connection &db, qint64 orderId)
{
    // Each amount in kopecks, then summed: a sum of doubles is not the amount it stands for.
    Query q
        = db.query(QStringLiteral("SELECT SummaOPL FROM t_PIn1GzHistOPL WHERE idDocZakaz=:pDoc;"));
    q.bindInt(QStringLiteral(":pDoc"), orderId);
    q.exec();
    Summary s;
    // Rows are counted as well, so an empty history gives 0 rows and 0 kopecks.
    while (q.next()) {
        ++s.rows;
        s.kopecks += toKopecks(q.toDouble(0));
    }
    q.finish();
    return s;
}

RowList PaymentHistory::list(Connection &db, qint64 orderId)
{
    return loadRows(db, kListSql, {{QStringLiteral(":pDoc"), orderId}});
}

qint64 PaymentHistory::storePaidAmount(Connection &db, qint64 orderId)
{
    // An empty history writes 0 as the paid amount.
    const qint64 kopecks = summary(db, orderId).kopecks;
    const SqlParams params{{QStringLiteral(":pSOplat"), fromKopecks(kopecks)},
                           {QStringLiteral(":pDoc"), orderId}};
    // Both statements share the same two parameters; the second changes no row when the order's
    // id_DocReal matches no tDocRaschod row.
    for (const QString &sql :
         {QStringLiteral("UPDATE t_PIn1GzDocZakaz SET SumOplata=:pSOplat WHERE ID=:pDoc;"),
          // The sale document's rows and posting stay as they are.
          QStringLiteral("UPDATE tDocRaschod SET SumOplata=:pSOplat WHERE ID=(SELECT "
                         "id_DocReal FROM t_PIn1GzDocZakaz WHERE ID=:pDoc);")}) {
        Query q = db.query(sql);
        q.bindAll(params);
        q.exec();
        q.finish();
    }
    return kopecks;
}

std::optional<double> PaymentHistory::storedPaidAmount(Connection &db, qint64 orderId)
{
    Query q = db.query(QStringLiteral("SELECT SumOplata FROM t_PIn1GzDocZakaz WHERE ID=:pDoc;"));
    q.bindInt(QStringLiteral(":pDoc"), orderId);
    q.exec();
    std::optional<double> paid;
    // When there is no order row the result stays empty, so a missing order is told apart from a
    // paid amount of 0.
    if (q.next())
        paid = q.toDouble(0);
    q.finish();
    return paid;
}

} // namespace vorlan
