#pragma once

#include <QString>
#include <QVariant>

class QWidget;

namespace vorlan {

// The host's application object as the module sees it: the main window, its MDI children and
// the executable. Implemented by the replacement host; the module never owns it.
class HostApplication
{
public:
    virtual ~HostApplication();

    virtual QWidget *mainWindow() = 0; // owner of the module's dialogs
    virtual QString executablePath() = 0;
    // The folder the host keeps its files in (settings file, report projects).
    virtual QString hostDirectory() = 0;

    virtual int mdiChildCount() = 0;
    virtual QWidget *mdiChild(int index) = 0; // the window shown in the child
    virtual QString mdiChildClassName(int index) = 0;
    virtual int mdiChildTag(int index) = 0;
    virtual bool mdiChildMinimized(int index) = 0;
    virtual QVariant mdiChildProperty(int index, const char *name) = 0;

    // Adds the window as an MDI child if it is not one yet, shows it and brings it to the
    // front; a minimized child is restored to normal.
    virtual void showMdiChild(QWidget *window) = 0;
    virtual void restoreMdiChild(int index) = 0;
    virtual void destroyMdiChild(int index) = 0;
};

// Stand-in for the runtime's hint window class: the host hands one over and the module keeps
// whichever is current.
struct HintWindowClass
{
    const char *name = "THintWindow";
};

} // namespace vorlan
