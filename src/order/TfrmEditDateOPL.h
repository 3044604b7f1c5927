#pragma once

#include "order/PaymentHistory.h"

#include <QDialog>

#include <optional>

class QDateEdit;
class QDoubleSpinBox;
class QPushButton;

namespace vorlan {

// "Сумма оплаты": the date and the amount of one payment. "Сохранить" closes it with OK; any
// other way of closing it is cancel. The payment history fills and reads its two fields.
class TfrmEditDateOPL : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditDateOPL(QWidget *parent = nullptr);

    void setPayment(const PaymentHistory::Payment &payment);
    PaymentHistory::Payment payment() const;

    // Opens the dialog modally over the owner with the payment; the values entered on OK.
    static std::optional<PaymentHistory::Payment> ask(QWidget *owner,
                                                      const PaymentHistory::Payment &start);

    QDateEdit *dtpDate = nullptr;
    QDoubleSpinBox *edtSumma = nullptr;
    QPushButton *btnOk = nullptr;
};

} // namespace vorlan
