/*
 * Maps a catalogue kind to its group and element tables. It works with groups that store their
 * whole ancestor chain in the columns Parent1 onward instead of a single parent link.
 * loadGroupTree reads those columns into a flat node list ordered parent-first. subgroupCondition
 * gives the WHERE clause for the children of a group at a level, and ancestorsForNewGroup derives
 * a child's columns. GroupEditor loads and saves one group and uses those columns when it inserts
 * a new one.
 */
#include "catalogues/GroupTree.h"

#include <QHash>

namespace vorlan {

CatalogueTables CatalogueTables::of(int kind)
{
    // Any kind other than counterparties falls back to the goods tables.
    if (kind == KindCounterparties)
        return {kind, QStringLiteral("tGroupKontra"), QStringLiteral("tKontra")};
    return {KindGoods, QStringLiteral("tGroupTovar"), QStringLiteral("tTovar")};
}

namespace {
std::array<qint64, kMaxGroupDepth> readAncestors(const Query &q)
{
    std::array<qint64, kMaxGroupDepth> a{};
    for (int k = 0; k < kMaxGroupDepth; ++k)
        a[size_t(k)] = q.toInt(QStringLiteral("Parent%1").arg(k + 1));
    return a;
}

// Depth of a group from its ancestor columns: the number of the first of Parent1 ... Parent4
// that is 0. With all four set the group is at the deepest level under its Parent4, whatever
// Parent5 holds.
int depthOf(const std::array<qint64, kMaxGroupDepth> &a)
{
    // Example: Parent1=3 and Parent2=0 give depth 2, a group under 3; all zeros give depth 1, a
    // top group.
    for (int k = 0; k < kMaxGroupDepth - 1; ++k)
        if (a[size_t(k)] == 0)
            return k + 1;
    return kMaxGroupDepth;
}
} // namespace

std::vector<GroupNode> loadGroupTree(Connection &db, const QString &groupTable)
{
    std::vector<GroupNode> rows;
    {
        Query q = db.query(QStringLiteral("SELECT ID, kod, name, Parent1, Parent2, Parent3, "
                                          "Parent4, Parent5 FROM %1 ORDER BY kod, ID;")
                               .arg(groupTable));
        q.exec();
        while (q.next()) {
            GroupNode n;
            n.id = q.toInt(0);
            n.kod = q.toInt(1);
            n.name = q.toText(2);
            n.ancestors = readAncestors(q);
            n.depth = depthOf(n.ancestors);
            rows.push_back(std::move(n));
        }
    }
    // Level by level, so every parent is placed before its children and children keep the
    // code order of the rows.
    std::vector<GroupNode> nodes;
    QHash<qint64, int> placed; // group ID -> node index
    // Depth 1 rows are placed directly. A deeper row needs its parent, the ancestor one column
    // before its depth, to be placed already at the level above. Its parent's chain must also
    // match the row's earlier columns, or the row is skipped, and so are all its descendants.
    for (int depth = 1; depth <= kMaxGroupDepth; ++depth) {
        for (const GroupNode &row : rows) {
            // A repeated ID is placed only once.
            if (row.depth != depth || placed.contains(row.id))
                continue;
            GroupNode n = row;
            if (depth > 1) {
                // Example: group 12 with Parent1=3 and Parent2=9 has depth 3; node 9 must sit at
                // depth 2 with its own Parent1 equal to 3.
                const int p = placed.value(row.ancestors[size_t(depth - 2)], -1);
                if (p < 0 || nodes[size_t(p)].depth != depth - 1)
                    continue;
                bool sameLine = true;
                for (int k = 0; k < depth - 2; ++k)
                    sameLine = sameLine
                               && nodes[size_t(p)].ancestors[size_t(k)] == row.ancestors[size_t(k)];
                if (!sameLine)
                    continue;
                n.parent = p;
            }
            placed.insert(n.id, int(nodes.size()));
            nodes.push_back(std::move(n));
        }
    }
    return nodes;
}

QString subgroupCondition(int level)
{
    // Level n from 1 to 3 selects groups whose column n is the parent and whose next column is 0.
    // Level 4 ignores Parent5. The level 0 and default clauses carry no :pIDParent placeholder.
    switch (level) {
    case 0:
        return QStringLiteral("WHERE Parent1=0 ");
    case 1:
        return QStringLiteral("WHERE ((Parent1=:pIDParent) AND (Parent2=0)) ");
    case 2:
        return QStringLiteral("WHERE ((Parent2=:pIDParent) AND (Parent3=0)) ");
    case 3:
        return QStringLiteral("WHERE ((Parent3=:pIDParent) AND (Parent4=0)) ");
    case 4:
        return QStringLiteral("WHERE Parent4=:pIDParent ");
    default:
        return QStringLiteral("WHERE Parent1=-1 ");
    }
}

std::array<qint64, kMaxGroupDepth> ancestorsForNewGroup(Connection &db, const QString &groupTable,
                                                        qint64 parent)
{
    std::array<qint64, kMaxGroupDepth> result{};
    // No parent, or a parent that is not found, gives all zeros: a top-level group.
    if (parent <= 0)
        return result;
    Query q = db.query(QStringLiteral("SELECT * FROM ") + groupTable
                       + QStringLiteral(" WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), parent);
    q.exec();
    if (!q.next())
        return result;
    const auto p = readAncestors(q);
    // The parent's set columns are copied and the parent fills the first empty one: parent 9 with
    // [3,0,...] gives [3,9,0,...]. When that first empty slot is the last column, the parent is
    // not written, so the new group gets the parent's own chain and sits beside it at the deepest
    // level.
    for (int k = 0; k < kMaxGroupDepth; ++k) {
        if (p[size_t(k)] > 0) {
            result[size_t(k)] = p[size_t(k)];
        } else {
            if (k < kMaxGroupDepth - 1)
                result[size_t(k)] = parent;
            break;
        }
    }
    return result;
}

GroupEditor::GroupEditor(DataServices &services, Prompter &prompter, int kind, qint64 parentGroup)
    : m_services(services)
    , m_prompter(prompter)
    , m_tables(CatalogueTables::of(kind))
    , m_parent(parentGroup)
{
}

bool GroupEditor::load(qint64 id)
{
    m_fields = {};
    m_proposedKod.clear();
    if (id <= 0) {
        // A new group is marked by -1 and starts with the next free group code proposed.
        m_id = -1;
        m_fields.kod = QString::number(m_services.NextGroupCode(m_tables.kind));
        m_proposedKod = m_fields.kod;
        return true;
    }
    m_id = id;
    Query q = m_services.connection().query(QStringLiteral("SELECT * FROM ") + m_tables.groupTable
                                            + QStringLiteral(" WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    if (!q.next()) {
        q.finish();
        // The requested group was not found; the message is shown and the caller gets false.
        m_prompter.info(QStringLiteral("Ошибка при передаче параметра!"));
        return false;
    }
    m_fields.kod = q.toText(QStringLiteral("kod"));
    m_fields.name = q.toText(QStringLiteral("name"));
    m_fields.koment = q.toText(QStringLiteral("koment"));
    return true;
}

bool GroupEditor::save()
{
    // The code is checked after trimming and the name as typed.
    if (m_fields.kod.trimmed().isEmpty() || m_fields.name.isEmpty()) {
        m_prompter.info(QStringLiteral("Не заполнены обязательные поля!"));
        return false;
    }
    // The code goes into the statement as a number only.
    bool ok = false;
    qint64 kod = m_fields.kod.trimmed().toLongLong(&ok);
    if (!ok) {
        m_prompter.info(QStringLiteral("Ошибка при заполнении числовых полей!"));
        return false;
    }
    Connection &db = m_services.connection();
    // An existing group changes only its code, name and comment; its place in the tree stays the
    // same.
    if (!isNew()) {
        Query q = db.query(QStringLiteral("UPDATE ") + m_tables.groupTable
                           + QStringLiteral(" SET kod=:pKod, name=:pNameGroup, koment=:pKoment "
                                            "WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pKod"), kod);
        q.bindText(QStringLiteral(":pNameGroup"), m_fields.name);
        q.bindText(QStringLiteral(":pKoment"), m_fields.koment);
        q.bindInt(QStringLiteral(":pID"), m_id);
        q.exec();
        return true;
    }
    // The parent's ancestors are read and the group inserted in one step. Every ancestor
    // column is written; those the group does not use hold 0, as their default does.
    Transaction tx(db);
    // The proposed code is taken again with the insert: another desk may have used it since.
    const bool retaken = m_fields.kod.trimmed() == m_proposedKod;
    // Example: proposed 7 and left at 7 stores whatever NextGroupCode returns now; a code the user
    // typed is kept.
    if (retaken)
        kod = m_services.NextGroupCode(m_tables.kind);
    const auto ancestors = ancestorsForNewGroup(db, m_tables.groupTable, m_parent);
    // Groups are written with typefields 0, while the element editors insert rows with 1.
    Query q = db.insertQuery(
        QStringLiteral("INSERT INTO ") + m_tables.groupTable
        + QStringLiteral(" (typefields, Parent1, Parent2, Parent3, Parent4, Parent5, kod, name, "
                         "koment) VALUES (0, :pParent1, :pParent2, :pParent3, :pParent4, "
                         ":pParent5, :pKod, :pNameGroup, :pKoment);"));
    for (int k = 0; k < kMaxGroupDepth; ++k)
        q.bindInt(QStringLiteral(":pParent%1").arg(k + 1), ancestors[size_t(k)]);
    q.bindInt(QStringLiteral(":pKod"), kod);
    q.bindText(QStringLiteral(":pNameGroup"), m_fields.name);
    q.bindText(QStringLiteral(":pKoment"), m_fields.koment);
    const qint64 id = q.execInsert();
    tx.commit();
    // The new ID makes isNew false, so saving again updates this group.
    m_id = id;
    if (retaken)
        m_fields.kod = QString::number(kod);
    return true;
}

} // namespace vorlan
