#pragma once

#include "platform/ui/ModuleWindow.h"
#include "products/ProductCatalogue.h"

class QMenu;
class QTableView;
class QToolButton;

namespace vorlan {

class QueryRowsModel;
struct ModuleContext;

// The catalogue window of products (kind 20) or catalogue schemes (kind 23): an MDI child of
// the host, one per kind. Its handlers forward to ProductCatalogue.
class TfrmSprG : public ModuleWindow
{
    Q_OBJECT
public:
    explicit TfrmSprG(ModuleContext &context, QWidget *parent = nullptr);

    void OpenSpr(int kind);
    void RefreshSpr();
    int SprKind() const { return m_catalogue.SprKind(); }

    QTableView *grid() const { return m_grid; }
    QueryRowsModel *model() const { return m_model; }

    void btnNewRecClick();
    void btnEditRecClick();
    void btnDelRecClick();
    void btnCopyWorkClick();
    void btnRefreshClick() { RefreshSpr(); }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *toolButton(const char *name, const QString &text, const QString &hint);
    // Opens the product editor; true when it closed with OK.
    bool editProduct(qint64 id);
    // The scheme editor, through the link the module sets.
    void openScheme(qint64 id);

    ModuleContext &m_context;
    ProductCatalogue m_catalogue;
    QueryRowsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QMenu *m_popup = nullptr;
    QToolButton *m_btnNewRec = nullptr;
    QToolButton *m_btnEditRec = nullptr;
    QToolButton *m_btnDelRec = nullptr;
    QToolButton *m_btnCopyWork = nullptr;
    QToolButton *m_btnRefresh = nullptr;
};

} // namespace vorlan
