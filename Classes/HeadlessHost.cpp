/*
 * RunHeadlessHost makes the engine's start-up calls in a fixed order and then loops over frames;
 * file-level variables join it to the callbacks it registers. The screen size is stored in them
 * first, because DeviceOffers builds the off-screen display from it while the graphics API is
 * being chosen. GfxInited then joins that display to the graphics device. A script's quit and a
 * terminate signal each set their own flag, and the loop tests both before every pass.
 */
#include "Classes/HeadlessHost.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <thread>

#include "Classes/ShellExceptionHandlers.h"
#include "Classes/ShellFrameDriving.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/EngineEntryPoints.h"

namespace
{
// A signal handler may write an object of this type, so the handler only raises the flag and the
// loop does the real shutdown outside signal context.
volatile std::sig_atomic_t s_TerminateRequested = 0;
bool s_QuitRequested = false;
int32_t s_SelectedApi = kShellApiNone;
// Owned by this file: made in DeviceOffers, deleted at the end of RunHeadlessHost, and null
// throughout in batch mode, where no API is selected.
HeadlessDisplayGLES* s_Display = nullptr;
int s_Width = 320;
int s_Height = 240;

void OnTerminateSignal(int) { s_TerminateRequested = 1; }

void QuitApplication()
{
    PrintConsole("-> applicationQuit()\n");
    s_QuitRequested = true;
}

int SelectedApi() { return s_SelectedApi; }

// The Linux device: OpenGL ES over EGL when a context and pbuffer can be
// made; never Metal.
bool DeviceOffers(int32_t api)
{
    if (api != kShellApiOpenGLES3 && api != kShellApiOpenGLES2)
        return false;
    if (s_Display == nullptr)
    {
        // The first OpenGL ES query makes the display; later queries, for either version, find it
        // and answer true at once. A display that is not ready is deleted and the pointer cleared,
        // so the next query tries again.
        s_Display = new HeadlessDisplayGLES(s_Width, s_Height);
        if (!s_Display->IsReady())
        {
            delete s_Display;
            s_Display = nullptr;
            return false;
        }
        s_Display->Install();
    }
    return true;
}

void GfxInited()
{
    if (s_Display != nullptr && HasGfxDevice())
    {
        // The cast below holds only for the two OpenGL ES renderers, so the renderer is checked
        // first and a device of another kind is left unattached.
        const int renderer = GetGfxDevice().GetRenderer();
        if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
            s_Display->AttachDevice(static_cast<GfxDeviceGLES&>(GetGfxDevice()));
    }
}

// The first match wins. The scan stops one short of the end, so a name given as the last argument
// has no value and yields the fallback. Text that is not a number reads as 0: "-frames abc" means
// no limit.
int IntOption(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

bool HasOption(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}
}  // namespace

HeadlessHostOptions ReadHeadlessHostOptions(int argc, char** argv)
{
    HeadlessHostOptions options;
    options.frameLimit = IntOption(argc, argv, "-frames", 0);
    const int width = IntOption(argc, argv, "-screen-width", options.width);
    const int height = IntOption(argc, argv, "-screen-height", options.height);
    // A size outside 1 to 4096 keeps the default, each side on its own: "-screen-width 5000"
    // leaves the width at 320.
    if (width > 0 && width <= 4096)
        options.width = width;
    if (height > 0 && height <= 4096)
        options.height = height;
    return options;
}

const char* DefaultBundlePath(const char* argv0)
{
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string path;
    // The bundle path is absolute, as the platform gives it: the engine makes
    // the data folder the current directory before it reads through it.
    if (const char* bundle = std::getenv("QUARN_BUNDLE"); bundle != nullptr && bundle[0] != '\0')
    {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(bundle, error);
        path = error ? std::string(bundle) : absolute.lexically_normal().string();
        // Normalising keeps a trailing slash: "/a/b/../c/" becomes "/a/c/" and here "/a/c". The
        // size test keeps a bare "/" whole.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path.c_str();
    }
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length; on
    // failure that is -1 and argv0 is used instead.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    path = length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string(argv0 != nullptr ? argv0 : "");
    const size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return path.c_str();
}

int RunHeadlessHost(int argc, char** argv, const char* bundlePath, const HeadlessHostOptions& options)
{
    InstallUncaughtExceptionHandler();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, &OnTerminateSignal);
    std::signal(SIGINT, &OnTerminateSignal);
    s_Width = options.width;
    s_Height = options.height;

    EngineReadCommandLine(argc, argv);
    EngineResetFeatureSwitches();
    EngineShellCallbacks callbacks;
    callbacks.quitApplication = &QuitApplication;
    callbacks.gfxInited = &GfxInited;
    callbacks.selectedRenderingAPI = &SelectedApi;
    SetEngineShellCallbacks(callbacks);
    InstallGfxBackendGLES();
    // The scripting layer's last resort for an unhandled managed exception:
    // the process ends when it reaches the main thread.
    RegisterInternalCall("QuarnEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         reinterpret_cast<const void*>(&ShellAbortProcess));
    // The game view's touch callbacks go to the engine.
    ShellTouchReceiver* previousReceiver = SetShellTouchReceiver(GetEngineTouchReceiver());

    PrintConsole("-> applicationDidFinishLaunching()\n");
    EngineStartNoGraphics(bundlePath);

    if (!IsBatchMode())
    {
        int apis[3] = {};
        const int count = EngineGetBuildGraphicsAPIs(3, apis);
        s_SelectedApi = ShellSelectRenderingAPI(apis, count, &DeviceOffers);
    }
    PrintConsole("-> applicationDidBecomeActive()\n");
    EngineStartGraphics();
    EngineFinishStartup();
    EngineSetFocus(1);

    int32_t interval = ShellFrameIntervalForRate(EngineGetTargetFrameRate());
    // In whole microseconds: an interval of 2 gives 16,666 x 2 = 33,332.
    const auto period = std::chrono::microseconds(1000000 / 60) * interval;
    auto next = std::chrono::steady_clock::now();
    int frames = 0;
    while (!s_QuitRequested && s_TerminateRequested == 0 && (options.frameLimit <= 0 || frames < options.frameLimit))
    {
        if (!EngineIsPaused())
        {
            EngineUpdateInputForFrame();
            EngineRunFrame();
        }
        // Paused passes count too, so the frame limit also ends a run that is paused.
        ++frames;
        if (options.realTime)
        {
            // Each deadline is reckoned from the one before, not from the wake-up, so oversleeping
            // does not add up.
            next += period;
            std::this_thread::sleep_until(next);
        }
    }
    if (!s_QuitRequested)
    {
        PrintConsole("-> applicationWillTerminate()\n");
        EngineShutdown();
    }
    StopMotionSensors();
    SetShellTouchReceiver(previousReceiver);
    // Headless is not batch mode: every frame the device showed was read
    // back from the off-screen surface.
    std::printf("Player ran %d frames, %d presented\n", frames, s_Display != nullptr ? s_Display->GetPresentCount() : 0);
    delete s_Display;
    s_Display = nullptr;
    return 0;
}
