#pragma once

#include "catalogues/GroupTree.h"
#include "platform/QueryRowsModel.h"

#include "context/ModuleContext.h"

namespace vorlan {

// The behaviour of the two-pane catalogue of goods or counterparties: the group tree, the
// grid of the current group's subgroups and elements, search, selection, moving elements and
// deleting groups and elements with their reference checks.
class CatalogueBrowser
{
public:
    enum SearchMode { SearchByName = 0, SearchByCode = 1, SearchByArticle = 2 };
    enum SprModes { ModeSelect = 1, ModeBrowse = 0 };
    enum class Activation { Nothing, OpenedGroup, Selected, EditElement };

    CatalogueBrowser(DataServices &services, Prompter &prompter, ModuleSettings &settings);

    // Tables, caption and the remembered group of the kind (10 or 11); builds the tree and
    // fills the grid.
    void setTypeSpr(int kind, qint64 startGroup = 0);
    void setModeSpr(int mode) { m_sprMode = mode; }
    int sprType() const { return m_tables.kind; }
    int sprMode() const { return m_sprMode; }
    bool isSelection() const { return m_sprMode == ModeSelect; }
    bool isGoods() const { return m_tables.kind == KindGoods; }
    const CatalogueTables &tables() const { return m_tables; }
    QString caption() const;

    // Tree.
    void loadTree();
    const std::vector<GroupNode> &groups() const { return m_groups; }
    int nodeOf(qint64 groupId) const; // -1 when the group is not in the tree
    // The user chose a tree node (-1 = root): the current group follows; the grid only while
    // groups are on.
    void selectNode(int node);
    qint64 curGroupId() const { return m_curGroupId; }
    int curGroupLevel() const { return m_curGroupLevel; }

    // Grid.
    QueryRowsModel &rows() { return m_rows; }
    void refresh();
    bool groupsOn() const { return m_groupsOn; }
    void setGroupsOn(bool on);
    bool isGroupRow(int row) const;
    qint64 rowId(int row) const { return m_rows.id(row); }
    void openGroup(qint64 groupId);
    // Double click, Enter or "Выбрать" on a row: a group opens; an element is selected in
    // selection mode (or by the select button) and otherwise asks for its editor.
    Activation activate(int row, bool selectButton = false);
    const PickedRow &selectedElement() const { return m_selected; }

    // Search.
    int searchMode() const { return m_searchMode; }
    // Switches the mode and shows the whole list again (the name filter is cleared).
    void setSearchMode(int mode);
    bool searchesAsYouType() const { return !isGoods() || m_searchMode == SearchByName; }
    void setSearchText(const QString &text); // name filter: requeries when it changed
    QString searchText() const { return m_searchText; }
    // Enter in the code or article mode: the row found from `currentRow` on, or -1.
    int searchEnter(const QString &text, int currentRow);
    int findByKod(qint64 code, int currentRow);
    qint64 codeOfArticle(const QString &article);

    // Stock and reserve of a row, as the two fields show them.
    QPair<QString, QString> stockTexts(int row);

    // Moves the row's element into the current group; true when it was moved.
    bool moveElement(int row);
    // Deletions: each asks "Хотите действительно удалить элемент?", checks and deletes in one
    // transaction, reports a refusal itself and returns true when something was deleted.
    bool deleteGroup(qint64 id);
    bool delElement(qint64 id);

    // Remembers the current group for the next opening.
    void close();

private:
    int countReferences(qint64 id);

    DataServices &m_services;
    Prompter &m_prompter;
    ModuleSettings &m_settings;
    CatalogueTables m_tables;
    int m_sprMode = ModeBrowse;
    std::vector<GroupNode> m_groups;
    qint64 m_curGroupId = 0;
    int m_curGroupLevel = 0;
    bool m_groupsOn = true;
    int m_searchMode = SearchByName;
    QString m_searchText;
    QueryRowsModel m_rows;
    PickedRow m_selected;
};

} // namespace vorlan
