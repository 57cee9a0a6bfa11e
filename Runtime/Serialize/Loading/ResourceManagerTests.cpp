// The resource manager: its stored form, case-folded path lookups, load by
// path over files written by the data builder (the resources file
// "Resources/quarn_builtin_extra"), and the dependency passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
class ResourceAssetBase : public NamedObject
{
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    ResourceAssetBase(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

template<class TransferFunction>
void ResourceAssetBase::Transfer(TransferFunction& transfer)
{
    // No field of its own is added, so an asset's stored form is exactly what NamedObject writes.
    NamedObject::Transfer(transfer);
}
// Has to follow the Transfer template above, whose definition the generated serialization
// functions use.
QUARN_IMPLEMENT_OBJECT_SERIALIZE(ResourceAssetBase)

#define QUARN_RESOURCE_TEST_ASSET(NAME, ID)                                                 \
    class NAME : public ResourceAssetBase                                                   \
    {                                                                                       \
        QUARN_DECLARE_OBJECT_CLASS(NAME, NamedObject, ID)                                   \
    public:                                                                                 \
        NAME(MemoryLabel label, ObjectCreationMode mode) : ResourceAssetBase(label, mode) {} \
        static void RegisterClass() { RegisterObjectClass<NAME>(false); }                   \
    };

QUARN_RESOURCE_TEST_ASSET(Material, CLASS_Material)
QUARN_RESOURCE_TEST_ASSET(Texture2D, CLASS_Texture2D)
QUARN_RESOURCE_TEST_ASSET(MonoScript, CLASS_MonoScript)

class Serialize_ResourceManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_ClassTables.Install();
        Material::RegisterClass();
        Texture2D::RegisterClass();
        MonoScript::RegisterClass();
        ResourceManager::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();

        m_ManagerContext.Install();
        // Comes after the fresh manager context, and TearDown undoes the two in reverse order.
        m_PersistentManager.Create();

        m_Folder = sceneloadtest::MakeFreshFolder("quarn-resources");
        ASSERT_FALSE(m_Folder.empty());
        // kExtraPath has a folder part, and the subfolder must exist before WriteExtra can create
        // the file in it.
        std::filesystem::create_directories(m_Folder + "/Resources");
        // Code under test asks for the plain resources path; the remap sends it to this test's own
        // folder, so each run reads only the file it wrote.
        GetPersistentManager().SetPathRemap(kExtraPath, (m_Folder + "/" + kExtraPath).c_str());
    }

    void TearDown() override
    {
        // The slot may point at a manager that the loop below deletes, so it is emptied first.
        GetManagerContext().SetManager(ManagerContext::kResourceManager, nullptr);
        dynamic_array<Object*> alive(kMemTempAlloc);
        FindObjectsOfClass(CLASS_Object, alive, false);
        for (Object* object : alive)
        {
            // A positive ID marks an object loaded from a file, while IsOurs finds those made
            // through Create. Anything else that is alive was there for other reasons and is left
            // alone.
            if (object->GetInstanceID() > 0 || IsOurs(object->GetInstanceID()))
                DeleteObject(object);
        }
        // Objects must be gone by now: the persistent manager, the context and the class tables
        // they were made under are taken down in the reverse of the set-up order.
        m_PersistentManager.Destroy();
        m_ManagerContext.Restore();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    // Makes an object as authoring code would and notes its ID, so that WriteExtra or TearDown
    // destroys it. The caller gets a plain pointer and must not use it after WriteExtra.
    template<class T>
    T* Create(const char* name = "")
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        EXPECT_NE(object, nullptr);
        object->SetName(name);
        m_Created.push_back(object->GetInstanceID());
        return object;
    }

    bool IsOurs(InstanceID id) const
    {
        return std::find(m_Created.begin(), m_Created.end(), id) != m_Created.end();
    }

    // Writes the builder's objects, then destroys what was authored so that
    // only what is read back is alive.
    void WriteExtra(SerializedFileBuilder& builder)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The authored
        // objects then stay in m_Created and are destroyed by TearDown.
        ASSERT_TRUE(builder.WriteToFile(m_Folder + "/" + kExtraPath));
        for (InstanceID id : m_Created)
        {
            // Looked up by ID rather than kept as a pointer, because a test may already have
            // deleted the object itself.
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        m_Created.clear();
    }

    // Maps a path ID in the resources file to an instance ID without loading the object. The order
    // of first calls matters: the read-back test asks for path 3 before path 2 and relies on path
    // 3 getting the lower ID.
    InstanceID IDInExtra(int64_t pathID) { return GetPersistentManager().GetInstanceIDFromPath(kExtraPath, pathID); }

    static constexpr const char* kExtraPath = "Resources/quarn_builtin_extra";
    std::string m_Folder;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::FreshManagerContext m_ManagerContext;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::vector<InstanceID> m_Created;
};

// Copies out the keys of a range in iteration order and, when asked, the matching instance IDs.
// The IDs are appended, so a caller that reuses the vector must clear it first. Nothing is loaded,
// since only the stored IDs are read.
std::vector<std::string> KeysOf(const ResourceManager::Range& range, std::vector<InstanceID>* ids = nullptr)
{
    std::vector<std::string> keys;
    for (auto it = range.first; it != range.second; ++it)
    {
        keys.push_back(it->first);
        if (ids != nullptr)
            ids->push_back(it->second.GetInstanceID());
    }
    return keys;
}

// Builds one entry from bare instance IDs, which need not belong to live objects. The order of the
// dependencies is kept, and the preload test depends on it.
ResourceManager_Dependency Dependency(InstanceID object, std::vector<InstanceID> dependencies)
{
    ResourceManager_Dependency result;
    result.m_Object.SetInstanceID(object);
    for (InstanceID id : dependencies)
        result.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(id));
    return result;
}

// Copies the bytes because an offset into the file need not be aligned for the type. The value is
// taken in the host's byte order and no bounds are checked, so the caller must leave four bytes
// after the offset.
int32_t ReadInt32(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
int64_t ReadInt64(const std::vector<uint8_t>& bytes, size_t offset)
{
    int64_t value;
    std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}
}  // namespace

TEST_F(Serialize_ResourceManager, PathsAreFoldedToLowerCaseASCIIOnly)
{
    ResourceManager* manager = Create<ResourceManager>();
    // The IDs are mere labels here: lookups compare keys and never resolve the objects, so nothing
    // needs to exist behind them.
    manager->AddResource("Textures/Grass", PPtr<Object>::FromInstanceID(2));
    manager->AddResource("textures/grass", PPtr<Object>::FromInstanceID(4));
    manager->AddResource("Textures/\xC3\x84pfel", PPtr<Object>::FromInstanceID(6));
    manager->AddResource("textures/grass2", PPtr<Object>::FromInstanceID(8));

    std::vector<InstanceID> ids;
    // Both spellings fold to one key and are found together, while "textures/grass2" stays out
    // because the whole key must match.
    EXPECT_EQ(KeysOf(manager->GetPathRange("TEXTURES/GRASS"), &ids),
              (std::vector<std::string>{"textures/grass", "textures/grass"}));
    EXPECT_EQ(ids, (std::vector<InstanceID>{2, 4}));  // insertion order under one key
    // The bytes C3 84 pass through unchanged and only "PFEL" is folded, which gives the stored
    // key.
    EXPECT_EQ(KeysOf(manager->GetPathRange("textures/\xC3\x84PFEL")).size(), 1u);
    // Non-ASCII letters are not folded.
    EXPECT_TRUE(KeysOf(manager->GetPathRange("textures/\xC3\xA4pfel")).empty());
    // A mere prefix of existing keys finds nothing.
    EXPECT_TRUE(KeysOf(manager->GetPathRange("textures/gras")).empty());
}

TEST_F(Serialize_ResourceManager, StoredFormIsMapThenSortedDependencies)
{
    SerializedFileBuilder builder;
    Texture2D* texture = Create<Texture2D>("tex");
    Material* material = Create<Material>("mat");
    ResourceManager* manager = Create<ResourceManager>();
    // Added against key order, so the bytes checked below show that the map's order decides, not
    // the order of the calls.
    manager->AddResource("b", PPtr<Object>(material));
    manager->AddResource("abcde", PPtr<Object>(texture));
    // Given out of order; the stored order is by instance ID.
    const InstanceID first = std::min(texture->GetInstanceID(), material->GetInstanceID());
    // Which of the two objects has the lower ID is not assumed; min and max make the test hold
    // either way.
    const InstanceID second = std::max(texture->GetInstanceID(), material->GetInstanceID());
    manager->SetDependentAssets({Dependency(second, {}), Dependency(first, {second})});
    ASSERT_EQ(manager->GetDependentAssets()[0].m_Object.GetInstanceID(), first);

    // The path IDs chosen here are what the stored references contain: 2 for the texture and 3 for
    // the material.
    builder.AddObject(1, *manager);
    builder.AddObject(2, *texture);
    builder.AddObject(3, *material);
    std::vector<uint8_t> file;
    ASSERT_TRUE(builder.Write(file));
    const SerializedFileBuilder::ObjectPlacement* placement = nullptr;
    for (const auto& p : builder.GetPlacements())
        if (p.pathID == 1)
            placement = &p;
    ASSERT_NE(placement, nullptr);
    // Cuts the manager's own bytes out of the whole file, so the offsets below count from the
    // start of its data.
    const std::vector<uint8_t> bytes(file.begin() + placement->start,
                                     file.begin() + placement->start + placement->size);

    // Pairs in key order: "abcde" (5 characters padded to 8), then "b".
    const int64_t firstPath = first == texture->GetInstanceID() ? 2 : 3;
    // The dependency lists are sorted by instance ID but stored with path IDs, so the expected
    // path IDs follow from whichever object sorted first.
    const int64_t secondPath = firstPath == 2 ? 3 : 2;
    size_t at = 0;
    EXPECT_EQ(ReadInt32(bytes, at), 2);
    EXPECT_EQ(ReadInt32(bytes, at + 4), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + at + 8), 5), "abcde");
    // Steps over the pair count, the string length and the padded characters, to offset 16. A
    // reference then takes 12 bytes, a 4-byte file ID and an 8-byte path ID, so the second pair
    // starts at 28.
    at += 4 + 4 + 8;
    EXPECT_EQ(ReadInt32(bytes, at), 0);
    EXPECT_EQ(ReadInt64(bytes, at + 4), 2);
    at += 12;
    EXPECT_EQ(ReadInt32(bytes, at), 1);
    EXPECT_EQ(bytes[at + 4], 'b');
    // The single character is padded to four bytes, so the reference starts at 36 and the
    // dependencies at 48.
    at += 4 + 4;
    EXPECT_EQ(ReadInt64(bytes, at + 4), 3);
    at += 12;
    // Dependencies: count, then per entry the object and its list.
    EXPECT_EQ(ReadInt32(bytes, at), 2);
    // Skips the entry count and the file ID, 4 bytes each. The first entry's list count follows at
    // 16, its one dependency at 20 with the path ID at 24, and the second entry starts at 32.
    EXPECT_EQ(ReadInt64(bytes, at + 8), firstPath);
    EXPECT_EQ(ReadInt32(bytes, at + 16), 1);
    EXPECT_EQ(ReadInt64(bytes, at + 24), secondPath);
    EXPECT_EQ(ReadInt64(bytes, at + 36), secondPath);
    EXPECT_EQ(ReadInt32(bytes, at + 44), 0);
    // The second entry has an empty list and ends the data: 48 + 48 gives 96 bytes, with nothing
    // after it.
    EXPECT_EQ(bytes.size(), at + 48);
}

TEST_F(Serialize_ResourceManager, ReadBackReplacesContainerKeepsFileOrderAndSortsDependencies)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        SerializedFileBuilder builder(kSerializedFileVersionCurrent, bigEndian);
        Texture2D* texture = Create<Texture2D>("tex");
        Material* material = Create<Material>("mat");
        ResourceManager* written = Create<ResourceManager>();
        // Both names fold to "shared", so the order under one key has to survive the write and the
        // read.
        written->AddResource("Shared", PPtr<Object>(texture));
        written->AddResource("shared", PPtr<Object>(material));
        // Authored in path order; read back with the IDs the other way round,
        // so the reader must sort again.
        written->SetDependentAssets({Dependency(texture->GetInstanceID(), {material->GetInstanceID()}),
                                     Dependency(material->GetInstanceID(), {})});
        builder.AddObject(1, *written);
        builder.AddObject(2, *texture);
        builder.AddObject(3, *material);
        WriteExtra(builder);
        // Path 3 is asked for before path 2 on purpose. Its lower ID turns the authored order
        // round, and without that the check on sorting would prove nothing.
        const InstanceID id3 = IDInExtra(3);
        const InstanceID id2 = IDInExtra(2);
        ASSERT_LT(id3, id2);

        Object* object = DereferenceInstanceID(IDInExtra(1));
        ASSERT_NE(object, nullptr);
        ResourceManager* read = dynamic_cast<ResourceManager*>(object);
        ASSERT_NE(read, nullptr);
        std::vector<InstanceID> ids;
        EXPECT_EQ(KeysOf(read->GetPathRange("SHARED"), &ids).size(), 2u);
        // Entries under one key stay in file order, texture then material, even though the
        // material now has the lower ID.
        EXPECT_EQ(ids, (std::vector<InstanceID>{id2, id3}));
        ASSERT_EQ(read->GetDependentAssets().size(), 2u);
        EXPECT_EQ(read->GetDependentAssets()[0].m_Object.GetInstanceID(), id3);
        EXPECT_EQ(read->GetDependentAssets()[1].m_Object.GetInstanceID(), id2);
        EXPECT_EQ(read->GetDependentAssets()[1].m_Dependencies,
                  (std::vector<PPtr<Object>>{PPtr<Object>::FromInstanceID(id3)}));
        // The next round writes the same path in the other byte order. The manager, the open file
        // and the ID mapping must all go first, or that round would meet state left from this one.
        DeleteObject(read);
        ASSERT_TRUE(GetPersistentManager().CloseFile(kExtraPath, true));
        GetPersistentManager().ForgetFileInstanceIDs(kExtraPath);
    }
}

TEST_F(Serialize_ResourceManager, TypeTreeDescribesMapAndDependenciesAndTolerantReadReplaces)
{
    ResourceManager* written = Create<ResourceManager>();
    written->AddResource("Zeta", PPtr<Object>::FromInstanceID(2));
    written->AddResource("alpha", PPtr<Object>::FromInstanceID(4));
    written->AddResource("alpha", PPtr<Object>::FromInstanceID(6));
    // Given with 8 before 6, so both the written and the read lists must come out with 6 first.
    written->SetDependentAssets({Dependency(8, {2}), Dependency(6, {2, 4})});

    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, written, static_cast<int32_t>(sizeof(ResourceManager)));
        written->Transfer_TypeTreeBuild(transfer);
    }
    std::vector<std::string> nodes;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Indents each node by its level, so one comparison covers names, types and nesting. The
        // container comes before the dependencies in the stored form, although the class declares
        // its fields the other way round.
        nodes.push_back(std::string(it.GetNode()->m_Level, ' ') + it.Name() + ":" + it.Type());
    }
    const std::vector<std::string> expected = {
        "Base:ResourceManager",
        " m_Container:map",
        "  Array:Array",
        "   size:int",
        "   data:pair",
        "    first:string",
        "     Array:Array",
        "      size:int",
        "      data:char",
        "    second:PPtr<Object>",
        "     m_FileID:int",
        "     m_PathID:SInt64",
        " m_DependentAssets:vector",
        "  Array:Array",
        "   size:int",
        "   data:ResourceManager_Dependency",
        "    m_Object:PPtr<Object>",
        "     m_FileID:int",
        "     m_PathID:SInt64",
        "    m_Dependencies:vector",
        "     Array:Array",
        "      size:int",
        "      data:PPtr<Object>",
        "       m_FileID:int",
        "       m_PathID:SInt64",
    };
    EXPECT_EQ(nodes, expected);

    // The tolerant reader over that tree: whatever was there is replaced.
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(*written);
    ResourceManager* read = Create<ResourceManager>();
    // An entry the written data lacks, so a reader that merged instead of replacing would be
    // caught.
    read->AddResource("stale", PPtr<Object>::FromInstanceID(10));
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        read->Transfer_TypeTreeRead(transfer);
        // Checks that the reader stayed within the data; the contents are compared afterwards.
        EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    }
    std::vector<InstanceID> ids;
    EXPECT_EQ(KeysOf(read->GetPathRange("ALPHA"), &ids).size(), 2u);
    EXPECT_EQ(ids, (std::vector<InstanceID>{4, 6}));
    // Two entries for "alpha" and one for "zeta": duplicates count separately and the stale entry
    // is gone.
    EXPECT_EQ(read->GetContainer().size(), 3u);
    EXPECT_TRUE(KeysOf(read->GetPathRange("stale")).empty());
    ASSERT_EQ(read->GetDependentAssets().size(), 2u);
    EXPECT_EQ(read->GetDependentAssets()[0].m_Object.GetInstanceID(), 6);
    EXPECT_EQ(read->GetDependentAssets()[0].m_Dependencies.size(), 2u);

    // Reading a shorter binary form over a longer one drops the surplus.
    ResourceManager* empty = Create<ResourceManager>();
    const std::vector<uint8_t> emptyBytes = serializetest::WriteBytes(*empty);
    // An empty manager is just two 4-byte counts of zero, one for the map and one for the
    // dependencies.
    EXPECT_EQ(emptyBytes, std::vector<uint8_t>(8, 0));
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(emptyBytes, *read).failed);
    EXPECT_TRUE(read->GetContainer().empty());
    EXPECT_TRUE(read->GetDependentAssets().empty());
}

TEST_F(Serialize_ResourceManager, LoadByPathTriesEntriesInOrderAndChecksTheType)
{
    SerializedFileBuilder builder;
    Material* material = Create<Material>("mat");
    Texture2D* texture = Create<Texture2D>("tex");
    ResourceManager* manager = Create<ResourceManager>();
    // The material goes in first under the shared key, so a request for a texture has to pass over
    // it.
    manager->AddResource("Icons/Logo", PPtr<Object>(material));
    manager->AddResource("icons/logo", PPtr<Object>(texture));
    builder.AddObject(1, *manager);
    builder.AddObject(2, *material);
    builder.AddObject(3, *texture);
    WriteExtra(builder);

    ResourceManager* read = dynamic_cast<ResourceManager*>(DereferenceInstanceID(IDInExtra(1)));
    ASSERT_NE(read, nullptr);
    // LoadResourceByPath finds its manager through this slot, so the manager read from the file
    // must be installed before any load by path.
    GetManagerContext().SetManager(ManagerContext::kResourceManager, read);
    ASSERT_EQ(GetResourceManagerPtr(), read);

    // The path becomes "icons/logo". The first entry is a Material and does not fit, so the
    // second, path 3, is the result.
    Object* asTexture = LoadResourceByPath("ICONS\\Logo", CLASS_Texture2D);
    ASSERT_NE(asTexture, nullptr);
    EXPECT_EQ(asTexture->GetInstanceID(), IDInExtra(3));
    EXPECT_STREQ(asTexture->GetName(), "tex");
    Object* asMaterial = LoadResourceByPath("icons/logo", CLASS_Material);
    ASSERT_NE(asMaterial, nullptr);
    EXPECT_EQ(asMaterial->GetInstanceID(), IDInExtra(2));
    // Any object: the first entry.
    EXPECT_EQ(LoadResourceByPath("icons/logo", CLASS_Object), asMaterial);
    // The key exists but neither entry has the class, which gives null just as the unknown key
    // below does.
    EXPECT_EQ(LoadResourceByPath("icons/logo", CLASS_MonoScript), nullptr);
    EXPECT_EQ(LoadResourceByPath("icons/missing", CLASS_Object), nullptr);
}

TEST_F(Serialize_ResourceManager, LoadByPathSkipsEntriesThatCannotBeLoaded)
{
    SerializedFileBuilder builder;
    Texture2D* texture = Create<Texture2D>("tex");
    builder.AddObject(3, *texture);
    WriteExtra(builder);

    // Created after WriteExtra, which destroys every object authored up to then.
    ResourceManager* manager = Create<ResourceManager>();
    // An instance ID can be had for a path ID that the file does not contain. The entry looks
    // normal until it is resolved, and the search must then go on to the next one.
    manager->AddResource("a", PPtr<Object>::FromInstanceID(IDInExtra(2)));  // not in the file
    manager->AddResource("a", PPtr<Object>::FromInstanceID(IDInExtra(3)));
    GetManagerContext().SetManager(ManagerContext::kResourceManager, manager);
    Object* found = LoadResourceByPath("A", CLASS_Texture2D);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetInstanceID(), IDInExtra(3));
}

TEST_F(Serialize_ResourceManager, DependencyPassesLoadScriptsFirstAndSurviveCycles)
{
    ResourceManager* manager = Create<ResourceManager>();
    basetest::FakePersistentManager fake;
    // 10 -> 20 -> 10 (a cycle), 20 -> 30 (a script), 30 -> 40.
    fake.serializedClassIDs = {{10, CLASS_Material}, {20, CLASS_Texture2D}, {30, CLASS_MonoScript}, {40, CLASS_Material}};
    // Pass 1 walks 10, 20, 30 and requests only 30, as the others are not scripts. Pass 2 starts
    // with a fresh visited list, so 30 is requested again. Object 10 is requested because 20 lists
    // it, not because the walk starts there.
    manager->SetDependentAssets({Dependency(20, {10, 30}), Dependency(10, {20}), Dependency(30, {40})});
    {
        basetest::ScopedPersistentManager scoped(&fake);
        manager->PreloadDependencies(10);
    }
    // Pass 1 loads only the script; pass 2 loads everything, each object
    // once, in depth-first order.
    EXPECT_EQ(fake.loadRequests, (std::vector<InstanceID>{30, 20, 10, 30, 40}));

    // Without an entry nothing is loaded.
    fake.loadRequests.clear();
    {
        basetest::ScopedPersistentManager scoped(&fake);
        // Object 40 is known to the fake but has no dependency entry, and 99 is known to neither
        // side. The starting object itself is not loaded in either case.
        manager->PreloadDependencies(40);
        manager->PreloadDependencies(99);
    }
    EXPECT_TRUE(fake.loadRequests.empty());
}

TEST_F(Serialize_ResourceManager, RegisteredAsGlobalManager147)
{
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_ResourceManager);
    ASSERT_NE(record, nullptr);
    // Depends on the derived ranges that SetUp builds after the last registration.
    EXPECT_TRUE(ClassRegistry::IsDerivedFrom(CLASS_ResourceManager, CLASS_GlobalGameManager));
    ResourceManager* manager = Create<ResourceManager>();
    // The number is written out because class IDs are part of stored data, so a changed constant
    // must fail here.
    EXPECT_EQ(manager->GetClassID(), 147);
    EXPECT_STREQ(manager->GetClassName(), "ResourceManager");
    EXPECT_TRUE(manager->ClassQueryFlag());
    EXPECT_TRUE(manager->GetContainer().empty());
    EXPECT_TRUE(manager->GetDependentAssets().empty());
}
