#pragma once

#include "schemes/SchemeFit.h"
#include "schemes/SchemeWizard.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vorlan {

// The new scheme wizard ("Мастер новой схемы"): a small modal dialog over SchemeWizard. It
// closes with OK only when the wizard's checks pass; the editor then reads wizard().
class TfrmMasterSHM : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMasterSHM(Prompter &prompter, QWidget *parent = nullptr);

    const SchemeWizard &wizard() const { return m_wizard; }

    // The editor's grid (heights are checked against it) and, opened from an order line, the
    // line's size, which the dialog proposes as height and lamella count.
    void setScheme(const SchemeHeader &header, ProductSize size);

    void btnAddTovarClick();
    void btnDelTovarClick();
    void btnSelMatPLClick();
    void btnDelMatPLClick();
    void btnOkClick();

private:
    void showPlate();

    SchemeWizard m_wizard;
    QLineEdit *leHeight = nullptr;
    QLineEdit *leKolvoVL = nullptr;
    QListWidget *ListMat = nullptr;
    QLabel *stMatPL = nullptr;
    QCheckBox *cbFullStrip = nullptr;
    QPushButton *btnOk = nullptr;
};

} // namespace vorlan
