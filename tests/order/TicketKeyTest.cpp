/*
 * Tests the text key printed on a job ticket. ticketKey builds it from a line id and an item
 * number, parseTicketKey reads a typed or scanned key back, and ticketItemCount says how many
 * tickets a line quantity needs.
 */
#include "order/TicketKey.h"

#include <gtest/gtest.h>

namespace vorlan {
namespace {

TEST(TicketKeyTest, KeyReadsBackAsScannersTypeIt)
{
    EXPECT_EQ(ticketKey(1042, 2), QStringLiteral("Z1042-2"));
    const struct
    {
        const char *typed;
        qint64 line;
        int item;
    } good[] = {
        {"Z1042-2", 1042, 2},
        {"  z7-1\n", 7, 1},
        {"Я15-3", 15, 3}, // the same key on a Russian layout
        {"я15-12", 15, 12},
    };
    // Surrounding whitespace, lower case and the Cyrillic first letter all parse to the same line
    // and item.
    for (const auto &c : good) {
        const auto key = parseTicketKey(QString::fromUtf8(c.typed));
        ASSERT_TRUE(key.has_value()) << c.typed;
        EXPECT_EQ(key->lineId, c.line) << c.typed;
        EXPECT_EQ(key->item, c.item) << c.typed;
    }
    // Rejected inputs include missing parts, zero ids, trailing text, an inner space, an extra
    // part, a wrong letter and a line id too large for qint64.
    for (const char *bad : {"", "Z", "Z12", "Z12-", "Z-1", "Z0-1", "Z12-0", "Z12-1x", "X12-1",
                            "Z12 -1", "Z12-1-1", "Z99999999999999999999-1", "12-1"})
        EXPECT_FALSE(parseTicketKey(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(TicketKeyTest, EveryBlindOfALineHasATicket)
{
    const struct
    {
        double quantity;
        int tickets;
    } cases[] = {{0, 1}, {-2, 1}, {0.5, 1}, {1, 1}, {1.2, 2}, {2, 2}, {2.0000000001, 2}, {5, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(ticketItemCount(c.quantity), c.tickets) << c.quantity;
}

} // namespace
} // namespace vorlan
