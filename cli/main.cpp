// vorlan: the command-line tool over the module's core, for set-up, automation and checks.

#include "CliCommands.h"
#include "report_engine/ui/ReportCharts.h"
#include "ReportCommand.h"

#include "platform/WorkstationLocale.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Reports are laid out and painted: they need fonts, so a GUI application, on the
    // offscreen platform when there is no display.
    std::unique_ptr<QCoreApplication> app;
    if (vorlan::commandNeedsGui(args)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        vorlan::installReportCharts();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Vorlan"));
    // Numbers, money and dates as the host shows them, in its printouts too.
    vorlan::useWorkstationLocale();
    args = QCoreApplication::arguments();
    args.removeFirst();
    return vorlan::runCli(args);
}
