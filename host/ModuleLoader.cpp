/*
 * Maps the module library and binds its fixed exports to the loader's function-pointer fields.
 * procedure() then finds any further export by name for the menus. isLoaded is the test callers
 * make before using any field.
 */
#include "ModuleLoader.h"

#include <QFile>

#include <dlfcn.h>

#include <stdexcept>

namespace vorlan {

ModuleLoader::~ModuleLoader()
{
    // The module's code may still be referenced by objects Qt destroys at exit; the library
    // stays mapped until the process ends.
}

void ModuleLoader::load(const QString &path)
{
    if (m_handle)
        return;
    // RTLD_NOW resolves the library's own undefined symbols immediately, so a missing dependency
    // fails here rather than at first call. RTLD_LOCAL keeps its symbols out of the global
    // namespace.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(dlerror());
    auto resolve = [handle](const char *name) {
        void *p = dlsym(handle, name);
        if (!p)
            throw std::runtime_error(std::string("export missing: ") + name);
        return p;
    };
    InitDLL = reinterpret_cast<InitDLLProc>(resolve("InitDLL"));
    CloseDLL = reinterpret_cast<VoidProc>(resolve("CloseDLL"));
    LoadMenu = reinterpret_cast<LoadMenuProc>(resolve("LoadMenu"));
    NameModul = reinterpret_cast<NameModulProc>(resolve("NameModul"));
    NoteDll = reinterpret_cast<NoteDllProc>(resolve("NoteDll"));
    OpenHostCatalogue = reinterpret_cast<OpenHostCatalogueProc>(resolve("OpenHostCatalogue"));
    CloseHostCatalogues = reinterpret_cast<VoidProc>(resolve("CloseHostCatalogues"));
    CreateDemoDatabase = reinterpret_cast<CreateDemoDatabaseProc>(resolve("CreateDemoDatabase"));
    UnfinishedDemo = reinterpret_cast<UnfinishedDemoProc>(resolve("UnfinishedDemo"));
    InstallReportProjects
        = reinterpret_cast<InstallReportProjectsProc>(resolve("InstallReportProjects"));
    // The handle is stored only after all ten exports resolved. A throw above leaves isLoaded
    // false, and a later load retries.
    m_handle = handle;
}

ModuleLoader::VoidProc ModuleLoader::procedure(const QString &name) const
{
    if (!m_handle)
        return nullptr;
    // Returns null when the module has no export of that name, and callers test for it.
    return reinterpret_cast<VoidProc>(dlsym(m_handle, name.toLatin1().constData()));
}

} // namespace vorlan
