// The product lines' service driven without an order document.
#include "LineFixture.h"

#include "order/OrderLines.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class OrderLinesServiceTest : public LineFixture
{
protected:
    OrderLines lines() { return OrderLines(services()); }
    LineCalcInput input(qint64 line) const
    {
        return lineCalcInput(m_order, line, m_typeCena, QDateTime(QDate(2026, 3, 2), QTime(10, 30)),
                             false);
    }
    QVariant shown(qint64 line, const char *field)
    {
        const RowList row = lines().line(line);
        return row.value(0, QString::fromLatin1(field));
    }
};

TEST_P(OrderLinesServiceTest, TheLineCommandsWriteWhatTheGridShows)
{
    const qint64 first = lines().addLine(m_order, m_roller);
    const qint64 second = lines().addLine(m_order, m_vertical);
    ASSERT_GT(second, first);
    const RowList all = lines().lines(m_order);
    ASSERT_EQ(all.count(), 2);
    EXPECT_EQ(all.id(0), first) << "ordered by ID";
    EXPECT_EQ(all.text(1, QStringLiteral("name")), QStringLiteral("Вертикальные жалюзи"));
    EXPECT_EQ(all.value(0, QStringLiteral("fl_auto")).toInt(), 0);
    EXPECT_TRUE(lines().line(999999).isEmpty());
    EXPECT_TRUE(lines().lines(999999).isEmpty());

    // A new name is cut to what the column holds; the product's name shows again once changed.
    const QString longName = QString(60, QChar(u'ш'));
    lines().rename(first, longName);
    EXPECT_EQ(shown(first, "name").toString(), QString(50, QChar(u'ш')));
    EXPECT_EQ(OrderLines::storedName(longName), QString(50, QChar(u'ш')));
    lines().changeProduct(first, m_vertical);
    EXPECT_EQ(shown(first, "idProd").toLongLong(), m_vertical);

    // The sum follows the quantity at the price given, and the price for the quantity given; a
    // typed price makes the line manual, the "А" column automatic again.
    lines().setQuantity(first, 3, 120);
    EXPECT_EQ(lineField(first, "kolvo").toDouble(), 3.0);
    EXPECT_EQ(lineField(first, "summa").toDouble(), 360.0);
    lines().setPrice(first, 150.5, 3);
    EXPECT_EQ(lineField(first, "cena").toDouble(), 150.5);
    EXPECT_EQ(lineField(first, "summa").toDouble(), 451.5);
    EXPECT_EQ(lineField(first, "fl_auto").toInt(), 1);
    lines().setManual(first, false);
    EXPECT_EQ(lineField(first, "fl_auto").toInt(), 0);
    EXPECT_EQ(lineField(second, "kolvo").toDouble(), 0.0) << "the other line untouched";
}

TEST_P(OrderLinesServiceTest, SchemesAttachAsCopiesAndALineGoesWithItsRows)
{
    const qint64 catalogue = catalogueScheme();
    const qint64 line = productLine(m_roller, 1000, 1000, 1);
    const qint64 other = productLine(m_roller, 1000, 1000, 1);
    EXPECT_EQ(lines().attachScheme(m_order, QStringLiteral("5"), line, 999999), 0);
    EXPECT_EQ(lineField(line, "id_schema").toLongLong(), 0) << "nothing copied, nothing linked";

    const qint64 copy = lines().attachScheme(m_order, QStringLiteral("5"), line, catalogue);
    ASSERT_GT(copy, catalogue);
    EXPECT_EQ(lineField(line, "id_schema").toLongLong(), copy);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT name FROM t_PIn1_MF WHERE ID=%1;").arg(copy)).toString(),
        QStringLiteral("СХЕМА по док. заказа №5"));

    // Taking the scheme off takes the rows it gave, not the calculated nor the user's own.
    materialRow(line, m_fabric, 1, 250, 0);
    materialRow(line, m_fabric, 2, 250, 1);
    materialRow(line, m_tube, 1, 80, 2);
    lines().removeScheme(line, copy);
    EXPECT_EQ(lineField(line, "id_schema").toLongLong(), 0);
    EXPECT_EQ(materialRows(line).size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF;")), 1) << "the catalogue's";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF_Tab;")), 1);

    // A line goes with its rows, its replacement rows and its scheme copy; its choices stay.
    const qint64 again = lines().attachScheme(m_order, QStringLiteral("5"), line, catalogue);
    db().execute(
        QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_Str_Doc_Prod) VALUES (%1);").arg(line));
    db().execute(QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod) VALUES (%1);").arg(line));
    materialRow(other, m_fabric, 1, 250, 0);
    lines().remove(line, again);
    EXPECT_TRUE(lines().line(line).isEmpty());
    EXPECT_TRUE(materialRows(line).isEmpty());
    EXPECT_EQ(materialRows(other).size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTZ;")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF WHERE ID=%1;").arg(again)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1_MF_Tab;")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_PIn1DUDoc;")), 1);
}

// A size typed is worked out with the value and checked, nothing written; the write then puts
// that work in place, or the size alone while the calculation is off.
TEST_P(OrderLinesServiceTest, ASizeIsWorkedOutFirstAndWrittenAfterwards)
{
    compositionRow(m_roller, 1, m_fabric, QStringLiteral("a*b/1000000"));
    compositionRow(m_roller, 2, m_tube, QStringLiteral("a/1000"));
    const qint64 line = productLine(m_roller, 1000, 2000, 2);

    const OrderLines::SizeChange change
        = lines().workOutSize(input(line), OrderLines::Size::Width, 1200, true);
    ASSERT_TRUE(change.work);
    EXPECT_TRUE(change.failure.isEmpty());
    EXPECT_TRUE(change.check.ruleFree()) << "the catalogue has no rule for the product";
    EXPECT_EQ(lineField(line, "a_param").toDouble(), 1000.0) << "nothing written yet";
    EXPECT_TRUE(materialRows(line).isEmpty());

    const std::optional<LineCalcOutcome> outcome = lines().writeSize(change);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, LineCalcOutcome::Calculated);
    EXPECT_EQ(lineField(line, "a_param").toDouble(), 1200.0);
    EXPECT_EQ(lineField(line, "b_param").toDouble(), 2000.0);
    EXPECT_EQ(materialRows(line), (QList<QVariantList>{{m_fabric, 4.8, 250.0, 1200.0, 0},
                                                       {m_tube, 2.4, 80.0, 192.0, 0}}));
    const double summa = lineField(line, "summa").toDouble();
    EXPECT_GT(summa, 0.0);

    // The calculation off: the height alone, the goods of the marks to be worked out again.
    const OrderLines::SizeChange off
        = lines().workOutSize(input(line), OrderLines::Size::Height, 1500, false);
    EXPECT_FALSE(off.work);
    EXPECT_FALSE(lines().writeSize(off));
    EXPECT_EQ(lineField(line, "b_param").toDouble(), 1500.0);
    EXPECT_EQ(lineField(line, "summa").toDouble(), summa);
    EXPECT_TRUE(lineField(line, "ogr_tovar").isNull());
    EXPECT_EQ(materialRows(line).size(), 2);

    // A composition quantity that is no number: the write stops at it with nothing written.
    compositionRow(m_vertical, 1, m_tube, QStringLiteral("12 руб"));
    const qint64 broken = productLine(m_vertical, 1000, 1000, 1);
    const OrderLines::SizeChange failed
        = lines().workOutSize(input(broken), OrderLines::Size::Width, 1100, true);
    EXPECT_FALSE(failed.work);
    EXPECT_TRUE(failed.failure.contains(QStringLiteral("не является числом")))
        << failed.failure.toStdString();
    EXPECT_THROW(lines().writeSize(failed), LineCalcError);
    EXPECT_EQ(lineField(broken, "a_param").toDouble(), 1000.0);
}

VORLAN_DB_TEST_SUITE(OrderLinesServiceTest);

} // namespace
