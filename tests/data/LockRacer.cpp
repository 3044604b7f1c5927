// A second desk for the lock race: opens the database shared and says "ready"; then, for each
// record ID read from standard input, tries to take the record's lock at once and answers
// "1" when it took it, "0" when it did not. Ends at the end of its input. With
// --release-on-signals a stop by a signal gives its locks back first.

#include "data/DataServices.h"
#include "data/LockRelease.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace vorlan;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool release = argc == 3 && qstrcmp(argv[2], "--release-on-signals") == 0;
    if (argc != 2 && !release) {
        std::fprintf(stderr, "usage: %s TARGET [--release-on-signals]\n", argv[0]);
        return 2;
    }
    try {
        const QString target = QString::fromLocal8Bit(argv[1]);
        if (release)
            releaseLocksOnSignals(QStringLiteral("lock-racer"), target);
        auto db = Connection::open({target, ShareMode::Shared});
        DataServices services(*db);
        std::cout << "ready" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
            const bool taken
                = services.TryBlocking(LockCatalogueElement, KindGoods, std::stoll(line));
            std::cout << (taken ? "1" : "0") << std::endl;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
