/*
 * Serves the built-in report project files from the program's Qt resources and copies the absent
 * ones into a host directory. Every name passes through the fixed list before its resource is
 * opened.
 */
#include "report_engine/DefaultReportProjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vorlan {

namespace {
QString resourcePath(const QString &fileName)
{
    return QStringLiteral(":/vorlan/reports/") + fileName;
}
} // namespace

QStringList defaultReportProjectNames()
{
    return {QStringLiteral("DizudRep.rav"), QStringLiteral("RepCenniks.rav"),
            QStringLiteral("RepJarlyk.rav")};
}

QByteArray defaultReportProject(const QString &fileName)
{
    // Only a listed name reaches the resource path, so other resources under the same prefix are
    // never handed out.
    if (!defaultReportProjectNames().contains(fileName))
        return {};
    QFile file(resourcePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList installDefaultReportProjects(const QString &hostDir)
{
    QStringList written;
    const QDir dir(hostDir);
    for (const QString &name : defaultReportProjectNames()) {
        const QString path = dir.filePath(name);
        // An existing file, edited or not, is left as it is and is not returned among the written
        // ones.
        if (QFileInfo::exists(path))
            continue;
        // QSaveFile replaces the target only on commit, so a failed write leaves no partial
        // project file behind.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(defaultReportProject(name)) < 0
            || !file.commit())
            throw ReportError(QStringLiteral("Не удалось записать файл проекта отчетов %1: %2")
                                  .arg(path, file.errorString()));
        written << path;
    }
    return written;
}

} // namespace vorlan
