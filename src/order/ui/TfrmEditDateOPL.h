#pragma once

#include "order/PaymentHistory.h"

#include <QDialog>
#include <QDoubleSpinBox>

#include <optional>

class QDateEdit;
class QPushButton;

namespace vorlan {

// A spin edit of an amount: shown with the workstation's decimal separator, typed with either.
class AmountSpinBox : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
};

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
