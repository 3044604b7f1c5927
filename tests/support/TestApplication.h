#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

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

// The one QApplication of a test program, on Qt's offscreen platform with one screen of the size
// the workshop's desks have, 1280×800, so that windows are placed and sized as on a desk.
inline QApplication &deskApplication()
{
    static QTemporaryDir dir;
    static const QByteArray platform = [] {
        QFile config(dir.filePath("screens.json"));
        config.open(QIODevice::WriteOnly);
        config.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1280,
                         "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        return "offscreen:configfile=" + config.fileName().toLocal8Bit();
    }();
    static int argc = 3;
    static char name[] = "vorlan_tests";
    static char option[] = "-platform";
    static char *argv[] = {name, option, const_cast<char *>(platform.constData()), nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

} // namespace vorlan::test
