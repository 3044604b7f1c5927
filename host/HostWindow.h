#pragma once

#include "ModuleLoader.h"
#include "platform/HostApplication.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace vorlan {

// The replacement host's main window: an MDI area, the module's menu, a Window menu. It is
// also the application object the module's windows belong to.
class HostWindow : public QMainWindow, public HostApplication
{
    Q_OBJECT
public:
    // The window works with the module of the loader it is given (the program loads it once,
    // before the window), or with one of its own that startModule loads.
    HostWindow(Connection &connection, const QString &hostDir, ModuleLoader *module = nullptr);
    ~HostWindow() override;

    // Loads the module unless it is loaded, hands it the connection and the user, builds its
    // menu.
    void startModule(const QString &modulePath, const HostRecord &user);
    void stopModule();

    QWidget *mainWindow() override { return this; }
    QString executablePath() override;
    QString hostDirectory() override { return m_hostDir; }
    int mdiChildCount() override;
    QWidget *mdiChild(int index) override;
    QString mdiChildClassName(int index) override;
    int mdiChildTag(int index) override;
    bool mdiChildMinimized(int index) override;
    QVariant mdiChildProperty(int index, const char *name) override;
    void showMdiChild(QWidget *window) override;
    void restoreMdiChild(int index) override;
    void destroyMdiChild(int index) override;

    QMdiArea *mdiArea() const { return m_mdi; }
    QMenu *moduleMenu() const { return m_moduleMenu; }
    QMenu *cataloguesMenu() const { return m_cataloguesMenu; }

    // Opens the host's own catalogue of goods (10) or counterparties (11) for browsing and
    // editing, a window of its own beside the main window. The module makes it, whether or not
    // it started; without a loaded module there is none.
    QWidget *openCatalogue(int kind);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildModuleMenu();
    void updateWindowMenu();
    // Runs one of the module's procedures; an error it lets out is shown, the host goes on.
    void callModule(const QString &what, const std::function<void()> &call);
    QList<QMdiSubWindow *> children() const;
    void closeCatalogues();

    // The host's catalogues: the module keeps their context until they are closed.
    QList<QPointer<QWidget>> m_catalogueWindows;
    bool m_cataloguesOpened = false;
    HostRecord m_user{};
    bool m_hasUser = false;

    Connection &m_connection;
    QString m_hostDir;
    std::unique_ptr<ModuleLoader> m_ownModule;
    ModuleLoader &m_module;
    bool m_moduleStarted = false;
    HintWindowClass m_hintWindowClass{"THostHintWindow"};
    QMdiArea *m_mdi = nullptr;
    QMenu *m_moduleMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_cataloguesMenu = nullptr;
};

} // namespace vorlan
