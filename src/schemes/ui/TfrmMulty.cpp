/*
 * Builds and runs the multi-fabric scheme editor window. Its parameters tab holds header and price
 * settings; its scheme tab holds tool bars, a property panel and a SchemePaintBox in a scroll
 * area. SchemeEditor keeps the model, header and selection, while m_view keeps the picture, scale,
 * edit mode and its own copy of the selection. Commands copy the view's selection into the editor,
 * call the editor, and pass the SchemeChange it returns to applyChange, which redraws one lamella,
 * the horizontal lamella or everything. Mouse tools report through applyTool, and header fields
 * flow through takeHeader and showHeader.
 */
#include "schemes/ui/TfrmMulty.h"

#include "context/ModuleContext.h"
#include "platform/SettingsFile.h"
#include "platform/ui/WindowKit.h"
#include "schemes/SchemePainter.h"
#include "schemes/ui/SchemeIcons.h"
#include "schemes/ui/TfrmMasterSHM.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vorlan {

using namespace ui;

namespace {

// This is the index of the «Схема» tab, which is added second. jtImage is enabled only on that
// tab, and Insert and Delete act only there.
constexpr int kSchemePage = 1;
// The tool-bar toggles and the active tab are stored under this section of the host's settings
// file.
const char *const kSettingsSection = "ParamMF";

// The fixed help text beside the price settings.
const char *const kPriceHelp[] = {
    "Расчет цены:",
    "",
    "1. Производится в следующей последовательности:",
    " а) расчет базовой цены и занесение ее в переменную \"w\"",
    " б) учитываются дополнительные условия формирования цены (если есть)",
    " в) применяется коэффициент пересчета цен",
    "",
    "2. В дополнительных условиях можно использовать глобальные переменные:",
    "а - ширина, b - высота, s - площадь, w - цена, а также местные переменные:",
    "x - количество типов тканей вертикальных ламелей используемых в изделии.",
    "",
    "3. Если схема расчета цены выбрана \"ПО ДОКУМЕНТУ\", то при расчете базовой ",
    "цены будет использоваться формула, приведенная в описании базового изделия ",
    "или по указанному типу цены документа, если там будет пустая строка или ноль.",
    "",
    "",
    "---------------",
    "Расчет базовой цены по дополнительной схеме №1",
    "",
    "1. За стартовую базовую цену выбирается цена самого дорогого материала",
    "    вертикальной ламели согласно типу цен",
    "2. Определяется категория двух самых дорогих материалов и на пересечении",
    "    столбцов и строк в таблице наценки к первой цене прибавляется наценка",
};

QSpinBox *intSpin(const char *name, const QString &hint = QString())
{
    auto *s = named(new QSpinBox, name);
    // Every integer field of the header accepts 0 to 1000000, and its hint goes to the tool tip.
    s->setRange(0, 1000000);
    s->setToolTip(hint);
    s->setMinimumWidth(90);
    return s;
}

QDoubleSpinBox *floatSpin(const char *name)
{
    auto *s = named(new QDoubleSpinBox, name);
    s->setRange(0, 1000000);
    s->setDecimals(4);
    s->setMinimumWidth(110);
    return s;
}

QLabel *valueLabel(const char *name)
{
    auto *l = named(new QLabel, name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumHeight(22);
    l->setAutoFillBackground(true);
    return l;
}

// Three palette roles are set because labels, spin boxes and tool buttons each fill their
// background from a different one. Setting all three lets one helper colour any of them.
void setBackground(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    w->setPalette(p);
}

// A band of the paint box around a row (or a column) of pixels, for the drag's guide line.
QRect guideBand(const QSize &size, int at, bool horizontalLamella)
{
    // The band is 5 pixels wide, from at - 2 to at + 2, and spans the whole box. When
    // horizontalLamella is set, at is an x and the band is a column, for example x 98 to 102 for
    // at = 100. Otherwise at is a y and the band is a row.
    return horizontalLamella ? QRect(at - 2, 0, 5, size.height())
                             : QRect(0, at - 2, size.width(), 5);
}

} // namespace

// --- the paint box

SchemePaintBox::SchemePaintBox(TfrmMulty &owner, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("imgMF"));
    // With mouse tracking, moves without a pressed button also reach mouseMoveEvent, so tools can
    // change the cursor and the status text while hovering.
    setMouseTracking(true);
    // Qt does not clear the box before paintEvent, so paintScheme has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void SchemePaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SchemeView &view = m_owner.m_view;
    paintScheme(painter, view, m_owner.m_editor.model());
    // A scrolled picture keeps its rulers in sight: their strips are drawn again along the
    // visible part's top and left edges.
    const QRect visible = visibleRegion().boundingRect();
    const QImage &picture = view.Picture;
    // Once the view is scrolled down, the picture's top ruler strip is copied to the top edge of
    // the visible part, for the same visible columns.
    if (visible.top() > 0)
        painter.drawImage(QPoint(visible.left(), visible.top()), picture,
                          QRect(visible.left(), 0, visible.width(), kRulerPx));
    if (visible.left() > 0)
        painter.drawImage(QPoint(visible.left(), visible.top()), picture,
                          QRect(0, visible.top(), kRulerPx, visible.height()));
    // Where both strips are copied, they overlap in the visible top-left square, which is painted
    // over with the window colour.
    if (visible.top() > 0 || visible.left() > 0)
        painter.fillRect(QRect(visible.topLeft(), QSize(kRulerPx, kRulerPx)),
                         storedColor(kClWindow));
}

void SchemePaintBox::resizeEvent(QResizeEvent *event)
{
    // Only the new size is recorded and a full relayout is requested here; the picture is rebuilt
    // at the next paint.
    m_owner.m_view.PaintSize = size();
    m_owner.m_view.Relayout = true;
    QWidget::resizeEvent(event);
}

void SchemePaintBox::mousePressEvent(QMouseEvent *event)
{
    m_owner.applyTool(m_owner.m_tools.mouseDown(event->position().toPoint(), event->button()));
}

void SchemePaintBox::mouseMoveEvent(QMouseEvent *event)
{
    SchemeView &view = m_owner.m_view;
    // The edit mode and the guide's place are read before the tool handles the move, because the
    // move may change both. The old guide band must be known so that it can be repainted away.
    const bool dragging = view.EditMode == ModeDragging;
    const int guideBefore = view.DragGuide;
    ToolResult r = m_owner.m_tools.mouseMove(event->position().toPoint());
    // Extra bands are added only while dragging and only when the tool already reported something
    // to repaint.
    if (dragging && !r.dirty.isEmpty()) {
        // The guide line crosses the whole picture: its old and new places are redrawn too.
        r.dirty |= guideBand(size(), guideBefore, view.SelIsGL);
        r.dirty |= guideBand(size(), view.DragGuide, view.SelIsGL);
    }
    m_owner.applyTool(r);
}

void SchemePaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_owner.applyTool(m_owner.m_tools.mouseUp(event->position().toPoint(), event->button()));
}

void SchemePaintBox::wheelEvent(QWheelEvent *event)
{
    // Only a vertical wheel turn with Ctrl held zooms. Any other wheel event is ignored so that it
    // reaches the scroll area.
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    SchemeView &view = m_owner.m_view;
    if (event->angleDelta().y() > 0)
        zoomIn(view);
    else
        zoomOut(view);
    // After the zoom the box is resized to the new scale before the repaint.
    m_owner.fitPaintBox();
    update();
    event->accept();
}

// --- the window

TfrmMulty::TfrmMulty(ModuleContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_editor(*context.services, *context.prompter)
    , m_tools(m_editor.model(), m_view, *context.prompter)
{
    setObjectName(QStringLiteral("frmMulty"));
    // A QDialog has no maximize button of its own, so the flags add one, together with the system
    // menu.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(2);

    auto *bars = new QHBoxLayout;
    ToolBar1 = named(new QToolBar, "ToolBar1");
    jtImage = named(new QToolBar, "jtImage");
    for (QToolBar *bar : {ToolBar1, jtImage})
        bar->setIconSize(QSize(24, 24));
    bars->addWidget(ToolBar1);
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    bars->addWidget(separator);
    bars->addWidget(jtImage, 1);
    layout->addLayout(bars);

    btnSave = action(ToolBar1, "btnSave", QStringLiteral("Сохранить"), int(SchemeGlyph::Save));
    btnSaveAs = action(ToolBar1, "btnSaveAs", QStringLiteral("Сохранить как новую схему..."),
                       int(SchemeGlyph::SaveAs));
    btnPrintSHM
        = action(ToolBar1, "btnPrintSHM", QStringLiteral("Печать схемы"), int(SchemeGlyph::Print));
    btnSavePaint = action(ToolBar1, "btnSavePaint", QStringLiteral("Сохранить схему в файл ..."),
                          int(SchemeGlyph::SavePicture));
    ToolBar1->addSeparator();
    btnClose = action(ToolBar1, "btnClose", QStringLiteral("Закрыть"), int(SchemeGlyph::Close));

    btnNewSHM
        = action(jtImage, "btnNewSHM", QStringLiteral("Создать новую схему в режиме конструктора"),
                 int(SchemeGlyph::NewScheme));
    jtImage->addSeparator();
    btnGutSeg = action(jtImage, "btnGutSeg", QStringLiteral("Делить сегмент"),
                       int(SchemeGlyph::SplitSegment));
    btnDelSeg = action(jtImage, "btnDelSeg", QStringLiteral("Удалить сегмент"),
                       int(SchemeGlyph::DelSegment));
    btnAddLam = action(jtImage, "btnAddLam", QStringLiteral("Добавить вертикальную ламель (Ins)"),
                       int(SchemeGlyph::AddLamella));
    btnDelLam = action(jtImage, "btnDelLam", QStringLiteral("Удалить вертикальную ламель (Del)"),
                       int(SchemeGlyph::DelLamella));
    btnFitSize = action(jtImage, "btnFitSize", QStringLiteral("Подогнать под размер изделия"),
                        int(SchemeGlyph::FitSize));
    jtImage->addSeparator();
    btnZoomPlus
        = action(jtImage, "btnZoomPlus", QStringLiteral("Увеличить"), int(SchemeGlyph::ZoomIn));
    btnZoomMinus
        = action(jtImage, "btnZoomMinus", QStringLiteral("Уменьшить"), int(SchemeGlyph::ZoomOut));
    btnZoomAuto
        = action(jtImage, "btnZoomAuto", QStringLiteral("Показать все"), int(SchemeGlyph::ZoomAll));
    btnPropXY = action(jtImage, "btnPropXY", QStringLiteral("Пропорции по осям"),
                       int(SchemeGlyph::Proportions), true);
    jtImage->addSeparator();
    btnPanProperty
        = action(jtImage, "btnPanProperty", QStringLiteral("Показать/Скрыть панель свойств"),
                 int(SchemeGlyph::Panel), true);
    btnRefreshSHM = action(jtImage, "btnRefreshSHM", QStringLiteral("Обновить схему"),
                           int(SchemeGlyph::Refresh));
    btnShowABC = action(jtImage, "btnShowABC", QStringLiteral("Показать значения на схеме"),
                        int(SchemeGlyph::Values), true);
    btnShowPL = action(jtImage, "btnShowPL", QStringLiteral("Показать/Скрыть пластинки"),
                       int(SchemeGlyph::Plates), true);
    btnColor = action(jtImage, "btnColor", QStringLiteral("Цвет"), int(SchemeGlyph::Colour), true);
    // These three toggles start checked. readSettings, run at the first show, may change them
    // later.
    btnPanProperty->setChecked(true);
    btnShowPL->setChecked(true);
    btnColor->setChecked(true);

    PageControl = named(new QTabWidget, "PageControl");
    auto *params = named(new QWidget, "tsParam");
    auto *scheme = named(new QWidget, "tsScheme");
    PageControl->addTab(params, QStringLiteral("Параметры"));
    PageControl->addTab(scheme, QStringLiteral("Схема"));
    layout->addWidget(PageControl, 1);
    buildParametersTab(params);
    buildSchemeTab(scheme);

    StatusBarMF = named(new QStatusBar, "StatusBarMF");
    StatusBarMF->setSizeGripEnabled(false);
    stReadOnly = named(new QLabel, "stReadOnly");
    stReadOnly->hide();
    StatusBarMF->addPermanentWidget(stReadOnly);
    layout->addWidget(StatusBarMF);

    // run turns a member function pointer into a slot that calls that member inside guarded with
    // the window's prompter.
    auto run = [this](auto handler) {
        return [this, handler] {
            guarded(*m_context.prompter, [this, handler] { (this->*handler)(); });
        };
    };
    connect(btnSave, &QAction::triggered, this, run(&TfrmMulty::btnSaveClick));
    connect(btnSaveAs, &QAction::triggered, this, run(&TfrmMulty::btnSaveAsClick));
    connect(btnPrintSHM, &QAction::triggered, this, run(&TfrmMulty::btnPrintSHMClick));
    connect(btnSavePaint, &QAction::triggered, this, run(&TfrmMulty::btnSavePaintClick));
    // Close goes through reject, so the close query in reject applies to it as it does to Escape
    // and the window's close button.
    connect(btnClose, &QAction::triggered, this, [this] { reject(); });
    connect(btnNewSHM, &QAction::triggered, this, run(&TfrmMulty::btnNewSHMClick));
    connect(btnGutSeg, &QAction::triggered, this, run(&TfrmMulty::btnGutSegClick));
    connect(btnDelSeg, &QAction::triggered, this, run(&TfrmMulty::btnDelSegClick));
    connect(btnAddLam, &QAction::triggered, this, run(&TfrmMulty::btnAddLamClick));
    connect(btnDelLam, &QAction::triggered, this, run(&TfrmMulty::btnDelLamClick));
    connect(btnFitSize, &QAction::triggered, this, run(&TfrmMulty::btnFitSizeClick));

    // relayout asks for a full redraw, refits the box to the current scale and repaints it. The
    // view and zoom toggles below all end with it.
    auto relayout = [this] {
        m_view.Relayout = true;
        fitPaintBox();
        imgMF->update();
    };
    connect(btnZoomPlus, &QAction::triggered, this, [this, relayout] {
        zoomIn(m_view);
        relayout();
    });
    connect(btnZoomMinus, &QAction::triggered, this, [this, relayout] {
        zoomOut(m_view);
        relayout();
    });
    connect(btnZoomAuto, &QAction::triggered, this, [this, relayout] {
        zoomAll(m_view, m_editor.model());
        relayout();
    });
    connect(btnPropXY, &QAction::toggled, this, [this, relayout](bool on) {
        m_view.PropXY = on;
        relayout();
    });
    connect(btnPanProperty, &QAction::toggled, this, [this, relayout](bool on) {
        PanProp->setVisible(on);
        relayout();
    });
    connect(btnRefreshSHM, &QAction::triggered, this, relayout);
    connect(btnShowABC, &QAction::toggled, this, [this, relayout](bool on) {
        m_view.ShowABC = on;
        relayout();
    });
    connect(btnShowPL, &QAction::toggled, this, [this, relayout](bool on) {
        m_view.ShowPL = on;
        relayout();
    });
    connect(btnColor, &QAction::toggled, this, [this, relayout](bool on) {
        m_view.ColorMode = on;
        relayout();
    });

    // The connections below use buttons that buildSchemeTab creates, so they must stay after the
    // buildSchemeTab call above.
    connect(btnZerkalo, &QAction::triggered, this, [this](bool on) {
        startTool(btnZerkalo, on, [this] { return m_tools.startMirror(false); });
    });
    connect(btnSimetria, &QAction::triggered, this, [this](bool on) {
        startTool(btnSimetria, on, [this] { return m_tools.startMirror(true); });
    });
    connect(btnLineTo, &QAction::triggered, this,
            [this](bool on) { startTool(btnLineTo, on, [this] { return m_tools.startLine(); }); });
    connect(btnBesje, &QAction::triggered, this,
            [this](bool on) { startTool(btnBesje, on, [this] { return m_tools.startCurve(); }); });
    connect(btnFinish, &QAction::triggered, this,
            [this] { guarded(*m_context.prompter, [this] { applyTool(m_tools.finishCurve()); }); });
    // currentIndex is -1 when the box has no current item, and max turns that into boundary 0.
    connect(cbNumSeg, &QComboBox::currentIndexChanged, this,
            [this](int k) { m_tools.setBoundaryIndex(std::max(k, 0)); });

    // While the parameters tab is showing, the box may have missed resizes, so entering the scheme
    // tab redraws everything.
    connect(PageControl, &QTabWidget::currentChanged, this, [this, relayout](int page) {
        jtImage->setEnabled(page == kSchemePage);
        if (page == kSchemePage)
            relayout();
    });
    // The window opens on tab 0, where jtImage is off. A later switch to the scheme tab, for
    // example by readSettings, turns it back on through currentChanged.
    jtImage->setEnabled(false);
    // Enter in a box of the editor starts nothing: no button is the dialog's default.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // m_viewer is later handed to the editor's print command in btnPrintSHMClick.
    m_viewer = previewViewer(this, m_context.gHostDir);
    placeDialog(this, SchemeEditor::kCaption);
    // The kit sizes a dialog to at most two thirds of the screen; the editor takes its own
    // room, centred over its owner and kept on the screen.
    resize(sizeHint());
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect screenArea = screen()->availableGeometry();
    QRect r = frameGeometry();
    r.moveCenter(owner ? owner->frameGeometry().center() : screenArea.center());
    // std::clamp needs a lower bound no greater than the upper one, and max ensures this when the
    // window is wider than the screen; the window then sticks to the left edge. With a screen from
    // x 0 to 1919 and a width of 1200, left is clamped to the range 0 to 718.
    r.moveLeft(std::clamp(r.left(), screenArea.left(),
                          std::max(screenArea.left(), screenArea.right() - r.width())));
    r.moveTop(std::clamp(r.top(), screenArea.top(),
                         std::max(screenArea.top(), screenArea.bottom() - r.height())));
    move(r.topLeft());
}

TfrmMulty::~TfrmMulty() = default;

QSize TfrmMulty::sizeHint() const
{
    // Roomy enough for the picture and the price settings side by side, inside the screen.
    QSize hint = QDialog::sizeHint().expandedTo(QSize(1200, 760));
    if (const QScreen *s = screen())
        hint = hint.boundedTo(s->availableGeometry().size() - QSize(40, 60));
    return hint;
}

QAction *TfrmMulty::action(QToolBar *bar, const char *name, const QString &hint, int glyph,
                           bool checkable)
{
    // The glyph arrives as an int and is cast back to SchemeGlyph to choose the icon. The hint
    // serves as both text and tool tip.
    auto *a = new QAction(schemeIcon(SchemeGlyph(glyph)), hint, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setCheckable(checkable);
    bar->addAction(a);
    // The tool button that the bar creates for the action gets the same object name, so it can be
    // found by name like the action.
    if (QWidget *w = bar->widgetForAction(a))
        w->setObjectName(QString::fromLatin1(name));
    return a;
}

void TfrmMulty::buildParametersTab(QWidget *page)
{
    auto *outer = new QHBoxLayout(page);
    PanParam = named(new QWidget, "PanParam");
    auto *left = new QVBoxLayout(PanParam);
    left->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PanParam, 3);

    auto *head = new QFormLayout;
    stKod = valueLabel("stKod");
    stKod->setMinimumWidth(120);
    head->addRow(QStringLiteral("Код:"), stKod);
    leName = named(new QLineEdit, "leName");
    leName->setMaxLength(50);
    head->addRow(QStringLiteral("Наименование мультифактуры:"), leName);
    leKoment = named(new QLineEdit, "leKoment");
    leKoment->setMaxLength(50);
    head->addRow(QStringLiteral("Комментарий:"), leKoment);
    left->addLayout(head);

    auto *editorBox = new QGroupBox(QStringLiteral("Параметры редактора схемы"));
    auto *eg = new QGridLayout(editorBox);
    seDeltaX = intSpin("seDeltaX", QStringLiteral("по горизонтали"));
    seDeltaY = intSpin("seDeltaY", QStringLiteral("по вертикали"));
    seWidth_VL = intSpin("seWidth_VL", QStringLiteral("вертикальной"));
    seWidth_GL = intSpin("seWidth_GL", QStringLiteral("горизонтальной"));
    seShovUp = intSpin("seShovUp");
    seShovMid = intSpin("seShovMid");
    seShovDown = intSpin("seShovDown");
    seShovLR = intSpin("seShovLR");
    sekPLS = floatSpin("sekPLS");
    sekEI = floatSpin("sekEI");
    // Millimetres to square metres of a lamella take six places (0.000089 for 89 mm).
    sekEI->setDecimals(6);
    int row = 0;
    eg->addWidget(new QLabel(QStringLiteral("1. Шаг сетки X-Y, мм:")), row, 0);
    eg->addWidget(seDeltaX, row, 1);
    eg->addWidget(seDeltaY, row++, 2);
    eg->addWidget(new QLabel(QStringLiteral("2. Ширина ламели, мм:")), row, 0);
    eg->addWidget(seWidth_VL, row, 1);
    eg->addWidget(seWidth_GL, row++, 2);
    // Below the two paired rows, each of these fields takes column 1 alone.
    const std::pair<const char *, QWidget *> single[] = {
        {"3. Верхний шов, мм:", seShovUp},      {"4. Средний шов, мм:", seShovMid},
        {"5. Нижний шов, мм:", seShovDown},     {"6. Лев./Прав. шов, мм:", seShovLR},
        {"7. Коэф-т разм. пластинок:", sekPLS}, {"8. Коэф-т основной ед. изм.:", sekEI},
    };
    for (const auto &[caption, w] : single) {
        eg->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
        eg->addWidget(w, row++, 1);
    }
    // The empty stretching column 3 takes the spare width, so the spin boxes keep their minimum
    // widths.
    eg->setColumnStretch(3, 1);
    left->addWidget(editorBox);

    auto *priceBox = new QGroupBox(QStringLiteral("Расчет цены изделия"));
    auto *pg = new QGridLayout(priceBox);
    cbTRCena = named(new QComboBox, "cbTRCena");
    cbTRCena->addItems({QStringLiteral("По документу"), QStringLiteral("Доп. схема №1")});
    pg->addWidget(new QLabel(QStringLiteral("1. Схема расчета:")), 0, 0);
    pg->addWidget(cbTRCena, 0, 1);

    // This part is shown only under price scheme 1, as showPriceSettings decides.
    priceTable = new QWidget;
    auto *tg = new QGridLayout(priceTable);
    tg->setContentsMargins(0, 0, 0, 0);
    stTypeCena = valueLabel("stTypeCena");
    btnAddTypeCena = named(new QToolButton, "btnAddTypeCena");
    btnAddTypeCena->setIcon(schemeIcon(SchemeGlyph::Pick));
    tg->addWidget(new QLabel(QStringLiteral("Тип цены:")), 0, 0);
    tg->addWidget(stTypeCena, 0, 1);
    tg->addWidget(btnAddTypeCena, 0, 2);
    cbNumSRC = named(new QComboBox, "cbNumSRC");
    btnAddSRC = named(new QToolButton, "btnAddSRC");
    btnAddSRC->setText(QStringLiteral("+"));
    btnShowHideTabSRC = named(new QToolButton, "btnShowHideTabSRC");
    btnShowHideTabSRC->setText(QStringLiteral("Таблица"));
    btnShowHideTabSRC->setToolTip(QStringLiteral("Показать/скрыть/Сохранить таблицу"));
    auto *tableRow = new QHBoxLayout;
    tableRow->addWidget(cbNumSRC, 1);
    tableRow->addWidget(btnAddSRC);
    tableRow->addWidget(btnShowHideTabSRC);
    tg->addWidget(new QLabel(QStringLiteral("Таблица категорий:")), 1, 0);
    tg->addLayout(tableRow, 1, 1, 1, 2);
    // What the core says of the markup table: missing, or typed and not saved yet.
    auto *stTableState = named(new QLabel, "stTableState");
    stTableState->setWordWrap(true);
    stTableState->setStyleSheet(QStringLiteral("color: #C00000;"));
    stTableState->hide();
    tg->addWidget(stTableState, 2, 0, 1, 3);
    pg->addWidget(priceTable, 1, 0, 1, 3);

    edtDopUSLCena = named(new QLineEdit, "edtDopUSLCena");
    edtDopUSLCena->setMaxLength(250);
    pg->addWidget(new QLabel(QStringLiteral("2. Доп. условия формирования цены:")), 2, 0);
    pg->addWidget(edtDopUSLCena, 2, 1, 1, 2);
    seRecalcCena = floatSpin("seRecalcCena");
    leRC = named(new QLineEdit, "leRC");
    leRC->setToolTip(QStringLiteral("Количество знаков при округлении"));
    leRC->setMaximumWidth(50);
    auto *rc = new QHBoxLayout;
    rc->addWidget(seRecalcCena);
    rc->addWidget(new QLabel(QStringLiteral(" T")));
    rc->addWidget(leRC);
    rc->addStretch();
    pg->addWidget(new QLabel(QStringLiteral("3. Коэф-т пересчета::")), 3, 0);
    pg->addLayout(rc, 3, 1, 1, 2);
    pg->setColumnStretch(1, 1);
    left->addWidget(priceBox);
    left->addStretch();

    auto *right = new QVBoxLayout;
    // The table shows the editor's markup model and edits it in place. It stays hidden until
    // showPriceSettings finds it shown under scheme 1.
    tabGrid = named(new QTableView, "tabGrid");
    tabGrid->setModel(&m_editor.tabGrid());
    tabGrid->horizontalHeader()->setDefaultSectionSize(60);
    tabGrid->horizontalHeader()->setSectionsClickable(true);
    tabGrid->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #C0DCC0; }"));
    tabGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    tabGrid->setMinimumHeight(160);
    tabGrid->hide();
    // As a child of the table, the editor box is placed in the table's own coordinates, which
    // editThreshold uses to lay it over a header section.
    edtEdit = named(new QLineEdit(tabGrid), "edtEdit");
    edtEdit->hide();
    right->addWidget(tabGrid, 1);
    auto *Memo1 = named(new QPlainTextEdit, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QStringList help;
    for (const char *line : kPriceHelp)
        help << QString::fromUtf8(line);
    Memo1->setPlainText(help.join(QLatin1Char('\n')));
    right->addWidget(Memo1, 2);
    outer->addLayout(right, 2);
    outer->setStretch(0, 1);
    outer->setStretch(1, 1);

    // Every field goes to the editor as it is left or changed.
    for (QLineEdit *e : {leName, leKoment, edtDopUSLCena, leRC})
        connect(e, &QLineEdit::editingFinished, this, [this] { takeHeader(); });
    for (QSpinBox *s :
         {seDeltaX, seDeltaY, seWidth_VL, seWidth_GL, seShovUp, seShovMid, seShovDown, seShovLR})
        connect(s, &QSpinBox::valueChanged, this, [this] { takeHeader(); });
    for (QDoubleSpinBox *s : {sekPLS, sekEI, seRecalcCena})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { takeHeader(); });

    Prompter &prompter = *m_context.prompter;
    // activated fires only on a choice the user makes, so the setCurrentIndex calls in
    // showPriceSettings do not call the editor back.
    connect(cbTRCena, &QComboBox::activated, this, [this, &prompter](int mode) {
        guarded(prompter, [&] { m_editor.cbTRCenaChange(mode); });
        // The settings are shown again even when the editor's call failed, so the widgets always
        // reflect what the editor holds.
        showPriceSettings();
    });
    connect(btnAddTypeCena, &QToolButton::clicked, this, [this, &prompter] {
        guarded(prompter, [&] { m_editor.btnAddTypeCenaClick(); });
        showPriceSettings();
    });
    connect(cbNumSRC, &QComboBox::activated, this, [this, &prompter](int index) {
        guarded(prompter, [&] { m_editor.cbNumSRCChange(index); });
        showPriceSettings();
    });
    connect(btnAddSRC, &QToolButton::clicked, this, [this, &prompter] {
        guarded(prompter, [&] { m_editor.btnAddSRCClick(); });
        showPriceSettings();
    });
    connect(btnShowHideTabSRC, &QToolButton::clicked, this, [this, &prompter] {
        guarded(prompter, [&] { m_editor.btnShowHideTabSRCClick(); });
        showPriceSettings();
    });
    // Clicking a column header opens the line editor over that header to type the column's
    // threshold.
    connect(tabGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { editThreshold(column); });
    // A typed markup or threshold is an unsaved change: the caption and the table's note say so.
    connect(&m_editor.tabGrid(), &QAbstractItemModel::dataChanged, this,
            [this] { showTableState(); });
    connect(&m_editor.tabGrid(), &QAbstractItemModel::headerDataChanged, this,
            [this] { showTableState(); });
    connect(edtEdit, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the box loses focus, and hiding it can cause that. The
        // visibility check turns this second emission into nothing, and the column is read before
        // hide.
        if (!edtEdit->isVisible())
            return;
        const int column = edtEdit->property("column").toInt();
        edtEdit->hide();
        m_editor.tabGrid().setThreshold(column, edtEdit->text());
        tabGrid->setFocus();
    });
}

void TfrmMulty::buildSchemeTab(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    ToolBar2 = named(new QToolBar, "ToolBar2");
    ToolBar2->setIconSize(QSize(24, 24));
    // Text beside the icon lets the four tool toggles show their captions on this bar.
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnZerkalo
        = action(ToolBar2, "btnZerkalo", QStringLiteral("Зеркало"), int(SchemeGlyph::Mirror), true);
    btnSimetria
        = action(ToolBar2, "btnSimetria", QStringLiteral("Сдвиг"), int(SchemeGlyph::Shift), true);
    btnLineTo = action(ToolBar2, "btnLineTo", QStringLiteral("Граница сегмента по линии"),
                       int(SchemeGlyph::Line), true);
    btnBesje = action(ToolBar2, "btnBesje", QStringLiteral("Граница сегмента по кривой"),
                      int(SchemeGlyph::Curve), true);
    cbNumSeg = named(new QComboBox, "cbNumSeg");
    cbNumSeg->setToolTip(QStringLiteral("Нижняя граница сегмента"));
    // Item k stands for boundary index k, which is shown to the user as k + 1.
    for (int i = 1; i <= 10; ++i)
        cbNumSeg->addItem(QString::number(i));
    cbNumSegAction = ToolBar2->addWidget(cbNumSeg);
    // A widget placed on a tool bar is shown and hidden through the action that addWidget returns.
    cbNumSegAction->setVisible(false);
    btnFinish = action(ToolBar2, "btnFinish", QStringLiteral("Завершить операцию"),
                       int(SchemeGlyph::Finish));
    btnFinish->setText(QStringLiteral("ГОТОВО"));
    btnFinish->setVisible(false);
    layout->addWidget(ToolBar2);

    auto *body = new QHBoxLayout;
    body->setSpacing(4);
    PanProp = named(new QWidget, "PanProp");
    PanProp->setFixedWidth(250);
    auto *panel = new QVBoxLayout(PanProp);
    panel->setContentsMargins(0, 0, 0, 0);
    btnMasterNewSHM = named(new QPushButton(QStringLiteral("НОВАЯ СХЕМА")), "btnMasterNewSHM");
    btnMasterNewSHM->setIcon(schemeIcon(SchemeGlyph::NewScheme));
    btnMasterNewSHM->setIconSize(QSize(24, 24));
    btnMasterNewSHM->setMinimumHeight(34);
    panel->addWidget(btnMasterNewSHM);

    gbProperty = named(new QGroupBox(QStringLiteral("Свойства объекта")), "gbProperty");
    auto *form = new QGridLayout(gbProperty);
    stX = valueLabel("stX");
    stY = valueLabel("stY");
    seSizeLam = named(new QSpinBox, "seSizeLam");
    // The size is only shown here, so the box is read-only, has no arrows and has a range wide
    // enough for any length.
    seSizeLam->setRange(0, 100000000);
    seSizeLam->setReadOnly(true);
    seSizeLam->setButtonSymbols(QAbstractSpinBox::NoButtons);
    stMatLam = valueLabel("stMatLam");
    stMatPL = valueLabel("stMatPL");
    for (QLabel *l : {stMatLam, stMatPL}) {
        l->setWordWrap(true);
        l->setMinimumHeight(36);
    }
    auto colourPanel = [](const char *name) {
        auto *b = named(new QToolButton, name);
        b->setToolTip(QStringLiteral("Цвет материала"));
        b->setAutoFillBackground(true);
        b->setFixedSize(40, 22);
        return b;
    };
    pColorLam = colourPanel("pColorLam");
    pColorPL = colourPanel("pColorPL");
    btnSelectMatLam = named(new QToolButton, "btnSelectMatLam");
    btnSelMatPL = named(new QToolButton, "btnSelMatPL");
    for (QToolButton *b : {btnSelectMatLam, btnSelMatPL})
        b->setIcon(schemeIcon(SchemeGlyph::Pick));
    btnDelMatPL = named(new QToolButton, "btnDelMatPL");
    btnDelMatPL->setText(QStringLiteral("X"));
    cbAllSamenaM = named(new QCheckBox(QStringLiteral("По всему изделию")), "cbAllSamenaM");
    cbAllSamenaM->setToolTip(QStringLiteral("Заменить материал по всем ламелям"));

    int row = 0;
    form->addWidget(new QLabel(QStringLiteral("Адрес ячейки X")), row, 0);
    form->addWidget(stX, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Адрес ячейки Y")), row, 0);
    form->addWidget(stY, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Размер, мм:")), row, 0);
    form->addWidget(seSizeLam, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Ткань:")), row++, 0, 1, 4);
    form->addWidget(stMatLam, row++, 0, 1, 4);
    form->addWidget(pColorLam, row, 0, Qt::AlignLeft);
    form->addWidget(btnSelectMatLam, row++, 3);
    form->addWidget(new QLabel(QStringLiteral("Пластина:")), row++, 0, 1, 4);
    form->addWidget(stMatPL, row++, 0, 1, 4);
    form->addWidget(pColorPL, row, 0, Qt::AlignLeft);
    form->addWidget(btnSelMatPL, row, 2);
    form->addWidget(btnDelMatPL, row++, 3);
    form->addWidget(cbAllSamenaM, row++, 0, 1, 4);
    form->setColumnStretch(1, 1);
    panel->addWidget(gbProperty);
    panel->addStretch();
    body->addWidget(PanProp);

    imgMF = new SchemePaintBox(*this);
    scrollMF = named(new QScrollArea, "scrollMF");
    scrollMF->setFrameShape(QFrame::StyledPanel);
    // Since the scroll area does not resize the box, the box keeps the size fitPaintBox gives it,
    // and the scroll bars appear when that size is larger than the view.
    scrollMF->setWidgetResizable(false);
    scrollMF->setBackgroundRole(QPalette::Base);
    scrollMF->setWidget(imgMF);
    // The filter catches the scroll area's resizes, which eventFilter turns into fitPaintBox.
    scrollMF->installEventFilter(this);
    // The rulers stay at the visible edges: a scroll repaints the whole visible part.
    for (QScrollBar *bar : {scrollMF->horizontalScrollBar(), scrollMF->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, imgMF, [this] { imgMF->update(); });
    body->addWidget(scrollMF, 1);
    layout->addLayout(body, 1);

    Prompter &prompter = *m_context.prompter;
    connect(btnMasterNewSHM, &QPushButton::clicked, this,
            [this, &prompter] { guarded(prompter, [this] { btnNewSHMClick(); }); });
    // The selection is handed to the editor before the material call, because the editor acts on
    // its own selection. A change applied to the whole product unticks the box, so the next choice
    // applies to one segment again.
    auto material = [this, &prompter](bool plate) {
        guarded(prompter, [&] {
            selectionFromView();
            const auto scope = cbAllSamenaM->isChecked() ? SchemeEditor::MaterialScope::Product
                                                         : SchemeEditor::MaterialScope::Segment;
            const SchemeChange change
                = plate ? m_editor.btnSelMatPLClick(scope) : m_editor.btnSelectMatLamClick(scope);
            if (change.any() && scope == SchemeEditor::MaterialScope::Product)
                cbAllSamenaM->setChecked(false);
            applyChange(change);
        });
    };
    connect(btnSelectMatLam, &QToolButton::clicked, this, [material] { material(false); });
    connect(btnSelMatPL, &QToolButton::clicked, this, [material] { material(true); });
    connect(btnDelMatPL, &QToolButton::clicked, this, [this, &prompter] {
        guarded(prompter, [this] {
            selectionFromView();
            applyChange(m_editor.btnDelMatPLClick());
        });
    });
    connect(pColorLam, &QToolButton::clicked, this, [this] { chooseColor(false); });
    connect(pColorPL, &QToolButton::clicked, this, [this] { chooseColor(true); });
}

// --- opening and the header

bool TfrmMulty::OpenScheme(ModuleContext &context, qint64 schemeId, QWidget *parent,
                           ProductSize size)
{
    // The window lives only for the modal exec. What the caller gets back is whether the scheme
    // was saved while the window was open.
    TfrmMulty window(context, parent);
    window.setProductSize(size);
    window.OpenScheme(schemeId);
    window.exec();
    return window.SchemeSaved();
}

void TfrmMulty::OpenScheme(qint64 schemeId)
{
    // After the editor opens the scheme, the view is reset in this order: no selection, idle mode,
    // plates shown, zoom to the whole scheme, then header, read-only state, caption and box size.
    // The status line notes a mismatch with the order line's size.
    guarded(*m_context.prompter, [&] { m_editor.OpenScheme(schemeId); });
    m_view.clearSelection();
    m_view.EditMode = ModeIdle;
    m_view.ShowPL = true;
    btnShowPL->setChecked(true);
    zoomAll(m_view, m_editor.model());
    m_view.Relayout = true;
    showHeader();
    SetReadOnly();
    EnableProperties(false);
    updateCaption();
    fitPaintBox();
    StatusBarMF->showMessage(sizeMismatchText(m_editor.model(), m_productSize));
    imgMF->update();
}

void TfrmMulty::showHeader()
{
    // Each setValue below emits valueChanged, which reaches takeHeader. m_loading makes takeHeader
    // return, so a half-filled set of fields is never written back.
    m_loading = true;
    const SchemeHeader &h = m_editor.header();
    stKod->setText(h.kod > 0 ? QString::number(h.kod) : QString());
    leName->setText(h.name);
    leKoment->setText(h.koment);
    seDeltaY->setValue(h.delta_VL);
    seWidth_VL->setValue(h.width_VL);
    seDeltaX->setValue(h.delta_GL);
    seWidth_GL->setValue(h.width_GL);
    seShovUp->setValue(h.SizeShowV);
    seShovMid->setValue(h.SizeShowM);
    seShovDown->setValue(h.SizeShowN);
    seShovLR->setValue(h.SizeLR_G);
    sekPLS->setValue(h.koef_PL);
    sekEI->setValue(h.koef_EI);
    seRecalcCena->setValue(h.koef_Cena);
    edtDopUSLCena->setText(h.DopUSLCena);
    leRC->setText(QString::number(h.roundCena));
    m_loading = false;
    showPriceSettings();
}

void TfrmMulty::takeHeader()
{
    // While fields are being filled, and on a read-only scheme, the fields are not read back into
    // the header.
    if (m_loading || m_editor.ReadOnlyMF())
        return;
    SchemeHeader h = m_editor.header();
    const SchemeHeader before = h;
    h.name = leName->text();
    h.koment = leKoment->text();
    h.delta_VL = seDeltaY->value();
    h.width_VL = seWidth_VL->value();
    h.delta_GL = seDeltaX->value();
    h.width_GL = seWidth_GL->value();
    h.SizeShowV = seShovUp->value();
    h.SizeShowM = seShovMid->value();
    h.SizeShowN = seShovDown->value();
    h.SizeLR_G = seShovLR->value();
    h.koef_PL = sekPLS->value();
    h.koef_EI = sekEI->value();
    h.koef_Cena = seRecalcCena->value();
    h.DopUSLCena = edtDopUSLCena->text();
    // Text that is not a number reads as 0 here.
    h.roundCena = leRC->text().trimmed().toInt();
    // An unchanged header is not passed to the editor, so leaving a field without editing it does
    // nothing more.
    if (h == before)
        return;
    m_editor.setHeader(h);
    // Only the grid steps and the lamella widths change the picture, so only these force a full
    // redraw.
    if (h.delta_VL != before.delta_VL || h.width_VL != before.width_VL
        || h.delta_GL != before.delta_GL || h.width_GL != before.width_GL) {
        m_view.Relayout = true;
        imgMF->update();
    }
    updateCaption();
}

void TfrmMulty::showPriceSettings()
{
    const SchemeHeader &h = m_editor.header();
    // mode_rs 1 selects the second item, «Доп. схема №1». Any other value selects «По документу».
    cbTRCena->setCurrentIndex(h.mode_rs == 1 ? 1 : 0);
    priceTable->setVisible(h.mode_rs == 1);
    stTypeCena->setText(h.NameTC);
    stTypeCena->setProperty("tag", h.id_TypeCena);
    cbNumSRC->clear();
    for (const qint64 code : m_editor.tableCodes())
        cbNumSRC->addItem(QString::number(code));
    // A tableIndex of -1 leaves the combo box with no current item.
    cbNumSRC->setCurrentIndex(m_editor.tableIndex());
    const bool shown = m_editor.tableShown();
    tabGrid->setVisible(shown && h.mode_rs == 1);
    const bool enabled = m_editor.tableControlsEnabled();
    for (QWidget *w :
         std::initializer_list<QWidget *>{cbNumSRC, btnAddSRC, cbTRCena, btnAddTypeCena})
        w->setEnabled(enabled);
    // The show and hide button stays usable while the table is shown or a table is chosen.
    btnShowHideTabSRC->setEnabled(shown || m_editor.tableIndex() >= 0);
    showTableState();
}

void TfrmMulty::showTableState()
{
    if (auto *state = findChild<QLabel *>(QStringLiteral("stTableState"))) {
        const QString problem = m_editor.markupTableProblem();
        state->setText(problem);
        state->setVisible(!problem.isEmpty());
    }
    updateCaption();
}

void TfrmMulty::SetReadOnly()
{
    const bool readOnly = m_editor.ReadOnlyMF();
    btnSave->setEnabled(!readOnly);
    PanParam->setEnabled(!readOnly);
    btnSaveAs->setEnabled(m_editor.canSaveAs());
    // A read-only scheme is looked at, not drawn: every tool that changes it is off, and a
    // selection offers no edge to drag.
    m_view.ReadOnly = readOnly;
    for (QAction *a : {btnNewSHM, btnGutSeg, btnDelSeg, btnAddLam, btnDelLam, btnZerkalo,
                       btnSimetria, btnLineTo, btnBesje, btnFitSize}) {
        // The tool tips of all ten actions are rewritten, but only six are enabled or disabled
        // here. The segment and lamella deletions follow the selection in EnableProperties, and
        // FitSize also needs a product size.
        a->setToolTip(readOnly ? a->text() + QStringLiteral(" (только просмотр)") : a->text());
    }
    for (QAction *a : {btnNewSHM, btnAddLam, btnZerkalo, btnSimetria, btnLineTo, btnBesje})
        a->setEnabled(!readOnly);
    btnFitSize->setEnabled(!readOnly && m_productSize.isValid());
    btnMasterNewSHM->setEnabled(!readOnly);
    if (readOnly) {
        // Turning read-only drops any tool in progress and hides the controls that belong to
        // boundary tools.
        applyTool(m_tools.releaseTool());
        cbNumSegAction->setVisible(false);
        btnFinish->setVisible(false);
    }
    stReadOnly->setText(readOnly ? QStringLiteral("Только просмотр: схема открыта в другом окне. "
                                                  "Сохранить можно только как новую.")
                                 : QString());
    stReadOnly->setVisible(readOnly);
    // The property panel is recomputed with the new editability, and a full relayout follows
    // because the view's read-only flag changes what the selection offers.
    EnableProperties(m_view.hasSelection());
    m_view.Relayout = true;
    imgMF->update();
}

void TfrmMulty::updateCaption()
{
    QString caption = m_editor.caption();
    if (m_editor.ReadOnlyMF())
        caption += QStringLiteral(" [только просмотр]");
    setWindowTitle(caption);
}

// --- showing and closing

void TfrmMulty::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the price mode and the stored settings. Later shows, after hiding,
    // keep what the user changed.
    if (m_shown)
        return;
    m_shown = true;
    guarded(*m_context.prompter, [this] { m_editor.cbTRCenaChange(m_editor.header().mode_rs); });
    showPriceSettings();
    // The settings come last, so the stored toggles override the defaults set in the constructor.
    // A toggle that changes state runs its toggled slot and updates the view.
    readSettings();
}

void TfrmMulty::readSettings()
{
    // Without a host folder there is no settings file, and the built-in defaults stay.
    if (m_context.gHostDir.isEmpty())
        return;
    const SettingsFile f(settingsFilePath(m_context.gHostDir));
    const QString s = QString::fromLatin1(kSettingsSection);
    btnPropXY->setChecked(f.readInteger(s, QStringLiteral("btnPropXY"), 0) != 0);
    btnPanProperty->setChecked(f.readInteger(s, QStringLiteral("btnPanProperty"), 1) != 0);
    btnShowABC->setChecked(f.readInteger(s, QStringLiteral("btnShowABC"), 0) != 0);
    btnShowPL->setChecked(f.readInteger(s, QStringLiteral("btnShowPL"), 1) != 0);
    btnColor->setChecked(f.readInteger(s, QStringLiteral("btnColor"), 1) != 0);
    const int page = int(f.readInteger(s, QStringLiteral("ActivePage"), 0));
    // Any stored page other than the scheme tab opens the parameters tab.
    PageControl->setCurrentIndex(page == kSchemePage ? kSchemePage : 0);
}

void TfrmMulty::writeSettings()
{
    if (m_context.gHostDir.isEmpty())
        return;
    SettingsFile f(settingsFilePath(m_context.gHostDir));
    const QString s = QString::fromLatin1(kSettingsSection);
    f.writeInteger(s, QStringLiteral("btnPropXY"), btnPropXY->isChecked());
    f.writeInteger(s, QStringLiteral("btnPanProperty"), btnPanProperty->isChecked());
    f.writeInteger(s, QStringLiteral("ActivePage"), PageControl->currentIndex());
    f.writeInteger(s, QStringLiteral("btnShowABC"), btnShowABC->isChecked());
    f.writeInteger(s, QStringLiteral("btnShowPL"), btnShowPL->isChecked());
    f.writeInteger(s, QStringLiteral("btnColor"), btnColor->isChecked());
    f.flush();
}

void TfrmMulty::reject()
{
    // Once closing has begun, further calls return at once, so the close query and the editor's
    // close run only once.
    if (m_closing)
        return;
    // Fields still being edited reach the editor before it is asked whether the window may close.
    takeHeader();
    bool mayClose = false;
    guarded(*m_context.prompter, [&] { mayClose = m_editor.closeQuery(); });
    if (!mayClose) {
        // A failed save keeps the window and shows what it holds now (a new code, say).
        showHeader();
        SetReadOnly();
        updateCaption();
        return;
    }
    m_closing = true;
    guarded(*m_context.prompter, [this] { m_editor.close(); });
    writeSettings();
    QDialog::reject();
}

void TfrmMulty::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels a waiting tool instead of reaching QDialog, where it would close the window.
    if (event->key() == Qt::Key_Escape && m_view.toolWaiting()) {
        cancelTool();
        return;
    }
    // Insert and Delete act only on the scheme tab and only without modifiers. Every other key
    // goes on to QDialog.
    if (PageControl->currentIndex() == kSchemePage && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Insert) {
            if (btnAddLam->isEnabled())
                guarded(*m_context.prompter, [this] { btnAddLamClick(); });
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            if (btnDelLam->isEnabled()) {
                guarded(*m_context.prompter, [this] {
                    selectionFromView();
                    // Unlike the tool-bar button, Delete goes through the editor's asking variant
                    // of lamella deletion.
                    applyChange(m_editor.deleteLamellaAsked());
                });
            }
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// --- tool bar 1

void TfrmMulty::btnSaveClick()
{
    // Fields still being edited are saved too. Afterwards the header is shown again, because
    // saving can give the scheme a new code, and the read-only state is rechecked.
    takeHeader();
    m_editor.Save();
    showHeader();
    SetReadOnly();
    showTableState();
}

void TfrmMulty::btnSaveAsClick()
{
    takeHeader();
    m_editor.SaveAs();
    showHeader();
    SetReadOnly();
    showTableState();
}

const QImage &TfrmMulty::picture()
{
    // A picture is built only when it is missing or needs relayout. The box's size is taken only
    // when the box is visible and non-empty; otherwise, for example when printing from the
    // parameters tab, the last known size stays.
    if (m_view.Picture.isNull() || m_view.Relayout) {
        if (imgMF->width() > 0 && imgMF->height() > 0 && imgMF->isVisible())
            m_view.PaintSize = imgMF->size();
        RedrawScheme(m_view, m_editor.model());
        imgMF->update();
    }
    return m_view.Picture;
}

void TfrmMulty::btnSavePaintClick()
{
    takeHeader();
    QString path;
    // When m_askPath is set, it supplies the path instead of the file dialog.
    if (m_askPath) {
        path = m_askPath();
    } else {
        // The user's pictures folder (the home folder without one), named after the scheme.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить схему как ..."),
                                            m_editor.pictureFileName(folder),
                                            QStringLiteral("*.jpeg"));
    }
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".jpeg", so "scheme" becomes "scheme.jpeg", while "scheme.png"
    // is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".jpeg");
    m_editor.btnSavePaintClick(picture(), path);
}

void TfrmMulty::btnPrintSHMClick()
{
    takeHeader();
    m_editor.btnPrintSHMClick(picture(), m_viewer);
}

// --- the scheme's commands

void TfrmMulty::btnNewSHMClick()
{
    // Any tool in progress is ended and its button released before the wizard opens, so the new
    // scheme starts without an active tool.
    applyTool(m_tools.endMode());
    releaseToolButtons();
    TfrmMasterSHM wizard(*m_context.prompter, this);
    wizard.setScheme(m_editor.header(), m_productSize);
    // A cancelled wizard leaves the scheme untouched.
    if (wizard.exec() != QDialog::Accepted)
        return;
    applyChange(m_editor.applyWizard(wizard.wizard()));
}

void TfrmMulty::btnGutSegClick()
{
    selectionFromView();
    applyChange(m_editor.btnGutSegClick());
}

void TfrmMulty::btnDelSegClick()
{
    selectionFromView();
    applyChange(m_editor.btnDelSegClick());
}

void TfrmMulty::btnAddLamClick()
{
    selectionFromView();
    // The view's vertical extent goes with the request, so the editor can size the new lamella to
    // what is shown.
    applyChange(m_editor.btnAddLamClick(m_view.ExtentY));
}

void TfrmMulty::btnDelLamClick()
{
    selectionFromView();
    applyChange(m_editor.btnDelLamClick());
}

void TfrmMulty::btnFitSizeClick()
{
    if (m_editor.ReadOnlyMF() || !m_productSize.isValid())
        return;
    applyTool(m_tools.endMode());
    releaseToolButtons();
    const FitResult fit = fitSchemeToSize(m_editor.model(), m_productSize);
    if (!fit.fitted) {
        m_context.prompter->info(
            QStringLiteral("Размер изделия %1×%2 мм не вмещает ни одного шага сетки схемы!")
                .arg(m_productSize.width)
                .arg(m_productSize.height));
        return;
    }
    // A fitted scheme drops the selection, counts as unsaved and is redrawn whole at a scale that
    // shows all of it.
    m_editor.clearSelection();
    m_editor.SetSaved(false);
    SchemeChange change = SchemeChange::all();
    change.showAll = true;
    applyChange(change);
    StatusBarMF->showMessage(
        QStringLiteral("Схема подогнана под размер изделия: %1 ламелей, %2×%3 мм")
            .arg(fit.lamellas)
            .arg(fit.size.width)
            .arg(fit.size.height));
}

void TfrmMulty::fitPaintBox()
{
    // scrollMF is null until buildSchemeTab has created it.
    if (!scrollMF)
        return;
    // The scales fit the extents into the visible area; with scroll bars that area shrinks
    // by their width, once, so the choice does not swing back and forth.
    const QSize area = scrollMF->contentsRect().size();
    const int bar = scrollMF->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollMF);
    m_view.FitSize = area;
    CalcScale(m_view, m_editor.model());
    QSize want = schemePictureSize(m_view, m_editor.model());
    // For example, with an 800 by 600 area, 17-pixel bars and an 820 by 500 picture, the width
    // does not fit, so the scale is recomputed once for 783 by 583.
    if (want.width() > area.width() || want.height() > area.height()) {
        m_view.FitSize = area - QSize(bar, bar);
        CalcScale(m_view, m_editor.model());
        want = schemePictureSize(m_view, m_editor.model());
    }
    m_view.Relayout = true;
    // A resize of the box reaches resizeEvent, which records the new PaintSize.
    if (imgMF->size() != want)
        imgMF->resize(want);
    imgMF->update();
}

bool TfrmMulty::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollMF && event->type() == QEvent::Resize)
        fitPaintBox();
    return QDialog::eventFilter(watched, event);
}

void TfrmMulty::cancelTool()
{
    releaseToolButtons();
    cbNumSegAction->setVisible(false);
    btnFinish->setVisible(false);
    applyTool(m_tools.releaseTool());
}

QRect TfrmMulty::selectionArea() const
{
    const TYacheika *cell = vorlan::selectedCell(m_view, m_editor.model());
    // The cell's rectangle is grown by half a handle plus 2 pixels on each side, so the selection
    // handles drawn around it are covered. With no selected cell the empty rectangle adds nothing
    // to a region.
    return cell ? cell->RectSeg.adjusted(-kHandleHalf - 2, -kHandleHalf - 2, kHandleHalf + 2,
                                         kHandleHalf + 2)
                : QRect();
}

void TfrmMulty::applyChange(const SchemeChange &change)
{
    SchemeModel &model = m_editor.model();
    // showAll zooms to the whole scheme. Otherwise any redraw first checks whether the scheme grew
    // past the view, and if so a relayout is forced.
    if (change.showAll)
        zoomAll(m_view, model);
    else if (change.redraw != SchemeChange::Redraw::Nothing && refitGrownScheme(m_view, model))
        m_view.Relayout = true;
    QRegion dirty;
    // A partial redraw needs a built picture with no relayout pending; in every other case the
    // change falls back to a full relayout.
    const bool drawn = !m_view.Picture.isNull() && !m_view.Relayout;
    switch (change.redraw) {
    case SchemeChange::Redraw::Nothing:
        break;
    case SchemeChange::Redraw::Lamella:
        // A lamella index outside the model also falls back to a full relayout.
        if (drawn && change.lamella >= 0 && change.lamella < model.CellsVL.size()) {
            // The old selection area is marked before the redraw, because the lamella may change
            // its size under the highlight.
            dirty += selectionArea();
            LayoutLamVL(m_view, model, change.lamella);
            dirty += DrawLamVL(m_view, model, change.lamella);
        } else {
            m_view.Relayout = true;
        }
        break;
    case SchemeChange::Redraw::Horizontal:
        if (drawn) {
            dirty += selectionArea();
            LayoutGL(m_view, model);
            dirty += DrawLamGL(m_view, model);
        } else {
            m_view.Relayout = true;
        }
        break;
    case SchemeChange::Redraw::All:
        m_view.Relayout = true;
        break;
    }
    // With showAll the relayout holds whatever the redraw kind was.
    if (change.showAll)
        m_view.Relayout = true;
    if (change.selection) {
        // The areas before and after the copy are both repainted, so the old highlight disappears
        // and the new one appears.
        dirty += selectionArea();
        selectionToView();
        // Only the idle and selected modes follow the selection. A mode ordered after ModeSelected
        // is left as it is.
        if (m_view.EditMode <= ModeSelected)
            m_view.EditMode = m_view.hasSelection() ? ModeSelected : ModeIdle;
        // Without a relayout the selection is drawn into the current picture; a relayout draws it
        // anyway.
        if (!m_view.Relayout)
            ShowSelection(m_view, model);
        dirty += selectionArea();
        EnableProperties(m_view.hasSelection());
    } else if (m_view.hasSelection()) {
        fillProperties();
    }
    // A relayout refits and repaints the whole box. Otherwise only the collected areas are
    // repainted.
    if (m_view.Relayout)
        fitPaintBox();
    else if (!dirty.isEmpty())
        imgMF->update(dirty);
    updateCaption();
    btnSaveAs->setEnabled(m_editor.canSaveAs());
}

void TfrmMulty::applyTool(const ToolResult &result)
{
    // A change by a tool counts as unsaved. The box is refitted because the scheme may have grown.
    if (result.changed) {
        m_editor.SetSaved(false);
        // A lamella dragged past the bottom, or a longer row, is shown whole.
        refitGrownScheme(m_view, m_editor.model());
        fitPaintBox();
    }
    if (result.selection) {
        selectionFromView();
        EnableProperties(m_view.hasSelection());
    }
    if (result.finished) {
        releaseToolButtons();
        cbNumSegAction->setVisible(false);
        btnFinish->setVisible(false);
    }
    StatusBarMF->showMessage(m_view.Status);
    // The view keeps the cursor as a number, which is cast back to a cursor shape here.
    imgMF->setCursor(Qt::CursorShape(m_view.Cursor));
    if (result.repaint) {
        // Only a tool's own dirty area is repainted, and only when there is no pending relayout
        // and no selection change; otherwise the whole box is repainted.
        if (!result.dirty.isEmpty() && !m_view.Relayout && !result.selection)
            imgMF->update(result.dirty);
        else
            imgMF->update();
    }
    updateCaption();
}

void TfrmMulty::selectionToView()
{
    const SchemeSelection &s = m_editor.selection();
    // An invalid editor selection clears the view's selection instead of copying stale indices.
    if (!s.isValid()) {
        m_view.clearSelection();
        return;
    }
    m_view.SelLam = s.SelLam;
    m_view.SelSeg = s.SelSeg;
    m_view.SelIsGL = s.SelIsGL;
}

void TfrmMulty::selectionFromView()
{
    // The view holds the selection made with the mouse, and the editor acts on its own copy, so
    // this runs before every editor command that uses the selection.
    if (m_view.hasSelection())
        m_editor.select({m_view.SelLam, m_view.SelSeg, m_view.SelIsGL});
    else
        m_editor.clearSelection();
}

void TfrmMulty::EnableProperties(bool on)
{
    const bool editable = !m_editor.ReadOnlyMF();
    gbProperty->setEnabled(on);
    btnGutSeg->setEnabled(on && editable);
    btnDelSeg->setEnabled(on && editable);
    // Lamella deletion needs a selection in a vertical lamella, not in the horizontal one.
    btnDelLam->setEnabled(on && editable && m_editor.selection().isVertical());
    // The material and colour controls depend only on editability. With no selection the whole
    // group box is disabled anyway.
    for (QWidget *w : std::initializer_list<QWidget *>{btnSelectMatLam, btnSelMatPL, btnDelMatPL,
                                                       pColorLam, pColorPL, cbAllSamenaM})
        w->setEnabled(editable);
    const QColor moneyGreen = storedColor(SchemeColors::clMoneyGreen);
    const QColor activeBorder = storedColor(SchemeColors::clActiveBorder);
    if (on) {
        setBackground(stX, moneyGreen);
        setBackground(stY, moneyGreen);
        setBackground(seSizeLam, storedColor(kClWindow));
        fillProperties();
        return;
    }
    // With nothing selected, the fields are emptied and given the border colour, which marks them
    // as inactive.
    for (QLabel *l : {stX, stY, stMatLam, stMatPL}) {
        l->clear();
        l->setToolTip(QString());
        setBackground(l, activeBorder);
    }
    seSizeLam->setValue(0);
    for (QWidget *w : std::initializer_list<QWidget *>{seSizeLam, pColorLam, pColorPL})
        setBackground(w, activeBorder);
}

void TfrmMulty::fillProperties()
{
    const SegmentProperties p = m_editor.properties();
    seSizeLam->setValue(p.sizeMm);
    stMatLam->setText(p.fabricName);
    stMatLam->setToolTip(p.fabricName);
    stMatLam->setProperty("tag", p.fabricId);
    stMatPL->setText(p.plateName);
    stMatPL->setToolTip(p.plateName);
    stMatPL->setProperty("tag", p.plateId);
    stX->setText(QString::number(p.x));
    stY->setText(QString::number(p.y));
    const QColor window = storedColor(kClWindow);
    setBackground(stMatLam, window);
    setBackground(stMatPL, window);
    setBackground(pColorLam, storedColor(p.fabricColor));
    setBackground(pColorPL, storedColor(p.plateColor));
}

void TfrmMulty::chooseColor(bool plate)
{
    const SegmentProperties p = m_editor.properties();
    const qint64 material = plate ? p.plateId : p.fabricId;
    // A segment without that material has no colour to choose.
    if (material <= 0)
        return;
    const qint64 current = plate ? p.plateColor : p.fabricColor;
    const QColor chosen = QColorDialog::getColor(storedColor(current), this);
    // A cancelled colour dialog returns an invalid colour, and choosing the same stored colour is
    // not a change; both leave the scheme as it is.
    if (!chosen.isValid() || toStoredColor(chosen) == current)
        return;
    guarded(*m_context.prompter,
            [&] { applyChange(m_editor.setMaterialColor(material, toStoredColor(chosen))); });
}

void TfrmMulty::releaseToolButtons(QAction *except)
{
    // The four tool toggles act as a group: every one except the given one is unchecked.
    for (QAction *a : {btnZerkalo, btnSimetria, btnLineTo, btnBesje}) {
        if (a != except)
            a->setChecked(false);
    }
}

void TfrmMulty::startTool(QAction *button, bool pressed, const std::function<ToolResult()> &start)
{
    guarded(*m_context.prompter, [&] {
        const bool boundary = button == btnLineTo || button == btnBesje;
        // Unpressing a tool's button releases the tool and hides the boundary box and ГОТОВО.
        if (!pressed) {
            cbNumSegAction->setVisible(false);
            btnFinish->setVisible(false);
            applyTool(m_tools.releaseTool());
            return;
        }
        releaseToolButtons(button);
        // The result of ending the previous mode is merged with the new tool's start, so applyTool
        // handles both, and a repaint is forced.
        ToolResult r = m_tools.endMode();
        m_editor.clearSelection();
        EnableProperties(false);
        // The boundary chosen in the combo box is set before the tool starts, so a line or curve
        // tool begins at that boundary.
        m_tools.setBoundaryIndex(std::max(cbNumSeg->currentIndex(), 0));
        cbNumSegAction->setVisible(boundary);
        btnFinish->setVisible(button == btnBesje);
        r |= start();
        r.repaint = true;
        applyTool(r);
    });
}

void TfrmMulty::editThreshold(int column)
{
    // A negative column, or a table that is hidden, opens no editor.
    if (column < 0 || !tabGrid->isVisible())
        return;
    QHeaderView *header = tabGrid->horizontalHeader();
    const int frame = tabGrid->frameWidth();
    // The box is placed over the header section, offset by the frame and the row header. With a
    // 1-pixel frame, a 30-pixel row header and a column at 120, x is 151; a 60-wide section gives
    // a box 62 wide.
    const int x
        = frame + tabGrid->verticalHeader()->width() + header->sectionViewportPosition(column);
    edtEdit->setGeometry(x, frame, header->sectionSize(column) + 2, header->height() + 2);
    edtEdit->setProperty("column", column);
    edtEdit->setText(m_editor.tabGrid().threshold(column));
    edtEdit->show();
    edtEdit->raise();
    edtEdit->setFocus();
    edtEdit->selectAll();
}

} // namespace vorlan
