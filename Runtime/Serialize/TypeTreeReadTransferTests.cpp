#include "Runtime/Serialize/TypeTreeReadTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
struct Point
{
    static const char* GetTypeString() { return "Point"; }
    int32_t x = 0;
    int32_t y = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct Tagged
{
    static const char* GetTypeString() { return "Tagged"; }
    SmallString name;
    uint8_t kind = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(kind, "kind");
        transfer.Align();
    }
};

// The layout the data was written with.
struct StoredV1
{
    static const char* GetTypeString() { return "Thing"; }
    int32_t a = 0;
    SmallString text;
    dynamic_array<SmallString> tags;
    uint8_t flag = 0;
    float speed = 0;
    dynamic_array<Point> points;
    dynamic_array<Tagged> tagged;
    int64_t big = 0;
    PPtr<Object> ref;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(a, "a");
        transfer.Transfer(text, "text");
        transfer.Transfer(tags, "tags");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(speed, "speed");
        transfer.Transfer(points, "points");
        transfer.Transfer(tagged, "tagged");
        transfer.Transfer(big, "big");
        transfer.Transfer(ref, "ref");
    }
};

StoredV1 MakeStored()
{
    StoredV1 v;
    v.a = -77;
    v.text = "some text that is skipped";
    v.tags.push_back(SmallString("one"));
    v.tags.push_back(SmallString("three"));
    v.flag = 1;
    v.speed = 2.5f;
    v.points.push_back(Point{1, 2});
    v.points.push_back(Point{3, 4});
    v.points.push_back(Point{5, 6});
    Tagged t1;
    t1.name = "first";
    t1.kind = 4;
    Tagged t2;
    t2.name = "second one";
    t2.kind = 9;
    v.tagged.push_back(t1);
    v.tagged.push_back(t2);
    v.big = 0x123456789ALL;
    v.ref = PPtr<Object>::FromInstanceID(-42);
    return v;
}

// The running code: other order, a renamed type for speed, a new field, and
// no interest in text and tags.
struct CurrentV2
{
    static const char* GetTypeString() { return "Thing"; }
    int64_t big = 0;
    double speed = -1;
    int32_t a = 0;
    dynamic_array<Tagged> tagged;
    dynamic_array<Point> points;
    PPtr<Object> ref;
    int32_t added = 555;
    uint8_t flag = 0;
    bool versionWasCurrent = false;
    bool versionWasThree = false;
    bool versionAtMostTwo = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        versionWasCurrent = transfer.IsCurrentVersion();
        versionWasThree = transfer.IsOldVersion(3);
        versionAtMostTwo = transfer.IsVersionSmallerOrEqual(2);
        transfer.Transfer(big, "big");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(a, "a");
        transfer.Transfer(tagged, "tagged");
        transfer.Transfer(points, "points");
        transfer.Transfer(ref, "ref");
        transfer.Transfer(added, "added");
        transfer.Transfer(flag, "flag");
    }
};

bool FloatToDouble(void* data, TypeTreeReadTransfer& transfer)
{
    float stored = 0;
    transfer.GetCachedReader().ReadAt(stored, static_cast<uint64_t>(transfer.GetCurrentDataPosition()));
    if (transfer.ConvertEndianess())
        SwapEndianBytes(stored);
    *static_cast<double*>(data) = stored;
    return true;
}
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, FindsFieldsByNameWhereverTheyAreStored)
{
    StoredV1 stored = MakeStored();
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);

    CurrentV2 read;
    const ReadResult result = ReadWithTypeTree(tree, bytes, read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(0x123456789ALL, read.big);
    EXPECT_EQ(-77, read.a);
    EXPECT_EQ(1, read.flag);
    ASSERT_EQ(3u, read.points.size());
    EXPECT_EQ(5, read.points[2].x);
    EXPECT_EQ(6, read.points[2].y);
    ASSERT_EQ(2u, read.tagged.size());
    EXPECT_EQ("first", read.tagged[0].name);
    EXPECT_EQ(4, read.tagged[0].kind);
    EXPECT_EQ("second one", read.tagged[1].name);
    EXPECT_EQ(9, read.tagged[1].kind);
    EXPECT_EQ(-42, read.ref.GetInstanceID());
    // Absent from the data: keeps its value.
    EXPECT_EQ(555, read.added);
    // Stored as "float", asked as "double", no converter: untouched.
    EXPECT_EQ(-1.0, read.speed);
    // Stored version 3, current 4.
    EXPECT_FALSE(read.versionWasCurrent);
    EXPECT_TRUE(read.versionWasThree);
    EXPECT_FALSE(read.versionAtMostTwo);
}

TEST(Serialize_TypeTreeReadTransfer, RegisteredConverterChangesTheType)
{
    StoredV1 stored = MakeStored();
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);
    RegisterTypeTreeConverter("float", "double", &FloatToDouble);
    CurrentV2 read;
    ReadWithTypeTree(tree, bytes, read);
    RegisterTypeTreeConverter("float", "double", nullptr);
    EXPECT_EQ(2.5, read.speed);
    EXPECT_EQ(nullptr, FindTypeTreeConverter("float", "double"));
}

TEST(Serialize_TypeTreeReadTransfer, SameLayoutReadsLikeTheBinaryReader)
{
    StoredV1 stored = MakeStored();
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);
    StoredV1 read;
    EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
    EXPECT_EQ(stored.text, read.text);
    ASSERT_EQ(2u, read.tags.size());
    EXPECT_EQ("three", read.tags[1]);
    EXPECT_EQ(2.5f, read.speed);
    EXPECT_EQ(stored.big, read.big);
}

namespace
{
struct SmallStored
{
    static const char* GetTypeString() { return "Small"; }
    int16_t s = 0;
    int32_t i = 0;
    SmallString str;
    dynamic_array<uint16_t> shorts;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(s, "s");
        transfer.Align();
        transfer.Transfer(i, "i");
        transfer.Transfer(str, "str");
        transfer.Transfer(shorts, "shorts");
    }
};
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, SwapsEveryValueOfABigEndianStream)
{
    SmallStored shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    const std::vector<uint8_t> big = {0x12, 0x34, 0, 0,              // s, padding
                                      0xFF, 0xFF, 0xFF, 0xFE,        // i = -2
                                      0, 0, 0, 3, 'a', 'b', 'c', 0,  // str
                                      0, 0, 0, 2, 0xAB, 0xCD, 0x00, 0x01};
    SmallStored read;
    EXPECT_FALSE(ReadWithTypeTree(tree, big, read, kSwapEndianess).failed);
    EXPECT_EQ(0x1234, read.s);
    EXPECT_EQ(-2, read.i);
    EXPECT_EQ("abc", read.str);
    ASSERT_EQ(2u, read.shorts.size());
    EXPECT_EQ(0xABCD, read.shorts[0]);
    EXPECT_EQ(0x0001, read.shorts[1]);
}

TEST(Serialize_TypeTreeReadTransfer, BadStoredCountFailsInsteadOfLooping)
{
    SmallStored shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    std::vector<uint8_t> bytes = {0x34, 0x12, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    LogCapture log;
    SmallStored read;
    read.str = "kept?";
    const ReadResult result = ReadWithTypeTree(tree, bytes, read);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(read.str.empty());
    EXPECT_EQ(1, log.Count("[Position out of bounds!]"));
}

TEST(Serialize_TypeTreeReadTransfer, RootNameMismatchIsReportedAndReadingGoesOn)
{
    SmallStored stored;
    stored.i = 99;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);
    LogCapture log;
    SmallStored read;
    ReadWithTypeTree(tree, bytes, read, kNoTransferOptions, "Other");
    EXPECT_TRUE(log.Contains("name != m_OldBaseType.Name ()"));
    EXPECT_EQ(99, read.i);
}
