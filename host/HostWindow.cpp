/*
 * Keeps the host's main window around the module. The constructor lays out the MDI area and fixed
 * menus. startModule hands the module the connection and user through InitDLL and fills its menu
 * from LoadMenu. closeEvent tears down in order: catalogues, then CloseDLL, then the sub-windows.
 * Every call into the module passes through callModule, so an exception becomes a message box and
 * the host carries on. The HostApplication side lets the module count, reach, show, restore and
 * destroy its MDI windows by their index in creation order.
 */
#include "HostWindow.h"

#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "data/DataServices.h"
#include "platform/Cp1251.h"
#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include <algorithm>
#include <cstring>

namespace vorlan {

HostWindow::HostWindow(Connection &connection, const QString &hostDir, ModuleLoader *module)
    : m_connection(connection)
    , m_hostDir(hostDir)
    , m_ownModule(module ? nullptr : std::make_unique<ModuleLoader>())
    , m_module(module ? *module : *m_ownModule)
{
    setWindowTitle(QStringLiteral("Vorlan — %1").arg(connection.displayName()));
    setWindowIcon(ui::moduleIcon());
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    buildMenus();
    // Read-only is checked first, so a read-only connection never reports its share mode.
    statusBar()->showMessage(
        connection.isReadOnly() ? QStringLiteral("База данных открыта только для чтения")
        : connection.isExclusive()
            ? QStringLiteral("База данных открыта монопольно")
            : QStringLiteral("База данных открыта в режиме совместного доступа"));
    resize(1200, 800);
}

HostWindow::~HostWindow()
{
    closeCatalogues();
}

void HostWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(QStringLiteral("Выход"), this, &QWidget::close);

    m_cataloguesMenu = menuBar()->addMenu(QStringLiteral("Справочники"));
    m_cataloguesMenu
        ->addAction(QStringLiteral("Номенклатура"), this, [this] { openCatalogue(KindGoods); })
        ->setObjectName(QStringLiteral("actGoods"));
    m_cataloguesMenu
        ->addAction(QStringLiteral("Контрагенты"), this,
                    [this] { openCatalogue(KindCounterparties); })
        ->setObjectName(QStringLiteral("actCounterparties"));

    m_moduleMenu = menuBar()->addMenu(QStringLiteral("Жалюзи"));
    // Stays disabled until buildModuleMenu fills it after a successful InitDLL.
    m_moduleMenu->setEnabled(false);

    QMenu *modules = menuBar()->addMenu(QStringLiteral("Модули"));
    modules->addAction(QStringLiteral("Параметры модуля..."), this, [this] {
        // A module without this export leaves the entry doing nothing.
        if (auto proc = m_module.procedure(QStringLiteral("ParamProc")))
            callModule(QStringLiteral("ParamProc"), proc);
    });
    modules->addAction(QStringLiteral("О модуле (описание)..."), this, [this] {
        if (!m_module.isLoaded())
            return;
        callModule(QStringLiteral("NoteDll"), [this] {
            const QString name = fromCp1251(QByteArray(m_module.NameModul()));
            // The list returned by the module is owned here and deleted after the box closes.
            std::unique_ptr<QStringList> note(m_module.NoteDll());
            QMessageBox::information(this, name,
                                     name + QStringLiteral("\n\n") + note->join(QLatin1Char('\n')));
        });
    });

    m_windowMenu = menuBar()->addMenu(QStringLiteral("Окно"));
    // Rebuilt at each opening so the window list and its checkmark match the current sub-windows.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &HostWindow::updateWindowMenu);
    updateWindowMenu();
}

void HostWindow::updateWindowMenu()
{
    m_windowMenu->clear();
    m_windowMenu->addAction(QStringLiteral("Каскадом"), m_mdi, &QMdiArea::cascadeSubWindows);
    m_windowMenu->addAction(QStringLiteral("Мозаикой"), m_mdi, &QMdiArea::tileSubWindows);
    m_windowMenu->addAction(QStringLiteral("Закрыть все"), m_mdi, &QMdiArea::closeAllSubWindows);
    const auto list = children();
    if (!list.isEmpty())
        m_windowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow *sub : list) {
        QAction *a
            = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] { m_mdi->setActiveSubWindow(sub); });
    }
}

// A DbError shows its own message, other standard exceptions show what(), and anything else shows
// a fixed text. Nothing escapes into Qt's event loop.
void HostWindow::callModule(const QString &what, const std::function<void()> &call)
{
    try {
        call();
    } catch (const DbError &e) {
        QMessageBox::critical(this, what, e.message());
    } catch (const std::exception &e) {
        QMessageBox::critical(this, what, QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(this, what, QStringLiteral("Неизвестная ошибка модуля"));
    }
}

QWidget *HostWindow::openCatalogue(int kind)
{
    if (!m_module.isLoaded())
        return nullptr;
    QWidget *window = nullptr;
    callModule(QStringLiteral("Справочники"), [&] {
        // Before startModule has run, the user is loaded with id 0, the same id main passes when
        // no --user is given.
        const HostRecord user = m_hasUser ? m_user : loadHostUser(m_connection, 0);
        // Set before the call, so even when OpenHostCatalogue throws, closeCatalogues still tells
        // the module to forget the context.
        m_cataloguesOpened = true;
        window = m_module.OpenHostCatalogue(this, &m_connection, &user, &m_hostDir, kind);
        // The QPointer turns null if the window is destroyed elsewhere, so closeCatalogues skips
        // it.
        m_catalogueWindows.append(QPointer<QWidget>(window));
    });
    return window;
}

void HostWindow::closeCatalogues()
{
    for (const QPointer<QWidget> &w : std::as_const(m_catalogueWindows))
        if (w)
            delete w.data();
    m_catalogueWindows.clear();
    // The module forgets the catalogues' context.
    if (m_cataloguesOpened) {
        m_cataloguesOpened = false;
        // Because the flag is cleared first, the destructor's second pass, after closeEvent, does
        // not call the module again.
        callModule(QStringLiteral("Справочники"), m_module.CloseHostCatalogues);
    }
}

void HostWindow::startModule(const QString &modulePath, const HostRecord &user)
{
    m_user = user;
    // From here on, openCatalogue uses this user instead of loading one.
    m_hasUser = true;
    m_module.load(modulePath);
    bool ok = false;
    callModule(QStringLiteral("InitDLL"),
               [&] { ok = m_module.InitDLL(this, &m_hintWindowClass, &m_connection, user); });
    m_moduleStarted = ok;
    if (ok)
        buildModuleMenu();
    // Exclusive use is for the start (the module's upgrade, the lock rows of desks that ended);
    // after it, other desks may join.
    if (m_connection.isExclusive()) {
        try {
            m_connection.shareAfterStart();
            statusBar()->showMessage(QStringLiteral(
                "Запуск выполнен монопольно; база данных открыта в режиме совместного доступа"));
        } catch (const DbError &e) {
            statusBar()->showMessage(e.message());
        }
    }
}

void HostWindow::buildModuleMenu()
{
    MenuItemRecord head;
    // Zeroed so that fields LoadMenu leaves unset read as empty strings and ItemID 0.
    std::memset(&head, 0, sizeof head);
    m_module.LoadMenu(0, &head);
    m_moduleMenu->setTitle(readShortString(head.Caption, 100));
    // Entry 0 is the header: its Caption is the menu title and its ProcName holds the item count
    // as text. Text that is not a number gives 0 and an empty menu. Items are then numbered 1 to
    // count.
    const int count = readShortString(head.ProcName, 255).toInt();
    for (int i = 1; i <= count; ++i) {
        MenuItemRecord item;
        std::memset(&item, 0, sizeof item);
        m_module.LoadMenu(quint32(i), &item);
        const QString caption = readShortString(item.Caption, 100);
        const QString proc = readShortString(item.ProcName, 255);
        if (item.ItemID == 0 || caption == QLatin1String("-")) {
            m_moduleMenu->addSeparator();
            continue;
        }
        QAction *a = m_moduleMenu->addAction(caption);
        a->setObjectName(proc);
        // The procedure is looked up again at each trigger, and a name the module does not export
        // does nothing.
        connect(a, &QAction::triggered, this, [this, proc] {
            if (auto p = m_module.procedure(proc))
                callModule(proc, p);
        });
    }
    m_moduleMenu->setEnabled(true);
}

void HostWindow::stopModule()
{
    if (!m_moduleStarted)
        return;
    // Cleared before the call, so CloseDLL runs at most once per successful InitDLL even if it
    // throws. main's stopModule after exec then returns at once.
    m_moduleStarted = false;
    callModule(QStringLiteral("CloseDLL"), m_module.CloseDLL);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // Catalogues go first so the module forgets their context before CloseDLL; the sub-windows are
    // closed last.
    closeCatalogues();
    stopModule();
    m_mdi->closeAllSubWindows();
    event->accept();
}

QList<QMdiSubWindow *> HostWindow::children() const
{
    return m_mdi->subWindowList(QMdiArea::CreationOrder);
}

QString HostWindow::executablePath()
{
    return QApplication::applicationFilePath();
}

int HostWindow::mdiChildCount()
{
    return int(children().size());
}

QWidget *HostWindow::mdiChild(int index)
{
    const auto list = children();
    // An index outside the creation-order list gives null, and the mdiChild helpers below then
    // return 0, an empty string or an empty QVariant.
    return index >= 0 && index < list.size() ? list.at(index)->widget() : nullptr;
}

QString HostWindow::mdiChildClassName(int index)
{
    QWidget *w = mdiChild(index);
    return w ? plainClassName(w->metaObject()->className()) : QString();
}

int HostWindow::mdiChildTag(int index)
{
    QWidget *w = mdiChild(index);
    // A window without a "tag" property reads as 0.
    return w ? w->property("tag").toInt() : 0;
}

bool HostWindow::mdiChildMinimized(int index)
{
    const auto list = children();
    return index >= 0 && index < list.size() && list.at(index)->isMinimized();
}

QVariant HostWindow::mdiChildProperty(int index, const char *name)
{
    QWidget *w = mdiChild(index);
    return w ? w->property(name) : QVariant();
}

void HostWindow::showMdiChild(QWidget *window)
{
    if (!window)
        return;
    QMdiSubWindow *sub = nullptr;
    // A window already in a sub-window is shown again rather than wrapped a second time.
    for (QMdiSubWindow *s : children())
        if (s->widget() == window)
            sub = s;
    if (!sub) {
        sub = m_mdi->addSubWindow(window);
        // Closing the sub-window deletes it together with the module's widget.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A new window opens at a working size: its own, or most of the area when that is
        // larger.
        const QSize area = m_mdi->viewport()->size();
        // With a 1000×600 area and a size hint of 400×300, the sub-window opens at 750×450. A hint
        // of 1200×500 is cut to 1000×500.
        sub->resize(sub->sizeHint()
                        .expandedTo(QSize(area.width() * 3 / 4, area.height() * 3 / 4))
                        .boundedTo(area));
    }
    sub->show();
    window->show();
    // The area cascades new windows; one that would then run past the area's right or bottom
    // edge moves back inside it.
    const QSize area = m_mdi->viewport()->size();
    // In a 1000-wide area, a 750-wide sub-window at x=400 moves to x=250. One wider than the area
    // goes to x=0.
    const QPoint inside(std::max(0, std::min(sub->x(), area.width() - sub->width())),
                        std::max(0, std::min(sub->y(), area.height() - sub->height())));
    if (inside != sub->pos())
        sub->move(inside);
    m_mdi->setActiveSubWindow(sub);
}

void HostWindow::restoreMdiChild(int index)
{
    const auto list = children();
    if (index >= 0 && index < list.size())
        list.at(index)->showNormal();
}

void HostWindow::destroyMdiChild(int index)
{
    const auto list = children();
    // Deleting the sub-window also deletes the widget it holds.
    if (index >= 0 && index < list.size())
        delete list.at(index);
}

} // namespace vorlan
