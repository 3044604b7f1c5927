/*
 * Reads and writes the module's parameters: the numbering mode through host parameter 42, memo
 * texts kept in t_PIn1GzPARAM rows by NumParam, the journal's document kinds as a bit mask, and
 * the workshop stage list. WorkshopStageList edits a copy of the stages and refuses each bad
 * change with a message, leaving the list as it was. check validates a whole list by rebuilding it
 * with add, which is meant to run before setWorkshopStages writes the list.
 */
#include "context/ModuleParams.h"

namespace vorlan {

namespace {
// Row NumParam of t_PIn1GzPARAM that keeps the stages; 1 keeps the order form's text.
constexpr int kStagesParam = 2;
const QString kReadyStage = QStringLiteral("Готово");
} // namespace

int numberingMode(DataServices &services)
{
    return int(services.ReadParamInt(42));
}

void setNumberingMode(DataServices &services, int mode)
{
    services.WriteParam(42, mode);
}

// Bit i becomes tick i; for example, kinds 5 with count 3 gives true, false, true.
QList<bool> ticksFromKinds(qint16 kinds, int count)
{
    QList<bool> ticks;
    for (int i = 0; i < count; ++i)
        ticks << bool(kinds & (1 << i));
    return ticks;
}

qint16 kindsFromTicks(const QList<bool> &ticks)
{
    qint16 kinds = 0;
    // Only the first 16 ticks count, one per bit of qint16; for example, {false, true} gives 2.
    for (int i = 0; i < ticks.size() && i < 16; ++i)
        if (ticks.at(i))
            kinds = qint16(kinds | (1 << i));
    // With nothing ticked, the mask becomes 1, the first kind.
    return kinds == 0 ? qint16(1) : kinds;
}

QStringList defaultWorkshopStages()
{
    return {QStringLiteral("Раскрой"), QStringLiteral("Пошив"), QStringLiteral("Сборка"),
            kReadyStage, QStringLiteral("Установка")};
}

std::optional<QString> moduleMemoParam(Connection &db, int number)
{
    Query q = db.query(
        QStringLiteral("SELECT MemoData FROM t_PIn1GzPARAM WHERE NumParam=:pNum ORDER BY ID;"));
    q.bindInt(QStringLiteral(":pNum"), number);
    q.exec();
    std::optional<QString> text;
    // Only the row with the lowest ID is read when several keep the same number.
    if (q.next())
        text = q.toText(0);
    q.finish();
    return text;
}

void setModuleMemoParam(Connection &db, int number, const QString &text)
{
    // The lock name lets only one writer for this number run the find, then the update or insert,
    // at a time; without it two desks could both find no row and insert one each.
    Transaction tx(db);
    db.lockName(QStringLiteral("t_PIn1GzPARAM:%1").arg(number));
    Query find = db.query(
        QStringLiteral("SELECT ID FROM t_PIn1GzPARAM WHERE NumParam=:pNum ORDER BY ID;"));
    find.bindInt(QStringLiteral(":pNum"), number);
    find.exec();
    // 0 means no row exists yet, so the text is inserted.
    const qint64 row = find.next() ? find.toInt(0) : 0;
    find.finish();
    if (row > 0) {
        Query q
            = db.query(QStringLiteral("UPDATE t_PIn1GzPARAM SET MemoData=:pTXT WHERE ID=:pID;"));
        q.bindMemo(QStringLiteral(":pTXT"), text).bindInt(QStringLiteral(":pID"), row);
        q.exec();
    } else {
        Query q = db.insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzPARAM (NumParam, MemoData) VALUES (:pNum, :pTXT);"));
        q.bindInt(QStringLiteral(":pNum"), number).bindMemo(QStringLiteral(":pTXT"), text);
        q.execInsert();
    }
    tx.commit();
}

QStringList workshopStages(DataServices &services)
{
    QStringList stages;
    // No row gives an empty text, which ends in the defaults.
    const QString text = moduleMemoParam(services.connection(), kStagesParam).value_or(QString());
    // Lines are trimmed and blank ones dropped; for example, " Пошив \n\nСборка" gives two stages.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            stages << name;
    }
    return stages.isEmpty() ? defaultWorkshopStages() : stages;
}

void setWorkshopStages(DataServices &services, const QStringList &stages)
{
    setModuleMemoParam(services.connection(), kStagesParam, stages.join(QLatin1Char('\n')));
}

int readyStageIndex(const QStringList &stages)
{
    const int ready = int(stages.indexOf(kReadyStage));
    // Without «Готово» the last stage counts as ready; an empty list gives 0 - 1 = -1.
    return ready >= 0 ? ready : int(stages.size()) - 1;
}

QString WorkshopStageList::nameRefusal(const QString &name, int except) const
{
    // Checks run on the trimmed name, so " пошив " collides with "Пошив".
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Название этапа не может быть пустым!");
    if (trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r')))
        return QStringLiteral("Название этапа должно быть в одну строку!");
    // except skips the stage being renamed, so a stage may be renamed to its own name in another
    // letter case.
    for (int i = 0; i < m_stages.size(); ++i)
        if (i != except && m_stages.at(i).compare(trimmed, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Этап «%1» уже есть в списке!").arg(m_stages.at(i));
    return {};
}

QString WorkshopStageList::add(const QString &name)
{
    QString refusal = nameRefusal(name, -1);
    // The trimmed name is what gets stored.
    if (refusal.isEmpty())
        m_stages << name.trimmed();
    return refusal;
}

QString WorkshopStageList::rename(int index, const QString &name)
{
    if (index < 0 || index >= m_stages.size())
        return QStringLiteral("Этап не выбран!");
    QString refusal = nameRefusal(name, index);
    if (refusal.isEmpty())
        m_stages[index] = name.trimmed();
    return refusal;
}

QString WorkshopStageList::remove(int index)
{
    if (index < 0 || index >= m_stages.size())
        return QStringLiteral("Этап не выбран!");
    // The only remaining stage cannot be removed.
    if (m_stages.size() == 1)
        return QStringLiteral("В списке должен остаться хотя бы один этап!");
    m_stages.removeAt(index);
    return {};
}

QString WorkshopStageList::moveUp(int index)
{
    if (index < 0 || index >= m_stages.size())
        return QStringLiteral("Этап не выбран!");
    if (index == 0)
        return QStringLiteral("Этап уже первый в списке.");
    m_stages.swapItemsAt(index - 1, index);
    return {};
}

QString WorkshopStageList::moveDown(int index)
{
    if (index < 0 || index >= m_stages.size())
        return QStringLiteral("Этап не выбран!");
    if (index + 1 == m_stages.size())
        return QStringLiteral("Этап уже последний в списке.");
    m_stages.swapItemsAt(index, index + 1);
    return {};
}

QString WorkshopStageList::check(const QStringList &stages)
{
    if (stages.isEmpty())
        return QStringLiteral("В списке должен остаться хотя бы один этап!");
    // Adding each name in turn to an empty list catches blanks and repeats in order; the first
    // refusal is returned.
    WorkshopStageList built;
    for (const QString &name : stages) {
        QString refusal = built.add(name);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

} // namespace vorlan
