/*
 * Edits the date and amount of one payment in a small modal dialog. AmountSpinBox accepts the
 * amount typed with either decimal separator but shows it with the workstation's. ask builds the
 * dialog, fills it through setPayment, runs it, and reads payment() back only when "Сохранить"
 * accepted it.
 */
#include "order/ui/TfrmEditDateOPL.h"

#include "platform/NumberFormat.h"
#include "platform/ui/WindowKit.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

QString AmountSpinBox::textFromValue(double value) const
{
    // QString::number never groups thousands, so the shown text passes validate below; 1234.5 with
    // a comma separator shows as "1234,50".
    QString text = QString::number(value, 'f', decimals());
    return text.replace(QLatin1Char('.'), NumberFormat::decimalSeparator());
}

double AmountSpinBox::valueFromText(const QString &text) const
{
    double value = 0;
    // value starts at 0; whatever parseNumber leaves there is returned, and its success result is
    // not looked at.
    NumberFormat::parseNumber(text, &value);
    return value;
}

QValidator::State AmountSpinBox::validate(QString &input, int &) const
{
    // A sign, digits and at most two decimals after either separator.
    static const QRegularExpression shape(QStringLiteral("^\\s*[+-]?\\d*([.,]\\d{0,2})?\\s*$"));
    // Text off the shape, such as letters or "1,234" with three decimals, is refused outright; the
    // two-decimal cap matches setDecimals(2) in the dialog.
    if (!shape.match(input).hasMatch())
        return QValidator::Invalid;
    double value = 0;
    // Text of the right shape that parseNumber rejects stays Intermediate: it may be kept while
    // typing but does not count as a value.
    return NumberFormat::parseNumber(input, &value) ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

TfrmEditDateOPL::TfrmEditDateOPL(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmEditDateOPL"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    auto *form = new QFormLayout;
    form->setHorizontalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dtpDate = named(new QDateEdit(QDate::currentDate()), "dtpDate");
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edtSumma = named(new AmountSpinBox, "edtSumma");
    edtSumma->setDecimals(2);
    edtSumma->setRange(-1e12, 1e12); // refunds are entered as negative payments
    edtSumma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtSumma->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The amount field gets room for about 24 average characters plus 16; the date edit copies
    // this width so both fields line up.
    edtSumma->setMinimumWidth(24 * edtSumma->fontMetrics().averageCharWidth() + 16);
    dtpDate->setMinimumWidth(edtSumma->minimumWidth());
    form->addRow(QStringLiteral("Дата:"), dtpDate);
    form->addRow(QStringLiteral("Сумма:"), edtSumma);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnOk = named(new QPushButton(QStringLiteral("Сохранить")), "btnOk");
    btnOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    placeDialog(this, QStringLiteral("Сумма оплаты"));
}

void TfrmEditDateOPL::setPayment(const PaymentHistory::Payment &payment)
{
    // An invalid date, as a new payment may carry, falls back to today.
    dtpDate->setDate(payment.date.isValid() ? payment.date : QDate::currentDate());
    edtSumma->setValue(payment.amount);
    // The amount is what is typed first: it takes the focus with its text selected.
    edtSumma->setFocus(Qt::OtherFocusReason);
    edtSumma->selectAll();
}

PaymentHistory::Payment TfrmEditDateOPL::payment() const
{
    return {dtpDate->date(), edtSumma->value()};
}

std::optional<PaymentHistory::Payment> TfrmEditDateOPL::ask(QWidget *owner,
                                                            const PaymentHistory::Payment &start)
{
    // The dialog lives on the stack, and exec blocks until it closes; any result but Accepted
    // yields nothing.
    TfrmEditDateOPL dialog(owner);
    dialog.setPayment(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.payment();
}

} // namespace vorlan
