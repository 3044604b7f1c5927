#pragma once

#include "order/PaymentHistory.h"

#include <QDialog>

#include <functional>
#include <optional>

class QPushButton;
class QTableView;
class QToolButton;

namespace vorlan {

class QueryRowsModel;

// "История платежей": the payments of one order, added, corrected and deleted at once over
// PaymentHistory.
class TfrmHistoryOPL : public QDialog
{
    Q_OBJECT
public:
    TfrmHistoryOPL(Connection &db, Prompter &prompter, QWidget *parent = nullptr);

    // Remembers the order and lists its payments.
    void Load(qint64 orderId);
    PaymentHistory &history() { return m_history; }

    void btnNewRecClick();
    void btnEditRecClick();
    void btnDelRecClick();

    // Asks for the date and the amount of a payment, starting from the given one; nothing when
    // cancelled. Opens TfrmEditDateOPL unless replaced.
    using PaymentEditor = std::function<std::optional<PaymentHistory::Payment>(
        QWidget *owner, const PaymentHistory::Payment &start)>;
    void setPaymentEditor(PaymentEditor editor) { m_editPayment = std::move(editor); }

    // "Дата оплаты" and "Сумма" as the grid shows them.
    static QString dateText(const QVariant &value);
    static QString amountText(double value);

    QToolButton *btnNewRec = nullptr;
    QToolButton *btnEditRec = nullptr;
    QToolButton *btnDelRec = nullptr;
    QPushButton *btnClose = nullptr;
    QTableView *dbGridSpr = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRows();

    PaymentHistory m_history;
    Prompter &m_prompter;
    QueryRowsModel *m_rows = nullptr;
    PaymentEditor m_editPayment;
    bool m_refreshing = false;
    // The database is open read-only: the payments are shown and cannot be changed.
    QString m_writeRefusal;
};

} // namespace vorlan
