// The player loop against a recording hook table and recording services: the
// order of one whole frame, frames over a sequence of clock readings (a
// stall, time scale 0), the frame clock as scripts read it, the rendering and
// present rules, re-entry, a lost device, batch mode and a frame with nothing
// installed.
#include "Runtime/Player/PlayerLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioTestSupport.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Testing/PlayerLoopServicesScope.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/Testing/AudioModuleTestSupport.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/Application.h"

using gotest::Journal;
using gotest::Record;

namespace
{
// The time in seconds that the time manager under test reads. It stands still unless test code
// moves it, so the gap before a frame is exact and a slow machine cannot change the number of
// fixed steps.
double s_LoopTestClock = 0.0;

double LoopTestClock()
{
    return s_LoopTestClock;
}

// Spells a bool argument the way the expected lines do, so that a call with true and a call with
// false are different journal lines.
std::string Flag(bool value)
{
    return value ? "(1)" : "(0)";
}

// ---------------------------------------------------------------------------
// The recording hook table: every slot writes "hook N".

template<int Slot>
void RecordLoopHook()
{
    // A hook takes no argument that could tell it its slot, so the number is a template parameter:
    // each slot gets a function of its own and the journal shows which slot the loop called.
    Record("hook " + std::to_string(Slot));
}

// The two display slots also receive the display, which becomes part of the line: slot 43 called
// for display 2 writes "hook 43(2)".
template<int Slot>
void RecordLoopDisplayHook(int32_t displayIndex)
{
    Record("hook " + std::to_string(Slot) + "(" + std::to_string(displayIndex) + ")");
}

// Picks at compile time the kind of hook that the slot accepts. The unused slot is left empty,
// because the table refuses any hook for it.
template<int Slot>
void FillRecordingSlot(PlayerLoopHookTable& table)
{
    if constexpr (Slot == kHookCanvasOverlayDraw || Slot == kHookIMGUIDraw)
        table.SetDisplayHook(Slot, &RecordLoopDisplayHook<Slot>);
    else if constexpr (Slot != kHookUnused)
        table.SetHook(Slot, &RecordLoopHook<Slot>);
}

// Expands to one call per slot number. InstallEverything passes the sequence from 0 to
// kPlayerLoopHookCount - 1, which is 0 to 48.
template<int... Slots>
void FillRecordingSlots(PlayerLoopHookTable& table, std::integer_sequence<int, Slots...>)
{
    (FillRecordingSlot<Slots>(table), ...);
}

// ---------------------------------------------------------------------------
// Recording services. Queries answer from fields and are not recorded.

class RecordingDevice : public PlayerLoopDevice
{
public:
    void ServiceAsyncUploads() override { Record("device:ServiceAsyncUploads"); }
    bool IsPresentAtFrameEnd() override { return presentAtFrameEnd; }
    void ClearStats() override { Record("device:ClearStats"); }
    bool WaitFencesAfterRender() override { return waitFencesAfterRender; }
    void WaitAsyncJobFences() override { Record("device:WaitAsyncJobFences"); }
    bool IsValidState() override { return valid; }
    // A recovery takes effect at once: later IsValidState queries in the same frame already see
    // the new value. With recovers false the device stays lost, and the next frame has to try
    // again.
    bool HandleInvalidState() override
    {
        Record("device:HandleInvalidState");
        valid = recovers;
        return recovers;
    }
    void FinishAllAsyncCommands() override { Record("device:FinishAllAsyncCommands"); }
    bool IsInsideFrame() override { return insideFrame; }
    // Together with FinishFrame this keeps insideFrame up to date, because the render step opens a
    // device frame only when none is open. A test that sets insideFrame by hand therefore gets no
    // StartFrame line.
    void StartFrame() override
    {
        Record("device:StartFrame");
        insideFrame = true;
    }
    void FinishFrame() override
    {
        Record("device:FinishFrame");
        insideFrame = false;
    }
    void SetFlipProjectionY(bool flip) override { Record("device:SetFlipProjectionY" + Flag(flip)); }
    void ShowFrame() override { Record("device:ShowFrame"); }
    bool IsSRGBOutputEnabled() override { return sRGB; }
    // The value is stored so that the loop can read it, switch it and put it back. Starting from
    // true, the journal shows (0) before the GUI slot 44 and (1) after it.
    void SetSRGBOutput(bool enabled) override
    {
        Record("device:SetSRGBOutput" + Flag(enabled));
        sRGB = enabled;
    }
    void SetActiveDisplay(int32_t displayIndex) override
    {
        Record("device:SetActiveDisplay(" + std::to_string(displayIndex) + ")");
    }
    void SetStereoTarget(int32_t eye) override { Record("device:SetStereoTarget(" + std::to_string(eye) + ")"); }
    int32_t GetRendererType() override { return rendererType; }
    // The index is kept in a field rather than in the line, since it depends on how many frames
    // ran before the test and would make the expected journal vary.
    void BeginDynamicBufferFrame(uint32_t frameIndex) override
    {
        Record("device:BeginDynamicBufferFrame");
        lastFrameIndex = frameIndex;
    }

    // With the default, a rendered frame is presented at its own end and framePendingPresent is
    // false afterwards.
    bool presentAtFrameEnd = true;
    // False puts the fence wait before the late update; true moves it into the render step, after
    // the cameras.
    bool waitFencesAfterRender = false;
    bool valid = true;
    bool recovers = false;
    bool insideFrame = false;
    bool sRGB = true;
    // Anything but 16, the Metal value, keeps CaptureScreenshots out of the frame, which is why
    // the full expected order has no such line.
    int32_t rendererType = 8;
    uint32_t lastFrameIndex = 0;
};

class RecordingRendering : public PlayerLoopRendering
{
public:
    void StorePreviousFrameMatrices() override { Record("render:StorePreviousFrameMatrices"); }
    void UpdateVisibility() override { Record("render:UpdateVisibility"); }
    void ReleaseUnusedTemporaryRenderTextures() override { Record("render:ReleaseUnusedTemporaryRenderTextures"); }
    void ProcessProceduralMaterialQueue() override { Record("render:ProcessProceduralMaterialQueue"); }
    void PrepareRenderers() override { Record("render:PrepareRenderers"); }
    void UpdateSkinnedMeshes() override { Record("render:UpdateSkinnedMeshes"); }
    void UpdateCamerasWithoutRendering() override { Record("render:UpdateCamerasWithoutRendering"); }
    void RenderAllCameras() override { Record("render:RenderAllCameras"); }
    void SetBackBufferActive() override { Record("render:SetBackBufferActive"); }
    void RenderDisplayCameras(int32_t displayIndex) override
    {
        Record("render:RenderDisplayCameras(" + std::to_string(displayIndex) + ")");
    }
    void ReleaseIntermediateRenderers() override { Record("render:ReleaseIntermediateRenderers"); }
    void ProcessPendingShaderChanges() override { Record("render:ProcessPendingShaderChanges"); }
};

class RecordingInput : public PlayerLoopInput
{
public:
    void GetPointerPosition(float& outX, float& outY) override
    {
        outX = pointerX;
        outY = pointerY;
    }
    void CombineAxisSources() override { Record("input:CombineAxisSources"); }
    // The first call in a frame answers with focus and the second, at the frame's end, with
    // focusAfterSample. With false and true the loop sees focus gained within one frame. The call
    // overwrites focus, so a test must set both fields again before each frame it checks.
    bool GetInputFocus() override
    {
        const bool result = focus;
        // A focus change lands between the sample and the end of the frame.
        focus = focusAfterSample;
        return result;
    }
    void ResetInputAxes() override { Record("input:ResetInputAxes"); }
    void ClearFrameInput() override { Record("input:ClearFrameInput"); }
    void ClearGUIEvents() override { Record("input:ClearGUIEvents"); }

    // This point lies inside the 100 by 50 screen of RecordingScreen, so a test that leaves it
    // alone gets SetCursorInsideWindow(1).
    float pointerX = 10.0f;
    float pointerY = 10.0f;
    bool focus = false;
    bool focusAfterSample = false;
};

class RecordingScreen : public PlayerLoopScreen
{
public:
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    void SetCursorInsideWindow(bool inside) override { Record("screen:SetCursorInsideWindow" + Flag(inside)); }
    // A request is reported once: the exchange clears it, so the following frame finds none. The
    // line is written whether or not a request was pending.
    bool ApplyPendingResolution() override
    {
        Record("screen:ApplyPendingResolution");
        return std::exchange(pendingResolution, false);
    }
    void SetCurrentDisplay(int32_t displayIndex) override
    {
        Record("screen:SetCurrentDisplay(" + std::to_string(displayIndex) + ")");
    }
    bool IsStereoscopic() override { return stereo; }
    void CaptureScreenshots() override { Record("screen:CaptureScreenshots"); }

    int32_t width = 100;
    int32_t height = 50;
    bool pendingResolution = false;
    bool stereo = false;
};

class RecordingPlatform : public PlayerLoopPlatform
{
public:
    void RunBackgroundJobCompletions() override { Record("platform:RunBackgroundJobCompletions"); }
    void DetachFinishedStreamedBundles() override { Record("platform:DetachFinishedStreamedBundles"); }
    void DeliverPendingEvents() override { Record("platform:DeliverPendingEvents"); }
    void SendQueuedMessages() override { Record("platform:SendQueuedMessages"); }
    void DrainGameCenterCallbackQueue() override { Record("platform:DrainGameCenterCallbackQueue"); }
    int32_t GetDisplayCount() override { return displayCount; }
    // Display 0 is active whatever the flag says, while all higher displays share the one flag.
    bool IsDisplayActive(int32_t displayIndex) override { return displayIndex == 0 || otherDisplaysActive; }

    int32_t displayCount = 1;
    bool otherDisplaysActive = false;
};

// Calls that are not overridden here stay with the null module and leave no journal line.
class RecordingAudio : public audiomoduletest::NullAudioModule
{
public:
    void SceneLoadMediaPlayers() override { Record("audio:SceneLoadMediaPlayers"); }
    void SetSystemPause(bool paused) override { Record("audio:SetSystemPause" + Flag(paused)); }
    void FixedUpdate() override { Record("audio:FixedUpdate"); }
    void Update() override { Record("audio:Update"); }
    void QuitMediaPlayers() override { Record("audio:QuitMediaPlayers"); }
    void UpdateMediaPlayers() override { Record("audio:UpdateMediaPlayers"); }
};

class RecordingParticles : public IParticleSystem
{
public:
    void FinishUpdate() override { Record("particles:FinishUpdate"); }
};

class RecordingObserver : public PlayerFrameObserver
{
public:
    void Notify() override { Record("observer"); }
};

// The mouse-event dispatch is the scripting bridge's core method call.
class MouseEventBridge : public gotest::ExecutionOrderBridge
{
public:
    // Replaces the base bridge's handling: a core call with another method or another argument
    // count is dropped without a line.
    void InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount) override
    {
        if (method == kCoreMethodDoSendMouseEvents && argCount == 1)
            Record("script:DoSendMouseEvents(" + std::to_string(args[0]) + ")");
    }
};

// A legacy network manager at its context index.
class RecordingNetworkManager : public GlobalGameManager
{
public:
    // The test makes this object on the stack, so its context index has to be emptied before the
    // test body ends.
    RecordingNetworkManager() : GlobalGameManager(kMemBaseObject, ObjectCreationMode::CreateDefault) {}
    void NetworkFrameUpdate() override { Record("network:FrameUpdate"); }
};

class RecordingMainThreadCall : public MainThreadCallItem
{
public:
    void Run() override { Record("main thread call"); }
};

// Delayed calls that journal their phase and schedule themselves again, so
// each runs once per update of its phase.
int JournalDelayedCall(Object* object, void* userData)
{
    // The phase travels inside the user data pointer as a plain integer. It labels the journal
    // line and also selects the phase in which the call is scheduled again.
    const uint32_t mode = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(userData));
    Record("delayed " + std::to_string(mode));
    // With no delay the new call is due at once, yet it waits for the next update of its phase.
    // Otherwise one update would go on running it without end.
    GetDelayedCallManager().CallDelayed(&JournalDelayedCall, object, userData, nullptr, mode, 0.0f, 0.0f);
    return 0;
}

// Does not schedule itself again, so its single line marks the one frame that reached its time.
int JournalTimedCall(Object*, void*)
{
    Record("timed call");
    return 0;
}

// ---------------------------------------------------------------------------

class Player_PlayerLoop : public gotest::GameObjectTest
{
protected:
    // Saves and then empties what a frame can reach: hook table, loop state, four managers, audio,
    // particles and services. It then installs a time manager on the test clock and a delayed-call
    // manager, so a test starts from an otherwise empty loop and adds what it needs.
    void SetUp() override
    {
        gotest::GameObjectTest::SetUp();
        m_PreviousBridge = SetScriptingBridge(&m_MouseBridge);
        // The table and the state are saved as copies and reset in place, because the loop reaches
        // both through global accessors.
        m_SavedHooks = GetPlayerLoopHookTable();
        GetPlayerLoopHookTable() = PlayerLoopHookTable();
        m_SavedState = GetPlayerLoopState();
        GetPlayerLoopState() = PlayerLoopState{};

        ManagerContext& context = GetManagerContext();
        for (int index : {ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager,
                          ManagerContext::kBuildSettings, ManagerContext::kNetworkManager})
        {
            // An empty index is saved as null, so TearDown empties it again rather than leaving
            // the test's manager there.
            m_SavedManagers.emplace_back(index, context.GetManager(index));
            context.SetManager(index, nullptr);
        }
        // Read before the time manager below is constructed and written back after it is deleted,
        // so whatever its construction or deletion does to the interface is undone.
        m_PreviousTimeInterface = GetTimeManagerInterface();
        time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // The clock value and the clock function are both in place before ResetTime, so nothing
        // that the reset reads comes from the real clock. The frame times in the tests count from
        // 0, not from 50.
        s_LoopTestClock = 50.0;
        time->SetClock(&LoopTestClock);
        time->ResetTime(true);
        context.SetManager(ManagerContext::kTimeManager, time);
        delayedCalls = new DelayedCallManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        SetDelayedCallManager(delayedCalls);

        m_PreviousAudio = SetIAudio(nullptr);
        m_PreviousParticles = SetIParticleSystem(nullptr);
        m_Services = std::make_unique<playerlooptest::EmptyLoopServices>();
    }

    void TearDown() override
    {
        // Ended first because it was created last; the rest of the teardown then runs without it.
        m_Services.reset();
        SetIAudio(m_PreviousAudio);
        SetIParticleSystem(m_PreviousParticles);

        // The calls that schedule themselves again leave entries pending after a frame. They are
        // dropped while the manager still exists and before the base fixture is torn down.
        delayedCalls->ClearAll();
        ManagerContext& context = GetManagerContext();
        // The context gets its earlier managers back before the deletes below, so it does not hold
        // a pointer to a deleted manager.
        for (const auto& [index, manager] : m_SavedManagers)
            context.SetManager(index, manager);
        delete delayedCalls;
        delete time;
        SetTimeManagerInterface(m_PreviousTimeInterface);

        GetPlayerLoopState() = m_SavedState;
        GetPlayerLoopHookTable() = m_SavedHooks;
        SetScriptingBridge(m_PreviousBridge);
        gotest::GameObjectTest::TearDown();
    }

    // Installs the fixture's own members by address. A test that wants a special hook in one slot
    // must set it after this call, which fills every slot but the unused one.
    void InstallEverything()
    {
        FillRecordingSlots(GetPlayerLoopHookTable(), std::make_integer_sequence<int, kPlayerLoopHookCount>());
        SetPlayerLoopDevice(&device);
        SetPlayerLoopRendering(&rendering);
        SetPlayerLoopInput(&input);
        SetPlayerLoopScreen(&screen);
        SetPlayerLoopPlatform(&platform);
        SetIAudio(&audio);
        SetIParticleSystem(&particles);
    }

    // An active game object with one behaviour in the three script phases.
    void AddBehaviour()
    {
        GameObject* go = Make<GameObject>("go");
        gotest::TestBehaviour* behaviour = Make<gotest::TestBehaviour>("b");
        go->AddComponentInternal(behaviour);
        // Activated last, when the behaviour is already attached to the object.
        go->SetActive(true);
        // Remembered so that AddDelayedCalls, when called afterwards, ties its calls to this
        // object instead of making a second one.
        anchor = go;
    }

    // Delayed calls in the start-of-frame, fixed-step, frame and end-of-frame
    // phases, each running once per update of its phase.
    void AddDelayedCalls()
    {
        if (anchor == nullptr)
            anchor = Make<GameObject>("anchor");
        for (uint32_t mode : {kDelayedCallStartOfFrame, kDelayedCallFixedStep, kDelayedCallDynamicFrame,
                              kDelayedCallEndOfFrame})
        {
            // The mode is passed twice: as user data, where the callback reads it, and as the
            // phase, which the manager uses.
            delayedCalls->CallDelayed(&JournalDelayedCall, anchor, reinterpret_cast<void*>(uintptr_t{mode}), nullptr,
                                      mode, 0.0f, 0.0f);
        }
    }

    // Moves the clock and runs one frame.
    void Frame(double seconds, bool performRendering = true, PlayerFrameObserver* observer = nullptr)
    {
        // The clock moves before the loop runs, so the gap counts as the time since the previous
        // frame.
        s_LoopTestClock += seconds;
        PlayerLoop(false, performRendering, observer);
    }

    // The reset frame and the first moving frame (0.02), then an empty journal.
    void Settle()
    {
        // Gaps of 0 are enough, since neither frame measures one: the reset frame stays at time 0
        // and the first moving frame advances by 0.02. Frame time and fixed time are then both
        // 0.02, and the frame count is 2.
        Frame(0.0);
        Frame(0.0);
        Journal().clear();
    }

    // Compares whole lines, so "hook 4" does not count "hook 43(0)", and a display slot is found
    // only with its display number.
    static int Count(const std::string& line)
    {
        int count = 0;
        for (const std::string& entry : Journal())
            count += entry == line ? 1 : 0;
        return count;
    }

    TimeManager* time = nullptr;
    DelayedCallManager* delayedCalls = nullptr;
    GameObject* anchor = nullptr;
    RecordingDevice device;
    RecordingRendering rendering;
    RecordingInput input;
    RecordingScreen screen;
    RecordingPlatform platform;
    RecordingAudio audio;
    RecordingParticles particles;
    MouseEventBridge m_MouseBridge;

private:
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
    PlayerLoopHookTable m_SavedHooks;
    PlayerLoopState m_SavedState{};
    std::vector<std::pair<int, Object*>> m_SavedManagers;
    TimeManagerInterface* m_PreviousTimeInterface = nullptr;
    IAudio* m_PreviousAudio = nullptr;
    IParticleSystem* m_PreviousParticles = nullptr;
    std::unique_ptr<playerlooptest::EmptyLoopServices> m_Services;
};
}  // namespace

// Compares the whole journal of one frame, so a step that is added, dropped or moved makes it
// fail. A deliberate change to the loop's order has to be made in these lists too.
TEST_F(Player_PlayerLoop, OneFrameRunsEveryStepInOrder)
{
    InstallEverything();
    AddBehaviour();
    AddDelayedCalls();
    BuildSettings buildSettings(kMemBaseObject, ObjectCreationMode::CreateDefault);
    buildSettings.usesOnMouseEvents = true;
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, &buildSettings);
    RecordingNetworkManager network;
    GetManagerContext().SetManager(ManagerContext::kNetworkManager, &network);
    Settle();

    // Queued after Settle, whose two frames would have run it and whose clear would have removed
    // its line.
    GetMainThreadCallQueue().Enqueue(QUARN_NEW(RecordingMainThreadCall, kMemMessageLoop)());
    RecordingObserver observer;
    // The fixture does not reset this index, so the test compares against the value found here and
    // not against a constant.
    const uint32_t frameIndex = GetPlayerLoopFrameIndex();
    // From 0.02 to 0.07: fixed steps at 0.04 and 0.06.
    Frame(0.05, true, &observer);

    // The tail that both fixed steps share. Their beginnings differ, because slot 10 runs in the
    // first step of a frame and not in later ones.
    const std::vector<std::string> fixedStep = {
        "hook 11", "hook 12", "hook 13", "hook 14", "hook 15", "hook 16", "delayed 1",
    };
    // Slot numbers name places, not an order: slot 1 runs before slot 0, and slot 48 long before
    // slot 6. The main thread call comes before the first fixed step, so its effects are visible
    // to all script phases of the frame.
    std::vector<std::string> expected = {
        "render:StorePreviousFrameMatrices",
        "device:ServiceAsyncUploads",
        "hook 1", "hook 0", "hook 2", "hook 3", "hook 4", "hook 5",
        "platform:RunBackgroundJobCompletions",
        "screen:SetCursorInsideWindow(1)",
        "platform:DetachFinishedStreamedBundles",
        "render:UpdateVisibility",
        "render:ReleaseUnusedTemporaryRenderTextures", "hook 48",
        "hook 6",
        "input:CombineAxisSources",
        "hook 31",
        "delayed 4",
        "platform:DeliverPendingEvents",
        "main thread call",
        "hook 8",
        // First fixed step.
        "hook 9", "hook 10", "audio:FixedUpdate", "b:fixed",
    };
    expected.insert(expected.end(), fixedStep.begin(), fixedStep.end());
    // Second fixed step: no slot 10.
    for (const char* line : {"hook 9", "audio:FixedUpdate", "b:fixed"})
        expected.push_back(line);
    expected.insert(expected.end(), fixedStep.begin(), fixedStep.end());
    // Several lines follow from the defaults of the recording services. The fence wait precedes
    // the late update, StartFrame appears because no device frame is open, the sRGB pair ends with
    // (1) because output began as sRGB, and ResetInputAxes is absent because no focus was gained.
    // "delayed 2" occurs twice because that phase is updated after the update and again after the
    // late update.
    const std::vector<std::string> rest = {
        "hook 17", "hook 18",
        "hook 19",
        "script:DoSendMouseEvents(1)",
        "hook 20", "hook 21",
        "b:update",
        "hook 22",
        "delayed 2",
        "hook 23",
        "hook 24", "hook 25", "hook 26",
        "network:FrameUpdate",
        "hook 27",
        "device:WaitAsyncJobFences",
        "hook 28",
        "b:late",
        "hook 45", "hook 32",
        "delayed 2",
        "hook 30", "hook 39", "hook 40",
        "audio:Update",
        "hook 33", "hook 34", "hook 35",
        "render:ProcessProceduralMaterialQueue",
        "particles:FinishUpdate", "render:PrepareRenderers",
        "hook 36",
        "observer",
        "render:UpdateSkinnedMeshes",
        "platform:SendQueuedMessages",
        "observer",
        "audio:UpdateMediaPlayers", "hook 37",
        "hook 38",
        "hook 41", "hook 42",
        // The render step.
        "render:RenderAllCameras", "render:SetBackBufferActive", "device:StartFrame",
        "screen:SetCurrentDisplay(0)", "device:SetActiveDisplay(0)", "render:RenderDisplayCameras(0)", "hook 43(0)",
        "device:SetSRGBOutput(0)", "hook 44(0)", "device:SetSRGBOutput(1)",
        "device:FinishAllAsyncCommands", "render:SetBackBufferActive", "screen:SetCurrentDisplay(0)",
        // End-of-frame calls, present.
        "delayed 32", "hook 46",
        "device:FinishFrame", "device:SetFlipProjectionY(0)", "device:ShowFrame",
        "render:ReleaseIntermediateRenderers",
        "hook 47",
        "screen:ApplyPendingResolution",
        "input:ClearFrameInput", "input:ClearGUIEvents", "render:ProcessPendingShaderChanges",
        "platform:DrainGameCenterCallbackQueue",
        "device:BeginDynamicBufferFrame",
        "device:ClearStats",
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(Count("hook 29"), 0);
    EXPECT_EQ(Count("hook 7"), 0) << "the time scale is 1";
    // The index has already advanced when the device receives it, so the global value and the
    // device's copy are both the captured value plus one.
    EXPECT_EQ(GetPlayerLoopFrameIndex(), frameIndex + 1);
    EXPECT_EQ(device.lastFrameIndex, frameIndex + 1);
    EXPECT_FALSE(GetPlayerLoopState().inPlayerLoop);
    EXPECT_TRUE(GetPlayerLoopState().presentedOnce);
    EXPECT_FALSE(GetPlayerLoopState().framePendingPresent);
    EXPECT_EQ(GetPlayerLoopState().frameObserver, &observer);

    // The mouse events follow the build setting.
    buildSettings.usesOnMouseEvents = false;
    Journal().clear();
    // The network manager stays installed, so its line shows that its update does not depend on
    // the mouse-event setting.
    Frame(0.02);
    EXPECT_EQ(Count("script:DoSendMouseEvents(1)"), 0);
    EXPECT_EQ(Count("network:FrameUpdate"), 1);

    // Both objects live on this function's stack and are about to go, so the context must let go
    // of them here; TearDown would be too late.
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, nullptr);
    GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
}

// Frames over a sequence of clock readings: the fixed steps each frame runs
// (with slot 10 once, and the fixed-step delayed calls after each), slot 7
// only while the time scale is 0, and a timed delayed call in the frame that
// first reaches its time.
TEST_F(Player_PlayerLoop, FramesOverASequenceOfClockReadings)
{
    InstallEverything();
    AddBehaviour();
    AddDelayedCalls();
    // Scheduled before the first frame, with 0.3 s to wait. Frame times run 0, 0.02, 0.07 and
    // 0.075, then the stall jumps to about 0.408, so the call runs in the fifth frame.
    delayedCalls->CallDelayed(&JournalTimedCall, anchor, nullptr, nullptr, kDelayedCallDynamicFrame, 0.3f, 0.0f);

    struct FrameCase
    {
        const char* what;
        // Seconds the clock moves, which is not always the frame's delta: the reset frame ignores
        // its 0.5, the next frame turns 0.5 into 0.02, and the stall's 3.0 counts as 1/3.
        double gap;
        float scale;
        int fixedSteps;
        // Whether slot 7 runs. The case with scale -5e-7 expects it too, so a scale that is merely
        // close to 0 counts as stopped.
        bool stoppedHook;
        bool timedCall;
        // False when time moves back: the phase calls, scheduled at the
        // previous frame time, are not due.
        bool phaseCallsDue = true;
    };
    // Each case continues from the one before. The stall moves frame time from 0.075 to about
    // 0.408, with fixed steps at 0.08, 0.10 and so on up to 0.40, which makes 17. Time then holds
    // until 40 ms lead to 0.448, with steps at 0.42 and 0.44. At scale 2, 20 ms count as 0.04 and
    // lead to 0.488, with steps at 0.46 and 0.48.
    const FrameCase frames[] = {
        {"reset frame: time stands still, the first fixed step runs", 0.5, 1.0f, 1, false, false},
        {"first moving frame: 0.02", 0.5, 1.0f, 1, false, false},
        {"0.05 s: two steps", 0.05, 1.0f, 2, false, false},
        {"5 ms: none due", 0.005, 1.0f, 0, false, false},
        {"stall: 1/3 s of steps", 3.0, 1.0f, 17, false, true},
        {"time scale 0", 0.1, 0.0f, 0, true, false},
        {"stall at time scale 0", 1.0, 0.0f, 0, true, false},
        {"negative scale near 0", 0.02, -5e-7f, 0, true, false, false},
        {"scale 1 again, 40 ms", 0.04, 1.0f, 2, false, false},
        {"scale 2, 20 ms: two steps", 0.02, 2.0f, 2, false, false},
    };
    double previousFrameTime = 0.0;
    for (const FrameCase& frame : frames)
    {
        SCOPED_TRACE(frame.what);
        // Set before the clock moves, so the new scale applies to the whole gap of this frame.
        time->SetTimeScale(frame.scale);
        Journal().clear();
        Frame(frame.gap);
        EXPECT_EQ(Count("hook 9"), frame.fixedSteps);
        EXPECT_EQ(Count("b:fixed"), frame.fixedSteps);
        EXPECT_EQ(Count("audio:FixedUpdate"), frame.fixedSteps);
        EXPECT_EQ(Count("delayed 1"), frame.fixedSteps);
        // Slot 10 depends on whether the frame has a fixed step, not on how many: 17 steps give
        // one call, no step gives none.
        EXPECT_EQ(Count("hook 10"), frame.fixedSteps > 0 ? 1 : 0);
        EXPECT_EQ(Count("hook 7"), frame.stoppedHook ? 1 : 0);
        EXPECT_EQ(Count("timed call"), frame.timedCall ? 1 : 0);
        // Every frame runs its script phases once, and each phase's calls.
        EXPECT_EQ(Count("b:update"), 1);
        EXPECT_EQ(Count("b:late"), 1);
        EXPECT_EQ(Count("delayed 4"), frame.phaseCallsDue ? 1 : 0);
        EXPECT_EQ(Count("delayed 2"), frame.phaseCallsDue ? 2 : 0);
        // Calls that were not due in the negative-scale frame are late, not lost: the case after
        // it expects them again without anything being rescheduled by the test.
        EXPECT_EQ(Count("delayed 32"), frame.phaseCallsDue ? 1 : 0);
        // The comparison is exact, since a scale of 0 adds nothing. The case with -5e-7 is left
        // out because it moves time back by 0.02 times 5e-7, about 1e-8 s.
        if (frame.scale == 0.0f)
            EXPECT_EQ(time->GetFrameTime(), previousFrameTime);
        previousFrameTime = time->GetFrameTime();
        // Fixed time never runs ahead of frame time, nor a step behind.
        EXPECT_LE(time->GetFixedTime(), time->GetFrameTime());
        if (frame.scale > 0.0f)
            EXPECT_GT(time->GetFixedTime() + time->GetFixedDeltaTime(), time->GetFrameTime());
    }
    // The reset frame and the frames with stopped time count as well, so ten cases give ten
    // frames.
    EXPECT_EQ(time->GetFrameCount(), static_cast<int32_t>(std::size(frames)));
}

namespace
{
// What a script reads of the frame clock, through the scripting API's Time
// calls: in the fixed steps (a module slot that runs after the fixed-update
// scripts) and in the update scripts.
struct ScriptClockReading
{
    float time;
    // Read after the script's work, to be compared with the first field.
    float timeAgain;
    // Inside a fixed step this reads the length of that step; in the update it reads the delta of
    // the frame.
    float delta;
    float sinceLoad;
    float unscaled;
    float unscaledDelta;
    int32_t frame;
    // Taken from the clock at the moment of the call, whereas the fields above it hold still
    // during a frame.
    float realtime;
    float realtimeAfterWork;
};
// Kept outside the test because the hook that fills it is a plain function and cannot capture
// anything. The test must clear it before the frame it wants to look at.
std::vector<ScriptClockReading> s_FixedReadings;
std::vector<ScriptClockReading> s_UpdateReadings;
// How long the update script works between its two real-time reads.
double s_UpdateWorkSeconds = 0.0;

// The order of reads matters: the first real-time read comes before the simulated work, and the
// second one and timeAgain come after it. That is what separates clocks that move during a frame
// from those that do not.
ScriptClockReading ReadScriptClock(double workSeconds)
{
    ScriptClockReading reading;
    reading.time = QuarnEngine::Time::get_time();
    reading.delta = QuarnEngine::Time::get_deltaTime();
    reading.sinceLoad = QuarnEngine::Time::get_timeSinceLevelLoad();
    reading.unscaled = QuarnEngine::Time::get_unscaledTime();
    reading.unscaledDelta = QuarnEngine::Time::get_unscaledDeltaTime();
    reading.frame = QuarnEngine::Time::get_frameCount();
    reading.realtime = QuarnEngine::Time::get_realtimeSinceStartup();
    // The script works a while: only the real time moves.
    s_LoopTestClock += workSeconds;
    reading.realtimeAfterWork = QuarnEngine::Time::get_realtimeSinceStartup();
    reading.timeAgain = QuarnEngine::Time::get_time();
    return reading;
}

void ReadScriptClockInFixedStep()
{
    // No work is simulated here, so the clock does not move during the fixed steps.
    s_FixedReadings.push_back(ReadScriptClock(0.0));
}
}  // namespace

TEST_F(Player_PlayerLoop, ScriptsReadTheFrameClockThroughTheTimeCalls)
{
    // The Time calls below go through the internal call table, so it must be filled before a
    // script reads the clock.
    RegisterAllInternalCalls();
    InstallEverything();
    // Replaces the recorder that InstallEverything put into this slot; the other way round, the
    // recorder would win and no reading would be taken.
    GetPlayerLoopHookTable().SetHook(kHookDirectorPhase0, &ReadScriptClockInFixedStep);
    GameObject* go = Make<GameObject>("go");
    gotest::TestBehaviour* behaviour = Make<gotest::TestBehaviour>("b");
    go->AddComponentInternal(behaviour);
    go->SetActive(true);
    behaviour->onUpdate = [] { s_UpdateReadings.push_back(ReadScriptClock(s_UpdateWorkSeconds)); };
    s_FixedReadings.clear();
    s_UpdateReadings.clear();

    // The first frame: its update already counts a frame.
    Frame(0.0);
    ASSERT_EQ(s_UpdateReadings.size(), 1u);
    EXPECT_GE(s_UpdateReadings[0].frame, 1);
    EXPECT_EQ(s_UpdateReadings[0].frame, time->GetFrameCount());
    // The first moving frame, which brings frame time and fixed time to 0.02. The next 0.05 s then
    // lead to 0.07, with fixed steps at 0.04 and 0.06.
    Frame(0.0);

    // 50 ms: two fixed steps of 0.02 each, then the update at the frame's
    // time with the frame's delta.
    s_FixedReadings.clear();
    s_UpdateReadings.clear();
    s_UpdateWorkSeconds = 0.25;
    Frame(0.05);
    // Later updates leave the clock alone. The 0.25 already added stays in it, so the next frame's
    // gap is 0.30 and not 0.05, but the level load ahead of that frame keeps the gap from
    // counting.
    s_UpdateWorkSeconds = 0.0;
    ASSERT_EQ(s_FixedReadings.size(), 2u);
    ASSERT_EQ(s_UpdateReadings.size(), 1u);
    const ScriptClockReading& update = s_UpdateReadings[0];
    for (const ScriptClockReading& fixed : s_FixedReadings)
    {
        // Compared exactly, because the step length is handed out as it is and not computed from
        // two times.
        EXPECT_EQ(fixed.delta, 0.02f) << "the fixed step inside the fixed loop";
        EXPECT_LE(fixed.time, update.time);
        EXPECT_EQ(fixed.frame, update.frame);
    }
    // The readings are floats near 0.04 and 0.06, and their difference can be off in the last
    // digits, hence the tolerance.
    EXPECT_NEAR(s_FixedReadings[1].time - s_FixedReadings[0].time, 0.02f, 1e-6f);
    EXPECT_NEAR(update.delta, 0.05f, 1e-6f);
    EXPECT_NEAR(update.unscaledDelta, 0.05f, 1e-6f);
    // The script's value is the double frame time narrowed to float, so the same cast gives an
    // exact match.
    EXPECT_EQ(update.time, static_cast<float>(time->GetFrameTime()));
    // Time stands still within a frame; real time is read at each call.
    EXPECT_EQ(update.timeAgain, update.time);
    EXPECT_NEAR(update.realtimeAfterWork - update.realtime, 0.25f, 1e-5f);
    EXPECT_GE(update.realtime, update.unscaled);

    // A level finished loading: the next frame's time since the load is 0,
    // the one after that has moved by one first step.
    time->DidFinishLoadingLevel();
    s_UpdateReadings.clear();
    Frame(0.05);
    Frame(0.05);
    ASSERT_EQ(s_UpdateReadings.size(), 2u);
    EXPECT_EQ(s_UpdateReadings[0].sinceLoad, 0.0f);
    // The gap was 0.05, but the second frame after a load is again a first moving frame and
    // advances by 0.02.
    EXPECT_NEAR(s_UpdateReadings[1].sinceLoad, 0.02f, 1e-6f);
    // A level load restarts the time since load alone; the game time and the frame count carry on.
    EXPECT_GT(s_UpdateReadings[1].time, s_UpdateReadings[1].sinceLoad);
    EXPECT_EQ(s_UpdateReadings[1].frame, s_UpdateReadings[0].frame + 1);
    // Stops the behaviour from adding readings should it be updated again after this test body.
    behaviour->onUpdate = nullptr;
}

TEST_F(Player_PlayerLoop, AFrameWithoutRenderingSkipsEveryRenderingStep)
{
    InstallEverything();
    AddDelayedCalls();
    Settle();
    Frame(0.05, false);
    // The end-of-frame delayed calls and slot 46 belong to rendering and drop out with it. No
    // present from an earlier frame is left over either, because the settle frames were presented
    // at their own ends.
    for (const char* line : {"render:UpdateVisibility", "render:UpdateSkinnedMeshes", "hook 34", "hook 37",
                             "audio:UpdateMediaPlayers", "render:RenderAllCameras", "delayed 32", "hook 46",
                             "device:FinishFrame", "device:ShowFrame", "screen:CaptureScreenshots"})
        EXPECT_EQ(Count(line), 0) << line;
    // The rest of the frame runs.
    for (const char* line : {"hook 33", "hook 35", "audio:Update", "delayed 2", "hook 47", "device:ClearStats"})
        EXPECT_EQ(Count(line), line == std::string("delayed 2") ? 2 : 1) << line;
    EXPECT_FALSE(GetPlayerLoopState().performRendering);
}

TEST_F(Player_PlayerLoop, AFrameWithNothingInstalledStillMovesTimeAndRunsScripts)
{
    AddBehaviour();
    AddDelayedCalls();
    // Three frames are run by hand instead of with Settle, which would clear the journal; the
    // counts below cover all three.
    Frame(0.0);
    Frame(0.0);
    Frame(0.05);
    EXPECT_EQ(time->GetFrameCount(), 3);
    // 0 from the reset frame, 0.02 from the first moving frame and 0.05 from the third.
    EXPECT_NEAR(time->GetFrameTime(), 0.07, 1e-6);
    EXPECT_EQ(Count("b:update"), 3);
    EXPECT_EQ(Count("b:late"), 3);
    // One step in the reset frame, one in the first moving frame, and two in the third, at 0.04
    // and 0.06.
    EXPECT_EQ(Count("b:fixed"), 4);
    EXPECT_EQ(Count("delayed 32"), 3) << "the end-of-frame calls of a rendered frame";
    // A frame was asked to render, but with no device there is nothing that could wait for a
    // present.
    EXPECT_FALSE(GetPlayerLoopState().framePendingPresent);

    // Without a time manager nothing moves and no fixed step runs.
    GetManagerContext().SetManager(ManagerContext::kTimeManager, nullptr);
    Journal().clear();
    Frame(1.0);
    EXPECT_EQ(Count("b:fixed"), 0);
    EXPECT_EQ(Count("b:update"), 1);
    GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
}

namespace
{
// Asks for a frame with rendering and for one without, since both must be refused in the same way.
void EnterPlayerLoopFromAHook()
{
    Record("hook 22: nested frame");
    PlayerLoop(false, true, nullptr);
    PlayerLoop(false, false, nullptr);
}
}  // namespace

TEST_F(Player_PlayerLoop, AFrameStartedInsideAFrameIsRefusedAndTheOuterFrameGoesOn)
{
    InstallEverything();
    AddBehaviour();
    Settle();
    // Set after Settle, so the two settle frames run without nested calls and the log below
    // belongs to one frame.
    GetPlayerLoopHookTable().SetHook(22, &EnterPlayerLoopFromAHook);
    LogCapture log;
    Frame(0.02);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Two entries also show that a refusal leaves the in-frame flag set: had the first nested call
    // cleared it, the second would have run a frame instead of logging.
    ASSERT_EQ(entries.size(), 2u);
    for (const LogCapture::Entry& entry : entries)
    {
        EXPECT_EQ(entry.message,
                  "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                  "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                  "troubleshoot it.");
        EXPECT_EQ(entry.type, LogType_Error);
    }
    // One frame's worth of everything: the nested calls ran nothing.
    EXPECT_EQ(Count("b:update"), 1);
    EXPECT_EQ(Count("hook 23"), 1);
    EXPECT_EQ(Count("device:ShowFrame"), 1);
    // Two settle frames and the outer one; a nested call that moved time would make it more.
    EXPECT_EQ(time->GetFrameCount(), 3);
    EXPECT_FALSE(GetPlayerLoopState().inPlayerLoop);

    // The next frame runs normally.
    GetPlayerLoopHookTable().SetHook(22, &RecordLoopHook<22>);
    Frame(0.02);
    // The journal was not cleared in between, so this is one update from the outer frame and one
    // from the new frame.
    EXPECT_EQ(Count("b:update"), 2);
}

TEST_F(Player_PlayerLoop, ALostDeviceSkipsOnlyTheRenderStep)
{
    InstallEverything();
    Settle();
    device.valid = false;
    device.recovers = false;
    LogCapture log;
    Frame(0.02);
    // One message for the whole frame, logged as plain information and not as an error, although
    // several steps were skipped.
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Skipped rendering frame because GfxDevice is in invalid state (device lost)"});
    EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Log});
    EXPECT_EQ(Count("device:HandleInvalidState"), 1);
    // Some of these steps come before the render step, so they depend on the device state on their
    // own and not on the outcome of the recovery attempt.
    for (const char* line : {"render:RenderAllCameras", "hook 43(0)", "hook 34", "hook 37", "audio:UpdateMediaPlayers",
                             "render:UpdateSkinnedMeshes"})
        EXPECT_EQ(Count(line), 0) << line;
    // The rest of the frame, end-of-frame calls and present included.
    for (const char* line : {"hook 46", "device:ShowFrame", "hook 47", "device:ClearStats"})
        EXPECT_EQ(Count(line), 1) << line;

    // A device that recovers renders.
    Journal().clear();
    // From now on HandleInvalidState succeeds and marks the device valid, which lets the render
    // step go on within the same frame.
    device.recovers = true;
    Frame(0.02);
    EXPECT_EQ(Count("device:HandleInvalidState"), 1);
    EXPECT_EQ(Count("render:RenderAllCameras"), 1);
    // Slot 37 comes before the render step: its frame still saw the lost
    // device; the next one does not.
    EXPECT_EQ(Count("hook 37"), 0);
    Journal().clear();
    Frame(0.02);
    EXPECT_EQ(Count("hook 34"), 1);
    EXPECT_EQ(Count("hook 37"), 1);
}

TEST_F(Player_PlayerLoop, PresentsEarlyOnlyWhenTheDeviceDoesNotPresentAtFrameEnd)
{
    InstallEverything();
    // Turns on the deferred present, where a rendered frame waits until the start of the next one.
    device.presentAtFrameEnd = false;
    Frame(0.0);
    // The first frame presents at its end anyway; later frames leave the
    // rendered frame pending and present it at the start of the next one.
    EXPECT_EQ(Count("device:ShowFrame"), 1);
    EXPECT_TRUE(GetPlayerLoopState().presentedOnce);
    Journal().clear();
    Frame(0.02);
    EXPECT_EQ(Count("device:ShowFrame"), 0);
    EXPECT_TRUE(GetPlayerLoopState().framePendingPresent);
    Journal().clear();
    // This frame begins with one pending from the frame before and presents it right after the
    // cursor update.
    Frame(0.02);
    // Stops the test before the iterator arithmetic below could run past the end of a short
    // journal.
    ASSERT_GE(Journal().size(), 13u);
    // Nine lines come first: two for matrices and uploads, six for slots 0 to 5 and one for the
    // background completions. Entry 9 is therefore the cursor update, and the early present has to
    // follow it directly.
    EXPECT_EQ(std::vector<std::string>(Journal().begin() + 9, Journal().begin() + 13),
              (std::vector<std::string>{"screen:SetCursorInsideWindow(1)", "device:SetFlipProjectionY(0)",
                                        "device:ShowFrame", "device:ClearStats"}));
    EXPECT_EQ(Count("device:ClearStats"), 1) << "cleared at the start, not at the end";

    // An applied resolution change forgets both: the next frame presents at
    // its end again.
    screen.pendingResolution = true;
    // The resolution is applied after the present decision, so the frame just rendered is no
    // longer waiting when this call returns.
    Frame(0.02);
    EXPECT_FALSE(GetPlayerLoopState().presentedOnce);
    EXPECT_FALSE(GetPlayerLoopState().framePendingPresent);
    Journal().clear();
    Frame(0.02);
    // Exactly one present proves that both flags were forgotten. A pending frame left behind would
    // have added a second present at the start, and presentedOnce left set would have removed the
    // one at the end.
    EXPECT_EQ(Count("device:ShowFrame"), 1);
}

TEST_F(Player_PlayerLoop, CursorInsideFollowsThePointerAndFocusGainResetsTheAxes)
{
    InstallEverything();
    struct Case
    {
        float x;
        float y;
        bool inside;
    };
    // The screen is 100 by 50 and both edges belong to it: (0, 0) and (100, 50) are inside, while
    // 100.5 across or 51 up is outside.
    const Case cases[] = {
        {0.0f, 0.0f, true},     {100.0f, 50.0f, true},  {50.0f, 25.0f, true},  {-0.5f, 10.0f, false},
        {10.0f, -1.0f, false},  {100.5f, 10.0f, false}, {10.0f, 51.0f, false},
    };
    for (const Case& c : cases)
    {
        input.pointerX = c.x;
        input.pointerY = c.y;
        Journal().clear();
        Frame(0.02);
        EXPECT_EQ(Count(std::string("screen:SetCursorInsideWindow") + Flag(c.inside)), 1) << c.x << "," << c.y;
    }

    // Focus gained during the frame resets the axes at its end; kept or lost
    // focus does not.
    const std::pair<bool, bool> focus[] = {{false, true}, {true, true}, {true, false}, {false, false}};
    for (const auto& [before, after] : focus)
    {
        // Both fields are set for each pair, because the recorder's first query has already
        // overwritten focus in the previous frame.
        input.focus = before;
        input.focusAfterSample = after;
        Journal().clear();
        Frame(0.02);
        EXPECT_EQ(Count("input:ResetInputAxes"), !before && after ? 1 : 0) << before << after;
    }
}

TEST_F(Player_PlayerLoop, RenderStepWalksTheActiveDisplaysAndBothEyes)
{
    InstallEverything();
    Settle();
    // Three displays with the higher two inactive, so the walk has to pass over displays 1 and 2
    // without touching them.
    platform.displayCount = 3;
    platform.otherDisplaysActive = false;
    // A device frame that is already open must be used as it is, which is why the list below has
    // no StartFrame.
    device.insideFrame = true;
    // Called directly rather than through a whole frame, so the journal holds the render step
    // alone. True asks it to present before it returns.
    PlayerRenderFrame(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "render:RenderAllCameras", "render:SetBackBufferActive",
                             "screen:SetCurrentDisplay(0)", "device:SetActiveDisplay(0)",
                             "render:RenderDisplayCameras(0)", "hook 43(0)", "device:SetSRGBOutput(0)", "hook 44(0)",
                             "device:SetSRGBOutput(1)", "device:FinishAllAsyncCommands",
                             "render:SetBackBufferActive", "device:FinishFrame", "device:SetFlipProjectionY(0)",
                             "device:ShowFrame", "screen:SetCurrentDisplay(0)"}));
    EXPECT_FALSE(GetPlayerLoopState().framePendingPresent);

    // Stereo output draws the GUI once per eye; active second display;
    // fences after rendering.
    Journal().clear();
    platform.displayCount = 2;
    platform.otherDisplaysActive = true;
    screen.stereo = true;
    // Output starts with sRGB off, so putting back the old value must not switch it on.
    device.sRGB = false;
    device.waitFencesAfterRender = true;
    PlayerRenderFrame(false);
    EXPECT_EQ(Count("render:RenderDisplayCameras(1)"), 1);
    // Two eyes for each of the two displays, which gives four calls of slot 44 in all.
    EXPECT_EQ(Count("hook 44(0)"), 2);
    EXPECT_EQ(Count("hook 44(1)"), 2);
    EXPECT_EQ(Count("device:SetStereoTarget(1)"), 2);
    // Two selections of eye 0 per display against one of eye 1, so each display needs eye 0 once
    // more than the eyes alone would ask for.
    EXPECT_EQ(Count("device:SetStereoTarget(0)"), 4);
    EXPECT_EQ(Count("device:SetSRGBOutput(1)"), 0) << "restored to off";
    EXPECT_EQ(Count("device:WaitAsyncJobFences"), 1);
    EXPECT_EQ(Count("device:ShowFrame"), 0);
    // Without a present request the finished picture is only marked as waiting, for a later
    // present to pick up.
    EXPECT_TRUE(GetPlayerLoopState().framePendingPresent);

    // Metal captures screenshots in the loop.
    screen.stereo = false;
    // Switches the recorder to Metal, the renderer type for which the frame itself captures
    // screenshots.
    device.rendererType = 16;
    Journal().clear();
    Frame(0.02);
    EXPECT_EQ(Count("screen:CaptureScreenshots"), 1);
}

TEST_F(Player_PlayerLoop, BatchModeUpdatesCamerasWithoutRenderingOrPresenting)
{
    // The command line is shared by the whole process, so the old one is kept here and parsed
    // again at the end. Without that, the tests after this one would run in batch mode.
    const int savedCount = GetCommandLineArgumentCount();
    const char* const* savedArguments = GetCommandLineArguments();
    // Static storage keeps the array valid beyond this function, in case the command line still
    // refers to it.
    static const char* const kBatchArguments[] = {"player", "-batchmode"};
    ParseCommandLine(2, kBatchArguments);
    // Without batch mode the frame would render normally and the checks below would mean nothing,
    // so the test stops here.
    ASSERT_TRUE(IsBatchMode());

    InstallEverything();
    AddDelayedCalls();
    Settle();
    Frame(0.02);
    EXPECT_EQ(Count("render:UpdateCamerasWithoutRendering"), 1);
    for (const char* line : {"render:RenderAllCameras", "screen:SetCursorInsideWindow(1)", "device:FinishFrame",
                             "device:ShowFrame"})
        EXPECT_EQ(Count(line), 0) << line;
    // The end-of-frame calls still run: batch mode drops the rendering and the present, not the
    // script work tied to the end of a frame.
    EXPECT_EQ(Count("delayed 32"), 1);
    EXPECT_EQ(Count("hook 46"), 1);

    ParseCommandLine(savedCount, savedArguments);
}

namespace
{
struct LoopBackgroundCompletion
{
    const char* name;
    // When set, this completion is queued from inside the callback of its owner; null ends the
    // chain.
    LoopBackgroundCompletion* requeue;
};

void RecordLoopBackgroundCompletion(void* userData)
{
    LoopBackgroundCompletion* completion = static_cast<LoopBackgroundCompletion*>(userData);
    Record(std::string("background:") + completion->name);
    // Queues during the run of the queue itself. The new entry must wait for the next frame, so a
    // chain of completions cannot hold up the current one.
    if (completion->requeue != nullptr)
        GetBackgroundJobQueue().QueueMainThreadCompletion(&RecordLoopBackgroundCompletion, completion->requeue);
}

void* QueueLoopBackgroundCompletionFromAnotherThread(void* userData)
{
    GetBackgroundJobQueue().QueueMainThreadCompletion(&RecordLoopBackgroundCompletion, userData);
    return nullptr;
}
}  // namespace

TEST_F(Player_PlayerLoop, EnginePlatformStepRunsBackgroundCompletionsOncePerFrameAfterTheEarlyHooks)
{
    InstallEverything();
    // Replaces the recording platform with the engine's own steps, so real completions run in
    // place of the recorder's line.
    SetPlayerLoopPlatform(&GetEnginePlatformSteps());
    BackgroundJobQueue& background = GetBackgroundJobQueue();
    background.Init();
    // The settle frames come before anything is queued, as they would run the completions and
    // clear their lines.
    Settle();

    // These three are passed by address and must stay alive until their callbacks have run; "next
    // frame" is used only in the second frame.
    LoopBackgroundCompletion next{"next frame", nullptr};
    LoopBackgroundCompletion first{"first", &next};
    LoopBackgroundCompletion fromWorker{"from another thread", nullptr};
    background.QueueMainThreadCompletion(&RecordLoopBackgroundCompletion, &first);
    Thread worker;
    worker.Run(&QueueLoopBackgroundCompletionFromAnotherThread, &fromWorker);
    // Waiting here makes sure the worker has queued its completion before the frame starts, and it
    // fixes the order: "first" was queued earlier and so must run earlier.
    worker.WaitForExit(false);

    Frame(0.02);
    const std::vector<std::string>& journal = Journal();
    // Position of a line in the journal. A missing line gives the journal's size, which would pass
    // as "after everything", so the counts below check presence first.
    const auto at = [&journal](const std::string& line) {
        return std::distance(journal.begin(), std::find(journal.begin(), journal.end(), line));
    };
    EXPECT_EQ(Count("background:first"), 1);
    EXPECT_EQ(Count("background:from another thread"), 1);
    EXPECT_EQ(Count("background:next frame"), 0);
    // Adjacent positions show that both ran in one go, in the order in which they were queued and
    // whichever thread queued them.
    EXPECT_EQ(at("background:first") + 1, at("background:from another thread"));
    EXPECT_LT(at("hook 5"), at("background:first"));
    EXPECT_LT(at("background:from another thread"), at("screen:SetCursorInsideWindow(1)"));

    Journal().clear();
    Frame(0.02);
    EXPECT_EQ(Count("background:next frame"), 1);
    EXPECT_EQ(Count("background:first"), 0);

    // After the engine's clean-up shut the queue down nothing is queued or run.
    background.QueueMainThreadCompletion(&RecordLoopBackgroundCompletion, &fromWorker);
    // One completion is queued before the shutdown and one after it, and neither may run: the
    // first is dropped and the second is not accepted.
    background.Shutdown();
    background.QueueMainThreadCompletion(&RecordLoopBackgroundCompletion, &fromWorker);
    Journal().clear();
    Frame(0.02);
    EXPECT_EQ(Count("background:from another thread"), 0);
    // The queue is shared by the process, so it is started again for whatever uses it next.
    background.Init();
}

// Uses a table of its own, so no fixture is needed and the table of the player loop is not
// touched.
TEST(Player_PlayerLoopHookTable, SlotsHoldTheirKindOfHookAndSlot29NoneAtAll)
{
    PlayerLoopHookTable table;
    for (int32_t slot = 0; slot < kPlayerLoopHookCount; ++slot)
        EXPECT_FALSE(table.IsSet(slot)) << slot;

    LogCapture log;
    EXPECT_TRUE(table.SetHook(15, &RecordLoopHook<15>));
    EXPECT_TRUE(table.SetDisplayHook(43, &RecordLoopDisplayHook<43>));
    EXPECT_FALSE(table.SetHook(29, &RecordLoopHook<29>));
    EXPECT_FALSE(table.SetHook(43, &RecordLoopHook<43>));
    EXPECT_FALSE(table.SetDisplayHook(15, &RecordLoopDisplayHook<15>));
    EXPECT_FALSE(table.SetHook(-1, &RecordLoopHook<0>));
    EXPECT_FALSE(table.SetHook(49, &RecordLoopHook<0>));
    // The five refusals are the unused slot 29, a plain hook for display slot 43, a display hook
    // for plain slot 15, and the numbers -1 and 49 on either side of the valid range 0 to 48.
    EXPECT_EQ(log.Count("cannot hold"), 5);
    EXPECT_TRUE(table.IsSet(15));
    EXPECT_TRUE(table.IsSet(43));
    EXPECT_FALSE(table.IsSet(29));

    Journal().clear();
    // Of these seven calls two reach a hook. The others find an empty slot (16, 29, 44), a number
    // out of range (49) or a slot of the other kind (15 called with a display), and do nothing.
    table.Call(15);
    table.Call(16);
    table.Call(29);
    table.Call(49);
    table.CallWithDisplay(43, 2);
    table.CallWithDisplay(44, 2);
    table.CallWithDisplay(15, 2);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hook 15", "hook 43(2)"}));
    // A null hook is accepted and empties the slot again.
    EXPECT_TRUE(table.SetHook(15, nullptr));
    EXPECT_FALSE(table.IsSet(15));
    // The journal is shared between tests and this one has no fixture to clear it.
    Journal().clear();
}

// The audio module and its manager driven by real frames: one kit update per
// frame, fixed steps that reach the manager, and the player's pause reaching
// the manager once however often it is repeated.
uint32_t GetAudioPluginHostStateFlags()
{
    // The test masks the two lowest bits: 1 means playing without a pause, 3 means playing and
    // paused.
    return GetAudioPluginHostState().flags;
}

TEST_F(Player_PlayerLoop, TheAudioModuleRunsInTheFramesAndPausesWithThePlayer)
{
    const FMOD_OUTPUTTYPE previousOutput = AudioKitGetPlatformOutput();
    // Chosen before the audio manager is created and awakened, so that its output is the recording
    // one from the start.
    AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_RECORDING);
    Object* previousManager = GetManagerContext().GetManager(ManagerContext::kAudioManager);
    AudioManager* manager = new AudioManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    manager->Reset();
    GetManagerContext().SetManager(ManagerContext::kAudioManager, manager);
    // Nothing loads this manager from a file, so the test makes the call that brings the audio
    // system up, and checks the result in the next line.
    manager->AwakeFromLoad(0);
    ASSERT_TRUE(manager->IsRunning());
    AudioModule module;
    SetIAudio(&module);
    BuildSettings buildSettings(kMemBaseObject, ObjectCreationMode::CreateDefault);
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, &buildSettings);
    Settle();

    // Created after Settle, so it counts the kit calls of the two frames below and none from the
    // frames before.
    audiotest::KitCallScript script;
    Frame(0.05);
    Frame(0.05);
    EXPECT_EQ(script.Count("System::update"), 2);
    EXPECT_EQ(GetAudioPluginHostStateFlags() & 3u, 1u) << "playing, not paused";

    const PlayerPauseState previousPause = PlayerGetPauseState();
    PlayerSetPauseState(kPlayerRunning, false);
    // 480 ticks rendered while running. They must not appear in the paused total, which would
    // otherwise be 10080.
    AudioKitRenderFrames(manager->GetFMODSystem(), 480);
    PlayerSetPauseState(kPlayerPaused, true);
    EXPECT_TRUE(manager->IsPaused(false));
    AudioKitRenderFrames(manager->GetFMODSystem(), 4800);
    PlayerSetPauseState(kPlayerPaused, true);  // the same state: the pause start stays
    AudioKitRenderFrames(manager->GetFMODSystem(), 4800);
    Frame(0.05);
    EXPECT_EQ(GetAudioPluginHostStateFlags() & 3u, 3u) << "playing and paused";
    PlayerSetPauseState(kPlayerRunning, true);
    EXPECT_FALSE(manager->IsPaused(false));
    // 4800 ticks before the repeated pause and 4800 after it. Had the second pause moved the start
    // of the pause, only the last 4800 would count.
    EXPECT_EQ(manager->GetPausedDSPTicks(), 9600u);

    PlayerSetPauseState(previousPause, false);
    // The module is a local object, so it is uninstalled before the function returns.
    SetIAudio(nullptr);
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, nullptr);
    GetManagerContext().SetManager(ManagerContext::kAudioManager, previousManager);
    // Deleted after the context has its earlier manager back, and before the platform output it
    // was started with is changed.
    delete manager;
    AudioKitSetPlatformOutput(previousOutput);
}
