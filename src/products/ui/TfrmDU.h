/*
 * Declares the extra-conditions dialog. It owns an ExtraConditions built on the connection and
 * prompter, and keeps the current condition, value, variable and table ids that link its grids.
 * The handlers and Refresh methods are public, so they can run without their buttons. The
 * accessors hand out the grids, fields and lists the dialog shows.
 */
#pragma once

#include "products/ExtraConditions.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace vorlan {

class Connection;
class Prompter;
class QueryRowsModel;

// The editor of extra conditions: conditions, their values, the variables of a value and the
// lookup tables. Every change is written at once through ExtraConditions.
class TfrmDU : public QDialog
{
    Q_OBJECT
public:
    TfrmDU(Connection &db, Prompter &prompter, QWidget *parent = nullptr);

    void btnNewUSLClick();
    void btnEditUSLClick();
    void btnDelUSLClick();
    void btnNewZnachDUClick();
    void btnEditZnachDUClick();
    void btnDelZnachDUClick();
    void btnAddVARClick();
    void btnDelVARClick();
    void btnSaveClick();
    void btnAddTabClick();
    void btnAddTabZnachClick();
    void btnSaveTZClick();
    void btnDelTabZnachClick();
    void btnSaveOgrClick();      // the bounds of the current value
    void chooseTable(int entry); // entry of the table list, 0 "НЕТ"
    // What a variable's save goes through before it is written.
    void setChangeGuard(CatalogueChangeGuard guard) { m_du.setChangeGuard(std::move(guard)); }

    // Each one re-reads its grid, sets the selection from the previous row and passes it on down
    // the chain below.
    void RefreshDU();
    void RefreshZnachDU();
    // toLast places the selection for a freshly added variable instead of the remembered row.
    void RefreshVars(bool toLast = false);
    void RefreshTabZnach();

    QTableView *conditionsGrid() const { return m_grid1; }
    QTableView *valuesGrid() const { return m_grid2; }
    QTableView *variablesGrid() const { return m_grid3; }
    QTableView *tableRowsGrid() const { return m_gridTab; }
    QLineEdit *formulaEdit() const { return m_leFormula; }
    QComboBox *tableList() const { return m_cbTablName; }
    QComboBox *signList() const { return m_cbUSL; }
    QPushButton *saveButton() const { return m_btnSave; }
    QFrame *lookupPanel() const { return m_panTab; }
    QLineEdit *rightBoundEdit() const { return m_edtONE; }
    QListWidget *exclusionList() const { return m_lstIskl; }
    QLineEdit *resultEdit() const { return m_edtTWO; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void conditionChanged();
    void valueChanged();
    void variableChanged();
    void loadTableList();
    void markChanged();
    QGroupBox *buildRestrictionsPanel();
    void showValueRestrictions();
    QTableView *grid(const char *name, QueryRowsModel *model, double screenShare,
                     const QString &hint = {});
    QPushButton *button(const char *name, const QString &text, const QString &hint = {});

    // Built from the connection and prompter in the constructor; every read and write of the
    // dialog goes through it.
    ExtraConditions m_du;
    // A reference, so the prompter must outlive the dialog.
    Prompter &m_prompter;
    // Each is 0 when no row of its grid is current; the add, edit and delete handlers read them.
    qint64 m_conditionId = 0;
    qint64 m_valueId = 0;
    qint64 m_variableId = 0;
    // 0 for "НЕТ"; set by variableChanged and chooseTable, written by btnSaveClick.
    qint64 m_tableId = 0;
    QList<qint64> m_tableIds; // entry i+1 of the table list belongs to m_tableIds[i]

    // Children of the dialog, created in the constructor.
    QueryRowsModel *m_conditions, *m_values, *m_variables, *m_rows;
    QTableView *m_grid1 = nullptr, *m_grid2 = nullptr, *m_grid3 = nullptr, *m_gridTab = nullptr;
    QLineEdit *m_leFormula = nullptr;
    QComboBox *m_cbTablName = nullptr, *m_cbUSL = nullptr;
    QPushButton *m_btnSave = nullptr, *m_btnAddTabZnach = nullptr;
    QFrame *m_panTab = nullptr, *m_panAddZnachTab = nullptr;
    QLineEdit *m_edtONE = nullptr, *m_edtTWO = nullptr;
    QGroupBox *m_panOgr = nullptr;
    QLineEdit *m_leMinA = nullptr, *m_leMaxA = nullptr, *m_leMinB = nullptr, *m_leMaxB = nullptr;
    QLineEdit *m_leMinS = nullptr, *m_leMaxS = nullptr;
    QPushButton *m_btnSaveOgr = nullptr;
    QListWidget *m_lstIskl = nullptr;
    // True while showValueRestrictions fills m_lstIskl, so the item changes it causes are not
    // written.
    bool m_fillingIskl = false;
};

} // namespace vorlan
