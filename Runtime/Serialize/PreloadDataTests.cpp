/*
 * Checks a preload table's registration, its exact bytes, its type tree and its reference
 * remapping. The fixture registers the classes and creates an empty object for each test. Tests
 * either write that object and compare or reread the bytes, or build bytes by hand and read them
 * into it. Expected bytes are built with the Put helper, so the layout is spelled out field by
 * field.
 */
#include "Runtime/Serialize/PreloadData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace basetest;
using namespace serializetest;

namespace
{

// Returns true when the whole object was read without failure. The options must match those used
// for writing, since they decide how references are stored.
template<class ReadTransfer>
bool ReadObject(PreloadData& object, const std::vector<uint8_t>& bytes, TransferOptions options = kNoTransferOptions)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer(options);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    // Each transfer type has its own entry point, so the choice is made at compile time and the
    // call that does not fit is never instantiated.
    if constexpr (std::is_same_v<ReadTransfer, SwappedBinaryReadTransfer>)
        object.Transfer_SwappedBinaryRead(transfer);
    else
        object.Transfer_BinaryRead(transfer);
    // Taken before End, while the reader is still on this range.
    const bool failed = transfer.GetCachedReader().HasFailed();
    transfer.GetCachedReader().End();
    return !failed;
}

// Appends the value's bytes in host order, or reversed when bigEndian is set. On a little-endian
// host, int32 2 gives 2, 0, 0, 0 or 0, 0, 0, 2.
template<class T>
void Put(std::vector<uint8_t>& out, T value, bool bigEndian = false)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

class Serialize_PreloadData : public ObjectCoreTest
{
protected:
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        // The order matters: the base class is registered before PreloadData, the derived ranges
        // are built once both are known, and the object is created last.
        RegisterClassFromPlayerTable(CLASS_EditorExtension);
        PreloadData::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        preload = Create<PreloadData>();
        ASSERT_NE(preload, nullptr);
    }

    PreloadData* preload = nullptr;
};

// Records each ID it is asked about and answers with that ID plus 1000, so a rewritten reference
// is easy to tell from an untouched one.
class RemapTo : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
    std::vector<InstanceID> seen;
};
}  // namespace

TEST_F(Serialize_PreloadData, RegistersUnderNamedObject)
{
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_PreloadData);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "PreloadData");
    EXPECT_FALSE(record->isAbstract);
    EXPECT_EQ(ClassRegistry::GetBaseClassID(CLASS_PreloadData), CLASS_NamedObject);
    EXPECT_EQ(preload->GetClassID(), CLASS_PreloadData);
    EXPECT_TRUE(preload->ClassQueryFlag());
    EXPECT_TRUE(preload->m_Assets.empty());
    EXPECT_TRUE(preload->m_Dependencies.empty());
}

TEST_F(Serialize_PreloadData, EmptyTablesAreTwoZeroCountsAfterTheName)
{
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*preload);
    // Empty name (a zero length), then the two counts.
    EXPECT_EQ(bytes, std::vector<uint8_t>(12, 0));
}

TEST_F(Serialize_PreloadData, BinaryLayoutOfAssetsAndDependencies)
{
    preload->SetName("p");
    preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(42));
    preload->m_Dependencies.resize(1);
    preload->m_Dependencies[0].Assign("abcde", kMemString);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*preload);

    // The 40 bytes are 8 for the padded name, 4 + 12 for the asset count and its reference, and 4
    // + 12 for the dependency count and its padded string.
    std::vector<uint8_t> expected;
    Put<int32_t>(expected, 1);
    expected.push_back('p');
    expected.insert(expected.end(), 3, 0);
    Put<int32_t>(expected, 1);   // one asset
    Put<int32_t>(expected, 42);  // not file-local: the instance ID
    Put<int64_t>(expected, 0);   // and path ID 0
    Put<int32_t>(expected, 1);   // one dependency of 4 + 5 + 3 bytes
    Put<int32_t>(expected, 5);
    for (char c : std::string("abcde"))
        expected.push_back(static_cast<uint8_t>(c));
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(bytes, expected);
}

TEST_F(Serialize_PreloadData, FileLocalReferencesGoThroughThePersistentManager)
{
    FakePersistentManager persistent;
    ScopedPersistentManager scoped(&persistent);
    preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(4));
    preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(8));
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*preload, kReadWriteFromSerializedFile);
    // The double writes (1, id * 10).
    std::vector<uint8_t> assets(bytes.begin() + 4, bytes.begin() + 4 + 4 + 2 * 12);
    // The empty name takes the first 4 bytes. Then come the count and two references of 12 bytes
    // each, a 4-byte m_FileID and an 8-byte m_PathID, so instance ID 4 is stored as (1, 40).
    std::vector<uint8_t> expected;
    Put<int32_t>(expected, 2);
    Put<int32_t>(expected, 1);
    Put<int64_t>(expected, 40);
    Put<int32_t>(expected, 1);
    Put<int64_t>(expected, 80);
    EXPECT_EQ(assets, expected);

    PreloadData* copy = Create<PreloadData>();
    // Reading with the same option sends each pair back through the manager, which turns (1, 40)
    // into instance ID 4 again.
    ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*copy, bytes, kReadWriteFromSerializedFile));
    ASSERT_EQ(copy->m_Assets.size(), 2u);
    EXPECT_EQ(copy->m_Assets[0].GetInstanceID(), 4);
    EXPECT_EQ(copy->m_Assets[1].GetInstanceID(), 8);
}

TEST_F(Serialize_PreloadData, ShorterDependencyListReplacesALongerOne)
{
    preload->m_Dependencies.resize(1);
    preload->m_Dependencies[0].Assign("bundle-one-with-a-long-name", kMemString);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*preload);

    PreloadData* target = Create<PreloadData>();
    // The target starts with three heap names, so the read has to drop two entries and replace the
    // text of the first.
    target->m_Dependencies.resize(3);
    target->m_Dependencies[0].Assign("a long heap name number zero", kMemString);
    target->m_Dependencies[1].Assign("a long heap name number one", kMemString);
    target->m_Dependencies[2].Assign("a long heap name number two", kMemString);
    ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*target, bytes));
    ASSERT_EQ(target->m_Dependencies.size(), 1u);
    EXPECT_STREQ(target->m_Dependencies[0].c_str(), "bundle-one-with-a-long-name");
}

TEST_F(Serialize_PreloadData, SwappedReadOfAHandMadeBigEndianObject)
{
    std::vector<uint8_t> bytes;
    Put<int32_t>(bytes, 0, true);  // empty name
    Put<int32_t>(bytes, 2, true);
    // Without the serialized-file option, m_FileID holds the instance ID itself and m_PathID is 0.
    Put<int32_t>(bytes, 6, true);
    Put<int64_t>(bytes, 0, true);
    Put<int32_t>(bytes, 10, true);
    Put<int64_t>(bytes, 0, true);
    Put<int32_t>(bytes, 1, true);
    // Length of the one dependency. Its characters follow in reading order, since single bytes are
    // not swapped, and two zeros pad them to 4.
    Put<int32_t>(bytes, 2, true);
    bytes.push_back('x');
    bytes.push_back('y');
    bytes.insert(bytes.end(), 2, 0);

    ASSERT_TRUE(ReadObject<SwappedBinaryReadTransfer>(*preload, bytes, kSwapEndianess));
    ASSERT_EQ(preload->m_Assets.size(), 2u);
    EXPECT_EQ(preload->m_Assets[0].GetInstanceID(), 6);
    EXPECT_EQ(preload->m_Assets[1].GetInstanceID(), 10);
    ASSERT_EQ(preload->m_Dependencies.size(), 1u);
    EXPECT_STREQ(preload->m_Dependencies[0].c_str(), "xy");
}

TEST_F(Serialize_PreloadData, TypeTreeNamesEveryField)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree);
    preload->Transfer_TypeTreeBuild(build);

    // Flattens the tree into "level type name" lines. Nodes are stored parent first, so the level
    // alone shows the nesting.
    std::vector<std::string> nodes;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        nodes.push_back(std::to_string(tree.Nodes()[i].m_Level) + " " + it.Type() + " " + it.Name());
    }
    // A vector always adds an Array node with size and data below it. A string is itself such an
    // array, so the dependency names reach level 5, while an asset reference ends at level 4 with
    // its two fields.
    const std::vector<std::string> expected = {
        "0 PreloadData Base",
        "1 string m_Name",
        "2 Array Array",
        "3 int size",
        "3 char data",
        "1 vector m_Assets",
        "2 Array Array",
        "3 int size",
        "3 PPtr<Object> data",
        "4 int m_FileID",
        "4 SInt64 m_PathID",
        "1 vector m_Dependencies",
        "2 Array Array",
        "3 int size",
        "3 string data",
        "4 Array Array",
        "5 int size",
        "5 char data",
    };
    EXPECT_EQ(nodes, expected);
}

TEST_F(Serialize_PreloadData, RemapPassesEveryAssetThroughTheFunctor)
{
    preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(2));
    preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(4));
    preload->m_Dependencies.resize(1);
    preload->m_Dependencies[0].Assign("bundle", kMemString);

    RemapTo functor;
    // Without the third argument the transfer reports the IDs but leaves the references alone, so
    // the first asset is still 2 afterwards.
    ReferenceRemapTransfer look(&functor);
    preload->Transfer_ReferenceRemap(look);
    // Checked before the second pass, which uses the same functor and appends to this list again.
    // The dependency is a name, not a reference, and must not appear.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{2, 4}));
    EXPECT_EQ(preload->m_Assets[0].GetInstanceID(), 2);

    // With the third argument true, the functor's answers are written back: 2 becomes 1002 and 4
    // becomes 1004.
    ReferenceRemapTransfer rewrite(&functor, kNoTransferOptions, true);
    preload->Transfer_ReferenceRemap(rewrite);
    EXPECT_EQ(preload->m_Assets[0].GetInstanceID(), 1002);
    EXPECT_EQ(preload->m_Assets[1].GetInstanceID(), 1004);
}
