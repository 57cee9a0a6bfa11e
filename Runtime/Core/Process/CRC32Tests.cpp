#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Process/BitsToWords.h"
#include "Runtime/Core/Process/CRC32.h"

TEST(Core_CRC32, CheckValueAndIncrementalUpdate)
{
    const char* text = "123456789";
    EXPECT_EQ(CRC32Begin(), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), text, 9)), 0xCBF43926u);

    // Feeding the bytes in pieces gives the same value.
    uint32_t crc = CRC32Begin();
    crc = CRC32Update(crc, text, 4);
    crc = CRC32Update(crc, text + 4, 0);
    crc = CRC32Update(crc, text + 4, 5);
    EXPECT_EQ(CRC32End(crc), 0xCBF43926u);

    EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), "", 0)), 0u);
    const char quick[] = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), quick, std::strlen(quick))), 0x414FA339u);
}

TEST(Core_CRC32, StringHash32KnownValues)
{
    EXPECT_EQ(StringHash32(""), 0x5902879Eu);
    EXPECT_EQ(StringHash32("abc"), 0x02062503u);
    EXPECT_EQ(StringHash32(nullptr), StringHash32(""));
    EXPECT_NE(StringHash32("Horizontal"), StringHash32("Vertical"));
}

TEST(Core_CRC32, StringHash32SignExtendsHighBytes)
{
    // Reference: FNV-1a where each byte is widened as a signed char, then the
    // shift-add avalanche.
    auto reference = [](const char* text) {
        uint32_t h = 2166136261u;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        {
            const uint32_t widened = *p >= 0x80 ? (0xFFFFFF00u | *p) : *p;
            h = (h ^ widened) * 16777619u;
        }
        h += h << 13;
        h ^= h >> 7;
        h += h << 3;
        h ^= h >> 17;
        h += h << 5;
        return h;
    };
    for (const char* text : { "caf\xC3\xA9", "\xFF", "\x80x", "plain" })
        EXPECT_EQ(StringHash32(text), reference(text)) << text;
}

TEST(Core_CRC32, BitsToWordsRoundsUp)
{
    const uint32_t cases[][2] = { { 0, 0 }, { 1, 1 }, { 31, 1 }, { 32, 1 }, { 33, 2 }, { 64, 2 }, { 65, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(BitsToWords(c[0]), c[1]) << c[0];
}
