// The application controller: the one place where the application's life
// cycle becomes calls of the engine's shell entry points, and its rendering
// side (graphics API choice, the display link's frame interval, the frame
// run on each tick, the engine's graphics-start, present and frame-rate
// callbacks).
//
// The controller talks to the engine through AppControllerEngine (the
// Engine* entry points in the player; tests record) and to the platform
// through AppControllerPlatform (the host: its main queue, display link,
// present, process exit), so the headless and windowed hosts and the tests
// drive the same code. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

// Process-wide flags of the shell, all false at start.
struct ShellState
{
    bool osAtLeast70, osAtLeast80, osAtLeast81, osAtLeast82, osAtLeast90, osAtLeast91, osAtLeast100;
    bool renderingStarted;
    bool engineStarted;
    bool pausedOnResign;
    bool presentSuppressed;
    bool resignedActive;
    bool msaaSupported;
};
ShellState& GetShellState();

// The seven system version flags from a version text.
void SetPlatformVersionFlags(const char* systemVersion);
// The program entry's first step: the uncaught-exception handler, the
// version flags from the shell's device, one newline on standard output,
// and the system log as console hook when standard output has no position
// (a pipe or a terminal).
void InitPlatformVersionFlags();
// The console hook: the line goes to the system log; the answer asks for
// standard output as well.
int LogToSystemLog(int consoleType, const char* format, va_list args);

// Whether each tick should handle pending input at once: only at the full
// display rate, with two processors or more, on systems older than 10.0.
bool ShellAcceptInputEachFrame(int32_t interval, int processorCount, bool osAtLeast100);

// What the game view asks of the main display's surface: the parameters it
// is built with, and the state it has (what it was last built with).
struct GameSurfaceParams
{
    int32_t sampleCount;
    int32_t width;
    int32_t height;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useCVTextureCache;
};
struct GameSurfaceState
{
    uint32_t targetWidth;
    uint32_t targetHeight;
    int32_t sampleCount;
    int32_t srgb;
    int32_t disableDepthAndStencil;
};

class QuarnGameView;
class ShellViewController;

class AppControllerEngine
{
public:
    virtual void StartNoGraphics(const char* bundlePath) = 0;
    virtual int GetBuildGraphicsAPIs(int count, int* outApis) = 0;
    virtual void StartGraphics() = 0;
    virtual void FinishStartup() = 0;
    virtual int GetTargetFrameRate() = 0;
    virtual void UpdateInputForFrame() = 0;
    virtual void RunFrame() = 0;
    virtual void Shutdown() = 0;
    virtual void SetPaused(int paused) = 0;
    virtual bool IsPaused() = 0;
    virtual void SetFocus(int focus) = 0;
    virtual void NoteWillResignActive() = 0;
    virtual void NoteDidBecomeActive() = 0;
    // The player setting "iosAppInBackgroundBehavior".
    virtual int GetBackgroundBehavior() = 0;
    // Notifications handed to the engine (the platform's objects).
    virtual void ReceiveLocalNotification(const void* notification) = 0;
    virtual void ReceiveRemoteNotification(const void* payload) = 0;
    virtual void ReceiveDeviceToken(const void* token) = 0;
    virtual void ReceiveRegistrationError(const void* error) = 0;
    // Shows the on-screen keyboard a script asked for during the last frame
    // (at the start of a repaint); an engine without one does nothing.
    virtual void FlushKeyboardRequest() {}

    // The views' side (the answers here are an engine that wants portrait,
    // no rotation and no surface of its own).
    // The view's pixel size and orientation; the orientation the engine
    // keeps (corrected to fit the size).
    virtual int32_t SetScreenSize(int32_t width, int32_t height, int32_t orientation) { return orientation; }
    virtual bool IsAutorotating() { return false; }
    // Whether autorotation may reach the orientation (1 to 4).
    virtual bool IsOrientationEnabled(int32_t orientation) { return true; }
    virtual int32_t GetRequestedOrientation() { return 1; }
    // The player setting "useOSAutorotation".
    virtual bool GetUseOSAutorotation() { return true; }
    virtual void GetRenderingResolution(int32_t& outWidth, int32_t& outHeight)
    {
        outWidth = 0;
        outHeight = 0;
    }
    // The quality level's anti-aliasing clamped to 0..4 (the default
    // without one).
    virtual int32_t GetMSAASampleCount(int32_t defaultCount) { return defaultCount; }
    virtual bool IsLinearColorSpace() { return false; }
    virtual bool GetDisableDepthAndStencil() { return false; }
    // Waits until the GPU finished the work sent so far.
    virtual void FinishGpu() {}

protected:
    ~AppControllerEngine() {}
};

// The engine's own entry points.
AppControllerEngine& GetPlayerAppControllerEngine();

class AppControllerPlatform
{
public:
    typedef void (*Block)(void* user);
    // Runs the block in a later turn of the main loop.
    virtual void ScheduleOnMainQueue(Block block, void* user) = 0;
    virtual void CreateDisplayLink() = 0;
    virtual void SetDisplayLinkInterval(int32_t interval) = 0;
    virtual void SetDisplayLinkPaused(bool paused) = 0;
    // Whether the device can run the graphics API (the shell keeps what it
    // made for it).
    virtual bool OffersRenderingAPI(int32_t api) = 0;
    virtual void GfxInited(int32_t api) {}
    virtual void PresentDisplays() = 0;
    // Handles pending input at once (the run loop's input step).
    virtual void AcceptInput() {}
    virtual void ExitProcess(int status) = 0;
    virtual const char* GetBundlePath() = 0;
    virtual int GetProcessorCount() = 0;
    // The main screen's bounds in points and its scale (the connected main
    // screen's by default; zero without one).
    virtual void GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale);
    // The main display's surface: its state (false while it has none) and
    // its re-creation with new parameters (nothing by default).
    virtual bool GetMainSurfaceState(GameSurfaceState& outState) { return false; }
    virtual void RecreateMainSurface(const GameSurfaceParams& params) {}

protected:
    ~AppControllerPlatform() {}
};

class QuarnAppController
{
public:
    typedef void (*QuitHandler)(void* user);

    QuarnAppController(AppControllerEngine& engine, AppControllerPlatform& platform);
    virtual ~QuarnAppController();

    // Refuses (logs the assertion, answers false) a subclass that still
    // implements a retired hook.
    bool Init();

    // What the platform launched the application with: a local
    // notification, a remote notification's payload (either null).
    struct LaunchOptions
    {
        const void* localNotification = nullptr;
        const void* remoteNotification = nullptr;
    };

    bool WillFinishLaunching() { return true; }
    // Prints "-> applicationDidFinishLaunching()", hands the launch
    // options' notifications to the engine, starts the engine without
    // graphics on the bundle, selects the graphics API, then the subclass
    // hook.
    bool DidFinishLaunching(const LaunchOptions* options = nullptr);
    // Graphics start, once (asserts when the engine started already).
    void StartQuarn();
    void DidBecomeActive();
    void WillResignActive();
    void DidEnterBackground();
    void WillEnterForeground();
    void DidReceiveMemoryWarning();
    void WillTerminate();
    // All four orientations.
    uint32_t SupportedInterfaceOrientations() const { return 30; }
    // Posts "kQuarnOnOpenURL" with the non-null items under "url",
    // "sourceApplication" and "annotation"; true.
    bool OpenURL(const char* url, const char* sourceApplication, const char* annotation);

    // Notifications: each posts its name ("kQuarnDidReceiveLocalNotification",
    // "kQuarnDidReceiveRemoteNotification",
    // "kQuarnDidRegisterForRemoteNotificationsWithDeviceToken",
    // "kQuarnDidFailToRegisterForRemoteNotificationsWithError") with the
    // controller as object and the platform's object as user info, then
    // hands the object to the engine (the player's engine takes a
    // ShellLocalNotification, a ShellPlist payload dictionary or token, a
    // ShellError: Kits/Shell/ShellPropertyList.h). A background fetch's completion
    // handler, when given, is called last with 1 (no new data).
    typedef void (*FetchCompletionHandler)(void* user, int result);
    void DidReceiveLocalNotification(const void* notification);
    void DidReceiveRemoteNotification(const void* payload, FetchCompletionHandler handler = nullptr,
                                      void* user = nullptr);
    void DidRegisterForRemoteNotifications(const void* deviceToken);
    void DidFailToRegisterForRemoteNotifications(const void* error);
    // The user info of the notification being posted or posted last.
    const void* GetNotificationUserInfo() const { return m_NotificationUserInfo; }

    // After the engine shut down on a script's quit: no more frames; the
    // quit handler runs when there is one, else the process ends with 0.
    void QuitApplication();
    void SetQuitHandler(QuitHandler handler, void* user);

    bool IsPaused() { return m_Engine.IsPaused(); }
    void SetPaused(bool paused) { m_Engine.SetPaused(paused ? 1 : 0); }

    // Rendering.
    int32_t SelectRenderingAPI();
    int32_t RenderingAPI();
    // The selected code without the check (the engine's query).
    int32_t GetSelectedRenderingAPI() const { return m_SelectedAPI; }
    void CallbackFramerateChange(int32_t rate);
    void CallbackGfxInited();
    void CallbackPresent();
    void RepaintDisplayLink();
    void Repaint();
    void RepaintFrame();
    bool AcceptsInputEachFrame() const { return m_AcceptInputEachFrame; }
    int32_t GetFrameInterval() const { return m_FrameInterval; }
    int GetFrameCount() const { return m_FrameCount; }

    // The keys of the last "kQuarnOnOpenURL" (tests and observers).
    struct OpenURLItem
    {
        const char* key;
        const char* value;
    };
    const dynamic_array<OpenURLItem>& GetLastOpenURLItems() const { return m_OpenURLItems; }

    AppControllerEngine& GetEngine() { return m_Engine; }
    AppControllerPlatform& GetPlatform() { return m_Platform; }

    // View handling (the game view, its root view controllers and their
    // orientation; QuarnAppControllerViewHandling.cpp).
    QuarnGameView* CreateQuarnView();
    ShellViewController* CreateAutorotatingQuarnViewController();
    ShellViewController* CreateQuarnViewControllerForOrientation(int32_t orientation);
    ShellViewController* CreateRootViewControllerForOrientation(int32_t orientation);
    ShellViewController* CreateRootViewController();
    ShellViewController* TopMostController();
    void WillStartWithViewController(ShellViewController* controller);
    void WillTransitionToViewController(ShellViewController* toController, ShellViewController* fromController);
    void TransitionToViewController(ShellViewController* controller);
    void InterfaceWillChangeOrientationTo(int32_t orientation);
    void InterfaceDidChangeOrientationFrom(int32_t orientation);
    void UpdateAppOrientation(int32_t orientation);
    // At launch: the root controller, the window, the launch screen and its
    // activity indicator (style from "Quarn_LoadingActivityIndicatorStyle").
    void CreateUI();
    // At graphics start: the launch screen goes, the game view is shown and
    // its first frame rendered (not presented), then one presented frame.
    void ShowGameUI();
    void OrientInterface(int32_t orientation);
    void OrientQuarn(int32_t orientation) { OrientInterface(orientation); }
    // Each tick: follows the engine's orientation request.
    void CheckOrientationRequest();
    QuarnGameView* GetQuarnView() const { return m_QuarnView; }
    QuarnGameView* GetRootView() const { return m_RootView; }
    ShellViewController* GetRootViewController() const { return m_RootController; }
    int32_t GetInterfaceOrientation() const { return m_CurOrientation; }
    // The kept controller for an index (0 autorotating, 1 to 4 fixed).
    ShellViewController* GetViewControllerForOrientation(int index) const
    {
        return index >= 0 && index < 5 ? m_ViewControllerForOrientation[index] : nullptr;
    }
    // Lets go of the views and controllers (end of the run; the destructor
    // does it too).
    void ReleaseViews();

protected:
    // Subclass hooks.
    virtual void PreStartQuarn() {}
    virtual void ShouldAttachRenderDelegate() {}
    // Which retired hooks a subclass still implements.
    virtual bool ImplementsRetiredHook(const char* name) const { return false; }

private:
    static void StartQuarnBlock(void* user);
    void PostNotification(const char* name, const void* userInfo);

    AppControllerEngine& m_Engine;
    AppControllerPlatform& m_Platform;
    QuitHandler m_QuitHandler;
    void* m_QuitUser;
    int32_t m_SelectedAPI;
    bool m_SelectionDone;
    bool m_StartRequested;
    bool m_AcceptInputEachFrame;
    int32_t m_FrameInterval;
    int m_FrameCount;
    dynamic_array<OpenURLItem> m_OpenURLItems;
    const void* m_NotificationUserInfo;

    QuarnGameView* m_QuarnView;
    QuarnGameView* m_RootView;
    ShellViewController* m_RootController;
    ShellViewController* m_ViewControllerForOrientation[5];
    int32_t m_CurOrientation;
};

// The installed controller (the engine's shell callbacks reach it); null
// when none.
QuarnAppController* GetAppController();
void SetAppController(QuarnAppController* controller);
