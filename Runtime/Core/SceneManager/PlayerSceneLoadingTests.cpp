/*
 * Exercises the clearing of old scene objects and the refresh after a load against real game
 * objects, scene records and managers. Callbacks and fakes append strings to one shared journal,
 * so comparing it with an expected list checks the order of the steps as well as their occurrence.
 * The fixture saves the global time, delayed-call, physics and quality pointers before each test
 * and puts them back afterwards. Event handlers, hooks and interfaces that a test installs itself
 * are taken out by that test, because the fixture knows nothing of them.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/SceneManager/PlayerSceneLoading.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/QualitySettings.h"

namespace
{
// Journal of events in the order they ran. The fixture empties it before and after a test, so no
// entry leaks into the next one.
std::vector<std::string> s_Steps;

std::vector<std::string>& ConsoleLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Stores each formatted message as one entry with its line break, which lets the unload test check
// the very end of the line.
int RecordConsole(int, const char* format, va_list args)
{
    // vsnprintf cuts a longer message to 255 characters and still terminates it.
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    ConsoleLines().push_back(text);
    return 0;
}

// Captures console output for one scope. The destructor puts the earlier hook back even when a
// failed ASSERT leaves the test early.
class ScopedConsoleCapture
{
public:
    // The earlier hook is read in the initialiser, before the body replaces it.
    ScopedConsoleCapture() : m_Previous(GetConsolePrintHook())
    {
        ConsoleLines().clear();
        SetConsolePrintHook(&RecordConsole);
    }
    ~ScopedConsoleCapture() { SetConsolePrintHook(m_Previous); }

private:
    ConsolePrintHook m_Previous;
};

// Stands in for the physics manager in its manager-context slot.
class FakePhysicsManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(FakePhysicsManager, GlobalGameManager, 1450)
public:
    FakePhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<FakePhysicsManager>(false); }
    // The mode is journalled as a number, so "physics awake(0)" in the refresh test also pins
    // which mode was passed.
    void AwakeFromLoad(AwakeFromLoadMode mode) override { s_Steps.push_back("physics awake(" + std::to_string(mode) + ")"); }
};

// A clock that stands still, so whether a delayed call is due depends on its own delay and mode
// and not on real time.
class FixedTime : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return 1.0; }
    double GetFrameTime() const override { return 1.0; }
    double GetCurTime() const override { return 1.0; }
    int32_t GetFrameCount() const override { return 10; }
};

// The LOD group manager, journalling what the quality settings set.
class RefreshTestLODGroups : public LODGroupManagerInterface
{
public:
    void SetLODBias(float bias) override { s_Steps.push_back("lod bias " + std::to_string(bias)); }
    void SetMaximumLODLevel(int32_t level) override { s_Steps.push_back("lod max " + std::to_string(level)); }
};

// userData must point to a terminated string that outlives the pending call.
int RecordDelayedCall(Object*, void* userData)
{
    s_Steps.push_back(static_cast<const char*>(userData));
    return 0;
}

class Player_PlayerSceneLoading : public transformtest::TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        DelayedCallManager::RegisterClass();
        FakePhysicsManager::RegisterClass();
        QualitySettings::RegisterClass();
        // Comes after the registrations so that the ranges cover the classes just added.
        ClassRegistry::BuildDerivedRanges();
        m_PreviousTime = SetTimeManagerInterface(&m_Time);
        // This global and the two manager slots below are saved and emptied, so a test starts
        // without these managers and installs only those it needs.
        m_PreviousDelayedCalls = SetDelayedCallManager(nullptr);
        m_PreviousPhysics = GetManagerContext().GetManager(ManagerContext::kPhysicsManager);
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, nullptr);
        m_PreviousQuality = GetManagerContext().GetManager(ManagerContext::kQualitySettings);
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, nullptr);
        s_Steps.clear();
    }

    void TearDown() override
    {
        // The globals are put back before the base fixture tears down, so by then none of them
        // points at an object of this test.
        SetDelayedCallManager(m_PreviousDelayedCalls);
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, m_PreviousPhysics);
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, m_PreviousQuality);
        SetTimeManagerInterface(m_PreviousTime);
        TransformTest::TearDown();
        s_Steps.clear();
    }

    FixedTime m_Time;

private:
    TimeManagerInterface* m_PreviousTime = nullptr;
    DelayedCallManager* m_PreviousDelayedCalls = nullptr;
    Object* m_PreviousPhysics = nullptr;
    Object* m_PreviousQuality = nullptr;
};

InstanceID IDOf(Transform* transform)
{
    return transform->GetGameObject().GetInstanceID();
}

// The callback takes no parameters, so the object it has to look for is passed through this
// variable.
InstanceID s_CheckedGoneID = 0;
// Looks the object up at the moment the event runs, which turns "destroyed first, then announced"
// into a string the test can compare.
void RecordUnloaded()
{
    s_Steps.push_back(Object::IDToPointer(s_CheckedGoneID) == nullptr ? "unloaded after destruction"
                                                                       : "unloaded too early");
}
}  // namespace

TEST_F(Player_PlayerSceneLoading, UnloadDestroysEverySceneObjectButPersistentAndDontUnloadOnesThenReports)
{
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    Transform* persistent = MakeNode("persistent");
    persistent->GetGameObject().SetIsPersistent(true);
    Transform* kept = MakeNode("kept");
    Transform* keptChild = MakeNode("keptChild", kept);
    kept->GetGameObject().SetHideFlags(4);
    // The extra bit shows that the flag is tested as a bit and not by equality: 5 & 4 is 4, so
    // this object stays.
    keptChild->GetGameObject().SetHideFlags(4 | 1);
    // A child without the flag goes even though its parent stays.
    Transform* strayChild = MakeNode("strayChild", kept);

    const InstanceID rootID = IDOf(root), childID = IDOf(child), persistentID = IDOf(persistent),
                     keptID = IDOf(kept), keptChildID = IDOf(keptChild), strayChildID = IDOf(strayChild);
    // A child goes down with its root, so finding it gone shows that the destruction reached below
    // the root before the event ran.
    s_CheckedGoneID = childID;
    GetEngineEventCallbackTable().previousScenesUnloaded.Register(&RecordUnloaded);

    RuntimeSceneManager& scenes = *GetSceneManager();
    const size_t scenesBefore = scenes.GetSceneCount();
    LoadedScene* loaded = scenes.CreateScene();
    LoadedScene* loading = scenes.CreateScene();
    // CreateScene hands back a loaded scene; changing the state by hand imitates one whose load is
    // still running.
    loading->SetLoadState(kSceneLoading);

    {
        ScopedConsoleCapture console;
        UnloadPreviousSceneObjects();
        ASSERT_EQ(ConsoleLines().size(), 1u);
        // Only the start and the end of the line are compared, because the time between them
        // varies. rfind with position 0 matches a prefix only.
        EXPECT_EQ(ConsoleLines()[0].rfind("UnloadTime: ", 0), 0u) << ConsoleLines()[0];
        EXPECT_EQ(ConsoleLines()[0].substr(ConsoleLines()[0].size() - 4), " ms\n");
    }
    GetEngineEventCallbackTable().previousScenesUnloaded.Unregister(&RecordUnloaded);

    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    EXPECT_EQ(Object::IDToPointer(strayChildID), nullptr);
    EXPECT_NE(Object::IDToPointer(persistentID), nullptr);
    EXPECT_NE(Object::IDToPointer(keptID), nullptr);
    EXPECT_NE(Object::IDToPointer(keptChildID), nullptr);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"unloaded after destruction"}));

    // The scene manager forgot the loaded scene but not the one still loading.
    bool loadingKept = false, loadedKept = false;
    for (size_t i = 0; i < scenes.GetSceneCount(); ++i)
    {
        loadingKept |= scenes.GetSceneAt(i) == loading;
        loadedKept |= scenes.GetSceneAt(i) == loaded;
    }
    EXPECT_TRUE(loadingKept);
    EXPECT_FALSE(loadedKept);
    // Scenes from before the test may have been forgotten too, so the count has only an upper
    // bound: the earlier ones plus the loading one.
    EXPECT_LE(scenes.GetSceneCount(), scenesBefore + 1);
    loading->SetLoadState(kSceneLoaded);
    scenes.RemoveScene(loading);
}

TEST_F(Player_PlayerSceneLoading, RefreshRunsTheLevelLoadedListBeforeTheAfterLoadingCallsAndWakesPhysics)
{
    RefreshTestLODGroups lodGroups;
    LODGroupManagerInterface* previousLODGroups = SetLODGroupManagerInterface(&lodGroups);
    QualitySettings* quality = Make<QualitySettings>();
    quality->m_CurrentQuality = 1;
    quality->m_QualitySettings[1].maximumLODLevel = 3;
    GetManagerContext().SetManager(ManagerContext::kQualitySettings, quality);
    DelayedCallManager* delayedCalls = Make<DelayedCallManager>();
    SetDelayedCallManager(delayedCalls);
    FakePhysicsManager* physics = Make<FakePhysicsManager>();
    GetManagerContext().SetManager(ManagerContext::kPhysicsManager, physics);
    // CallDelayed takes a non-const pointer, hence writable arrays; being static, they stay valid
    // while a call is pending.
    static char afterLoading[] = "after-loading call";
    static char perFrame[] = "per-frame call";
    ASSERT_NE(delayedCalls->CallDelayed(&RecordDelayedCall, physics, afterLoading, nullptr, kDelayedCallAfterLoading,
                                        0.0f, 0.0f),
              nullptr);
    // Same zero delay but another mode: its absence from the expected steps proves that the
    // refresh runs only the after-loading calls.
    ASSERT_NE(delayedCalls->CallDelayed(&RecordDelayedCall, physics, perFrame, nullptr, kDelayedCallDynamicFrame, 0.0f,
                                        0.0f),
              nullptr);
    auto levelLoaded = [] { s_Steps.push_back("level loaded"); };
    // The plus turns the captureless lambda into a plain function pointer, so Unregister is given
    // the same pointer as Register.
    GetEngineEventCallbackTable().levelLoaded.Register(+levelLoaded);
    auto renderingRefresh = [] { s_Steps.push_back("rendering refresh"); };
    const SceneLoadRenderingRefresh previousRefresh = SetSceneLoadRenderingRefresh(+renderingRefresh);

    RefreshAfterLevelLoad();
    GetEngineEventCallbackTable().levelLoaded.Unregister(+levelLoaded);
    SetSceneLoadRenderingRefresh(previousRefresh);

    SetLODGroupManagerInterface(previousLODGroups);

    // The 3 was set above for level 1; the bias 0.4 was not set by the test, so it comes from the
    // defaults of that level.
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"level loaded", "rendering refresh", "physics awake(0)", "after-loading call",
                                                  "lod bias " + std::to_string(0.4f), "lod max 3"}));
    // The per-frame call is still pending and refers to the physics object, so it is dropped
    // before the test's objects go.
    delayedCalls->ClearAll();
}

TEST_F(Player_PlayerSceneLoading, RefreshLetsLogOnceMessagesShowAgainAndNeedsNoManagers)
{
    // The player empties the set once after start-up, which is what makes
    // LogOnce remember.
    ClearLogOnceMessages();
    LogCapture capture;
    LogOnce("shown once per level", kLogModeWarning, 0);
    LogOnce("shown once per level", kLogModeWarning, 0);
    // The second, identical message was swallowed.
    EXPECT_EQ(capture.Count("shown once per level"), 1);

    // No delayed-call manager, no physics manager: the steps that need them
    // are skipped.
    RefreshAfterLevelLoad();
    LogOnce("shown once per level", kLogModeWarning, 0);
    // The same text got through once more, so the refresh emptied the set.
    EXPECT_EQ(capture.Count("shown once per level"), 2);
}
