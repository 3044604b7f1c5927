#pragma once

#include "platform/QueryRowsModel.h"

#include "platform/Prompter.h"

#include <optional>

namespace vorlan {

// The list behind the selection dialog: the list statement, columns and caption of each mode,
// the chosen row, the search in modes 20 and 23, and adding, renaming and deleting the values
// of goods and product properties (modes 18 and 21).
class SelectionList
{
public:
    enum Mode {
        Units = 2,
        Projects = 3,
        PriceTypes = 7,
        GoodsProperty = 18,
        CashDesks = 19,
        Products = 20,
        ProductProperty = 21,
        Schemes = 23
    };
    static const QString kDefaultCaption;

    SelectionList(Connection &db, Prompter &prompter);

    // The property number is set before the mode switch (modes 18 and 21).
    void setPropertyNumber(int number) { m_propertyNumber = number; }
    int propertyNumber() const { return m_propertyNumber; }
    // Switches to a mode and opens its list; false for a mode the dialog does not know.
    bool setMode(int mode);
    int mode() const { return m_mode; }
    QString modeCaption() const { return m_caption; } // empty: the caption stays as it is
    bool hasSearch() const { return m_mode == Products || m_mode == Schemes; }
    bool isPropertyMode() const { return m_mode == GoodsProperty || m_mode == ProductProperty; }

    QueryRowsModel &rows() { return m_rows; }
    void refresh();
    bool isEmpty() const { return m_rows.rowCount() == 0; }

    // The row's ID and name (at most 250 characters); nothing for a missing row or for a row
    // the filter hides.
    std::optional<PickedRow> select(int row) const;

    // The searched column: "Kod" or "Name".
    void setSearchByCode(bool byCode) { m_searchByCode = byCode; }
    QString searchField() const;
    bool rowMatches(int row, const QString &text) const;
    // The first row from `from` on whose searched column begins with the text; -1 when none.
    int findRow(const QString &text, int from = 0);

    // "Filtr": only the rows whose searched column begins with the text are shown (and can be
    // chosen); off ("Nav"), every row is. Reads the whole list when it filters.
    void setFilter(bool on, const QString &text = QString());
    bool isFiltered() const { return m_filtered; }
    bool isShown(int row) const;
    int firstShown() const; // -1 when no row is shown
    bool hasShownRows() const { return firstShown() >= 0; }

    // "Новый", the edit button and the delete button of the property modes.
    bool addValue();
    bool renameValue(int row);
    bool deleteValue(int row);

private:
    QString valueTable() const;

    Connection &m_db;
    Prompter &m_prompter;
    QueryRowsModel m_rows;
    int m_mode = 0;
    int m_propertyNumber = 1;
    QString m_sql;
    QString m_caption;
    bool m_searchByCode = false;
    bool m_filtered = false;
    QString m_filterText;
};

} // namespace vorlan
