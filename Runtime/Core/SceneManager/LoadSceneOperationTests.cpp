// Scene loads over files written by the data builder: the scene file and its
// shared-assets file read on the loading thread, integrated over frames by
// the preload manager, activated single, additive or as the first scene;
// from loose files, the player data archive or a loaded scene bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/SceneManager/LoadSceneOperation.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/Testing/AudioModuleTestSupport.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/DataArchivePacker.h"
#include "Tools/DataBuilder/SceneBuilder.h"

namespace
{
// What the test classes report, from the main thread and the loading thread.
struct Events
{
    // Guards the members below while a load runs, because probes record from the loading thread as
    // well as the main thread. It is not recursive: code that already holds it must push to lines
    // directly, as AssetBase::AwakeFromLoad does, since Add would lock it again.
    std::mutex mutex;
    std::vector<std::string> lines;
    // Frame numbers (set by the test loop) in which assets were integrated.
    std::set<int> integrationFrames;
    // Together these two count how often SceneProbe::PostReadData ran and on which side. A scene
    // of 1000 nodes read wholly by the loading thread gives 0 here and 1000 in readsElsewhere.
    int readsOnMainThread = 0;
    int readsElsewhere = 0;
    // One entry per probe read, in reading order, and only while s_Sampled points at an operation;
    // otherwise it stays empty.
    std::vector<float> progressAtRead;
    int globalManagersMade = 0;

    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    // Returns copies of the matching lines in the order they were recorded, so callers can walk or
    // sort them without holding the lock. The part may sit anywhere in the line, and an empty part
    // matches all lines, which is how tests ask for the whole record.
    std::vector<std::string> With(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> found;
        for (const std::string& line : lines)
        {
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }
    // Called between the phases of a test so that the counts that follow belong to one load. It
    // also drops what authoring recorded, such as the construction of a SceneGlobalManager.
    // s_Frame, s_Sampled and s_AwakeQueueClasses live outside this struct and are not touched.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
        integrationFrames.clear();
        readsOnMainThread = readsElsewhere = 0;
        progressAtRead.clear();
        globalManagersMade = 0;
    }
};
Events s_Events;
// Written by RunFrames before each update and read when an asset wakes, so integrationFrames ends
// up holding one number per frame that integrated something.
int s_Frame = 0;
// The operation whose progress the probes sample while they are read.
AsyncOperation* s_Sampled = nullptr;

enum : int32_t
{
    kSceneProbeClassID = 1470,
    kSharedAssetClassID = 1471,
    kSceneGlobalManagerClassID = 1472,
};

// A scene component with a value and a reference to a shared asset. Its
// read records which thread read it and the operation's progress at that
// moment; its wake-up records whether the asset was already integrated.
class SceneProbe : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(SceneProbe, Component, kSceneProbeClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    SceneProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<SceneProbe>(false); }

    // Runs on whichever thread reads the object, hence the lock around both the counters and the
    // progress list. The progress is taken in the middle of the load, which lets a test check how
    // far the operation had counted when this very object was read.
    void PostReadData() override
    {
        std::lock_guard<std::mutex> lock(s_Events.mutex);
        if (Thread::CurrentThreadIsMainThread())
            ++s_Events.readsOnMainThread;
        else
            ++s_Events.readsElsewhere;
        if (s_Sampled != nullptr)
            s_Events.progressAtRead.push_back(s_Sampled->GetProgress());
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The lookup by ID gives null unless the object is registered, so the line tells whether
        // integration came before this wake-up. A probe with value 1 and no reference records
        // "probe 1 awake(3)" with no suffix, which keeps it out of searches for "asset missing";
        // with a live asset the line ends in " asset ready".
        Object* asset = Object::IDToPointer(m_Asset.GetInstanceID());
        s_Events.Add("probe " + std::to_string(m_Value) + " awake(" + std::to_string(mode) + ")" +
                     (m_Asset.GetInstanceID() == 0 ? "" : asset != nullptr ? " asset ready" : " asset missing"));
    }

    // The receiver can be cast without a check because SetUp registers this handler for
    // kSceneProbeClassID alone. The message carries the build index of the loaded scene, so the
    // listener with value -7 records "OnLevelWasLoaded -7 index 1" for scene 1.
    static void OnLevelWasLoaded(Object* receiver, int, MessageData& data)
    {
        s_Events.Add("OnLevelWasLoaded " + std::to_string(static_cast<SceneProbe*>(receiver)->m_Value) + " index " +
                     std::to_string(data.GetInt()));
    }

    // Identifies the probe in the event lines and in LiveProbeValues. Tests that load several
    // scenes give each scene its own range of values, so a list of live values shows which scenes'
    // objects survived.
    int32_t m_Value = 0;
    // May be null, in which case its instance ID is 0 and the wake-up line says nothing about an
    // asset.
    PPtr<Object> m_Asset;
};

// The same function serves writing and reading. The tests write files without type trees, so the
// data carries no field names to match against, and the order here, with the base class first, is
// the layout that both sides rely on.
template<class TransferFunction>
void SceneProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Asset, "m_Asset");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(SceneProbe)

// An asset that records the frame it was integrated in; with work set it
// takes that long (busy) to wake, so that integration cannot finish within
// one frame's budget.
class AssetBase : public NamedObject
{
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    AssetBase(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The busy wait comes before the lock is taken, so a slow asset does not block a probe
        // that is recording from the loading thread. Spinning uses up the main thread's time by
        // the amount asked for: 200 microseconds become 200000 nanoseconds to compare with the
        // ticks elapsed.
        if (m_WorkMicroseconds > 0)
        {
            const uint64_t start = GetMonotonicTicks();
            while (TicksToNanoseconds(GetMonotonicTicks() - start) < uint64_t(m_WorkMicroseconds) * 1000u)
            {
            }
        }
        // Frame number and line are stored under one lock, directly rather than through Add, which
        // would try to lock the same mutex a second time.
        std::lock_guard<std::mutex> lock(s_Events.mutex);
        s_Events.integrationFrames.insert(s_Frame);
        s_Events.lines.push_back(std::string("asset ") + GetName() + " awake(" + std::to_string(mode) + ")");
    }
    // Zero, the default, means no wait. The value goes through Transfer, so what a test sets on
    // the authored asset still holds for the object read back from the file.
    int32_t m_WorkMicroseconds = 0;
};

// Serves all classes made with SCENE_TEST_ASSET, since they add no fields of their own. The base
// transfer has to stay: the name travels with it, and the event lines are built from GetName.
template<class TransferFunction>
void AssetBase::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_WorkMicroseconds, "m_WorkMicroseconds");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(AssetBase)

#define SCENE_TEST_ASSET(NAME, ID)                                                   \
    class NAME : public AssetBase                                                    \
    {                                                                                \
        QUARN_DECLARE_OBJECT_CLASS(NAME, NamedObject, ID)                            \
    public:                                                                          \
        NAME(MemoryLabel label, ObjectCreationMode mode) : AssetBase(label, mode) {} \
        static void RegisterClass() { RegisterObjectClass<NAME>(false); }            \
    };

SCENE_TEST_ASSET(SharedAsset, kSharedAssetClassID)
// Stand-ins under the player's IDs for the asset classes a scene
// load hands to integration without waking them at activation.
SCENE_TEST_ASSET(SceneMaterial, CLASS_Material)
SCENE_TEST_ASSET(SceneTexture, CLASS_Texture)
SCENE_TEST_ASSET(SceneMesh, CLASS_Mesh)
SCENE_TEST_ASSET(SceneAnimationClip, CLASS_AnimationClip)
SCENE_TEST_ASSET(SceneSprite, CLASS_Sprite)

// A global manager stored in a scene file by mistake: counts constructions
// so that a test can tell it was never even created.
class SceneGlobalManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(SceneGlobalManager, GlobalGameManager, kSceneGlobalManagerClassID)
public:
    // Counts at construction rather than at wake-up, so even an object that was created and
    // dropped before integration would show. Authoring one in a test counts too, which is why the
    // count is cleared after the authored objects are gone.
    SceneGlobalManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
    {
        std::lock_guard<std::mutex> lock(s_Events.mutex);
        ++s_Events.globalManagersMade;
    }
    static void RegisterClass() { RegisterObjectClass<SceneGlobalManager>(false); }
};

// The clocks stand still at zero; the one call of interest is DidFinishLoadingLevel, which the
// tests expect once for a first or single load and not at all for an additive one.
class CountingTime : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return 0.0; }
    double GetFrameTime() const override { return 0.0; }
    double GetCurTime() const override { return 0.0; }
    int32_t GetFrameCount() const override { return 0; }
    void DidFinishLoadingLevel() override { s_Events.Add("time: level loaded"); }
};

// Overrides a single call and leaves the rest to the null module. The recorded line marks the
// second step of a single activation.
class CountingAudio : public audiomoduletest::NullAudioModule
{
public:
    void SceneLoadMediaPlayers() override { s_Events.Add("audio: scene load"); }
};

// A free function because the shell services take a plain function pointer. The tests expect its
// line first in a single activation and absent from an additive one.
void RecordKeyboardHide()
{
    s_Events.Add("keyboard hidden");
}

// The awake queue as the scene-load event list sees it.
std::vector<int32_t> s_AwakeQueueClasses;
// Copies the class IDs bucket by bucket before anything in the queue is woken. Each load
// overwrites the list, so it describes the latest load only. Tests sort it before comparing, since
// they check what was queued and not the bucket order. The mode is the load mode: 0 for a single
// load, 1 for an additive one.
void RecordAwakeQueue(SceneHandle, AwakeQueue& queue, int mode)
{
    s_AwakeQueueClasses.clear();
    for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
    {
        for (const AwakeQueueItem& item : queue.GetBucket(bucket))
            s_AwakeQueueClasses.push_back(item.classID);
    }
    s_Events.Add("before awake mode " + std::to_string(mode));
}
void RecordAfterAwake(SceneHandle, AwakeQueue&, int mode)
{
    s_Events.Add("after awake mode " + std::to_string(mode));
}
void RecordLevelLoaded()
{
    s_Events.Add("level loaded list");
}

// A class registry of the game-object classes, the real Transform and the
// test classes; the message handler with the probe's OnLevelWasLoaded; a
// persistent manager of the test's own reading files from a fresh folder
// that is the current directory (the player's data folder); the time
// manager, audio module and shell doubles; the engine's scene manager emptied
// before and after.
class SceneLoadTest : public ::testing::Test
{
protected:
    // The order matters. Classes are registered before anything is created from them, the
    // persistent manager exists before files are read, and the event record is cleared last so
    // that it starts empty whatever the steps above caused.
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_ClassTables.Install();
        m_GameObjectClasses.Register();
        SceneProbe::RegisterClass();
        SharedAsset::RegisterClass();
        SceneMaterial::RegisterClass();
        SceneTexture::RegisterClass();
        SceneMesh::RegisterClass();
        SceneAnimationClip::RegisterClass();
        SceneSprite::RegisterClass();
        SceneGlobalManager::RegisterClass();
        PreloadData::RegisterClass();
        // Has to follow the last RegisterClass call so that the ranges take in all the classes
        // registered above. A new test class belongs in the list before this line.
        ClassRegistry::BuildDerivedRanges();

        m_GameObjectClasses.Initialize();
        GetMessageHandler().AddMessageHandler(kSceneProbeClassID, kOnLevelWasLoaded, &SceneProbe::OnLevelWasLoaded,
                                              kOnLevelWasLoaded.parameterType);
        // Comes after the probe's handler was added, so that OnLevelWasLoaded is part of what gets
        // resolved.
        GetMessageHandler().ResolveAll();

        m_ManagerContext.Install();
        m_PersistentManager.Create();

        m_Folder = sceneloadtest::MakeFreshFolder("quarn-scenes");
        ASSERT_FALSE(m_Folder.empty());
        // The loads pass bare file names such as SceneFileName(0), which are found relative to the
        // current directory. Write puts its files in the same folder.
        SetCurrentDirectoryPath(m_Folder.c_str());

        // Both setters hand back what was installed before, and TearDown puts it back. The doubles
        // are members of the fixture, so they must be uninstalled before it is destroyed.
        m_PreviousTime = SetTimeManagerInterface(&m_Time);
        m_PreviousAudio = SetIAudio(&m_Audio);
        ShellKeyboardServices keyboard;
        keyboard.hide = &RecordKeyboardHide;
        SetShellKeyboardServices(keyboard);
        EngineEventCallbackTable& events = GetEngineEventCallbackTable();
        events.sceneLoadedBeforeAwake.Register(&RecordAwakeQueue);
        events.sceneLoadedAfterAwake.Register(&RecordAfterAwake);
        events.levelLoaded.Register(&RecordLevelLoaded);

        ASSERT_NE(GetSceneManager(), nullptr);
        Scenes().ForgetAllScenes();
        Scenes().ClearDontDestroyOnLoad();
        s_Events.Clear();
        s_Frame = 0;
        s_Sampled = nullptr;
    }

    // Undoes SetUp roughly backwards. The preload manager goes first so that no load is still
    // running while scenes and objects are removed, and the objects are destroyed while the
    // managers and class tables they were made with are still in place.
    void TearDown() override
    {
        s_Sampled = nullptr;
        DestroyPreloadManager();
        Scenes().ForgetAllScenes();
        // Removes from the end, so the indices of the scenes still to go do not shift: with two
        // scenes it takes index 1, then index 0. With none the loop does not run, and counting
        // down to i > 0 keeps the unsigned index from wrapping.
        for (size_t i = Scenes().GetSceneCount(); i > 0; --i)
            Scenes().RemoveScene(Scenes().GetSceneAt(i - 1));
        Scenes().ClearDontDestroyOnLoad();

        EngineEventCallbackTable& events = GetEngineEventCallbackTable();
        events.sceneLoadedBeforeAwake.Unregister(&RecordAwakeQueue);
        events.sceneLoadedAfterAwake.Unregister(&RecordAfterAwake);
        events.levelLoaded.Unregister(&RecordLevelLoaded);
        ClearShellKeyboardServices();
        SetIAudio(m_PreviousAudio);
        SetTimeManagerInterface(m_PreviousTime);

        DestroyAuthored();
        sceneloadtest::DestroyAllLoadedObjects();

        // Leaves the test folder as current directory before RemoveFolder deletes it further down.
        ResetCurrentDirectory();
        m_PersistentManager.Destroy();
        m_ManagerContext.Restore();
        m_GameObjectClasses.Cleanup();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
        s_Events.Clear();
        s_AwakeQueueClasses.clear();
    }

    static RuntimeSceneManager& Scenes() { return *GetSceneManager(); }

    // Creates an object and remembers its instance ID rather than its pointer, because a single
    // load can destroy the object before DestroyAuthored runs, as happens to a listener that is
    // not kept. An empty name leaves the default one, but the SetName call is compiled for every
    // T, so T needs that method in any case.
    template<class T>
    T* Author(const std::string& name = std::string())
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        EXPECT_NE(object, nullptr);
        m_Authored.push_back(object->GetInstanceID());
        if (!name.empty())
            object->SetName(name.c_str());
        return object;
    }

    // An active game object with a transform (under parent when given) and
    // a probe that references the asset, added to the scene.
    Transform* AuthorNode(SceneBuilder& scene, int32_t value, Transform* parent = nullptr, Object* asset = nullptr)
    {
        // Makes three objects per node, and the tests build on that count and order: the transform
        // is component 0 and the probe component 1, and the progress test takes each probe as the
        // third object of its node.
        GameObject* go = Author<GameObject>();
        Transform* transform = Author<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        SceneProbe* probe = Author<SceneProbe>();
        probe->m_Value = value;
        // A null asset becomes a reference with instance ID 0, which the probe treats as having no
        // asset.
        probe->m_Asset = PPtr<Object>(asset);
        go->AddComponentInternal(probe);
        go->SetActive(true);
        // Only the game object is handed to the builder, so its transform, parent and probe have
        // to be attached by this point.
        scene.AddSceneGameObject(*go);
        return transform;
    }

    // Writes the scene, then destroys what was authored so that only what
    // is read back is alive.
    void Write(SceneBuilder& scene)
    {
        // Without type trees both files are read with the layout of the compiled classes. The
        // authored objects are still alive when this helper returns; the tests call
        // DestroyAuthored themselves before they load. A failed assertion leaves this helper only,
        // and the test body goes on after it.
        scene.GetSceneFile().SetWriteTypeTrees(false);
        scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
        ASSERT_TRUE(scene.Write(m_Folder));
    }
    // Needed between writing and loading, as LiveProbeValues and LiveIDsOf would otherwise count
    // the originals next to the loaded copies. It destroys everything made through Author,
    // listeners included, so a listener that should live through a load has to be made after this
    // call.
    void DestroyAuthored() { sceneloadtest::DestroyAuthoredObjects(m_Authored); }

    // Queues the scene of that build index through the scene manager.
    AsyncOperation* LoadAsync(int32_t buildIndex, int32_t mode, LoadedScene** outScene = nullptr,
                              bool withSharedAssets = true)
    {
        // The scene object exists as soon as the load is queued, in state kSceneLoading and
        // already in the scene list, so a caller can watch it before any data is read. Passing
        // false for withSharedAssets gives an empty shared-assets name, and then no preload file
        // is read. The caller holds a reference to the operation and must release it.
        LoadedScene* scene = nullptr;
        AsyncOperation* operation = Scenes().LoadSceneAsync(
            SceneBuilder::SceneFileName(buildIndex), SceneBuilder::SceneFileName(buildIndex),
            withSharedAssets ? SceneBuilder::SharedAssetsFileName(buildIndex) : std::string(), GUID(), buildIndex, mode,
            false, &scene);
        if (outScene != nullptr)
            *outScene = scene;
        return operation;
    }

    // The player's frames: one preload-manager update each, until the
    // operation is done and nothing else is pending. Returns the number of
    // frames (0 when it never finished).
    int RunFrames(AsyncOperation& operation, int maxFrames = 20000)
    {
        for (int frame = 1; frame <= maxFrames; ++frame)
        {
            // Set before the update, so that assets woken inside it are filed under this frame.
            s_Frame = frame;
            GetPreloadManager().Update();
            // Checks for pending work besides the operation itself, so that whatever the load
            // queued behind it is finished before the test looks at the result.
            if (operation.IsDone() && !GetPreloadManager().HasPendingOperations())
                return frame;
            // Gives the loading thread time between updates. It also bounds a stuck load: 20000
            // frames of at least a millisecond each end after some twenty seconds with 0 instead
            // of hanging.
            Thread::Sleep(0.001);
        }
        return 0;
    }

    // Loads a scene and waits for it; returns the scene.
    LoadedScene* Load(int32_t buildIndex, int32_t mode)
    {
        LoadedScene* scene = nullptr;
        AsyncOperation* operation = LoadAsync(buildIndex, mode, &scene);
        EXPECT_NE(operation, nullptr);
        if (operation == nullptr)
            return nullptr;
        // A load that never finishes is noted as a failure, yet the operation is still released
        // and the scene returned. Null comes back only when nothing could be queued or no scene
        // was given out, so callers assert on the result before using it.
        EXPECT_GT(RunFrames(*operation), 0);
        operation->Release();
        return scene;
    }

    // Compares pointers and never follows the one passed in, so it may be asked about a scene that
    // a single load has already destroyed.
    static bool InSceneList(LoadedScene* scene)
    {
        for (size_t i = 0; i < Scenes().GetSceneCount(); ++i)
        {
            if (Scenes().GetSceneAt(i) == scene)
                return true;
        }
        return false;
    }

    // The live probes' values, ascending.
    static std::vector<int32_t> LiveProbeValues()
    {
        // Covers all live probes, kept listeners as well as loaded ones, whichever scene they
        // belong to. Sorting makes the result independent of the order in which objects are found;
        // a listener with value -7 therefore comes first.
        dynamic_array<Object*> probes(kMemTempAlloc);
        FindObjectsOfClass(kSceneProbeClassID, probes, true);
        std::vector<int32_t> values;
        for (Object* probe : probes)
            values.push_back(static_cast<SceneProbe*>(probe)->m_Value);
        std::sort(values.begin(), values.end());
        return values;
    }

    // Hands out IDs rather than pointers so that a test can keep the list across a load and then
    // ask for each ID whether its object is gone.
    static std::vector<InstanceID> LiveIDsOf(int32_t classID)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        FindInstanceIDsOfClass(classID, ids, true);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }

    // A game object made at run time, with a probe that hears
    // "OnLevelWasLoaded", kept across single loads.
    GameObject* MakeListener(int32_t value, bool dontDestroyOnLoad = true)
    {
        // Goes through Author and is therefore destroyed by DestroyAuthored; call this after it.
        // With dontDestroyOnLoad false the result is an ordinary run-time object that the next
        // single load destroys.
        GameObject* go = Author<GameObject>("listener");
        Transform* transform = Author<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        SceneProbe* probe = Author<SceneProbe>();
        probe->m_Value = value;
        go->AddComponentInternal(probe);
        go->SetActive(true);
        if (dontDestroyOnLoad)
        {
            EXPECT_TRUE(Scenes().DontDestroyOnLoad(*go));
        }
        return go;
    }

    // A new persistent manager (and file system) that knows no file yet.
    void RestartPersistentManager()
    {
        // The preload manager goes first because its operations read through the persistent
        // manager. Callers remove scenes and loaded objects beforehand, and mount archives
        // afterwards, since a mount made earlier would not carry over to the new file system.
        DestroyPreloadManager();
        m_PersistentManager.Destroy();
        m_PersistentManager.Create();
    }

    std::string m_Folder;
    CountingTime m_Time;
    CountingAudio m_Audio;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::GameObjectClasses m_GameObjectClasses;
    sceneloadtest::FreshManagerContext m_ManagerContext;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    TimeManagerInterface* m_PreviousTime = nullptr;
    IAudio* m_PreviousAudio = nullptr;
    // Instance IDs of everything made through Author. The AssetBundle in the bundle test is
    // created without it and deleted by hand.
    std::vector<InstanceID> m_Authored;
};

// The two empty subclasses share one fixture and differ only in suite name, so that whole-scene
// tests and tests of the operation's details can be selected separately.
class Serialize_SceneLoading : public SceneLoadTest
{
};
class Serialize_LoadSceneOperation : public SceneLoadTest
{
};
}  // namespace

// The scene of the acceptance test: roots of ten nodes each, probes that
// reference preloaded and unlisted shared assets, and textures whose wake-up
// takes long enough that integration must spread over several frames.
TEST_F(Serialize_SceneLoading, ScenesLoadOnTheLoadingThreadIntegrateOverFramesAndReplaceOrAddToEachOther)
{
    LogCapture capture;
    // Ten roots with 99 children each make 1000 nodes. The 200 textures at 200 microseconds each
    // add 40 milliseconds of wake-up work.
    const int kRoots = 10, kChildren = 99, kSlowTextures = 200;
    {
        SceneBuilder scene(0);
        SharedAsset* preloadedA = Author<SharedAsset>("preloadedA");
        SharedAsset* preloadedB = Author<SharedAsset>("preloadedB");
        SharedAsset* unlisted = Author<SharedAsset>("unlisted");
        scene.AddSharedAsset(*preloadedA);
        scene.AddSharedAsset(*preloadedB);
        // Stored in the shared-assets file but left out of its preload list. The probes that use
        // it still have to find it ready, so the load must bring it in through their references.
        scene.AddSharedAsset(*unlisted, false);
        int value = 0;
        for (int r = 0; r < kRoots; ++r)
        {
            Transform* root = AuthorNode(scene, value++, nullptr, preloadedA);
            // Even children use the listed asset and odd ones the unlisted one, 50 and 49 per
            // root. The values run on across roots, so root r has the value 100 * r and the scene
            // covers 0 to 999.
            for (int c = 0; c < kChildren; ++c)
                AuthorNode(scene, value++, root, c % 2 == 0 ? static_cast<Object*>(preloadedB) : unlisted);
        }
        for (int t = 0; t < kSlowTextures; ++t)
        {
            SceneTexture* texture = Author<SceneTexture>("slow" + std::to_string(t));
            texture->m_WorkMicroseconds = 200;
            // Placed in the scene file itself, not among the shared assets, so the slow wake-ups
            // belong to the scene's own objects.
            scene.AddSceneObject(*texture);
        }
        Write(scene);
    }
    {
        SceneBuilder scene(1);
        SharedAsset* asset = Author<SharedAsset>("second");
        scene.AddSharedAsset(*asset);
        for (int v = 1000; v < 1005; ++v)
            AuthorNode(scene, v, nullptr, asset);
        Write(scene);
    }
    {
        SceneBuilder scene(2);
        for (int v = 2000; v < 2003; ++v)
            AuthorNode(scene, v);
        Write(scene);
    }
    DestroyAuthored();
    // Made after DestroyAuthored, which would have taken it along. The value -7 lies outside the
    // ranges of the three scenes.
    GameObject* listener = MakeListener(-7);
    const InstanceID listenerID = listener->GetInstanceID();
    s_Events.Clear();

    // The first scene, as the player starts.
    LoadedScene* first = nullptr;
    AsyncOperation* operation = LoadAsync(0, kLoadSceneFirst, &first);
    ASSERT_NE(operation, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLoadState(), kSceneLoading);
    const int frames = RunFrames(*operation);
    ASSERT_GT(frames, 0) << "the first scene never finished loading";
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();

    const int kNodes = kRoots * (kChildren + 1);
    // Equality shows that no probe was read twice or skipped; the listener was never read from a
    // file and does not count.
    EXPECT_EQ(s_Events.readsElsewhere, kNodes);
    EXPECT_EQ(s_Events.readsOnMainThread, 0);
    // 40 ms of integration work cannot fit the 4 ms budget of one frame.
    EXPECT_GT(s_Events.integrationFrames.size(), 1u);
    EXPECT_GT(frames, 1);
    // One line per loaded node, each finding its asset integrated, whether listed or not. The
    // assets' own lines do not match, because in them the mode comes at the end.
    EXPECT_EQ(s_Events.With("awake(3) asset ready").size(), static_cast<size_t>(kNodes));
    EXPECT_TRUE(s_Events.With("asset missing").empty());
    EXPECT_EQ(s_Events.With("asset slow").size(), static_cast<size_t>(kSlowTextures));
    EXPECT_EQ(first->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(Scenes().GetActiveScene(), first);
    EXPECT_EQ(first->GetRootCount(), static_cast<size_t>(kRoots));
    // The first scene tells nobody that a level was loaded.
    EXPECT_TRUE(s_Events.With("OnLevelWasLoaded").empty());
    EXPECT_EQ(s_Events.With("time: level loaded").size(), 1u);
    const std::vector<InstanceID> firstGameObjects = LiveIDsOf(CLASS_GameObject);
    // The one extra object is the listener. It has the same two components in the same order, so
    // the loop below applies to it as well.
    ASSERT_EQ(firstGameObjects.size(), static_cast<size_t>(kNodes + 1));
    // Every game object came up with the components it stored, linked both
    // ways, and nothing needed repair.
    EXPECT_EQ(sceneloadtest::LoggedErrors(capture), std::vector<std::string>{});
    for (InstanceID id : firstGameObjects)
    {
        GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
        ASSERT_EQ(go->GetComponentCount(), 2u) << id;
        EXPECT_EQ(go->GetComponentClassIDAtIndex(0), CLASS_Transform) << id;
        EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kSceneProbeClassID) << id;
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(go->GetComponentAtIndex(i).GetGameObjectPtr(), go) << id;
        EXPECT_TRUE(go->IsActive()) << id;
    }

    // A single load replaces it; the don't-destroy-on-load listener stays.
    s_Events.Clear();
    LoadedScene* second = Load(1, kLoadSceneSingle);
    ASSERT_NE(second, nullptr);
    for (InstanceID id : firstGameObjects)
    {
        if (id != listenerID)
        {
            EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
        }
    }
    EXPECT_EQ(Object::IDToPointer(listenerID), listener);
    EXPECT_EQ(LiveProbeValues(), (std::vector<int32_t>{-7, 1000, 1001, 1002, 1003, 1004}));
    EXPECT_FALSE(InSceneList(first));
    EXPECT_EQ(Scenes().GetActiveScene(), second);
    EXPECT_EQ(second->GetLoadState(), kSceneLoaded);
    // Every active game object hears it: the kept listener and the new
    // scene's own.
    std::vector<std::string> levelLoaded = s_Events.With("OnLevelWasLoaded");
    // Sorted because the order in which objects hear the message is not what is checked here. As
    // text, "-7" sorts before "1000".
    std::sort(levelLoaded.begin(), levelLoaded.end());
    EXPECT_EQ(levelLoaded, (std::vector<std::string>{"OnLevelWasLoaded -7 index 1", "OnLevelWasLoaded 1000 index 1",
                                                     "OnLevelWasLoaded 1001 index 1", "OnLevelWasLoaded 1002 index 1",
                                                     "OnLevelWasLoaded 1003 index 1", "OnLevelWasLoaded 1004 index 1"}));
    // The single activation's steps in their order.
    const std::vector<std::string> order = {"keyboard hidden", "audio: scene load", "before awake mode 0",
                                            "after awake mode 0", "level loaded list", "OnLevelWasLoaded -7",
                                            "time: level loaded"};
    std::vector<std::string> seen;
    for (const std::string& line : s_Events.With(""))
    {
        for (const std::string& step : order)
        {
            if (line.rfind(step, 0) == 0)
                seen.push_back(step);
        }
    }
    EXPECT_EQ(seen, order);

    // An additive load keeps what is there.
    s_Events.Clear();
    // The active scene stays the second one, and the steps that belong to replacing a level, such
    // as hiding the keyboard and sending OnLevelWasLoaded, must leave no trace. Only the awake
    // callbacks run, with mode 1.
    LoadedScene* third = Load(2, kLoadSceneAdditive);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(LiveProbeValues(), (std::vector<int32_t>{-7, 1000, 1001, 1002, 1003, 1004, 2000, 2001, 2002}));
    EXPECT_TRUE(InSceneList(second));
    EXPECT_EQ(Scenes().GetActiveScene(), second);
    EXPECT_EQ(third->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(third->GetRootCount(), 3u);
    EXPECT_TRUE(s_Events.With("OnLevelWasLoaded").empty());
    EXPECT_TRUE(s_Events.With("time: level loaded").empty());
    EXPECT_TRUE(s_Events.With("audio").empty());
    EXPECT_TRUE(s_Events.With("keyboard").empty());
    EXPECT_EQ(s_Events.With("before awake mode 1").size(), 1u);
    EXPECT_EQ(sceneloadtest::LoggedErrors(capture), std::vector<std::string>{});
}

TEST_F(Serialize_LoadSceneOperation, WithoutPreloadFileOnlyTheSceneLoadsAndGlobalManagersAreNeitherLoadedNorCounted)
{
    LogCapture capture;
    {
        SceneBuilder scene(0);
        SharedAsset* asset = Author<SharedAsset>("shared");
        scene.AddSharedAsset(*asset);
        SceneGlobalManager* manager = Author<SceneGlobalManager>();
        // Stored first, so that counting it would shift every later read.
        scene.AddSceneObject(*manager);
        for (int v = 0; v < 4; ++v)
            AuthorNode(scene, v);
        Write(scene);
    }
    DestroyAuthored();
    s_Events.Clear();

    LoadedScene* scene = nullptr;
    // The last argument leaves out the shared-assets file. No probe refers to the asset stored
    // there, so nothing else could bring it in, and no SharedAsset may be alive afterwards.
    AsyncOperation* operation = LoadAsync(0, kLoadSceneAdditive, &scene, false);
    ASSERT_NE(operation, nullptr);
    // Set before the first update and cleared before the release, so the probes sample a live
    // operation and do not keep a pointer to one that is gone.
    s_Sampled = operation;
    ASSERT_GT(RunFrames(*operation), 0);
    s_Sampled = nullptr;
    operation->Release();

    // Four nodes of three objects: the k-th probe is the (3k + 3)-th of 12.
    std::vector<float> expected;
    // Reading fills progress up to 0.9, so the four probes see 0.225, 0.45, 0.675 and 0.9. Had the
    // manager been counted, the first probe would be the fourth of 13 objects and see about 0.277.
    for (int k = 0; k < 4; ++k)
        expected.push_back(0.9f * static_cast<float>(3 * k + 3) / 12.0f);
    ASSERT_EQ(s_Events.progressAtRead.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(s_Events.progressAtRead[k], expected[k], 1e-5f) << k;
    EXPECT_EQ(s_Events.globalManagersMade, 0);
    EXPECT_TRUE(LiveIDsOf(kSharedAssetClassID).empty());
    EXPECT_TRUE(LiveIDsOf(kSceneGlobalManagerClassID).empty());
    EXPECT_EQ(LiveProbeValues(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
}

TEST_F(Serialize_LoadSceneOperation, RenderingAssetsAndClipsInASceneLoadButNeverEnterTheAwakeQueue)
{
    LogCapture capture;
    {
        SceneBuilder scene(0);
        AuthorNode(scene, 1);
        scene.AddSceneObject(*Author<SceneMaterial>("material"));
        scene.AddSceneObject(*Author<SceneSprite>("sprite"));
        scene.AddSceneObject(*Author<SceneAnimationClip>("clip"));
        scene.AddSceneObject(*Author<SceneTexture>("texture"));
        scene.AddSceneObject(*Author<SceneMesh>("mesh"));
        Write(scene);
    }
    DestroyAuthored();
    s_Events.Clear();

    ASSERT_NE(Load(0, kLoadSceneAdditive), nullptr);

    // Exactly the three objects of the one node. The five assets were handed to integration and
    // must not be queued to wake a second time.
    std::vector<int32_t> queued = s_AwakeQueueClasses;
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<int32_t>{CLASS_GameObject, CLASS_Transform, kSceneProbeClassID}));
    // Each was integrated (registered and woken as loaded) before activation.
    for (const char* name : {"material", "sprite", "clip", "texture", "mesh"})
        EXPECT_EQ(s_Events.With(std::string("asset ") + name + " awake(3)").size(), 1u) << name;
    for (int32_t classID : {CLASS_Material, CLASS_Sprite, CLASS_AnimationClip, CLASS_Texture, CLASS_Mesh})
        EXPECT_EQ(LiveIDsOf(classID).size(), 1u) << classID;
    const std::vector<std::string> lines = s_Events.With("");
    const auto firstActivation = std::find(lines.begin(), lines.end(), "before awake mode 1");
    ASSERT_NE(firstActivation, lines.end());
    // Both searches are for whole lines. If the mesh had never woken, its search would give the
    // end of the list, which is not before the activation, and the check would fail.
    EXPECT_LT(std::find(lines.begin(), lines.end(), "asset mesh awake(3)"), firstActivation);
}

TEST_F(Serialize_LoadSceneOperation, TheAwakeQueueTakesEveryNodeAroundSkippedManagersAndIntegratedAssets)
{
    LogCapture capture;
    {
        SceneBuilder scene(0);
        // The entries that stay out of the queue are placed where an index could slip: at the very
        // start, between two nodes, three in a row, and at the very end, with nodes 2 and 3 side
        // by side. A slip would lose a node or queue the wrong object, and the comparison of all
        // twelve class IDs would show it.
        scene.AddSceneObject(*Author<SceneGlobalManager>());
        AuthorNode(scene, 0);
        scene.AddSceneObject(*Author<SceneTexture>("texture"));
        AuthorNode(scene, 1);
        scene.AddSceneObject(*Author<SceneGlobalManager>());
        scene.AddSceneObject(*Author<SceneMaterial>("material"));
        scene.AddSceneObject(*Author<SceneMesh>("mesh"));
        AuthorNode(scene, 2);
        AuthorNode(scene, 3);
        scene.AddSceneObject(*Author<SceneTexture>("last"));
        Write(scene);
    }
    DestroyAuthored();
    s_Events.Clear();

    ASSERT_NE(Load(0, kLoadSceneAdditive), nullptr);

    std::vector<int32_t> queued = s_AwakeQueueClasses;
    std::sort(queued.begin(), queued.end());
    std::vector<int32_t> expected;
    for (int node = 0; node < 4; ++node)
        expected.insert(expected.end(), {CLASS_GameObject, CLASS_Transform, kSceneProbeClassID});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(queued, expected);
    EXPECT_EQ(LiveProbeValues(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(LiveIDsOf(kSceneGlobalManagerClassID).empty());
    for (const char* name : {"texture", "material", "mesh", "last"})
        EXPECT_EQ(s_Events.With(std::string("asset ") + name + " awake(3)").size(), 1u) << name;
    EXPECT_EQ(sceneloadtest::LoggedErrors(capture), std::vector<std::string>{});
}

TEST_F(Serialize_LoadSceneOperation, ActivationHeldBackStaysAtNinetyPercentThenCompletesOnTheNextUpdate)
{
    LogCapture capture;
    {
        SceneBuilder scene(0);
        AuthorNode(scene, 1);
        Write(scene);
    }
    DestroyAuthored();

    LoadedScene* scene = nullptr;
    AsyncOperation* operation = LoadAsync(0, kLoadSceneFirst, &scene);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->SetAllowSceneActivation(false);
    EXPECT_FALSE(operation->GetAllowSceneActivation());

    // Frames until the loading thread is done with it.
    PreloadManagerOperation& performed = *static_cast<PreloadManagerOperation*>(operation);
    for (int frame = 0; frame < 20000 && performed.GetStatus() != PreloadManagerOperation::kStatusPerformed; ++frame)
    {
        GetPreloadManager().Update();
        Thread::Sleep(0.001);
    }
    ASSERT_EQ(performed.GetStatus(), PreloadManagerOperation::kStatusPerformed);
    ASSERT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    // Twenty further updates with all reading done show that the flag alone holds the load, and
    // that progress neither moves past 0.9 nor falls back.
    for (int held = 0; held < 20; ++held)
    {
        GetPreloadManager().Update();
        EXPECT_FALSE(operation->IsDone());
        EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    }
    EXPECT_EQ(scene->GetLoadState(), kSceneLoading);
    // The probe has been read by now, yet it is not findable as a live object until the scene
    // activates.
    EXPECT_TRUE(LiveProbeValues().empty());

    operation->SetAllowSceneActivation(true);
    // A single update has to be enough, as only the activation is left to do.
    GetPreloadManager().Update();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(LiveProbeValues(), (std::vector<int32_t>{1}));
    operation->Release();
}

namespace
{
// Filled by the test before the load and read by the callback, which is a plain function and gets
// no context of its own.
InstanceID s_FlaggedDuringLoad[3];
void RecordHideFlagsDuringUnload()
{
    for (InstanceID id : s_FlaggedDuringLoad)
    {
        Object* object = Object::IDToPointer(id);
        // An object that is already destroyed is recorded as 99, which differs from both 0 and 4,
        // the flag values the test works with.
        s_Events.Add("during unload " + std::to_string(id) + " flags " +
                     std::to_string(object != nullptr ? object->GetHideFlags() : 99));
    }
}
}  // namespace

TEST_F(Serialize_LoadSceneOperation, KeptObjectsCarryTheDontUnloadFlagOnlyDuringASingleLoadUnlessTheyHadIt)
{
    LogCapture capture;
    {
        SceneBuilder scene(0);
        AuthorNode(scene, 1);
        Write(scene);
    }
    DestroyAuthored();
    // Three cases: kept with no flags, kept with the flag already set by its owner, and not kept
    // at all. The load sets flag 4 on the first while scenes are unloaded and must take it off
    // again; on the second it must leave it alone.
    GameObject* plain = MakeListener(10);
    GameObject* flagged = MakeListener(20);
    flagged->SetHideFlags(4);
    GameObject* doomed = MakeListener(30, false);
    const InstanceID doomedID = doomed->GetInstanceID();
    s_FlaggedDuringLoad[0] = plain->GetInstanceID();
    s_FlaggedDuringLoad[1] = flagged->GetInstanceID();
    // A component of the kept object, to show that the flag reaches the components and not just
    // the game object.
    s_FlaggedDuringLoad[2] = plain->GetComponentExactClass(kSceneProbeClassID)->GetInstanceID();
    GetEngineEventCallbackTable().previousScenesUnloaded.Register(&RecordHideFlagsDuringUnload);

    ASSERT_NE(Load(0, kLoadSceneSingle), nullptr);
    GetEngineEventCallbackTable().previousScenesUnloaded.Unregister(&RecordHideFlagsDuringUnload);

    const std::string id0 = std::to_string(s_FlaggedDuringLoad[0]);
    const std::string id1 = std::to_string(s_FlaggedDuringLoad[1]);
    EXPECT_EQ(s_Events.With("during unload"),
              (std::vector<std::string>{"during unload " + id0 + " flags 4", "during unload " + id1 + " flags 4",
                                        "during unload " + std::to_string(s_FlaggedDuringLoad[2]) + " flags 4"}));
    EXPECT_EQ(plain->GetHideFlags(), 0u);
    EXPECT_EQ(flagged->GetHideFlags(), 4u);
    EXPECT_EQ(Object::IDToPointer(doomedID), nullptr);
    EXPECT_EQ(LiveProbeValues(), (std::vector<int32_t>{1, 10, 20}));
}

TEST_F(Serialize_LoadSceneOperation, AnOperationDestroyedBeforeActivationTakesItsSceneAlong)
{
    {
        SceneBuilder scene(0);
        AuthorNode(scene, 1);
        Write(scene);
    }
    DestroyAuthored();

    LoadedScene* scene = nullptr;
    AsyncOperation* operation = LoadAsync(0, kLoadSceneAdditive, &scene);
    ASSERT_NE(operation, nullptr);
    // The scene joins the list when the load is queued, before any update has run, so there is
    // something to take back when the operation dies.
    ASSERT_TRUE(InSceneList(scene));
    operation->Release();
    // Never performed: stopping the manager discards it, and with it the
    // last reference.
    StopPreloadManager();
    EXPECT_FALSE(InSceneList(scene));
    EXPECT_TRUE(LiveProbeValues().empty());
}

TEST_F(Serialize_LoadSceneOperation, AnUnreadableSceneFileIsReportedAndTheSceneStillActivates)
{
    {
        // Written by hand under the name the builder gives to build index 5, so that LoadAsync
        // finds it in the current directory.
        std::FILE* file = std::fopen((m_Folder + "/level5").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Too short for even a header.
        std::fwrite("QRN", 1, 3, file);
        std::fclose(file);
    }
    LogCapture capture;
    LoadedScene* scene = Load(5, kLoadSceneAdditive);
    ASSERT_NE(scene, nullptr);
    // The message must appear exactly once. The load still runs to its end, and the result is an
    // activated scene with no roots.
    EXPECT_EQ(capture.Count("Unknown error occurred while loading 'level5'."), 1);
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(scene->GetRootCount(), 0u);
}

// The same scene read from loose files and from the player data archive the
// data builder packed from them: the archive is mounted over a data folder
// that holds nothing else, and the load sees the same objects and events.
TEST_F(Serialize_SceneLoading, SceneLoadsFromThePlayerDataArchiveAsFromLooseFiles)
{
    LogCapture capture;
    {
        SceneBuilder scene(0);
        SharedAsset* asset = Author<SharedAsset>("shared");
        scene.AddSharedAsset(*asset);
        int value = 0;
        for (int r = 0; r < 3; ++r)
        {
            Transform* root = AuthorNode(scene, value++, nullptr, asset);
            // Three roots with forty children make 123 probes. Every third child, starting with
            // the first, refers to the asset, which mixes probes with and without a reference.
            for (int c = 0; c < 40; ++c)
                AuthorNode(scene, value++, root, c % 3 == 0 ? asset : nullptr);
        }
        Write(scene);
    }
    DestroyAuthored();

    // What is compared between the two loads. It holds copies and no pointers, because the scene
    // and its objects are destroyed before the second load.
    struct Snapshot
    {
        std::vector<int32_t> probes;
        std::vector<std::string> lines;
        size_t roots = 0;
    };
    auto loadAndTake = [&](Snapshot& snapshot) {
        s_Events.Clear();
        LoadedScene* scene = Load(0, kLoadSceneSingle);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
        snapshot.roots = scene->GetRootCount();
        snapshot.probes = LiveProbeValues();
        // The two searches do not overlap: a probe's line may say "asset ready" but never "asset
        // shared". The combined lines are sorted, so the comparison covers which events happened
        // and not their order.
        snapshot.lines = s_Events.With("probe");
        std::vector<std::string> assets = s_Events.With("asset shared");
        snapshot.lines.insert(snapshot.lines.end(), assets.begin(), assets.end());
        std::sort(snapshot.lines.begin(), snapshot.lines.end());
    };

    Snapshot loose;
    loadAndTake(loose);
    ASSERT_EQ(loose.probes.size(), 123u);
    EXPECT_EQ(loose.roots, 3u);

    // Only the archive in the new data folder.
    const std::string data = sceneloadtest::MakeFreshFolder("quarn-archive-data");
    ASSERT_FALSE(data.empty());
    const std::string archive = data + "/" + kPlayerDataArchiveName;
    ASSERT_TRUE(PackDataFolder(m_Folder, archive));
    // Everything the first load left behind has to go, scenes first, then objects, then the
    // managers that know the loose files. Otherwise the second load could find what is already in
    // memory instead of reading the archive.
    Scenes().ForgetAllScenes();
    for (size_t i = Scenes().GetSceneCount(); i > 0; --i)
        Scenes().RemoveScene(Scenes().GetSceneAt(i - 1));
    sceneloadtest::DestroyAllLoadedObjects();
    RestartPersistentManager();
    // Follows the restart, because the mount belongs to the file system that was just created.
    GetFileSystem().MountPlayerDataArchive(data.c_str(), archive.c_str());
    ASSERT_NE(GetFileSystem().GetPlayerDataArchiveHandler(), nullptr);
    SetCurrentDirectoryPath(data.c_str());
    // The folder on disk holds nothing but the archive, so finding the scene file by its path
    // shows that lookups in this folder are answered from the mount.
    EXPECT_TRUE(IsExistingFile((data + "/" + SceneBuilder::SceneFileName(0)).c_str()));

    Snapshot packed;
    loadAndTake(packed);
    EXPECT_EQ(packed.roots, loose.roots);
    EXPECT_EQ(packed.probes, loose.probes);
    EXPECT_EQ(packed.lines, loose.lines);
    // Any logged message fails the test here, not just errors.
    for (const std::string& message : capture.Messages())
        ADD_FAILURE() << "logged: " << message;
    // TearDown removes m_Folder only, so the second folder is removed here.
    sceneloadtest::RemoveFolder(data);
}

// A scene bundle: its first file ("BuildPlayer-Level1.sharedAssets") holds
// the PreloadData and the AssetBundle object, its second the scene. Once the
// bundle is loaded, the scene loads by name from "archive:/" like any other.
TEST_F(Serialize_SceneLoading, SceneLoadsByNameFromALoadedSceneBundle)
{
    LogCapture capture;
    {
        SceneBuilder scene(0);
        // Built and registered by hand rather than through Author, and deleted once it is written.
        // The bundle used later is a separate object, read back from the archive.
        AssetBundle* bundle = QUARN_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(bundle);
        bundle->m_AssetBundleName.Assign("scenes", kMemString);
        bundle->m_IsStreamedSceneAssetBundle = true;
        // The scene's file name without folder and extension, "Level1", is the name it is later
        // looked up by.
        bundle->m_Container.emplace("Assets/Scenes/Level1.unity", AssetInfo());
        EXPECT_EQ(scene.AddSharedAsset(*bundle, false), 2);
        for (int value = 0; value < 5; ++value)
            AuthorNode(scene, value);
        Write(scene);
        DeleteObject(bundle);
    }
    DestroyAuthored();

    // Packed as a bundle; the loose files go.
    const std::string sharedPath = m_Folder + "/" + SceneBuilder::SharedAssetsFileName(0);
    const std::string scenePath = m_Folder + "/" + SceneBuilder::SceneFileName(0);
    std::string shared, level;
    ASSERT_TRUE(ReadStringFromFile(shared, sharedPath.c_str()));
    ASSERT_TRUE(ReadStringFromFile(level, scenePath.c_str()));
    const std::string archive = m_Folder + "/scenes.bundle";
    // The two files take the names they have inside a bundle; the scene loads from these entries
    // and no longer from level0. The loose files are deleted next, so nothing but the archive can
    // supply the data.
    ASSERT_TRUE(archivebuild::WriteArchive(archive, {"lz4", true, false, kCompressionLz4, 4096},
                                           {{"BuildPlayer-Level1.sharedAssets", shared}, {"BuildPlayer-Level1", level}}));
    ASSERT_TRUE(DeleteFileOrDirectoryAtPath(sharedPath.c_str()));
    ASSERT_TRUE(DeleteFileOrDirectoryAtPath(scenePath.c_str()));

    auto* operation = new AssetBundleLoadFromAsyncOperation(archive);
    // Files written without type trees, and no build settings to compare
    // their layouts with.
    operation->SetCompatibilityChecks(kAssetBundleCheckRuntime);
    // The load is driven by hand on the test's own thread, opening first and integrating second,
    // without going through the preload manager. Zero means success for both the open and the
    // error code.
    ASSERT_EQ(operation->OpenArchive(archive, 0), 0);
    operation->IntegrateMainThread();
    ASSERT_EQ(operation->GetError(), 0) << operation->GetErrorMessage();
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(operation->GetAssetBundleInstanceID()));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(GetAssetBundleManager().GetScenePath("Level1"), "archive:/BuildPlayer-Level1/BuildPlayer-Level1");

    std::string path, levelFile, sharedAssets;
    int32_t buildIndex = 0;
    // The build index -1 leaves the name as the only key. The call fills in the paths inside the
    // mounted archive and the build index, and the load below uses them as they come.
    ASSERT_TRUE(ResolveSceneLoadPaths("Level1", -1, path, levelFile, sharedAssets, buildIndex));
    EXPECT_EQ(sharedAssets, "archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets");
    LoadedScene* loaded = nullptr;
    AsyncOperation* load =
        Scenes().LoadSceneAsync(path, levelFile, sharedAssets, GUID(), buildIndex, kLoadSceneSingle, false, &loaded);
    ASSERT_NE(load, nullptr);
    EXPECT_GT(RunFrames(*load), 0);
    load->Release();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(loaded->GetRootCount(), 5u);
    EXPECT_EQ(LiveProbeValues(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    for (const std::string& message : capture.Messages())
        ADD_FAILURE() << "logged: " << message;

    operation->Release();
    operation->Release();
    // Unloading also withdraws the scene's name from the bundle manager, so the same lookup that
    // gave a path above now gives an empty string.
    bundle->Unload(false);
    EXPECT_EQ(GetAssetBundleManager().GetScenePath("Level1"), "");
}

namespace
{
// A bridge that runs start-up methods by recording their names among the
// load's events.
class StartupRecordingBridge : public ScriptingBridgeInterface
{
public:
    ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr) override { return kScriptingGCHandleNone; }
    void ManagedGCHandleFree(ScriptingGCHandle) override {}
    void ClearManagedWrapperNativeObject(ScriptingObjectPtr) override {}
    // Records and reports success without running anything. The assembly name is ignored, so a
    // line reads "start-up Game.Boot::GameBefore". Because the lines join those of the probes in
    // one record, their order shows what ran before and after the wake-ups.
    bool InvokeStartupMethod(const char*, const char* nameSpace, const char* className, const char* methodName) override
    {
        s_Events.Add(std::string("start-up ") + nameSpace + "." + className + "::" + methodName);
        return true;
    }
};
}  // namespace

TEST_F(Serialize_LoadSceneOperation, StartupMethodsRunAroundTheAwakeningOfFirstScenesAndModeFourLoads)
{
    LogCapture capture;
    for (int32_t index = 0; index < 3; ++index)
    {
        SceneBuilder scene(index);
        // Scene 0 gets the values 1 and 2, scene 1 gets 11 and 12, scene 2 gets 21 and 22, so a
        // line shows which load it came from.
        AuthorNode(scene, 10 * index + 1);
        AuthorNode(scene, 10 * index + 2);
        Write(scene);
        DestroyAuthored();
    }

    // Lives on the stack of this test, so the manager slot has to be cleared before the function
    // ends.
    RuntimeInitializeOnLoadManager manager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    manager.m_AssemblyNames = {"Game.dll", "QuarnEngine.dll"};
    manager.m_NamespaceNames = {"Game", "QuarnEngine"};
    RuntimeInitializeOnLoadManager::ClassInfo game;
    game.m_ClassName = "Boot";
    RuntimeInitializeOnLoadManager::ClassInfo engine;
    engine.m_AssemblyNameIndex = 1;
    engine.m_NamespaceIndex = 1;
    engine.m_ClassName = "EngineBoot";
    manager.m_ClassInfos = {game, engine};
    // The first number is an index into m_ClassInfos, and the order lists below hold indices into
    // this list. The engine's before list {2} thus leads to EngineBefore, from there to class 1
    // and through its namespace index 1 to "QuarnEngine.EngineBoot".
    manager.m_ClassMethodInfos = {{0, "GameBefore", 0}, {0, "GameAfter", 0}, {1, "EngineBefore", 0},
                                  {1, "EngineAfter", 0}};
    manager.m_BeforeMethodExecutionOrders = {0};
    manager.m_AfterMethodExecutionOrders = {1};
    manager.m_BeforeQuarnMethodExecutionOrders = {2};
    manager.m_AfterQuarnMethodExecutionOrders = {3};
    GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, &manager);
    StartupRecordingBridge bridge;
    ScriptingBridgeInterface* previousBridge = SetScriptingBridge(&bridge);
    // Called once the manager and the bridge are in place, so that the loads below find both. The
    // end of the test takes the three down in the opposite order.
    RuntimeInitializeOnLoadManager::InitializeClass();

    // Keeps the start-up and probe lines in their recorded order and then clears the record, so
    // each call describes just the load since the previous one.
    const auto startupAndAwake = [] {
        std::vector<std::string> lines;
        for (const std::string& line : s_Events.With(""))
        {
            if (line.rfind("start-up ", 0) == 0 || line.rfind("probe ", 0) == 0)
                lines.push_back(line);
        }
        s_Events.Clear();
        return lines;
    };
    s_Events.Clear();
    // The first scene: the engine's then the game's before methods ahead of
    // every awakening, the after methods once all woke.
    ASSERT_NE(Load(0, kLoadSceneFirst), nullptr);
    const std::vector<std::string> first = {
        "start-up QuarnEngine.EngineBoot::EngineBefore", "start-up Game.Boot::GameBefore", "probe 1 awake(3)",
        "probe 2 awake(3)", "start-up QuarnEngine.EngineBoot::EngineAfter", "start-up Game.Boot::GameAfter",
    };
    EXPECT_EQ(startupAndAwake(), first);

    // An additive load runs none; a load in mode 4 runs them again.
    ASSERT_NE(Load(1, kLoadSceneAdditive), nullptr);
    EXPECT_EQ(startupAndAwake(), (std::vector<std::string>{"probe 11 awake(3)", "probe 12 awake(3)"}));
    // Mode 4 behaves like the first scene as far as start-up methods go: the same four calls
    // again, around this scene's own two probes.
    ASSERT_NE(Load(2, 4), nullptr);
    const std::vector<std::string> fourth = {
        "start-up QuarnEngine.EngineBoot::EngineBefore", "start-up Game.Boot::GameBefore", "probe 21 awake(3)",
        "probe 22 awake(3)", "start-up QuarnEngine.EngineBoot::EngineAfter", "start-up Game.Boot::GameAfter",
    };
    EXPECT_EQ(startupAndAwake(), fourth);

    RuntimeInitializeOnLoadManager::CleanupClass();
    SetScriptingBridge(previousBridge);
    GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
    EXPECT_TRUE(sceneloadtest::LoggedErrors(capture).empty());
}
