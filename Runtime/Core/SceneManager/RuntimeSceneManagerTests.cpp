// The runtime scene manager against real game objects and transforms: scene
// records, the active scene, unloading, merging, forgetting, the integration
// stack, level managers, DontDestroyOnLoad, scene path resolution, and the
// managed scene events.
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"

namespace
{
// Number under which TestSceneSettings is registered. The other two test managers use the engine's
// own CLASS_ constants instead.
enum : int32_t
{
    kTestSceneSettingsClassID = 1210,
};

// Level managers under the names the manager context looks up. NavMeshSettings
// stays unregistered, as in a build without navigation.
class TestSceneSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(TestSceneSettings, LevelGameManager, kTestSceneSettingsClassID)
public:
    TestSceneSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    // Writes to the journal in call order, so a test can tell not only that a new manager was
    // reset and awoken but also which came first. The base class versions are not called.
    void Reset() override { journal.push_back("Reset"); }
    // The mode is written as its number: a call with mode 0 leaves the entry "Awake 0".
    void AwakeFromLoad(AwakeFromLoadMode mode) override { journal.push_back("Awake " + std::to_string(mode)); }
    std::vector<std::string> journal;
};

// Has no behaviour of its own; only its class and identity count. Tests compare pointers and
// instance IDs to see which scene's manager sits in a slot, which of two duplicates wins, and what
// a collection destroys.
class TestRenderSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(TestRenderSettings, LevelGameManager, CLASS_RenderSettings)
public:
    TestRenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

// Also a bare type. Its registered name, not its C++ name, is what a created instance reports from
// GetName().
class TestLightmapSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(TestLightmapSettings, LevelGameManager, CLASS_LightmapSettings)
public:
    TestLightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

// Registers T as a child of LevelGameManager under the given name, with ProduceObject<T> as its
// factory. This is how a scene can create its own managers without the test building them. The
// caller must run ClassRegistry::BuildDerivedRanges() after the last registration.
template<class T>
void RegisterNamedLevelManager(const char* name)
{
    // One record per instantiation of the template, so the three classes don't share it. Being
    // static, it outlives the fixture, and each later SetUp passes the same address again.
    static ClassRecord s_Record;
    const ClassRecord* base = ClassRegistry::EnsureClassRegistered(CLASS_LevelGameManager);
    ClassRegistry::RegisterClassType(T::kClassID, &s_Record, base, name, static_cast<int32_t>(sizeof(T)),
                                     &ProduceObject<T>, false, false);
}

// One call from the engine into scripts, held by value so that it can be compared after the scenes
// it speaks of are gone.
struct ManagedCall
{
    CoreManagedMethod method;
    std::vector<int32_t> args;

    // Lets a test compare whole call vectors, which checks the number, order and arguments of the
    // calls at once.
    bool operator==(const ManagedCall& other) const { return method == other.method && args == other.args; }
};

// Used by gtest to print a mismatch. It stays in the same namespace as ManagedCall so that
// argument-dependent lookup finds it. Arguments {0, -2} come out as "(0 -2 )", with a space after
// each.
std::ostream& operator<<(std::ostream& out, const ManagedCall& call)
{
    out << "method " << call.method << " (";
    for (int32_t arg : call.args)
        out << arg << " ";
    return out << ")";
}

// Stands in for the script side: calls end in a vector instead of managed code.
class RecordingBridge : public basetest::FakeScriptingBridge
{
public:
    void InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount) override
    {
        // The arguments are copied, because the pointer belongs to the caller and need not stay
        // valid after the call. The range is half open, so a count of zero gives an empty list.
        calls.push_back(ManagedCall{method, std::vector<int32_t>(args, args + argCount)});
    }
    std::vector<ManagedCall> calls;
};

// A bundle manager that knows a single scene name and keeps a list of the names it was asked for.
class FakeBundles : public AssetBundleManagerInterface
{
public:
    std::string GetScenePathFromBundles(const std::string& sceneName) override
    {
        // Noted before the answer is chosen, so names it does not know are listed too. That shows
        // which lookups reached the bundles at all.
        asked.push_back(sceneName);
        return sceneName == "BundleScene" ? "archive:/bundle/scene" : "";
    }
    // Leaves the preload list as it was passed in.
    void CompletePreloadList(dynamic_array<InstanceID>&, const std::vector<InternedString>&) override {}
    std::vector<std::string> asked;
};

// Gives each test an empty scene manager, a manager context of its own and a recorded script
// bridge. The scene manager comes from GetSceneManager() rather than from the fixture, so whatever
// a test leaves in it must be cleared in TearDown or the next SetUp fails its checks.
class Core_RuntimeSceneManager : public transformtest::TransformTest
{
protected:
    // The order matters: base classes are registered before the classes derived from them, the
    // ranges are built once all are known, and only then is the context initialised, since it
    // looks up classes by name.
    void SetUp() override
    {
        TransformTest::SetUp();
        GameManager::RegisterClass();
        LevelGameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        BuildSettings::RegisterClass();
        RegisterNamedLevelManager<TestSceneSettings>("SceneSettings");
        RegisterNamedLevelManager<TestRenderSettings>("RenderSettings");
        RegisterNamedLevelManager<TestLightmapSettings>("LightmapSettings");
        ClassRegistry::BuildDerivedRanges();

        // The context is global, so the old one is copied aside and a blank one takes its place.
        // Managers set by a test then can't leak into other tests.
        m_SavedContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        GetManagerContext().Initialize();

        // Installed before any test creates a scene, so the first activation is recorded as well.
        m_Bridge = std::make_unique<basetest::ScopedScriptingBridge>(&bridge);
        manager = GetSceneManager();
        // A failed assertion here skips the test body, but gtest still runs TearDown; that is why
        // TearDown checks the pointer again.
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->GetSceneCount(), 0u) << "another test left scenes behind";
        ASSERT_EQ(manager->GetActiveScene(), nullptr);
    }

    // Undoes SetUp in reverse, after first emptying the scene manager. The bridge is still in
    // place during that cleanup, so calls it may cause go to the recorder.
    void TearDown() override
    {
        if (manager != nullptr)
        {
            // UnloadScene would not do here, as it refuses the last loaded scene. Removing the
            // record works for that one too. The front is taken each time because the list shrinks
            // with each pass.
            while (manager->GetSceneCount() > 0)
            {
                LoadedScene* scene = manager->GetSceneAt(0);
                // Done before the record goes, while the scene can still tell which managers are
                // its own.
                scene->DestroyLevelManagers();
                manager->RemoveScene(scene);
            }
            // A test that stopped between push and pop would otherwise leave its scene on the
            // integration stack.
            while (manager->GetIntegratingScene() != nullptr)
                manager->PopIntegratingScene();
            // The kept IDs live in the scene manager, not in a scene, so removing the scenes does
            // not drop them.
            manager->ClearDontDestroyOnLoad();
        }
        m_Bridge.reset();
        GetManagerContext() = m_SavedContext;
        TransformTest::TearDown();
    }

    // A scene as a finished load leaves it: loaded, but not active.
    LoadedScene* MakeLoadedScene(const char* path, int32_t buildIndex)
    {
        // CreateScene already returns a scene in the loaded state with its level managers made, so
        // only path and build index are left to fill in.
        LoadedScene* scene = manager->CreateScene();
        scene->SetPath(path, GUID());
        scene->SetBuildIndex(buildIndex);
        return scene;
    }

    // Makes a root that ends up last in the given scene's list, whichever scene is current. The
    // order of MakeRoot calls for one scene is therefore the order Roots() returns.
    Transform* MakeRoot(LoadedScene& scene, const char* name)
    {
        // A new root joins the current scene by itself; move it.
        Transform* root = MakeNode(name);
        LoadedScene::DetachRoot(*root);
        scene.AttachRoot(*root);
        return root;
    }

    // Reads the scene's root list from first to last as plain pointers, so that order can be
    // compared too.
    static std::vector<Transform*> Roots(LoadedScene& scene)
    {
        std::vector<Transform*> roots;
        TransformRootList& list = scene.GetRootList();
        // The list is a ring and its head is a marker without a transform. The walk starts behind
        // the head and ends on coming back to it; with no roots, head.next is the head itself and
        // the result is empty.
        for (TransformSceneNode* node = list.head.next; node != &list.head; node = node->next)
            roots.push_back(node->owner);
        return roots;
    }

    // Picks out the calls of one method, for tests in which other events, such as a change of
    // active scene, are recorded as well.
    std::vector<ManagedCall> CallsOf(CoreManagedMethod method) const
    {
        std::vector<ManagedCall> result;
        for (const ManagedCall& call : bridge.calls)
        {
            if (call.method == method)
                result.push_back(call);
        }
        return result;
    }

    // Tests clear bridge.calls after their preparation, so that the comparison at the end covers
    // only the step under test.
    RecordingBridge bridge;
    // Borrowed from GetSceneManager(); the fixture does not delete it. Null until SetUp has
    // fetched it.
    RuntimeSceneManager* manager = nullptr;

private:
    ManagerContext m_SavedContext;
    // Refers to the bridge member above and so must go first. TearDown resets it explicitly, and
    // the declaration order gives the same result on destruction.
    std::unique_ptr<basetest::ScopedScriptingBridge> m_Bridge;
};
}  // namespace

TEST_F(Core_RuntimeSceneManager, CreatedSceneIsLoadedWithFreshLevelManagers)
{
    LoadedScene* scene = manager->CreateScene();
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(scene->GetBuildIndex(), -1);
    EXPECT_TRUE(scene->GetPath().empty());
    EXPECT_TRUE(scene->GetName().empty());
    // Handles of created scenes are negative and even. Zero is left free, and the active scene
    // event uses it for "no scene".
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(scene->GetHandle() % 2, 0);
    EXPECT_EQ(manager->GetScene(scene->GetHandle()), scene);
    // Subtracting 2 keeps the value negative and even, so the lookup gets a number of the right
    // form that belongs to no scene.
    EXPECT_EQ(manager->GetScene(scene->GetHandle() - 2), nullptr);

    auto* sceneSettings = dynamic_cast<TestSceneSettings*>(scene->GetLevelManager(ManagerContext::kSceneSettings));
    ASSERT_NE(sceneSettings, nullptr);
    // Comparing the whole journal shows that the manager was reset first, then awoken once with
    // mode 0, and nothing else.
    EXPECT_EQ(sceneSettings->journal, (std::vector<std::string>{"Reset", "Awake 0"}));
    ASSERT_NE(scene->GetLevelManager(ManagerContext::kRenderSettings), nullptr);
    Object* lightmaps = scene->GetLevelManager(ManagerContext::kLightmapSettings);
    ASSERT_NE(lightmaps, nullptr);
    EXPECT_STREQ(lightmaps->GetName(), "LightmapSettings");
    // No class registered for NavMeshSettings: no manager, and no failure.
    EXPECT_EQ(scene->GetLevelManager(ManagerContext::kNavMeshSettings), nullptr);
    // Build settings are not a per-scene manager, so the scene has none to give for that index.
    EXPECT_EQ(scene->GetLevelManager(ManagerContext::kBuildSettings), nullptr);

    // Not active yet: the context does not know its managers.
    EXPECT_EQ(GetManagerContext().GetManager(ManagerContext::kLightmapSettings), nullptr);

    // A second scene gets its own handle and its own manager objects. If two scenes shared a
    // manager, unloading one would destroy the settings of the other.
    LoadedScene* other = manager->CreateScene();
    EXPECT_NE(other->GetHandle(), scene->GetHandle());
    EXPECT_NE(other->GetLevelManagerID(ManagerContext::kRenderSettings),
              scene->GetLevelManagerID(ManagerContext::kRenderSettings));
}

TEST_F(Core_RuntimeSceneManager, ActivatingWritesLevelManagersAndTellsScripts)
{
    LoadedScene* first = manager->CreateAndActivateScene();
    EXPECT_EQ(manager->GetActiveScene(), first);
    EXPECT_EQ(manager->GetCurrentScene(), first);
    // Compares pointers slot by slot: the context must hold the scene's own objects, not copies.
    // The index goes into the failure text to show which slot differs.
    for (int index = ManagerContext::kSceneSettings; index <= ManagerContext::kLightmapSettings; ++index)
        EXPECT_EQ(GetManagerContext().GetManager(index), first->GetLevelManager(index)) << index;

    LoadedScene* second = MakeLoadedScene("Assets/Second.scene", 1);
    EXPECT_TRUE(manager->SetActiveScene(second));
    EXPECT_EQ(GetManagerContext().GetManager(ManagerContext::kRenderSettings),
              second->GetLevelManager(ManagerContext::kRenderSettings));

    // Refused: already active, not loaded, or no scene.
    EXPECT_FALSE(manager->SetActiveScene(second));
    // Putting the first scene back to loading separates this refusal from the one above: it is not
    // active, so only its state can be the reason.
    first->SetLoadState(kSceneLoading);
    EXPECT_FALSE(manager->SetActiveScene(first));
    EXPECT_FALSE(manager->SetActiveScene(nullptr));
    EXPECT_EQ(manager->GetActiveScene(), second);

    // Each event carries the previous and the new handle, with 0 when nothing was active before.
    // Two entries for five calls that could activate also prove that the three refused ones told
    // scripts nothing.
    const std::vector<ManagedCall> expected = {
        {kCoreMethodActiveSceneChanged, {0, first->GetHandle()}},
        {kCoreMethodActiveSceneChanged, {first->GetHandle(), second->GetHandle()}},
    };
    EXPECT_EQ(bridge.calls, expected);
}

TEST_F(Core_RuntimeSceneManager, PathGivesTheNameWithoutFolderOrExtension)
{
    LoadedScene* scene = manager->CreateScene();
    GUID guid;
    // Makes the GUID differ from a default one, so the check below fails if SetPath drops it.
    guid.data[2] = 7;
    scene->SetPath("Assets/Levels/Cave.v2.scene", guid);
    EXPECT_EQ(scene->GetPath(), "Assets/Levels/Cave.v2.scene");
    // Only the last extension is cut: "Cave.v2.scene" gives "Cave.v2", not "Cave".
    EXPECT_EQ(scene->GetName(), "Cave.v2");
    EXPECT_TRUE(scene->GetGUID() == guid);
    // A name set by hand replaces the one taken from the path.
    scene->SetName("cave");
    EXPECT_EQ(scene->GetName(), "cave");
}

TEST_F(Core_RuntimeSceneManager, RootsJoinTheCurrentSceneAndLeaveWhenParented)
{
    LoadedScene* scene = manager->CreateAndActivateScene();
    Transform* a = MakeNode("A");
    Transform* b = MakeNode("B");
    // New roots join the active scene by themselves; attaching again changes
    // nothing.
    EXPECT_EQ(Roots(*scene), (std::vector<Transform*>{a, b}));
    scene->AttachRoot(*a);
    scene->AttachRoot(*b);
    // If attaching again moved a root to the end, the list would now read B, A.
    scene->AttachRoot(*a);
    EXPECT_EQ(Roots(*scene), (std::vector<Transform*>{a, b}));
    EXPECT_EQ(a->GetScene(), scene);

    // A child leaves the root list but still reports the scene of its root. Unparented again, it
    // returns to the end of the list.
    b->SetParent(a);
    EXPECT_EQ(Roots(*scene), std::vector<Transform*>{a});
    EXPECT_EQ(b->GetScene(), scene);
    b->SetParent(nullptr);
    EXPECT_EQ(Roots(*scene), (std::vector<Transform*>{a, b}));

    // Detaching takes the transform out of the scene without destroying it: A has no scene
    // afterwards, and B keeps its place.
    LoadedScene::DetachRoot(*a);
    EXPECT_EQ(a->GetScene(), nullptr);
    EXPECT_EQ(Roots(*scene), std::vector<Transform*>{b});
    EXPECT_EQ(scene->GetRootCount(), 1u);
}

TEST_F(Core_RuntimeSceneManager, TheLastLoadedSceneCannotBeUnloaded)
{
    // Path and build index 3 both appear in the warning text below, so changing them here means
    // changing the expected message.
    LoadedScene* only = MakeLoadedScene("Assets/Only.scene", 3);
    manager->SetActiveScene(only);
    Transform* root = MakeRoot(*only, "Root");
    {
        LogCapture log;
        EXPECT_FALSE(manager->UnloadScene(only));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0],
                  "Unloading the last scene Assets/Only.scene(build index: 3), is not supported. Please use "
                  "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.");
        EXPECT_EQ(log.Types()[0], LogType_Warning);
    }
    // The refusal comes before anything is torn down: the scene is still loaded and still has its
    // root.
    EXPECT_EQ(only->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(Roots(*only), std::vector<Transform*>{root});

    // A loading or unloaded second scene does not count.
    LoadedScene* loading = manager->CreateScene();
    loading->SetLoadState(kSceneLoading);
    {
        LogCapture log;
        EXPECT_FALSE(manager->UnloadScene(only));
        // The list has two scenes now, but only one of them is loaded, so the same warning
        // appears.
        EXPECT_EQ(log.Count("Unloading the last scene"), 1);
        // A loading scene is refused without a word.
        EXPECT_FALSE(manager->UnloadScene(loading));
        // Still the one message from the call before, which shows that the second refusal logged
        // nothing.
        EXPECT_EQ(log.Messages().size(), 1u);
    }
    EXPECT_TRUE(CallsOf(kCoreMethodSceneUnloaded).empty());
}

TEST_F(Core_RuntimeSceneManager, UnloadingTheActiveSceneActivatesTheNextLoadedOne)
{
    // The list order is the point: unloaded, active, loading, next. The search for a new active
    // scene has to pass over the unloaded and the loading one to reach the last.
    LoadedScene* unloaded = manager->CreateScene();
    LoadedScene* active = MakeLoadedScene("Assets/A.scene", 0);
    LoadedScene* loading = manager->CreateScene();
    loading->SetLoadState(kSceneLoading);
    LoadedScene* next = MakeLoadedScene("Assets/B.scene", 1);
    // Allowed because two other scenes are loaded. The record stays in the list after this, in the
    // not-loaded state.
    ASSERT_TRUE(manager->UnloadScene(unloaded));
    manager->SetActiveScene(active);
    bridge.calls.clear();

    Transform* root = MakeRoot(*active, "Root");
    Transform* child = MakeNode("Child", root);
    // IDs are taken now because the pointers are no longer usable once the scene is unloaded. An
    // ID can still be looked up and gives null for a destroyed object.
    const InstanceID rootObject = root->GetGameObject().GetInstanceID();
    const InstanceID childObject = child->GetGameObject().GetInstanceID();
    const InstanceID renderSettings = active->GetLevelManagerID(ManagerContext::kRenderSettings);
    // Without this check, the null found after unloading could also mean that the manager never
    // existed.
    ASSERT_NE(Object::IDToPointer(renderSettings), nullptr);

    EXPECT_TRUE(manager->UnloadScene(active));
    EXPECT_EQ(manager->GetActiveScene(), next);
    EXPECT_EQ(active->GetLoadState(), kSceneNotLoaded);
    EXPECT_EQ(active->GetRootCount(), 0u);
    EXPECT_EQ(Object::IDToPointer(rootObject), nullptr);
    EXPECT_EQ(Object::IDToPointer(childObject), nullptr);
    EXPECT_EQ(Object::IDToPointer(renderSettings), nullptr);
    EXPECT_EQ(active->GetLevelManagerID(ManagerContext::kRenderSettings), kInstanceIDNone);
    EXPECT_EQ(GetManagerContext().GetManager(ManagerContext::kRenderSettings),
              next->GetLevelManager(ManagerContext::kRenderSettings));

    // The order is part of the contract: scripts hear of the new active scene before they hear
    // that the old one was unloaded.
    const std::vector<ManagedCall> expected = {
        {kCoreMethodActiveSceneChanged, {active->GetHandle(), next->GetHandle()}},
        {kCoreMethodSceneUnloaded, {active->GetHandle()}},
    };
    EXPECT_EQ(bridge.calls, expected);

    // Unloaded already: nothing more happens. Not in the list: refused.
    bridge.calls.clear();
    // Unloading twice counts as success but sends no second event. Removal is a separate step,
    // which takes the list from four records to three.
    EXPECT_TRUE(manager->UnloadScene(active));
    EXPECT_TRUE(bridge.calls.empty());
    EXPECT_TRUE(manager->UnloadAndRemoveScene(active));
    EXPECT_EQ(manager->GetSceneCount(), 3u);
    EXPECT_FALSE(manager->UnloadScene(active));
    EXPECT_FALSE(manager->RemoveScene(active));
}

TEST_F(Core_RuntimeSceneManager, MergingMovesRootsToTheEndAndUnloadsTheSource)
{
    // D2 is created after the source roots, so the expected order D1, D2, S1, S2 can't come from
    // creation order. It shows that the source roots are appended behind those of the destination,
    // in their own order.
    LoadedScene* destination = MakeLoadedScene("Assets/Main.scene", 0);
    manager->SetActiveScene(destination);
    LoadedScene* source = MakeLoadedScene("Assets/Extra.scene", 1);
    Transform* d1 = MakeRoot(*destination, "D1");
    Transform* s1 = MakeRoot(*source, "S1");
    Transform* s2 = MakeRoot(*source, "S2");
    Transform* d2 = MakeRoot(*destination, "D2");
    // Saved before the merge, because the merge removes the source record and its handle is still
    // needed for the checks.
    const SceneHandle sourceHandle = source->GetHandle();
    bridge.calls.clear();

    manager->MergeScenes(source, destination);
    EXPECT_EQ(Roots(*destination), (std::vector<Transform*>{d1, d2, s1, s2}));
    EXPECT_EQ(s1->GetScene(), destination);
    EXPECT_EQ(s2->GetScene(), destination);
    EXPECT_NE(Object::IDToPointer(s1->GetInstanceID()), nullptr);
    EXPECT_EQ(manager->GetScene(sourceHandle), nullptr);
    EXPECT_EQ(manager->GetSceneCount(), 1u);
    // The only event is the unloading of the source. The destination was active already, so no
    // change of active scene is reported.
    EXPECT_EQ(bridge.calls, (std::vector<ManagedCall>{{kCoreMethodSceneUnloaded, {sourceHandle}}}));
}

// Sets up one scene for each outcome: an active loaded one, a loading one, an unloaded one and a
// second loaded one. Of the four, only the loading one remains.
TEST_F(Core_RuntimeSceneManager, ForgettingKeepsOnlyLoadingScenes)
{
    LoadedScene* loaded = MakeLoadedScene("Assets/A.scene", 0);
    manager->SetActiveScene(loaded);
    LoadedScene* loading = manager->CreateScene();
    loading->SetLoadState(kSceneLoading);
    LoadedScene* unloaded = MakeLoadedScene("Assets/B.scene", 1);
    LoadedScene* secondLoaded = MakeLoadedScene("Assets/C.scene", 2);
    ASSERT_TRUE(manager->UnloadScene(unloaded));
    Transform* root = MakeRoot(*loaded, "Survivor");
    const InstanceID lightmaps = loaded->GetLevelManagerID(ManagerContext::kLightmapSettings);
    const SceneHandle loadedHandle = loaded->GetHandle();
    const SceneHandle secondHandle = secondLoaded->GetHandle();
    bridge.calls.clear();

    manager->ForgetAllScenes();
    ASSERT_EQ(manager->GetSceneCount(), 1u);
    EXPECT_EQ(manager->GetSceneAt(0), loading);
    EXPECT_EQ(manager->GetActiveScene(), nullptr);
    // The roots are let go, not destroyed; the level managers are destroyed.
    EXPECT_NE(Object::IDToPointer(root->GetInstanceID()), nullptr);
    EXPECT_EQ(root->GetScene(), nullptr);
    EXPECT_FALSE(root->IsInSceneRootList());
    EXPECT_EQ(Object::IDToPointer(lightmaps), nullptr);
    // One event for each scene that was loaded, in list order. The one unloaded earlier is dropped
    // silently, and losing the active scene is not reported as a change.
    EXPECT_EQ(bridge.calls, (std::vector<ManagedCall>{{kCoreMethodSceneUnloaded, {loadedHandle}},
                                                      {kCoreMethodSceneUnloaded, {secondHandle}}}));
}

TEST_F(Core_RuntimeSceneManager, IntegratingSceneTakesAwokenRootsAndBecomesActiveWhenNoneIs)
{
    LoadedScene* scene = manager->CreateScene();
    scene->SetLoadState(kSceneLoading);
    // A loading scene does not become current by existing; it has to be pushed first.
    EXPECT_EQ(manager->GetCurrentScene(), nullptr);

    manager->PushIntegratingScene(scene);
    // Nothing is active, so the scene being integrated serves as the current one.
    EXPECT_EQ(manager->GetCurrentScene(), scene);
    EXPECT_EQ(manager->GetIntegratingScene(), scene);
    Transform* root = MakeNode("Loaded");
    root->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(root->GetScene(), scene);
    bridge.calls.clear();

    // The pop does two things here: it marks the scene loaded and, as none is active, activates
    // it. The event therefore has 0 as the previous handle.
    manager->PopIntegratingScene();
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(manager->GetIntegratingScene(), nullptr);
    EXPECT_EQ(manager->GetActiveScene(), scene);
    EXPECT_EQ(bridge.calls, (std::vector<ManagedCall>{{kCoreMethodActiveSceneChanged, {0, scene->GetHandle()}}}));

    // With a scene active, an awoken root still joins the scene being
    // integrated, and popping leaves the active scene alone.
    LoadedScene* additive = manager->CreateScene();
    additive->SetLoadState(kSceneLoading);
    manager->PushIntegratingScene(additive);
    // With an active scene present, that one stays current even during integration. Roots made now
    // join it, while roots awoken from a load go to the scene on the stack.
    EXPECT_EQ(manager->GetCurrentScene(), scene);
    Transform* other = MakeNode("Additive");
    // MakeNode has just put the root into the active scene. It is taken out so that the awake
    // alone decides where it lands.
    LoadedScene::DetachRoot(*other);
    other->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(other->GetScene(), additive);
    manager->PopIntegratingScene();
    EXPECT_EQ(additive->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(manager->GetActiveScene(), scene);
    // Popping an empty stack does nothing.
    manager->PopIntegratingScene();
}

TEST_F(Core_RuntimeSceneManager, LoadedLevelManagersKeepTheFirstOfEachClass)
{
    LoadedScene* scene = manager->CreateScene();
    scene->SetLoadState(kSceneLoading);
    // The managers the created scene came with are replaced below; nothing
    // else owns them then.
    std::vector<InstanceID> replaced;
    for (int index = ManagerContext::kSceneSettings; index <= ManagerContext::kNavMeshSettings; ++index)
    {
        // A slot without a manager has ID zero and is skipped, as for navigation, whose class is
        // not registered.
        if (InstanceID id = scene->GetLevelManagerID(index))
            replaced.push_back(id);
    }
    TestRenderSettings* firstRender = Make<TestRenderSettings>();
    TestRenderSettings* secondRender = Make<TestRenderSettings>();
    TestSceneSettings* sceneSettings = Make<TestSceneSettings>();
    GameObject* unrelated = Make<GameObject>();

    AwakeQueue loaded(kMemTempAlloc);
    // Queue order decides which duplicate wins: firstRender is added before secondRender and is
    // kept. The game object is no level manager and must be passed over without a message.
    loaded.Add(*unrelated);
    loaded.Add(*firstRender);
    loaded.Add(*sceneSettings);
    loaded.Add(*secondRender);

    LogCapture log;
    scene->AssignLevelManagers(loaded);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Multiple managers are loaded of type: RenderSettings");
    EXPECT_EQ(log.Types()[0], LogType_Error);

    EXPECT_EQ(scene->GetLevelManager(ManagerContext::kRenderSettings), firstRender);
    EXPECT_EQ(scene->GetLevelManager(ManagerContext::kSceneSettings), sceneSettings);
    // The scene's data had no lightmap settings: a fresh one is made.
    Object* lightmaps = scene->GetLevelManager(ManagerContext::kLightmapSettings);
    ASSERT_NE(lightmaps, nullptr);
    EXPECT_EQ(lightmaps->GetClassID(), CLASS_LightmapSettings);
    EXPECT_STREQ(lightmaps->GetName(), "LightmapSettings");
    // The duplicate is only left out of the scene, not destroyed.
    EXPECT_NE(Object::IDToPointer(secondRender->GetInstanceID()), nullptr);

    // Activation leaves them where the engine looks them up.
    scene->ActivateLevelManagers();
    EXPECT_EQ(GetManagerContext().GetManager(ManagerContext::kRenderSettings), firstRender);
    EXPECT_EQ(GetManagerContext().GetManager(ManagerContext::kLightmapSettings), lightmaps);

    // A second assignment starts over: the old choice does not count as a
    // duplicate.
    AwakeQueue reloaded(kMemTempAlloc);
    // Holds nothing but the earlier loser. It is accepted without an error because the slots are
    // cleared before the new queue is read.
    reloaded.Add(*secondRender);
    log.Clear();
    scene->AssignLevelManagers(reloaded);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(scene->GetLevelManager(ManagerContext::kRenderSettings), secondRender);

    // The lightmap settings the first assignment made are the scene's no
    // longer once the second one made its own.
    const InstanceID firstLightmaps = lightmaps->GetInstanceID();
    // The object is still alive at this point, only no longer referred to by the scene. Comparing
    // IDs keeps the scene's current manager out of the list of objects to destroy.
    if (scene->GetLevelManagerID(ManagerContext::kLightmapSettings) != firstLightmaps)
        replaced.push_back(firstLightmaps);
    // TearDown destroys only the managers a scene holds at that time, so the replaced ones have to
    // be destroyed here.
    for (InstanceID id : replaced)
        DestroyObjectByInstanceID(id);
}

TEST_F(Core_RuntimeSceneManager, DontDestroyOnLoadTakesRootsOutOfTheirScene)
{
    LoadedScene* scene = manager->CreateAndActivateScene();
    Transform* root = MakeRoot(*scene, "Root");
    Transform* child = MakeNode("Child", root);

    LogCapture log;
    // Three refusals for three reasons: the game object of a child, a component on a child, and an
    // object that is no component of a root game object. Each logs the same warning, hence the
    // count of 3.
    EXPECT_FALSE(manager->DontDestroyOnLoad(child->GetGameObject()));
    EXPECT_FALSE(manager->DontDestroyOnLoad(*child));
    Object* levelManager = scene->GetLevelManager(ManagerContext::kRenderSettings);
    ASSERT_NE(levelManager, nullptr);
    EXPECT_FALSE(manager->DontDestroyOnLoad(*levelManager));
    EXPECT_EQ(log.Count("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."), 3);
    for (LogType type : log.Types())
        EXPECT_EQ(type, LogType_Warning);
    EXPECT_TRUE(manager->GetDontDestroyOnLoadIDs().empty());

    log.Clear();
    EXPECT_TRUE(manager->DontDestroyOnLoad(*root));
    EXPECT_TRUE(manager->DontDestroyOnLoad(root->GetGameObject()));
    EXPECT_TRUE(log.Messages().empty());
    const InstanceID go = root->GetGameObject().GetInstanceID();
    // A component is recorded under the ID of its game object, so both calls store the same
    // number. Duplicates are not filtered out.
    EXPECT_EQ(manager->GetDontDestroyOnLoadIDs().size(), 2u);
    EXPECT_EQ(manager->GetDontDestroyOnLoadIDs()[0], go);
    EXPECT_EQ(manager->GetDontDestroyOnLoadIDs()[1], go);
    EXPECT_EQ(root->GetScene(), nullptr);
    // The child was not passed in; it loses its scene because its root did.
    EXPECT_EQ(child->GetScene(), nullptr);
    EXPECT_EQ(scene->GetRootCount(), 0u);

    // Unloading the scene later leaves it alone.
    MakeLoadedScene("Assets/Other.scene", 1);
    EXPECT_TRUE(manager->UnloadScene(scene));
    EXPECT_NE(Object::IDToPointer(go), nullptr);
}

TEST_F(Core_RuntimeSceneManager, CollectingKeptObjectsDropsDestroyedRecords)
{
    manager->CreateAndActivateScene();
    Transform* a = MakeNode("A");
    Transform* b = MakeNode("B");
    Transform* gone = MakeNode("Gone");
    Transform* c = MakeNode("C");
    transformtest::TransformProbe* probe = AddProbe(*b, "b");
    Transform* child = MakeNode("Child", c);
    const InstanceID goneID = gone->GetGameObject().GetInstanceID();
    // Registered first so that the dead record is in slot 0 with live ones behind it. Removal by
    // swapping is then visible: gone, A, B, C becomes C, A, B.
    ASSERT_TRUE(manager->DontDestroyOnLoad(*gone));
    ASSERT_TRUE(manager->DontDestroyOnLoad(*a));
    ASSERT_TRUE(manager->DontDestroyOnLoad(*b));
    ASSERT_TRUE(manager->DontDestroyOnLoad(*c));
    DestroyObjectWithChecks(&gone->GetGameObject());
    ASSERT_EQ(Object::IDToPointer(goneID), nullptr);

    // The number is a leftover that no expected object has; it must be gone afterwards, since the
    // call replaces the content of the set.
    std::set<InstanceID> kept = {12345};
    manager->CollectDontDestroyOnLoadObjects(kept);
    // The last record moved into the dead one's slot.
    const InstanceID expectedOrder[] = {c->GetGameObject().GetInstanceID(), a->GetGameObject().GetInstanceID(),
                                        b->GetGameObject().GetInstanceID()};
    ASSERT_EQ(manager->GetDontDestroyOnLoadIDs().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(manager->GetDontDestroyOnLoadIDs()[i], expectedOrder[i]) << i;

    // Each live game object with everything it references: its components
    // through its component list, and the child below C's transform with its
    // own game object. The old content of the set is gone.
    const std::set<InstanceID> expectedKept = {
        a->GetGameObject().GetInstanceID(),     a->GetInstanceID(),
        b->GetGameObject().GetInstanceID(),     b->GetInstanceID(),
        probe->GetInstanceID(),                 c->GetGameObject().GetInstanceID(),
        c->GetInstanceID(),                     child->GetInstanceID(),
        child->GetGameObject().GetInstanceID(),
    };
    EXPECT_EQ(kept, expectedKept);
    EXPECT_EQ(kept.count(goneID), 0u);

    // With no records left, the call still empties the set filled by the previous one.
    manager->ClearDontDestroyOnLoad();
    manager->CollectDontDestroyOnLoadObjects(kept);
    EXPECT_TRUE(kept.empty());
}

namespace
{
// Root callback for the collector. The registered user data comes back as an untyped pointer and
// must be a vector of instance IDs; each one is marked as in use.
void MarkListedIDs(const void* ids, GenericSlowGarbageCollector& collector)
{
    for (InstanceID id : *static_cast<const std::vector<InstanceID>*>(ids))
        GenericSlowGarbageCollector::MarkInstanceID(collector, id);
}
}  // namespace

TEST_F(Core_RuntimeSceneManager, LevelManagersOfEverySceneSurviveUnusedAssetCollection)
{
    // What other tests left alive is not this test's to collect.
    std::vector<InstanceID> existing;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    // Taken before the scenes are made, so the scenes' own managers are not in the list. If they
    // survive, it is not because of this callback.
    for (InstanceIDMap::iterator it = map->begin(); it != map->end(); ++it)
        existing.push_back(it->key);
    // Registers the address of a local vector, so the callback has to be unregistered before the
    // test returns.
    GetEngineEventCallbackTable().garbageCollectionRoots.Register(nullptr, &MarkListedIDs, &existing);

    manager->CreateAndActivateScene();
    LoadedScene* inactive = MakeLoadedScene("Assets/Other.scene", 1);
    const InstanceID kept = inactive->GetLevelManagerID(ManagerContext::kRenderSettings);
    // The counterpart: same class, but no scene holds it. Its destruction proves that the
    // collection really ran and that the managers below survived because a scene refers to them.
    const InstanceID orphan = Make<TestRenderSettings>()->GetInstanceID();

    // Keeps whatever the collection prints out of the test output; the text itself is not checked.
    testing::internal::CaptureStdout();
    UnloadUnusedAssets(false);
    testing::internal::GetCapturedStdout();
    GetEngineEventCallbackTable().garbageCollectionRoots.Unregister(&MarkListedIDs);

    EXPECT_NE(Object::IDToPointer(kept), nullptr);
    EXPECT_NE(Object::IDToPointer(inactive->GetLevelManagerID(ManagerContext::kLightmapSettings)), nullptr);
    EXPECT_EQ(Object::IDToPointer(orphan), nullptr);
}

TEST_F(Core_RuntimeSceneManager, SceneLoadedEventReachesScripts)
{
    AwakeQueue queue(kMemTempAlloc);
    // The events are raised directly, without a load. Different handles tell them apart: only -42,
    // sent after the awake, may reach scripts, and -44 must not.
    GetEngineEventCallbackTable().sceneLoadedAfterAwake.Invoke(-42, queue, kLoadSceneAdditive);
    GetEngineEventCallbackTable().sceneLoadedBeforeAwake.Invoke(-44, queue, kLoadSceneAdditive);
    EXPECT_EQ(bridge.calls, (std::vector<ManagedCall>{{kCoreMethodSceneLoaded, {-42, kLoadSceneAdditive}}}));
}

TEST_F(Core_RuntimeSceneManager, ResolvesBuildScenesByNameOrIndex)
{
    BuildSettings* settings = Make<BuildSettings>();
    // The position in this list is the build index: Cave is at 1, which gives "level1" and
    // "sharedassets1.assets".
    settings->scenes = {"Assets/Menu.scene", "Assets/Levels/Cave.scene"};
    settings->AwakeFromLoad(kAwakeFromLoadFromFile);
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, settings);
    FakeBundles bundles;
    // The previous interface is kept and put back at the end, because the fake is a local object
    // and must not stay installed after the test.
    AssetBundleManagerInterface* previousBundles = SetAssetBundleManagerInterface(&bundles);

    struct Case
    {
        const char* name;
        int32_t buildIndex;
        bool ok;
        const char* path;
        const char* levelFile;
        const char* sharedAssets;
        int32_t outIndex;
    };
    // In the first row "cave" finds "Assets/Levels/Cave.scene" although the case differs, and the
    // second row finds it by the end of its path. On refusal the requested index still comes back,
    // as with 2 and -2.
    const Case cases[] = {
        {"cave", -1, true, "Assets/Levels/Cave.scene", "level1", "sharedassets1.assets", 1},
        {"Levels/Cave", -1, true, "Assets/Levels/Cave.scene", "level1", "sharedassets1.assets", 1},
        {"", 0, true, "Assets/Menu.scene", "level0", "sharedassets0.assets", 0},
        // The name is ignored when an index is given.
        {"cave", 0, true, "Assets/Menu.scene", "level0", "sharedassets0.assets", 0},
        // Out of range: refused without a word.
        {"", 2, false, "", "", "", 2},
        {"", -2, false, "", "", "", -2},
        // A bundle path the persistent manager has not opened is no bundle
        // scene.
        {"BundleScene", -1, false, "", "", "", -1},
    };
    for (const Case& c : cases)
    {
        // Filled with values no case expects, so an output the function leaves untouched makes the
        // comparison fail, on refusal as well.
        std::string path = "x", levelFile = "x", sharedAssets = "x";
        int32_t outIndex = 99;
        LogCapture log;
        EXPECT_EQ(ResolveSceneLoadPaths(c.name, c.buildIndex, path, levelFile, sharedAssets, outIndex), c.ok)
            << c.name << " " << c.buildIndex;
        EXPECT_EQ(path, c.path) << c.name << " " << c.buildIndex;
        EXPECT_EQ(levelFile, c.levelFile) << c.name << " " << c.buildIndex;
        EXPECT_EQ(sharedAssets, c.sharedAssets) << c.name << " " << c.buildIndex;
        EXPECT_EQ(outIndex, c.outIndex) << c.name << " " << c.buildIndex;
        // An index of -1 means lookup by name, and a failed one logs an error. Only lookups by
        // index have to be silent.
        if (c.buildIndex != -1)
        {
            EXPECT_TRUE(log.Messages().empty()) << c.name << " " << c.buildIndex;
        }
    }
    // Bundles are asked for each lookup by name, even when the build settings know the scene, and
    // not at all when an index is given.
    EXPECT_EQ(bundles.asked, (std::vector<std::string>{"cave", "Levels/Cave", "BundleScene"}));

    SetAssetBundleManagerInterface(previousBundles);
}

TEST_F(Core_RuntimeSceneManager, UnknownSceneNameIsReported)
{
    std::string path, levelFile, sharedAssets;
    int32_t outIndex = 0;
    const std::string expected =
        "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or the "
        "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...";
    {
        // No build settings loaded at all.
        LogCapture log;
        EXPECT_FALSE(ResolveSceneLoadPaths("Nowhere", -1, path, levelFile, sharedAssets, outIndex));
        // It started at 0, so this shows that the requested index is written even on failure.
        EXPECT_EQ(outIndex, -1);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{expected});
        EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
    }
    {
        // The second way to fail: build settings exist but do not list the scene. The message is
        // the same as with no settings.
        BuildSettings* settings = Make<BuildSettings>();
        settings->scenes = {"Assets/Menu.scene"};
        settings->AwakeFromLoad(kAwakeFromLoadFromFile);
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, settings);
        LogCapture log;
        EXPECT_FALSE(ResolveSceneLoadPaths("Nowhere", -1, path, levelFile, sharedAssets, outIndex));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{expected});
        // Without build settings every index is out of range.
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, nullptr);
        // Drops the error from the lookup by name; the check after the next call would otherwise
        // count it.
        log.Clear();
        // Index 0 belonged to the menu scene until the settings were taken away, so the refusal
        // comes from the missing manager alone.
        EXPECT_FALSE(ResolveSceneLoadPaths("", 0, path, levelFile, sharedAssets, outIndex));
        EXPECT_TRUE(log.Messages().empty());
    }
}
