// The payment controls of the order header and the order's payment history on save. The
// history (t_PIn1GzHistOPL) is the record of what was paid; the header's amount rebuilds it only
// when the user changed that amount, and the stored paid amounts follow the history's sum.
#include "order/OrderDocument.h"
#include "order/OrderSql.h"
#include "order/PaymentHistory.h"

#include "platform/Money.h"
#include "platform/TextWidth.h"

#include <algorithm>

namespace vorlan {

using ordersql::execBound;
using ordersql::id;

namespace {

constexpr int kCashDeskSelection = 19;

QString moneyText(qint64 kopecks)
{
    return OrderDocument::formatTotal(fromKopecks(kopecks));
}

QList<qint64> paymentIds(const RowList &history)
{
    QList<qint64> ids;
    for (int r = 0; r < history.count(); ++r)
        ids << history.id(r);
    std::sort(ids.begin(), ids.end());
    return ids;
}

qint64 historyKopecks(const RowList &history)
{
    qint64 kopecks = 0;
    for (int r = 0; r < history.count(); ++r)
        kopecks += toKopecks(history.value(r, QStringLiteral("SummaOPL")).toDouble());
    return kopecks;
}

QDate paymentDate(const QVariant &value)
{
    const QDate date = value.toDateTime().date();
    return date.isValid() ? date : value.toDate();
}

} // namespace

OrderChanges OrderDocument::cbOplataClick(bool checked)
{
    if (!changeHeader())
        return ChangedNothing;
    m_header.oplata = checked;
    // Checked: paid in full.
    m_header.sumOplata = checked ? m_summaDoc : 0.0;
    return ChangedHeader;
}

OrderChanges OrderDocument::setSumOplata(double amount)
{
    if (!changeHeader())
        return ChangedNothing;
    m_header.sumOplata = amount;
    return ChangedHeader;
}

OrderChanges OrderDocument::stKassaDblClick()
{
    if (!editable())
        return ChangedNothing;
    PickRequest request;
    request.mode = kCashDeskSelection;
    request.currentId = m_header.idKassa;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    if (!row)
        return ChangedNothing;
    // The unsaved marker is left as it is; the save and "Расход" write the cash desk.
    m_headerEdited = true;
    m_header.idKassa = row->id;
    m_header.nameKassa = QStringLiteral(" ") + leftCharacters(row->name, 251);
    return ChangedHeader;
}

double OrderDocument::paymentHistoryTotal()
{
    return m_idDoc > 0 ? fromKopecks(PaymentHistory::summary(m_db, m_idDoc).kopecks) : 0.0;
}

bool OrderDocument::paymentHistoryOpen() const
{
    return m_loaded && m_idDoc > 0;
}

bool OrderDocument::paymentHistoryShown() const
{
    return m_header.oplata || (m_readOnly && paymentHistoryOpen());
}

void OrderDocument::loadPayments(double storedSumOplata)
{
    // The history's sum when it has payments; otherwise the amount stored on the order, which
    // an order written before its payments were kept may hold alone.
    const PaymentHistory::Summary history = PaymentHistory::summary(m_db, m_idDoc);
    if (history.rows > 0) {
        m_header.oplata = true;
        m_header.sumOplata = fromKopecks(history.kopecks);
    } else if (compareMoney(storedSumOplata, 0) > 0) {
        m_header.oplata = true;
        m_header.sumOplata = roundMoney(storedSumOplata);
    }
    m_paid = {m_idDoc, m_header.oplata, toKopecks(m_header.sumOplata), history.rows > 0};
}

OrderChanges OrderDocument::afterPaymentHistory()
{
    // The dialog wrote the history and the stored amount together: the header follows them,
    // and what was typed into the amount before is superseded. The unsaved marker stays.
    if (!paymentHistoryOpen())
        return ChangedNothing;
    const PaymentHistory::Summary history = PaymentHistory::summary(m_db, m_idDoc);
    if (history.rows > 0) {
        m_header.oplata = true;
        m_header.sumOplata = fromKopecks(history.kopecks);
    } else {
        m_header.sumOplata
            = roundMoney(PaymentHistory::storedPaidAmount(m_db, m_idDoc).value_or(0.0));
    }
    m_paid = {m_idDoc, m_header.oplata, toKopecks(m_header.sumOplata), history.rows > 0};
    return ChangedHeader;
}

bool OrderDocument::paymentChanged() const
{
    const PaidAmount base = m_idDoc > 0 && m_paid.orderId == m_idDoc ? m_paid : PaidAmount();
    if (m_header.oplata != base.oplata)
        return true;
    return m_header.oplata && toKopecks(m_header.sumOplata) != base.kopecks;
}

bool OrderDocument::confirmPaymentChange()
{
    m_paymentsToRemove.clear();
    if (m_idDoc < 1 || !paymentChanged())
        return true;
    const RowList history = PaymentHistory::list(m_db, m_idDoc);
    if (history.isEmpty())
        return true;
    const qint64 recorded = historyKopecks(history);
    const qint64 amount = toKopecks(m_header.sumOplata);
    QString text;
    if (!m_header.oplata) {
        text = QStringLiteral("Снять оплату заказа?\rБудут удалены платежи:");
    } else if (amount < recorded) {
        text = QStringLiteral("Уменьшить оплату заказа до %1?\rБудут удалены платежи:")
                   .arg(moneyText(amount));
    } else {
        return true;
    }
    for (int r = 0; r < history.count(); ++r)
        text += QStringLiteral("\r    %1 — %2")
                    .arg(paymentDate(history.value(r, QStringLiteral("DateOPL")))
                             .toString(QStringLiteral("dd.MM.yyyy")),
                         OrderDocument::formatTotal(
                             history.value(r, QStringLiteral("SummaOPL")).toDouble()));
    text += QStringLiteral("\rвсего %1").arg(moneyText(recorded));
    if (m_header.oplata)
        text += QStringLiteral(",\rвместо них будет записан один платеж %1 от %2.")
                    .arg(moneyText(amount),
                         m_header.dtDoc.date().toString(QStringLiteral("dd.MM.yyyy")));
    else
        text += QLatin1Char('.');
    if (!m_prompter.confirm(text))
        return false;
    m_paymentsToRemove = paymentIds(history);
    return true;
}

void OrderDocument::syncPaymentHistory(qint64 orderId)
{
    // Inside the save's transaction, after the header: the history as it is now, another desk's
    // payments included.
    const bool changed = paymentChanged();
    const PaidAmount base = m_paid.orderId == orderId ? m_paid : PaidAmount();
    if (changed)
        rebuildPaymentHistory(orderId, PaymentHistory::list(m_db, orderId));
    const PaymentHistory::Summary history = PaymentHistory::summary(m_db, orderId);
    qint64 paid = toKopecks(m_header.oplata ? m_header.sumOplata : 0.0);
    // The stored amounts follow the history; an amount stored without any history (an order
    // written before its payments were kept) stays as the header wrote it.
    if (changed || history.rows > 0 || base.history)
        paid = PaymentHistory::storePaidAmount(m_db, orderId);
    m_header.oplata = m_header.oplata || history.rows > 0;
    if (m_header.oplata)
        m_header.sumOplata = fromKopecks(paid);
    m_paid = {orderId, m_header.oplata, toKopecks(m_header.sumOplata), history.rows > 0};
    m_paymentsToRemove.clear();
}

void OrderDocument::rebuildPaymentHistory(qint64 orderId, const RowList &history)
{
    auto add = [&](const QDate &date, qint64 kopecks) {
        try {
            Transaction row(m_db);
            execBound(m_db,
                      QStringLiteral("INSERT INTO t_PIn1GzHistOPL (idDocZakaz, DateOPL, SummaOPL) "
                                     "VALUES (:pDoc, :pDateOPL, :pSummaOPL);"),
                      {id(":pDoc", orderId),
                       {QStringLiteral(":pDateOPL"), date},
                       {QStringLiteral(":pSummaOPL"), fromKopecks(kopecks)}});
            row.commit();
        } catch (const DbError &) {
            m_prompter.info(QStringLiteral("Ошибка добавления записи!"));
        }
    };
    auto clear = [&]() {
        // Only the payments the user was shown and agreed to remove: one another desk added
        // since the question makes the save stop, nothing written.
        if (paymentIds(history) != m_paymentsToRemove)
            throw DbError(QStringLiteral("Платежи заказа изменились на другом рабочем месте. "
                                         "Сохраните заказ еще раз."));
        try {
            Transaction row(m_db);
            execBound(m_db, QStringLiteral("DELETE FROM t_PIn1GzHistOPL WHERE idDocZakaz=:pDoc;"),
                      {id(":pDoc", orderId)});
            row.commit();
            return true;
        } catch (const DbError &) {
            m_prompter.info(QStringLiteral("Ошибка удаления истории!"));
            return false;
        }
    };
    if (!m_header.oplata) {
        if (!history.isEmpty())
            clear();
        return;
    }
    const qint64 amount = toKopecks(m_header.sumOplata);
    if (history.isEmpty()) {
        add(m_header.dtDoc.date(), amount);
        return;
    }
    const qint64 recorded = historyKopecks(history);
    if (amount > recorded) {
        add(QDate::currentDate(), amount - recorded);
    } else if (amount < recorded) {
        // The history is replaced by a single payment on the order's date.
        if (clear())
            add(m_header.dtDoc.date(), amount);
    }
}

} // namespace vorlan
