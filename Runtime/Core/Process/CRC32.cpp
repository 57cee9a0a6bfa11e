#include "Runtime/Core/Process/CRC32.h"

#include <array>

namespace
{
    constexpr std::array<uint32_t, 256> MakeCRC32Table()
    {
        std::array<uint32_t, 256> table{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            table[i] = c;
        }
        return table;
    }

    constexpr std::array<uint32_t, 256> kCRC32Table = MakeCRC32Table();
}

uint32_t CRC32Update(uint32_t value, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (p == nullptr)
        return value;
    for (size_t i = 0; i < count; ++i)
        value = kCRC32Table[(value ^ p[i]) & 0xFF] ^ (value >> 8);
    return value;
}

uint32_t StringHash32(const char* text)
{
    uint32_t h = 2166136261u;
    if (text != nullptr)
    {
        for (const char* p = text; *p != '\0'; ++p)
        {
            // Bytes above 127 are sign-extended, as a signed char widens.
            h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
            h *= 16777619u;
        }
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
