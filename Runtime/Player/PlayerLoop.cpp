/*
 * Runs one player frame as a fixed sequence: time, input, fixed steps, update and late-update
 * scripts, rendering, presenting and clean-up. Modules join in through numbered hook slots, while
 * device, rendering, input, screen and platform are service pointers that may be null, in which
 * case their steps are skipped. PlayerLoop drives the frame and hands single stages to the smaller
 * Player functions. They share s_State, whose present flags carry over from one frame to the next.
 */
#include "Runtime/Player/PlayerLoop.h"

#include <cmath>

#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

namespace
{
// One state for the whole player. It starts zeroed, so presentedOnce is false and the first
// rendered frame is shown at once.
PlayerLoopState s_State = {};

// GfxRendererType of the Metal device: screenshots are captured by the loop
// itself only there.
constexpr int32_t kRendererMetal = 16;
// Below this absolute time scale the world counts as stopped (slot 7).
constexpr float kStoppedTimeScale = 1e-6f;

const char* const kRecursiveFrameMessage =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please "
    "contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";
const char* const kDeviceLostMessage = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

inline void CallHook(int32_t slot)
{
    GetPlayerLoopHookTable().Call(slot);
}

// The present-timing query; both device back ends present at frame end, and
// so does a player without a device (nothing to present early).
bool IsPresentAtFrameEnd()
{
    PlayerLoopDevice* device = GetPlayerLoopDevice();
    return device == nullptr || device->IsPresentAtFrameEnd();
}

bool IsDeviceValid()
{
    // No device counts as invalid here, whereas IsPresentAtFrameEnd answers true for it. The first
    // skips device work, the second skips the early present.
    PlayerLoopDevice* device = GetPlayerLoopDevice();
    return device != nullptr && device->IsValidState();
}

void UpdateDelayedCalls(uint32_t mode)
{
    if (DelayedCallManager* delayedCalls = GetDelayedCallManagerPtr())
        delayedCalls->Update(mode);
}

// The four behaviour managers exist together, from Behaviour's class
// start-up to its clean-up.
bool HaveBehaviourManagers()
{
    // One pointer is tested for all four managers. The others are fetched by reference without a
    // test, so this holds only while they are created and destroyed together.
    return GetBehaviourManagerPtr() != nullptr;
}

void NetworkFrameUpdate(int index)
{
    if (GameManager* manager = GameManager::GetByIndex(index))
        manager->NetworkFrameUpdate();
}

// Step 7: whether the pointer is inside the screen.
void UpdateCursorInsideWindow()
{
    PlayerLoopInput* input = GetPlayerLoopInput();
    PlayerLoopScreen* screen = GetPlayerLoopScreen();
    if (input == nullptr || screen == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    input->GetPointerPosition(x, y);
    // With a 0 x 0 screen, only a pointer at exactly the origin counts as inside.
    const bool inside = x >= 0.0f && y >= 0.0f && x <= static_cast<float>(screen->GetWidth()) &&
                        y <= static_cast<float>(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

// Step 22: the fixed steps. The fixed time advances whether or not the world
// plays, so the loop ends once fixed time has caught up.
void RunFixedSteps(TimeManager* time, bool worldPlaying)
{
    if (time == nullptr)
        return;
    int32_t step = 0;
    while (time->StepFixedTime())
    {
        // Slot 10 runs once a frame at most, in the first fixed step. With three steps due, slot 9
        // runs three times and slot 10 once.
        const bool first = step++ == 0;
        if (!worldPlaying)
            continue;
        CallHook(9);
        if (first)
            CallHook(10);
        if (IAudio* audio = GetIAudio())
            audio->FixedUpdate();
        if (HaveBehaviourManagers())
            GetFixedBehaviourManager().Update();
        for (int32_t slot = 11; slot <= 16; ++slot)
            CallHook(slot);
        UpdateDelayedCalls(kDelayedCallFixedStep);
    }
}

struct InPlayerLoopScope
{
    InPlayerLoopScope() { s_State.inPlayerLoop = true; }
    ~InPlayerLoopScope() { s_State.inPlayerLoop = false; }
};
}  // namespace

PlayerLoopState& GetPlayerLoopState()
{
    return s_State;
}

// Runs a whole frame; the first argument is not used. Without performRendering, scripts, hooks and
// clean-up still run, but cameras, end-of-frame calls, screenshots and presenting are left out.
// The observer may be null; it must live through the call, and its pointer stays in s_State until
// the next frame replaces it.
void PlayerLoop(bool, bool performRendering, PlayerFrameObserver* observer)
{
    // 1. No frame inside a frame.
    if (s_State.inPlayerLoop)
    {
        DebugLog(kRecursiveFrameMessage, 0, "", 0, kLogModeError);
        return;
    }
    // Made after the recursion test on purpose: a refused inner call must not clear the flag that
    // the outer frame still relies on.
    InPlayerLoopScope scope;

    // 2.
    s_State.performRendering = performRendering;
    s_State.frameObserver = observer;
    // Read once, so if scripts start or stop the world during the frame, the steps guarded by this
    // value change with the next frame.
    const bool worldPlaying = s_State.worldPlaying = IsWorldPlaying();
    const bool batchMode = IsBatchMode();
    PlayerLoopDevice* device = GetPlayerLoopDevice();
    PlayerLoopRendering* rendering = GetPlayerLoopRendering();
    PlayerLoopInput* input = GetPlayerLoopInput();
    PlayerLoopScreen* screen = GetPlayerLoopScreen();
    PlayerLoopPlatform* platform = GetPlayerLoopPlatform();

    // 3. Time. No frame-pacing interface is ever registered, so nothing
    // vetoes the step.
    TimeManager* time = GetTimeManagerPtr();
    // Must come before the frame changes anything, while the matrices are still those of the
    // previous frame.
    if (rendering != nullptr)
        rendering->StorePreviousFrameMatrices();
    if (time != nullptr)
        time->Update();

    // 4-6.
    if (device != nullptr)
        device->ServiceAsyncUploads();
    // The slots run in the order written here, not in numeric order: slot 1 comes before slot 0,
    // and slot 45 later comes before slot 32.
    CallHook(1);
    CallHook(0);
    CallHook(2);
    CallHook(3);
    CallHook(4);
    CallHook(5);
    if (platform != nullptr)
        platform->RunBackgroundJobCompletions();

    // 7-9.
    if (!batchMode)
    {
        UpdateCursorInsideWindow();
        // A device that does not present at frame end shows the last rendered image here, at the
        // start of the following frame.
        if (!IsPresentAtFrameEnd() && s_State.framePendingPresent)
            PlayerPresentFrame();
    }
    // Statistics are cleared once a frame, right after the point of presenting: here for a device
    // that presents early, at the end of the loop for the other kind.
    if (device != nullptr && !device->IsPresentAtFrameEnd())
        device->ClearStats();

    // 10-14. Downloads, background loading, frame resources.
    if (platform != nullptr)
        platform->DetachFinishedStreamedBundles();
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Update();
    if (performRendering && rendering != nullptr)
        rendering->UpdateVisibility();
    PlayerReleaseFrameResources();
    CallHook(6);

    // 15-21.
    if (worldPlaying && input != nullptr)
        input->CombineAxisSources();
    CallHook(31);
    UpdateDelayedCalls(kDelayedCallStartOfFrame);
    // The absolute value matters: a scale of -1 is a running world, while 0 and anything within
    // 0.000001 of it counts as stopped.
    if (time != nullptr && std::fabs(time->GetTimeScale()) <= kStoppedTimeScale)
        CallHook(7);
    if (platform != nullptr)
        platform->DeliverPendingEvents();
    GetMainThreadCallQueue().RunPending();
    CallHook(8);

    // 22-23. Fixed steps.
    RunFixedSteps(time, worldPlaying);
    if (worldPlaying)
    {
        CallHook(17);
        CallHook(18);
    }

    // 24-27.
    s_State.inputFocusBefore = input != nullptr && input->GetInputFocus();
    CallHook(19);
    if (worldPlaying)
    {
        BuildSettings* buildSettings = GetBuildSettingsPtr();
        if (buildSettings != nullptr && buildSettings->usesOnMouseEvents)
        {
            const int32_t skipRenderTextureCameras = 1;
            InvokeCoreStaticMethod(kCoreMethodDoSendMouseEvents, &skipRenderTextureCameras, 1);
        }
    }
    CallHook(20);
    CallHook(21);

    // 28-33. Update scripts.
    if (HaveBehaviourManagers())
        GetBehaviourManager().Update();
    CallHook(22);
    UpdateDelayedCalls(kDelayedCallDynamicFrame);
    CallHook(23);
    if (worldPlaying)
    {
        CallHook(24);
        CallHook(25);
        CallHook(26);
        NetworkFrameUpdate(ManagerContext::kNetworkManager);
        NetworkFrameUpdate(ManagerContext::kMasterServerInterface);
        CallHook(27);
    }

    // 34-39. Late update.
    if (device != nullptr && !device->WaitFencesAfterRender())
        device->WaitAsyncJobFences();
    CallHook(28);
    if (HaveBehaviourManagers())
        GetLateBehaviourManager().Update();
    CallHook(45);
    CallHook(32);
    // The second pass in this mode within the frame; the first followed the ordinary update, this
    // one follows the late update.
    UpdateDelayedCalls(kDelayedCallDynamicFrame);
    CallHook(30);
    CallHook(39);
    CallHook(40);

    // 40-46. Audio, particles, renderer preparation.
    if (IAudio* audio = GetIAudio())
        audio->Update();
    CallHook(33);
    // Validity is asked again before each device step instead of being kept in a variable, since
    // the device can be lost in mid-frame.
    if (performRendering && IsDeviceValid())
        CallHook(34);
    CallHook(35);
    if (rendering != nullptr)
        rendering->ProcessProceduralMaterialQueue();
    PlayerPrepareRenderers();
    CallHook(36);

    // 47-53.
    if (observer != nullptr)
        observer->Notify();
    if (performRendering && IsDeviceValid() && rendering != nullptr)
        rendering->UpdateSkinnedMeshes();
    if (platform != nullptr)
        platform->SendQueuedMessages();
    if (HaveBehaviourManagers())
        GetUpdateManager().Update();
    if (observer != nullptr)
        observer->Notify();
    if (performRendering)
    {
        if (IsDeviceValid())
        {
            if (IAudio* audio = GetIAudio())
                audio->UpdateMediaPlayers();
        }
        if (IsDeviceValid())
            CallHook(37);
    }
    CallHook(38);

    // 54-56. Jobs, canvases, rendering.
    if (JobQueue* jobs = GetJobQueue())
        jobs->RunOneMainThreadJob();
    CallHook(41);
    CallHook(42);
    if (performRendering)
    {
        // Batch mode draws and presents nothing, but the cameras are still updated and the
        // end-of-frame calls below still run.
        if (batchMode)
        {
            if (rendering != nullptr)
                rendering->UpdateCamerasWithoutRendering();
        }
        else
        {
            PlayerRenderFrame(false);
        }
        PlayerRunEndOfFrameCalls(true);
        // Captured after the end-of-frame calls and before the frame is finished and presented, so
        // the picture includes what those calls drew.
        if (device != nullptr && device->GetRendererType() == kRendererMetal && screen != nullptr)
            screen->CaptureScreenshots();
        if (!batchMode)
        {
            // Read before FinishFrame, so that finishing the frame cannot alter the decision
            // passed on below.
            const bool presentAtFrameEnd = IsPresentAtFrameEnd();
            if (device != nullptr)
                device->FinishFrame();
            PlayerPresentAfterFrame(presentAtFrameEnd);
        }
    }

    // 57-65. End of frame.
    if (rendering != nullptr)
        rendering->ReleaseIntermediateRenderers();
    CallHook(47);
    if (screen != nullptr && screen->ApplyPendingResolution())
    {
        // A frame rendered at the old size must not be shown later as pending. With presentedOnce
        // cleared as well, the next rendered frame is presented straight away instead of waiting
        // one frame.
        s_State.framePendingPresent = false;
        s_State.presentedOnce = false;
    }
    if (input != nullptr)
    {
        // Comes after all scripts and GUI have run. Clearing earlier would hide key presses and
        // events from the steps behind it.
        input->ClearFrameInput();
        input->ClearGUIEvents();
    }
    if (rendering != nullptr)
        rendering->ProcessPendingShaderChanges();
    // Only a change from no focus to focus within this frame resets the axes; a focus that was
    // already held leaves them alone.
    if (input != nullptr && !s_State.inputFocusBefore && input->GetInputFocus())
        input->ResetInputAxes();
    GetMemoryManager().FrameHousekeeping(false);
    if (platform != nullptr)
        platform->DrainGameCenterCallbackQueue();
    // Advanced once a frame, even without a device, and the dynamic buffers then start over under
    // the new index.
    const uint32_t frameIndex = AdvancePlayerLoopFrameIndex();
    if (device != nullptr)
        device->BeginDynamicBufferFrame(frameIndex);
    if (device != nullptr && IsPresentAtFrameEnd())
        device->ClearStats();
    // 66. The scope clears inPlayerLoop.
}

// Draws the cameras, then overlays and GUI for each active display, and marks the result as
// waiting to be shown. PlayerLoop passes false and does the finishing and presenting itself; true
// does both here. An early return leaves framePendingPresent as it was.
void PlayerRenderFrame(bool presentNow)
{
    // Without a device there is nothing to render into.
    PlayerLoopDevice* device = GetPlayerLoopDevice();
    if (device == nullptr)
        return;
    // Each successful HandleInvalidState leads to another validity test, so several recoveries may
    // follow one another. The first failure gives up this frame.
    while (!device->IsValidState())
    {
        if (!device->HandleInvalidState())
        {
            DebugLog(kDeviceLostMessage, 0, "", 0, kLogModeLog);
            return;
        }
    }

    PlayerLoopRendering* rendering = GetPlayerLoopRendering();
    PlayerLoopScreen* screen = GetPlayerLoopScreen();
    PlayerLoopPlatform* platform = GetPlayerLoopPlatform();
    if (rendering != nullptr)
    {
        rendering->RenderAllCameras();
        rendering->SetBackBufferActive();
    }
    // The camera pass may already have opened the frame, and it must not be started twice.
    if (!device->IsInsideFrame())
        device->StartFrame();

    // Without a shell the device's own back buffer is the one display.
    for (int32_t display = 0; display < (platform != nullptr ? platform->GetDisplayCount() : 1); ++display)
    {
        if (platform != nullptr && !platform->IsDisplayActive(display))
            continue;
        if (screen != nullptr)
            screen->SetCurrentDisplay(display);
        device->SetActiveDisplay(display);
        if (rendering != nullptr)
            rendering->RenderDisplayCameras(display);
        PlayerCallHook43(display);
        if (screen != nullptr && screen->IsStereoscopic())
        {
            // The GUI is drawn once for each eye, while hook 43 above ran once for the display.
            // Afterwards the target goes back to eye 0 for whatever draws next.
            for (int32_t eye = 0; eye < 2; ++eye)
            {
                device->SetStereoTarget(eye);
                PlayerRenderGUIForDisplay(display);
            }
            device->SetStereoTarget(0);
        }
        else
        {
            PlayerRenderGUIForDisplay(display);
        }
    }

    device->FinishAllAsyncCommands();
    if (device->WaitFencesAfterRender())
        device->WaitAsyncJobFences();
    if (rendering != nullptr)
        rendering->SetBackBufferActive();
    // Set only once every display is drawn and the commands are finished, so a pending frame is a
    // complete one.
    s_State.framePendingPresent = true;
    if (presentNow)
    {
        device->FinishFrame();
        device->SetFlipProjectionY(false);
        device->ShowFrame();
        s_State.framePendingPresent = false;
    }
    // The loop above leaves the last active display selected, so later screen queries need display
    // 0 back.
    if (screen != nullptr)
        screen->SetCurrentDisplay(0);
}

void PlayerRenderGUIForDisplay(int32_t displayIndex)
{
    PlayerLoopDevice* device = GetPlayerLoopDevice();
    // The GUI is drawn with sRGB output off. The former setting is remembered and put back, so
    // drawing after the GUI is not affected.
    const bool sRGB = device != nullptr && device->IsSRGBOutputEnabled();
    if (device != nullptr)
        device->SetSRGBOutput(false);
    PlayerCallHook44(displayIndex);
    if (device != nullptr)
        device->SetSRGBOutput(sRGB);
}

void PlayerPresentFrame()
{
    // No present callback is ever registered in the player.
    if (PlayerLoopDevice* device = GetPlayerLoopDevice())
    {
        device->SetFlipProjectionY(false);
        device->ShowFrame();
    }
    // Cleared without a device too; otherwise the frame would stay pending with nothing to show
    // it.
    s_State.framePendingPresent = false;
}

void PlayerPresentAfterFrame(bool presentAtFrameEnd)
{
    // With early presenting, frame 1 is shown here because presentedOnce is false. Frame 2 stays
    // pending and is shown near the start of frame 3, and so on. With presenting at frame end,
    // each frame is shown here.
    if (presentAtFrameEnd || !s_State.presentedOnce)
        PlayerPresentFrame();
    s_State.presentedOnce = true;
}

// Delayed calls waiting for the end of the frame run before slot 46, so that hook sees their
// effects.
void PlayerRunEndOfFrameCalls(bool runEndOfFrameHook)
{
    UpdateDelayedCalls(kDelayedCallEndOfFrame);
    if (runEndOfFrameHook)
        CallHook(46);
}

// The loop calls this each frame, rendering or not, so unused temporary textures do not pile up
// while nothing is drawn.
void PlayerReleaseFrameResources()
{
    if (PlayerLoopRendering* rendering = GetPlayerLoopRendering())
        rendering->ReleaseUnusedTemporaryRenderTextures();
    CallHook(48);
}

void PlayerPrepareRenderers()
{
    // The particle update is finished first, so preparing the renderers starts only when that work
    // is done.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->FinishUpdate();
    if (PlayerLoopRendering* rendering = GetPlayerLoopRendering())
        rendering->PrepareRenderers();
}

// PlayerLoop calls these two slots directly, so using this inside its frame would run them a
// second time.
void PlayerCallHooks39And40()
{
    CallHook(39);
    CallHook(40);
}

// As with slots 39 and 40, the loop already runs both itself, just before rendering.
void PlayerCallHooks41And42()
{
    CallHook(41);
    CallHook(42);
}

void PlayerCallHook43(int32_t displayIndex)
{
    GetPlayerLoopHookTable().CallWithDisplay(kHookCanvasOverlayDraw, displayIndex);
}

// Runs once per display, or twice when the screen is stereoscopic, so the hook must cope with
// drawing the same GUI again.
void PlayerCallHook44(int32_t displayIndex)
{
    GetPlayerLoopHookTable().CallWithDisplay(kHookIMGUIDraw, displayIndex);
}
