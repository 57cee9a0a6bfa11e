// Rectf describes itself with one routine (version 2: x, y, width, height);
// here it runs through every transfer function, and an older stored layout is
// read by field name.
#include "Runtime/Core/Transform/RectTransform.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
// A rect as an older build stored it: version 1, the size first, and an
// integer "x".
struct OldStoredRect
{
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    float width;
    float height;
    int32_t x;
    float y;
};

// The converters are installed with the persistent manager; these tests
// install them for themselves.
class Serialize_RectfOlderLayout : public ::testing::Test
{
protected:
    void SetUp() override { RegisterBuiltinTypeTreeConverters(); }
    void TearDown() override { ClearTypeTreeConverters(); }
};
}  // namespace

TEST(Serialize_Rectf, StoredAsFourFloatsInBothByteOrders)
{
    Rectf source{1.5f, -2.0f, 640.0f, 480.25f};
    const std::vector<uint8_t> bytes = WriteBytes(source);
    ASSERT_EQ(16u, bytes.size());
    float stored[4];
    std::memcpy(stored, bytes.data(), sizeof(stored));
    EXPECT_EQ(1.5f, stored[0]);
    EXPECT_EQ(-2.0f, stored[1]);
    EXPECT_EQ(640.0f, stored[2]);
    EXPECT_EQ(480.25f, stored[3]);

    Rectf read{0, 0, 0, 0};
    ReadResult result = ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(16u, result.endPosition);
    EXPECT_EQ(source, read);

    std::vector<uint8_t> big = bytes;
    for (size_t i = 0; i < big.size(); i += 4)
        std::reverse(big.begin() + i, big.begin() + i + 4);
    Rectf swapped{0, 0, 0, 0};
    EXPECT_FALSE(ReadBytes<SwappedBinaryReadTransfer>(big, swapped).failed);
    EXPECT_EQ(source, swapped);

    ReferenceRemapTransfer remap(nullptr);
    swapped.Transfer(remap);
    EXPECT_EQ(source, swapped);
}

TEST(Serialize_Rectf, TypeTreeIsVersionTwoWithFourFloats)
{
    Rectf rect{0, 0, 0, 0};
    TypeTree tree;
    BuildTypeTree(rect, tree, "m_Rect");
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Rectf", root.Type());
    EXPECT_EQ(2, root.GetNode()->m_Version);
    EXPECT_EQ(16, root.GetNode()->m_ByteSize);
    const char* const names[] = {"x", "y", "width", "height"};
    TypeTreeIterator field = root.Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(name, field.Name());
        EXPECT_STREQ("float", field.Type());
        EXPECT_EQ(4, field.GetNode()->m_ByteSize);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());

    // The current layout read through its own tree.
    Rectf source{3.0f, 4.0f, 5.0f, 6.0f};
    Rectf read{0, 0, 0, 0};
    EXPECT_FALSE(ReadWithTypeTree(tree, WriteBytes(source), read, kNoTransferOptions, "m_Rect").failed);
    EXPECT_EQ(source, read);
}

TEST_F(Serialize_RectfOlderLayout, ReadByFieldNameWithConversion)
{
    OldStoredRect old{100.0f, 50.0f, -7, 2.5f};
    TypeTree oldTree;
    BuildTypeTree(old, oldTree);
    const std::vector<uint8_t> bytes = WriteBytes(old);

    Rectf read{0, 0, 0, 0};
    ReadResult result = ReadWithTypeTree(oldTree, bytes, read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(-7.0f, read.x);  // stored "int", converted
    EXPECT_EQ(2.5f, read.y);
    EXPECT_EQ(100.0f, read.width);
    EXPECT_EQ(50.0f, read.height);
}
