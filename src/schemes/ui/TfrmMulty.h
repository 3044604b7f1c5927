#pragma once

#include "report_engine/ui/ReportViewer.h"
#include "schemes/SchemeEditor.h"
#include "schemes/SchemeFit.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeMouseTools.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;

namespace vorlan {

struct ModuleContext;
class TfrmMulty;

// The paint box of the scheme: shows the view's picture with the overlay of the current tool
// and hands size changes and the mouse to the window.
class SchemePaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit SchemePaintBox(TfrmMulty &owner, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Ctrl with the wheel zooms; the wheel alone scrolls.
    void wheelEvent(QWheelEvent *event) override;

private:
    TfrmMulty &m_owner;
};

// The scheme editor ("Редактор мультифактуры"): a modal dialog over SchemeEditor, with the
// tab "Параметры" (header fields and price settings with the markup grid) and the tab "Схема"
// (tool bars, the property panel of the selected segment and the paint box).
class TfrmMulty : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMulty(ModuleContext &context, QWidget *parent = nullptr);
    ~TfrmMulty() override;

    // Opens the editor modally on a stored scheme (or a new one for schemeId <= 0) and
    // returns whether it wrote the scheme (SchemeSaved). Opened for an order line, size is the
    // line's: the wizard proposes it and «Подогнать под размер изделия» fits the scheme to it.
    static bool OpenScheme(ModuleContext &context, qint64 schemeId, QWidget *parent,
                           ProductSize size = {});
    // The size of the product the scheme is drawn for (set before OpenScheme).
    void setProductSize(ProductSize size) { m_productSize = size; }

    // Loads the scheme into the window (before it is shown).
    void OpenScheme(qint64 schemeId);

    SchemeEditor &editor() { return m_editor; }
    SchemeView &view() { return m_view; }
    SchemePaintBox *paintBox() const { return imgMF; }
    bool SchemeSaved() const { return m_editor.SchemeSaved(); }
    QSize sizeHint() const override;

    // Where the picture is exported (the save dialog by default; empty: cancelled) and how the
    // printed scheme is shown (the preview by default). Tests replace them.
    void setPicturePathAsker(std::function<QString()> asker) { m_askPath = std::move(asker); }
    void setReportViewer(ReportViewer viewer) { m_viewer = std::move(viewer); }

    // Handlers of the tool bars, as the buttons call them.
    void btnSaveClick();
    void btnSaveAsClick();
    void btnPrintSHMClick();
    void btnSavePaintClick();
    void btnNewSHMClick();
    void btnGutSegClick();
    void btnDelSegClick();
    void btnAddLamClick();
    void btnDelLamClick();
    // «Подогнать под размер изделия»: the scheme fitted to the product size.
    void btnFitSizeClick();
    // Closing (Esc, the close box, "Закрыть"): asks to save unsaved changes first.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SchemePaintBox;

    void buildParametersTab(QWidget *page);
    void buildSchemeTab(QWidget *page);
    QAction *action(QToolBar *bar, const char *name, const QString &hint, int glyph,
                    bool checkable = false);

    // Header fields from and to the editor.
    void showHeader();
    void takeHeader();
    void SetReadOnly();
    void updateCaption();
    void showPriceSettings();
    void showTableState(); // the markup table's note and the caption

    // Follows up a command of the editor or a mouse tool.
    void applyChange(const SchemeChange &change);
    void applyTool(const ToolResult &result);
    void selectionToView();
    void selectionFromView();
    void EnableProperties(bool on);
    void fillProperties();
    QRect selectionArea() const;
    void redrawAll();
    // Scales from the visible part of the picture and the paint box sized to what the zoom
    // shows, so that a zoomed scheme scrolls.
    void fitPaintBox();
    // Esc while a mirror, line or curve tool waits for the mouse: the tool ends, nothing changes.
    void cancelTool();
    void releaseToolButtons(QAction *except = nullptr);
    void startTool(QAction *button, bool pressed, const std::function<ToolResult()> &start);
    void chooseColor(bool plate);
    void editThreshold(int column);
    void readSettings();
    void writeSettings();
    // The picture as printed and exported: the whole scheme, drawn when the paint box has not
    // drawn it yet.
    const QImage &picture();

    ModuleContext &m_context;
    SchemeEditor m_editor;
    SchemeView m_view;
    SchemeMouseTools m_tools;
    std::function<QString()> m_askPath;
    ReportViewer m_viewer;
    bool m_closing = false;
    bool m_shown = false;
    bool m_loading = false;
    ProductSize m_productSize;

    QTabWidget *PageControl = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolBar *jtImage = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QStatusBar *StatusBarMF = nullptr;
    QLabel *stReadOnly = nullptr; // the status bar's lasting word that the scheme is read-only

    QAction *btnSave = nullptr, *btnSaveAs = nullptr, *btnPrintSHM = nullptr,
            *btnSavePaint = nullptr, *btnClose = nullptr;
    QAction *btnNewSHM = nullptr, *btnGutSeg = nullptr, *btnDelSeg = nullptr, *btnAddLam = nullptr,
            *btnDelLam = nullptr, *btnZoomPlus = nullptr, *btnZoomMinus = nullptr,
            *btnZoomAuto = nullptr, *btnPropXY = nullptr, *btnPanProperty = nullptr,
            *btnRefreshSHM = nullptr, *btnShowABC = nullptr, *btnShowPL = nullptr,
            *btnColor = nullptr, *btnFitSize = nullptr;
    QAction *btnZerkalo = nullptr, *btnSimetria = nullptr, *btnLineTo = nullptr,
            *btnBesje = nullptr, *btnFinish = nullptr, *cbNumSegAction = nullptr;
    QComboBox *cbNumSeg = nullptr;

    // Tab "Параметры".
    QWidget *PanParam = nullptr;
    QLabel *stKod = nullptr;
    QLineEdit *leName = nullptr, *leKoment = nullptr;
    QSpinBox *seDeltaY = nullptr, *seDeltaX = nullptr, *seWidth_VL = nullptr, *seWidth_GL = nullptr,
             *seShovUp = nullptr, *seShovMid = nullptr, *seShovDown = nullptr, *seShovLR = nullptr;
    QDoubleSpinBox *sekPLS = nullptr, *sekEI = nullptr, *seRecalcCena = nullptr;
    QComboBox *cbTRCena = nullptr, *cbNumSRC = nullptr;
    QLabel *stTypeCena = nullptr;
    QToolButton *btnAddTypeCena = nullptr, *btnAddSRC = nullptr, *btnShowHideTabSRC = nullptr;
    QWidget *priceTable = nullptr; // the price type and markup table rows, for scheme 1
    QLineEdit *edtDopUSLCena = nullptr, *leRC = nullptr, *edtEdit = nullptr;
    QTableView *tabGrid = nullptr;

    // Tab "Схема".
    QWidget *PanProp = nullptr;
    QPushButton *btnMasterNewSHM = nullptr;
    QToolButton *btnSelectMatLam = nullptr, *btnSelMatPL = nullptr, *btnDelMatPL = nullptr;
    QGroupBox *gbProperty = nullptr;
    QLabel *stX = nullptr, *stY = nullptr, *stMatLam = nullptr, *stMatPL = nullptr;
    QSpinBox *seSizeLam = nullptr;
    QToolButton *pColorLam = nullptr, *pColorPL = nullptr;
    QCheckBox *cbAllSamenaM = nullptr;
    QScrollArea *scrollMF = nullptr; // scrolls the paint box of a zoomed scheme
    SchemePaintBox *imgMF = nullptr;
};

} // namespace vorlan
