/*
 * Tests the markup table model: loading a stored table into a grid whose rows and columns are
 * captioned by thresholds, saving it back as a whole replacement, and starting a new one. grid
 * renders the model as the user sees it, one line per row behind its vertical caption. stored
 * reads the rows straight from the database in StrNum then ID order, so both sides of a save can
 * be compared. A save that fails validation or fails in the database is expected to leave the
 * stored rows as they were.
 */
#include "SchemeFixture.h"

#include "platform/RowList.h"
#include "schemes/MarkupTable.h"

#include <QSignalSpy>

namespace vorlan::test {
namespace {

class MarkupTableTest : public SchemeFixture
{
protected:
    QStringList grid(const MarkupTableModel &m)
    {
        QStringList rows;
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c)
                cells << m.data(m.index(r, c)).toString();
            // One line per row: its vertical caption, a colon, then the cells joined by spaces.
            // The table with threshold 200 and markups 3, 1, 2 gives its threshold caption
            // followed by "3 1 2".
            rows << m.headerData(r, Qt::Vertical).toString() + ": " + cells.join(' ');
        }
        return rows;
    }
    QStringList stored(qint64 kod)
    {
        QStringList rows;
        // kod is formatted into the SQL with arg. Each row comes back as StrNum/GranCenaM/Nacenka
        // text.
        const RowList l
            = loadRows(db(), QString("SELECT StrNum, GranCenaM, Nacenka FROM t_PIn1_MFCena "
                                     "WHERE Kod=%1 ORDER BY StrNum, ID;")
                                 .arg(kod));
        for (int i = 0; i < l.count(); ++i)
            rows << QString("%1/%2/%3")
                        .arg(l.text(i, "StrNum"), l.text(i, "GranCenaM"), l.text(i, "Nacenka"));
        return rows;
    }
};

TEST_P(MarkupTableTest, LoadsIntoTheGridWithCaptionsInStoredOrder)
{
    // Table 2 is stored first, so the code list has two entries whose order can be checked.
    markupTable(2, {0, 100}, {{9, 9}, {9, 9}});
    markupTable(5, {200, 0, 100.5}, {{3, 1, 2}, {30, 10, 20}, {300, 100, 200}});
    EXPECT_EQ(LoadListRTC(db()), (QList<qint64>{2, 5}));
    // The position of a code in the list, or -1 for a code the list lacks.
    EXPECT_EQ(indexOfTableCode({2, 5}, 5), 1);
    EXPECT_EQ(indexOfTableCode({2, 5}, 4), -1);

    MarkupTableModel m;
    m.LoadSChemaCena(db(), 5);
    // Thresholds keep their stored order and are not sorted: 200 stays ahead of 0.
    EXPECT_EQ(m.thresholds(), (QStringList{"200", "0", "100.5"}));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("от 100.5"));
    // Each markup under the caption of its threshold.
    EXPECT_EQ(grid(m),
              (QStringList{QString::fromUtf8("от 200: 3 1 2"), QString::fromUtf8("от 0: 30 10 20"),
                           QString::fromUtf8("от 100.5: 300 100 200")}));
    EXPECT_FALSE(m.isChanged());

    m.LoadSChemaCena(db(), 7);
    EXPECT_EQ(m.rowCount(), 0) << "a table that does not exist is empty";
}

TEST_P(MarkupTableTest, SaveReplacesTheTableAndAFailedSaveKeepsTheOldOne)
{
    markupTable(1, {0, 100}, {{1, 2}, {3, 4}});
    ScriptedPrompter prompter;
    MarkupTableModel m;
    m.LoadSChemaCena(db(), 1);
    // Nothing changed since loading, so the save returns 0 and writes nothing.
    EXPECT_EQ(m.SaveSChemaCena(db(), prompter, 1), 0) << "unchanged: nothing to save";

    QSignalSpy headers(&m, &QAbstractItemModel::headerDataChanged);
    m.setThreshold(1, "150,5"); // typed with a comma
    // Changing threshold 1 changes two captions, the column and the row at that index, hence two
    // headerDataChanged signals.
    EXPECT_EQ(headers.count(), 2);
    // The caption keeps the text as typed, with the comma, while the stored value comes back as
    // 150.5.
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), QString::fromUtf8("от 150,5"));
    EXPECT_TRUE(m.setData(m.index(1, 0), "7.25"));
    EXPECT_TRUE(m.isChanged());
    EXPECT_EQ(m.SaveSChemaCena(db(), prompter, 1), 1);
    EXPECT_FALSE(m.isChanged());
    // Row 0 keeps markups 1 and 2. Row 1 has the edited 7.25 under threshold 0 and the untouched 4
    // under 150.5.
    EXPECT_EQ(stored(1), (QStringList{"0/0/1", "0/150.5/2", "1/0/7.25", "1/150.5/4"}));

    // A cell that is not a number: the message, and the stored table as it was.
    m.setCell(0, 1, "");
    // A validation failure returns -1. The message names the row and column captions and the text
    // found, and the model stays marked changed.
    EXPECT_EQ(m.SaveSChemaCena(db(), prompter, 1), -1);
    EXPECT_EQ(prompter.infos(), QStringList{QString::fromUtf8(
                                    "Ошибка при сохранеии таблицы!\rНаценка в строке "
                                    "«от 0», столбце «от 150,5» не является числом: пусто.")});
    EXPECT_TRUE(m.isChanged());
    EXPECT_EQ(stored(1), (QStringList{"0/0/1", "0/150.5/2", "1/0/7.25", "1/150.5/4"}));

    // A database failure half-way through the rows rolls the delete back too.
    m.setCell(0, 1, "2");
    // The rebuilt table accepts only StrNum below 1 and keeps all its rows at 0. Saving therefore
    // deletes them, then fails on a row-1 insert, and the unchanged count shows the delete was
    // rolled back.
    db().execute("ALTER TABLE t_PIn1_MFCena RENAME TO t_PIn1_MFCena_old;");
    db().execute("CREATE TABLE t_PIn1_MFCena (ID INTEGER PRIMARY KEY, Kod INTEGER, StrNum INTEGER "
                 "CHECK (StrNum < 1), GranCenaM FLOAT, Nacenka FLOAT);");
    db().execute("INSERT INTO t_PIn1_MFCena (ID, Kod, StrNum, GranCenaM, Nacenka) "
                 "SELECT ID, Kod, 0, GranCenaM, Nacenka FROM t_PIn1_MFCena_old;");
    const qint64 before = count("SELECT COUNT(*) FROM t_PIn1_MFCena;");
    EXPECT_EQ(m.SaveSChemaCena(db(), prompter, 1), -1);
    // The database failure adds a second message.
    EXPECT_EQ(prompter.infos().size(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MFCena;"), before);
}

TEST_P(MarkupTableTest, NewTableStartsAtZeroAndNeedsItsCells)
{
    MarkupTableModel m;
    // Three thresholds 0, 1, 2, already marked changed, so the table is saved even before any cell
    // is edited.
    m.newTable(3);
    EXPECT_EQ(m.thresholds(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("от 2"));
    EXPECT_TRUE(m.isChanged());
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.setCell(r, c, QString::number(r * 10 + c));
    ScriptedPrompter prompter;
    EXPECT_EQ(m.SaveSChemaCena(db(), prompter, 4), 1);
    // A 3 by 3 table is 9 stored rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MFCena WHERE Kod=4;"), 9);
    MarkupTableModel back;
    back.LoadSChemaCena(db(), 4);
    EXPECT_EQ(back.cell(2, 1), "21");

    // badCell numbers the columns from 1, so threshold index 1 is reported as column 2.
    back.setThreshold(1, QString::fromUtf8("сто"));
    EXPECT_EQ(back.badCell(), QString::fromUtf8("Граница столбца 2 не является числом: «сто»."));
}

VORLAN_DB_TEST_SUITE(MarkupTableTest);

} // namespace
} // namespace vorlan::test
