#pragma once

#include <QtGlobal>

namespace vorlan {

class DataServices;
class Prompter;

// The lock of a record open in an editor. It is taken before the record is read: an editor that
// gets it only after another one saved and let go reads that save, and its own save cannot bring
// back what was there before. Another window holding it makes the editor read-only, and so does
// a database open read-only, where no lock is taken. It is given back by release() or when the
// editor goes; a lock that cannot be given back then is reported, never swallowed.
class RecordEditLock
{
public:
    // The locks of one kind of record: element (LockCatalogueElement, LockDocument) and kind.
    RecordEditLock(DataServices &services, int element, int kind);
    ~RecordEditLock();
    RecordEditLock(const RecordEditLock &) = delete;
    RecordEditLock &operator=(const RecordEditLock &) = delete;

    // Gives back the lock held, then takes the lock of `id` unless the database is open
    // read-only. True when this editor holds it and may write.
    bool take(qint64 id);
    // Gives the lock back; nothing when none is held.
    void release();
    bool held() const { return m_id > 0; }
    // The record whose lock is held, 0 for none.
    qint64 id() const { return m_id; }

    // What an editor does when the record it was to open is not there: gives the lock back and
    // says «Ошибка при передаче параметра!».
    void refuseMissingRecord(Prompter &prompter);

private:
    DataServices &m_services;
    int m_element;
    int m_kind;
    qint64 m_id = 0; // the record whose lock is held, 0 for none
};

} // namespace vorlan
