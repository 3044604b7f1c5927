/*
 * Keeps one process-wide set of host catalogue windows: the context they share, the prompter with
 * the catalogue pickers, and the windows opened so far. openHostCatalogue reuses that context
 * while the application and connection stay the same. Otherwise it closes everything and builds a
 * new context from the host's connection, user and folder. closeHostCatalogues deletes the windows
 * that still exist, then drops the context before the prompter it points at.
 */
#include "shell/ui/HostCatalogues.h"

#include "catalogues/ui/CataloguePickers.h"
#include "context/ModuleContext.h"
#include "data/DataServices.h"
#include "platform/ui/QtPrompter.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace vorlan {

namespace {

// The windows are held as QPointer, so a window already closed and deleted elsewhere reads as null
// and is skipped on close.
struct HostCatalogues
{
    HostApplication *application = nullptr;
    Connection *connection = nullptr;
    std::unique_ptr<QtPrompter> prompter;
    std::unique_ptr<ModuleContext> context;
    QList<QPointer<QWidget>> windows;
};

HostCatalogues &hostCatalogues()
{
    // Never destroyed at exit: the host closes its catalogues while its connection and the
    // application still stand.
    static auto *catalogues = new HostCatalogues;
    return *catalogues;
}

void makeContext(HostCatalogues &catalogues, HostApplication *application, Connection &connection,
                 const HostRecord &user, const QString &hostDir)
{
    auto context = std::make_unique<ModuleContext>();
    context->gConnection = &connection;
    context->gApplication = application;
    context->gHostRecord = user;
    // Ensures a trailing slash, so "x/host" becomes "x/host/" and "x/host/" stays as it is.
    context->gHostDir = hostDir.endsWith(QLatin1Char('/')) ? hostDir : hostDir + '/';
    context->services = std::make_unique<DataServices>(connection, user.UserID);
    // The module keeps "AplConf.ini"; the host's catalogues only read the remembered groups.
    context->settings = loadSettings(hostDir);
    loadPropertyNames(*context);
    auto prompter = std::make_unique<QtPrompter>();
    // The context keeps only a raw pointer to the prompter, and catalogues.prompter owns it. The
    // prompter must therefore outlive the context.
    context->prompter = prompter.get();
    installCataloguePickers(*prompter, *context);
    catalogues.application = application;
    catalogues.connection = &connection;
    catalogues.prompter = std::move(prompter);
    catalogues.context = std::move(context);
}

} // namespace

QWidget *openHostCatalogue(HostApplication *application, Connection &connection,
                           const HostRecord &user, const QString &hostDir, int kind)
{
    HostCatalogues &catalogues = hostCatalogues();
    // A new context is made on the first window, or when another application or connection comes
    // in. The user is not compared.
    if (!catalogues.context || catalogues.application != application
        || catalogues.connection != &connection) {
        // Closing first deletes the windows that still use the old context before that context is
        // replaced.
        closeHostCatalogues();
        makeContext(catalogues, application, connection, user, hostDir);
    }
    QWidget *window = openCatalogueWindow(*catalogues.context, *catalogues.prompter, kind);
    catalogues.windows.append(QPointer<QWidget>(window));
    return window;
}

void closeHostCatalogues()
{
    HostCatalogues &catalogues = hostCatalogues();
    // Windows already destroyed read as null through their QPointer and are not deleted twice.
    for (const QPointer<QWidget> &w : std::as_const(catalogues.windows))
        if (w)
            delete w.data();
    catalogues.windows.clear();
    // The context is reset before the prompter because context->prompter points into it.
    catalogues.context.reset();
    catalogues.prompter.reset();
    catalogues.application = nullptr;
    catalogues.connection = nullptr;
}

} // namespace vorlan
