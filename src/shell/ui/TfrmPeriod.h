/*
 * Declares the period dialog that edits the caller's start and end QDateTime in place.
 */
#pragma once

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QPushButton;

namespace vorlan {

// "Выбор периода отбора": the order journal's period.
class TfrmPeriod : public QDialog
{
    Q_OBJECT
public:
    TfrmPeriod(QDateTime &first, QDateTime &end, QWidget *parent = nullptr);
    void accept() override;

    QDateEdit *dtpFirst = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    // References to the caller's values, which must outlive the dialog; only accept writes them.
    QDateTime &m_first;
    QDateTime &m_end;
};

} // namespace vorlan
