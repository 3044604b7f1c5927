/*
 * Lists a catalogue, goods or counterparties, as a tree of groups and a list of rows, and changes
 * it: it moves, deletes and searches elements. setTypeSpr must run first. It picks the group and
 * element tables for the kind, restores the remembered group and search mode, loads the group tree
 * and fills the list. The current group (its id and tree depth, 0 for the top) drives the listing
 * and moveElement, and refresh requeries whenever the group, the grouping switch or an as-you-type
 * search text changes. Deletions run their checks and changes in one transaction and show a
 * refusal only after it ends, and close stores the current group for the next opening.
 */
#include "catalogues/CatalogueBrowser.h"

#include "data/CatalogueUses.h"
#include "data/GoodsWidth.h"

#include "platform/JetLike.h"
#include "platform/NumberFormat.h"
#include "platform/RowId.h"
#include "platform/TextWidth.h"

namespace vorlan {

namespace {
using Column = QueryRowsModel::Column;
// Named parameters bound by the queries below.
const QString kPStrSearch = QStringLiteral(":pStrSearch");
const QString kPIDParent = QStringLiteral(":pIDParent");
const QString kPParentID = QStringLiteral(":pParentID");
const QString kPID = QStringLiteral(":pID");
const QString kDeleteQuestion = QStringLiteral("Хотите действительно удалить элемент?");

// Stock and reserve in fixed format with two decimals, as the desk's figures are shown.
QString fixed2(double v)
{
    return NumberFormat::formatMoney(v, NumberFormat::DigitGrouping::None);
}
} // namespace

CatalogueBrowser::CatalogueBrowser(DataServices &services, Prompter &prompter,
                                   ModuleSettings &settings)
    : m_services(services)
    , m_prompter(prompter)
    , m_settings(settings)
{
    // The typefields column has the header "::::" and a formatter that shows no text in its cells,
    // but the row still carries the value that isGroupRow reads.
    m_rows.setColumns({{"typefields", "::::", Qt::AlignCenter,
                        [](const QVariant &) {
                            return QString();
                        }},
                       {"Kod", "Код"},
                       {"Name", "Наименование"},
                       {"koment", "Коментарий"}});
}

QString CatalogueBrowser::caption() const
{
    QString c = isGoods() ? QStringLiteral("Справочник: Номенклатура")
                          : QStringLiteral("Справочник: Контрагенты");
    // Selection mode is flagged in the caption because there activating an element picks it
    // instead of opening its editor.
    if (isSelection())
        c += QStringLiteral(" (ВЫБОР)");
    return c;
}

void CatalogueBrowser::setTypeSpr(int kind, qint64 startGroup)
{
    m_tables = CatalogueTables::of(kind);
    // An explicit start group wins; otherwise the group that close remembered for this kind is
    // used. That group is taken only if it still exists in the group table, else the list opens at
    // the top (0).
    qint64 remembered = startGroup > 0 ? startGroup
                        : isGoods()    ? m_settings.gSelGroupID_Tov
                                       : m_settings.gSelGroupID_KA;
    m_curGroupId = 0;
    if (remembered > 0 && !namesNoRow(remembered)) {
        Query q
            = m_services.connection().query(QStringLiteral("SELECT ID FROM ") + m_tables.groupTable
                                            + QStringLiteral(" WHERE ID=:pID;"));
        q.bindInt(kPID, remembered);
        q.exec();
        if (q.next())
            m_curGroupId = remembered;
    }
    // Only goods keep a remembered search mode, and any stored value outside
    // SearchByName..SearchByArticle falls back to SearchByName.
    m_searchMode = isGoods() ? int(m_settings.gSelSearchMode) : SearchByName;
    if (m_searchMode < SearchByName || m_searchMode > SearchByArticle)
        m_searchMode = SearchByName;
    m_searchText.clear();
    // loadTree must run before refresh because it sets m_curGroupLevel, which shapes the listing
    // query.
    loadTree();
    refresh();
}

void CatalogueBrowser::loadTree()
{
    m_groups = loadGroupTree(m_services.connection(), m_tables.groupTable);
    // A current group that is missing from the tree, or the top (0), gets level 0.
    const int node = nodeOf(m_curGroupId);
    m_curGroupLevel = node >= 0 ? m_groups[size_t(node)].depth : 0;
}

int CatalogueBrowser::nodeOf(qint64 groupId) const
{
    // An id of 0 or less means the top, which has no node. The search is linear over the loaded
    // tree and gives -1 when the id is absent.
    if (groupId <= 0)
        return -1;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].id == groupId)
            return int(i);
    return -1;
}

void CatalogueBrowser::selectNode(int node)
{
    // An index outside the tree selects the top.
    if (node < 0 || node >= int(m_groups.size())) {
        m_curGroupId = 0;
        m_curGroupLevel = 0;
    } else {
        m_curGroupId = m_groups[size_t(node)].id;
        m_curGroupLevel = m_groups[size_t(node)].depth;
    }
    // The flat list ignores the group, so it is requeried only when groups are shown.
    if (m_groupsOn)
        refresh();
}

void CatalogueBrowser::refresh()
{
    m_rows.close();
    Connection &db = m_services.connection();
    // Decides whether :pIDParent is bound. It is bound only with groups shown and a current level
    // from 1 to 4, so level 0 (the top) and deeper levels bind no parent for the subgroup part.
    const bool byParent = m_groupsOn && m_curGroupLevel >= 1 && m_curGroupLevel <= 4;
    QString sql;
    // With groups shown, the elements listed are those whose ParentID is the current group, so at
    // the top (0) only elements with ParentID 0 appear. Sorting by typefields first puts group
    // rows (typefields 0) before elements with a larger value.
    if (m_groupsOn) {
        // Groups and elements never share a row, so UNION ALL lists the same rows as UNION.
        sql = QStringLiteral("SELECT typefields, Kod, Name, koment, ID FROM ") + m_tables.groupTable
              + QStringLiteral(" ") + subgroupCondition(m_curGroupLevel)
              + QStringLiteral("UNION ALL SELECT typefields, kod, name, koment, ID FROM ")
              + m_tables.elemTable
              + QStringLiteral(" WHERE ((ParentID=:pParentID) AND (name LIKE :pStrSearch || '%'")
              + QLatin1String(kLikeEscapeClause) + QStringLiteral(")) ORDER BY typefields, name;");
    } else {
        // Without groups, every element that matches the search is listed whatever its group,
        // sorted by name alone.
        sql = QStringLiteral("SELECT typefields, Kod, Name, koment, ID FROM ") + m_tables.elemTable
              + QStringLiteral(" WHERE (name LIKE :pStrSearch || '%'")
              + QLatin1String(kLikeEscapeClause) + QStringLiteral(") ORDER BY name;");
    }
    Query q = db.query(sql);
    // An empty text, not NULL: the pattern is the text followed by '%'. A typed '%' or '_'
    // stands for itself.
    const QString search = searchesAsYouType() ? likeLiteral(m_searchText) : QString();
    // When searching as you type is off, the pattern is just '%' and every name matches. With the
    // text "Ab" it is the escaped "Ab" followed by '%'.
    q.bindText(kPStrSearch, search.isNull() ? QStringLiteral("") : search);
    if (byParent)
        q.bindInt(kPIDParent, m_curGroupId);
    if (m_groupsOn)
        q.bindInt(kPParentID, m_curGroupId);
    q.exec();
    // The model takes the executed query by move; m_rows.close above has already dropped the
    // previous one.
    m_rows.open(std::move(q));
}

void CatalogueBrowser::setGroupsOn(bool on)
{
    m_groupsOn = on;
    refresh();
}

bool CatalogueBrowser::isGroupRow(int row) const
{
    // Group rows carry typefields 0, and every other value counts as an element.
    return m_rows.field(row, QStringLiteral("typefields")).toInt() == 0;
}

void CatalogueBrowser::openGroup(qint64 groupId)
{
    const int node = nodeOf(groupId);
    // An id that is not in the loaded tree opens the top instead.
    m_curGroupId = node >= 0 ? groupId : 0;
    m_curGroupLevel = node >= 0 ? m_groups[size_t(node)].depth : 0;
    refresh();
}

CatalogueBrowser::Activation CatalogueBrowser::activate(int row, bool selectButton)
{
    // A row index outside the loaded rows does nothing.
    if (row < 0 || row >= m_rows.rowCount())
        return Activation::Nothing;
    if (isGroupRow(row)) {
        openGroup(rowId(row));
        return Activation::OpenedGroup;
    }
    // With the select button or in selection mode, the element is picked: its id and at most 250
    // characters of its name are kept in m_selected. Otherwise the caller is told to edit it.
    if (selectButton || isSelection()) {
        m_selected = {rowId(row),
                      leftCharacters(m_rows.field(row, QStringLiteral("name")).toString(), 250)};
        return Activation::Selected;
    }
    return Activation::EditElement;
}

void CatalogueBrowser::setSearchMode(int mode)
{
    // Search modes apply to goods only; counterparties always search by name.
    if (!isGoods())
        return;
    m_searchMode = (mode >= SearchByName && mode <= SearchByArticle) ? mode : SearchByName;
    // The mode is saved to settings at once, so setTypeSpr restores it on the next opening.
    m_settings.gSelSearchMode = m_searchMode;
    // Every switch starts from the whole list: a text typed for another mode filters nothing.
    m_searchText.clear();
    refresh();
}

void CatalogueBrowser::setSearchText(const QString &text)
{
    // When the current mode does not filter as you type, or the text is unchanged, the text is
    // only stored and no query runs.
    if (!searchesAsYouType() || text == m_searchText) {
        m_searchText = text;
        return;
    }
    m_searchText = text;
    refresh();
}

int CatalogueBrowser::searchEnter(const QString &text, int currentRow)
{
    // Only the code and article modes search on Enter. -1 means nothing was searched or found.
    if (!isGoods() || m_searchMode == SearchByName)
        return -1;
    qint64 code = -1;
    if (m_searchMode == SearchByCode) {
        bool ok = false;
        // Code mode needs a whole number: " 12 " gives 12, while "12a" shows an error and finds
        // nothing.
        code = text.trimmed().toLongLong(&ok);
        if (!ok) {
            m_prompter.error(QStringLiteral("\"%1\" не является целым числом").arg(text));
            return -1;
        }
    } else {
        // Article mode first maps the article to its kod. An unknown article gives -1, which
        // findByKod then compares with the rows' kod.
        code = codeOfArticle(text);
    }
    return findByKod(code, currentRow);
}

int CatalogueBrowser::findByKod(qint64 code, int currentRow)
{
    if (!isGoods())
        return -1;
    // The scan starts at currentRow itself (0 when negative) and goes on while ensureRow makes row
    // r available, so a row that already matches is returned again instead of the next match.
    for (int r = std::max(currentRow, 0); m_rows.ensureRow(r); ++r) {
        const QVariant kod = m_rows.field(r, QStringLiteral("kod"));
        // Rows with a NULL kod never match, even when code is 0.
        if (!kod.isNull() && kod.toLongLong() == code)
            return r;
    }
    return -1;
}

qint64 CatalogueBrowser::codeOfArticle(const QString &article)
{
    Query q = m_services.connection().query(
        QStringLiteral("SELECT kod FROM tTovar WHERE artikul=:pArt;"));
    q.bindText(QStringLiteral(":pArt"), article);
    q.exec();
    // Gives the first row's kod, or -1 when no goods row has the article. Only tTovar is searched,
    // whatever catalogue is open.
    return q.next() ? q.toInt(0) : -1;
}

QPair<QString, QString> CatalogueBrowser::stockTexts(int row)
{
    // Group rows and rows outside the list show "-" for both figures.
    if (row < 0 || row >= m_rows.rowCount() || isGroupRow(row))
        return {QStringLiteral("-"), QStringLiteral("-")};
    const qint64 id = rowId(row);
    const QDateTime now = QDateTime::currentDateTime();
    // Both figures are taken for the same moment and shown with two decimals and no digit
    // grouping.
    return {fixed2(m_services.StockBalance(id, 0, now)), fixed2(m_services.ReservedQty(id, now))};
}

bool CatalogueBrowser::moveElement(int row)
{
    if (row < 0 || row >= m_rows.rowCount() || isGroupRow(row))
        return false;
    const qint64 id = rowId(row);
    Connection &db = m_services.connection();
    // The read of the current parent and the update share one transaction, and an early return
    // never reaches the commit.
    Transaction tx(db);
    {
        Query q = db.query(QStringLiteral("SELECT ParentID FROM ") + m_tables.elemTable
                           + QStringLiteral(" WHERE ID=:pID;"));
        q.bindInt(kPID, id);
        q.exec();
        // An unknown element, or one already in the current group, stays where it is and reports
        // false.
        if (!q.next() || q.toInt(0) == m_curGroupId)
            return false;
    }
    Query q = db.query(QStringLiteral("UPDATE ") + m_tables.elemTable
                       + QStringLiteral(" SET ParentID=:pParentID WHERE ID=:pID;"));
    // At the top, m_curGroupId is 0, so the element gets ParentID 0.
    q.bindInt(kPParentID, m_curGroupId);
    q.bindInt(kPID, id);
    q.exec();
    tx.commit();
    return true;
}

int CatalogueBrowser::countReferences(qint64 id)
{
    Connection &db = m_services.connection();
    int count = 0;
    if (isGoods()) {
        // For goods, each document table kind from 1 to 10 that has a table name is counted by
        // id_tovar and the counts are added; kinds without a table are skipped.
        for (int kind = 1; kind <= 10; ++kind) {
            const QString table = DocTabTableName(kind);
            if (table.isEmpty())
                continue;
            Query q = db.query(QStringLiteral("SELECT COUNT(*) FROM ") + table
                               + QStringLiteral(" WHERE id_tovar=:pID;"));
            q.bindInt(kPID, id);
            q.exec();
            if (q.next())
                count += int(q.toInt(0));
        }
        return count;
    }
    // For counterparties, UNION (not UNION ALL) merges the three document tables, so identical ID,
    // kind and counterparty triples are counted once.
    Query q = db.query(QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT ID, kod_vid_doc, id_kontra FROM tDocPrichod WHERE "
        "id_kontra=:pID "
        "UNION SELECT ID, kod_vid_doc, id_kontra FROM tDocRaschod WHERE id_kontra=:pID "
        "UNION SELECT ID, kod_vid_doc, id_kontra FROM tDocReserv WHERE id_kontra=:pID) T;"));
    q.bindInt(kPID, id);
    q.exec();
    return q.next() ? int(q.toInt(0)) : 0;
}

bool CatalogueBrowser::delElement(qint64 id)
{
    // Nothing happens for an id of 0 or less, or when the user declines.
    if (id <= 0 || !m_prompter.confirm(kDeleteQuestion))
        return false;
    const int kind = m_tables.kind;
    Connection &db = m_services.connection();
    // The lock and reference checks, the rows that go with the element, the element and the
    // log entry: one step, so nobody can lock or use the element between the check and the
    // delete. A refusal is shown once the transaction has ended.
    QString refusal;
    try {
        Transaction tx(db);
        int refs = 0;
        // The checks run in order: a lock on the element, references from documents, then uses by
        // the module's own data. The first that applies becomes the refusal, and nothing is
        // deleted.
        if (m_services.IsBlocked(LockCatalogueElement, kind, id)) {
            refusal = QStringLiteral("Элемент справочника используется!\rУдаление запрещено!");
        } else if ((refs = countReferences(id)) > 0) {
            refusal
                = QStringLiteral("Имеются ссылки на элемент! (%1)\rУдаление запрещено!").arg(refs);
        } else if (const QList<CatalogueUse> uses = CatalogueUses(db).of(kind, id);
                   !uses.isEmpty()) {
            // The host's documents do not see the module's orders, compositions and schemes;
            // without them the orders would lose their customer or their materials.
            refusal = CatalogueUses::refusal(kind, uses);
        } else {
            // Kod and name are read before the delete for the log entry. They stay 0 and empty if
            // the row is already gone.
            qint64 kod = 0;
            QString name;
            {
                Query q = db.query(QStringLiteral("SELECT kod, name FROM ") + m_tables.elemTable
                                   + QStringLiteral(" WHERE ID=:pID;"));
                q.bindInt(kPID, id);
                q.exec();
                if (q.next()) {
                    kod = q.toInt(0);
                    name = q.toText(1);
                }
            }
            m_rows.close();
            const QString dependent = isGoods()
                                          ? QStringLiteral("DELETE FROM tCena WHERE Id_Tovar=:pID;")
                                          : QStringLiteral("DELETE FROM tBankRS WHERE id_ka=:pID;");
            // Dependent rows go first: prices for goods, bank accounts for counterparties.
            db.query(dependent).bindInt(kPID, id).exec();
            if (isGoods())
                saveGoodsMaxWidth(db, id, std::nullopt); // its roll width goes with it
            db.query(QStringLiteral("DELETE FROM ") + m_tables.elemTable
                     + QStringLiteral(" WHERE ID=:pID;"))
                .bindInt(kPID, id)
                .exec();
            // The action is logged under the kind plus 500, so kind 1 logs 501.
            m_services.LogUserAction(kind + 500, kod, QStringLiteral("Элемент справочника УДАЛЕН"),
                                     name);
            tx.commit();
        }
    } catch (const DbError &) {
        // After a database error the list, possibly closed above, is requeried and false is
        // returned.
        m_prompter.info(QStringLiteral("Ошибка при удалении элемента!"));
        refresh();
        return false;
    }
    if (!refusal.isEmpty()) {
        m_prompter.info(refusal);
        return false;
    }
    refresh();
    return true;
}

bool CatalogueBrowser::deleteGroup(qint64 id)
{
    if (id <= 0 || !m_prompter.confirm(kDeleteQuestion))
        return false;
    Connection &db = m_services.connection();
    // The emptiness check and the delete are one step: no element can arrive in between.
    QString refusal;
    try {
        Transaction tx(db);
        int k = 0;
        {
            Query q = db.query(QStringLiteral("SELECT * FROM ") + m_tables.groupTable
                               + QStringLiteral(" WHERE ID=:pID;"));
            q.bindInt(kPID, id);
            q.exec();
            // A group id that no longer exists returns false without any message.
            if (!q.next())
                return false;
            // k becomes the first of Parent1..Parent4 that is 0. For a group with Parent1=7 and
            // Parent2=0, k is 2, and the condition below takes the groups whose Parent2 is this
            // group's id. With all four set, k stays 0 and only the group itself is matched.
            for (int c = 1; c <= 4 && k == 0; ++c)
                if (q.toInt(QStringLiteral("Parent%1").arg(c)) == 0)
                    k = c;
        }
        // The group and every group below it; a group of depth 5 has none below it.
        const QString condition
            = k > 0 ? QStringLiteral(" IN (SELECT ID FROM %1 WHERE ((Parent%2=:pIDParent) OR "
                                     "(ID=:pIDParent))));")
                          .arg(m_tables.groupTable)
                          .arg(k)
                    : QStringLiteral("=:pIDParent);");
        qint64 count = 0;
        {
            Query q = db.query(QStringLiteral("SELECT COUNT(*) FROM ") + m_tables.elemTable
                               + QStringLiteral(" WHERE (ParentID") + condition);
            q.bindInt(kPIDParent, id);
            q.exec();
            count = q.next() ? q.toInt(0) : 0;
        }
        // Elements in the group or in any group below it block the delete, and their count is
        // shown in the refusal.
        if (count > 0) {
            refusal = QStringLiteral("Группа не пустая! (%1)\rУдаление запрещено!").arg(count);
        } else {
            m_rows.close();
            // The same condition deletes the group together with all groups below it.
            db.query(QStringLiteral("DELETE FROM ") + m_tables.groupTable
                     + QStringLiteral(" WHERE (ID") + condition)
                .bindInt(kPIDParent, id)
                .exec();
            tx.commit();
        }
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка при удалении группы"));
        refresh();
        return false;
    }
    if (!refusal.isEmpty()) {
        m_prompter.info(refusal);
        return false;
    }
    loadTree(); // the current group may be among the deleted ones
    // If the current group was among the deleted ones, the browser falls back to the top.
    if (nodeOf(m_curGroupId) < 0) {
        m_curGroupId = 0;
        m_curGroupLevel = 0;
    }
    refresh();
    return true;
}

void CatalogueBrowser::close()
{
    // The current group is remembered per kind, so setTypeSpr reopens it next time unless it is
    // given a start group.
    if (isGoods())
        m_settings.gSelGroupID_Tov = m_curGroupId;
    else
        m_settings.gSelGroupID_KA = m_curGroupId;
}

} // namespace vorlan
