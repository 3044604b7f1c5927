// vorlan_load: several desks working on one PostgreSQL database at once, and the checks that
// they did so safely. "run" is the driver; it starts copies of this program in the desk modes.

#include "DeskWork.h"
#include "Desks.h"
#include "Driver.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
// Printed after a driver argument error, for --help, and for any unknown or missing mode.
const char kUsage[]
    = "usage: vorlan_load run [--db URL] [--processes 8] [--orders 125] [--editors 2]\n"
      "                       [--shared 20] [--rounds 3] [--crash-lines 30] [--kill-after 5]\n"
      "                       [--pause-ms 20] [--timeout 600]\n"
      "       vorlan_load orders --db URL --desk K --orders N\n"
      "       vorlan_load editor --db URL --orders IDS --goods IDS [--rounds N]\n"
      "       vorlan_load recalc --db URL --order ID [--pause-ms MS]\n"
      "       vorlan_load open --db URL --order ID\n"
      "Without --db, run works in a new schema of the database in VORLAN_TEST_PG, filled with\n"
      "the demo content and dropped at the end; without either it is skipped (exit code 77).\n";
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The first argument is taken out as the mode, so each desk function receives only its own
    // options; with no arguments the mode is empty and falls through to the usage text.
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    using namespace vorlan::load;
    if (mode == QLatin1String("run")) {
        // Only the driver's DeskFailure is caught here; it is reported with the usage text and the
        // DeskUsage exit code.
        try {
            return runDriver(args);
        } catch (const DeskFailure &e) {
            std::fprintf(stderr, "vorlan_load: %s\n%s", qPrintable(e.text()), kUsage);
            return DeskUsage;
        }
    }
    if (mode == QLatin1String("orders"))
        return runOrdersDesk(args);
    if (mode == QLatin1String("editor"))
        return runEditorDesk(args);
    if (mode == QLatin1String("recalc"))
        return runRecalcDesk(args);
    if (mode == QLatin1String("open"))
        return runOpenDesk(args);
    // --help writes the usage to stdout and exits with DeskOk; any other unknown mode writes it to
    // stderr and exits with DeskUsage.
    std::fprintf(mode == QLatin1String("--help") ? stdout : stderr, "%s", kUsage);
    return mode == QLatin1String("--help") ? DeskOk : DeskUsage;
}
