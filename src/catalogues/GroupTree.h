#pragma once

#include "data/DataServices.h"
#include "platform/Prompter.h"

#include <array>
#include <vector>

namespace vorlan {

// The two tables of a catalogue kind: goods (10) or counterparties (11).
struct CatalogueTables
{
    int kind = KindGoods;
    QString groupTable;
    QString elemTable;
    static CatalogueTables of(int kind);
};

constexpr int kMaxGroupDepth = 5;

// One group of the tree. `ancestors` are Parent1 ... Parent5 as stored.
struct GroupNode
{
    qint64 id = 0;
    qint64 kod = 0;
    QString name;
    int depth = 1;   // 1 ... 5
    int parent = -1; // index of the parent node, -1 under the root
    std::array<qint64, kMaxGroupDepth> ancestors{};
};

// The groups of a table as the tree shows them: five levels under the root, each level's
// children in code order, parents before their children. A group with Parent1 ... Parent4 all
// set sits at depth 5 under its Parent4 (Parent5 does not matter). A group whose ancestor
// columns do not lead to a listed group is left out.
std::vector<GroupNode> loadGroupTree(Connection &db, const QString &groupTable);

// The condition on the group table that lists the subgroups of a group of the given depth
// (0 = root); depths 1 ... 4 use the parameter :pIDParent.
QString subgroupCondition(int level);

// Ancestor columns of a new group under `parent` (0 = root): the parent's ancestors and the
// parent itself at the first free column; under a group of depth 5 a sibling of it.
std::array<qint64, kMaxGroupDepth> ancestorsForNewGroup(Connection &db, const QString &groupTable,
                                                        qint64 parent);

// The group dialog's behaviour: load a group or start a new one under a parent, save it.
class GroupEditor
{
public:
    struct Fields
    {
        QString kod;
        QString name;
        QString koment;
    };

    GroupEditor(DataServices &services, Prompter &prompter, int kind, qint64 parentGroup);
    // id > 0 edits that group, -1 (any id <= 0) starts a new one. False when the group is gone.
    bool load(qint64 id);
    Fields &fields() { return m_fields; }
    qint64 id() const { return m_id; }
    bool isNew() const { return m_id <= 0; }
    // True when written; the messages of a refusal are shown.
    bool save();

private:
    DataServices &m_services;
    Prompter &m_prompter;
    CatalogueTables m_tables;
    qint64 m_parent = 0;
    qint64 m_id = -1;
    Fields m_fields;
    QString m_proposedKod; // the code a new group was given on opening
};

} // namespace vorlan
