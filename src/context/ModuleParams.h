#pragma once

#include "data/DataServices.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace vorlan {

// Order numbering (host parameter 42): 0 continuous, 1 restarts every calendar year.
int numberingMode(DataServices &services);
void setNumberingMode(DataServices &services, int mode);

// A text parameter of the module (t_PIn1GzPARAM: 1 the order form's additional information,
// 2 the workshop's stages): none while no row keeps it. Writing takes the parameter's lock name,
// so two desks saving at once write one row between them; the caller's transaction holds it.
std::optional<QString> moduleMemoParam(Connection &db, int number);
void setModuleMemoParam(Connection &db, int number, const QString &text);

// The journal's document kinds as ticks of the kinds list and back; nothing ticked keeps
// orders listed.
QList<bool> ticksFromKinds(qint16 kinds, int count);
qint16 kindsFromTicks(const QList<bool> &ticks);

// The workshop's stages a job ticket passes, in their order (module parameter 2 of
// t_PIn1GzPARAM, one name a line); the defaults while none is kept.
QStringList defaultWorkshopStages();
QStringList workshopStages(DataServices &services);
// Writes the list as it is; check it with WorkshopStageList first.
void setWorkshopStages(DataServices &services, const QStringList &stages);

// The stage at which a ticket counts as ready: «Готово» when the list has it, else the last
// one; -1 for an empty list.
int readyStageIndex(const QStringList &stages);

// The list of stages as its editor changes it: each change that would leave the list empty,
// or give it a blank name or a name it has already (in any letter case), is refused with the
// reason and changes nothing.
class WorkshopStageList
{
public:
    explicit WorkshopStageList(QStringList stages = {})
        : m_stages(std::move(stages))
    {
    }
    const QStringList &stages() const { return m_stages; }

    // Each returns the reason of a refusal, empty when done.
    QString add(const QString &name);
    QString rename(int index, const QString &name);
    QString remove(int index);
    QString moveUp(int index);
    QString moveDown(int index);
    // The reason the whole list cannot be kept, empty when it can.
    static QString check(const QStringList &stages);

private:
    QString nameRefusal(const QString &name, int except) const;

    QStringList m_stages;
};

} // namespace vorlan
