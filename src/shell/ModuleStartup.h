#pragma once

#include "data/SchemaUpgrade.h"
#include "context/ModuleContext.h"

namespace vorlan {

struct StartupOptions
{
    bool readSettings = true; // the CLI runs the start-up without the settings file
    std::function<void(const QString &label)> progress;
};

// The module's start-up on a connection, in the handshake's order: context, settings,
// property names, the schema upgrade, the base currency. Database errors other than those the
// upgrade reports itself propagate. On a read-only connection nothing is written (no upgrade,
// no lock rows cleared), and tables older than the program are refused with DbError
// (outdatedReadOnlyMessage).
SchemaUpgrade::Result startModule(ModuleContext &context, Connection &connection,
                                  HostApplication *application, const HostRecord &record,
                                  Prompter &prompter, const QString &hostDir,
                                  const StartupOptions &options = {});

// Why a read-only database whose module tables are older than the program is refused.
QString outdatedReadOnlyMessage(const Connection &connection, int version);

// The teardown's data part: writes the settings back and forgets the connection.
bool stopModule(ModuleContext &context);

} // namespace vorlan
