#pragma once

#include "platform/Prompter.h"
#include "platform/RowList.h"

#include <QDate>

#include <optional>

namespace vorlan {

class Connection;

// The payments of one order (t_PIn1GzHistOPL) behind the payment history dialog: listed,
// added, corrected and deleted at once, whether or not the order is saved afterwards.
class PaymentHistory
{
public:
    struct Payment
    {
        QDate date;
        double amount = 0;
    };

    PaymentHistory(Connection &db, Prompter &prompter);

    void Load(qint64 orderId);
    qint64 orderId() const { return m_orderId; }
    // ID, idDocZakaz, DateOPL, SummaOPL in the order the database returns them.
    const RowList &rows() const { return m_rows; }
    int currentRow() const { return m_row; }
    void setCurrentRow(int row) { m_row = row; }
    std::optional<Payment> currentPayment() const;
    double total() const;

    // The new payment starts at today with 0; the dialog's values are then written. Amounts
    // are stored as entered, zero and negative ones too.
    static Payment newPayment() { return {QDate::currentDate(), 0}; }
    bool addPayment(const Payment &payment);
    bool editPayment(const Payment &payment); // the current row
    bool btnDelRec();                         // asks first

private:
    void refresh();

    Connection &m_db;
    Prompter &m_prompter;
    qint64 m_orderId = 0;
    RowList m_rows;
    int m_row = -1;
};

} // namespace vorlan
