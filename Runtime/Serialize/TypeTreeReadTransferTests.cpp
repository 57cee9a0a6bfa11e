#include "Runtime/Serialize/TypeTreeReadTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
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

namespace
{
// A character as an older build wrote it.
struct CharacterOld
{
    static const char* GetTypeString() { return "CharacterH15"; }
    int32_t health = 0;
    uint8_t level = 0;
    int8_t delta = 0;
    uint16_t ammo = 0;
    SmallString title;
    int32_t speed = 0;
    dynamic_array<int32_t> ids;
    int64_t stamp = 0;
    bool visible = false;
    uint64_t mask = 0;
    PPtr<Object> target;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(health, "health");
        transfer.Transfer(level, "level");
        transfer.Transfer(delta, "delta");
        transfer.Transfer(ammo, "ammo");
        transfer.Transfer(title, "title");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(ids, "ids");
        transfer.Transfer(stamp, "stamp");
        transfer.Transfer(visible, "visible");
        transfer.Align();
        transfer.Transfer(mask, "mask");
        transfer.Transfer(target, "target");
    }
};

// The running code: fields reordered, "health" renamed to "hp", "title"
// gone, "armor" new, and most types changed.
struct CharacterNew
{
    static const char* GetTypeString() { return "CharacterH15"; }
    PPtr<Object> target;
    float speed = -1;
    int32_t hp = 0;
    int32_t level = 0;
    int32_t delta = 0;
    uint8_t ammo = 0;
    dynamic_array<int16_t> ids;
    int32_t stamp = 4242;
    int32_t visible = 0;
    int32_t armor = 17;
    int32_t mask = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(target, "target");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(hp, "hp");
        transfer.Transfer(level, "level");
        transfer.Transfer(delta, "delta");
        transfer.Transfer(ammo, "ammo");
        transfer.Transfer(ids, "ids");
        transfer.Transfer(stamp, "stamp");
        transfer.Transfer(visible, "visible");
        transfer.Transfer(armor, "armor");
        transfer.Transfer(mask, "mask");
    }
};

class Serialize_TypeTreeReadTransferConversion : public ::testing::Test
{
protected:
    void SetUp() override { RegisterBuiltinTypeTreeConverters(); }
    void TearDown() override { ClearTypeTreeConverters(); }
};
}  // namespace

TEST_F(Serialize_TypeTreeReadTransferConversion, OlderLayoutReadsIntoTheCurrentClass)
{
    RegisterAllowedNameConversion("CharacterH15", "health", "hp");
    CharacterOld old;
    old.health = 90;
    old.level = 200;
    old.delta = -1;
    old.ammo = 0x1234;
    old.title = "The Unnamed";
    old.speed = 12;
    old.ids.push_back(70000);
    old.ids.push_back(-3);
    old.stamp = 1;
    old.visible = true;
    old.mask = 0x100000001ull;
    old.target = PPtr<Object>::FromInstanceID(-8);
    TypeTree tree;
    BuildTypeTree(old, tree);
    const std::vector<uint8_t> bytes = WriteBytes(old);

    CharacterNew read;
    const ReadResult result = ReadWithTypeTree(tree, bytes, read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(-8, read.target.GetInstanceID());
    EXPECT_EQ(12.0f, read.speed);   // int -> float
    EXPECT_EQ(90, read.hp);         // found under its old name
    EXPECT_EQ(200, read.level);     // UInt8 -> int, zero-extended
    EXPECT_EQ(-1, read.delta);      // SInt8 -> int, sign-extended
    EXPECT_EQ(0x34, read.ammo);     // UInt16 -> UInt8, low byte
    ASSERT_EQ(2u, read.ids.size()); // int -> SInt16 element by element
    EXPECT_EQ(static_cast<int16_t>(70000 & 0xFFFF), read.ids[0]);
    EXPECT_EQ(-3, read.ids[1]);
    EXPECT_EQ(4242, read.stamp);    // SInt64 has no converter: untouched
    EXPECT_EQ(1, read.visible);     // bool -> int
    EXPECT_EQ(17, read.armor);      // not in the data
    EXPECT_EQ(1, read.mask);        // UInt64 -> int, low bytes
}

namespace
{
struct Renamed
{
    int32_t x = 0;
    int32_t y = 0;
    bool readYFirst = false;
    static const char* GetTypeString() { return "RenamedH15"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (readYFirst)
            transfer.Transfer(y, "y");
        transfer.Transfer(x, "x");
        if (!readYFirst)
            transfer.Transfer(y, "y");
    }
};

// Stored field names and values, all "int".
struct Fields
{
    static const char* GetTypeString() { return "RenamedH15"; }
    std::vector<std::pair<const char*, int32_t>> fields;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (auto& field : fields)
            transfer.Transfer(field.second, field.first);
    }
};

int32_t ReadX(const Fields& stored, bool readYFirst, const AllowedNameConversions* local = nullptr)
{
    Fields copy = stored;
    TypeTree tree;
    BuildTypeTree(copy, tree);
    const std::vector<uint8_t> bytes = WriteBytes(copy);
    Renamed read;
    read.readYFirst = readYFirst;
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    transfer.SetNameConversions(local);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    if (transfer.BeginTransfer("Base", "RenamedH15", nullptr, kTypeTreeAcceptAnyType) > 0)
    {
        read.Transfer(transfer);
        transfer.EndTransfer();
    }
    transfer.GetCachedReader().End();
    return read.x;
}
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, OldNamesCountOnlyInTheScanFromTheFirstChild)
{
    RegisterAllowedNameConversion("RenamedH15", "x_old", "x");
    // The exact name wins where the search resumes...
    EXPECT_EQ(3, ReadX(Fields{{{"x_old", 1}, {"y", 2}, {"x", 3}}}, false));
    // ...and the old name is taken only when the exact one is nowhere.
    EXPECT_EQ(1, ReadX(Fields{{{"x_old", 1}, {"y", 2}}}, false));
    EXPECT_EQ(1, ReadX(Fields{{{"x_old", 1}, {"y", 2}}}, true));
    // The scan from the first child accepts, child by child, either name:
    // the one stored first wins.
    EXPECT_EQ(1, ReadX(Fields{{{"x_old", 1}, {"x", 3}, {"y", 2}}}, true));
    EXPECT_EQ(3, ReadX(Fields{{{"x", 3}, {"x_old", 1}, {"y", 2}}}, true));
    // Unregistered names are not matched.
    EXPECT_EQ(0, ReadX(Fields{{{"x_older", 1}, {"y", 2}}}, false));

    // A per-read map adds names for this read only.
    AllowedNameConversions local;
    local.Register("RenamedH15", "x_local", "x");
    EXPECT_EQ(5, ReadX(Fields{{{"x_local", 5}}}, false, &local));
    EXPECT_EQ(0, ReadX(Fields{{{"x_local", 5}}}, false));
}

namespace
{
// Reads x with old names of its own (given for the next lookup only), then y.
struct FormerNamed
{
    static const char* GetTypeString() { return "RenamedH15"; }
    const char* const* names = nullptr;
    size_t nameCount = 0;
    int32_t x = 0;
    int32_t y = 0;
    void Transfer(TypeTreeReadTransfer& transfer)
    {
        transfer.SetNextFieldOldNames(names, nameCount);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

FormerNamed ReadFormerNamed(const Fields& stored, std::initializer_list<const char*> names)
{
    Fields copy = stored;
    TypeTree tree;
    BuildTypeTree(copy, tree);
    const std::vector<uint8_t> bytes = WriteBytes(copy);
    std::vector<const char*> list(names);
    FormerNamed read;
    read.names = list.data();
    read.nameCount = list.size();
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    if (transfer.BeginTransfer("Base", "RenamedH15", nullptr, kTypeTreeAcceptAnyType) > 0)
    {
        read.Transfer(transfer);
        transfer.EndTransfer();
    }
    transfer.GetCachedReader().End();
    return read;
}
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, AFieldsOwnOldNamesServeItsLookupOnly)
{
    FormerNamed read = ReadFormerNamed(Fields{{{"x_former", 1}, {"y", 2}}}, {"x_older", "x_former"});
    EXPECT_EQ(1, read.x);
    EXPECT_EQ(2, read.y);
    // The names are used up by x's lookup: y is not found under them.
    read = ReadFormerNamed(Fields{{{"x_former", 1}, {"y_former", 2}}}, {"x_former", "y_former"});
    EXPECT_EQ(1, read.x);
    EXPECT_EQ(0, read.y);
    // The current name still wins.
    read = ReadFormerNamed(Fields{{{"x_former", 1}, {"x", 3}}}, {"x_former"});
    EXPECT_EQ(3, read.x);
}

namespace
{
// A script component: the script's fields follow the native ones, under the
// script class's name.
struct ScriptComponent
{
    static const char* GetTypeString() { return "MonoBehaviour"; }
    const char* scriptClass = nullptr;
    int32_t enabled = 0;
    int32_t power = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            if (scriptClass != nullptr)
                transfer.SetCurrentTypeName(scriptClass);
        }
        transfer.Transfer(power, "power");
    }
};

struct StoredScript
{
    static const char* GetTypeString() { return "MonoBehaviour"; }
    int32_t enabled = 1;
    int32_t strength = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(strength, "strength");
    }
};
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, ScriptClassNameSelectsItsOldNames)
{
    RegisterAllowedNameConversion("PlayerScriptH15", "strength", "power");
    StoredScript stored;
    stored.strength = 64;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);

    ScriptComponent plain;
    ReadWithTypeTree(tree, bytes, plain);
    EXPECT_EQ(1, plain.enabled);
    EXPECT_EQ(0, plain.power);

    ScriptComponent named;
    named.scriptClass = "PlayerScriptH15";
    ReadWithTypeTree(tree, bytes, named);
    EXPECT_EQ(64, named.power);
}

TEST(Serialize_TypeTreeReadTransfer, StringsAndCorruptSizes)
{
    SmallStored stored;
    stored.i = 31;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);

    // An empty stored string empties the field.
    SmallStored read;
    read.str = "previous";
    EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
    EXPECT_TRUE(read.str.empty());
    EXPECT_EQ(31, read.i);

    // A stored byte size near the 32-bit limit in front of the asked field:
    // its position is out of range, not wrapped around into the data.
    for (int32_t byteSize : {0x7FFFFFF0, 0x7FFFFFFF, 0x40000000})
    {
        SCOPED_TRACE(byteSize);
        TypeTree damaged;
        damaged.Nodes() = tree.Nodes();
        damaged.StringBuffer() = tree.StringBuffer();
        damaged.Nodes()[1].m_ByteSize = byteSize;  // "s"
        damaged.Nodes()[1].m_MetaFlag = 0;
        LogCapture log;
        SmallStored victim;
        victim.i = 5;
        EXPECT_TRUE(ReadWithTypeTree(damaged, bytes, victim).failed);
        EXPECT_EQ(1, log.Count("[Position out of bounds!]"));
    }
}

namespace
{
// An element that stores nothing.
struct NothingStored
{
    static const char* GetTypeString() { return "Nothing"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

struct HolderStored
{
    static const char* GetTypeString() { return "Holder"; }
    dynamic_array<NothingStored> inner;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "inner");
    }
};

struct NestedStored
{
    static const char* GetTypeString() { return "Nested"; }
    dynamic_array<HolderStored> items;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(items, "items");
    }
};

// The running code asks for fields the stored elements do not have.
struct NestedAsPoints
{
    static const char* GetTypeString() { return "Nested"; }
    dynamic_array<Point> items;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(items, "items");
    }
};

void AppendStoredInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, ElementsWithoutSizeAreSkippedWithoutWalkingEach)
{
    NestedStored shape;
    TypeTree written;
    BuildTypeTree(shape, written);

    // n holders, each claiming as many empty elements as there are bytes
    // after its count (so every count passes the bytes-left check): the
    // claimed elements add up to 2 n^2.
    const int32_t n = 1000;
    std::vector<uint8_t> bytes;
    AppendStoredInt32(bytes, n);
    for (int32_t k = 0; k < n; ++k)
        AppendStoredInt32(bytes, 4 * (n - 1 - k));

    // The empty element as a file may describe it: of unknown size, or
    // aligned.
    const struct
    {
        int32_t byteSize;
        uint32_t metaFlag;
    } elementForms[] = {{-1, 0}, {0, kAlignBytesFlag}, {-1, kAlignBytesFlag}};
    for (const auto& form : elementForms)
    {
        SCOPED_TRACE(form.byteSize);
        SCOPED_TRACE(form.metaFlag);
        TypeTree tree;
        tree.Nodes() = written.Nodes();
        tree.StringBuffer() = written.StringBuffer();
        size_t changed = 0;
        for (TypeTreeNode& node : tree.Nodes())
        {
            if (std::string(tree.GetString(node.m_TypeStrOffset)) == "Nothing")
            {
                node.m_ByteSize = form.byteSize;
                node.m_MetaFlag |= form.metaFlag;
                ++changed;
            }
        }
        ASSERT_EQ(1u, changed);

        NestedAsPoints read;
        const ReadResult result = ReadWithTypeTree(tree, bytes, read);
        EXPECT_FALSE(result.failed);
        ASSERT_EQ(static_cast<size_t>(n), read.items.size());
        EXPECT_EQ(0, read.items[n - 1].x);
        // Each field asked is looked for twice in each holder (from the last
        // match, then from the first child): a bounded number of steps per
        // holder, whatever its claimed count.
        EXPECT_LT(result.skipSteps, 64u * n);
    }
}

TEST(Serialize_TypeTreeReadTransfer, ElementsWithoutSizeAreBoundedInTotalWhenRead)
{
    NestedStored shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    for (TypeTreeNode& node : tree.Nodes())
    {
        if (std::string(tree.GetString(node.m_TypeStrOffset)) == "Nothing")
            node.m_ByteSize = -1;
    }
    // The holders claim 2 n^2 empty elements in an object of 4 n bytes.
    const int32_t n = 1000;
    std::vector<uint8_t> bytes;
    AppendStoredInt32(bytes, n);
    for (int32_t k = 0; k < n; ++k)
        AppendStoredInt32(bytes, 4 * (n - 1 - k));

    LogCapture log;
    NestedStored read;
    EXPECT_TRUE(ReadWithTypeTree(tree, bytes, read).failed);
    size_t built = 0;
    for (const HolderStored& holder : read.items)
        built += holder.inner.size();
    EXPECT_LE(built, bytes.size() * 8 + 4096);
    EXPECT_EQ(1, log.Count("[Position out of bounds!]"));

    // Within the limit they are read as stored.
    std::vector<uint8_t> few;
    AppendStoredInt32(few, 3);
    for (int32_t count : {2, 1, 0})
        AppendStoredInt32(few, count);
    NestedStored small;
    EXPECT_FALSE(ReadWithTypeTree(tree, few, small).failed);
    ASSERT_EQ(3u, small.items.size());
    EXPECT_EQ(2u, small.items[0].inner.size());
    EXPECT_EQ(1u, small.items[1].inner.size());
    EXPECT_EQ(0u, small.items[2].inner.size());
}

namespace
{
// Elements whose length depends on the alignment they start at.
struct Unaligned5
{
    static const char* GetTypeString() { return "Unaligned5"; }
    uint8_t a = 1, b = 2, c = 3;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
        transfer.Transfer(c, "c");
    }
};

struct AlignedByte
{
    static const char* GetTypeString() { return "AlignedByte"; }
    uint8_t v = 7;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
        transfer.Align();
    }
};

template<class Element>
struct ArrayThenTail
{
    static const char* GetTypeString() { return "ArrayThenTail"; }
    uint8_t lead = 0;
    dynamic_array<Element> elements;
    int32_t tail = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lead, "lead");
        transfer.Transfer(elements, "elements");
        transfer.Transfer(tail, "tail");
    }
};

struct TailOnly
{
    static const char* GetTypeString() { return "ArrayThenTail"; }
    int32_t tail = 0;
    uint8_t lead = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Out of stored order: the array is skipped to find the tail.
        transfer.Transfer(tail, "tail");
        transfer.Transfer(lead, "lead");
    }
};

template<class Element>
void ExpectSkippedArrayEndsWhereTheDataGoesOn(size_t count)
{
    SCOPED_TRACE(Element::GetTypeString());
    SCOPED_TRACE(count);
    ArrayThenTail<Element> stored;
    stored.lead = 9;
    stored.elements.resize_initialized(count, Element());
    stored.tail = 0x5EED;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);

    TailOnly read;
    EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
    EXPECT_EQ(0x5EED, read.tail);
    EXPECT_EQ(9, read.lead);

    // Reading the elements one by one finds them where they were written.
    ArrayThenTail<Element> whole;
    EXPECT_FALSE(ReadWithTypeTree(tree, bytes, whole).failed);
    ASSERT_EQ(count, whole.elements.size());
    EXPECT_EQ(0x5EED, whole.tail);
}
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, SkippedArraysOfAlignedElementsEndWhereTheDataGoesOn)
{
    for (size_t count : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 100u})
    {
        ExpectSkippedArrayEndsWhereTheDataGoesOn<Unaligned5>(count);
        ExpectSkippedArrayEndsWhereTheDataGoesOn<AlignedByte>(count);
    }
}

namespace
{
struct PlanShape
{
    static const char* GetTypeString() { return "PlanShape"; }
    int32_t kind = 0;
    int32_t a = 0;
    int32_t b = 0;
    float f = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(kind, "kind");
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(f, "f");
    }
};

// Asks for other fields depending on the data, in another order, with a
// changed type and a field the data lacks.
struct PlanShapeReader
{
    static const char* GetTypeString() { return "PlanShape"; }
    int32_t kind = 0;
    int64_t picked = -1;
    double f = -1;
    int32_t missing = 31;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(f, "f");
        transfer.Transfer(kind, "kind");
        if (kind == 1)
            transfer.Transfer(picked, "a");
        else
            transfer.Transfer(picked, "b");
        transfer.Transfer(missing, "missing");
    }
};

template<class Element>
struct PlanArray
{
    static const char* GetTypeString() { return "PlanArray"; }
    dynamic_array<Element> elements;
    int32_t tail = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(elements, "elements");
        transfer.Transfer(tail, "tail");
    }
};
}  // namespace

TEST_F(Serialize_TypeTreeReadTransferConversion, ArrayElementsReadAlikeWhateverPathTheirRoutineTakes)
{
    // Kinds switch between the two paths of the routine after the first
    // element and switch back: every element reads what it asks for.
    const int32_t kinds[] = {1, 1, 2, 1, 2, 2, 1};
    PlanArray<PlanShape> stored;
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        PlanShape shape;
        shape.kind = kinds[i];
        shape.a = 100 + static_cast<int32_t>(i);
        shape.b = -200 - static_cast<int32_t>(i);
        shape.f = 0.5f * static_cast<float>(i);
        stored.elements.push_back(shape);
    }
    stored.tail = 0x7A11;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);

    PlanArray<PlanShapeReader> read;
    EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
    ASSERT_EQ(std::size(kinds), read.elements.size());
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        SCOPED_TRACE(i);
        const PlanShapeReader& element = read.elements[i];
        EXPECT_EQ(kinds[i], element.kind);
        EXPECT_EQ(kinds[i] == 1 ? 100 + static_cast<int64_t>(i) : -200 - static_cast<int64_t>(i), element.picked);
        EXPECT_EQ(0.5 * static_cast<double>(i), element.f);
        EXPECT_EQ(31, element.missing);
    }
    EXPECT_EQ(0x7A11, read.tail);
}

TEST(Serialize_TypeTreeReadTransfer, ArrayElementsStartingAtAnotherAlignmentFindTheirAlignedFields)
{
    // Unaligned5 elements take 5 bytes from a 4-byte boundary and 4 from one
    // byte past it: the field after the alignment lies elsewhere relative to
    // each start, so what the first element found cannot be reused as is.
    for (size_t count : {2u, 3u, 8u})
    {
        SCOPED_TRACE(count);
        PlanArray<Unaligned5> stored;
        for (size_t i = 0; i < count; ++i)
        {
            Unaligned5 element;
            element.a = static_cast<uint8_t>(10 + i);
            element.b = static_cast<uint8_t>(40 + i);
            element.c = static_cast<uint8_t>(70 + i);
            stored.elements.push_back(element);
        }
        stored.tail = 0x1DEA;
        TypeTree tree;
        BuildTypeTree(stored, tree);
        const std::vector<uint8_t> bytes = WriteBytes(stored);

        PlanArray<Unaligned5> read;
        EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
        ASSERT_EQ(count, read.elements.size());
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(10 + i, read.elements[i].a) << i;
            EXPECT_EQ(40 + i, read.elements[i].b) << i;
            EXPECT_EQ(70 + i, read.elements[i].c) << i;
        }
        EXPECT_EQ(0x1DEA, read.tail);
    }
}

namespace
{
struct FlaggedPoint
{
    static const char* GetTypeString() { return "FlaggedPoint"; }
    int32_t x = 0;
    bool on = false;
    uint16_t weight = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(on, "on");
        transfer.Align();
        transfer.Transfer(weight, "weight");
    }
};

template<class Element>
PlanArray<Element> MakePlanArray(size_t count, Element (*make)(size_t))
{
    PlanArray<Element> array;
    for (size_t i = 0; i < count; ++i)
        array.elements.push_back(make(i));
    array.tail = 0x7E57;
    return array;
}

FlaggedPoint MakeFlaggedPoint(size_t i)
{
    FlaggedPoint p;
    p.x = static_cast<int32_t>(i * 1000) - 5;
    p.on = i % 3 == 0;
    p.weight = static_cast<uint16_t>(i + 7);
    return p;
}

Tagged MakeTagged(size_t i)
{
    Tagged t;
    t.name = std::string(i % 5, static_cast<char>('a' + i % 26)).c_str();
    t.kind = static_cast<uint8_t>(i);
    return t;
}
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, LongArraysOfElementsReadLikeTheBinaryReader)
{
    // Counts below, at and above the size from which an unchanged element
    // layout is read by the binary reader; elements with strings inside
    // always read by search.
    for (size_t count : {15u, 16u, 40u})
    {
        SCOPED_TRACE(count);
        PlanArray<FlaggedPoint> points = MakePlanArray<FlaggedPoint>(count, &MakeFlaggedPoint);
        TypeTree pointTree;
        BuildTypeTree(points, pointTree);
        const std::vector<uint8_t> pointBytes = WriteBytes(points);
        PlanArray<FlaggedPoint> pointsRead;
        const ReadResult pointResult = ReadWithTypeTree(pointTree, pointBytes, pointsRead);
        EXPECT_FALSE(pointResult.failed);
        ASSERT_EQ(count, pointsRead.elements.size());
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(points.elements[i].x, pointsRead.elements[i].x) << i;
            EXPECT_EQ(points.elements[i].on, pointsRead.elements[i].on) << i;
            EXPECT_EQ(points.elements[i].weight, pointsRead.elements[i].weight) << i;
        }
        EXPECT_EQ(0x7E57, pointsRead.tail);

        PlanArray<Tagged> tagged = MakePlanArray<Tagged>(count, &MakeTagged);
        TypeTree taggedTree;
        BuildTypeTree(tagged, taggedTree);
        const std::vector<uint8_t> taggedBytes = WriteBytes(tagged);
        PlanArray<Tagged> taggedRead;
        EXPECT_FALSE(ReadWithTypeTree(taggedTree, taggedBytes, taggedRead).failed);
        ASSERT_EQ(count, taggedRead.elements.size());
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_STREQ(tagged.elements[i].name.c_str(), taggedRead.elements[i].name.c_str()) << i;
            EXPECT_EQ(tagged.elements[i].kind, taggedRead.elements[i].kind) << i;
        }
        EXPECT_EQ(0x7E57, taggedRead.tail);
    }
}

TEST(Serialize_TypeTreeReadTransfer, LongArrayCutShortFailsTheReadWhicheverReaderReadsIt)
{
    // 40 stored elements of 12 bytes with only 100 bytes after the count:
    // the count passes its check, the elements run past the data.
    PlanArray<FlaggedPoint> points = MakePlanArray<FlaggedPoint>(40, &MakeFlaggedPoint);
    TypeTree tree;
    BuildTypeTree(points, tree);
    std::vector<uint8_t> bytes = WriteBytes(points);
    bytes.resize(4 + 100);

    LogCapture log;
    PlanArray<FlaggedPoint> read;
    read.tail = 3;
    EXPECT_TRUE(ReadWithTypeTree(tree, bytes, read).failed);
    EXPECT_EQ(40u, read.elements.size());
    EXPECT_EQ(points.elements[0].x, read.elements[0].x);
    EXPECT_EQ(1, log.Count("[Position out of bounds!]"));
}

namespace
{
// FlaggedPoint's fields asked for last to first: every request after the
// first element's is answered from the recorded plan.
struct FlaggedPointBackwards
{
    static const char* GetTypeString() { return "FlaggedPoint"; }
    int32_t x = 0;
    bool on = false;
    uint16_t weight = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight, "weight");
        transfer.Transfer(on, "on");
        transfer.Transfer(x, "x");
    }
};
}  // namespace

TEST(Serialize_TypeTreeReadTransfer, ElementsAskingForFieldsOutOfOrderReadEveryValue)
{
    PlanArray<FlaggedPoint> points = MakePlanArray<FlaggedPoint>(20, &MakeFlaggedPoint);
    TypeTree tree;
    BuildTypeTree(points, tree);
    const std::vector<uint8_t> bytes = WriteBytes(points);
    PlanArray<FlaggedPointBackwards> read;
    const ReadResult result = ReadWithTypeTree(tree, bytes, read);
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(points.elements.size(), read.elements.size());
    for (size_t i = 0; i < points.elements.size(); ++i)
    {
        EXPECT_EQ(points.elements[i].x, read.elements[i].x) << i;
        EXPECT_EQ(points.elements[i].on, read.elements[i].on) << i;
        EXPECT_EQ(points.elements[i].weight, read.elements[i].weight) << i;
    }
    EXPECT_EQ(0x7E57, read.tail);
}

namespace
{
struct Weight
{
    static const char* GetTypeString() { return "Weight"; }
    float w = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(w, "w");
    }
};

struct WideWeight
{
    static const char* GetTypeString() { return "Weight"; }
    double w = -1;
    int32_t version = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        version = transfer.IsCurrentVersion() ? 2 : 1;
        transfer.Transfer(w, "w");
    }
};

struct Sample
{
    static const char* GetTypeString() { return "Sample"; }
    int16_t s16 = 0;
    uint8_t u8 = 0;
    float f = 0;
    int32_t i = 0;
    uint16_t wide = 0;
    uint64_t big = 0;
    int8_t s8 = 0;
    Weight inner;
    bool flag = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u8, "u8");
        transfer.Align();
        transfer.Transfer(f, "f");
        transfer.Transfer(i, "i");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(big, "big");
        transfer.Transfer(s8, "s8");
        transfer.Align();
        transfer.Transfer(inner, "inner");
        transfer.Transfer(flag, "flag");
        transfer.Align();
    }
};

// Every field of Sample with another type, some asked for in another order.
struct SampleChanged
{
    static const char* GetTypeString() { return "Sample"; }
    int32_t s16 = 0;
    bool u8 = false;
    double f = 0;
    float i = 0;
    int64_t wide = 0;
    uint8_t big = 0;
    int64_t s8 = 0;
    WideWeight inner;
    int32_t flag = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(big, "big");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(f, "f");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(i, "i");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(flag, "flag");
    }
};

Sample MakeSample(size_t n)
{
    const int32_t k = static_cast<int32_t>(n);
    Sample s;
    s.s16 = static_cast<int16_t>(-300 + 37 * k);
    s.u8 = static_cast<uint8_t>(n % 3 == 0 ? 0 : 100 + n);
    s.f = 0.25f * static_cast<float>(k) - 3.0f;
    s.i = -1000000 + 12345 * k;
    // Unsigned values with the top bit set, widened into a signed type.
    s.wide = static_cast<uint16_t>(0xFFF0u - 977u * static_cast<uint32_t>(n));
    s.big = 0x1234567890ABCD00ull + n;
    s.s8 = static_cast<int8_t>(-100 + 5 * k);
    s.inner.w = 1.5f * static_cast<float>(k);
    s.flag = n % 2 == 1;
    return s;
}

int s_DoubledFloats = 0;

bool FloatToDoubledDouble(void* data, TypeTreeReadTransfer& transfer)
{
    float stored = 0;
    transfer.GetCachedReader().ReadAt(stored, static_cast<uint64_t>(transfer.GetCurrentDataPosition()));
    *static_cast<double*>(data) = 2.0 * stored;
    ++s_DoubledFloats;
    return true;
}
}  // namespace

TEST_F(Serialize_TypeTreeReadTransferConversion, ElementsOfAnotherLayoutConvertEveryValueAsTheirConverter)
{
    // Enough elements to span several of the memory reader's blocks, so that
    // elements start in blocks not yet read and straddle block ends; read
    // with the built-in converters and with a replaced one.
    const size_t kCount = 40;
    PlanArray<Sample> stored = MakePlanArray<Sample>(kCount, &MakeSample);
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBytes(stored);
    for (bool replaced : {false, true})
    {
        SCOPED_TRACE(replaced);
        s_DoubledFloats = 0;
        if (replaced)
            RegisterTypeTreeConverter("float", "double", &FloatToDoubledDouble);
        const double factor = replaced ? 2.0 : 1.0;
        PlanArray<SampleChanged> read;
        EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
        ASSERT_EQ(kCount, read.elements.size());
        for (size_t n = 0; n < kCount; ++n)
        {
            SCOPED_TRACE(n);
            const Sample& from = stored.elements[n];
            const SampleChanged& to = read.elements[n];
            EXPECT_EQ(static_cast<int32_t>(from.s16), to.s16);
            EXPECT_EQ(from.u8 != 0, to.u8);
            EXPECT_EQ(factor * static_cast<double>(from.f), to.f);
            EXPECT_EQ(static_cast<float>(from.i), to.i);
            EXPECT_EQ(static_cast<int64_t>(from.wide), to.wide);
            EXPECT_EQ(static_cast<uint8_t>(from.big), to.big);
            EXPECT_EQ(static_cast<int64_t>(from.s8), to.s8);
            EXPECT_EQ(factor * static_cast<double>(from.inner.w), to.inner.w);
            EXPECT_EQ(1, to.inner.version);
            EXPECT_EQ(from.flag ? 1 : 0, to.flag);
        }
        EXPECT_EQ(0x7E57, read.tail);
        EXPECT_EQ(replaced ? static_cast<int>(2 * kCount) : 0, s_DoubledFloats);
    }
}

namespace
{
// The same class declaring that its routine transfers fixed fields: arrays
// of it read through the compiled element plan.
template<class Base>
struct FixedFields : Base
{
    static constexpr bool kTransfersFixedFields = true;
};

// Every plain field of Sample with another type (integers widened, narrowed
// and made bools, floats made doubles and back), in another order, and one
// field the data lacks.
struct SampleFlatChanged
{
    static const char* GetTypeString() { return "Sample"; }
    int32_t s16 = 0;
    bool u8 = false;
    double f = 0;
    float i = 0;
    int64_t wide = 0;
    uint8_t big = 0;
    int64_t s8 = 0;
    int32_t flag = 0;
    int16_t missing = 77;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(big, "big");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(missing, "missing");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(f, "f");
        transfer.Transfer(i, "i");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(s8, "s8");
    }
    bool operator==(const SampleFlatChanged&) const = default;
};

bool SameElement(const FlaggedPointBackwards& a, const FlaggedPointBackwards& b)
{
    return a.x == b.x && a.on == b.on && a.weight == b.weight;
}
bool SameElement(const SampleFlatChanged& a, const SampleFlatChanged& b)
{
    return a == b;
}
bool SameElement(const PlanShapeReader& a, const PlanShapeReader& b)
{
    return a.kind == b.kind && a.picked == b.picked && a.f == b.f && a.missing == b.missing;
}

// ReadWithTypeTree, answering the elements read through a compiled plan.
template<class T>
uint64_t ReadCountingCompiledElements(const TypeTree& storedTree, const std::vector<uint8_t>& bytes, T& value)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(storedTree.Root(), 0, static_cast<int32_t>(bytes.size()));
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    if (transfer.BeginTransfer("Base", T::GetTypeString(), nullptr, kTypeTreeAcceptAnyType) > 0)
    {
        value.Transfer(transfer);
        transfer.EndTransfer();
    }
    transfer.GetCachedReader().End();
    return transfer.GetCompiledElementCount();
}

// Reads the stored array into Element and into FixedFields<Element>: both
// end alike in every element, the tail, the failure flag, the end position
// and the skip steps. Answers how many elements the compiled plan read.
template<class Stored, class Element>
uint64_t ExpectCompiledPlanReadsAsTheGeneralPath(PlanArray<Stored> stored, size_t cut = 0)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    std::vector<uint8_t> bytes = WriteBytes(stored);
    if (cut != 0)
        bytes.resize(bytes.size() - cut);
    PlanArray<Element> general;
    PlanArray<FixedFields<Element>> compiled;
    LogCapture log;
    const ReadResult generalResult = ReadWithTypeTree(tree, bytes, general);
    const ReadResult compiledResult = ReadWithTypeTree(tree, bytes, compiled);
    EXPECT_EQ(generalResult.failed, compiledResult.failed);
    EXPECT_EQ(generalResult.endPosition, compiledResult.endPosition);
    EXPECT_EQ(generalResult.skipSteps, compiledResult.skipSteps);
    EXPECT_EQ(general.elements.size(), compiled.elements.size());
    for (size_t i = 0; i < std::min(general.elements.size(), compiled.elements.size()); ++i)
        EXPECT_TRUE(SameElement(general.elements[i], compiled.elements[i])) << "element " << i;
    EXPECT_EQ(general.tail, compiled.tail);

    PlanArray<Element> generalAgain;
    PlanArray<FixedFields<Element>> compiledAgain;
    EXPECT_EQ(0u, ReadCountingCompiledElements(tree, bytes, generalAgain));
    return ReadCountingCompiledElements(tree, bytes, compiledAgain);
}

PlanShape MakePlanShape(size_t i)
{
    PlanShape shape;
    // The routine's path changes from the fifth element on and back.
    shape.kind = i >= 5 && i < 9 ? 2 : 1;
    shape.a = 100 + static_cast<int32_t>(i);
    shape.b = -200 - static_cast<int32_t>(i);
    shape.f = 0.5f * static_cast<float>(i);
    return shape;
}
}  // namespace

TEST_F(Serialize_TypeTreeReadTransferConversion, TheCompiledElementPlanReadsWhatTheGeneralPathReads)
{
    // Few and many elements (the latter straddling the memory reader's
    // blocks), fields asked for out of stored order, converted, missing,
    // and a routine that asks for other fields depending on the data.
    // The first three elements of an array take the general path (the first
    // records the plan, the next two measure the elements' stored length);
    // after them, elements the memory reader splits between two blocks and
    // those whose routine asks for other fields are read by the general path.
    for (size_t count : {3u, 4u, 40u, 400u})
    {
        SCOPED_TRACE(count);
        // Stored points take 10 bytes, so their starts take turns between
        // two alignments, at which the fields after the alignment lie at
        // other offsets: the general path reads them all.
        const uint64_t compiledPoints = ExpectCompiledPlanReadsAsTheGeneralPath<FlaggedPoint, FlaggedPointBackwards>(
            MakePlanArray<FlaggedPoint>(count, &MakeFlaggedPoint));
        EXPECT_EQ(0u, compiledPoints);
        const uint64_t compiledSamples =
            ExpectCompiledPlanReadsAsTheGeneralPath<Sample, SampleFlatChanged>(MakePlanArray<Sample>(count, &MakeSample));
        EXPECT_GE(compiledSamples + 3 + count / 8, count);
        EXPECT_LE(compiledSamples + 3, count);
        ExpectCompiledPlanReadsAsTheGeneralPath<PlanShape, PlanShapeReader>(
            MakePlanArray<PlanShape>(count, &MakePlanShape));
    }
    // Cut short inside the array: both fail alike.
    ExpectCompiledPlanReadsAsTheGeneralPath<Sample, SampleFlatChanged>(MakePlanArray<Sample>(400, &MakeSample), 700);

    // A replaced converter is called for every element, so no plan is
    // compiled.
    RegisterTypeTreeConverter("float", "double", &FloatToDoubledDouble);
    s_DoubledFloats = 0;
    const uint64_t compiledWithReplaced =
        ExpectCompiledPlanReadsAsTheGeneralPath<Sample, SampleFlatChanged>(MakePlanArray<Sample>(40, &MakeSample));
    EXPECT_EQ(0u, compiledWithReplaced);
    EXPECT_EQ(4 * 40, s_DoubledFloats);
}

TEST(Serialize_TypeTreeReadTransfer, ElementsOfClassesWithoutFixedFieldsNeverTakeTheCompiledPlan)
{
    PlanArray<FlaggedPoint> points = MakePlanArray<FlaggedPoint>(100, &MakeFlaggedPoint);
    TypeTree tree;
    BuildTypeTree(points, tree);
    const std::vector<uint8_t> bytes = WriteBytes(points);
    PlanArray<FlaggedPointBackwards> read;
    EXPECT_EQ(0u, ReadCountingCompiledElements(tree, bytes, read));
    EXPECT_EQ(points.elements[99].weight, read.elements[99].weight);
}
