/*
 * Holds at most one record lock for an editor, identified by element, kind and the record id in
 * m_id, with 0 meaning none. take() and release() go through DataServices' TryBlocking and
 * SetBlocking. The destructor releases the lock and reports a release that fails.
 */
#include "data/RecordEditLock.h"

#include "data/DataServices.h"
#include "platform/Prompter.h"

namespace vorlan {

RecordEditLock::RecordEditLock(DataServices &services, int element, int kind)
    : m_services(services)
    , m_element(element)
    , m_kind(kind)
{
}

RecordEditLock::~RecordEditLock()
{
    // The id is copied first, because release() zeroes m_id before SetBlocking can throw, and the
    // report must still name the record.
    const qint64 id = m_id;
    try {
        release();
    } catch (const DbError &e) {
        reportUnreleasedLock(m_element, m_kind, id, e.message());
    }
}

bool RecordEditLock::take(qint64 id)
{
    // The previous lock is given back first, so this editor never holds two. An id of 0 or less
    // takes nothing and returns false.
    release();
    if (id > 0 && !m_services.connection().isReadOnly()
        && m_services.TryBlocking(m_element, m_kind, id))
        m_id = id;
    return held();
}

void RecordEditLock::release()
{
    if (!held())
        return;
    const qint64 id = m_id;
    m_id = 0;
    m_services.SetBlocking(m_element, m_kind, id, false);
}

void RecordEditLock::refuseMissingRecord(Prompter &prompter)
{
    release();
    prompter.info(QStringLiteral("Ошибка при передаче параметра!"));
}

} // namespace vorlan
