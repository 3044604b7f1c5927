/*
 * Declares the price dialog; its widgets are public so callers can reach them by name, and
 * prices() exposes the PriceList the dialog works on.
 */
#pragma once

#include "catalogues/PriceList.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vorlan {

// "Установка цены": the prices of one goods item for one price type, by date.
class TfrmSetCenaG : public QDialog
{
    Q_OBJECT
public:
    TfrmSetCenaG(DataServices &services, Prompter &prompter, QWidget *parent = nullptr);
    void SetGoods(qint64 goodsId);
    PriceList &prices() { return m_prices; }
    QSize sizeHint() const override;

    QComboBox *cbTypeCen = nullptr;
    // btnDelTC is created disabled and never enabled here.
    QPushButton *btnNewTC = nullptr, *btnEditTC = nullptr, *btnDelTC = nullptr;
    QDateEdit *dtpDateCena = nullptr;
    QLineEdit *leCena = nullptr;
    QPushButton *btnSetCena = nullptr, *btndelCena = nullptr, *btnClose = nullptr;
    // Views the PriceList's rows model.
    QTableView *DBGridSpr = nullptr;

private:
    void fillTypes();
    void showFields();
    void openTypeDialog(bool existing);
    void run(const std::function<void()> &handler);

    DataServices &m_services;
    Prompter &m_prompter;
    PriceList m_prices;
};

} // namespace vorlan
