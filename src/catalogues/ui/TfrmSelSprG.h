#pragma once

#include "catalogues/SelectionList.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

namespace vorlan {

// The selection dialog: picks a unit, project, price type, cash desk, product, scheme or
// property value by mode; in the property modes it also adds, renames and deletes values.
class TfrmSelSprG : public QDialog
{
    Q_OBJECT
public:
    TfrmSelSprG(Connection &db, Prompter &prompter, QWidget *parent = nullptr);

    void setPropertyNumber(int number) { m_list.setPropertyNumber(number); }
    // Switches the mode (once, before showing); `currentId` is the row to start on.
    void setMode(int mode, qint64 currentId = 0);
    const PickedRow &selected() const { return m_selected; }
    SelectionList &list() { return m_list; }

    QTableView *DBGridSpr = nullptr;
    QWidget *PanSearch = nullptr;
    QLineEdit *FindStr = nullptr;
    QRadioButton *rbKod = nullptr;
    QRadioButton *rbName = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnClose = nullptr;
    QWidget *rgTypeSearch = nullptr;
    QRadioButton *rbNav = nullptr;
    QRadioButton *rbFiltr = nullptr;
    QWidget *PanProperties = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelSV = nullptr;

    QSize sizeHint() const override;

private:
    void btnSelectClick();
    void applySearch();
    void fitColumns();
    void afterChange();
    void run(const std::function<void()> &handler);

    SelectionList m_list;
    Prompter &m_prompter;
    PickedRow m_selected;
};

} // namespace vorlan
