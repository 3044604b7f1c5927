/*
 * Inspects the place where an SQLite file lies: whether its mount is read-only, and whether the
 * file, its folder and any -wal/-shm files pass an access(W_OK) check. The flags go into a
 * DatabaseFileAccess. Its methods turn the flags into a message for the user, or decide whether
 * the file can be opened through the immutable URI.
 */
#include "platform/DatabaseFileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/statvfs.h>
#include <unistd.h>

namespace vorlan {

namespace {
bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}
} // namespace

DatabaseFileAccess inspectDatabaseFile(const QString &path)
{
    DatabaseFileAccess a;
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    struct statvfs fs;
    // If statvfs fails (for example on a missing path), the medium counts as not read-only.
    a.mediumReadOnly = ::statvfs(native.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
    // A read-only mount makes every write flag false, whatever the permission bits say.
    a.fileWritable = !a.mediumReadOnly && writable(info.absoluteFilePath());
    a.folderWritable = !a.mediumReadOnly && writable(info.absolutePath());
    const QString wal = info.absoluteFilePath() + QLatin1String("-wal");
    const QString shm = info.absoluteFilePath() + QLatin1String("-shm");
    // A missing file has size 0, so an absent -wal counts as holding no changes.
    a.walHoldsChanges = QFileInfo(wal).size() > 0;
    a.walFilesWritable = !a.mediumReadOnly && QFileInfo::exists(wal) && QFileInfo::exists(shm)
                         && writable(wal) && writable(shm);
    return a;
}

QString DatabaseFileAccess::unwritableReason() const
{
    if (mediumReadOnly)
        return QStringLiteral("носитель базы данных доступен только для чтения");
    if (!fileWritable)
        return QStringLiteral("файл базы данных доступен только для чтения");
    // A folder that cannot be written only matters when existing, writable -wal and -shm files
    // cannot stand in for the files SQLite would create there.
    if (!folderWritable && !walFilesWritable)
        return QStringLiteral("папка базы данных недоступна для записи");
    return {};
}

bool DatabaseFileAccess::readableAsImmutable() const
{
    // For example, a read-only file in a read-only folder with an empty -wal gives true; a
    // read-only medium with a non-empty -wal gives false.
    return (mediumReadOnly || (!fileWritable && !folderWritable)) && !walHoldsChanges;
}

QString immutableDatabaseUri(const QString &path)
{
    // The absolute path keeps the URI independent of the working directory. FullyEncoded
    // percent-encodes spaces and Cyrillic letters.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("immutable=1"));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace vorlan
