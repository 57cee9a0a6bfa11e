/*
 * Checks the stored form of the controller blob by sending a small controller through the writer,
 * the readers and the type-tree builder and comparing bytes, fields and tree nodes.
 * ControllerHolder carries the blob's two fields through whichever transfer a test picks, with its
 * own allocator behind them. The records in the legacy namespace stand in for older layouts: one
 * Transfer function both describes such a record and writes it, so tree and bytes agree, and the
 * tree-guided reader then converts them into current records. The last two tests cover null single
 * pointers on a write and array counts larger than the stream can hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Clips/Testing/StoredBytes.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/Controller/Testing/StoredController.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace motari::animation;
using namespace animtest;
using namespace serializetest;
using namespace controllertest;

namespace
{
// The controller's pair of blob fields on their own.
struct ControllerHolder
{
    // Owns the memory root points into, so the blob is usable only while the holder lives. A read
    // into a fresh holder starts with no root and therefore creates one here.
    motari::memory::ChainedAllocator allocator{4096};
    ControllerConstant* root = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "ControllerHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferControllerBlob(root, size, transfer, allocator);
    }
};

}  // namespace

// Tests the writer without any reader, so a mistake that reader and writer share, which a round
// trip would hide, still shows up against the hand-written bytes.
TEST(Animation_ControllerBlob, BuiltControllerWritesTheHandWrittenBytes)
{
    ControllerHolder holder;
    holder.root = controllertest::BuildSmallController(holder.allocator);
    EXPECT_EQ(SmallControllerBytes(false), WriteBytes(holder));
}

TEST(Animation_ControllerBlob, HandWrittenBytesReadThroughEveryReaderAndWriteBack)
{
    const std::vector<uint8_t> little = SmallControllerBytes(false);
    const std::vector<uint8_t> big = SmallControllerBytes(true);
    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        ControllerHolder read;
        // Both byte orders are passed in; the swapped readers are the reason for the big one. The
        // holder is new for each reader, so no root or value from the previous pass can satisfy
        // the checks.
        const ReadResult result = ReadAs(reader, little, big, read);
        ASSERT_FALSE(result.failed) << ReaderName(reader);
        // The plain binary readers must stop exactly at the end of the bytes. A field missed at
        // the tail would leave every earlier value right and show only here.
        if (reader == kReadBinary || reader == kReadSwapped)
            EXPECT_EQ(little.size(), result.endPosition) << ReaderName(reader);
        ASSERT_NE(nullptr, read.root);
        ExpectSmallController(*read.root, ReaderName(reader));
        // Through the engine's own writer, byte for byte.
        EXPECT_EQ(little, WriteBytes(read)) << ReaderName(reader);
    }
}

TEST(Animation_ControllerBlob, TypeTreeNamesTheRecordsFieldsAndVersions)
{
    // Has no root, so the builder describes a temporary zeroed one; the tree comes from the record
    // types and not from any controller's contents.
    ControllerHolder shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    // Returns the first node with the name, or null. A field name that several records share, such
    // as m_CycleOffset, would give whichever comes first, so the lookups below use names that
    // belong to one record.
    auto find = [&](const char* name) -> const TypeTreeNode* {
        for (const TypeTreeNode& node : tree.Nodes())
        {
            if (std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
                return &node;
        }
        return nullptr;
    };
    // The cast is part of the stored field name, so a lookup by the bare member name would not
    // find this node.
    const TypeTreeNode* blending = find("(int&)m_LayerBlendingMode");
    ASSERT_NE(nullptr, blending);
    EXPECT_STREQ("int", tree.GetString(blending->m_TypeStrOffset));
    const TypeTreeNode* layers = find("m_LayerArray");
    ASSERT_NE(nullptr, layers);
    EXPECT_STREQ("vector", tree.GetString(layers->m_TypeStrOffset));
    const TypeTreeNode* values = find("m_Values");
    ASSERT_NE(nullptr, values);
    EXPECT_STREQ("OffsetPtr", tree.GetString(values->m_TypeStrOffset));
    const TypeTreeNode* synced = find("m_SyncedLayerAffectsTiming");
    ASSERT_NE(nullptr, synced);
    EXPECT_NE(0, synced->m_MetaFlag & 0x4000);
    // These versions are what sets current records apart from older ones: the legacy states below
    // carry 1 or 2 and the legacy nodes 1.
    for (const TypeTreeNode& node : tree.Nodes())
    {
        if (std::strcmp(tree.GetString(node.m_TypeStrOffset), "StateConstant") == 0)
            EXPECT_EQ(3, node.m_Version);
        if (std::strcmp(tree.GetString(node.m_TypeStrOffset), "BlendTreeNodeConstant") == 0)
            EXPECT_EQ(2, node.m_Version);
    }
}

namespace
{
// Older stored layouts, written and described by records of their own: the
// tree-guided reader meets them as it would meet an older file.
namespace legacy
{
// Holds the target by value but describes itself as an OffsetPtr with one "data" child. The type
// string has to match the current tree's pointer nodes for the reader to pair the two.
template<class T>
struct Ptr
{
    T target;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(target, "data");
    }
};

// A blend-tree node of version 1: the 1D thresholds in the node itself.
struct Node
{
    uint32_t clipID = 0;
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(children, "m_ChildIndices");
        transfer.Transfer(thresholds, "m_ChildThresholdArray");
        transfer.Transfer(clipID, "m_ClipID");
    }
};

struct Tree
{
    std::vector<Ptr<Node>> nodes;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nodes, "m_NodeArray");
    }
};

// Maps clip IDs to indexes: the ID at position i becomes m_IndexOffset + i. With ids {7, 9} and
// offset 0, 7 becomes 0 and 9 becomes 1.
struct LeafInfo
{
    std::vector<uint32_t> ids;
    uint32_t offset = 0;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ids, "m_IDArray");
        transfer.Transfer(offset, "m_IndexOffset");
    }
};

// Stores the destination alone, so that every other transition field has to come from the reader's
// defaults.
struct Transition
{
    uint32_t destination = 0;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(destination, "m_DestinationState");
    }
};

// The version the older states are described and written with (the type
// tree describes a default element, so it cannot be a member).
int g_StateVersion = 2;

// A state of version 1 or 2 under its old path ID name, with leaf infos.
struct State
{
    std::vector<Ptr<Transition>> transitions;
    std::vector<int32_t> treeIndexes;
    std::vector<Ptr<Tree>> trees;
    uint32_t pathID = 0;
    // Differs from the current default of 0, so the test can tell a value that was read from one
    // that was dropped.
    float cycleOffset = 0.5f;
    std::vector<LeafInfo> leafInfos;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Read from the global at each call, so the tree and the bytes share a version only if
        // both are made before the global changes again.
        transfer.SetVersion(g_StateVersion);
        transfer.Transfer(transitions, "m_TransitionConstantArray");
        transfer.Transfer(treeIndexes, "m_BlendTreeConstantIndexArray");
        transfer.Transfer(trees, "m_BlendTreeConstantArray");
        transfer.Transfer(pathID, "m_ID");
        transfer.Transfer(cycleOffset, "m_CycleOffset");
        transfer.Transfer(leafInfos, "m_LeafInfoArray");
    }
};

struct Machine
{
    std::vector<Ptr<State>> states;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(states, "m_StateConstantArray");
    }
};

struct Layer
{
    float weight = 0.75f;
    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight, "m_DefaultWeight");
    }
};

struct Controller
{
    std::vector<Ptr<Layer>> layers;
    std::vector<Ptr<Machine>> machines;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The older name for m_LayerArray; the reader finds the layers only through the registered
        // name conversions.
        transfer.Transfer(layers, "m_HumanLayerArray");
        transfer.Transfer(machines, "m_StateMachineArray");
    }
};

struct Holder
{
    uint32_t size = 0;
    Controller controller;
    static const char* GetTypeString() { return "ControllerHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(size, "m_ControllerSize");
        transfer.Transfer(controller, "m_Controller");
    }
};

// One layer; one state of the version given whose tree has three leaves of
// clip IDs 9, 7 and 42, and leaf infos listing 9 twice.
Holder OlderController(int stateVersion)
{
    Holder holder;
    holder.controller.layers.resize(1);
    holder.controller.machines.resize(1);
    holder.controller.machines[0].target.states.resize(1);
    State& state = holder.controller.machines[0].target.states[0].target;
    // Stays set after the return, since the caller describes and writes the holder later.
    g_StateVersion = stateVersion;
    state.transitions.resize(1);
    state.transitions[0].target.destination = 0;
    // The 7 points at no tree, as the state has just one. It shows that the reader copies these
    // indexes without remapping them as it does clip IDs.
    state.treeIndexes = {0, 7};
    state.trees.resize(1);
    Tree& tree = state.trees[0].target;
    tree.nodes.resize(3);
    tree.nodes[0].target.clipID = 9;
    tree.nodes[0].target.thresholds = {0.0f, 1.0f};
    tree.nodes[1].target.clipID = 7;
    tree.nodes[2].target.clipID = 42;
    state.pathID = 0x77;
    state.leafInfos.resize(2);
    state.leafInfos[0].ids = {7, 9};
    state.leafInfos[1].ids = {9};
    // The second listing gives 9 the index 5 + 0 = 5, replacing the 1 from the first.
    state.leafInfos[1].offset = 5;
    return holder;
}
}  // namespace legacy
}  // namespace

TEST(Animation_ControllerBlob, OlderLayoutsAreBroughtUpToDate)
{
    // Has to come before the read, which looks up m_HumanLayerArray and the state's m_ID under
    // their current names.
    RegisterControllerBlobNameConversions();
    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        legacy::Holder older = legacy::OlderController(version);
        TypeTree tree;
        BuildTypeTree(older, tree);
        const std::vector<uint8_t> bytes = WriteBytes(older);
        ControllerHolder read;
        ASSERT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
        ASSERT_NE(nullptr, read.root);
        // The layers under their old name.
        ASSERT_EQ(1u, read.root->m_LayerArray.size);
        EXPECT_EQ(0.75f, read.root->m_LayerArray[0]->m_DefaultWeight);
        EXPECT_TRUE(read.root->m_LayerArray[0]->m_IKPass);
        const StateConstant& state = *read.root->m_StateMachineArray[0]->m_StateConstantArray[0].Get();
        // Stored as m_ID in the older state.
        EXPECT_EQ(0x77u, state.m_PathID);
        // Version 1 had no cycle offset of its own.
        EXPECT_EQ(version == 1 ? 0.0f : 0.5f, state.m_CycleOffset);
        // Fields the older tree lacks keep the reader's defaults.
        EXPECT_EQ(1.0f, state.m_Speed);
        EXPECT_TRUE(state.m_IKOnFeet);
        EXPECT_TRUE(state.m_WriteDefaultValues);
        const TransitionConstant& transition = *state.m_TransitionConstantArray[0].Get();
        EXPECT_EQ(0.9f, transition.m_ExitTime);
        EXPECT_TRUE(transition.m_OrderedInterruption);
        // The index array stays as stored.
        ASSERT_EQ(2u, state.m_BlendTreeConstantIndexArray.size);
        EXPECT_EQ(7, state.m_BlendTreeConstantIndexArray[1]);
        // Leaf clip IDs: the last listing wins; an unlisted ID stays.
        const BlendTreeConstant& blendTree = *state.m_BlendTreeConstantArray[0].Get();
        ASSERT_EQ(3u, blendTree.m_NodeArray.size);
        EXPECT_EQ(5u, blendTree.m_NodeArray[0]->m_ClipID);
        EXPECT_EQ(0u, blendTree.m_NodeArray[1]->m_ClipID);
        EXPECT_EQ(42u, blendTree.m_NodeArray[2]->m_ClipID);
        // Version-1 nodes: the thresholds in created 1D data; missing IDs
        // keep all bits set.
        const BlendTreeNodeConstant& node = *blendTree.m_NodeArray[0].Get();
        ASSERT_NE(nullptr, node.m_Blend1dData.Get());
        ASSERT_EQ(2u, node.m_Blend1dData->m_ChildThresholdArray.size);
        EXPECT_EQ(1.0f, node.m_Blend1dData->m_ChildThresholdArray[1]);
        EXPECT_EQ(0xFFFFFFFFu, node.m_BlendEventYID);
        // This node stored an empty threshold list, and the 1D data is created all the same.
        ASSERT_NE(nullptr, blendTree.m_NodeArray[1]->m_Blend1dData.Get());
        EXPECT_EQ(0u, blendTree.m_NodeArray[1]->m_Blend1dData->m_ChildThresholdArray.size);
        // Single pointers the older tree lacks stay null until written.
        EXPECT_EQ(nullptr, read.root->m_Values.Get());
        // A clip count of 43 admits the highest clip ID left, 42, so the complaint is about
        // something other than that ID.
        EXPECT_NE(nullptr, ValidateControllerConstant(*read.root, 43));
    }
}

TEST(Animation_ControllerBlob, WritingFillsMissingSinglePointersWithDefaultsAndKeepsThem)
{
    ControllerHolder holder;
    holder.root = controllertest::BuildSmallController(holder.allocator);
    LayerConstant& layer = *holder.root->m_LayerArray[0].Get();
    layer.m_SkeletonMask.Set(nullptr);
    holder.root->m_Values.Set(nullptr);
    // Writing changes the holder's blob: the null pointers receive default records. The stream has
    // no mark for a null pointer, so without a target's fields a binary reader would fall out of
    // step.
    const std::vector<uint8_t> bytes = WriteBytes(holder);
    ASSERT_NE(nullptr, layer.m_SkeletonMask.Get());
    EXPECT_EQ(0u, layer.m_SkeletonMask->m_Data.size);
    ASSERT_NE(nullptr, holder.root->m_Values.Get());
    EXPECT_EQ(0u, holder.root->m_Values->m_ValueArray.size);
    // The same bytes as the full controller save for the empty value table.
    ControllerHolder read;
    ASSERT_FALSE(ReadBytes<BinaryReadTransfer>(bytes, read).failed);
    EXPECT_EQ(bytes, WriteBytes(read));
    // The three missing value entries take 16 bytes each, 48 in all. The replaced skeleton mask
    // makes no difference to the size, because an empty one stores just its zero count.
    EXPECT_EQ(SmallControllerBytes(false).size() - 3 * 16, bytes.size());
}

TEST(Animation_ControllerBlob, ImpossibleCountsFailTheReadBeforeAllocating)
{
    // A state count of 2^31 - 1 with a few bytes behind it; then a count
    // above 2^31.
    for (uint32_t count : {0x7FFFFFFFu, 0x80000001u})
    {
        StoredBytes s;
        // In order: blob size 0, which reserves nothing, layer count 0, the state machine count
        // under test, then 8 bytes of data. Neither count can be met by 8 bytes.
        s.U32(0).U32(0).U32(count).U32(0).U32(0);
        ControllerHolder read;
        EXPECT_TRUE(ReadBytes<BinaryReadTransfer>(s.bytes, read).failed) << count;
        // The root is created before its arrays are read, so it exists even after a failed read,
        // with the refused array left empty.
        ASSERT_NE(nullptr, read.root);
        EXPECT_EQ(0u, read.root->m_StateMachineArray.size);
        // Nothing beyond the root came from the allocator's first block.
        EXPECT_EQ(1u, read.allocator.GetBlockCount());
    }
}
