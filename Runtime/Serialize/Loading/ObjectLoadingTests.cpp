// Loading objects from files written by the data builder: references within
// and between files, cycles, classes the registry cannot produce, the awake
// order of integration, and the global managers file with its preload file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/GlobalManagersLoading.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// Shared by all the test classes below, which append a line for each consistency check and each
// wake-up, in call order. Tests compare it whole or filtered, so whatever else appends to it
// changes their expected lists. It is emptied in SetUp, DestroyAuthored and TearDown.
std::vector<std::string> s_Journal;

// A manager with one field, which journals its wake-up by class name.
class TestManagerBase : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    TestManagerBase(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void CheckConsistency() override { s_Journal.push_back(std::string("check ") + GetName()); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The mode is written as a number, so a manager loaded from a file shows up as
        // "InputManager awake(3)".
        s_Journal.push_back(std::string(GetName()) + " awake(" + std::to_string(mode) + ")");
    }
    int32_t m_Value = 0;
};

template<class TransferFunction>
void TestManagerBase::Transfer(TransferFunction& transfer)
{
    // The base class goes first, then the own field. The same function writes an authored manager
    // and reads it back, so a field added here takes part in both directions.
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(TestManagerBase)

#define QUARN_TEST_MANAGER(NAME, ID)                                                    \
    class NAME : public TestManagerBase                                                 \
    {                                                                                   \
        QUARN_DECLARE_OBJECT_CLASS(NAME, GlobalGameManager, ID)                         \
    public:                                                                             \
        NAME(MemoryLabel label, ObjectCreationMode mode) : TestManagerBase(label, mode) {} \
        static void RegisterClass() { RegisterObjectClass<NAME>(false); }               \
    };

QUARN_TEST_MANAGER(PlayerSettings, CLASS_PlayerSettings)
QUARN_TEST_MANAGER(InputManager, CLASS_InputManager)
QUARN_TEST_MANAGER(TagManager, CLASS_TagManager)
QUARN_TEST_MANAGER(TimeManager, CLASS_TimeManager)
QUARN_TEST_MANAGER(GraphicsSettings, CLASS_GraphicsSettings)
QUARN_TEST_MANAGER(BuildSettings, CLASS_BuildSettings)
QUARN_TEST_MANAGER(QualitySettings, CLASS_QualitySettings)
QUARN_TEST_MANAGER(RuntimeInitializeOnLoadManager, CLASS_RuntimeInitializeOnLoadManager)

// An asset with two references, journalling its consistency check and its
// wake-up (with what its first reference resolves to at that moment).
class TestAssetBase : public NamedObject
{
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    TestAssetBase(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void CheckConsistency() override { s_Journal.push_back(std::string("check ") + GetName()); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // IDToPointer gives only an object that is already registered and loads nothing.
        // Dereference could load the target on demand and so hide a wake-up that came too early.
        // For a null or not yet live target the line simply ends after the mode, as in "b1
        // awake(3)".
        Object* target = Object::IDToPointer(m_Ref.GetInstanceID());
        s_Journal.push_back(std::string(GetName()) + " awake(" + std::to_string(mode) + ")" +
                            (target != nullptr ? std::string(" ref=") + target->GetName() : std::string()));
    }
    int32_t m_Value = 0;
    // The reference the journal reports on. m_Other is transferred as well but never journalled,
    // so tests look at it directly.
    PPtr<Object> m_Ref;
    PPtr<Object> m_Other;
};

template<class TransferFunction>
void TestAssetBase::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
    transfer.Transfer(m_Other, "m_Other");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(TestAssetBase)

#define QUARN_TEST_ASSET(NAME, ID)                                                      \
    class NAME : public TestAssetBase                                                   \
    {                                                                                   \
        QUARN_DECLARE_OBJECT_CLASS(NAME, NamedObject, ID)                               \
    public:                                                                             \
        NAME(MemoryLabel label, ObjectCreationMode mode) : TestAssetBase(label, mode) {} \
        static void RegisterClass() { RegisterObjectClass<NAME>(false); }               \
    };

QUARN_TEST_ASSET(TestAsset, 1300)
QUARN_TEST_ASSET(Material, CLASS_Material)
QUARN_TEST_ASSET(Shader, CLASS_Shader)
QUARN_TEST_ASSET(Texture, CLASS_Texture)
QUARN_TEST_ASSET(Texture2D, CLASS_Texture2D)

// Dereferences its reference from inside its own read, which the engine
// refuses.
class RecursiveAsset : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(RecursiveAsset, NamedObject, 1301)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    RecursiveAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<RecursiveAsset>(false); }
    PPtr<Object> m_Ref;
    // Tells a refused dereference from one that never ran: resultDuringRead starts out null, so a
    // null there proves nothing unless this flag is set.
    bool dereferencedDuringRead = false;
    Object* resultDuringRead = nullptr;
};

template<class TransferFunction>
void RecursiveAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ref, "m_Ref");
    // Writing the authored object passes through this function too. The attempt is confined to
    // reading, so building the test file neither dereferences anything nor sets the flag.
    if (transfer.IsReading())
    {
        dereferencedDuringRead = true;
        resultDuringRead = m_Ref.Dereference();
    }
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(RecursiveAsset)

// The test classes first (under the player's IDs and names where they
// stand in for the player's classes), then the rest of the player's class
// tree from the engine's description; a persistent manager of the test's
// own; files in a fresh folder.
class Serialize_ObjectLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_ClassTables.Install();
        PlayerSettings::RegisterClass();
        InputManager::RegisterClass();
        TagManager::RegisterClass();
        TimeManager::RegisterClass();
        GraphicsSettings::RegisterClass();
        BuildSettings::RegisterClass();
        QualitySettings::RegisterClass();
        RuntimeInitializeOnLoadManager::RegisterClass();
        TestAsset::RegisterClass();
        Material::RegisterClass();
        Shader::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RecursiveAsset::RegisterClass();
        PreloadData::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();

        m_ManagerContext.Install();
        m_PersistentManager.Create();

        m_Folder = sceneloadtest::MakeFreshFolder("quarn-loading");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // a folder of its own. TearDown still runs.
        ASSERT_FALSE(m_Folder.empty());
        s_Journal.clear();
    }

    void TearDown() override
    {
        // Covers tests that end without calling DestroyAuthored, such as the one reloading an
        // object made at run time. After DestroyAuthored the list is empty and the loop does
        // nothing.
        for (InstanceID id : m_Authored)
        {
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        dynamic_array<Object*> loaded(kMemTempAlloc);
        FindObjectsOfClass(CLASS_Object, loaded, false);
        for (Object* object : loaded)
        {
            // Positive IDs are those of objects read from files; other live objects are left
            // alone. The loaded ones must go while the persistent manager and the test's class
            // tables are still in place, which is why the three steps after this loop come last
            // and undo SetUp in reverse order.
            if (object->GetInstanceID() > 0)
                DeleteObject(object);
        }
        m_PersistentManager.Destroy();
        m_ManagerContext.Restore();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
        s_Journal.clear();
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    // An object to write; destroyed at the end of the test.
    template<class T>
    T* Author(const std::string& name, int32_t value = 0)
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        EXPECT_NE(object, nullptr);
        // The object is noted as soon as it exists, so that it is cleaned up even when the test
        // stops at a later assertion.
        m_Authored.push_back(object->GetInstanceID());
        object->SetName(name.c_str());
        // RecursiveAsset and PreloadData are authored through this template too. The assignment is
        // compiled only for a class that has m_Value; for the others the value argument is
        // ignored.
        if constexpr (requires { object->m_Value; })
            object->m_Value = value;
        return object;
    }

    // The counterpart of Author for managers. It sets no name, as their journal lines carry the
    // class name instead, and it takes the value without a default because WriteGlobalManagers
    // tells the managers apart by it.
    template<class T>
    T* AuthorManager(int32_t value)
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        EXPECT_NE(object, nullptr);
        m_Authored.push_back(object->GetInstanceID());
        object->m_Value = value;
        return object;
    }

    // Writes the file, then destroys what was authored so that only what is
    // read back is alive.
    void Write(SerializedFileBuilder& builder, const std::string& name)
    {
        // An ASSERT in a helper returns from the helper only. The test is marked as failed but
        // carries on, and its later loads then fail as well.
        ASSERT_TRUE(builder.WriteToFile(PathOf(name)));
    }
    // Called once after the last Write, since a test may write several files, and one file's
    // objects may refer to another's. From here on, a live object found by a test must have come
    // from a file. The journal is emptied too, so that its first line belongs to the load under
    // test.
    void DestroyAuthored()
    {
        for (InstanceID id : m_Authored)
        {
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        m_Authored.clear();
        s_Journal.clear();
    }

    InstanceID IDOf(const std::string& name, int64_t pathID)
    {
        // Asking is not neutral: the first request for a path ID settles which instance ID it
        // gets. The whole-file test uses this to choose the order of IDs, and the fresh-ID tests
        // use it to see where the next free ID lies.
        return GetPersistentManager().GetInstanceIDFromPath(PathOf(name).c_str(), pathID);
    }

    // The global managers file with the early managers and the tag manager
    // at local identifier index + 1, values 100 + index; leaving out one
    // index when asked.
    void WriteGlobalManagers(int leaveOut = -1, bool wrongClassAtInput = false)
    {
        SerializedFileBuilder builder;
        // Identifiers follow the manager's index: InputManager has index 1 and goes to identifier
        // 2 with value 101, QualitySettings has index 11 and goes to identifier 12 with value 111.
        // The default of -1 matches no index, so nothing is left out. A manager left out is still
        // authored, and merely not added to the file.
        auto add = [&](int index, Object& object) {
            if (index != leaveOut)
                builder.AddObject(index + 1, object);
        };
        add(ManagerContext::kPlayerSettings, *AuthorManager<PlayerSettings>(100));
        // Puts a TagManager where the InputManager belongs. Identifier 2 then exists and can be
        // read, but yields an object of another class, which is a different failure from an empty
        // identifier.
        if (wrongClassAtInput)
            add(ManagerContext::kInputManager, *AuthorManager<TagManager>(101));
        else
            add(ManagerContext::kInputManager, *AuthorManager<InputManager>(101));
        add(ManagerContext::kTagManager, *AuthorManager<TagManager>(102));
        add(ManagerContext::kTimeManager, *AuthorManager<TimeManager>(107));
        add(ManagerContext::kGraphicsSettings, *AuthorManager<GraphicsSettings>(106));
        add(ManagerContext::kBuildSettings, *AuthorManager<BuildSettings>(110));
        add(ManagerContext::kQualitySettings, *AuthorManager<QualitySettings>(111));
        add(ManagerContext::kRuntimeInitializeOnLoadManager, *AuthorManager<RuntimeInitializeOnLoadManager>(119));
        Write(builder, "globalgamemanagers");
    }

    // The preload file: PreloadData at 1 listing the asset at 2, which
    // references the asset at 3.
    void WriteGlobalManagersAssets(bool withPreloadData = true)
    {
        SerializedFileBuilder builder;
        TestAsset* listed = Author<TestAsset>("listed", 1);
        TestAsset* referenced = Author<TestAsset>("referenced", 2);
        listed->m_Ref = referenced;
        // Without PreloadData, identifier 1 stays empty while the two assets keep 2 and 3, so both
        // variants of the file differ in nothing else.
        if (withPreloadData)
        {
            PreloadData* preload = Author<PreloadData>("");
            // Only the asset at 2 is listed. The one at 3 is reachable through its reference
            // alone, which lets a test see that references of listed assets are loaded too.
            preload->m_Assets.push_back(PPtr<Object>(listed));
            builder.AddObject(1, *preload);
        }
        builder.AddObject(2, *listed);
        builder.AddObject(3, *referenced);
        Write(builder, "globalgamemanagers.assets");
    }

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::FreshManagerContext m_ManagerContext;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
    // Instance IDs rather than pointers: an object that is already gone is looked up as null and
    // skipped, where a stored pointer would dangle.
    std::vector<InstanceID> m_Authored;
};

// Gives null for a null object and for one of another class, so an ASSERT_NE on the result checks
// both that the object is there and that it has the expected class.
template<class T>
T* As(Object* object)
{
    return dynamic_cast<T*>(object);
}
}  // namespace

TEST_F(Serialize_ObjectLoading, EarlyManagersLoadInTheirOrderThenTheRest)
{
    WriteGlobalManagers();
    WriteGlobalManagersAssets();
    DestroyAuthored();

    const std::string path = PathOf("globalgamemanagers");
    // An empty string means success; otherwise the result is the message to show, as the tests
    // below check.
    EXPECT_EQ(LoadEarlyGlobalManagers(path.c_str()), "");
    // This order is neither that of the identifiers nor that of the indices: BuildSettings, index
    // 10, wakes before GraphicsSettings, index 6. TagManager and TimeManager are in the file as
    // well but must not appear yet.
    const std::vector<std::string> early = {
        "PlayerSettings awake(3)",   "InputManager awake(3)",    "BuildSettings awake(3)",
        "GraphicsSettings awake(3)", "QualitySettings awake(3)", "RuntimeInitializeOnLoadManager awake(3)",
    };
    std::vector<std::string> awoken;
    for (const std::string& line : s_Journal)
    {
        // Consistency checks are journalled too. Dropping those lines leaves this test to pin the
        // order of the wake-ups only.
        if (line.find("awake") != std::string::npos)
            awoken.push_back(line);
    }
    EXPECT_EQ(awoken, early);

    ManagerContext& context = GetManagerContext();
    ASSERT_NE(As<InputManager>(context.GetManager(ManagerContext::kInputManager)), nullptr);
    EXPECT_EQ(As<InputManager>(context.GetManager(ManagerContext::kInputManager))->m_Value, 101);
    EXPECT_EQ(As<BuildSettings>(context.GetManager(ManagerContext::kBuildSettings))->m_Value, 110);
    EXPECT_FALSE(context.HasManager(ManagerContext::kTagManager)) << "not an early manager";

    const std::string assets = PathOf("globalgamemanagers.assets");
    // The second step reads the same managers file again, for the managers the early step passed
    // over, and then the preload file.
    EXPECT_EQ(LoadRemainingGlobalManagers(path.c_str(), assets.c_str(), 0xFFFFFFFFu), "");
    ASSERT_NE(As<TagManager>(context.GetManager(ManagerContext::kTagManager)), nullptr);
    EXPECT_EQ(As<TagManager>(context.GetManager(ManagerContext::kTagManager))->m_Value, 102);
    EXPECT_EQ(As<TimeManager>(context.GetManager(ManagerContext::kTimeManager))->m_Value, 107);
    // The early managers come through the second step with their values unchanged.
    EXPECT_EQ(As<InputManager>(context.GetManager(ManagerContext::kInputManager))->m_Value, 101);
    // Managers absent from the file leave their slots null and are no error here, whereas an
    // absent early manager stops the early step.
    EXPECT_EQ(context.GetManager(ManagerContext::kNavMeshAreas), nullptr);
    EXPECT_EQ(context.GetManager(ManagerContext::kAudioManager), nullptr) << "absent from the file";

    // The preload file's objects are live, with their references.
    TestAsset* listed = As<TestAsset>(Object::IDToPointer(IDOf("globalgamemanagers.assets", 2)));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->m_Value, 1);
    EXPECT_EQ(listed->m_Ref.GetInstanceID(), IDOf("globalgamemanagers.assets", 3));
    // PreloadData does not list this asset. It is live because the listed one refers to it.
    EXPECT_NE(Object::IDToPointer(IDOf("globalgamemanagers.assets", 3)), nullptr);
}

TEST_F(Serialize_ObjectLoading, MissingOrWrongEarlyManagerStopsWithItsIndex)
{
    struct Case
    {
        int leaveOut;
        bool wrongClassAtInput;
        const char* expected;
    };
    // A missing InputManager and one of the wrong class give the same message, so the loader
    // treats an object of another class as not there. The third case fails later in the early
    // order and shows that the name and index in the message follow the manager that failed: #1
    // against #11.
    const Case cases[] = {
        {ManagerContext::kInputManager, false,
         "Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with "
         "mismatching\r\neditor and platform support versions."},
        {-1, true,
         "Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with "
         "mismatching\r\neditor and platform support versions."},
        {ManagerContext::kQualitySettings, false,
         "Failed to load QualitySettings (internal index #11).\r\nMost likely data file is corrupted, or built with "
         "mismatching\r\neditor and platform support versions."},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        const std::string name = "globalgamemanagers";
        std::filesystem::remove(PathOf(name));
        WriteGlobalManagers(c.leaveOut, c.wrongClassAtInput);
        // Both forms of the manager at index 1 were authored under the same fixture, so they are
        // destroyed before the load; whatever the context holds afterwards was read from this
        // run's file.
        DestroyAuthored();
        // Each case reads its own copy under a path of its own.
        const std::string path = PathOf(name + std::to_string(run++));
        std::filesystem::rename(PathOf(name), path);
        // Each run starts from an empty context. Otherwise the PlayerSettings stored by the first
        // run would satisfy the check below in the later runs, even if those had stored nothing.
        GetManagerContext() = ManagerContext();
        GetManagerContext().Initialize();

        EXPECT_EQ(LoadEarlyGlobalManagers(path.c_str()), c.expected);
        EXPECT_NE(GetManagerContext().GetManager(ManagerContext::kPlayerSettings), nullptr)
            << "managers stored before the failing one stay";
        // True in the third case only: InputManager comes before QualitySettings in the early
        // order, so it is already stored when QualitySettings turns out to be missing.
        EXPECT_EQ(GetManagerContext().GetManager(ManagerContext::kInputManager) != nullptr,
                  c.leaveOut != ManagerContext::kInputManager && !c.wrongClassAtInput);
    }
}

TEST_F(Serialize_ObjectLoading, PreloadFileWithoutPreloadDataIsRefused)
{
    WriteGlobalManagers();
    WriteGlobalManagersAssets(false);
    DestroyAuthored();
    const std::string path = PathOf("globalgamemanagers");
    const std::string assets = PathOf("globalgamemanagers.assets");
    // Called without the early step before it: the second step does not depend on the early
    // managers being there. The error is returned, not raised, and what was stored up to that
    // point is not rolled back.
    EXPECT_EQ(LoadRemainingGlobalManagers(path.c_str(), assets.c_str(), 0xFFFFFFFFu),
              "PreloadData is missing. It should always be there.");
    // The managers of the first step stay.
    EXPECT_NE(GetManagerContext().GetManager(ManagerContext::kTagManager), nullptr);
    // A preload file that does not exist is reported with the same message as one that lacks its
    // PreloadData.
    EXPECT_EQ(LoadRemainingGlobalManagers(path.c_str(), PathOf("nothing-here").c_str(), 0),
              "PreloadData is missing. It should always be there.");
}

TEST_F(Serialize_ObjectLoading, ReferencesAcrossFilesAndACycleLoadTogether)
{
    // a1 -> a2 -> a1 (a cycle) in file A; a1 -> b1 in file B.
    {
        // The inner block keeps the authored pointers out of reach once DestroyAuthored has
        // deleted their objects; the same names stand for the loaded objects further down.
        SerializedFileBuilder builderB;
        TestAsset* b1 = Author<TestAsset>("b1", 30);
        builderB.AddObject(5, *b1);
        Write(builderB, "b.assets");

        SerializedFileBuilder builderA;
        TestAsset* a1 = Author<TestAsset>("a1", 10);
        TestAsset* a2 = Author<TestAsset>("a2", 20);
        a1->m_Ref = a2;
        a2->m_Ref = a1;
        a1->m_Other = b1;
        // b1 is not added to builderA, so that builder has to be told where it lives. The external
        // reference yields a file ID for b.assets, and the mapping turns b1's instance ID into the
        // pair of that file ID and path ID 5. Without it, m_Other could not be written as a
        // reference into file B.
        const int32_t fileID = builderA.AddExternalReference("b.assets");
        builderA.MapReference(b1->GetInstanceID(), fileID, 5);
        builderA.AddObject(1, *a1);
        builderA.AddObject(2, *a2);
        Write(builderA, "a.assets");
    }
    DestroyAuthored();
    // Files name each other relative to the data folder.
    GetPersistentManager().SetPathRemap("b.assets", PathOf("b.assets").c_str());

    const InstanceID a1ID = IDOf("a.assets", 1);
    // Only a1 is asked for. The call follows its references, across files as well, and returns
    // once everything it reached has been read and integrated.
    TestAsset* a1 = As<TestAsset>(PPtr<Object>::FromInstanceID(a1ID).Dereference());
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->m_Value, 10);
    // Looked up rather than dereferenced: a lookup loads nothing, so finding a2 here proves that
    // the call above brought it in. The same goes for b1.
    TestAsset* a2 = As<TestAsset>(Object::IDToPointer(a1->m_Ref.GetInstanceID()));
    ASSERT_NE(a2, nullptr) << "read in the same load";
    EXPECT_EQ(a2->m_Value, 20);
    EXPECT_EQ(a2->m_Ref.GetInstanceID(), a1ID);
    TestAsset* b1 = As<TestAsset>(Object::IDToPointer(a1->m_Other.GetInstanceID()));
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->m_Value, 30);
    EXPECT_EQ(a1->m_Other.GetInstanceID(), GetPersistentManager().GetInstanceIDFromPath("b.assets", 5));
    // Every object that was read has also been integrated, so none is left waiting in the
    // loaded-objects table.
    EXPECT_EQ(GetPersistentManager().GetLoadedObjectCount(), 0u);

    // Everything was checked before anything woke, and each woke once with
    // its references already live.
    const std::vector<std::string> expected = {"check a1", "check a2", "check b1",
                                               "a1 awake(3) ref=a2", "a2 awake(3) ref=a1", "b1 awake(3)"};
    // The two "ref=" entries show the cycle: a1 sees a2 although a2 wakes later, and a2 sees a1.
    // That holds only if all objects are registered before the first one wakes.
    EXPECT_EQ(s_Journal, expected);
}

TEST_F(Serialize_ObjectLoading, ClassTheRegistryCannotProduceIsSkippedWithItsMessage)
{
    SerializedFileBuilder builder;
    TestAsset* asset = Author<TestAsset>("asset", 1);
    builder.AddObject(1, *asset);
    const uint8_t bytes[4] = {0, 0, 0, 0};
    // Written as raw bytes because there is no class here from which an object with ID 1399 could
    // be authored.
    builder.AddRawObject(2, 1399, bytes, sizeof(bytes));
    Write(builder, "unknown.assets");
    DestroyAuthored();

    // Must exist before the dereference, as it captures what is logged during its own lifetime.
    LogCapture log;
    EXPECT_EQ(PPtr<Object>::FromInstanceID(IDOf("unknown.assets", 2)).Dereference(), nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 1399.\nThis could be caused by a class being stripped "
                             "from the build even though it is needed. Try disabling 'Strip Engine Code' in Player "
                             "Settings."));
    // The object that cannot be produced does not spoil its file: its neighbour at path ID 1 still
    // loads.
    EXPECT_NE(PPtr<Object>::FromInstanceID(IDOf("unknown.assets", 1)).Dereference(), nullptr);
}

TEST_F(Serialize_ObjectLoading, WholeFileWakesByKindThenAscendingID)
{
    SerializedFileBuilder builder;
    // Path IDs run against the order of kinds.
    builder.AddObject(1, *Author<Texture2D>("texture2D"));
    builder.AddObject(2, *Author<Material>("material"));
    builder.AddObject(3, *Author<Shader>("shader"));
    builder.AddObject(4, *Author<Texture>("texture"));
    builder.AddObject(5, *Author<Texture>("texture-later"));
    builder.AddObject(6, *AuthorManager<TagManager>(1));
    Write(builder, "kinds.assets");
    DestroyAuthored();

    // Fixing the IDs in reverse makes ascending ID differ from path order.
    for (int64_t pathID = 6; pathID >= 1; --pathID)
        IDOf("kinds.assets", pathID);
    // LoadWholeFile returns 0 on success. It integrates what it reads, so the wake-ups are in the
    // journal without a further call.
    ASSERT_EQ(GetPersistentManager().LoadWholeFile(PathOf("kinds.assets").c_str()), 0);

    std::vector<std::string> awoken;
    for (const std::string& line : s_Journal)
    {
        if (line.find("awake") != std::string::npos)
            awoken.push_back(line);
    }
    // Between the two Texture objects the ID decides. Path ID 5 was asked for before path ID 4 and
    // so has the lower instance ID, which puts "texture-later" ahead of "texture". By path ID the
    // order would be the other way round.
    const std::vector<std::string> expected = {"TagManager awake(3)", "texture-later awake(3)", "texture awake(3)",
                                               "shader awake(3)",     "material awake(3)",      "texture2D awake(3)"};
    EXPECT_EQ(awoken, expected);
}

TEST_F(Serialize_ObjectLoading, FreshIDsTakeARangeSizedByTheLargestPathID)
{
    SerializedFileBuilder builder;
    builder.AddObject(1, *Author<TestAsset>("one", 1));
    builder.AddObject(4, *Author<TestAsset>("four", 4));
    builder.AddObject(10, *Author<TestAsset>("ten", 10));
    Write(builder, "level0");
    SerializedFileBuilder other;
    other.AddObject(1, *Author<TestAsset>("other", 0));
    Write(other, "other.assets");
    DestroyAuthored();

    PersistentManager& persistent = GetPersistentManager();
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    LoadProgress progress;
    // pathIDs goes in empty and the call reads every object of the file. ids then holds one entry
    // per object, here in ascending order of path ID, which is what lets the lines below index it.
    ASSERT_EQ(persistent.LoadFileObjects(PathOf("level0").c_str(), pathIDs, ids, -1, kLoadFileObjectsWithFreshIDs,
                                         progress),
              0);
    ASSERT_EQ(ids.size(), 3u);
    // A fresh ID is first + 2 x path ID. The lowest path ID is 1, so ids[0] is first + 2; path ID
    // 4 gives first + 8 and path ID 10 gives first + 20. The next free ID is first + 2 x 11 =
    // first + 22, even though only three of the eleven places hold an object.
    const InstanceID first = ids[0] - 2;
    EXPECT_EQ(ids[1], first + 8);
    EXPECT_EQ(ids[2], first + 20);
    // Path IDs 0 to 10 used the range up, whatever exists of them.
    EXPECT_EQ(IDOf("other.assets", 1), first + 22);
    // Fresh IDs do not lead back to the file.
    EXPECT_NE(IDOf("level0", 10), first + 20);

    persistent.IntegrateAllLoadedObjects();
    TestAsset* ten = As<TestAsset>(Object::IDToPointer(first + 20));
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->m_Value, 10);
    // An object loaded with a fresh ID has no tie to its file, so it does not count as persistent.
    EXPECT_FALSE(ten->IsPersistent());
}

TEST_F(Serialize_ObjectLoading, FreshFileReferencesResolveForwardBackwardAndIntoGaps)
{
    // Path IDs 1, 2 and 4 (3 is a gap of the range); each object's two
    // references name a path ID of its own file, 9 lying beyond the range.
    struct Case
    {
        int64_t pathID;
        int64_t ref;
        int64_t other;
    };
    // Traced for path ID 1: its first reference must become first + 8, although the object at 4
    // has not been reached yet, and its second must become first + 6, although nothing exists at
    // 3.
    const Case cases[] = {
        {1, 4, 3},  // forward to an object not made yet, into the gap
        {2, 1, 2},  // backward, and itself
        {4, 4, 9},  // itself after being made by a reference, beyond the range
    };
    {
        SerializedFileBuilder builder;
        for (const Case& c : cases)
        {
            TestAsset* asset = Author<TestAsset>("asset" + std::to_string(c.pathID), static_cast<int32_t>(c.pathID));
            // The references are invented negative IDs that stand for path IDs: 4 becomes -104,
            // the gap at 3 becomes -103 and 9 becomes -109. This way the file can refer to path
            // IDs for which no object was ever authored. The MapReference calls below turn each
            // number back into its path ID, with file ID 0 for the file itself, and have to be
            // made before the file is written.
            asset->m_Ref = PPtr<Object>::FromInstanceID(static_cast<InstanceID>(-100 - c.ref));
            asset->m_Other = PPtr<Object>::FromInstanceID(static_cast<InstanceID>(-100 - c.other));
            builder.AddObject(c.pathID, *asset);
        }
        for (int64_t pathID : {1, 2, 3, 4, 9})
            builder.MapReference(static_cast<InstanceID>(-100 - pathID), 0, pathID);
        Write(builder, "level0");
    }
    DestroyAuthored();

    PersistentManager& persistent = GetPersistentManager();
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    LoadProgress progress;
    ASSERT_EQ(persistent.LoadFileObjects(PathOf("level0").c_str(), pathIDs, ids, -1, kLoadFileObjectsWithFreshIDs,
                                         progress),
              0);
    ASSERT_EQ(ids.size(), 3u);
    const InstanceID first = ids[0] - 2;
    // Only the file's objects were made, each once, and each was read.
    EXPECT_EQ(persistent.GetLoadedObjectCount(), 3u);
    // Path ID 9 lies past the largest path ID of the file, 4, whose fresh ID is first + 8. Its
    // reference therefore takes an ID from the remapper, and asking for the same path ID here must
    // give that same ID.
    const InstanceID beyond = IDOf("level0", 9);
    EXPECT_GT(beyond, first + 8);
    // Path ID 3 goes through the formula like the others and gives first + 6: a gap has its place
    // in the range even though no object fills it.
    auto expectedID = [&](int64_t pathID) { return pathID == 9 ? beyond : static_cast<InstanceID>(first + 2 * pathID); };
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        const Case& c = cases[k];
        SCOPED_TRACE(c.pathID);
        EXPECT_EQ(ids[k], expectedID(c.pathID));
        TestAsset* asset = As<TestAsset>(persistent.FindReadLoadedObject(ids[k]));
        ASSERT_NE(asset, nullptr);
        // Each object's value equals its path ID, so the value shows that the right data went into
        // the right object.
        EXPECT_EQ(asset->m_Value, c.pathID);
        EXPECT_EQ(asset->m_Ref.GetInstanceID(), expectedID(c.ref));
        EXPECT_EQ(asset->m_Other.GetInstanceID(), expectedID(c.other));
    }
    // A reference to something the file does not hold keeps its ID but does not make an empty
    // object to stand behind it.
    EXPECT_EQ(persistent.FindLoadedObject(first + 6), nullptr);
    EXPECT_EQ(persistent.FindLoadedObject(beyond), nullptr);

    persistent.IntegrateAllLoadedObjects();
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        TestAsset* asset = As<TestAsset>(Object::IDToPointer(ids[k]));
        ASSERT_NE(asset, nullptr);
        TestAsset* target = As<TestAsset>(asset->m_Ref.Dereference());
        ASSERT_NE(target, nullptr) << cases[k].pathID;
        // The first reference of each case names an object that exists, so the target's value must
        // equal the path ID it was written with. The references with no object behind them are all
        // in m_Other.
        EXPECT_EQ(target->m_Value, cases[k].ref);
    }
    EXPECT_EQ(Object::IDToPointer(first + 6), nullptr);
    EXPECT_EQ(Object::IDToPointer(beyond), nullptr);
}

TEST_F(Serialize_ObjectLoading, LoadedObjectsTakenIntoAnAwakeQueueGoByTheirOwnIDAndClass)
{
    // Objects of several kinds in runs and alone, from a file read with fresh
    // IDs (held by its pass) and from one read without (held by the table).
    auto writeMixed = [&](const std::string& name) {
        SerializedFileBuilder builder;
        int64_t pathID = 1;
        // Textures sit at path IDs 1 and 2 as a run and at 5 alone, with other classes between
        // them, so that neighbours sometimes share a class and sometimes do not.
        builder.AddObject(pathID++, *Author<Texture>(name + " texture a"));
        builder.AddObject(pathID++, *Author<Texture>(name + " texture b"));
        builder.AddObject(pathID++, *Author<TestAsset>(name + " asset"));
        builder.AddObject(pathID++, *Author<Material>(name + " material"));
        builder.AddObject(pathID++, *Author<Texture>(name + " texture c"));
        builder.AddObject(pathID++, *Author<Shader>(name + " shader"));
        builder.AddObject(pathID++, *Author<Texture2D>(name + " texture 2D"));
        Write(builder, name);
    };
    writeMixed("level0");
    writeMixed("mixed.assets");
    DestroyAuthored();

    PersistentManager& persistent = GetPersistentManager();
    for (int32_t options : {int32_t(kLoadFileObjectsWithFreshIDs), int32_t(0)})
    {
        SCOPED_TRACE(options);
        // Each file is read in one mode only: level0 with fresh IDs, mixed.assets without. One
        // pass therefore never meets IDs or objects the other has left.
        const std::string name = options != 0 ? "level0" : "mixed.assets";
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        LoadProgress progress;
        ASSERT_EQ(persistent.LoadFileObjects(PathOf(name).c_str(), pathIDs, ids, -1, options, progress), 0);
        ASSERT_EQ(ids.size(), 7u);
        // Backward, and with an ID that is not loaded, as a caller may list.
        std::vector<InstanceID> listed(ids.begin(), ids.end());
        std::reverse(listed.begin(), listed.end());
        // The list becomes the IDs of path IDs 7, 6, 5, then the empty ID, then 4, 3, 2, 1: eight
        // entries of which seven are loaded. The empty one must be passed over without disturbing
        // the entries around it.
        listed.insert(listed.begin() + 3, kInstanceIDNone);

        // The yardstick: the same objects, found and added one at a time. It has to be filled
        // before the extraction, after which FindLoadedObject no longer finds them. This queue is
        // only compared and never registers or wakes anything.
        AwakeQueue expected(kMemTempAlloc);
        for (InstanceID id : listed)
        {
            if (Object* object = persistent.FindLoadedObject(id))
                expected.Add(*object);
        }
        AwakeQueue taken(kMemTempAlloc);
        persistent.ExtractLoadedObjects(listed.data(), listed.size(), taken);
        EXPECT_EQ(persistent.GetLoadedObjectCount(), 0u);
        ASSERT_EQ(taken.Size(), 7u);
        for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
        {
            const dynamic_array<AwakeQueueItem>& want = expected.GetBucket(bucket);
            const dynamic_array<AwakeQueueItem>& got = taken.GetBucket(bucket);
            ASSERT_EQ(got.size(), want.size()) << bucket;
            // Position matters within a bucket, so the extraction must add objects in the order of
            // the list and not in that of the file.
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_EQ(got[i].object, want[i].object);
                EXPECT_EQ(got[i].instanceID, want[i].instanceID);
                EXPECT_EQ(got[i].classID, want[i].classID);
                // Compared with the object itself and not just with the yardstick, so that a class
                // ID carried over from a neighbour in the list would be noticed.
                EXPECT_EQ(got[i].classID, got[i].object->GetClassID());
            }
        }
        // The extracted objects are no longer held by the persistent manager. Registering them
        // comes before waking them, and it also lets TearDown find and delete them.
        taken.RegisterAll();
        taken.AwakeAllLoaded();
    }
}

TEST_F(Serialize_ObjectLoading, PathIDsOutsideTheFreshRangeTakeIDsFromTheRemapper)
{
    // A negative path ID, and one so large that first + 2 x path ID cannot
    // be an instance ID.
    SerializedFileBuilder builder;
    builder.AddObject(-6, *Author<TestAsset>("negative", 1));
    builder.AddObject(3, *Author<TestAsset>("small", 2));
    // The cast comes before the shift because 1 << 40 overflows a 32-bit int. The path ID is
    // 1099511627776, and twice that is 2199023255552. A range sized by it would be out of the
    // question, so the load has to succeed without one.
    builder.AddObject(int64_t(1) << 40, *Author<TestAsset>("huge", 3));
    Write(builder, "level1");
    DestroyAuthored();

    PersistentManager& persistent = GetPersistentManager();
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    LoadProgress progress;
    ASSERT_EQ(persistent.LoadFileObjects(PathOf("level1").c_str(), pathIDs, ids, -1, kLoadFileObjectsWithFreshIDs,
                                         progress),
              0);
    ASSERT_EQ(ids.size(), 3u);
    persistent.IntegrateAllLoadedObjects();
    std::vector<std::string> names;
    // ids still follows the order of the path IDs, so the names collected here show that each ID
    // leads to the object of its own entry.
    for (InstanceID id : ids)
    {
        EXPECT_GT(id, 0);
        TestAsset* asset = As<TestAsset>(Object::IDToPointer(id));
        ASSERT_NE(asset, nullptr) << id;
        names.push_back(asset->GetName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"negative", "small", "huge"}));
    // IDs from the range and from the remapper must not collide. With three objects these three
    // comparisons cover every pair.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
}

TEST_F(Serialize_ObjectLoading, DereferencingFromInsideAReadIsRefused)
{
    SerializedFileBuilder builder;
    RecursiveAsset* reader = Author<RecursiveAsset>("reader");
    TestAsset* target = Author<TestAsset>("target", 7);
    reader->m_Ref = target;
    builder.AddObject(1, *reader);
    builder.AddObject(2, *target);
    Write(builder, "recursive.assets");
    DestroyAuthored();

    LogCapture log;
    // This outer dereference is the legitimate one. It reads the reader object, whose Transfer
    // then tries a second dereference while the read is still going on.
    RecursiveAsset* loaded = As<RecursiveAsset>(PPtr<Object>::FromInstanceID(IDOf("recursive.assets", 1)).Dereference());
    ASSERT_NE(loaded, nullptr);
    // Checked before the null result, which would mean nothing if the attempt had not been made.
    EXPECT_TRUE(loaded->dereferencedDuringRead);
    EXPECT_EQ(loaded->resultDuringRead, nullptr);
    // Exactly one message: the object is read once, and the refusal is neither repeated nor
    // retried.
    EXPECT_EQ(log.Count("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                        "(Constructors of C# classes may not load objects either. See stacktrace.)"),
              1);
    // The reference itself was read after the load, in the same call.
    TestAsset* read = As<TestAsset>(Object::IDToPointer(loaded->m_Ref.GetInstanceID()));
    // The refused attempt leaves the reference intact: its ID still leads to the target, which the
    // outer call has loaded.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Value, 7);
}

TEST_F(Serialize_ObjectLoading, ReloadingAnObjectMadeAtRunTimeChangesNothing)
{
    TestAsset* runtime = Author<TestAsset>("runtime", 5);
    LogCapture log;
    // The object has no file behind it, so the call returns false and logs the reason before
    // touching any field. The value of 5 is still there afterwards.
    EXPECT_FALSE(GetPersistentManager().ReloadObjectFromFile(*runtime));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    EXPECT_EQ(runtime->m_Value, 5);
}

TEST_F(Serialize_ObjectLoading, OneByOneIntegrationChecksConsistencyBeforeWaking)
{
    SerializedFileBuilder builder;
    builder.AddObject(1, *Author<TestAsset>("single", 1));
    Write(builder, "single.assets");
    DestroyAuthored();

    PersistentManager& persistent = GetPersistentManager();
    const InstanceID id = IDOf("single.assets", 1);
    LoadProgress progress;
    // LoadObjects reads and stops there: the object is neither registered nor woken, so a lookup
    // by ID still gives null while FindReadLoadedObject already has it.
    persistent.LoadObjects(&id, 1, progress);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "read objects wait in the loaded-objects table";
    ASSERT_NE(persistent.FindReadLoadedObject(id), nullptr);

    // IntegrateLoadedObject is entered with the loaded-objects mutex held. The caller takes the
    // lock and makes no Unlock call of its own afterwards.
    persistent.GetLoadedObjectsMutex().Lock();
    Object* integrated = persistent.IntegrateLoadedObject(id);
    ASSERT_NE(integrated, nullptr);
    EXPECT_EQ(Object::IDToPointer(id), integrated);
    // The check comes first, so an object can repair its data before its wake-up makes use of it.
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"check single", "single awake(3)"}));
}

TEST_F(Serialize_ObjectLoading, ReloadingReadsTheFileAgainAndRepairsBeforeWaking)
{
    SerializedFileBuilder builder;
    builder.AddObject(1, *Author<TestAsset>("reloaded", 9));
    Write(builder, "reload.assets");
    DestroyAuthored();

    TestAsset* asset = As<TestAsset>(PPtr<Object>::FromInstanceID(IDOf("reload.assets", 1)).Dereference());
    ASSERT_NE(asset, nullptr);
    // The live object now differs from its file, 1 against 9, so the 9 found after the reload can
    // only have come from a second read.
    asset->m_Value = 1;
    // Drops the two lines of the first load; the comparison below then sees those of the reload
    // only.
    s_Journal.clear();
    EXPECT_TRUE(GetPersistentManager().ReloadObjectFromFile(*asset));
    EXPECT_EQ(asset->m_Value, 9);
    // A reload works on the existing object in place, yet goes through the same check and wake-up
    // as a first load.
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"check reloaded", "reloaded awake(3)"}));
}

TEST_F(Serialize_ObjectLoading, FreshFileObjectsStayLoadedAfterTheReadUntilTakenIntegratedOrMovedAside)
{
    SerializedFileBuilder builder;
    TestAsset* first = Author<TestAsset>("first", 1);
    TestAsset* second = Author<TestAsset>("second", 2);
    first->m_Ref = second;
    builder.AddObject(1, *first);
    builder.AddObject(2, *second);
    builder.AddObject(3, *Author<TestAsset>("third", 3));
    Write(builder, "level0");
    SerializedFileBuilder next;
    next.AddObject(1, *Author<TestAsset>("next", 4));
    Write(next, "level1");
    DestroyAuthored();

    PersistentManager& persistent = GetPersistentManager();
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    LoadProgress progress;
    ASSERT_EQ(persistent.LoadFileObjects(PathOf("level0").c_str(), pathIDs, ids, -1, kLoadFileObjectsWithFreshIDs,
                                         progress),
              0);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(persistent.GetLoadedObjectCount(), 3u);
    for (InstanceID id : ids)
    {
        ASSERT_NE(persistent.FindReadLoadedObject(id), nullptr) << id;
        // Read but not registered: the object can be found through the persistent manager and not
        // yet through its instance ID.
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
    }
    TestAsset* firstRead = As<TestAsset>(persistent.FindLoadedObject(ids[0]));
    ASSERT_NE(firstRead, nullptr);
    // References between fresh objects are already in terms of the fresh IDs before anything is
    // integrated.
    EXPECT_EQ(firstRead->m_Ref.GetInstanceID(), ids[1]);

    // Taken into an awake queue: gone from the loaded objects.
    AwakeQueue queue(kMemTempAlloc);
    // The first of three ways out of the loaded objects. Extraction moves the object into the
    // queue, and the count drops from 3 to 2. Registering and waking it is then up to the holder
    // of the queue.
    persistent.ExtractLoadedObjects(&ids[0], 1, queue);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_TRUE(queue.Contains(ids[0]));
    EXPECT_EQ(persistent.FindLoadedObject(ids[0]), nullptr);
    EXPECT_EQ(persistent.GetLoadedObjectCount(), 2u);
    queue.RegisterAll();
    queue.AwakeAllLoaded();

    // Integrated one by one, as the main thread does after the read.
    persistent.GetLoadedObjectsMutex().Lock();
    Object* integrated = persistent.IntegrateLoadedObject(ids[1]);
    ASSERT_NE(integrated, nullptr);
    EXPECT_EQ(Object::IDToPointer(ids[1]), integrated);
    // Asking for an object that is already integrated returns the live one and does not read it a
    // second time.
    EXPECT_EQ(persistent.LoadObject(ids[1]), integrated);
    // Of the three objects one was extracted and one integrated, so only the third is still
    // waiting.
    EXPECT_EQ(persistent.GetLoadedObjectCount(), 1u);

    // Another fresh file's read keeps what the first one left.
    dynamic_array<int64_t> nextPathIDs(kMemTempAlloc);
    dynamic_array<InstanceID> nextIDs(kMemTempAlloc);
    // A second read with fresh IDs starts while the third object of the first file is still
    // waiting. That object must keep its ID and its data.
    ASSERT_EQ(persistent.LoadFileObjects(PathOf("level1").c_str(), nextPathIDs, nextIDs, -1,
                                         kLoadFileObjectsWithFreshIDs, progress),
              0);
    ASSERT_EQ(nextIDs.size(), 1u);
    // The second file's range starts behind that of the first, so the two cannot overlap.
    EXPECT_GT(nextIDs[0], ids[2]);
    // One object left over from level0 and one from level1.
    EXPECT_EQ(persistent.GetLoadedObjectCount(), 2u);
    TestAsset* third = As<TestAsset>(persistent.FindReadLoadedObject(ids[2]));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_Value, 3);
    ASSERT_NE(persistent.FindReadLoadedObject(nextIDs[0]), nullptr);

    // The third way out takes everything that waits, whichever file it came from.
    persistent.IntegrateAllLoadedObjects();
    EXPECT_EQ(persistent.GetLoadedObjectCount(), 0u);
    // The same pointer as before: integration registers the object that was read and makes no
    // copy.
    EXPECT_EQ(Object::IDToPointer(ids[2]), third);
    TestAsset* nextAsset = As<TestAsset>(Object::IDToPointer(nextIDs[0]));
    ASSERT_NE(nextAsset, nullptr);
    EXPECT_EQ(nextAsset->m_Value, 4);
    TestAsset* firstAsset = As<TestAsset>(Object::IDToPointer(ids[0]));
    ASSERT_NE(firstAsset, nullptr);
    // The object that left through the queue still refers to the one integrated on its own;
    // leaving by different ways did not change their IDs.
    EXPECT_EQ(firstAsset->m_Ref.GetInstanceID(), ids[1]);
}
