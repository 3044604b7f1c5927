// vorlan-host: the replacement host. Loads the module from beside its executable, opens the
// database or has the module make the demo one, and shows the module's windows in an MDI main
// window.

#include "HostWindow.h"

#include "context/ModuleContext.h"
#include "data/HostSchema.h"
#include "data/LockRelease.h"
#include "platform/HostPaths.h"
#include "platform/ui/WindowKit.h"
#include "platform/WorkstationLocale.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

using namespace vorlan;

namespace {
int fail(const QString &text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Vorlan"), text);
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlan"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorlan"));
    QApplication::setWindowIcon(ui::moduleIcon());
    useWorkstationLocale();
    // Qt's own texts (the buttons of message boxes, the dialogs' captions) in the
    // workstation's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vorlan: order desk of a window-blinds workshop"));
    parser.addHelpOption();
    const QCommandLineOption dbOpt(
        QStringLiteral("db"),
        QStringLiteral(
            "SQLite file or postgresql:// URL (default: vorlan.db in the host directory)"),
        QStringLiteral("D"));
    const QCommandLineOption homeOpt(
        QStringLiteral("home"),
        QStringLiteral("host directory (default: the per-user data folder)"),
        QStringLiteral("DIR"));
    const QCommandLineOption userOpt(QStringLiteral("user"),
                                     QStringLiteral("user ID in tUser (default: the first user)"),
                                     QStringLiteral("ID"));
    const QCommandLineOption sharedOpt(QStringLiteral("shared"),
                                       QStringLiteral("open the database non-exclusively"));
    parser.addOptions({dbOpt, homeOpt, userOpt, sharedOpt});
    parser.process(app);

    const QString home
        = parser.isSet(homeOpt) ? QDir(parser.value(homeOpt)).absolutePath() : defaultHomeDir();
    if (!QDir().mkpath(home))
        return fail(QStringLiteral("Не удалось создать каталог программы: %1").arg(home));
    // The module is loaded once, here: it makes the demo database and installs the report
    // projects before the window starts it.
    const QString modulePath
        = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("Vorlan.plu"));
    ModuleLoader module;
    QString moduleError;
    try {
        module.load(modulePath);
    } catch (const std::exception &e) {
        moduleError = QStringLiteral("Не удалось загрузить модуль %1:\n%2")
                          .arg(modulePath, QString::fromUtf8(e.what()));
    }
    // The report project files the reports print with, unless the workshop has its own.
    QString reportsNote;
    if (module.isLoaded())
        module.InstallReportProjects(&home, &reportsNote);
    const bool defaultDb = !parser.isSet(dbOpt);
    const QString target = defaultDb ? defaultDatabasePath(home) : parser.value(dbOpt);
    qint64 userId = 0;
    if (parser.isSet(userOpt)) {
        bool ok = false;
        userId = parser.value(userOpt).toLongLong(&ok);
        if (!ok || userId <= 0)
            return fail(QStringLiteral("Неверный код пользователя: %1").arg(parser.value(userOpt)));
    }

    std::unique_ptr<Connection> connection;
    bool fellBack = false;
    try {
        const bool fresh = defaultDb && !QFileInfo::exists(target);
        Connection::OpenOptions options;
        options.target = target;
        options.requested = parser.isSet(sharedOpt) ? ShareMode::Shared : ShareMode::Exclusive;
        options.mustExist = !fresh;
        // A database this desk cannot write (a read-only file, folder, medium or server) is
        // opened to read, and the desk says so.
        options.access = DbAccess::Automatic;
        connection = Connection::open(options);
        // The module's windows take the record locks; a stop by a signal gives them back.
        releaseLocksOnSignals(QStringLiteral("vorlan-host"), target, false);
        fellBack = options.requested == ShareMode::Exclusive && !connection->isExclusive()
                   && !connection->isReadOnly();
        // A first start that was stopped while it made the demo leaves the file without tables
        // (the demo is made in one transaction): the next first start that has it to itself
        // makes it again.
        const bool create
            = fresh
              || (defaultDb && connection->isExclusive() && connection->tableNames().isEmpty());
        if (create) {
            const auto dropFresh = [&] {
                connection.reset();
                if (fresh)
                    QFile::remove(target);
            };
            if (!module.isLoaded()) {
                dropFresh();
                return fail(moduleError);
            }
            try {
                module.CreateDemoDatabase(connection.get());
            } catch (...) {
                dropFresh();
                throw;
            }
        }
        QString unfinished;
        if (module.isLoaded() && module.UnfinishedDemo(connection.get(), &unfinished))
            return fail(unfinished);
        if (!hasHostTables(*connection))
            return fail(QStringLiteral("В базе данных нет таблиц учетной программы: %1\n"
                                       "Создайте базу командой «vorlan init».")
                            .arg(connection->displayName()));
    } catch (const DbError &e) {
        return fail(e.message());
    }

    HostRecord user;
    try {
        user = loadHostUser(*connection, userId);
    } catch (const DbError &e) {
        return fail(e.message());
    }

    HostWindow window(*connection, home, &module);
    window.show();
    if (!reportsNote.isEmpty())
        window.statusBar()->showMessage(reportsNote);
    if (fellBack)
        window.statusBar()->showMessage(QStringLiteral(
            "База данных используется другой программой: открыта в режиме совместного доступа"));
    if (connection->isReadOnly())
        QMessageBox::information(&window, QStringLiteral("Vorlan"), connection->readOnlyMessage());
    if (module.isLoaded())
        window.startModule(modulePath, user);
    else
        QMessageBox::critical(&window, QStringLiteral("Vorlan"), moduleError);
    const int rc = app.exec();
    window.stopModule();
    return rc;
}
