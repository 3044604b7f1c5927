#pragma once

#include "platform/Prompter.h"
#include "platform/RowList.h"

#include <QDate>

#include <optional>

namespace vorlan {

class Connection;

// The payments of one order (t_PIn1GzHistOPL) behind the payment history dialog and the
// command line: listed, added, corrected and deleted at once, whether or not the order is saved
// afterwards. The history is the one record of what was paid: every change of it writes, in the
// same transaction, the order's paid amount (t_PIn1GzDocZakaz.SumOplata) and that of its sale
// document (tDocRaschod.SumOplata), which follow the history's sum. Money is summed in kopecks.
class PaymentHistory
{
public:
    struct Payment
    {
        QDate date;
        double amount = 0;
    };
    // What the history of an order holds: its rows and their sum in kopecks.
    struct Summary
    {
        int rows = 0;
        qint64 kopecks = 0;
    };

    PaymentHistory(Connection &db, Prompter &prompter);

    void Load(qint64 orderId);
    qint64 orderId() const { return m_orderId; }
    // ID, idDocZakaz, DateOPL, SummaOPL, in the order they were written.
    const RowList &rows() const { return m_rows; }
    int currentRow() const { return m_row; }
    void setCurrentRow(int row) { m_row = row; }
    std::optional<Payment> currentPayment() const;
    double total() const;

    // The new payment starts at today with 0; the dialog's values are then written. Amounts
    // are stored as entered (rounded to kopecks), zero and negative ones too. A failure is shown
    // with the dialog's message and changes nothing.
    static Payment newPayment() { return {QDate::currentDate(), 0}; }
    bool addPayment(const Payment &payment);
    bool editPayment(const Payment &payment); // the current row
    bool btnDelRec();                         // asks first

    // The commands themselves, for the dialog and the command line; each one transaction.
    // DbError on a database failure, with nothing written.
    // The new payment's ID; 0 when the order does not exist.
    static qint64 insertPayment(Connection &db, qint64 orderId, const Payment &payment);
    // False when there is no such payment.
    static bool updatePayment(Connection &db, qint64 paymentId, const Payment &payment);
    // The ID of the order the payment belonged to; nothing when there is no such payment.
    static std::optional<qint64> deletePayment(Connection &db, qint64 paymentId);

    // Inside the caller's transaction.
    static Summary summary(Connection &db, qint64 orderId);
    // The payments of the order in the order they were written (ID, DateOPL, SummaOPL).
    static RowList list(Connection &db, qint64 orderId);
    // Writes the history's sum as the paid amount of the order and of its sale document (its
    // rows and posting untouched); returns the sum in kopecks.
    static qint64 storePaidAmount(Connection &db, qint64 orderId);
    // The paid amount stored on the order; nothing when the order does not exist.
    static std::optional<double> storedPaidAmount(Connection &db, qint64 orderId);

private:
    void refresh();

    Connection &m_db;
    Prompter &m_prompter;
    qint64 m_orderId = 0;
    RowList m_rows;
    int m_row = -1;
};

} // namespace vorlan
