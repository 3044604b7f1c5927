#include "order/PaymentHistory.h"

#include "platform/Connection.h"

namespace vorlan {

namespace {
const QString kListSql = QStringLiteral(
    "SELECT ID, idDocZakaz, DateOPL, SummaOPL FROM t_PIn1GzHistOPL WHERE idDocZakaz=:pDoc;");
}

PaymentHistory::PaymentHistory(Connection &db, Prompter &prompter)
    : m_db(db)
    , m_prompter(prompter)
{
}

void PaymentHistory::Load(qint64 orderId)
{
    m_orderId = orderId;
    m_rows = loadRows(m_db, kListSql, {{QStringLiteral(":pDoc"), orderId}});
    m_row = m_rows.isEmpty() ? -1 : 0;
}

void PaymentHistory::refresh()
{
    const int old = m_row;
    m_rows = loadRows(m_db, kListSql, {{QStringLiteral(":pDoc"), m_orderId}});
    m_row = rowAfterRefresh(old < 0 ? 0 : old, m_rows.count(), true);
}

std::optional<PaymentHistory::Payment> PaymentHistory::currentPayment() const
{
    if (m_row < 0 || m_row >= m_rows.count())
        return std::nullopt;
    return Payment{m_rows.value(m_row, QStringLiteral("DateOPL")).toDate(),
                   m_rows.value(m_row, QStringLiteral("SummaOPL")).toDouble()};
}

double PaymentHistory::total() const
{
    double sum = 0;
    for (int r = 0; r < m_rows.count(); ++r)
        sum += m_rows.value(r, QStringLiteral("SummaOPL")).toDouble();
    return sum;
}

bool PaymentHistory::addPayment(const Payment &payment)
{
    try {
        Query q = m_db.query(QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, DateOPL, "
                                            "SummaOPL) VALUES (:pDoc, :pDateOPL, :pSummaOPL);"));
        q.bindInt(QStringLiteral(":pDoc"), m_orderId)
            .bindDate(QStringLiteral(":pDateOPL"), payment.date)
            .bindDouble(QStringLiteral(":pSummaOPL"), payment.amount);
        q.exec();
        q.finish();
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка добавления записи!"));
        return false;
    }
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
        Query q = m_db.query(QStringLiteral(
            "UPDATE t_PIn1GzHistOPL SET DateOPL=:pDateOPL, SummaOPL=:pSummaOPL WHERE ID=:pID;"));
        q.bindDate(QStringLiteral(":pDateOPL"), payment.date)
            .bindDouble(QStringLiteral(":pSummaOPL"), payment.amount)
            .bindInt(QStringLiteral(":pID"), m_rows.id(m_row));
        q.exec();
        q.finish();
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
        Query q = m_db.query(QStringLiteral("DELETE FROM t_PIn1GzHistOPL WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), m_rows.id(m_row));
        q.exec();
        q.finish();
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка удаления записи!"));
        return false;
    }
    refresh();
    return true;
}

} // namespace vorlan
