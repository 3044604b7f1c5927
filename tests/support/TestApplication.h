#pragma once

#include <QApplication>

namespace vorlan::test {

// The one QApplication of a test program that shows widgets, made on first use.
inline QApplication &testApplication()
{
    static int argc = 1;
    static char name[] = "vorlan_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app
        = qApp ? qobject_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return *app;
}

} // namespace vorlan::test
