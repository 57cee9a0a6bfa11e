/*
 * Takes the engine from start-up through its frames to shut-down on the shell's behalf, with the
 * shell's callbacks and the noted events held in file-level variables. Start-up runs in stages,
 * and a stage that fails goes through StartupFailed to the exit function. Notes about ads and
 * activation only set flags; the player loop reaches them through s_PlatformSteps, which calls
 * EngineDeliverPendingEvents. Forced quits and quits asked for by scripts share ShutdownEngine,
 * whose order of steps matters.
 */
#include "Runtime/Player/EngineEntryPoints.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/AssetCatalogFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/AssetBundles/WWWStreamedBundle.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/ScriptingAPI/ApplicationBindings.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/ScriptingAPI/WebRequestBindings.h"

// Shuts the engine down; false (and nothing done) when a script cancelled a
// quit that was not forced.
static bool ShutdownEngine(bool force);

namespace
{
// Indices into s_PendingEvents. The five ad events must stay contiguous and in the order of the
// adEvents table in EngineDeliverPendingEvents, which is indexed by the distance from
// kPendingBannerClicked: kPendingInterstitialLoaded is 4, so it uses entry 3.
enum PendingEvent
{
    kPendingDisplaysUpdated = 0,
    kPendingBannerClicked,
    kPendingBannerLoaded,
    kPendingBannerFailed,
    kPendingInterstitialLoaded,
    kPendingInterstitialViewed,
    kPendingPauseOnResign,
    kPendingResumeOnActivate,
    kPendingEventCount,
};

EngineShellCallbacks s_Shell;
EngineExitFunction s_Exit = nullptr;
// One flag per event, not a counter: an event noted several times between two deliveries is
// delivered once.
bool s_PendingEvents[kPendingEventCount] = {};
// Set when the shell notes a change of active state, and used up by the next EngineSetPaused,
// which then leaves the pause message to the pending event.
bool s_ActiveStateNote = false;
// Lets ShutdownEngine skip the managed runtime when it never started or is already down.
bool s_ManagedRuntimeStarted = false;
AssetCatalogFileSystemHandler* s_AssetCatalog = nullptr;

// The asset catalog's data assets, one file each, in this folder of the
// application bundle.
const char kAssetCatalogFolderName[] = "DataAssets";
const char kAssetCatalogPrefix[] = "res:";

void MountAssetCatalog(const std::string& bundlePath)
{
    // A second start keeps the handler that is already mounted.
    if (s_AssetCatalog != nullptr)
        return;
    const std::string folder = PlayerJoinPath(bundlePath, kAssetCatalogFolderName);
    // atoi stops at the first character that is not a digit, so "12.4.1" gives 12; text without a
    // leading number gives 0.
    const int systemMajorVersion = std::atoi(GetSystemVersion().c_str());
    s_AssetCatalog = QUARN_NEW(AssetCatalogFileSystemHandler, kMemPermanent)(kAssetCatalogPrefix, folder.c_str(),
                                                                            systemMajorVersion);
    if (s_AssetCatalog != nullptr)
        GetFileSystem().Mount(s_AssetCatalog);
}

void UnmountAssetCatalog()
{
    if (s_AssetCatalog == nullptr)
        return;
    // The file system may be gone already, but while it exists it must drop the handler before the
    // handler is deleted, or it would keep a dangling pointer.
    if (FileSystem* fileSystem = GetFileSystemPointer())
        fileSystem->Unmount(s_AssetCatalog);
    QUARN_DELETE(s_AssetCatalog, kMemPermanent);
    // Makes a repeated unmount do nothing and lets a later start mount the catalog again.
    s_AssetCatalog = nullptr;
}

void ExitProcess(int status)
{
    if (s_Exit != nullptr)
        s_Exit(status);
    else
        std::exit(status);
}

// Can return to its caller when a replaced exit function returns, so callers leave their stage
// right after it.
void StartupFailed(const char* text)
{
    PrintConsole("   %s\n", text);
    ExitProcess(1);
}

// Reads s_Shell at the time of the call; without a callback the answer is 0, no selected API.
int SelectedApiFromShell() { return s_Shell.selectedRenderingAPI != nullptr ? s_Shell.selectedRenderingAPI() : 0; }

void SendApplicationPause(bool paused)
{
    // Until the build settings exist the message is dropped, not kept for later.
    if (GetBuildSettingsPtr() == nullptr)
        return;
    MessageData data;
    data.SetBool(paused);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
}

// The shell's part of each frame the player loop asks for: pending events.
class ShellPlatformSteps : public PlayerLoopPlatform
{
public:
    void RunBackgroundJobCompletions() override
    {
        if (BackgroundJobQueue* queue = GetBackgroundJobQueuePtr())
            queue->ExecuteMainThreadJobs();
    }
    // The leading :: is needed: without it the name would find this member and the call would
    // recurse without end. The same holds for DrainGameCenterCallbackQueue below.
    void DetachFinishedStreamedBundles() override { ::DetachFinishedStreamedBundles(); }
    void DeliverPendingEvents() override { EngineDeliverPendingEvents(); }
    void SendQueuedMessages() override {}
    void DrainGameCenterCallbackQueue() override { ::DrainGameCenterCallbackQueue(); }
    int32_t GetDisplayCount() override { return 1; }
    bool IsDisplayActive(int32_t displayIndex) override { return displayIndex == 0; }
};
ShellPlatformSteps s_PlatformSteps;

// Looks the callback up at each change, so a newly installed set of callbacks takes effect without
// registering the listener again.
void NotifyShellOfFramerate(int32_t rate)
{
    if (s_Shell.framerateChange != nullptr)
        s_Shell.framerateChange(rate);
}
}  // namespace

void SetEngineShellCallbacks(const EngineShellCallbacks& callbacks)
{
    // The whole struct is copied: the caller's object may go away afterwards, and members left
    // null replace earlier callbacks.
    s_Shell = callbacks;
    SetTargetFrameRateListener(&NotifyShellOfFramerate);
    // A game-centre screen up takes the focus from the game.
    SetGameCenterFocusSender(&PlayerSendApplicationFocus);
}
const EngineShellCallbacks& GetEngineShellCallbacks() { return s_Shell; }
PlayerLoopPlatform& GetEnginePlatformSteps() { return s_PlatformSteps; }
void SetEngineExitFunction(EngineExitFunction function) { s_Exit = function; }

void EngineResetFeatureSwitches() {}

void EngineReadCommandLine(int argc, char** argv)
{
    PlayerEarlyInitialize();
    ParseCommandLine(argc, argv);
    ReadGfxThreadingOptions();
}

void EngineStartNoGraphics(const char* bundlePath)
{
    // A std::string must not be built from a null pointer, so a null bundle path becomes an empty
    // one here and in the calls below.
    const std::string dataFolder = PlayerJoinPath(bundlePath != nullptr ? bundlePath : "", kPlayerDataFolderName);
    const std::string managedFolder = PlayerJoinPath(dataFolder, "Managed");
    // Every internal call of the scripting API is registered while the
    // runtime starts, before its root domain exists; the player's own quit
    // cancel joins them.
    InstallInternalCallRegistration();
    RegisterInternalCall("QuarnEngine.Application::CancelQuit", reinterpret_cast<const void*>(&ApplicationCancelQuit));
    // The web layer receives the results of the shell's URL requests; the
    // sample's fetch of its bundle's information file runs one exchange.
    InstallWebTransportCallbacks();
    RegisterInternalCall("_webFetchURL", reinterpret_cast<const void*>(&WebTransportFetchURL));
    if (!ManagedRuntimeStart(managedFolder.c_str(), managedFolder.c_str(), 0, nullptr))
        return StartupFailed("MORVIK intialization failed");
    // Set only after a successful start, so that shut-down does not stop a runtime that failed to
    // come up.
    s_ManagedRuntimeStarted = true;
    // Web requests run on their own workers, which resolve redirects through
    // the managed RedirectTo.
    InitializeWebRequestModule();
    InstallWebRequestRedirectResolver();
    MountAssetCatalog(bundlePath != nullptr ? bundlePath : "");
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath != nullptr ? bundlePath : ""))
        return StartupFailed("engine intialization failed");
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyPlayerSettingsOrientation();
    SetPlayerLoopPlatform(&s_PlatformSteps);
}

int EngineGetBuildGraphicsAPIs(int count, int* outApis)
{
    int written = 0;
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && count > 0)
    {
        // Limits the entries looked at, not the entries written. With count 2 and the list 16, 8,
        // 11 the result is 4, 2; with count 1 and an unlisted code in front of 8, that code is
        // skipped, 8 is not reached and the fallback below applies.
        const size_t limit = std::min<size_t>(static_cast<size_t>(count), build->m_GraphicsAPIs.size());
        for (size_t i = 0; i < limit; ++i)
        {
            switch (build->m_GraphicsAPIs[i])
            {
            case 16: outApis[written++] = 4; break;
            case 11: outApis[written++] = 3; break;
            case 8: outApis[written++] = 2; break;
            default: break;
            }
        }
    }
    // With a count of 0 or less outApis is not touched and the result is 0, so the caller needs no
    // room for the fallback in that case.
    if (written == 0 && count > 0)
    {
        outApis[0] = 2;
        written = 1;
    }
    return written;
}

void EngineStartGraphics()
{
    // Installed ahead of InitializeGfxDevice, so the shell's choice can already be asked for while
    // the device is being made. The query stays in place afterwards.
    const SelectedRenderingAPIQuery previous = SetSelectedRenderingAPIQuery(&SelectedApiFromShell);
    (void)previous;
    if (InitializeGfxDevice(0) == nullptr)
        return StartupFailed("gfx device intialization failed");
    if (s_Shell.gfxInited != nullptr)
        s_Shell.gfxInited();
    // The texture the shell blits a smaller rendering resolution to its
    // display with.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->GetLowResBlitTexture();
    if (!PlayerInitEngineGraphics())
        return StartupFailed("gfx intialization failed");
    StartMotionSensors();
    StartTouchTracking();
}

void EngineFinishStartup()
{
    if (!PlayerFinishStartup())
    {
        // Nothing to play: the engine goes down in order before the process
        // ends as on any other start-up failure.
        ShutdownEngine(true);
        return StartupFailed("first scene loading failed");
    }
    if (HasGfxDevice())
        GetGfxDevice().ClearStats();
}

int EngineGetTargetFrameRate()
{
    // A target of -1 gives 30, 45 stays 45 and 120 becomes 60.
    const int32_t rate = GetTargetFrameRate();
    if (rate <= 0)
        return 30;
    return rate > 60 ? 60 : rate;
}

void EngineUpdateInputForFrame()
{
    if (PlayerGetPauseState() != kPlayerRunning)
        return;
    SampleMotionSensors();
    UpdateTouchesForFrame();
}

void EngineRunFrame()
{
    PlayerLoop(false, true, nullptr);
    InputManager* input = GetInputManagerPtr();
    // Checked after the loop, so the frame in which a script asks to quit still runs to its end.
    if (input != nullptr && input->GetShouldQuit())
    {
        // A script's quit is not forced: a script may cancel it while
        // handling OnApplicationQuit, and the player goes on.
        if (!ShutdownEngine(false))
            return;
        // The shell hears of a quit only on this path; EngineShutdown, which the shell calls
        // itself, does not call it back.
        if (s_Shell.quitApplication != nullptr)
            s_Shell.quitApplication();
    }
}

void EngineShutdown() { ShutdownEngine(true); }

static bool ShutdownEngine(bool force)
{
    // The one step that can refuse. Everything below it cannot be undone, so nothing may be torn
    // down before it has succeeded.
    if (!PlayerCleanup(force))
        return false;
    // Only once a script can no longer call the quit off.
    UnmountAssetCatalog();
    // Takes out only the steps installed by EngineStartNoGraphics; a platform that someone else
    // installed since then stays.
    if (GetPlayerLoopPlatform() == &s_PlatformSteps)
        SetPlayerLoopPlatform(nullptr);
    // The display surfaces belong to the device, so the shell has to let go of them while the
    // device still exists.
    if (s_Shell.destroyDisplaySurfaces != nullptr)
        s_Shell.destroyDisplaySurfaces();
    DestroyGfxDevice();
    if (s_ManagedRuntimeStarted)
    {
        ManagedRuntimeShutdown();
        s_ManagedRuntimeStarted = false;
    }
    // Has to come before PlayerFinalCleanup, while the shell's blocks in engine memory can still
    // be freed.
    if (s_Shell.releaseShellMemory != nullptr)
        s_Shell.releaseShellMemory();
    PlayerFinalCleanup();
    return true;
}

void EngineSetPaused(int paused)
{
    // Called on its own, this sends the pause message at once, before the state changes. After
    // EngineNoteWillResignActive, EngineSetPaused(1) sends nothing here; the flag
    // kPendingPauseOnResign makes the next delivery send it, so scripts hear of the pause once.
    if (!s_ActiveStateNote)
        SendApplicationPause(paused != 0);
    // The note covers a single call; the next EngineSetPaused without a new note sends its message
    // directly again.
    s_ActiveStateNote = false;
    PlayerSetPauseState(paused != 0 ? kPlayerPaused : kPlayerRunning, true);
    PlayerPrefs::Sync();
}

bool EngineIsPaused() { return PlayerGetPauseState() == kPlayerPaused; }

void EngineSetFocus(int hasFocus) { PlayerSendApplicationFocus(hasFocus != 0); }

void EngineNoteWillResignActive()
{
    s_ActiveStateNote = true;
    s_PendingEvents[kPendingPauseOnResign] = true;
}

void EngineNoteDidBecomeActive()
{
    s_ActiveStateNote = true;
    s_PendingEvents[kPendingResumeOnActivate] = true;
}

void EngineBannerWasClicked() { s_PendingEvents[kPendingBannerClicked] = true; }
void EngineBannerWasLoaded() { s_PendingEvents[kPendingBannerLoaded] = true; }
void EngineBannerFailedToLoad() { s_PendingEvents[kPendingBannerFailed] = true; }
void EngineInterstitialWasLoaded() { s_PendingEvents[kPendingInterstitialLoaded] = true; }
void EngineInterstitialWasViewed() { s_PendingEvents[kPendingInterstitialViewed] = true; }

void EngineDeliverPendingEvents()
{
    // Displays have no scripting class in this player: their flag is
    // cleared. The ad events go to the scripts' ad classes, once each.
    s_PendingEvents[kPendingDisplaysUpdated] = false;
    // Null until the managed classes are built. The table then holds only nulls, and ad events
    // noted by that time are cleared without reaching a script.
    const CoreManagedClasses* core = GetCoreManagedClassesIfBuilt();
    ManagedMethod* const adEvents[] = {
        core != nullptr ? core->adBannerViewFireBannerWasClicked : nullptr,
        core != nullptr ? core->adBannerViewFireBannerWasLoaded : nullptr,
        core != nullptr ? core->adBannerViewFireBannerFailedToLoad : nullptr,
        core != nullptr ? core->adInterstitialAdFireInterstitialWasLoaded : nullptr,
        core != nullptr ? core->adInterstitialAdFireInterstitialWasViewed : nullptr,
    };
    for (int i = kPendingBannerClicked; i <= kPendingInterstitialViewed; ++i)
    {
        if (!s_PendingEvents[i])
            continue;
        // Cleared before the script runs: if the handler leads to the same event being noted
        // again, the new mark survives until the next delivery.
        s_PendingEvents[i] = false;
        if (ManagedMethod* method = adEvents[i - kPendingBannerClicked])
        {
            ScriptingInvocation invocation(method);
            invocation.Invoke(nullptr);
        }
    }
    // Pause goes before resume. When both were noted since the last delivery, scripts get true and
    // then false and end up resumed.
    if (s_PendingEvents[kPendingPauseOnResign])
    {
        s_PendingEvents[kPendingPauseOnResign] = false;
        SendApplicationPause(true);
    }
    if (s_PendingEvents[kPendingResumeOnActivate])
    {
        s_PendingEvents[kPendingResumeOnActivate] = false;
        SendApplicationPause(false);
    }
}
