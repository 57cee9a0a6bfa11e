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
        const ReadResult result = ReadAs(reader, little, big, read);
        ASSERT_FALSE(result.failed) << ReaderName(reader);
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
    ControllerHolder shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    auto find = [&](const char* name) -> const TypeTreeNode* {
        for (const TypeTreeNode& node : tree.Nodes())
        {
            if (std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
                return &node;
        }
        return nullptr;
    };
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
    for (const TypeTreeNode& node : tree.Nodes())
    {
        if (std::strcmp(tree.GetString(node.m_TypeStrOffset), "StateConstant") == 0)
            EXPECT_EQ(3, node.m_Version);
        if (std::strcmp(tree.GetString(node.m_TypeStrOffset), "BlendTreeNodeConstant") == 0)
            EXPECT_EQ(2, node.m_Version);
    }
}
