/*
 * Tests QueryRowsModel over a goods table, opened either lazily on a running Query or filled at
 * once through setRows with loadRows. The fixture fills tTovar through fillGoods, and goods() runs
 * the statement ordered by kod, so row i holds kod i + 1. The parameterised tests run per database
 * through VORLAN_DB_TEST_SUITE and check chunked reading, display and alignment, marks and
 * in-place editing. A plain test checks rowAfterRefresh.
 */
#include "support/TestDatabase.h"

#include "platform/NumberFormat.h"
#include "platform/QueryRowsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace vorlan;
using namespace vorlan::test;

namespace {

// Each test calls fillGoods before opening goods(), so the statement finds the rows it reads.
class ListModelTest : public HostDbTest
{
protected:
    // Goods 1..count named "Товар 0001".., every third without a comment, koef_ei = kod / 4.
    void fillGoods(int count)
    {
        // All inserts go in one transaction, which is committed only after the statement is
        // finished.
        Transaction tx(db());
        // One prepared statement serves every row; each pass replaces all four bindings before
        // exec.
        Query q = db().query(QStringLiteral("INSERT INTO tTovar (kod, name, koef_ei, koment) "
                                            "VALUES (:pKod, :pName, :pKoef, :pKoment);"));
        for (int i = 1; i <= count; ++i) {
            q.bindInt(QStringLiteral(":pKod"), i);
            q.bindText(QStringLiteral(":pName"),
                       QStringLiteral("Товар %1").arg(i, 4, 10, QLatin1Char('0')));
            // For example, kod 1 gives 0.25 and kod 7 gives 1.75; the tests later expect "0,25"
            // and "1.75".
            q.bindDouble(QStringLiteral(":pKoef"), i / 4.0);
            // Kod 3, 6, 9… get a null QString; the tests expect row 2's comment to read back as an
            // invalid, NULL field.
            q.bindText(QStringLiteral(":pKoment"),
                       i % 3 == 0 ? QString() : QStringLiteral("к %1").arg(i));
            q.exec();
        }
        q.finish();
        tx.commit();
    }
    Query goods()
    {
        Query q = db().query(
            QStringLiteral("SELECT ID, kod, name, koef_ei, koment FROM tTovar ORDER BY kod;"));
        q.exec();
        return q;
    }
    // The spec has six columns while the statement yields five. "missing" has no field and shows
    // empty. "KOD" is upper case against the query's kod, to check lookup in any case. ID carries
    // the flag that GridTest shows hiding a column. KOD is the only column with the fifth flag
    // set, and it is the one the tests expect centred.
    static QList<ColumnSpec> columns()
    {
        return {{QStringLiteral("ID"), QString(), 0, true},
                {QStringLiteral("KOD"), QStringLiteral("Код"), 6, false, true},
                {QStringLiteral("name"), QStringLiteral("Наименование"), 30},
                {QStringLiteral("koef_ei"), QStringLiteral("К.Е.И."), 8},
                {QStringLiteral("koment"), QStringLiteral("Комментарий"), 20},
                {QStringLiteral("missing"), QStringLiteral("Нет такого"), 5}};
    }
};

} // namespace

TEST_P(ListModelTest, ReadsAStatementInChunksAsTheViewAsks)
{
    // Two full chunks plus 40 rows, so reading to the end takes three reads and the last one is
    // partial.
    const int total = QueryRowsModel::kChunk * 2 + 40;
    fillGoods(total);
    QueryRowsModel model(columns());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.open(goods());
    // Opening reads only one chunk, so kChunk rows show and more can be fetched.
    EXPECT_EQ(model.rowCount(), QueryRowsModel::kChunk) << "the first screen only";
    EXPECT_TRUE(model.canFetchMore());
    EXPECT_TRUE(model.isOpen());

    // Row kChunk + 5 lies in the second chunk, so exactly one more chunk is read. That leaves
    // 2·kChunk rows and a single rowsInserted signal.
    EXPECT_TRUE(model.ensureRow(QueryRowsModel::kChunk + 5));
    EXPECT_EQ(model.rowCount(), QueryRowsModel::kChunk * 2);
    ASSERT_EQ(inserted.size(), 1);
    // A rowsInserted signal carries (parent, first, last), so items 1 and 2 are kChunk and
    // 2·kChunk − 1.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), QueryRowsModel::kChunk);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), QueryRowsModel::kChunk * 2 - 1);

    // The tester reads the rest as a view would and checks every change from now on. (Qt 6.4's
    // tester reads on from inside its own check of a reset and then takes those rows for a
    // change during the reset, so it starts on an open model.)
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // IDs are taken to rise with kod, so the largest ID sits in the last row, total − 1.
    const qint64 lastId = scalar(QStringLiteral("SELECT MAX(ID) FROM tTovar;")).toLongLong();
    // findId has to read the third, partial chunk to reach that row, which leaves the whole
    // statement read.
    EXPECT_EQ(model.findId(lastId), total - 1) << "finding a row reads on to it";
    EXPECT_TRUE(model.allRead());
    EXPECT_FALSE(model.canFetchMore());
    // Rows run from 0 to total − 1, so ensureRow(total) has nothing left to read and returns
    // false.
    EXPECT_FALSE(model.ensureRow(total));
    EXPECT_EQ(model.findId(-5), -1);
    EXPECT_EQ(model.rows().count(), total);
    // The name pads kod to four digits; the expected text adds a single "0", so it holds only
    // while total has three digits.
    EXPECT_EQ(model.field(total - 1, QStringLiteral("NAME")).toString(),
              "Товар 0" + QString::number(total));

    // Closing drops both the rows and the statement, so nothing is left to fetch.
    model.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isOpen());
    EXPECT_FALSE(model.canFetchMore());
}

// Both ways of filling the model must answer every query the same, over the same seven goods.
TEST_P(ListModelTest, RowsReadAtOnceAndLazilyShowTheSame)
{
    fillGoods(7);
    NumberFormat::forceDecimalSeparator(QChar(','));
    QueryRowsModel lazy(columns());
    lazy.open(goods());
    QueryRowsModel atOnce(columns());
    atOnce.setRows(loadRows(db(), QStringLiteral("SELECT ID, kod, name, koef_ei, koment FROM "
                                                 "tTovar ORDER BY kod;")));
    for (QueryRowsModel *m : {&lazy, &atOnce}) {
        ASSERT_EQ(m->rowCount(), 7);
        // The column count follows the spec's six columns, not the five fields of the statement.
        ASSERT_EQ(m->columnCount(), 6);
        EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "Наименование");
        EXPECT_EQ(m->columnOf(QStringLiteral("NAME")), 2);
        EXPECT_EQ(m->columnOf(QStringLiteral("kod")), 1) << "fields in any case";
        EXPECT_EQ(m->columnOf(QStringLiteral("Parent")), -1);
        EXPECT_EQ(m->index(0, 1).data().toString(), "1");
        EXPECT_EQ(m->index(0, 3).data().toString(), "0,25") << "numbers in the workstation's form";
        EXPECT_EQ(m->index(0, 3).data(Qt::EditRole).toString(), "0,25");
        EXPECT_EQ(m->index(1, 4).data().toString(), "к 2");
        EXPECT_EQ(m->index(2, 4).data().toString(), "") << "NULL shows empty";
        EXPECT_FALSE(m->field(2, QStringLiteral("koment")).isValid());
        EXPECT_EQ(m->index(0, 5).data().toString(), "") << "a field the rows lack";
        EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignCenter);
        EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignLeft | Qt::AlignVCenter);
        // id(4) maps back to row 4 through the rows' own index.
        EXPECT_EQ(m->rows().rowOfId(m->id(4)), 4);
        // The second argument is the row the search starts at. Row 6 is found from row 3, while
        // row 2 lies before it, so that search returns −1.
        EXPECT_EQ(m->findId(m->id(6), 3), 6);
        EXPECT_EQ(m->findId(m->id(2), 3), -1) << "only from the given row on";
        // Seven rows fit in the first chunk, so opening reaches the statement's end and closes it,
        // given kChunk is larger than 7.
        EXPECT_FALSE(m->isOpen()) << "seven rows: the statement is read to its end";
    }
    // Changing the separator after reading changes the shown text, so numbers are formatted when
    // the data is asked for, not when the row is read.
    NumberFormat::forceDecimalSeparator(QChar('.'));
    EXPECT_EQ(lazy.index(6, 3).data().toString(), "1.75");

    // A column's own format shows instead, for display only.
    lazy.setColumns({{"koef_ei", "К", Qt::AlignRight, [](const QVariant &v) {
                          // For row 6, koef_ei is 1.75; times 4 that gives 7, shown as "7 шт".
                          return QStringLiteral("%1 шт").arg(v.toDouble() * 4);
                      }}});
    // After setColumns the model has only the koef_ei column, so it is column 0.
    EXPECT_EQ(lazy.index(6, 0).data().toString(), "7 шт");
    // The edit role bypasses the column's formatter and gives the number in the forced form.
    EXPECT_EQ(lazy.index(6, 0).data(Qt::EditRole).toString(), "1.75");
    // An empty QChar lifts the forcing, so later tests follow the locale again.
    NumberFormat::forceDecimalSeparator(QChar());
}

TEST_P(ListModelTest, MarksAndInPlaceEditing)
{
    fillGoods(3);
    QueryRowsModel model(columns());
    // Here the tester watches from before opening, so opening and every mark and edit are checked
    // as changes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.open(goods());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A mark is set by field name and row; it emits one dataChanged for that single cell, (1, 2).
    model.setMark(1, QStringLiteral("NAME"), QStringLiteral("Ошибка!"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(1, 2));
    EXPECT_TRUE(model.index(1, 2).data(QueryRowsModel::MarkRole).toBool());
    EXPECT_EQ(model.index(1, 2).data(Qt::ToolTipRole).toString(), "Ошибка!");
    EXPECT_FALSE(model.index(0, 2).data(QueryRowsModel::MarkRole).toBool());
    EXPECT_FALSE(model.index(1, 1).data(QueryRowsModel::MarkRole).toBool());
    EXPECT_FALSE(model.index(1, 1).data(Qt::ToolTipRole).isValid());
    // An empty hint clears the mark; the field name matches in any case.
    model.setMark(1, QStringLiteral("name"), QString());
    EXPECT_FALSE(model.index(1, 2).data(QueryRowsModel::MarkRole).toBool()) << "an empty hint";
    model.setMark(0, QStringLiteral("koment"), QStringLiteral("?"));
    // Reopening replaces the rows, and the mark on row 0 goes with the old ones.
    model.open(goods());
    EXPECT_FALSE(model.index(0, 4).data(QueryRowsModel::MarkRole).toBool())
        << "marks go with the rows they were set on";

    // Without a writer nothing is editable.
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    QStringList written;
    // The editable field "Name" matches the column "name" in any case. The writer receives the
    // spec's spelling, as the expected "2/name/Новое" shows.
    model.setEditable({QStringLiteral("Name")}, [&](int row, const QString &field,
                                                    const QString &text) {
        written << QStringLiteral("%1/%2/%3").arg(row).arg(field, text);
        // The owner re-reads the list from inside the writer.
        model.setRows(loadRows(db(), QStringLiteral("SELECT ID, name FROM tTovar ORDER BY kod;")));
    });
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 4)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 4), QStringLiteral("x")));
    // Only the edit role writes; a display-role setData is refused without calling the writer.
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_TRUE(model.setData(model.index(2, 2), QStringLiteral("Новое")));
    EXPECT_EQ(written, QStringList{QStringLiteral("2/name/Новое")});
    EXPECT_EQ(model.rowCount(), 3);

    // Read-only overrides the editable fields and stops the writer from being called, so written
    // keeps its one entry.
    model.setReadOnly(true);
    EXPECT_TRUE(model.isReadOnly());
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("y")));
    EXPECT_EQ(written.size(), 1);
}

VORLAN_DB_TEST_SUITE(ListModelTest);

TEST(RowAfterRefresh, SameRowLastOrFirst)
{
    const struct
    {
        int oldRow, count;
        bool toLast;
        int expected;
    } cases[] = {
        {2, 5, false, 2}, {5, 5, false, 0},  {5, 5, true, 4},  {-1, 3, false, 0},
        {-1, 3, true, 2}, {0, 0, false, -1}, {3, 0, true, -1},
    };
    // For example, old row 5 of 5 falls back to row 0, or to row 4 when toLast is set. With no old
    // row (−1), the first or last row is chosen. With no rows at all the answer is −1.
    for (const auto &c : cases)
        EXPECT_EQ(rowAfterRefresh(c.oldRow, c.count, c.toLast), c.expected)
            << c.oldRow << " of " << c.count << (c.toLast ? " to last" : "");
}
