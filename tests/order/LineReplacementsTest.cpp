/*
 * Tests LineReplacements on two lines of one order. add records a material to replace, with no new
 * material yet. setActual fills in the new material, setCalculated swaps the old one, clearActual
 * empties the new one again, and remove deletes the row. All rows of the order share
 * t_PIn1GzZakTZ, but rows() returns only the rows of the line asked for.
 */
#include "LineFixture.h"

#include "order/LineReplacements.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class LineReplacementsTest : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        if (IsSkipped())
            return;
        // Two lines are added so the test can check that each line's replacement table stays
        // separate.
        m_line = productLine(m_roller, 1000, 1000, 1);
        m_other = productLine(m_roller, 500, 500, 1);
        m_chain = goods(QStringLiteral("Цепь"), 30);
    }
    // id_mat_old, NameOLD, id_mat_new, NameNEW of each row of the line.
    QList<QVariantList> table(qint64 line)
    {
        // A new LineReplacements reads the rows on every call, so the table shows what is stored,
        // not what one object holds.
        const RowList rows = LineReplacements(services()).rows(line);
        QList<QVariantList> out;
        for (int r = 0; r < rows.count(); ++r)
            out.append({rows.value(r, QStringLiteral("id_mat_old")).toLongLong(),
                        rows.text(r, QStringLiteral("NameOLD")),
                        rows.value(r, QStringLiteral("id_mat_new")).toLongLong(),
                        rows.text(r, QStringLiteral("NameNEW"))});
        return out;
    }

    qint64 m_line = 0, m_other = 0, m_chain = 0;
};

using Rows = QList<QVariantList>;

TEST_P(LineReplacementsTest, ARowDropsItsMaterialUntilTheActualOneIsSet)
{
    LineReplacements replacements(services());
    replacements.add(m_order, m_line, m_tube);
    replacements.add(m_order, m_line, m_fabric);
    replacements.add(m_order, m_other, m_fabric);
    // Rows come back in the order they were added; a row with no actual material shows id 0 and an
    // empty name.
    EXPECT_EQ(table(m_line), (Rows{{m_tube, QStringLiteral("Труба 25"), 0LL, QString()},
                                   {m_fabric, QStringLiteral("Ткань Лён"), 0LL, QString()}}));
    // The count is three: two rows for m_line and one for m_other, all under the same m_order.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTZ WHERE id_doc=%1;").arg(m_order))
            .toLongLong(),
        3);

    // Row 0 is the tube row, the first one added.
    const qint64 first = replacements.rows(m_line).id(0);
    replacements.setActual(first, m_chain);
    EXPECT_EQ(table(m_line).first(),
              (QVariantList{m_tube, QStringLiteral("Труба 25"), m_chain, QStringLiteral("Цепь")}));
    // setCalculated changes only the old material; the actual chain set before is kept.
    replacements.setCalculated(first, m_fabric);
    EXPECT_EQ(table(m_line).first(), (QVariantList{m_fabric, QStringLiteral("Ткань Лён"), m_chain,
                                                   QStringLiteral("Цепь")}));
    EXPECT_EQ(table(m_other).size(), 1) << "the other line's table is its own";
}

TEST_P(LineReplacementsTest, ARowComesOffInTwoSteps)
{
    LineReplacements replacements(services());
    replacements.add(m_order, m_line, m_tube);
    replacements.add(m_order, m_line, m_fabric);
    const qint64 first = replacements.rows(m_line).id(0);
    replacements.setActual(first, m_chain);

    // clearActual keeps the row and its old material and empties only the new one; remove then
    // deletes the whole row.
    replacements.clearActual(first);
    EXPECT_EQ(table(m_line).first(),
              (QVariantList{m_tube, QStringLiteral("Труба 25"), 0LL, QString()}))
        << "dropped again";
    replacements.remove(first);
    EXPECT_EQ(table(m_line), (Rows{{m_fabric, QStringLiteral("Ткань Лён"), 0LL, QString()}}));
}

VORLAN_DB_TEST_SUITE(LineReplacementsTest);

} // namespace
