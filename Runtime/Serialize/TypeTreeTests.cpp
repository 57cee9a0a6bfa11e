/*
 * Builds type trees from small values and checks the resulting node lists: names, types, nesting,
 * sizes, flags, indexes and byte offsets. A value's Transfer method hands its fields in order to a
 * building transfer, which appends nodes to a TypeTree, and the tests read these back through
 * TypeTreeIterator or a flattened copy. Many checks address nodes by their depth-first position,
 * so adding or reordering a transferred field shifts the numbers used further down. The last part
 * repeats the offset checks for a registered object whose script data lies outside it, using a
 * process-wide range callback.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace serializetest;

namespace
{
// The transfer order below fixes the node positions that several tests use: m_Name takes nodes 1
// to 4 with its array, so m_Flag is node 5, m_Short 6 and m_Target 7.
struct Described
{
    static const char* GetTypeString() { return "Described"; }
    SmallString m_Name;
    uint8_t m_Flag = 0;
    uint16_t m_Short = 0;
    PPtr<Object> m_Target;
    dynamic_array<float> m_Values;
    int32_t m_Count = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Short, "m_Short", 0x1000);
        // Aligning marks the field just described, so m_Short ends up with 0x1000 | 0x4000 =
        // 0x5000 in the expected table. Moving this call would put the flag on another node.
        transfer.Align();
        transfer.Transfer(m_Target, "m_Target", kStrongPPtrMask);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// Holds copies of the strings, so a view stays usable after its tree is rebuilt.
struct NodeView
{
    std::string name;
    std::string type;
    int level;
    int byteSize;
    int index;
    uint32_t meta;
    bool array;
    int version;
};

std::vector<NodeView> View(const TypeTree& tree)
{
    std::vector<NodeView> out;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = *it.GetNode();
        // The order must follow the NodeView members. Level, size and index are all ints, so
        // swapping them would still compile.
        out.push_back({it.Name(), it.Type(), n.m_Level, n.m_ByteSize, n.m_Index, n.m_MetaFlag, n.IsArray(),
                       n.m_Version});
    }
    return out;
}
}  // namespace

TEST(Serialize_TypeTreeBuildTransfer, DescribesFieldsDepthFirstWithSizesFlagsAndIndexes)
{
    Described value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    const std::vector<NodeView> nodes = View(tree);
    struct Expected
    {
        const char* name;
        const char* type;
        int level;
        int byteSize;
        uint32_t meta;
        bool array;
    };
    // Rows are in depth-first order. A size of -1 marks a node whose length varies, and it carries
    // up to the parents: the string makes Base -1 too. A fixed composite sums its children, so
    // PPtr is 4 + 8 = 12.
    const Expected expected[] = {
        {"Base", "Described", 0, -1, 0x8000, false},
        {"m_Name", "string", 1, -1, 0x8000, false},
        {"Array", "Array", 2, -1, 0x4001, true},
        {"size", "int", 3, 4, 0x1, false},
        {"data", "char", 3, 1, 0x1, false},
        {"m_Flag", "UInt8", 1, 1, 0, false},
        {"m_Short", "UInt16", 1, 2, 0x5000, false},
        {"m_Target", "PPtr<Object>", 1, 12, 0x40, false},
        {"m_FileID", "int", 2, 4, 0x41, false},
        {"m_PathID", "SInt64", 2, 8, 0x41, false},
        {"m_Values", "vector", 1, -1, 0, false},
        {"Array", "Array", 2, -1, 0, true},
        {"size", "int", 3, 4, 0, false},
        {"data", "float", 3, 4, 0, false},
        {"m_Count", "int", 1, 4, 0, false},
    };
    // Has to stop the test on a mismatch, because the loop is bounded by nodes and would otherwise
    // read past the end of expected.
    ASSERT_EQ(std::size(expected), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].name, nodes[i].name);
        EXPECT_EQ(expected[i].type, nodes[i].type);
        EXPECT_EQ(expected[i].level, nodes[i].level);
        EXPECT_EQ(expected[i].byteSize, nodes[i].byteSize);
        EXPECT_EQ(expected[i].meta, nodes[i].meta);
        EXPECT_EQ(expected[i].array, nodes[i].array);
        EXPECT_EQ(static_cast<int>(i), nodes[i].index);
    }
    EXPECT_EQ(3, nodes[0].version);
    EXPECT_EQ(1, nodes[1].version);

    // Common names are table offsets with bit 31; others go to the buffer
    // once.
    EXPECT_EQ(CommonString::kOffset_int | 0x80000000u, tree.Nodes()[3].m_TypeStrOffset);
    EXPECT_EQ(CommonString::kOffset_m_Name | 0x80000000u, tree.Nodes()[1].m_NameStrOffset);
    // The root's type name is not a common string and is the first one stored, so it starts the
    // buffer at offset 0.
    EXPECT_EQ(0u, tree.Nodes()[0].m_TypeStrOffset);
    EXPECT_STREQ("Described", tree.StringBuffer().data());
    // Assigning a string that is already in the buffer returns its existing offset instead of
    // appending a second copy.
    const uint32_t flag = tree.AssignString("m_Flag");
    EXPECT_EQ(tree.Nodes()[5].m_NameStrOffset, flag);
    EXPECT_EQ(CommonString::kOffset_Empty | 0x80000000u, tree.AssignString(""));
}

TEST(Serialize_TypeTreeBuildTransfer, RecordsByteOffsetsInsideTheObjectOnly)
{
    Described value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    // Taken from live addresses, so the check holds whatever the size of SmallString or the
    // padding before the flag.
    const int32_t flagOffset = static_cast<int32_t>(reinterpret_cast<uint8_t*>(&value.m_Flag) -
                                                    reinterpret_cast<uint8_t*>(&value));
    TypeTreeIterator flag(&tree, 5);
    EXPECT_EQ(flagOffset, flag.GetByteOffset());
    EXPECT_EQ(0, tree.Root().GetByteOffset());
    // A "size" child points at a local count, outside the object: indexed but
    // without offset.
    TypeTreeIterator size(&tree, 3);
    EXPECT_EQ(3, size.GetNode()->m_Index);
    EXPECT_EQ(-1, size.GetByteOffset());

    // A second range takes offsets with bit 31.
    tree.Reset();
    int32_t managed[4] = {0, 0, 0, 0};
    // The object's address and size form the primary range. The managed array is a separate local,
    // so it needs the secondary range, set before its field is transferred.
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &value, sizeof(value));
    transfer.SetSecondaryRange(managed, sizeof(managed));
    transfer.BeginTransfer("Base", "Script", &value, 0);
    transfer.Transfer(managed[2], "m_Speed");
    transfer.EndTransfer();
    // Element 2 of an int32_t array starts at byte 8. With bit 31 set the signed value is
    // negative, and so is the -1 that means no offset, so code reading offsets must compare with
    // -1 before testing the bit.
    EXPECT_EQ(static_cast<int32_t>(8u | 0x80000000u), TypeTreeIterator(&tree, 1).GetByteOffset());
}

TEST(Serialize_TypeTreeBuildTransfer, IgnoredFieldsLoseTheirIndexUnderTheOption)
{
    Described value;
    TypeTree tree;
    BuildTypeTree(value, tree, "Base", kSkipIndexOfIgnoredFields);
    EXPECT_EQ(5, tree.Nodes()[5].m_Index);
    // m_Short carries the 0x1000 flag and gets -1. Numbering continues without a gap, so node 7
    // has index 6 and index no longer equals position.
    EXPECT_EQ(-1, tree.Nodes()[6].m_Index);
    EXPECT_EQ(6, tree.Nodes()[7].m_Index);
}

TEST(Serialize_TypeTreeBuildTransfer, TypelessAndAlignWithoutChildren)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree);
    // Align with no current node, or a node without children, only rounds.
    transfer.Align();
    transfer.BeginTransfer("Base", "Blob", nullptr, 0);
    transfer.Align();
    EXPECT_EQ(0u, tree.Nodes()[0].m_MetaFlag);
    uint8_t lead = 0;
    transfer.Transfer(lead, "lead");
    int32_t count = 3;
    transfer.TransferTypeless(&count, "image data");
    EXPECT_TRUE(transfer.IsTypelessDataOpen());
    // A null data pointer is enough here, since only the shape is described. This call also closes
    // the block opened by TransferTypeless.
    transfer.TransferTypelessData(count, nullptr);
    EXPECT_FALSE(transfer.IsTypelessDataOpen());
    transfer.EndTransfer();
    // The lead byte, rounded up by the typeless block's Align.
    EXPECT_EQ(4, transfer.GetSimulatedPosition());

    const std::vector<NodeView> nodes = View(tree);
    ASSERT_EQ(5u, nodes.size());
    EXPECT_EQ("image data", nodes[2].name);
    EXPECT_EQ("TypelessData", nodes[2].type);
    EXPECT_TRUE(nodes[2].array);
    EXPECT_EQ(-1, nodes[2].byteSize);
    EXPECT_EQ(static_cast<uint32_t>(kAlignBytesFlag), nodes[2].meta);
    EXPECT_EQ("size", nodes[3].name);
    EXPECT_EQ("data", nodes[4].name);
    EXPECT_EQ("UInt8", nodes[4].type);
    EXPECT_EQ(1, nodes[4].byteSize);
    // The flag was 0 before the typeless child was added; aligning that child marks its parent as
    // well.
    EXPECT_EQ(static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag), nodes[0].meta);
}

TEST(Serialize_TypeTree, IteratorWalksSiblingsChildrenAndParents)
{
    Described value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    TypeTreeIterator root = tree.Root();
    std::vector<std::string> fields;
    for (TypeTreeIterator it = root.Children(); !it.IsNull(); it = it.Next())
        fields.push_back(it.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_Flag", "m_Short", "m_Target", "m_Values", "m_Count"}), fields);
    EXPECT_STREQ("m_Count", root.Last().Name());
    // Node 4 is the char element of m_Name's array, a leaf and the last sibling. Next is therefore
    // null, although m_Flag follows it in storage.
    TypeTreeIterator data(&tree, 4);
    EXPECT_STREQ("Array", data.Parent().Name());
    EXPECT_STREQ("m_Name", data.Parent().Parent().Name());
    EXPECT_TRUE(data.Children().IsNull());
    EXPECT_TRUE(data.Next().IsNull());
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_TRUE(root.Next().IsNull());

    // A new tree already holds one root node with default values.
    TypeTree fresh;
    ASSERT_EQ(1u, fresh.Nodes().size());
    const TypeTreeNode& node = fresh.Nodes()[0];
    EXPECT_EQ(1, node.m_Version);
    EXPECT_EQ(-1, node.m_ByteSize);
    EXPECT_EQ(-1, node.m_Index);
    EXPECT_EQ(0u, node.m_MetaFlag);
}

TEST(Serialize_TypeTreeBuildTransfer, StreamedResourceAndStreamingInfoShapes)
{
    StreamedResource resource;
    TypeTree tree;
    BuildTypeTree(resource, tree);
    std::vector<std::string> names;
    for (const NodeView& n : View(tree))
        names.push_back(n.name + ":" + n.type + ":" + std::to_string(n.byteSize));
    EXPECT_EQ((std::vector<std::string>{"Base:StreamedResource:-1", "m_Source:string:-1", "Array:Array:-1",
                                        "size:int:4", "data:char:1", "m_Offset:UInt64:8", "m_Size:UInt64:8"}),
              names);

    StreamingInfo info;
    // Reuses the tree of the first build. The expected list holds StreamingInfo nodes only, so
    // building replaces the earlier contents.
    BuildTypeTree(info, tree);
    names.clear();
    for (const NodeView& n : View(tree))
        names.push_back(n.name + ":" + n.type);
    EXPECT_EQ((std::vector<std::string>{"Base:StreamingInfo", "offset:unsigned int", "size:unsigned int",
                                        "path:string", "Array:Array", "size:int", "data:char"}),
              names);
}

namespace scripttest
{
// Stands in for the script component: its script fields live in a managed
// instance outside the native object.
class ScriptComponentDouble : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(ScriptComponentDouble, Object, CLASS_MonoBehaviour)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    ScriptComponentDouble(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ScriptComponentDouble>(false); }

    uint8_t enabled = 1;
    int32_t managed[4] = {0, 0, 0, 0};
    // Points into the object by default. The test redirects it to outside storage, as fields
    // inside the object would get ordinary offsets. The pointer does not own its target.
    int32_t* instance = managed;
};

template<class TransferFunction>
void ScriptComponentDouble::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(enabled, "m_Enabled");
    transfer.Align();
    transfer.Transfer(instance[2], "speed");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(ScriptComponentDouble)

int32_t s_ManagedCopy[4];

// Reports the same 16-byte range whichever object is asked about, and returns true to say that a
// range exists.
bool ManagedInstanceRange(Object& object, const void*& outBase, int32_t& outSize)
{
    outBase = s_ManagedCopy;
    outSize = sizeof(s_ManagedCopy);
    return true;
}

class Serialize_BuildObjectTypeTree : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        basetest::ObjectCoreTest::SetUp();
        ScriptComponentDouble::RegisterClass();
        // Runs after the registration so that the derived ranges take in the new class.
        ClassRegistry::BuildDerivedRanges();
    }
};

TEST_F(Serialize_BuildObjectTypeTree, ScriptFieldsGetOffsetsInTheManagedInstance)
{
    ScriptComponentDouble* component = Create<ScriptComponentDouble>();
    ASSERT_NE(nullptr, component);
    const int32_t enabledOffset = static_cast<int32_t>(reinterpret_cast<uint8_t*>(&component->enabled) -
                                                       reinterpret_cast<uint8_t*>(component));
    component->instance = s_ManagedCopy;
    TypeTree tree;
    // Without the scripting layer's answer the managed field has no offset.
    BuildObjectTypeTree(*component, tree, kNoTransferOptions);
    // The nodes are the root, m_Enabled and speed; aligning adds a flag but no node.
    ASSERT_EQ(3u, tree.Nodes().size());
    EXPECT_STREQ("ScriptComponentDouble", tree.Root().Type());
    EXPECT_EQ(enabledOffset, TypeTreeIterator(&tree, 1).GetByteOffset());
    EXPECT_EQ(-1, TypeTreeIterator(&tree, 2).GetByteOffset());

    // With it, offsets into the managed instance carry bit 31.
    const ScriptInstanceRangeQuery previous = SetScriptInstanceRangeQuery(&ManagedInstanceRange);
    BuildObjectTypeTree(*component, tree, kNoTransferOptions);
    SetScriptInstanceRangeQuery(previous);
    EXPECT_EQ(enabledOffset, TypeTreeIterator(&tree, 1).GetByteOffset());
    EXPECT_EQ(static_cast<int32_t>(8u | 0x80000000u), TypeTreeIterator(&tree, 2).GetByteOffset());
}
}  // namespace scripttest
