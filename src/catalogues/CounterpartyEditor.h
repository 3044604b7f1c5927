#pragma once

#include "data/DataServices.h"
#include "data/RecordEditLock.h"
#include "platform/Prompter.h"

#include <QList>
#include <QStringList>

namespace vorlan {

struct CounterpartyFields
{
    QString kod, name, fulName, inn, kpp, adres, phone, koment;
};

// The counterparty editor's behaviour: load or start a counterparty, its lock, the bank
// account choice, saving, and the question on closing with unsaved changes.
class CounterpartyEditor
{
public:
    static const QString kNoAccount;

    CounterpartyEditor(DataServices &services, Prompter &prompter);
    ~CounterpartyEditor();

    // value > 0 loads that counterparty; 0 or less starts a new one in group -value.
    bool load(qint64 value);
    CounterpartyFields &fields() { return m_fields; }
    qint64 id() const { return m_id; }
    qint64 group() const { return m_group; }
    bool isNew() const { return m_id <= 0; }
    bool isReadOnly() const { return m_readOnly; }
    bool isLoaded() const { return m_loaded; }
    bool isSaved() const { return m_saved; }
    QString caption() const;

    // "НЕТ" followed by the counterparty's accounts; the index shown for the stored account.
    QStringList accountItems() const;
    int accountIndex() const;
    void chooseAccount(int index);
    qint64 accountId() const { return m_accountId; }

    bool save();
    // "Закрыть" after the user changed the name, full name or comment.
    void markUnsaved() { m_saved = false; }
    // Whether the dialog may close now; asks to save unsaved changes. Releases the lock when
    // it closes.
    bool mayClose();

private:

    DataServices &m_services;
    Prompter &m_prompter;
    RecordEditLock m_lock;
    CounterpartyFields m_fields;
    QString m_proposedKod; // the code a new element was given on opening
    qint64 m_id = 0;
    qint64 m_group = 0;
    qint64 m_accountId = 0;
    QList<qint64> m_accountIds;
    QStringList m_accountNames;
    bool m_saved = true;
    bool m_readOnly = false;
    bool m_loaded = false;
};

} // namespace vorlan
