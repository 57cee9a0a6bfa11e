/*
 * Exercises AssetBundle from its stored bytes to its destruction. One sample bundle is spelled out
 * by hand as bytes and also set on a live object, so writing and reading are each checked against
 * an independent form. Older layouts are small structs that yield both a type tree and bytes,
 * which the real class then reads through that tree. Two fixtures carry the tests: one supplies a
 * fresh bundle, the other swaps in its own class tables, because unloading also touches the bundle
 * manager, the archive and the folder on disk. In both, classes are registered before a bundle is
 * created.
 */
#include "Runtime/Files/AssetBundles/AssetBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/AssetBundles/Testing/BundleCacheTestSupport.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Copies the value in the host's byte order and reverses it when bigEndian is set, so the flag
// names the true order on a little-endian host. The int32_t 7 becomes 07 00 00 00, or 00 00 00 07
// reversed. T must be a plain value type, since its raw bytes are copied.
template<class T>
void PutBundleValue(std::vector<uint8_t>& out, T value, bool bigEndian)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Length, characters, then zeros up to the next multiple of four. The padding is counted from the
// start of out, not from the start of the string, so out must hold the whole object from its first
// byte. At offset 0, "b" takes 4 + 1 + 3 = 8 bytes.
void PutBundleString(std::vector<uint8_t>& out, const std::string& text, bool bigEndian)
{
    PutBundleValue<int32_t>(out, int32_t(text.size()), bigEndian);
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// A reference takes 12 bytes: the ID in 32 bits, then a 64-bit zero. The reading test gets the
// same number back as the instance ID.
void PutBundlePPtr(std::vector<uint8_t>& out, int32_t id, bool bigEndian)
{
    PutBundleValue<int32_t>(out, id, bigEndian);
    PutBundleValue<int64_t>(out, 0, bigEndian);
}

// The stored form of the sample bundle below.
std::vector<uint8_t> SampleBundleBytes(bool bigEndian)
{
    // The order of these calls is the stored field order, and a field added to the bundle's
    // transfer needs its bytes at the same place here. The whole sample comes to 188 bytes.
    std::vector<uint8_t> out;
    PutBundleString(out, "b", bigEndian);
    PutBundleValue<int32_t>(out, 2, bigEndian);  // preload table
    PutBundlePPtr(out, 7, bigEndian);
    PutBundlePPtr(out, 8, bigEndian);
    PutBundleValue<int32_t>(out, 2, bigEndian);  // container
    // The container is stored in key order, so this entry comes before "z/other.asset" although
    // FillSampleBundle inserts the two the other way round.
    PutBundleString(out, "assets/ui/button.prefab", bigEndian);
    // An entry's value is its preload index, its preload size and the asset. Index 0 with size 2
    // covers both references of the table, 7 and 8.
    PutBundleValue<int32_t>(out, 0, bigEndian);
    PutBundleValue<int32_t>(out, 2, bigEndian);
    PutBundlePPtr(out, 7, bigEndian);
    PutBundleString(out, "z/other.asset", bigEndian);
    PutBundleValue<int32_t>(out, 1, bigEndian);
    PutBundleValue<int32_t>(out, 1, bigEndian);
    PutBundlePPtr(out, 8, bigEndian);
    // The main asset has the same form as a container value, but without a key: index 1, size 1,
    // asset 8.
    PutBundleValue<int32_t>(out, 1, bigEndian);  // main asset
    PutBundleValue<int32_t>(out, 1, bigEndian);
    PutBundlePPtr(out, 8, bigEndian);
    // One pair follows the count: class 48 with version 1.
    PutBundleValue<int32_t>(out, 1, bigEndian);  // class versions
    PutBundleValue<int32_t>(out, 48, bigEndian);
    PutBundleValue<int32_t>(out, 1, bigEndian);
    PutBundleValue<uint32_t>(out, 1, bigEndian);  // runtime compatibility
    PutBundleString(out, "ab", bigEndian);
    PutBundleValue<int32_t>(out, 1, bigEndian);  // dependencies
    PutBundleString(out, "d", bigEndian);
    // The flag is a single byte, and three zeros bring the total back to a multiple of four.
    out.push_back(1);  // scenes, then padding
    out.insert(out.end(), 3, 0);
    return out;
}

// Sets the same content that SampleBundleBytes spells out, so the two must be changed together.
// The runtime compatibility is not set here: the stored 1 comes from the value the bundle is
// constructed with.
void FillSampleBundle(AssetBundle& bundle)
{
    bundle.SetName("b");
    bundle.m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(7));
    bundle.m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(8));
    AssetInfo button;
    button.preloadIndex = 0;
    button.preloadSize = 2;
    button.asset = PPtr<Object>::FromInstanceID(7);
    AssetInfo other;
    other.preloadIndex = 1;
    other.preloadSize = 1;
    other.asset = PPtr<Object>::FromInstanceID(8);
    // Inserted against key order on purpose for the comparison: the written bytes match only if
    // the container sorts its keys.
    bundle.m_Container.emplace("z/other.asset", other);
    bundle.m_Container.emplace("assets/ui/button.prefab", button);
    bundle.m_MainAsset = other;
    bundle.m_ClassVersionMap.emplace_back(48, 1);
    bundle.m_AssetBundleName.Assign("ab", kMemString);
    bundle.m_Dependencies.resize(1);
    bundle.m_Dependencies[0].Assign("d", kMemString);
    bundle.m_IsStreamedSceneAssetBundle = true;
    // The lookups are derived from the container, so they are built once it is filled.
    bundle.BuildLookupTables();
}

// Reads the bytes into the bundle with either binary reader. Success needs both no reader failure
// and an end position equal to the size, so a layout that reads too few bytes is caught as well as
// one that reads too many.
template<class ReadTransfer>
bool ReadBundleObject(AssetBundle& bundle, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    // Each reader has its own entry point on the bundle. The branch is chosen at compile time
    // because the call for the other reader would not fit this transfer type.
    if constexpr (std::is_same_v<ReadTransfer, SwappedBinaryReadTransfer>)
        bundle.Transfer_SwappedBinaryRead(transfer);
    else
        bundle.Transfer_BinaryRead(transfer);
    const bool failed = transfer.GetCachedReader().HasFailed();
    const uint64_t end = transfer.GetCachedReader().End();
    return !failed && end == bytes.size();
}

// Earlier stored layouts of the bundle, for the tree-guided reader.
struct OldBundleContainerPairV1
{
    // The type strings and field names below go into the tree built from these structs, and the
    // bundle's reader finds its data by that tree.
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }
    std::string first;
    // The oldest layout maps a path straight to an asset, with no preload range.
    PPtr<Object> second;
};
// A type of its own rather than a plain vector, so that the SerializeTraits specialization further
// down can give it the map type string.
struct OldBundleContainerV1 : std::vector<OldBundleContainerPairV1>
{
};

struct OldBundleContainerPairV2
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }
    std::string first;
    // From this layout on, an entry carries a preload range beside its asset.
    AssetInfo second;
};
struct OldBundleContainerV2 : std::vector<OldBundleContainerPairV2>
{
};

// A bundle stored as version 1: name, container and main asset. With no preload table and no
// runtime compatibility in the data, the reader has to supply both.
struct OldBundleV1
{
    static const char* GetTypeString() { return "AssetBundle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.SetVersion(1);
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
    }
    std::string name;
    OldBundleContainerV1 container;
    PPtr<Object> mainAsset;
};

// A bundle stored as version 2 adds the preload table, ranges in the container and the bundle
// name. It still has no runtime compatibility field, which is what the test for older layouts
// relies on.
struct OldBundleV2
{
    static const char* GetTypeString() { return "AssetBundle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.SetVersion(2);
        transfer.Transfer(preload, "m_PreloadTable");
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
        transfer.Transfer(assetBundleName, "m_AssetBundleName");
    }
    std::string name;
    dynamic_array<PPtr<Object>> preload;
    OldBundleContainerV2 container;
    AssetInfo mainAsset;
    std::string assetBundleName;
};

// Builds the tree and the bytes from the same old struct, then lets the real bundle read those
// bytes guided by that tree. The tree, the bytes and the source stay alive as locals for as long
// as the transfer uses them. The result reports reader failure alone; unlike ReadBundleObject, the
// end position is not compared.
template<class Old>
bool ReadOldBundle(Old& old, AssetBundle& bundle)
{
    TypeTree tree;
    serializetest::BuildTypeTree(old, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(old);
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, int32_t(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    bundle.Transfer_TypeTreeRead(transfer);
    const bool failed = transfer.GetCachedReader().HasFailed();
    transfer.GetCachedReader().End();
    return !failed;
}

// Keeps the index's own order and its repeated names, so a test can check both.
std::vector<std::string> BundleNameIndexKeys(const AssetBundle& bundle)
{
    std::vector<std::string> keys;
    for (const auto& entry : bundle.GetNameIndex())
        keys.push_back(entry.first);
    return keys;
}
}  // namespace

// A specialization has to stand in a namespace that encloses the template, so these two are
// outside the unnamed namespace above. They also have to come before the tests that instantiate
// ReadOldBundle, which need the map type string.
template<>
struct SerializeTraits<OldBundleContainerV1> : SerializeTraitsContainer<OldBundleContainerV1>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};
template<>
struct SerializeTraits<OldBundleContainerV2> : SerializeTraitsContainer<OldBundleContainerV2>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

// Gives each test a registered AssetBundle class and one new bundle. A fatal failure in SetUp
// keeps the test body from running, so the bodies use the pointer without checking it.
class Files_AssetBundle : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        basetest::ObjectCoreTest::SetUp();
        RegisterClassFromPlayerTable(CLASS_EditorExtension);
        AssetBundle::RegisterClass();
        // Built after both registrations, so that the ranges include the two classes.
        ClassRegistry::BuildDerivedRanges();
        bundle = Create<AssetBundle>();
        ASSERT_NE(bundle, nullptr);
    }

    AssetBundle* bundle = nullptr;
};

TEST_F(Files_AssetBundle, ConstructedWithHideFlagsAndCurrentRuntimeCompatibility)
{
    // These are the values a bundle has before anything is read into it. Other tests depend on the
    // compatibility of 1: the sample bytes expect it, and the older layouts have to turn it into
    // 0.
    EXPECT_EQ(bundle->GetClassID(), 142);
    EXPECT_EQ(bundle->GetHideFlags(), 61u);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_TRUE(bundle->ClassQueryFlag());
    EXPECT_EQ(bundle->GetArchive(), nullptr);
    EXPECT_EQ(ClassRegistry::GetBaseClassID(CLASS_AssetBundle), CLASS_NamedObject);

    // One class registers its run-time version at start-up: Shader 1, oldest 1.
    const auto& table = GetRuntimeClassVersionTable();
    // Asserted first, because at() throws for a missing key and would hide the plain message.
    ASSERT_EQ(table.count(48), 1u);
    EXPECT_EQ(table.at(48), (1u << 16) | 1u);
    EXPECT_EQ(RuntimeClassOldestCompatibleVersion(table.at(48)), 1);
}

// The hand-made bytes serve as the reference both ways: the writer has to produce them, and each
// reader has to restore the content from them. Writing is compared in the little-endian form
// alone.
TEST_F(Files_AssetBundle, StoredFormMatchesTheLayoutInBothByteOrders)
{
    FillSampleBundle(*bundle);
    EXPECT_EQ(serializetest::WriteObjectBytes(*bundle), SampleBundleBytes(false));

    for (bool bigEndian : {false, true})
    {
        AssetBundle* copy = Create<AssetBundle>();
        // A new bundle already starts with 1, the stored value. Clearing it first makes the later
        // check prove that the field was really read.
        copy->m_RuntimeCompatibility = 0;
        const std::vector<uint8_t> bytes = SampleBundleBytes(bigEndian);
        ASSERT_TRUE(bigEndian ? ReadBundleObject<SwappedBinaryReadTransfer>(*copy, bytes)
                              : ReadBundleObject<BinaryReadTransfer>(*copy, bytes));
        EXPECT_STREQ(copy->GetName(), "b");
        ASSERT_EQ(copy->m_PreloadTable.size(), 2u);
        EXPECT_EQ(copy->m_PreloadTable[1].GetInstanceID(), 8);
        ASSERT_EQ(copy->m_Container.size(), 2u);
        EXPECT_EQ(copy->m_Container.begin()->first, "assets/ui/button.prefab");
        EXPECT_EQ(copy->m_Container.begin()->second.preloadSize, 2);
        EXPECT_EQ(copy->m_MainAsset.asset.GetInstanceID(), 8);
        EXPECT_EQ(copy->GetClassVersion(48), 1);
        // A class that the stored map does not list reports version 0.
        EXPECT_EQ(copy->GetClassVersion(28), 0);
        EXPECT_EQ(copy->m_RuntimeCompatibility, 1u);
        EXPECT_STREQ(copy->m_AssetBundleName.c_str(), "ab");
        ASSERT_EQ(copy->m_Dependencies.size(), 1u);
        EXPECT_STREQ(copy->m_Dependencies[0].c_str(), "d");
        EXPECT_TRUE(copy->m_IsStreamedSceneAssetBundle);
        // The lookups are rebuilt by the read.
        EXPECT_NE(copy->FindAsset(7), nullptr);
        // The names lose both folder and extension: "assets/ui/button.prefab" is indexed as
        // "button".
        EXPECT_EQ(BundleNameIndexKeys(*copy), (std::vector<std::string>{"button", "other"}));
    }
}

// The container accepts the same key more than once, and several entries may name one asset. The
// four entries cover a good range, a repeated asset, a range that runs past the table and one that
// starts before it.
TEST_F(Files_AssetBundle, LookupsByNameAndAssetAndPreloadRanges)
{
    AssetInfo first;
    first.preloadIndex = 0;
    first.preloadSize = 2;
    first.asset = PPtr<Object>::FromInstanceID(5);
    AssetInfo second;
    second.preloadIndex = 2;
    second.preloadSize = 1;
    second.asset = PPtr<Object>::FromInstanceID(5);  // the same asset again
    AssetInfo damaged;
    damaged.preloadIndex = 1;
    damaged.preloadSize = 100;
    damaged.asset = PPtr<Object>::FromInstanceID(6);
    AssetInfo negative;
    negative.preloadIndex = -3;
    negative.preloadSize = 2;
    negative.asset = PPtr<Object>::FromInstanceID(9);
    for (int id : {11, 12, 13})
        bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
    // Inserted before "a.b/c" although it sorts after it, so the asset lookup below can tell key
    // order from insertion order.
    bundle->m_Container.emplace("b/second.prefab", second);
    bundle->m_Container.emplace("a.b/c", first);
    bundle->m_Container.emplace("assets/ui/button.prefab", damaged);
    bundle->m_Container.emplace("assets/ui/button.prefab", negative);
    bundle->BuildLookupTables();

    // Last component without extension; a dot before the last "/" stays.
    EXPECT_EQ(BundleNameIndexKeys(*bundle), (std::vector<std::string>{"button", "button", "c", "second"}));

    // The first entry in key order wins the asset lookup.
    dynamic_array<InstanceID> list;
    ASSERT_TRUE(bundle->AppendPreloadData(5, list));
    // Asset 5 is named by two entries. "a.b/c" sorts first, and its range of index 0 and size 2
    // gives 11 and 12; the other entry would have given 13.
    EXPECT_EQ(std::vector<InstanceID>(list.begin(), list.end()), (std::vector<InstanceID>{11, 12}));

    // Damaged ranges are cut to the table.
    list.clear();
    ASSERT_TRUE(bundle->AppendPreloadData(6, list));
    // Index 1 with size 100 in a table of three leaves positions 1 and 2, which hold 12 and 13.
    EXPECT_EQ(std::vector<InstanceID>(list.begin(), list.end()), (std::vector<InstanceID>{12, 13}));
    list.clear();
    ASSERT_TRUE(bundle->AppendPreloadData(9, list));
    // Index -3 with size 2 ends before position 0, so nothing is left of it. The call still
    // returns true, because the asset itself was found.
    EXPECT_TRUE(list.empty());

    // An asset no entry names: false, the list unchanged.
    list.push_back(42);
    EXPECT_FALSE(bundle->AppendPreloadData(77, list));
    EXPECT_EQ(list.size(), 1u);

    // Rebuilding after the container changed forgets what is gone.
    bundle->m_Container.clear();
    // The lookups do not follow changes to the container by themselves; whoever edits it has to
    // call this again before using them.
    bundle->BuildLookupTables();
    EXPECT_EQ(bundle->FindAsset(5), nullptr);
    EXPECT_TRUE(bundle->GetNameIndex().empty());
}

// Reads versions 1 and 2 through their own trees, then the current layout the same way. The data
// without a compatibility field has to end with 0, while the current layout has to keep its stored
// 1.
TEST_F(Files_AssetBundle, OlderStoredLayoutsReadAsBuiltForAnOlderRuntime)
{
    OldBundleV1 v1;
    v1.name = "old";
    v1.container.push_back(OldBundleContainerPairV1{"assets/a.prefab", PPtr<Object>::FromInstanceID(21)});
    v1.container.push_back(OldBundleContainerPairV1{"assets/b.prefab", PPtr<Object>::FromInstanceID(22)});
    v1.mainAsset = PPtr<Object>::FromInstanceID(21);
    // A leftover reference, to show that reading a layout without a preload table empties the
    // table instead of keeping old content.
    bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(99));
    ASSERT_TRUE(ReadOldBundle(v1, *bundle));
    EXPECT_STREQ(bundle->GetName(), "old");
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    EXPECT_TRUE(bundle->m_PreloadTable.empty());
    ASSERT_EQ(bundle->m_Container.size(), 2u);
    for (const auto& entry : bundle->m_Container)
    {
        // Version 1 has no ranges, so each entry gets an empty one and the assets stay reachable
        // without preload data.
        EXPECT_EQ(entry.second.preloadIndex, 0);
        EXPECT_EQ(entry.second.preloadSize, 0);
    }
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 21);
    EXPECT_EQ(bundle->m_MainAsset.preloadSize, 0);
    // The lookups are rebuilt on this reading path too.
    EXPECT_NE(bundle->FindAsset(22), nullptr);

    AssetBundle* second = Create<AssetBundle>();
    OldBundleV2 v2;
    v2.name = "two";
    v2.preload.push_back(PPtr<Object>::FromInstanceID(31));
    AssetInfo info;
    info.preloadIndex = 0;
    info.preloadSize = 1;
    info.asset = PPtr<Object>::FromInstanceID(30);
    v2.container.push_back(OldBundleContainerPairV2{"x/y.asset", info});
    v2.mainAsset = info;
    v2.assetBundleName = "bundle-two";
    ASSERT_TRUE(ReadOldBundle(v2, *second));
    EXPECT_EQ(second->m_RuntimeCompatibility, 0u);
    ASSERT_EQ(second->m_PreloadTable.size(), 1u);
    EXPECT_STREQ(second->m_AssetBundleName.c_str(), "bundle-two");
    dynamic_array<InstanceID> list;
    // The whole chain for version 2: asset 30 finds its entry, the entry's range of index 0 and
    // size 1 selects the table's single reference, and 31 is appended.
    ASSERT_TRUE(second->AppendPreloadData(30, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], 31);

    // The current layout read through its own tree keeps its compatibility.
    AssetBundle* current = Create<AssetBundle>();
    FillSampleBundle(*current);
    TypeTree tree;
    {
        // The build transfer ends with this block, so the tree is complete and no longer being
        // written when the read begins.
        TypeTreeBuildTransfer build(tree, kNoTransferOptions, current, int32_t(sizeof(AssetBundle)));
        current->Transfer_TypeTreeBuild(build);
    }
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*current);
    AssetBundle* reread = Create<AssetBundle>();
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, int32_t(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    reread->Transfer_TypeTreeRead(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    transfer.GetCachedReader().End();
    EXPECT_EQ(reread->m_RuntimeCompatibility, 1u);
    EXPECT_EQ(reread->m_Container.size(), 2u);
    EXPECT_TRUE(reread->m_IsStreamedSceneAssetBundle);
}

// Runs on the cache test folder and adds private class tables, so the registrations made here do
// not stay in the tables that were active before.
class Files_AssetBundleUnload : public BundleCacheTest::Fixture
{
protected:
    void SetUp() override
    {
        BundleCacheTest::Fixture::SetUp();
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        // The previous tables are kept for TearDown. The exchange comes before the registrations,
        // which would otherwise go into the earlier tables.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        RegisterClassFromPlayerTable(CLASS_EditorExtension);
        AssetBundle::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
    }

    void TearDown() override
    {
        // Put back before the private tables are destroyed, so that the active tables are never
        // the destroyed ones. The base fixture is taken down last, in reverse order of SetUp.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        BundleCacheTest::Fixture::TearDown();
    }

    // The new bundle is not registered with the manager; a test that needs to find it by name does
    // that itself. Each test must also end the bundle's life, by unloading, destroying or deleting
    // it.
    AssetBundle* MakeBundle(const char* name)
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(
            ClassRegistry::CreateObject(CLASS_AssetBundle, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        bundle->m_AssetBundleName.Assign(name, kMemString);
        return bundle;
    }

    // An opened archive with one serialized file and a folder node.
    ArchiveStorageReader* OpenArchive(const std::string& path)
    {
        const archivebuild::Layout layout{"raw", false, false, kCompressionNone, 1024};
        // Checked with EXPECT because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(archivebuild::WriteArchive(path, layout, {{"CAB-0123abcd", "serialized"}, {"extra/", ""}}));
        ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(reader->Open(path.c_str(), 0), 0);
        // The caller receives the reader's first reference, and the tests hand it on to the bundle
        // through SetArchive.
        return reader;
    }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
};

// Three cases differ in what SetArchive was given: a folder that is not cached, a cached folder,
// and nothing at all. The first two destroy what they own in different ways; the last one keeps
// the object alive.
TEST_F(Files_AssetBundleUnload, UnloadDestroysTheBundleAndReleasesOrDeletesItsFolder)
{
    // A temporary folder is deleted with the bundle.
    const std::string temp = Path("bundle-temp");
    ASSERT_TRUE(CreateDirectoryRecursive(temp));
    AssetBundle* bundle = MakeBundle("first");
    GetAssetBundleManager().Register(bundle);
    ASSERT_EQ(GetAssetBundleManager().FindBundleByName("first"), bundle);
    bundle->SetArchive(OpenArchive(temp + "/__data"), temp, false);
    // Taken before the unload, since the bundle is destroyed by it and may not be asked
    // afterwards.
    const InstanceID id = bundle->GetInstanceID();
    bundle->Unload(false);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("first"), nullptr);
    EXPECT_FALSE(FilesTest::PathExists(temp));

    // A cached folder stays and is no longer in use.
    const std::string cached = AddBundle("0123456789abcdef0123456789abcdef01234567", BundleCacheTest::kTestNow);
    // Dropping the manager makes the next call build a new one, whose cache starts with no in-use
    // counts.
    DestroyCachingManager();
    BundleCache& cache = GetCachingManager().GetCurrentCache();
    // One mark stands for the bundle's use of the folder. Unloading has to give back exactly this
    // one, so that IsInUse turns false.
    cache.MarkInUse(cached);
    AssetBundle* second = MakeBundle("second");
    second->SetArchive(OpenArchive(cached + "/__data"), cached, true);
    second->Unload(true);
    EXPECT_TRUE(FilesTest::IsFolder(cached));
    EXPECT_FALSE(cache.IsInUse(cached));
    DestroyCachingManager();

    // Without an archive only the error is logged.
    AssetBundle* third = MakeBundle("third");
    GetAssetBundleManager().Register(third);
    // Starts after the registration, so the count of one message covers the unload alone.
    LogCapture log;
    third->Unload(true);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Resource file has already been unloaded.");
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("third"), nullptr);
    // The bundle has left the manager but the object still exists, so the test has to delete it
    // itself.
    EXPECT_NE(Object::IDToPointer(third->GetInstanceID()), nullptr);
    DeleteObject(third);
}

// Destroying the object directly has to give back the same things as Unload: the manager's entry,
// the bundle's archive reference and the temporary folder.
TEST_F(Files_AssetBundleUnload, ABundleDestroyedWithoutUnloadLeavesTheManagerAndGivesBackItsArchiveAndFolder)
{
    const std::string temp = Path("bundle-destroyed");
    ASSERT_TRUE(CreateDirectoryRecursive(temp));
    AssetBundle* bundle = MakeBundle("destroyed");
    GetAssetBundleManager().Register(bundle);
    ArchiveStorageReader* archive = OpenArchive(temp + "/__data");
    // A file still open on the archive holds a reference of its own.
    archive->AddRef();
    bundle->SetArchive(archive, temp, false);

    DestroyObjectByInstanceID(bundle->GetInstanceID());
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("destroyed"), nullptr);
    // Two references existed, the one passed to SetArchive and the extra one taken above. The
    // bundle drops just its own, leaving 1.
    EXPECT_EQ(archive->GetRefCount(), 1);
    EXPECT_FALSE(FilesTest::PathExists(temp));
    // Gives back the extra reference, with the same memory label the reader was created with.
    archive->Release(kMemFile);
}
