/*
 * Tests gradient evaluation, baking and serialization against hand-computed values. MakeGradient
 * assembles key sets, and the evaluation tests compare fixed-point colours from them, while the
 * baking tests check that the merged table agrees with direct evaluation. The serialization tests
 * run Gradient::Transfer through an in-memory writer, then feed the bytes, unchanged or
 * byte-swapped, to a reader. The transfer object also logs field names and versions, so the order
 * of fields is checked as well as the bytes.
 */
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using mathtest::Describe;

// Stand-in for the serialization layer's binary transfer functions: primitives
// at their width with no padding, Align() pads to 4, and the swapping reader
// reverses every multi-byte primitive as a big-endian stream needs.
template<bool kReading, bool kSwapping = false>
class MemoryTransfer
{
public:
    // Keeps a reference, so the vector must outlive the transfer. A writer should start with an
    // empty vector, because m_Position starts at zero and is taken as the stream offset.
    explicit MemoryTransfer(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

    bool IsReading() const { return kReading; }
    bool ConvertEndianess() const { return kSwapping; }
    void SetVersion(int version) { versions.push_back(version); }

    template<class U>
    void Transfer(U& value, const char* name)
    {
        // Logged before a compound field descends into its own Transfer, so a parent's name
        // precedes the names of its parts.
        names.push_back(name);
        if constexpr (std::is_arithmetic_v<U>)
        {
            uint8_t raw[sizeof(U)];
            if constexpr (kReading)
            {
                // There is no bounds check here: the stream must hold every byte the fields ask
                // for.
                std::memcpy(raw, m_Bytes.data() + m_Position, sizeof(U));
                if (kSwapping)
                    std::reverse(raw, raw + sizeof(U));
                std::memcpy(&value, raw, sizeof(U));
            }
            else
            {
                std::memcpy(raw, &value, sizeof(U));
                m_Bytes.insert(m_Bytes.end(), raw, raw + sizeof(U));
            }
            // Advances in both modes, so that Align() pads a writer and skips in a reader by the
            // same amount.
            m_Position += sizeof(U);
        }
        else
        {
            value.Transfer(*this);
        }
    }

    void Align()
    {
        names.push_back("<align>");
        // A gradient's fields end at byte 66, so two steps bring the position to 68. The reader
        // skips padding without looking at its value.
        while (m_Position % 4 != 0)
        {
            if (!kReading)
                m_Bytes.push_back(0);
            ++m_Position;
        }
    }

    size_t Position() const { return m_Position; }

    std::vector<std::string> names;
    std::vector<int> versions;

private:
    std::vector<uint8_t>& m_Bytes;
    size_t m_Position = 0;
};

// Fills colour and alpha keys independently into the shared slots, at most eight of each. The
// alpha inside a colour key's ColorRGBA32 is ignored; slots without an alpha key keep the alpha of
// the default gradient. Times are stored in the order given, so callers pass them ascending.
Gradient MakeGradient(std::initializer_list<std::pair<uint16_t, ColorRGBA32>> colorKeys,
                      std::initializer_list<std::pair<uint16_t, uint8_t>> alphaKeys)
{
    Gradient g;
    int i = 0;
    for (const auto& k : colorKeys)
    {
        g.ctime[i] = k.first;
        g.key[i].r = k.second.r;
        g.key[i].g = k.second.g;
        g.key[i].b = k.second.b;
        ++i;
    }
    g.m_NumColorKeys = static_cast<uint8_t>(i);
    i = 0;
    for (const auto& k : alphaKeys)
    {
        g.atime[i] = k.first;
        g.key[i].a = k.second;
        ++i;
    }
    g.m_NumAlphaKeys = static_cast<uint8_t>(i);
    return g;
}
}

TEST(Core_Gradient, DefaultIsOpaqueWhiteFromZeroToOne)
{
    Gradient g;
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    EXPECT_EQ(0xFFFFFFFFu, g.key[0].GetUInt32());
    EXPECT_EQ(0xFFFFFFFFu, g.key[1].GetUInt32());
    // Transfer writes all eight slots whatever the counts say, so the unused ones need a defined
    // value too.
    for (int i = 2; i < Gradient::kMaxKeys; ++i)
        EXPECT_EQ(0u, g.key[i].GetUInt32());
    EXPECT_EQ(0, g.ctime[0]);
    EXPECT_EQ(65535, g.ctime[1]);
    EXPECT_EQ(0, g.atime[0]);
    EXPECT_EQ(65535, g.atime[1]);

    BakedGradient baked;
    baked.Build(g);
    // Colour and alpha keys share the times 0 and 65535, so four merged entries reduce to two.
    ASSERT_EQ(2u, baked.count);
    EXPECT_EQ(0u, baked.times[0]);
    EXPECT_EQ(65535u, baked.times[1]);
    EXPECT_EQ(0xFFFFFFFFu, baked.colors[0].GetUInt32());
    EXPECT_EQ(0xFFFFFFFFu, baked.colors[1].GetUInt32());
    // 2^24 / 65535 is 256 in integer division, plus 1.
    EXPECT_EQ(257u, baked.rcp[1]);
}

TEST(Core_Gradient, FixedPointInterpolationRoundsTowardsMinusInfinity)
{
    // Black to white and back; at the midpoint the fraction is 128/256, so a
    // rising channel reaches 127 and a falling one drops to 127 as well
    // (255 + floor(-127.5)), not 128.
    Gradient g = MakeGradient({{0, ColorRGBA32(0, 255, 10, 0)}, {65535, ColorRGBA32(255, 0, 10, 0)}},
                              {{0, 255}, {65535, 0}});
    EXPECT_EQ(ColorRGBA32(127, 127, 10, 127), g.EvaluateKeyTime(32768)) << Describe(g.EvaluateKeyTime(32768));
    EXPECT_EQ(ColorRGBA32(0, 255, 10, 255), g.EvaluateKeyTime(0));
    // At the last key the fraction is 256, not 255, so 255 * 256 >> 8 reaches the end value
    // exactly.
    EXPECT_EQ(ColorRGBA32(255, 0, 10, 0), g.EvaluateKeyTime(65535));
    // Evaluate adds 0.5 before truncating, which brings 32768 / 65535 back to key time 32768.
    EXPECT_EQ(g.EvaluateKeyTime(32768), g.Evaluate(32768 / 65535.0f));
    EXPECT_EQ(g.EvaluateKeyTime(0), g.Evaluate(-3.0f));
    EXPECT_EQ(g.EvaluateKeyTime(65535), g.Evaluate(7.0f));
}

TEST(Core_Gradient, AlphaComesFromAlphaKeysNotColourKeys)
{
    // Colour keys at 0, 16384, 65535 carry alphas 0, 255, 0 in their shared
    // key slots, but alpha keys only span 0..65535 with alphas 0 and 255:
    // at 16384 the fraction is 64/256, so alpha is 63 (the colour segment
    // alone would give 255).
    Gradient g = MakeGradient({{0, ColorRGBA32(0, 0, 0, 0)}, {16384, ColorRGBA32(200, 0, 0, 0)},
                               {65535, ColorRGBA32(0, 0, 0, 0)}},
                              {{0, 0}, {65535, 255}});
    g.key[2].a = 0;
    // 16384 is also the right end of the first colour segment, so its fraction is 256 and red is
    // exactly 200.
    ColorRGBA32 c = g.EvaluateKeyTime(16384);
    EXPECT_EQ(ColorRGBA32(200, 0, 0, 63), c) << Describe(c);
}

TEST(Core_Gradient, BakeMergesKeyTimes)
{
    Gradient g = MakeGradient({{0, ColorRGBA32(0, 0, 0, 0)}, {65535, ColorRGBA32(255, 255, 255, 0)}},
                              {{0, 255}, {32768, 0}, {65535, 255}});
    BakedGradient baked;
    baked.Build(g);
    ASSERT_EQ(3u, baked.count);
    EXPECT_EQ(0u, baked.times[0]);
    EXPECT_EQ(32768u, baked.times[1]);
    EXPECT_EQ(65535u, baked.times[2]);
    // Both reciprocals come to 513: 2^24 / 32768 is 512 exactly, and 2^24 / 32767 truncates to
    // 512, each plus 1.
    EXPECT_EQ(16777216u / 32768u + 1u, baked.rcp[1]);
    EXPECT_EQ(16777216u / 32767u + 1u, baked.rcp[2]);
    for (uint32_t j = 0; j < baked.count; ++j)
        EXPECT_EQ(g.EvaluateKeyTime(baked.times[j]), baked.colors[j]) << j;
    // The new entry has an interpolated colour, 255 * 128 >> 8 = 127, but the exact alpha 0 of the
    // key at that time.
    EXPECT_EQ(ColorRGBA32(127, 127, 127, 0), baked.colors[1]) << Describe(baked.colors[1]);
}

TEST(Core_Gradient, BakeOfFullGradientHasSixteenSortedTimes)
{
    Gradient g;
    g.m_NumColorKeys = 8;
    g.m_NumAlphaKeys = 8;
    for (int i = 0; i < 8; ++i)
    {
        g.ctime[i] = static_cast<uint16_t>(i * 9000);
        g.atime[i] = static_cast<uint16_t>(i * 9000 + 4500);
    }
    BakedGradient baked;
    baked.Build(g);
    // All sixteen times differ, so removing duplicates drops none and the table is filled to
    // kMaxTimes.
    ASSERT_EQ(16u, baked.count);
    // The order must be strict: Build divides by the gap between neighbours, and equal times would
    // make that zero.
    for (uint32_t j = 1; j < baked.count; ++j)
        EXPECT_LT(baked.times[j - 1], baked.times[j]);
}

TEST(Core_Gradient, CountsAboveEightAreNeverReadPastTheKeys)
{
    Gradient g;
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 9;
    BakedGradient baked;
    baked.Build(g); // must not read past the 8 stored keys
    EXPECT_LE(baked.count, 16u);

    // Build clamps only its own copies of the counts; the stored 200 and 9 change here.
    g.FixupKeyCountsAfterRead();
    EXPECT_EQ(8, g.m_NumColorKeys);
    EXPECT_EQ(8, g.m_NumAlphaKeys);
}

TEST(Core_Gradient, TransferWritesFieldsInOrderAndAligns)
{
    Gradient g;
    std::vector<uint8_t> bytes;
    MemoryTransfer<false> writer(bytes);
    g.Transfer(writer);

    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
    {
        expected.push_back("key" + std::to_string(i));
        // Each colour adds one nested field, its packed word, right after its key name.
        expected.push_back("rgba");
    }
    for (int i = 0; i < 8; ++i)
        expected.push_back("ctime" + std::to_string(i));
    for (int i = 0; i < 8; ++i)
        expected.push_back("atime" + std::to_string(i));
    expected.push_back("m_NumColorKeys");
    expected.push_back("m_NumAlphaKeys");
    expected.push_back("<align>");
    EXPECT_EQ(expected, writer.names);
    // One SetVersion(2) call for each of the eight colours.
    EXPECT_EQ(std::vector<int>(8, 2), writer.versions);
    // 8 words, 16 times, two counts, two bytes of padding.
    EXPECT_EQ(68u, bytes.size());
    EXPECT_EQ(0xFF, bytes[0]);
    // Keys take bytes 0-31, times 32-63 and the counts 64 and 65, which leaves 66 and 67 as zero
    // padding.
    EXPECT_EQ(0, bytes[66]);
    EXPECT_EQ(0, bytes[67]);
    EXPECT_STREQ("GradientNEW", Gradient::GetTypeString());
    EXPECT_STREQ("ColorRGBA", ColorRGBA32::GetTypeString());
}

TEST(Core_Gradient, ReadFixesKeyCountsBelowTwo)
{
    Gradient source;
    source.key[0] = ColorRGBA32(10, 20, 30, 40);
    // Differs from key 0 in every channel, so the repair's copy shows in the result.
    source.key[1] = ColorRGBA32(1, 2, 3, 4);
    source.ctime[0] = 500;
    source.ctime[1] = 600;
    source.atime[0] = 700;
    source.atime[1] = 800;
    source.m_NumColorKeys = 1;
    // With no alpha keys at all, the repair still takes key 0's alpha, 40.
    source.m_NumAlphaKeys = 0;
    std::vector<uint8_t> bytes;
    MemoryTransfer<false> writer(bytes);
    source.Transfer(writer);
    // The writer leaves the value alone; only readers repair.
    EXPECT_EQ(1, source.m_NumColorKeys);

    Gradient read;
    MemoryTransfer<true> reader(bytes);
    read.Transfer(reader);
    // The reader consumed the trailing padding as well, so a following object would start aligned.
    EXPECT_EQ(bytes.size(), reader.Position());
    EXPECT_EQ(2, read.m_NumColorKeys);
    EXPECT_EQ(2, read.m_NumAlphaKeys);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), read.key[0]);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), read.key[1]);
    EXPECT_EQ(0, read.ctime[0]);
    EXPECT_EQ(65535, read.ctime[1]);
    EXPECT_EQ(0, read.atime[0]);
    EXPECT_EQ(65535, read.atime[1]);
    // Both keys now hold the same colour, so the fraction has no effect.
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), read.Evaluate(0.5f));
}

TEST(Core_Gradient, SwappedReadKeepsColourBytesInMemoryOrder)
{
    Gradient source;
    source.key[0] = ColorRGBA32(1, 2, 3, 4);
    source.key[2] = ColorRGBA32(5, 6, 7, 8);
    // The two bytes differ, so a missed swap would read 0x3412. The default 65535 could not show
    // that, being the same in either order.
    source.ctime[1] = 0x1234;
    source.m_NumColorKeys = 3;
    std::vector<uint8_t> bytes;
    MemoryTransfer<false> writer(bytes);
    source.Transfer(writer);

    // Make the stream big-endian: colour words stay as bytes r, g, b, a, the
    // 16-bit times are byte-reversed.
    std::vector<uint8_t> bigEndian = bytes;
    // Bytes 32 to 63 are the sixteen times; the single-byte counts after them need no swap.
    for (size_t offset = 32; offset < 64; offset += 2)
        std::swap(bigEndian[offset], bigEndian[offset + 1]);

    Gradient read;
    MemoryTransfer<true, true> reader(bigEndian);
    read.Transfer(reader);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), read.key[0]) << Describe(read.key[0]);
    EXPECT_EQ(ColorRGBA32(5, 6, 7, 8), read.key[2]) << Describe(read.key[2]);
    EXPECT_EQ(0x1234, read.ctime[1]);
    EXPECT_EQ(65535, read.atime[1]);
    EXPECT_EQ(3, read.m_NumColorKeys);
}
