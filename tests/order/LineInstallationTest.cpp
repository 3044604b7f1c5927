/*
 * Tests LineInstallation on a line of the fixture's order: setting a service stores the service's
 * id and its price as of a date, a price type with no price stores 0, remove clears both fields,
 * and name gives a goods name or nothing.
 */
#include "LineFixture.h"

#include "order/LineInstallation.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

class LineInstallationTest : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        if (IsSkipped())
            return;
        // A second line is added so the test can check that setting a service on m_line leaves
        // other lines untouched.
        m_line = productLine(m_roller, 1000, 1000, 2);
        m_other = productLine(m_roller, 500, 500, 1);
        m_service = goods(QStringLiteral("Монтаж"), 500);
        // The service costs 500 from 1 Jan 2026 and 700 from 1 Jun 2026; the order date of 2 Mar
        // 2026 falls between the two, so 500 applies.
        services().SetPrice(m_service, m_typeCena, 700, QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    }

    const QDateTime m_orderDate = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
    qint64 m_line = 0, m_other = 0, m_service = 0;
};

TEST_P(LineInstallationTest, TheServiceTakesItsPriceOfTheDayAndComesOffWithIt)
{
    LineInstallation installation(services());
    EXPECT_DOUBLE_EQ(installation.set(m_line, m_service, m_typeCena, m_orderDate), 500)
        << "the price set before the order's date, not the later one";
    EXPECT_EQ(lineField(m_line, "id_ustanovka").toLongLong(), m_service);
    EXPECT_DOUBLE_EQ(lineField(m_line, "cena_ustanov").toDouble(), 500);
    EXPECT_EQ(lineField(m_other, "id_ustanovka").toLongLong(), 0);

    // The new price type has no price for the service, so set returns 0 and stores 0.
    const qint64 wholesale = named("tTypeCena", QStringLiteral("Оптовая"));
    EXPECT_DOUBLE_EQ(installation.set(m_line, m_service, wholesale, m_orderDate), 0)
        << "no price of that type";
    EXPECT_DOUBLE_EQ(lineField(m_line, "cena_ustanov").toDouble(), 0);

    // The service is set again first so that remove has something to clear.
    installation.set(m_line, m_service, m_typeCena, m_orderDate);
    installation.remove(m_line);
    EXPECT_EQ(lineField(m_line, "id_ustanovka").toLongLong(), 0);
    EXPECT_DOUBLE_EQ(lineField(m_line, "cena_ustanov").toDouble(), 0);
}

TEST_P(LineInstallationTest, TheNameOfAServiceAndOfNone)
{
    LineInstallation installation(services());
    EXPECT_EQ(installation.name(m_service), QStringLiteral("Монтаж"));
    // Id 0 and an id with no goods row both give no name.
    EXPECT_FALSE(installation.name(0));
    EXPECT_FALSE(installation.name(m_service + 1000));
}

VORLAN_DB_TEST_SUITE(LineInstallationTest);

} // namespace
