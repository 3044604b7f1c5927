#pragma once

#include "products/ProductEditor.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class QToolButton;

namespace vorlan {

class QueryRowsModel;
struct ModuleContext;

// The product editor: header fields written on save, the composition and the condition links
// written at once. Its handlers forward to ProductEditor.
class TfrmEditIzd : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditIzd(ModuleContext &context, QWidget *parent = nullptr);
    ~TfrmEditIzd() override;

    void LoadProduct(qint64 id);
    ProductEditor &editor() { return m_editor; }

    void btnSaveClick();
    void btnAddTovarClick();
    void btnDelTovarClick();
    void btnUpClick() { moveRow(-1); }
    void btnDownClick() { moveRow(+1); }
    void btnSV1Click() { pickProperty(1); }
    void btnSV2Click() { pickProperty(2); }
    void btnBasEdClick();
    void btnAddDUClick();
    void btnSelectDUClick();
    void btnDelDUClick();
    void btnEditDUClick();
    // "Влияние на заказы": the open orders with lines of the product, as they would come out
    // of a recalculation now.
    void btnPreviewClick();
    void RefReshTabl();
    void RefReshDU();

    QTableView *compositionGrid() const { return m_grid; }
    QueryRowsModel *compositionModel() const { return m_tabl; }
    QLineEdit *priceEdit() const { return m_leCena; }
    // Writes a composition cell as the in-place editor does when it is left.
    void EditTXTComit(int row, const QString &field, const QString &text);
    // Tries a price field's formula and marks the field when it gives no number.
    void checkPriceEdit(QLineEdit *edit);
    void checkPieceWidthEdit();
    QList<QLineEdit *> restrictionEdits() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildHeader();
    void buildPages();
    QWidget *buildRestrictionsPage();
    void showHeader();
    void readHeader();
    void enableComposition();
    void pickProperty(int number);
    void moveRow(int delta);
    // Before a change of a saved product (or of a condition variable) is written: its effect on
    // the open orders, and the question whether to save it.
    bool guardChange(const CatalogueChange &change);
    QLineEdit *lineEdit(const char *name, const QString &hint = {});
    QPushButton *button(const char *name, const QString &text, const QString &hint = {});

    ModuleContext &m_context;
    Prompter &m_prompter;
    ProductEditor m_editor;

    QLineEdit *m_leKod = nullptr, *m_leName = nullptr, *m_leSV1 = nullptr, *m_leSV2 = nullptr;
    QLineEdit *m_leBasEd = nullptr, *m_leCena = nullptr, *m_leRC = nullptr;
    QLineEdit *m_leu1z1 = nullptr, *m_leu1z2 = nullptr, *m_leCenaU1 = nullptr;
    QLineEdit *m_leKoment = nullptr;
    QLineEdit *m_leMinA = nullptr, *m_leMaxA = nullptr, *m_leMinB = nullptr, *m_leMaxB = nullptr;
    QLineEdit *m_leMinS = nullptr, *m_leMaxS = nullptr, *m_leShirPolotna = nullptr;
    QComboBox *m_cbTypDizud = nullptr, *m_CB_U1 = nullptr;
    QPushButton *m_btnSV1 = nullptr, *m_btnSV2 = nullptr, *m_btnBasEd = nullptr;
    QPushButton *m_btnAddTovar = nullptr, *m_btnDelTovar = nullptr;
    QPushButton *m_btnUp = nullptr, *m_btnDown = nullptr;
    QToolButton *m_btnPreview = nullptr;
    QPushButton *m_btnSave = nullptr, *m_btnCancel = nullptr;
    QPushButton *m_btnAddDU = nullptr, *m_btnDelDU = nullptr, *m_btnEditDU = nullptr;
    QTabWidget *m_pages = nullptr;
    QTableView *m_grid = nullptr;
    QueryRowsModel *m_tabl = nullptr;
    QTableView *m_gridDU = nullptr;
    QueryRowsModel *m_du = nullptr;
    QFrame *m_panDU = nullptr;
    QTableView *m_gridAllDU = nullptr;
    QueryRowsModel *m_allDU = nullptr;
};

} // namespace vorlan
