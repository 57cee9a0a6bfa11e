/*
 * Exercises the scripting manager end to end: its exact stored bytes and type tree, what its awake
 * installs and its destructor removes, the class tables, and its slot in the manager context. The
 * fixture gives each test a class registry of its own and keeps a list of the managers it creates,
 * so that teardown can delete them while that registry still exists. The serialization tests build
 * their input by hand from the byte helpers and read it into fresh managers that are never woken.
 * The other tests check the global state around a manager, which is why the order of creation,
 * awake and destruction matters in them.
 */
#include "Runtime/Mono/MonoManager.h"

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace monotest;

// The scripting manager over a class registry of its own holding a few of
// the player's classes.
class Mono_MonoManager : public MonoFixture
{
protected:
    void SetUp() override
    {
        MonoFixture::SetUp();
        m_Registry = std::make_unique<basetest::ScopedRegistry>();
        MonoManager::RegisterClass();
        // The class-table test depends on this list: TextAsset brings in its base NamedObject
        // (130), the highest ID, and MonoBehaviour and Transform are the classes that fall back to
        // an ancestor.
        for (int32_t classID : {CLASS_GameObject, CLASS_Transform, CLASS_Camera, CLASS_MonoBehaviour, CLASS_TextAsset})
            RegisterClassFromPlayerTable(classID);
        // Comes after the last registration, so that the ranges cover every class added above.
        ClassRegistry::BuildDerivedRanges();
    }

    void TearDown() override
    {
        // The managers go first: a woken one puts the previous bridge back and drops the managed
        // classes in its destructor, which has to happen before the registry and the base fixture
        // are torn down.
        for (MonoManager* manager : m_Managers)
            DeleteObject(manager);
        m_Managers.clear();
        m_Registry.reset();
        MonoFixture::TearDown();
    }

    // Creates the manager through the registry, as a load would, but does not wake it. The fixture
    // deletes it in TearDown unless the test calls Destroy.
    MonoManager* NewManager(std::vector<std::string> assemblyNames = {})
    {
        MonoManager* manager = static_cast<MonoManager*>(
            ClassRegistry::CreateObject(CLASS_MonoManager, kInstanceIDNone, kMemManager, ObjectCreationMode::CreateDefault));
        if (manager == nullptr)
            return nullptr;
        // The names must be in place before AwakeFromLoad, which opens one image per name.
        manager->GetAssemblyNames() = std::move(assemblyNames);
        m_Managers.push_back(manager);
        return manager;
    }

    // For tests that check what is left after the manager has gone. Taking it off the list keeps
    // TearDown from deleting it a second time. The pointer must still be on the list, since erase
    // needs an element that was found.
    void Destroy(MonoManager* manager)
    {
        m_Managers.erase(std::find(m_Managers.begin(), m_Managers.end(), manager));
        DeleteObject(manager);
    }

private:
    std::unique_ptr<basetest::ScopedRegistry> m_Registry;
    std::vector<MonoManager*> m_Managers;
};

namespace
{
// Joins the parts with nothing between them, so any padding in the format has to be spelled out by
// the test.
std::vector<uint8_t> ManagerBytes(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Lowest byte first: ManagerLe(12, 4) gives 12, 0, 0, 0. At most 8 bytes can be asked for, as a
// larger shift of a 64-bit value is undefined.
std::vector<uint8_t> ManagerLe(uint64_t value, int bytes)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

// Reads the IDs without loading the scripts. They come out in the set's ascending order, so
// expected lists must be sorted.
std::vector<InstanceID> ScriptIDs(const MonoManager& manager)
{
    std::vector<InstanceID> ids;
    for (const PPtr<MonoScript>& script : manager.GetScripts())
        ids.push_back(script.GetInstanceID());
    return ids;
}

template<class ReadTransfer>
void ReadManager(MonoManager& manager, const std::vector<uint8_t>& bytes, TransferOptions options = kNoTransferOptions)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer(options);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    // Chosen at compile time, so the call that takes the other transfer type is never
    // instantiated.
    if constexpr (std::is_same_v<ReadTransfer, BinaryReadTransfer>)
        manager.Transfer_BinaryRead(transfer);
    else
        manager.Transfer_SwappedBinaryRead(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    transfer.GetCachedReader().End();
}
}  // namespace

TEST_F(Mono_MonoManager, StoresTheScriptSetWithoutPaddingThenTheAssemblyNames)
{
    MonoManager* manager = NewManager({"QuarnEngine.dll", "Game.dll"});
    ASSERT_NE(nullptr, manager);
    // 40 goes in twice and 12 after it, yet two references are stored, 12 first.
    for (InstanceID id : {40, 12, 40})
        manager->GetScripts().insert(PPtr<MonoScript>::FromInstanceID(id));
    // Each reference takes 4 + 8 = 12 bytes, so the set is 4 + 2 * 12 = 28 bytes and the name
    // count follows at once. The 15 characters of the first name get one zero to reach 16; the 8
    // of the second need none.
    const std::vector<uint8_t> expected = ManagerBytes({
        ManagerLe(2, 4), ManagerLe(12, 4), ManagerLe(0, 8), ManagerLe(40, 4), ManagerLe(0, 8),  // ascending instance IDs
        ManagerLe(2, 4), ManagerLe(15, 4), {'Q', 'u', 'a', 'r', 'n', 'E', 'n', 'g', 'i', 'n', 'e', '.', 'd', 'l', 'l', 0},
        ManagerLe(8, 4), {'G', 'a', 'm', 'e', '.', 'd', 'l', 'l'},
    });
    EXPECT_EQ(expected, serializetest::WriteObjectBytes(*manager));

    // Duplicates collapse when read; both byte orders.
    const std::vector<uint8_t> stored = ManagerBytes({ManagerLe(3, 4), ManagerLe(7, 4), ManagerLe(0, 8), ManagerLe(5, 4), ManagerLe(0, 8),
                                                      ManagerLe(7, 4), ManagerLe(0, 8), ManagerLe(1, 4), ManagerLe(1, 4), {'A', 0, 0, 0}});
    MonoManager* read = NewManager();
    ReadManager<BinaryReadTransfer>(*read, stored);
    // Stored as 7, 5, 7.
    EXPECT_EQ((std::vector<InstanceID>{5, 7}), ScriptIDs(*read));
    EXPECT_EQ((std::vector<std::string>{"A"}), read->GetAssemblyNames());

    std::vector<uint8_t> big = {0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Starts with a name so that the stored count of zero is seen to empty the list rather than
    // leave it alone.
    MonoManager* swapped = NewManager({"old"});
    ReadManager<SwappedBinaryReadTransfer>(*swapped, big);
    EXPECT_EQ((std::vector<InstanceID>{9}), ScriptIDs(*swapped));
    EXPECT_TRUE(swapped->GetAssemblyNames().empty());

    // References in files go through the persistent manager both ways.
    basetest::FakePersistentManager persistent;
    basetest::ScopedPersistentManager scoped(&persistent);
    MonoManager* filed = NewManager();
    filed->GetScripts().insert(PPtr<MonoScript>::FromInstanceID(3));
    const std::vector<uint8_t> inFile = serializetest::WriteObjectBytes(*filed, kReadWriteFromSerializedFile);
    // The reference is now written as file 1 and the 8-byte value 30, in place of instance ID 3
    // and zero. The last four bytes are the empty name list.
    EXPECT_EQ(ManagerBytes({ManagerLe(1, 4), ManagerLe(1, 4), ManagerLe(30, 8), ManagerLe(0, 4)}), inFile);
    MonoManager* loaded = NewManager();
    ReadManager<BinaryReadTransfer>(*loaded, inFile, kReadWriteFromSerializedFile);
    EXPECT_EQ((std::vector<InstanceID>{3}), ScriptIDs(*loaded));
}

TEST_F(Mono_MonoManager, TypeTreeIsVersionTwoWithASetOfScriptReferences)
{
    MonoManager* manager = NewManager({"QuarnEngine.dll"});
    manager->GetScripts().insert(PPtr<MonoScript>::FromInstanceID(21));
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, manager, sizeof(MonoManager));
    manager->Transfer_TypeTreeBuild(build);

    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("MonoManager", root.Type());
    EXPECT_EQ(2, root.GetNode()->m_Version);
    TypeTreeIterator scripts = root.Children();
    EXPECT_STREQ("m_Scripts", scripts.Name());
    EXPECT_STREQ("set", scripts.Type());
    // The set node wraps an array node, whose last child describes one element.
    TypeTreeIterator array = scripts.Children();
    EXPECT_TRUE(array.GetNode()->IsArray());
    TypeTreeIterator element = array.Last();
    EXPECT_STREQ("data", element.Name());
    EXPECT_STREQ("PPtr<MonoScript>", element.Type());
    EXPECT_STREQ("m_FileID", element.Children().Name());
    EXPECT_STREQ("int", element.Children().Type());
    EXPECT_STREQ("SInt64", element.Children().Next().Type());
    // The flag has to match the transfer, which does not align after the set.
    EXPECT_EQ(0u, scripts.GetNode()->m_MetaFlag & kAlignBytesFlag);
    TypeTreeIterator names = scripts.Next();
    EXPECT_STREQ("m_AssemblyNames", names.Name());
    EXPECT_STREQ("vector", names.Type());
    EXPECT_STREQ("string", names.Children().Last().Type());

    // The tree reads the binary form back; a stored tree without the script
    // set leaves the scripts as they are.
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*manager);
    MonoManager* read = NewManager();
    MemoryCacheReader memory(bytes.data(), bytes.size());
    TypeTreeReadTransfer reader(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    reader.GetCachedReader().Init(&memory, 0, bytes.size());
    read->Transfer_TypeTreeRead(reader);
    EXPECT_EQ((std::vector<InstanceID>{21}), ScriptIDs(*read));
    EXPECT_EQ((std::vector<std::string>{"QuarnEngine.dll"}), read->GetAssemblyNames());
}

TEST_F(Mono_MonoManager, AwakeLoadsTheAssembliesAndInstallsTheBridgeAndTheTraceCallback)
{
    // Starts with no images, so that the count and the class found below can only come from the
    // awake.
    SetManagedAssemblyImages(nullptr, 0);
    // Covers a name with the extension, an empty one, one that cannot be opened and one without
    // the extension.
    MonoManager* manager = NewManager({"MonoTestEngine.dll", "", "NoSuchAssembly", "MonoTestGame", "QuarnEngine.dll"});
    ScriptingLogRecorder log;
    manager->AwakeFromLoad(kAwakeFromLoadFromFile);
    // The assembly that cannot be opened is passed over without a log entry. The message is
    // streamed only on failure, when there is a first entry to index.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    // An empty name or an assembly that does not load keeps a null image.
    ASSERT_EQ(5, manager->GetAssemblyCount());
    EXPECT_EQ(EngineTestImage(), manager->GetAssemblyImage(0));
    EXPECT_EQ(nullptr, manager->GetAssemblyImage(1));
    EXPECT_EQ(nullptr, manager->GetAssemblyImage(2));
    EXPECT_EQ(GameTestImage(), manager->GetAssemblyImage(3));
    EXPECT_EQ(QuarnEngineImage(), manager->GetAssemblyImage(4));
    EXPECT_EQ(nullptr, manager->GetAssemblyImage(5));
    EXPECT_EQ(3, manager->GetAssemblyIndex(GameTestImage()));
    EXPECT_EQ(-1, manager->GetAssemblyIndex(nullptr));
    // The class search now covers them.
    EXPECT_EQ(5, GetManagedAssemblyImageCount());
    EXPECT_EQ(mr::ClassOf<Recorder>(), MonoManager::FindClass("", "Recorder"));

    EXPECT_EQ(1, TraceState().catcherCalls);
    EXPECT_EQ(&GetMonoScriptingBridge(), GetScriptingBridge());
    EXPECT_EQ(&ExtractManagedStackTrace, GetStackTraceProvider());
    EXPECT_EQ(EngineTestImage(), manager->GetCommonClasses().engineImage);
    EXPECT_NE(nullptr, manager->GetCommonClasses().int32);
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), manager->GetManagedClassForType(CLASS_Camera));

    // Going away undoes what the awake installed.
    Destroy(manager);
    // The fixture's own bridge, which the awake had saved when it installed the Mono one.
    EXPECT_EQ(&m_Bridge, GetScriptingBridge());
    EXPECT_EQ(nullptr, GetStackTraceProvider());
    EXPECT_EQ(0, GetManagedAssemblyImageCount());
}

TEST_F(Mono_MonoManager, ClassTablesGiveEachNativeClassItsOwnOrItsNearestAncestorsManagedClass)
{
    MonoManager* manager = NewManager({"MonoTestEngine.dll", "MonoTestGame.dll"});
    {
        ScriptingLogRecorder quiet; // the test assemblies lack most core classes
        manager->AwakeFromLoad(kAwakeFromLoadFromFile);
    }
    // The highest registered class is NamedObject (130), TextAsset's base.
    EXPECT_EQ(131u, manager->GetClassTableSize());
    // Transform has no accepted class of its own and takes Component's; MonoBehaviour takes
    // Behaviour's in the same way, while GameObject and TextAsset climb up to Object. ID 3 lies
    // inside the table but its entry is empty; 131 is the first ID past the end.
    const struct
    {
        int32_t classID;
        ManagedClass* expected;
    } cases[] = {
        {CLASS_Object, mr::ClassOf<EngineObject>()},
        {CLASS_Component, mr::ClassOf<EngineComponent>()},
        // QuarnEngine.Transform does not derive from QuarnEngine.Object.
        {CLASS_Transform, mr::ClassOf<EngineComponent>()},
        // Found in a later namespace.
        {CLASS_Behaviour, mr::ClassOf<VRBehaviour>()},
        {CLASS_MonoBehaviour, mr::ClassOf<VRBehaviour>()},
        {CLASS_Camera, mr::ClassOf<EngineCamera>()},
        {CLASS_GameObject, mr::ClassOf<EngineObject>()},
        {CLASS_TextAsset, mr::ClassOf<EngineObject>()},
        // Not registered, or outside the table.
        {3, nullptr},
        {131, nullptr},
        {4000, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, manager->GetManagedClassForType(c.classID)) << c.classID;

    const CommonManagedClasses& common = manager->GetCommonClasses();
    // Only a class's own counterpart is entered, so the one MonoBehaviour shares with Behaviour
    // maps back to Behaviour alone.
    const struct
    {
        ManagedClass* klass;
        int32_t typeID;
    } typeIDs[] = {
        {mr::ClassOf<EngineObject>(), CLASS_Object},
        {mr::ClassOf<EngineComponent>(), CLASS_Component},
        {mr::ClassOf<VRBehaviour>(), CLASS_Behaviour},
        {mr::ClassOf<EngineCamera>(), CLASS_Camera},
        {common.int32, 100000},
        {common.boolean, 100001},
        {common.single, 100002},
        {mr::ClassOf<EngineCollision>(), 100004},
        {mr::ClassOf<EngineCollision2D>(), 100007},
        {mr::ClassOf<TransformImpostor>(), -1},
        {mr::ClassOf<Recorder>(), -1},
        {common.int64, -1},
        {nullptr, -1},
    };
    for (const auto& t : typeIDs)
        EXPECT_EQ(t.typeID, manager->GetTypeIDForManagedClass(t.klass)) << (t.klass != nullptr ? t.klass->name : "null");
    // Four native classes, two collision classes and three primitives.
    EXPECT_EQ(9u, manager->GetTypeIDCount());

    // A null class adds nothing.
    manager->AddTypeIDForManagedClass(7, nullptr);
    EXPECT_EQ(9u, manager->GetTypeIDCount());
    EXPECT_EQ(nullptr, manager->NewObject(nullptr));
    ManagedObject* made = manager->NewObject(mr::ClassOf<EngineCamera>());
    ASSERT_NE(nullptr, made);
    // NewObject only allocates, so no native object is attached yet.
    EXPECT_EQ(nullptr, ManagedObjectGetNative(made));
}

// The manager is never woken here, so its destructor returns early and leaves the bridge alone.
TEST_F(Mono_MonoManager, IsTheScriptingManagerInItsSlot)
{
    EXPECT_EQ(nullptr, GetScriptingManagerPtr());
    MonoManager* manager = NewManager();
    GetManagerContext().SetManager(ManagerContext::kMonoManager, manager);
    EXPECT_EQ(manager, GetMonoManagerPtr());
    EXPECT_EQ(static_cast<ScriptingManager*>(manager), GetScriptingManagerPtr());
    EXPECT_EQ(manager, GetScriptingManagerObject());
    Destroy(manager);
    // The test does not clear the slot itself: deleting the manager has to empty it, or the getter
    // would hand out a dangling pointer.
    EXPECT_EQ(nullptr, GetScriptingManagerPtr());
}
