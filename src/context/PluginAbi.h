#pragma once

// The two records that cross the plug-in boundary: fixed layouts, little-endian, packed.

#include <cstddef>
#include <cstdint>

namespace vorlan {

#pragma pack(push, 1)
struct HostRecord
{
    std::int32_t UserID;
    unsigned char hostData[251]; // the host's, never read
    std::int32_t UserLevel;
    unsigned char UserName[251]; // length byte + up to 250 Windows-1251 characters
};

struct MenuItemRecord
{
    std::int32_t Kind;
    std::int32_t ItemID;
    unsigned char Caption[101];  // length byte + up to 100 characters
    unsigned char ProcName[256]; // length byte + name; the module needs at least 20 bytes
};
#pragma pack(pop)

static_assert(sizeof(HostRecord) == 510);
static_assert(offsetof(HostRecord, UserLevel) == 255);
static_assert(offsetof(HostRecord, UserName) == 259);
static_assert(offsetof(MenuItemRecord, Caption) == 8);
static_assert(offsetof(MenuItemRecord, ProcName) == 109);

} // namespace vorlan
