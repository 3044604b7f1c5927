// The order editor's payment controls: «Оплата», the paid amount and the cash desk of the
// header, the payment history dialog's follow-up, and the payment history on save. The history
// and its rules are OrderPayments'; the header's amount rebuilds the history only when the user
// changed that amount.
#include "order/OrderEditor.h"
#include "order/OrderPayments.h"

#include "platform/Money.h"
#include "platform/TextWidth.h"

namespace vorlan {

namespace {

constexpr int kCashDeskSelection = 19;

QString moneyText(qint64 kopecks)
{
    return OrderEditor::formatTotal(fromKopecks(kopecks));
}

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

OrderChanges OrderEditor::setPaidInFull(bool checked)
{
    if (!changeHeader())
        return ChangedNothing;
    m_header.oplata = checked;
    // Checked: paid in full.
    m_header.sumOplata = checked ? m_total : 0.0;
    return ChangedHeader;
}

OrderChanges OrderEditor::setPaidAmount(double amount)
{
    if (!changeHeader())
        return ChangedNothing;
    m_header.sumOplata = amount;
    return ChangedHeader;
}

OrderChanges OrderEditor::pickCashDesk()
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

double OrderEditor::paymentHistoryTotal()
{
    return m_orderId > 0 ? fromKopecks(OrderPayments(m_services).historyTotal(m_orderId)) : 0.0;
}

bool OrderEditor::paymentHistoryOpen() const
{
    return m_loaded && m_orderId > 0;
}

bool OrderEditor::paymentHistoryShown() const
{
    return m_header.oplata || (m_readOnly && paymentHistoryOpen());
}

void OrderEditor::loadPayments(double storedSumOplata)
{
    const OrderPayments::Paid paid
        = OrderPayments(m_services).paidAtLoad(m_orderId, storedSumOplata);
    if (paid.paid) {
        m_header.oplata = true;
        m_header.sumOplata = fromKopecks(paid.kopecks);
    }
    m_paid = {m_orderId, m_header.oplata, toKopecks(m_header.sumOplata), paid.history};
}

OrderChanges OrderEditor::afterPaymentHistory()
{
    // The dialog wrote the history and the stored amount together: the header follows them,
    // and what was typed into the amount before is superseded. The unsaved marker stays.
    if (!paymentHistoryOpen())
        return ChangedNothing;
    const OrderPayments::Paid paid = OrderPayments(m_services).paidNow(m_orderId);
    if (paid.history)
        m_header.oplata = true;
    m_header.sumOplata = fromKopecks(paid.kopecks);
    m_paid = {m_orderId, m_header.oplata, toKopecks(m_header.sumOplata), paid.history};
    return ChangedHeader;
}

bool OrderEditor::paymentChanged() const
{
    const PaidAmount base = m_orderId > 0 && m_paid.orderId == m_orderId ? m_paid : PaidAmount();
    if (m_header.oplata != base.oplata)
        return true;
    return m_header.oplata && toKopecks(m_header.sumOplata) != base.kopecks;
}

bool OrderEditor::confirmPaymentChange()
{
    m_paymentsToRemove.clear();
    if (m_orderId < 1 || !paymentChanged())
        return true;
    const qint64 amount = toKopecks(m_header.sumOplata);
    const std::optional<OrderPayments::Removal> removal
        = OrderPayments(m_services).removalFor(m_orderId, m_header.oplata, amount);
    if (!removal)
        return true;
    QString text = m_header.oplata
                       ? QStringLiteral("Уменьшить оплату заказа до %1?\rБудут удалены платежи:")
                             .arg(moneyText(amount))
                       : QStringLiteral("Снять оплату заказа?\rБудут удалены платежи:");
    for (const OrderPayments::Payment &payment : removal->payments)
        text += QStringLiteral("\r    %1 — %2")
                    .arg(shortDate(payment.date), OrderEditor::formatTotal(payment.amount));
    text += QStringLiteral("\rвсего %1").arg(moneyText(removal->kopecks));
    if (m_header.oplata)
        text += QStringLiteral(",\rвместо них будет записан один платеж %1 от %2.")
                    .arg(moneyText(amount), shortDate(m_header.dtDoc.date()));
    else
        text += QLatin1Char('.');
    if (!m_prompter.confirm(text))
        return false;
    m_paymentsToRemove = removal->ids();
    return true;
}

void OrderEditor::syncPaymentHistory(qint64 orderId)
{
    // Inside the save's transaction, after the header.
    const bool changed = paymentChanged();
    const PaidAmount base = m_paid.orderId == orderId ? m_paid : PaidAmount();
    const qint64 typed = toKopecks(m_header.sumOplata);
    if (changed)
        rebuildPaymentHistory(orderId, typed);
    const OrderPayments::Paid paid
        = OrderPayments(m_services)
              .settlePaidAmount(orderId, m_header.oplata, typed, changed || base.history);
    m_header.oplata = paid.paid;
    if (m_header.oplata)
        m_header.sumOplata = fromKopecks(paid.kopecks);
    m_paid = {orderId, m_header.oplata, toKopecks(m_header.sumOplata), paid.history};
    m_paymentsToRemove.clear();
}

void OrderEditor::rebuildPaymentHistory(qint64 orderId, qint64 kopecks)
{
    switch (OrderPayments(m_services)
                .rebuild(orderId, m_header.oplata, kopecks, m_header.dtDoc.date(),
                         m_paymentsToRemove)) {
    case OrderPayments::RebuildFailure::None:
        break;
    case OrderPayments::RebuildFailure::Add:
        m_prompter.info(QStringLiteral("Ошибка добавления записи!"));
        break;
    case OrderPayments::RebuildFailure::Remove:
        m_prompter.info(QStringLiteral("Ошибка удаления истории!"));
        break;
    }
}

} // namespace vorlan
