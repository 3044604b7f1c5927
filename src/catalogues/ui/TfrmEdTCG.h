/*
 * Declares the price-type dialog: its name edit and VAT check box feed a PriceTypeEditor, reached
 * through editor(), and SetModified drives the title and Save button.
 */
#pragma once

#include "catalogues/PriceList.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vorlan {

// "Тип цены": creates or renames a price type.
class TfrmEdTCG : public QDialog
{
    Q_OBJECT
public:
    TfrmEdTCG(Connection &db, Prompter &prompter, QWidget *parent = nullptr);
    void LoadTC(qint64 id);
    void SetModified(bool changed);
    PriceTypeEditor &editor() { return m_editor; }

    QLineEdit *leName = nullptr;
    QCheckBox *cbNDSinCena = nullptr;
    QPushButton *btnSave = nullptr, *btnClose = nullptr;

private:
    PriceTypeEditor m_editor;
    Prompter &m_prompter;
    bool m_loading = false;
};

} // namespace vorlan
