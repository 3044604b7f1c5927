// The module's exports: the handshake, the menu, the two texts and the window procedures;
// and for the replacement host, its own catalogues, the demo database and the report projects,
// which work without the handshake. Each export only hands over to one function of the module.

#include "catalogues/ui/CataloguePickers.h"
#include "context/ModuleContext.h"
#include "context/ModuleWindows.h"
#include "demo/DemoDatabase.h"
#include "journal/ui/TfrmGurnalG.h"
#include "journal/ui/TfrmWorkshop.h"
#include "order/ui/TfrmChangePreview.h"
#include "order/ui/TfrmDOCZakaz.h"
#include "platform/Cp1251.h"
#include "platform/ui/QtPrompter.h"
#include "platform/WorkstationLocale.h"
#include "products/ui/ProductWindows.h"
#include "report_engine/DefaultReportProjects.h"
#include "report_engine/ui/ReportCharts.h"
#include "reports/ui/TfrmRepOplata.h"
#include "reports/ui/TfrmRepProizv.h"
#include "schemes/ui/TfrmMulty.h"
#include "shell/ModuleInfo.h"
#include "shell/ModuleStartup.h"
#include "shell/ui/HostCatalogues.h"
#include "shell/ui/TfrmAboutDll.h"
#include "shell/ui/TfrmListDocGMF.h"
#include "shell/ui/TfrmParamMod.h"
#include "shell/ui/TfrmPeriod.h"

#include <QApplication>
#include <QProgressDialog>
#include <QStringList>

#include <cstring>
#include <memory>

using namespace vorlan;

namespace {

// The module's own application object: no main window, no MDI children. It is what the
// module's windows would belong to before the handshake and after the teardown.
class OwnApplication : public HostApplication
{
public:
    QWidget *mainWindow() override { return nullptr; }
    QString executablePath() override { return QApplication::applicationFilePath(); }
    QString hostDirectory() override { return QApplication::applicationDirPath(); }
    int mdiChildCount() override { return 0; }
    QWidget *mdiChild(int) override { return nullptr; }
    QString mdiChildClassName(int) override { return {}; }
    int mdiChildTag(int) override { return 0; }
    bool mdiChildMinimized(int) override { return false; }
    QVariant mdiChildProperty(int, const char *) override { return {}; }
    void showMdiChild(QWidget *) override {}
    void restoreMdiChild(int) override {}
    void destroyMdiChild(int) override {}
};

OwnApplication ownApplication;
HintWindowClass ownHintWindowClass{"TModuleHintWindow"};

QWidget *ownerWindow()
{
    HostApplication *app = gContext().gApplication;
    return app ? app->mainWindow() : nullptr;
}

QtPrompter &prompter()
{
    static QtPrompter p(&ownerWindow);
    return p;
}

char nameBuffer[256];

// The product windows open the change preview of the orders and the scheme editor, which stand
// above them, through the links set here.
void linkProductWindows()
{
    ProductWindowLinks links;
    links.saveChange = [](ModuleContext &context, QWidget *owner, const CatalogueChange &change) {
        const PreviewScope scope = change.productId > 0
                                       ? PreviewScope::product(change.productId)
                                       : PreviewScope::conditionValue(change.conditionValueId);
        return TfrmChangePreview::saveChange(context, owner, scope, change.write);
    };
    links.previewProduct = [](ModuleContext &context, QWidget *owner, qint64 productId) {
        TfrmChangePreview::showForProduct(context, owner, productId);
    };
    links.openScheme = [](ModuleContext &context, QWidget *owner, qint64 schemeId) {
        TfrmMulty::OpenScheme(context, schemeId, owner);
    };
    setProductWindowLinks(std::move(links));
}

// The handshake: the host's objects become the module's, the context is filled, the tables
// are upgraded (with progress while the upgrade changes something) and the pickers plugged in.
bool initModule(HostApplication *application, HintWindowClass *hintWindowClass,
                Connection *connection, const HostRecord &record)
{
    useWorkstationLocale();
    ModuleContext &context = gContext();
    context.gSavedApplication = context.gApplication ? context.gApplication : &ownApplication;
    context.gSavedHintWindowClass
        = context.gHintWindowClass ? context.gHintWindowClass : &ownHintWindowClass;
    context.gHintWindowClass = hintWindowClass;

    StartupOptions options;
    std::unique_ptr<QProgressDialog> progress;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Обновление БД модуля ЖАЛЮЗИ..."), QString(), 0, 0,
            application ? application->mainWindow() : nullptr);
        progress->setWindowModality(Qt::WindowModal);
        options.progress = [&progress](const QString &label) {
            // Shown only while the upgrade really changes something.
            progress->setLabelText(QStringLiteral("Обновление БД модуля ЖАЛЮЗИ: шаг ") + label);
            if (!progress->isVisible())
                progress->show();
            QCoreApplication::processEvents();
        };
    }
    const QString hostDir = application ? application->hostDirectory() : QString();
    startModule(context, *connection, application, record, prompter(), hostDir, options);
    installCataloguePickers(prompter(), context);
    linkProductWindows();
    installReportCharts();
    return true;
}

// The teardown: the module's windows go, its own objects come back, the settings are written.
void closeModule()
{
    ModuleContext &context = gContext();
    if (context.gApplication)
        destroyModuleWindows(*context.gApplication);
    context.gApplication = context.gSavedApplication;
    context.gHintWindowClass = context.gSavedHintWindowClass;
    stopModule(context);
}

const char *moduleName()
{
    const QByteArray name = toCp1251(moduleDisplayName()).left(int(sizeof nameBuffer) - 1);
    std::memcpy(nameBuffer, name.constData(), size_t(name.size()));
    nameBuffer[name.size()] = '\0';
    return nameBuffer;
}

void showAbout()
{
    TfrmAboutDll dialog(ownerWindow());
    dialog.exec();
}

void showParameters()
{
    ModuleContext &context = gContext();
    if (!context.services)
        return;
    TfrmParamMod dialog(*context.services, ownerWindow());
    dialog.exec();
}

// The journal's period and document kinds are the shell's dialogs.
JournalDialogs journalDialogs()
{
    return {
        [](QWidget *owner, ModuleSettings &settings) {
            TfrmPeriod dialog(settings.gDateFirstG, settings.gDateEndG, owner);
            return dialog.exec() == QDialog::Accepted;
        },
        [](QWidget *owner, ModuleSettings &settings) {
            TfrmListDocGMF dialog(settings.gSelGurnalGMF, owner);
            return dialog.exec() == QDialog::Accepted;
        },
    };
}

// True for a demo database whose making was stopped half-way, with what the user is told.
bool unfinishedDemo(Connection &connection, QString *message)
{
    if (!isUnfinishedDemo(connection))
        return false;
    if (message)
        *message = unfinishedDemoMessage(connection);
    return true;
}

// The report project files the reports print with, unless the workshop has its own; false with
// the reason when they could not be written.
bool installReportProjects(const QString &hostDir, QString *note)
{
    try {
        installDefaultReportProjects(hostDir);
        return true;
    } catch (const ReportError &e) {
        if (note)
            *note = e.message();
        return false;
    }
}

} // namespace

#define VORLAN_EXPORT extern "C" __attribute__((visibility("default")))

VORLAN_EXPORT bool InitDLL(HostApplication *application, HintWindowClass *hintWindowClass,
                           Connection *connection, HostRecord record)
{
    return initModule(application, hintWindowClass, connection, record);
}

VORLAN_EXPORT void CloseDLL()
{
    closeModule();
}

VORLAN_EXPORT void LoadMenu(quint32 index, MenuItemRecord *item)
{
    fillMenuItem(index, item);
}

VORLAN_EXPORT const char *NameModul()
{
    return moduleName();
}

VORLAN_EXPORT QStringList *NoteDll()
{
    return new QStringList(moduleNote());
}

VORLAN_EXPORT void CreateNewSakaz()
{
    TfrmDOCZakaz::CreateNewSakaz(gContext());
}

VORLAN_EXPORT void OpenGurnalSakaz()
{
    TfrmGurnalG::OpenGurnalSakaz(gContext(), journalDialogs());
}

VORLAN_EXPORT void OpenWorkshop()
{
    TfrmWorkshop::OpenWorkshop(gContext());
}

VORLAN_EXPORT void OpenSprIzd()
{
    openProductCatalogue(gContext(), KindProducts);
}

VORLAN_EXPORT void OpenSprMF()
{
    openProductCatalogue(gContext(), KindSchemes);
}

VORLAN_EXPORT void OpenRepProizvodstvo()
{
    if (!gContext().services)
        return;
    TfrmRepProizv dialog(gContext(), ownerWindow());
    dialog.exec();
}

VORLAN_EXPORT void OpenRepOPLATA()
{
    if (!gContext().services)
        return;
    TfrmRepOplata dialog(gContext(), ownerWindow());
    dialog.exec();
}

VORLAN_EXPORT void AboutBox()
{
    showAbout();
}

VORLAN_EXPORT void ParamProc()
{
    showParameters();
}

// The replacement host's own procedures: they need no handshake.

VORLAN_EXPORT QWidget *OpenHostCatalogue(HostApplication *application, Connection *connection,
                                         const HostRecord *user, const QString *hostDir, int kind)
{
    return openHostCatalogue(application, *connection, *user, *hostDir, kind);
}

VORLAN_EXPORT void CloseHostCatalogues()
{
    closeHostCatalogues();
}

VORLAN_EXPORT void CreateDemoDatabase(Connection *connection)
{
    createDemoDatabase(*connection);
}

VORLAN_EXPORT bool UnfinishedDemo(Connection *connection, QString *message)
{
    return unfinishedDemo(*connection, message);
}

VORLAN_EXPORT bool InstallReportProjects(const QString *hostDir, QString *note)
{
    return installReportProjects(*hostDir, note);
}
