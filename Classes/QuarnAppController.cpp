/*
 * Drives the engine from the application's life cycle. Launch starts the engine without graphics,
 * picks a rendering API and builds the views; the first activation queues StartQuarn, which starts
 * graphics, shows the game and creates the display link. From then on RepaintDisplayLink runs
 * frames through Repaint and RepaintFrame, while resigning and activating pause and resume the
 * engine. Flags in the shared shell state tie these paths together: resignedActive holds back
 * display link repaints and presenting, and pausedOnResign decides whether activation resumes the
 * game. The controller talks to engine and platform through interfaces, and PlayerEngine binds the
 * first to the real entry points.
 */
#include "Classes/QuarnAppController.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

#include "Classes/ShellExceptionHandlers.h"
#include "Classes/ShellFrameDriving.h"
#include "Classes/ShellStreamedBundles.h"
#include "Classes/UI/QuarnGameView.h"
#include "Kits/Shell/ShellAutoreleasePool.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellNotifications.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Platform/iOS/Notifications/Notifications.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/GfxDevice/opengles/DisplaySurfacesGLES.h"
#include "Runtime/Player/DisplayEntryPoints.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Player/Services/ShellServices.h"

namespace
{
// Starts zeroed, so every version flag reads as false until SetPlatformVersionFlags has run.
ShellState s_ShellState = {};
QuarnAppController* s_Controller = nullptr;

// The file and line logged are those of this helper, so the message itself has to name the method
// that complains.
void ReportAssertion(const char* message) { DebugLog(message, 0, __FILE__, __LINE__, kLogModeAssert); }

// Stateless adapter from the controller's engine interface to the player's entry points. Where a
// settings object may not exist yet, it answers with a default instead of failing.
class PlayerEngine : public AppControllerEngine
{
public:
    void StartNoGraphics(const char* bundlePath) override { EngineStartNoGraphics(bundlePath); }
    int GetBuildGraphicsAPIs(int count, int* outApis) override { return EngineGetBuildGraphicsAPIs(count, outApis); }
    void StartGraphics() override { EngineStartGraphics(); }
    void FinishStartup() override { EngineFinishStartup(); }
    int GetTargetFrameRate() override { return EngineGetTargetFrameRate(); }
    void UpdateInputForFrame() override { EngineUpdateInputForFrame(); }
    void RunFrame() override { EngineRunFrame(); }
    void Shutdown() override
    {
        // The sample's streamed downloads hold bundle loads with files open in
        // the engine's file systems: they go before the engine tears those down.
        ReleaseShellStreamedBundles();
        EngineShutdown();
    }
    void SetPaused(int paused) override { EngineSetPaused(paused); }
    bool IsPaused() override { return EngineIsPaused(); }
    void SetFocus(int focus) override { EngineSetFocus(focus); }
    void NoteWillResignActive() override { EngineNoteWillResignActive(); }
    void NoteDidBecomeActive() override { EngineNoteDidBecomeActive(); }
    int GetBackgroundBehavior() override
    {
        const PlayerSettings* settings = TryGetPlayerSettings();
        // Without settings the answer is 0, one of the two values for which WillResignActive
        // pauses the engine.
        return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
    }
    // The platform's objects: a ShellLocalNotification, a payload
    // dictionary and a token (ShellPlist), a ShellError.
    void ReceiveLocalNotification(const void* notification) override
    {
        EngineReceiveLocalNotification(static_cast<const ShellLocalNotification*>(notification));
    }
    void ReceiveRemoteNotification(const void* payload) override { EngineReceiveRemoteNotification(static_cast<const ShellPlist*>(payload)); }
    void ReceiveDeviceToken(const void* token) override { EngineReceiveDeviceToken(static_cast<const ShellPlist*>(token)); }
    void ReceiveRegistrationError(const void* error) override { EngineReceiveRegistrationError(static_cast<const ShellError*>(error)); }
    void FlushKeyboardRequest() override { EngineFlushKeyboardRequest(); }
    int32_t SetScreenSize(int32_t width, int32_t height, int32_t orientation) override
    {
        return EngineSetScreenSize(width, height, orientation);
    }
    bool IsAutorotating() override { return EngineIsAutorotating(); }
    bool IsOrientationEnabled(int32_t orientation) override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        // Orientations count from 1 and the mask's bits from 0, so orientation 3 tests bit 2
        // (value 4). The range check also keeps the shift below from going negative.
        if (screen == nullptr || orientation < 1 || orientation > 4)
            return false;
        return (screen->GetEnabledOrientations() & (1u << (orientation - 1))) != 0;
    }
    int32_t GetRequestedOrientation() override { return EngineGetRequestedOrientation(); }
    bool GetUseOSAutorotation() override
    {
        const PlayerSettings* settings = TryGetPlayerSettings();
        // Counts as enabled while there are no settings.
        return settings == nullptr || settings->useOSAutorotation;
    }
    void GetRenderingResolution(int32_t& outWidth, int32_t& outHeight) override
    {
        const ScreenPlatformState& screen = GetScreenPlatformState();
        outWidth = screen.screenWidth;
        outHeight = screen.screenHeight;
    }
    int32_t GetMSAASampleCount(int32_t defaultCount) override
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        if (quality == nullptr)
            return defaultCount;
        const int32_t samples = quality->GetCurrent().antiAliasing;
        // Clamped to 0 to 4: a setting of 8 gives 4, and -1 gives 0. The caller's default above is
        // returned unclamped.
        return samples < 0 ? 0 : (samples > 4 ? 4 : samples);
    }
    bool IsLinearColorSpace() override { return GetActiveColorSpace() == 1; }
    bool GetDisableDepthAndStencil() override { return EngineGetDisableDepthAndStencil(); }
    void FinishGpu() override { EngineFinishGpu(); }
};
PlayerEngine s_PlayerEngine;
}  // namespace

ShellState& GetShellState() { return s_ShellState; }

// Each flag means this version or a later one, so they are cumulative: "8.1" sets the 7.0, 8.0 and
// 8.1 flags and leaves the rest false. This has to run before SelectRenderingAPI, which rejects
// Metal and OpenGL ES 3 while their flags are false.
void SetPlatformVersionFlags(const char* version)
{
    ShellState& s = s_ShellState;
    s.osAtLeast70 = ShellCompareVersions(version, "7.0") >= 0;
    s.osAtLeast80 = ShellCompareVersions(version, "8.0") >= 0;
    s.osAtLeast81 = ShellCompareVersions(version, "8.1") >= 0;
    s.osAtLeast82 = ShellCompareVersions(version, "8.2") >= 0;
    s.osAtLeast90 = ShellCompareVersions(version, "9.0") >= 0;
    s.osAtLeast91 = ShellCompareVersions(version, "9.1") >= 0;
    s.osAtLeast100 = ShellCompareVersions(version, "10.0") >= 0;
}

int LogToSystemLog(int consoleType, const char* format, va_list args)
{
    va_list copy;
    // vsyslog uses up the list it is given; working on a copy leaves the caller's list usable.
    va_copy(copy, args);
    vsyslog(LOG_USER | LOG_NOTICE, format, copy);
    va_end(copy);
    return 1;
}

void InitPlatformVersionFlags()
{
    // Installed before anything else, so the steps below are already covered by the handler.
    InstallUncaughtExceptionHandler();
    SetPlatformVersionFlags(ShellGetSystemVersion());
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // ftell fails on a stream without a file position, such as a pipe or a terminal. Only then is
    // console output hooked to the system log; a stdout redirected to a file keeps the normal
    // printing.
    if (std::ftell(stdout) < 0)
        SetConsolePrintHook(&LogToSystemLog);
}

bool ShellAcceptInputEachFrame(int32_t interval, int processorCount, bool osAtLeast100)
{
    // Needs all three: a frame on every display refresh, a second processor and a system before
    // 10.0. An interval of 2 or a single processor turns it off.
    return interval == 1 && processorCount >= 2 && !osAtLeast100;
}

AppControllerEngine& GetPlayerAppControllerEngine() { return s_PlayerEngine; }

QuarnAppController* GetAppController() { return s_Controller; }
void SetAppController(QuarnAppController* controller) { s_Controller = controller; }

QuarnAppController::QuarnAppController(AppControllerEngine& engine, AppControllerPlatform& platform)
    : m_Engine(engine), m_Platform(platform), m_QuitHandler(nullptr), m_QuitUser(nullptr), m_SelectedAPI(0),
      m_SelectionDone(false), m_StartRequested(false), m_AcceptInputEachFrame(false), m_FrameInterval(1),
      m_FrameCount(0), m_OpenURLItems(kMemDefault), m_NotificationUserInfo(nullptr), m_QuarnView(nullptr),
      m_RootView(nullptr), m_RootController(nullptr), m_ViewControllerForOrientation(), m_CurOrientation(0)
{
}

QuarnAppController::~QuarnAppController()
{
    // The views go first, while GetAppController still returns this controller if it is the
    // registered one.
    ReleaseViews();
    if (s_Controller == this)
        s_Controller = nullptr;
}

bool QuarnAppController::Init()
{
    struct RetiredHook
    {
        const char* name;
        const char* message;
    };
    static const RetiredHook kRetired[] = {
        {"createQuarnViewImpl", "createQuarnViewImpl is deprecated and will not be called. Override createQuarnView"},
        {"createViewHierarchyImpl",
         "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController"},
        {"createViewHierarchy", "createViewHierarchy is deprecated and will not be implemented. Use createUI"},
    };
    // A subclass that still implements a retired hook would wait for a call that never comes, so
    // start-up is refused with a message. The first match ends the check, so only one hook is
    // reported at a time.
    for (const RetiredHook& hook : kRetired)
    {
        if (ImplementsRetiredHook(hook.name))
        {
            ReportAssertion(hook.message);
            return false;
        }
    }
    return true;
}

bool QuarnAppController::DidFinishLaunching(const LaunchOptions* options)
{
    PrintConsole("-> applicationDidFinishLaunching()\n");
    // Notifications that launched the application go straight to the engine, before it starts, and
    // are not posted to observers as the later ones are.
    if (options != nullptr && options->localNotification != nullptr)
        m_Engine.ReceiveLocalNotification(options->localNotification);
    if (options != nullptr && options->remoteNotification != nullptr)
        m_Engine.ReceiveRemoteNotification(options->remoteNotification);
    m_Engine.StartNoGraphics(m_Platform.GetBundlePath());
    // Comes after the engine start, which precedes the query for the build's API list, and before
    // the view is created, so the choice is known by then.
    SelectRenderingAPI();
    // The game view and its root controller, the window and the launch
    // screen.
    if (m_QuarnView == nullptr)
        m_QuarnView = CreateQuarnView();
    CreateUI();
    PreStartQuarn();
    // The keyboard is set up last (it asserts when one exists already).
    ShellGetKeyboard().Initialize();
    return true;
}

void QuarnAppController::StartQuarn()
{
    // Graphics must start only once; a repeated call is reported and changes nothing.
    if (s_ShellState.engineStarted)
    {
        ReportAssertion("[QuarnAppController startQuarn:] called after Quarn has been initialized");
        return;
    }
    m_Engine.StartGraphics();
    m_Engine.FinishStartup();
    // The game is shown: its first frame is not presented, the next one is.
    ShowGameUI();
    // Created only after start-up has finished, so no tick can ask for a frame from a half-started
    // engine. The interval is set right after, because it applies to this link.
    m_Platform.CreateDisplayLink();
    CallbackFramerateChange(m_Engine.GetTargetFrameRate());
    m_Engine.SetFocus(1);
}

// The queue takes a plain function and a user pointer, so the controller travels as the latter and
// has to be alive when the call runs.
void QuarnAppController::StartQuarnBlock(void* user) { static_cast<QuarnAppController*>(user)->StartQuarn(); }

void QuarnAppController::DidBecomeActive()
{
    PrintConsole("-> applicationDidBecomeActive()\n");
    if (s_ShellState.engineStarted)
    {
        // Resumes only a pause that WillResignActive made. A game that was already paused when it
        // lost focus has pausedOnResign set and stays paused; it gets the focus back all the same.
        if (m_Engine.IsPaused() && !s_ShellState.pausedOnResign)
        {
            m_Engine.NoteDidBecomeActive();
            m_Engine.SetPaused(0);
        }
        m_Engine.SetFocus(1);
    }
    else if (!m_StartRequested)
    {
        // Set before queueing, so a second activation that arrives before the start has run does
        // not queue another one.
        m_StartRequested = true;
        m_Platform.ScheduleOnMainQueue(&StartQuarnBlock, this);
    }
    s_ShellState.resignedActive = false;
}

void QuarnAppController::WillResignActive()
{
    PrintConsole("-> applicationWillResignActive()\n");
    if (s_ShellState.engineStarted)
    {
        m_Engine.SetFocus(0);
        // Read before the engine is paused below; afterwards it would always look like the game's
        // own pause.
        s_ShellState.pausedOnResign = m_Engine.IsPaused();
        const int behavior = m_Engine.GetBackgroundBehavior();
        if (!s_ShellState.pausedOnResign && (behavior == 0 || behavior == 1))
        {
            m_Engine.NoteWillResignActive();
            // One last frame, after the engine was told of the change. It must come before
            // SetPaused, since Repaint runs no frame while paused, and before resignedActive is
            // set, since CallbackPresent would then drop it.
            Repaint();
            m_Engine.SetPaused(1);
        }
    }
    s_ShellState.resignedActive = true;
}

void QuarnAppController::DidEnterBackground() { PrintConsole("-> applicationDidEnterBackground()\n"); }

void QuarnAppController::WillEnterForeground() { PrintConsole("-> applicationWillEnterForeground()\n"); }

void QuarnAppController::DidReceiveMemoryWarning() { PrintConsole("WARNING -> applicationDidReceiveMemoryWarning()\n"); }

void QuarnAppController::WillTerminate()
{
    PrintConsole("-> applicationWillTerminate()\n");
    m_Engine.Shutdown();
    StopMotionSensors();
}

bool QuarnAppController::OpenURL(const char* url, const char* sourceApplication, const char* annotation)
{
    // Cleared first, so observers see only this call's items. Null arguments add no item: a call
    // with just a URL leaves one.
    m_OpenURLItems.clear();
    if (url != nullptr)
        m_OpenURLItems.push_back(OpenURLItem{"url", url});
    if (sourceApplication != nullptr)
        m_OpenURLItems.push_back(OpenURLItem{"sourceApplication", sourceApplication});
    if (annotation != nullptr)
        m_OpenURLItems.push_back(OpenURLItem{"annotation", annotation});
    ShellPostNotification("kQuarnOnOpenURL", this);
    return true;
}

void QuarnAppController::PostNotification(const char* name, const void* userInfo)
{
    // The post carries only the controller, so the user info is stored beforehand for observers to
    // pick up there. The pointer is kept as given and must stay valid while they run.
    m_NotificationUserInfo = userInfo;
    ShellPostNotification(name, this);
}

void QuarnAppController::DidReceiveLocalNotification(const void* notification)
{
    PostNotification("kQuarnDidReceiveLocalNotification", notification);
    m_Engine.ReceiveLocalNotification(notification);
}

void QuarnAppController::DidReceiveRemoteNotification(const void* payload, FetchCompletionHandler handler, void* user)
{
    PostNotification("kQuarnDidReceiveRemoteNotification", payload);
    m_Engine.ReceiveRemoteNotification(payload);
    // Called last, once observers and engine have both had the payload. The handler is optional.
    if (handler != nullptr)
        handler(user, 1);
}

void QuarnAppController::DidRegisterForRemoteNotifications(const void* deviceToken)
{
    PostNotification("kQuarnDidRegisterForRemoteNotificationsWithDeviceToken", deviceToken);
    m_Engine.ReceiveDeviceToken(deviceToken);
}

void QuarnAppController::DidFailToRegisterForRemoteNotifications(const void* error)
{
    PostNotification("kQuarnDidFailToRegisterForRemoteNotificationsWithError", error);
    m_Engine.ReceiveRegistrationError(error);
}

void QuarnAppController::SetQuitHandler(QuitHandler handler, void* user)
{
    m_QuitHandler = handler;
    m_QuitUser = user;
}

void QuarnAppController::QuitApplication()
{
    // From here on display link repaints and presenting stop, even if a quit handler returns and
    // the process lives on.
    s_ShellState.resignedActive = true;
    if (m_QuitHandler != nullptr)
        m_QuitHandler(m_QuitUser);
    else
        m_Platform.ExitProcess(0);
}

int32_t QuarnAppController::SelectRenderingAPI()
{
    // The choice is made once; a second call is reported and gets the first result, so the API
    // cannot change under a view already created.
    if (m_SelectionDone)
    {
        ReportAssertion("[QuarnAppController selectRenderingApi] called twice");
        return m_SelectedAPI;
    }
    m_SelectionDone = true;
    int apis[3] = {};
    const int count = m_Engine.GetBuildGraphicsAPIs(3, apis);
    m_SelectedAPI = kShellApiNone;
    // The first usable entry wins, so the build's order is the order of preference. For Metal,
    // OpenGL ES 3, OpenGL ES 2 on system 7.1, Metal is skipped and OpenGL ES 3 is taken if the
    // platform offers it. When nothing fits, the result stays kShellApiNone.
    for (int i = 0; i < count && m_SelectedAPI == kShellApiNone; ++i)
    {
        const int32_t api = apis[i];
        if (api == kShellApiMetal && !s_ShellState.osAtLeast80)
            continue;
        if (api == kShellApiOpenGLES3 && !s_ShellState.osAtLeast70)
            continue;
        // Unknown values are passed over and do not end the search.
        if (api != kShellApiMetal && api != kShellApiOpenGLES3 && api != kShellApiOpenGLES2)
            continue;
        if (m_Platform.OffersRenderingAPI(api))
            m_SelectedAPI = api;
    }
    return m_SelectedAPI;
}

int32_t QuarnAppController::RenderingAPI()
{
    // Also reported when a selection ran but found no usable API.
    if (m_SelectedAPI == kShellApiNone)
        ReportAssertion("[QuarnAppController renderingAPI] called before [QuarnAppController selectRenderingApi]");
    return m_SelectedAPI;
}

void QuarnAppController::CallbackFramerateChange(int32_t rate)
{
    // The interval comes first because the input decision below depends on it; both are worked out
    // anew at each rate change.
    m_FrameInterval = ShellFrameIntervalForRate(rate);
    m_AcceptInputEachFrame =
        ShellAcceptInputEachFrame(m_FrameInterval, m_Platform.GetProcessorCount(), s_ShellState.osAtLeast100);
    m_Platform.SetDisplayLinkInterval(m_FrameInterval);
}

void QuarnAppController::CallbackGfxInited()
{
    m_Platform.GfxInited(m_SelectedAPI);
    // Set before the render delegate is attached and the surface is made, so both steps see
    // rendering as started.
    s_ShellState.renderingStarted = true;
    ShouldAttachRenderDelegate();
    // The main display's buffers are made for the engine's wishes.
    if (m_QuarnView != nullptr)
        m_QuarnView->RecreateGLESSurface();
}

void QuarnAppController::CallbackPresent()
{
    // The frame has been drawn at this point and is simply not shown; the engine is not told.
    if (s_ShellState.presentSuppressed || s_ShellState.resignedActive)
        return;
    m_Platform.PresentDisplays();
}

void QuarnAppController::RepaintDisplayLink()
{
    // A paused link sends no ticks, so a long frame cannot be entered again from the link. It is
    // resumed even when the repaint was skipped, otherwise drawing would never restart.
    m_Platform.SetDisplayLinkPaused(true);
    if (!s_ShellState.resignedActive)
        Repaint();
    m_Platform.SetDisplayLinkPaused(false);
}

// Orientation, surface and keyboard are handled even while the engine is paused; only the frame
// itself is left out. The surface is renewed before the frame that draws into it.
void QuarnAppController::Repaint()
{
    CheckOrientationRequest();
    if (m_QuarnView != nullptr)
        m_QuarnView->RecreateGLESSurfaceIfNeeded();
    // A keyboard a script opened during the last frame is shown now.
    m_Engine.FlushKeyboardRequest();
    if (!m_Engine.IsPaused())
        RepaintFrame();
}

void QuarnAppController::RepaintFrame()
{
    // What the frame autoreleases is gone when it ends.
    ShellAutoreleasePool pool;
    // Input is brought up to date first, so the frame works with the latest state.
    m_Engine.UpdateInputForFrame();
    m_Engine.RunFrame();
    // Counts frames actually run; repaints while paused do not add to it.
    ++m_FrameCount;
    if (m_AcceptInputEachFrame)
        m_Platform.AcceptInput();
}
