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
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw std::runtime_error(dlerror());
    auto resolve = [this](const char *name) {
        void *p = dlsym(m_handle, name);
        if (!p)
            throw std::runtime_error(std::string("export missing: ") + name);
        return p;
    };
    InitDLL = reinterpret_cast<InitDLLProc>(resolve("InitDLL"));
    CloseDLL = reinterpret_cast<VoidProc>(resolve("CloseDLL"));
    LoadMenu = reinterpret_cast<LoadMenuProc>(resolve("LoadMenu"));
    NameModul = reinterpret_cast<NameModulProc>(resolve("NameModul"));
    NoteDll = reinterpret_cast<NoteDllProc>(resolve("NoteDll"));
}

ModuleLoader::VoidProc ModuleLoader::procedure(const QString &name) const
{
    if (!m_handle)
        return nullptr;
    return reinterpret_cast<VoidProc>(dlsym(m_handle, name.toLatin1().constData()));
}

} // namespace vorlan
