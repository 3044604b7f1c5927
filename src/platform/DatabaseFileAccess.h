#pragma once

#include <QString>

namespace vorlan {

// Whether this process can write an SQLite database file where it lies. A database in WAL mode
// is written through two files beside it (-wal, -shm) that its folder must let SQLite make.
struct DatabaseFileAccess
{
    bool mediumReadOnly = false; // the file system is mounted read-only
    bool fileWritable = true;
    bool folderWritable = true;
    bool walHoldsChanges = false;  // a -wal file that is not empty lies beside the database
    bool walFilesWritable = false; // both lie beside it and can be written

    // Why the database cannot be written here; empty when it can.
    QString unwritableReason() const;
    // Nobody here can change the file, and no -wal beside it holds changes not yet in it: the
    // one case in which a WAL database may be read as an unchanging file (its -shm unused).
    bool readableAsImmutable() const;
};

DatabaseFileAccess inspectDatabaseFile(const QString &path);

// The SQLite URI of a file opened read-only as unchanging ("immutable"): SQLite then takes no
// locks and makes no -shm file, which it could not make in a folder it cannot write.
QString immutableDatabaseUri(const QString &path);

} // namespace vorlan
