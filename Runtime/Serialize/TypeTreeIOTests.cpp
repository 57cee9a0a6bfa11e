/*
 * Checks that a type tree survives being stored in either of two forms, the recursive one written
 * node by node and the flat node array, and that damaged input is refused. Recursive bytes are
 * written by hand through RecursiveBytes, while node array bytes come from writing a tree built
 * from Shape. Both go back in through ReadTree, and Describe turns the result into text lines so
 * that whole trees can be compared at once. Damage is done either to a tree before it is written
 * or to the bytes afterwards, and a log capture tells refused content from data that merely ran
 * out. The layout comparison is tested on trees changed in memory.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
// Counted in the captured log: a tree with bad content must log it exactly once, and one that is
// cut short must not log it at all.
const char* const kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

// Marks an offset as pointing into the common string table; without the flag the same number is an
// offset into the tree's own string buffer.
constexpr uint32_t Common(uint32_t offset)
{
    return offset | static_cast<uint32_t>(CommonString::kTableOffsetFlag);
}

// Bytes of the recursive form, written node by node.
struct RecursiveBytes
{
    // Decides which fields Node writes, so it has to be set before the first Node call. The same
    // goes for bigEndian and Int.
    int32_t fileVersion = 9;
    bool bigEndian = false;
    std::vector<uint8_t> bytes;

    void Int(int32_t value)
    {
        // The copy has the host's byte order. On a little-endian host 1 is 01 00 00 00, and the
        // two swaps below turn it into 00 00 00 01.
        uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        if (bigEndian)
            std::swap(raw[0], raw[3]), std::swap(raw[1], raw[2]);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    // The extra byte is the terminating NUL. No length is stored, so the NUL is what ends the
    // string for the reader.
    void Text(const char* text) { bytes.insert(bytes.end(), text, text + std::strlen(text) + 1); }
    // Writes the node header; the caller then writes childCount children.
    void Node(const char* type, const char* name, int32_t byteSize, int32_t childCount, int32_t index = 0,
              int32_t arrayFlag = 0, int32_t version = 1, int32_t meta = 0)
    {
        Text(type);
        Text(name);
        Int(byteSize);
        // Version 2 has one more integer between the byte size and the index. A reader that did
        // not step over it would take it for the index and misplace every field after it.
        if (fileVersion == 2)
            Int(0x7777);
        if (fileVersion == 3)
        {
            Int(arrayFlag);
            Int(version);
        }
        else
        {
            Int(index);
            Int(arrayFlag);
            Int(version);
            Int(meta);
        }
        // Last in the header, so that the first child's header follows directly.
        Int(childCount);
    }

    // "Thing": a (SInt32), b (UInt32), list (vector of UInt8, aligned).
    void Sample()
    {
        // Depth first: the child counts 3, 1 and 2 alone give the nesting, so the calls below must
        // keep this order and agree with the counts.
        Node("Thing", "Base", -1, 3, 0, 0, 3, 0x8000);
        Node("SInt32", "a", 4, 0, 1);
        Node("UInt32", "b", 4, 0, 2);
        Node("vector", "list", -1, 1, 3, 0, 1, 0x4000);
        Node("Array", "Array", -1, 2, 4, 1, 1, 0);
        Node("int", "size", 4, 0, 5);
        Node("UInt8", "data", 1, 0, 6);
    }
};

// Mixes a fixed-size value, a string, an array and a single byte followed by an alignment request,
// so one small type gives a tree with nested nodes and a string buffer of its own.
struct Shape
{
    static const char* GetTypeString() { return "Shape"; }
    int32_t id = 0;
    SmallString label;
    dynamic_array<float> weights;
    uint8_t kind = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Gives the root a version other than 1; the layout test later sets it to 3 to make the
        // trees differ.
        transfer.SetVersion(2);
        transfer.Transfer(id, "id");
        transfer.Transfer(label, "label");
        transfer.Transfer(weights, "weights");
        transfer.Transfer(kind, "kind");
        transfer.Align();
    }
};

// Copies the output into a std::vector, which the tests can cut, extend and overwrite without
// touching the tree.
std::vector<uint8_t> NodeArrayBytes(const TypeTree& tree)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    tree.WriteNodeArray(out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// The consumed count is filled in on failure too, which is how the truncation test checks where a
// refused read left the cursor.
bool ReadTree(TypeTree& tree, const std::vector<uint8_t>& bytes, int32_t fileVersion, bool swap = false,
              size_t* consumed = nullptr)
{
    const uint8_t* cursor = bytes.data();
    const bool ok = tree.Read(cursor, bytes.data() + bytes.size(), fileVersion, swap);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(cursor - bytes.data());
    return ok;
}

// One line per node in stored order. Names are resolved to text and string offsets are left out,
// so trees that keep the same name in different places still describe alike.
std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = *it.GetNode();
        out.push_back(std::to_string(n.m_Level) + " " + it.Type() + " " + it.Name() + " size=" +
                      std::to_string(n.m_ByteSize) + " index=" + std::to_string(n.m_Index) +
                      " array=" + std::to_string(n.m_TypeFlags) + " v=" + std::to_string(n.m_Version) +
                      " meta=" + std::to_string(n.m_MetaFlag));
    }
    return out;
}
}  // namespace

TEST(Serialize_TypeTreeIO, RecursiveFormReadsEveryFileVersionAndEitherByteOrder)
{
    struct Case
    {
        int32_t fileVersion;
        bool bigEndian;
    };
    // Versions 5, 9 and 11 get the same fields from Node and version 2 gets one more. Version 3
    // lacks two fields, so it cannot share the expected lines and is checked separately below.
    const Case cases[] = {{9, false}, {9, true}, {11, false}, {5, true}, {2, false}};
    // The leading level is not in the bytes; it follows from the child counts. The meta values
    // 0x8000 and 0x4000 written by Sample show up here in decimal.
    const std::vector<std::string> expected = {
        "0 Thing Base size=-1 index=0 array=0 v=3 meta=32768",
        "1 int a size=4 index=1 array=0 v=1 meta=0",
        "1 unsigned int b size=4 index=2 array=0 v=1 meta=0",
        "1 vector list size=-1 index=3 array=0 v=1 meta=16384",
        "2 Array Array size=-1 index=4 array=1 v=1 meta=0",
        "3 int size size=4 index=5 array=0 v=1 meta=0",
        "3 UInt8 data size=1 index=6 array=0 v=1 meta=0",
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileVersion);
        RecursiveBytes stored;
        stored.fileVersion = c.fileVersion;
        stored.bigEndian = c.bigEndian;
        stored.Sample();
        stored.bytes.push_back(0xEE);  // what follows the tree is left alone
        TypeTree tree;
        size_t consumed = 0;
        ASSERT_TRUE(ReadTree(tree, stored.bytes, c.fileVersion, c.bigEndian, &consumed));
        EXPECT_EQ(stored.bytes.size() - 1, consumed);
        EXPECT_EQ(expected, Describe(tree));
        // The sized names become the common "int" and "unsigned int"; the
        // class name goes to the tree's own strings.
        EXPECT_EQ(Common(CommonString::kOffset_int), tree.Nodes()[1].m_TypeStrOffset);
        EXPECT_EQ(Common(CommonString::kOffset_unsigned_int), tree.Nodes()[2].m_TypeStrOffset);
        // Offset 0 without the table flag: the class name is the first string in the tree's own
        // buffer.
        EXPECT_EQ(0u, tree.Nodes()[0].m_TypeStrOffset);
        EXPECT_TRUE(tree.ByteOffsets().empty());
    }

    // Version 3 stores neither index nor meta flags.
    RecursiveBytes old;
    old.fileVersion = 3;
    old.Sample();
    TypeTree tree;
    ASSERT_TRUE(ReadTree(tree, old.bytes, 3));
    // Asserted rather than expected, because the checks below index nodes 0 and 4.
    ASSERT_EQ(7u, tree.Nodes().size());
    for (const TypeTreeNode& node : tree.Nodes())
    {
        EXPECT_EQ(-1, node.m_Index);
        EXPECT_EQ(0u, node.m_MetaFlag);
    }
    EXPECT_EQ(3, tree.Nodes()[0].m_Version);
    EXPECT_TRUE(tree.Nodes()[4].IsArray());
}

TEST(Serialize_TypeTreeIO, NodeArrayRoundTripsAndKeepsStoredOffsets)
{
    Shape shape;
    TypeTree built;
    BuildTypeTree(shape, built);
    // A stored "SInt32" stays as stored in this form.
    built.Nodes()[1].m_TypeStrOffset = Common(CommonString::kOffset_SInt32);
    std::vector<uint8_t> bytes = NodeArrayBytes(built);
    // The form is a node count and a string size of 4 bytes each, then 24 bytes per node, then the
    // strings.
    ASSERT_EQ(8 + 24 * built.Nodes().size() + built.StringBuffer().size(), bytes.size());
    bytes.push_back(0xEE);

    for (int32_t version : {10, 12, 17})
    {
        TypeTree tree;
        size_t consumed = 0;
        ASSERT_TRUE(ReadTree(tree, bytes, version, false, &consumed));
        EXPECT_EQ(bytes.size() - 1, consumed);
        EXPECT_EQ(Describe(built), Describe(tree));
        EXPECT_STREQ("SInt32", TypeTreeIterator(&tree, 1).Type());
        EXPECT_TRUE(TypeTree::EqualLayout(built.Root(), tree.Root()));
    }

    // Big-endian: every multi-byte field reversed, single bytes as they are.
    std::vector<uint8_t> big = bytes;
    auto reverse = [&](size_t at, size_t width) { std::reverse(big.begin() + at, big.begin() + at + width); };
    reverse(0, 4);
    reverse(4, 4);
    for (size_t i = 0; i < built.Nodes().size(); ++i)
    {
        const size_t node = 8 + 24 * i;
        // The node starts with a 2-byte field; bytes 2 and 3 are single-byte fields and stay put.
        // The five 4-byte fields sit at offsets 4, 8, 12, 16 and 20.
        reverse(node, 2);
        for (size_t field = 4; field < 24; field += 4)
            reverse(node + field, 4);
    }
    TypeTree swapped;
    ASSERT_TRUE(ReadTree(swapped, big, 12, true));
    EXPECT_EQ(Describe(built), Describe(swapped));
}

// The choice is not a single threshold: 10 means the node array, 11 is recursive again, and 12 is
// the node array once more.
TEST(Serialize_TypeTreeIO, FileVersionChoosesTheForm)
{
    RecursiveBytes recursive;
    recursive.fileVersion = 11;
    recursive.Sample();
    TypeTree tree;
    EXPECT_TRUE(ReadTree(tree, recursive.bytes, 11));
    EXPECT_TRUE(ReadTree(tree, recursive.bytes, 9));

    // The same bytes taken as a node array: "Thi" as a node count.
    LogCapture log;
    // Read as a little-endian integer, the first four bytes give 0x6E696854 nodes, which at 24
    // bytes each is far more than the data holds.
    EXPECT_FALSE(ReadTree(tree, recursive.bytes, 10));
    EXPECT_FALSE(ReadTree(tree, recursive.bytes, 12));

    Shape shape;
    TypeTree built;
    BuildTypeTree(shape, built);
    EXPECT_TRUE(ReadTree(tree, NodeArrayBytes(built), 10));
}

TEST(Serialize_TypeTreeIO, RecursiveLimitsOnChildrenAndDepth)
{
    struct Case
    {
        int children;
        int depth;  // deepest node's depth
        bool ok;
    };
    // Each limit is tested from both sides: 5000 children pass and 5001 fail, a deepest node at
    // depth 49 passes and one at 50 fails.
    const Case cases[] = {{5000, 2, true}, {5001, 2, false}, {1, 49, true}, {1, 50, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.children << " children, depth " << c.depth);
        RecursiveBytes stored;
        stored.Node("Root", "Base", -1, 1);
        // The root is at depth 0 and "Many" at depth - 1, so this loop fills the levels between.
        // For depth 2 it writes nothing, and the children of "Many" land at depth 2.
        for (int level = 1; level < c.depth - 1; ++level)
            stored.Node("Nest", "n", -1, 1);
        stored.Node("Many", "m", -1, c.children);
        // At most 5000 children are written even when 5001 are announced. The reader has to refuse
        // the count itself, since running out of bytes would fail without the message expected
        // below.
        for (int i = 0; i < std::min(c.children, 5000); ++i)
            stored.Node("int", "x", 4, 0);
        LogCapture log;
        TypeTree tree;
        EXPECT_EQ(c.ok, ReadTree(tree, stored.bytes, 9));
        // Exactly one message, even though the refusal passes back through every enclosing level.
        EXPECT_EQ(c.ok ? 0 : 1, log.Count(kHeaderInvalid));
        if (c.ok)
        {
            // There is one node on each level from 0 to depth - 1, plus the children: 2 + 5000 =
            // 5002 in the first case.
            EXPECT_EQ(static_cast<size_t>(c.depth + c.children), tree.Nodes().size());
        }
    }

    // A negative count is an enormous one; a byte size below -1 is no size.
    RecursiveBytes negative;
    negative.Node("Root", "Base", -1, -1);
    RecursiveBytes badSize;
    badSize.Node("Root", "Base", -1, 1);
    badSize.Node("int", "x", -4, 0);
    LogCapture log;
    TypeTree tree;
    EXPECT_FALSE(ReadTree(tree, negative.bytes, 9));
    EXPECT_FALSE(ReadTree(tree, badSize.bytes, 9));
    EXPECT_EQ(2, log.Count(kHeaderInvalid));
}

TEST(Serialize_TypeTreeIO, EveryTruncationFailsQuietly)
{
    RecursiveBytes recursive;
    recursive.Sample();
    Shape shape;
    TypeTree built;
    BuildTypeTree(shape, built);
    const std::vector<uint8_t> nodeArray = NodeArrayBytes(built);

    LogCapture log;
    // Covers each proper prefix, starting with no bytes at all, where the begin and end pointers
    // are equal.
    for (size_t length = 0; length < recursive.bytes.size(); ++length)
    {
        std::vector<uint8_t> cut(recursive.bytes.begin(), recursive.bytes.begin() + length);
        TypeTree tree;
        EXPECT_FALSE(ReadTree(tree, cut, 9)) << length;
    }
    for (size_t length = 0; length < nodeArray.size(); ++length)
    {
        std::vector<uint8_t> cut(nodeArray.begin(), nodeArray.begin() + length);
        TypeTree tree;
        // Starts at a value the check does not expect, so the 0 below shows that the cursor of a
        // failed node array read is back where it began.
        size_t consumed = 99;
        EXPECT_FALSE(ReadTree(tree, cut, 12, false, &consumed)) << length;
        EXPECT_EQ(0u, consumed);
    }
    EXPECT_EQ(0, log.Count(kHeaderInvalid));

    // Counts whose byte total wraps 32 bits.
    for (uint32_t nodeCount : {0xFFFFFFFFu, 0x0AAAAAABu})
    {
        std::vector<uint8_t> huge = nodeArray;
        std::memcpy(huge.data(), &nodeCount, 4);
        // 0x0AAAAAAB nodes of 24 bytes take 0x100000008 bytes, which is 8 in 32 bits, and adding
        // 0xFFFFFFF8 gives 0. A total kept in 32 bits would seem to need no data at all.
        const uint32_t stringSize = 0xFFFFFFFFu - 7;
        std::memcpy(huge.data() + 4, &stringSize, 4);
        TypeTree tree;
        EXPECT_FALSE(ReadTree(tree, huge, 12));
    }
}

TEST(Serialize_TypeTreeIO, MalformedNodeArrayIsRefusedWithTheMessage)
{
    Shape shape;
    TypeTree built;
    BuildTypeTree(shape, built);
    const uint32_t stringSize = static_cast<uint32_t>(built.StringBuffer().size());
    // The cases need a non-empty buffer: one uses its size as an offset and another overwrites its
    // last byte.
    ASSERT_GT(stringSize, 0u);

    struct Case
    {
        const char* what;
        // Applied to a tree before it is written, so the counts in the header still match the
        // bytes and the damaged content is the sole reason for refusal.
        std::function<void(TypeTree&)> damage;
    };
    // The first case is the exact boundary: local offsets run from 0 to stringSize - 1. The level
    // cases break the rule that node 0 is the one root and that a level rises by at most one from
    // node to node.
    const Case cases[] = {
        {"local name offset at the buffer end", [&](TypeTree& t) { t.Nodes()[2].m_NameStrOffset = stringSize; }},
        {"local type offset far out", [&](TypeTree& t) { t.Nodes()[0].m_TypeStrOffset = 0x7FFFFFFF; }},
        {"table offset past the table", [&](TypeTree& t) { t.Nodes()[1].m_TypeStrOffset = Common(1043); }},
        {"strings without final NUL", [&](TypeTree& t) { t.StringBuffer().back() = 'x'; }},
        {"root not at level 0", [&](TypeTree& t) { t.Nodes()[0].m_Level = 1; }},
        {"child two levels deeper", [&](TypeTree& t) { t.Nodes()[1].m_Level = 2; }},
        {"a second root", [&](TypeTree& t) { t.Nodes()[5].m_Level = 0; }},
        {"byte size below -1", [&](TypeTree& t) { t.Nodes()[1].m_ByteSize = -2; }},
        {"no nodes", [&](TypeTree& t) { t.Nodes().clear(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree damaged;
        // Copied afresh for each case, so one case's damage does not reach the next.
        damaged.Nodes() = built.Nodes();
        damaged.StringBuffer() = built.StringBuffer();
        c.damage(damaged);
        LogCapture log;
        TypeTree tree;
        EXPECT_FALSE(ReadTree(tree, NodeArrayBytes(damaged), 12));
        EXPECT_EQ(1, log.Count(kHeaderInvalid));
    }

    // Fifty levels of nesting are refused as in the recursive form.
    TypeTree deep;
    deep.Nodes().clear();
    // Inclusive bound: the last node is at level kMaxDepth and is refused. Once it is popped the
    // deepest level is kMaxDepth - 1, which is accepted.
    for (int level = 0; level <= TypeTree::kMaxDepth; ++level)
    {
        TypeTreeNode node = built.Nodes()[0];
        node.m_Level = static_cast<uint8_t>(level);
        deep.Nodes().push_back(node);
    }
    deep.StringBuffer() = built.StringBuffer();
    LogCapture log;
    TypeTree tree;
    EXPECT_FALSE(ReadTree(tree, NodeArrayBytes(deep), 12));
    deep.Nodes().pop_back();
    EXPECT_TRUE(ReadTree(tree, NodeArrayBytes(deep), 12));
    // One message for two reads, so the accepted one logged nothing.
    EXPECT_EQ(1, log.Count(kHeaderInvalid));
}

TEST(Serialize_TypeTree, EqualLayoutComparesWhatDecidesTheByteLayout)
{
    Shape shape;
    TypeTree built;
    BuildTypeTree(shape, built);

    struct Case
    {
        const char* what;
        std::function<void(TypeTree&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](TypeTree&) {}, true},
        {"byte size", [](TypeTree& t) { t.Nodes()[1].m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.Nodes()[0].m_Version = 3; }, false},
        {"field name", [](TypeTree& t) { t.Nodes()[1].m_NameStrOffset = t.AssignString("other"); }, false},
        {"type name", [](TypeTree& t) { t.Nodes()[1].m_TypeStrOffset = t.AssignString("float"); }, false},
        {"type name text in the tree's own strings",
         [](TypeTree& t) {
             // Taken before the text is appended, so it is the offset of the 'i'. The node then
             // has the same type text through a different offset, which shows that names are
             // compared as text.
             const size_t at = t.StringBuffer().size();
             for (char c : std::string("int"))
                 t.StringBuffer().push_back(c);
             t.StringBuffer().push_back('\0');
             t.Nodes()[1].m_TypeStrOffset = static_cast<uint32_t>(at);
         },
         true},
        {"align flag on one side", [](TypeTree& t) { t.Nodes()[1].m_MetaFlag |= kAlignBytesFlag; }, false},
        {"other meta flags", [](TypeTree& t) { t.Nodes()[1].m_MetaFlag |= 0x41; }, true},
        {"array flag", [](TypeTree& t) { t.Nodes()[1].m_TypeFlags = 1; }, true},
        {"index", [](TypeTree& t) { t.Nodes()[1].m_Index = 77; }, true},
        {"missing last child", [](TypeTree& t) { t.Nodes().pop_back(); }, false},
        {"extra child",
         [](TypeTree& t) {
             // Copied out first, because growing the array may move the node it is copied from. At
             // level 1 the copy becomes another child of the root.
             TypeTreeNode extra = t.Nodes()[1];
             t.Nodes().push_back(extra);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree other;
        BuildTypeTree(shape, other);
        c.change(other);
        // Compared in both directions, since a walk led by one side's children could miss a
        // surplus child on the other side.
        EXPECT_EQ(c.equal, TypeTree::EqualLayout(built.Root(), other.Root()));
        EXPECT_EQ(c.equal, TypeTree::EqualLayout(other.Root(), built.Root()));
    }
    EXPECT_TRUE(TypeTree::EqualLayout(TypeTreeIterator(), TypeTreeIterator()));
    EXPECT_FALSE(TypeTree::EqualLayout(built.Root(), TypeTreeIterator()));
}

TEST(Serialize_TypeTreeIO, DamagedTreesNeverMisleadTheReader)
{
    // Random damage to a stored tree: whatever Read accepts, the tolerant
    // reader must walk without leaving the data (the sanitizer builds watch).
    Shape shape;
    shape.id = 4;
    shape.label = "label text";
    shape.weights.push_back(1.0f);
    shape.weights.push_back(2.0f);
    shape.kind = 3;
    TypeTree built;
    BuildTypeTree(shape, built);
    const std::vector<uint8_t> data = WriteBytes(shape);
    const std::vector<uint8_t> clean = NodeArrayBytes(built);

    // A fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // Unsigned arithmetic wraps by definition. The low 8 bits are dropped because in a
        // generator of this kind they repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    LogCapture log;
    int accepted = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> bytes = clean;
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i)
        {
            // Starts after the two 4-byte counts, so the damage falls on nodes and strings.
            const size_t at = 8 + next() % (bytes.size() - 8);
            bytes[at] = static_cast<uint8_t>(next());
        }
        TypeTree tree;
        if (!ReadTree(tree, bytes, 12))
            continue;
        ++accepted;
        Shape read;
        // The data itself is intact; just the tree that describes it is wrong.
        ReadWithTypeTree(tree, data, read);
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
        {
            TypeTreeIterator it(&tree, i);
            EXPECT_LT(std::strlen(it.Name()), tree.StringBuffer().size() + CommonString::kTableSize);
            EXPECT_LT(std::strlen(it.Type()), tree.StringBuffer().size() + CommonString::kTableSize);
        }
    }
    // Guards the test itself: if Read refused nearly everything, the checks above would hardly
    // run.
    EXPECT_GT(accepted, 100);
}
