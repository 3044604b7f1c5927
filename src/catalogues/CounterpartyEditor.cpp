/*
 * Edits one counterparty row of tKontra. load either reads the row and its bank accounts from
 * tBankRS, or starts a new element with a proposed code; it takes the record lock, and a row held
 * elsewhere opens read-only. The account list shown is kNoAccount followed by the loaded names,
 * and accountIndex and chooseAccount translate between a list position and m_accountId. save
 * checks the fields, then updates or inserts in one transaction. mayClose asks about unsaved
 * changes and releases the lock, so load comes first and mayClose last.
 */
#include "catalogues/CounterpartyEditor.h"

namespace vorlan {

const QString CounterpartyEditor::kNoAccount = QStringLiteral("НЕТ");

CounterpartyEditor::CounterpartyEditor(DataServices &services, Prompter &prompter)
    : m_services(services)
    , m_prompter(prompter)
    , m_lock(services, LockCatalogueElement, KindCounterparties)
{
}

// The lock goes with the editor.
CounterpartyEditor::~CounterpartyEditor() = default;

QString CounterpartyEditor::caption() const
{
    // Before load the generic caption shows; afterwards a trailing "*" marks unsaved changes.
    if (!m_loaded)
        return QStringLiteral("Элемент справочника");
    return m_saved ? QStringLiteral("Контрагент") : QStringLiteral("Контрагент *");
}

bool CounterpartyEditor::load(qint64 value)
{
    // A lock held for a previously loaded record is dropped first, and the fields and account
    // lists are reset so nothing carries over to the next record.
    m_lock.release();
    m_readOnly = false;
    m_fields = {};
    m_proposedKod.clear();
    m_accountIds.clear();
    m_accountNames.clear();
    m_accountId = 0;
    m_loaded = true;
    // Zero or a negative value starts a new element: -5 opens an empty counterparty in group 5
    // with the next free code proposed.
    if (value <= 0) {
        m_id = 0;
        m_group = -value;
        m_fields.kod = QString::number(m_services.NextCode(KindCounterparties));
        m_proposedKod = m_fields.kod;
        return true;
    }
    m_id = value;
    // When the lock can't be taken the record is still read, but the editor stays read-only and
    // save refuses.
    m_readOnly = !m_lock.take(value);
    Connection &db = m_services.connection();
    {
        Query q = db.query(QStringLiteral("SELECT * FROM tKontra WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), value);
        q.exec();
        if (!q.next()) {
            q.finish();
            // The row is gone: the lock helper reports it through the prompter and the caller gets
            // false.
            m_lock.refuseMissingRecord(m_prompter);
            return false;
        }
        CounterpartyFields &f = m_fields;
        f.kod = q.toText(QStringLiteral("kod"));
        f.name = q.toText(QStringLiteral("name"));
        f.fulName = q.toText(QStringLiteral("fulName"));
        f.inn = q.toText(QStringLiteral("INN"));
        f.kpp = q.toText(QStringLiteral("KPP"));
        f.adres = q.toText(QStringLiteral("adres"));
        f.koment = q.toText(QStringLiteral("koment"));
        f.phone = q.toText(QStringLiteral("phone"));
        // A null account link reads as 0, the same value that selects kNoAccount.
        m_accountId = q.isNull(QStringLiteral("id_rs")) ? 0 : q.toInt(QStringLiteral("id_rs"));
    }
    {
        Query q = db.query(QStringLiteral("SELECT * FROM tBankRS WHERE id_ka=:pID;"));
        q.bindInt(QStringLiteral(":pID"), value);
        q.exec();
        while (q.next()) {
            m_accountIds << q.toInt(QStringLiteral("ID"));
            m_accountNames << q.toText(QStringLiteral("name"));
        }
    }
    return true;
}

QStringList CounterpartyEditor::accountItems() const
{
    return QStringList{kNoAccount} + m_accountNames;
}

int CounterpartyEditor::accountIndex() const
{
    // Position 0 of the shown list is kNoAccount, so ids [7, 12] with account 12 give index 2; 0
    // or an account not among the loaded ones gives 0.
    const int i = int(m_accountIds.indexOf(m_accountId));
    return i < 0 ? 0 : i + 1;
}

void CounterpartyEditor::chooseAccount(int index)
{
    // The inverse of accountIndex: index 2 over [7, 12] stores 12, and 0 or any out-of-range index
    // stores 0.
    m_accountId = index >= 1 && index <= m_accountIds.size() ? m_accountIds.at(index - 1) : 0;
}

bool CounterpartyEditor::save()
{
    if (m_readOnly)
        return false;
    const CounterpartyFields &f = m_fields;
    // Only emptiness is checked here; a code made of spaces passes and then fails the integer
    // parse below.
    if (f.kod.isEmpty() || f.name.isEmpty()) {
        m_prompter.info(QStringLiteral("Не заполнены обязательные поля!"));
        return false;
    }
    bool ok = false;
    qint64 kod = f.kod.trimmed().toLongLong(&ok);
    if (!ok) {
        m_prompter.error(QStringLiteral("\"%1\" не является целым числом").arg(f.kod));
        return false;
    }
    Connection &db = m_services.connection();
    Transaction tx(db);
    // The proposed code is taken again with the insert: another desk may have used it since.
    const bool retaken = isNew() && f.kod.trimmed() == m_proposedKod;
    if (retaken)
        kod = m_services.NextCode(KindCounterparties);
    // One binder serves both statements, so update and insert write the same columns.
    const auto bindFields = [&](Query &q) {
        q.bindInt(QStringLiteral(":pKod"), kod);
        q.bindText(QStringLiteral(":pName"), f.name);
        q.bindText(QStringLiteral(":pfulName"), f.fulName);
        q.bindInt(QStringLiteral(":pID_RS"), m_accountId);
        q.bindText(QStringLiteral(":pINN"), f.inn);
        q.bindText(QStringLiteral(":pKPP"), f.kpp);
        q.bindText(QStringLiteral(":pAdres"), f.adres);
        q.bindText(QStringLiteral(":pKoment"), f.koment);
        q.bindText(QStringLiteral(":pPhone"), f.phone);
    };
    if (!isNew()) {
        Query q = db.query(QStringLiteral(
            "UPDATE tKontra SET kod=:pKod, name=:pName, fulName=:pfulName, id_rs=:pID_RS, "
            "INN=:pINN, KPP=:pKPP, adres=:pAdres, koment=:pKoment, phone=:pPhone "
            "WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), m_id);
        bindFields(q);
        q.exec();
    } else {
        Query q = db.insertQuery(QStringLiteral(
            "INSERT INTO tKontra (typefields, ParentID, kod, name, fulName, id_rs, INN, KPP, "
            "adres, koment, phone) VALUES (1, :pParentID, :pKod, :pName, :pfulName, :pID_RS, "
            ":pINN, :pKPP, :pAdres, :pKoment, :pPhone);"));
        q.bindInt(QStringLiteral(":pParentID"), m_group);
        bindFields(q);
        // The new ID makes isNew false, so a later save updates this row instead of inserting
        // again.
        m_id = q.execInsert();
    }
    tx.commit();
    // After the commit the field shows the code actually stored.
    if (retaken)
        m_fields.kod = QString::number(kod);
    m_saved = true;
    return true;
}

bool CounterpartyEditor::mayClose()
{
    // Read-only and already saved editors close without asking; answering no closes without
    // saving.
    if (!m_saved && !m_readOnly) {
        if (m_prompter.confirm(QStringLiteral("Сохранить элемент?"))) {
            bool ok = false;
            try {
                ok = save();
            } catch (const DbError &) {
                ok = false;
            }
            if (!ok) {
                m_prompter.info(QStringLiteral("Ошибка при сохранении элемента!"));
                return false;
            }
        }
    }
    m_lock.release();
    return true;
}

} // namespace vorlan
