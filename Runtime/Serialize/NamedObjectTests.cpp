// NamedObject lives with the object core but serializes through this area's
// transfer functions, so its tests run here.
#include "Runtime/Core/BaseClasses/NamedObject.h"

#include <gtest/gtest.h>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
class TestNamed : public NamedObject
{
public:
    TestNamed(MemoryLabel label) : NamedObject(label, ObjectCreationMode::CreateDefault) {}
};


template<class ReadTransfer>
void ReadObject(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    object.Transfer_BinaryRead(transfer);
    transfer.GetCachedReader().End();
}
}  // namespace

TEST(Serialize_NamedObject, SetNameInternsUnderTheObjectsLabel)
{
    TestNamed object(kMemAnimation);
    EXPECT_STREQ("", object.GetName());
    object.SetName("Transform");
    EXPECT_TRUE(object.GetNameString().IsCommonString());

    object.SetName("Hero Sword");
    EXPECT_EQ(kMemAnimation, object.GetNameString().GetHeapLabel());
    const char* block = object.GetName();
    // The same text again leaves the block alone.
    const std::string same = "Hero Sword";
    object.SetName(same.c_str());
    EXPECT_EQ(block, object.GetName());
    object.SetName(object.GetName());
    EXPECT_EQ(block, object.GetName());
}

TEST(Serialize_NamedObject, NameRoundTripsAndReadNamesUseTheStringLabel)
{
    TestNamed source(kMemAnimation);
    source.SetName("Crate");
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(source);
    const std::vector<uint8_t> expected = {5, 0, 0, 0, 'C', 'r', 'a', 't', 'e', 0, 0, 0};
    EXPECT_EQ(expected, bytes);

    TestNamed read(kMemAnimation);
    ReadObject<BinaryReadTransfer>(read, bytes);
    EXPECT_STREQ("Crate", read.GetName());
    EXPECT_EQ(kMemString, read.GetNameString().GetHeapLabel());

    const std::vector<uint8_t> big = {0, 0, 0, 4, 'm', '_', 'I', 'd'};
    TestNamed swapped(kMemAnimation);
    MemoryCacheReader memory(big.data(), big.size());
    SwappedBinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&memory, 0, big.size());
    swapped.Transfer_SwappedBinaryRead(transfer);
    EXPECT_STREQ("m_Id", swapped.GetName());
}

TEST(Serialize_NamedObject, TypeTreeIsBaseThenName)
{
    TestNamed object(kMemAnimation);
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, sizeof(object));
    object.Transfer_TypeTreeBuild(transfer);
    ASSERT_EQ(5u, tree.Nodes().size());
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("NamedObject", root.Type());
    TypeTreeIterator name = root.Children();
    EXPECT_STREQ("m_Name", name.Name());
    EXPECT_STREQ("string", name.Type());
    EXPECT_EQ(static_cast<uint32_t>(kHideInEditorMask | kAnyChildUsesAlignBytesFlag), name.GetNode()->m_MetaFlag);
    EXPECT_EQ(CommonString::kOffset_m_Name | 0x80000000u, name.GetNode()->m_NameStrOffset);
    TypeTreeIterator array = name.Children();
    EXPECT_TRUE(array.GetNode()->IsArray());
    EXPECT_NE(0u, array.GetNode()->m_MetaFlag & kAlignBytesFlag);
    EXPECT_STREQ("char", array.Last().Type());
    EXPECT_EQ(1, array.Last().GetNode()->m_ByteSize);

    // Reading through the tree finds the name.
    TestNamed source(kMemAnimation);
    source.SetName("Barrel");
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(source);
    TestNamed read(kMemAnimation);
    MemoryCacheReader memory(bytes.data(), bytes.size());
    TypeTreeReadTransfer reader(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    reader.GetCachedReader().Init(&memory, 0, bytes.size());
    read.Transfer_TypeTreeRead(reader);
    EXPECT_STREQ("Barrel", read.GetName());

    // The remap pass has nothing to do.
    ReferenceRemapTransfer remap(nullptr);
    read.Transfer_ReferenceRemap(remap);
    EXPECT_STREQ("Barrel", read.GetName());
}

TEST(Serialize_NamedObject, RegistersAsAbstractUnderEditorExtension)
{
    basetest::EnsureObjectCore();
    ClassRegistryTables* tables = ClassRegistry::CreateTables();
    ClassRegistryTables* previous = ClassRegistry::ExchangeTables(tables);
    NamedObject::RegisterClass();
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_NamedObject);
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("NamedObject", record->name);
    EXPECT_TRUE(record->isAbstract);
    EXPECT_EQ(nullptr, record->factory);
    ASSERT_NE(nullptr, record->base);
    EXPECT_EQ(CLASS_EditorExtension, record->base->classID);
    ClassRegistry::ExchangeTables(previous);
    ClassRegistry::DestroyTables(tables);
}
