// Gradient and ColorRGBA32 describe themselves with one routine each; here
// they run through every transfer function.
#include "Runtime/Core/Math/Gradient.h"

#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
Gradient MakeGradient()
{
    Gradient g;
    g.key[0] = ColorRGBA32(10, 20, 30, 40);
    g.key[1] = ColorRGBA32(50, 60, 70, 80);
    g.key[2] = ColorRGBA32(1, 2, 3, 4);
    g.ctime[0] = 0;
    g.ctime[1] = 0x1234;
    g.ctime[2] = 65535;
    g.atime[0] = 0;
    g.atime[1] = 65535;
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 2;
    return g;
}

void ExpectSameGradient(const Gradient& a, const Gradient& b)
{
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(a.key[i], b.key[i]) << i;
        EXPECT_EQ(a.ctime[i], b.ctime[i]) << i;
        EXPECT_EQ(a.atime[i], b.atime[i]) << i;
    }
    EXPECT_EQ(a.m_NumColorKeys, b.m_NumColorKeys);
    EXPECT_EQ(a.m_NumAlphaKeys, b.m_NumAlphaKeys);
}
}  // namespace

TEST(Serialize_Gradient, RoundTripsThroughBothByteOrders)
{
    Gradient source = MakeGradient();
    const std::vector<uint8_t> bytes = WriteBytes(source);
    // Eight colour words, sixteen times, two counts, two bytes of padding.
    ASSERT_EQ(68u, bytes.size());
    EXPECT_EQ(10, bytes[0]);
    EXPECT_EQ(40, bytes[3]);

    Gradient read;
    EXPECT_FALSE(ReadBytes<BinaryReadTransfer>(bytes, read).failed);
    ExpectSameGradient(source, read);

    // Big-endian: colour words are stored as bytes r, g, b, a in every
    // stream (the swapped read of the word is swapped back); the 16-bit times
    // are reversed.
    std::vector<uint8_t> big = bytes;
    for (size_t i = 32; i < 64; i += 2)
        std::swap(big[i], big[i + 1]);
    Gradient swapped;
    EXPECT_FALSE(ReadBytes<SwappedBinaryReadTransfer>(big, swapped).failed);
    ExpectSameGradient(source, swapped);
}

TEST(Serialize_Gradient, TypeTreeAndTreeGuidedRead)
{
    Gradient source = MakeGradient();
    TypeTree tree;
    BuildTypeTree(source, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("GradientNEW", root.Type());
    TypeTreeIterator key0 = root.Children();
    EXPECT_STREQ("key0", key0.Name());
    EXPECT_STREQ("ColorRGBA", key0.Type());
    EXPECT_EQ(2, key0.GetNode()->m_Version);
    EXPECT_STREQ("unsigned int", key0.Children().Type());
    EXPECT_EQ(4, key0.GetNode()->m_ByteSize);
    EXPECT_STREQ("m_NumAlphaKeys", root.Last().Name());
    EXPECT_NE(0u, root.Last().GetNode()->m_MetaFlag & kAlignBytesFlag);

    const std::vector<uint8_t> bytes = WriteBytes(source);
    Gradient read;
    EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
    ExpectSameGradient(source, read);

    ReferenceRemapTransfer remap(nullptr);
    read.Transfer(remap);
    ExpectSameGradient(source, read);
}
