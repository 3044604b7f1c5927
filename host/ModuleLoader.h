#pragma once

#include "context/PluginAbi.h"
#include "platform/Connection.h"
#include "platform/HostApplication.h"

#include <QString>
#include <QStringList>

namespace vorlan {

// Loads the module library with dlopen and resolves its exports by name. The module's
// procedures may throw; callers catch at the menu boundary.
class ModuleLoader
{
public:
    using InitDLLProc = bool (*)(HostApplication *, HintWindowClass *, Connection *, HostRecord);
    using VoidProc = void (*)();
    using LoadMenuProc = void (*)(quint32, MenuItemRecord *);
    using NameModulProc = const char *(*)();
    using NoteDllProc = QStringList *(*)();
    // The host's own procedures, which work without the handshake.
    using OpenHostCatalogueProc = QWidget *(*)(HostApplication *, Connection *, const HostRecord *,
                                               const QString *hostDir, int kind);
    using CreateDemoDatabaseProc = void (*)(Connection *);
    using UnfinishedDemoProc = bool (*)(Connection *, QString *message);
    using InstallReportProjectsProc = bool (*)(const QString *hostDir, QString *note);

    ~ModuleLoader();
    // Throws std::runtime_error with dlerror()'s text when the library or an export is missing.
    // The module is loaded once; a second call with a loaded module does nothing.
    void load(const QString &path);
    bool isLoaded() const { return m_handle != nullptr; }

    InitDLLProc InitDLL = nullptr;
    VoidProc CloseDLL = nullptr;
    LoadMenuProc LoadMenu = nullptr;
    NameModulProc NameModul = nullptr;
    NoteDllProc NoteDll = nullptr;
    OpenHostCatalogueProc OpenHostCatalogue = nullptr;
    VoidProc CloseHostCatalogues = nullptr;
    CreateDemoDatabaseProc CreateDemoDatabase = nullptr;
    UnfinishedDemoProc UnfinishedDemo = nullptr;
    InstallReportProjectsProc InstallReportProjects = nullptr;
    // Any procedure by name (menu entries name them).
    VoidProc procedure(const QString &name) const;

private:
    void *m_handle = nullptr;
};

} // namespace vorlan
