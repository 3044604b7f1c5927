#include "shell/ModuleStartup.h"

#include <QDir>

namespace vorlan {

QString outdatedReadOnlyMessage(const Connection &connection, int version)
{
    return QStringLiteral("Таблицы модуля в базе данных старее программы (версия %1, нужна %2), "
                          "а обновить их нельзя: %3.\nОбновите базу, открыв ее с правом записи "
                          "в монопольном режиме, или командой «vorlan upgrade».")
        .arg(version)
        .arg(SchemaUpgrade::kCurrentVersion)
        .arg(connection.readOnlyMessage());
}

SchemaUpgrade::Result startModule(ModuleContext &context, Connection &connection,
                                  HostApplication *application, const HostRecord &record,
                                  Prompter &prompter, const QString &hostDir,
                                  const StartupOptions &options)
{
    context.gHostRecord = record;
    context.gConnection = &connection;
    context.gApplication = application;
    context.prompter = &prompter;
    context.gExclusiveMode = connection.isExclusive();
    context.gHostDir = hostDir.isEmpty() || hostDir.endsWith(QLatin1Char('/'))
                           ? hostDir
                           : hostDir + QLatin1Char('/');
    context.services = std::make_unique<DataServices>(connection, record.UserID);
    // A lock a desk of this machine left when it died is freed where it is met, and said so.
    context.services->setNoticeSink([&context](const QString &text) {
        if (context.prompter)
            context.prompter->info(text);
    });
    if (options.readSettings)
        context.settings = loadSettings(context.gHostDir);
    loadPropertyNames(context);
    SchemaUpgrade::Result result;
    if (connection.isReadOnly()) {
        // Nothing is written at the start of a desk that cannot write: no upgrade, no lock rows
        // cleared. Tables older than the program would not serve it.
        result.skipped = true;
        result.version = SchemaUpgrade::installedVersion(*context.services);
        if (result.version < SchemaUpgrade::kCurrentVersion)
            throw DbError(outdatedReadOnlyMessage(connection, result.version));
    } else {
        SchemaUpgrade upgrade(*context.services, prompter, context.gExclusiveMode);
        if (options.progress)
            upgrade.setProgress(options.progress);
        result = upgrade.run();
    }
    if (context.gExclusiveMode && !connection.isReadOnly()) {
        // No other desk can be connected now: every lock row is one a desk left behind when it
        // ended without closing its windows.
        try {
            context.services->ClearBlocking();
        } catch (const DbError &) {
            // the rows stay; a record they name opens read-only as before
        }
    }
    context.gCurrency = loadCurrency(*context.services);
    // A desk without a storno service is offered the database's own, so that its first sale
    // document balances to its order.
    if (options.readSettings && context.settings.gIDUslStorno <= 0) {
        try {
            context.settings.gIDUslStorno = context.services->ProposedStornoService();
        } catch (const DbError &) {
            // none proposed; the order window lets the user choose one
        }
    }
    return result;
}

bool stopModule(ModuleContext &context)
{
    const bool written
        = context.gHostDir.isEmpty() || saveSettings(context.gHostDir, context.settings);
    context.services.reset();
    context.gConnection = nullptr;
    return written;
}

} // namespace vorlan
