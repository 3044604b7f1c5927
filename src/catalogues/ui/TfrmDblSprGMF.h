#pragma once

#include "catalogues/CatalogueBrowser.h"
#include "catalogues/StockDisplay.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vorlan {

// The two-pane catalogue of goods or counterparties: groups on the left, the current group's
// subgroups and elements on the right. Callers use it as a modal picker (mode 1); the host
// shows it as a window of its own for browsing and editing.
class TfrmDblSprGMF : public QDialog
{
    Q_OBJECT
public:
    TfrmDblSprGMF(ModuleContext &context, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmDblSprGMF() override;

    // Tables, caption, the remembered group (or `startGroup`), the tree and the grid.
    void SetTypeSpr(int kind, qint64 startGroup = 0);
    void SetModeSpr(int mode);
    const PickedRow &SelectedElement() const { return m_browser.selectedElement(); }
    CatalogueBrowser &browser() { return m_browser; }

    void done(int result) override;
    QSize sizeHint() const override;

    QTreeWidget *TW_Groups = nullptr;
    QToolButton *btnNewRec = nullptr;
    QToolButton *btnEditRec = nullptr;
    QToolButton *btnDelRec = nullptr;
    QToolButton *btnNewGroup = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnPowerGroup = nullptr;
    QToolButton *btnMoveGroup = nullptr;
    QComboBox *cbModeSearch = nullptr;
    QLineEdit *strSEARCH = nullptr;
    QWidget *PanSelect = nullptr;
    QPushButton *btnSelect = nullptr;
    QTableView *GridDoblTab = nullptr;
    QWidget *PanInfo = nullptr;
    QLabel *infoOstSclad = nullptr;
    QLabel *infoReserv = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWindow();
    void buildTree();
    void selectTreeNode(qint64 groupId);
    void refreshGrid(bool keepRow = true);
    void gridActivated(bool selectButton);
    void openElementEditor(qint64 value);
    void openGroupEditor(qint64 id);
    void btnEditClick();
    void btnDelClick();
    void searchEnter();
    void showStock(const QString &stock, const QString &reserve);
    void run(const std::function<void()> &handler);

    ModuleContext &m_context;
    Prompter &m_prompter;
    CatalogueBrowser m_browser;
    StockDisplay *m_stock = nullptr;
    std::vector<QTreeWidgetItem *> m_nodes;
    QTreeWidgetItem *m_root = nullptr;
    bool m_closed = false;
};

} // namespace vorlan
