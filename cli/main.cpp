// vorlan: the command-line tool over the module's core, for set-up, automation and checks.

#include "CliCommands.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorlan"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return vorlan::runCli(args);
}
