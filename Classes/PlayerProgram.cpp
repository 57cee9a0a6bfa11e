#include "Classes/PlayerProgram.h"

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "Classes/HeadlessLifeCycle.h"
#include "Classes/PlayerDisplay.h"
#include "Classes/PlayerProblemLog.h"
#include "Classes/QuarnAppController.h"
#include "Classes/SdlLifeCycle.h"
#include "Classes/ShellEngineServices.h"
#include "Classes/ShellExceptionHandlers.h"
#include "Classes/UI/SplashScreen.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Kits/Shell/ShellAutoreleasePool.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/HeadlessTouchTimeline.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellDownload.h"
#include "Kits/Shell/ShellGameKit.h"
#include "Kits/Shell/ShellOpenURL.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/GI/Enlighten/GIModule.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/ScriptingAPI/UnhandledExceptionBindings.h"

namespace
{
// The address the module registration line names: the program's read-only
// data.
const char kReadOnlyData[] = "Quarn";

const char kStartUpTerminatedLine[] = "Quarn: a terminate signal ended the player during start-up\n";

// Once a host's loop turns, a terminate signal is a request its next turn
// (or the shut-down) honours. Before that nothing looks at the request, and
// a start-up waiting on something (a slow or stuck file) would outlive the
// signal: it ends the process at once. Only async-signal-safe calls.
void OnTerminateSignal(int)
{
    if (LifeCycleHost::HasLoopStarted())
    {
        LifeCycleHost::RequestTerminate();
        return;
    }
    ssize_t ignored = ::write(STDERR_FILENO, kStartUpTerminatedLine, sizeof(kStartUpTerminatedLine) - 1);
    (void)ignored;
    ::_exit(0);
}

// What the shell keeps in engine memory while the engine runs.
PlayerDisplay* s_Display = nullptr;
LifeCycleHost* s_Host = nullptr;



// Managed modules are found by name when the scripting manager starts; none
// is registered ahead.
void RegisterRuntimeModules() {}

void QuitApplicationFromEngine()
{
    PrintConsole("-> applicationQuit()\n");
    if (QuarnAppController* controller = GetAppController())
        controller->QuitApplication();
}

void GfxInitedFromEngine()
{
    if (QuarnAppController* controller = GetAppController())
        controller->CallbackGfxInited();
}

int SelectedApiForEngine()
{
    QuarnAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetSelectedRenderingAPI() : 0;
}

void FramerateChangeFromEngine(int32_t rate)
{
    if (QuarnAppController* controller = GetAppController())
        controller->CallbackFramerateChange(rate);
}

bool IsSet(const char* text) { return text != nullptr && text[0] != '\0'; }

bool InScreenRange(int side) { return side > 0 && side <= 4096; }

// The headless display's size once the global managers are loaded.
void ResolveHeadlessSize(int& width, int& height, void* user)
{
    const PlayerOptions& options = *static_cast<PlayerOptions*>(user);
    if (const PlayerSettings* settings = TryGetPlayerSettings())
    {
        ChooseHeadlessScreenSize(options, settings->defaultScreenWidth, settings->defaultScreenHeight, width,
                                 height);
        // The on-screen keyboard lies over the lower third of that screen.
        ShellGetKeyboard().SetViewSize(width, height);
    }
    // The display opens the driver next, which reads the rasteriser's count
    // once: it is fitted to the frames' size here.
    ApplyPlayerRasterThreadsForSize(options, width, height);
}

// The headless run's frames as PNG files: a path with "%d" gets the frame's
// number (from 1), so each frame has its own file; otherwise each frame
// replaces the previous one. A missing folder is made; the first frame that
// cannot be written ends the run (as a termination) and fails it.
class PngFrameWriter : public ShellHost
{
public:
    PngFrameWriter(const char* path, int every)
        : m_Path(path), m_Count(0), m_Every(every > 0 ? every : 1), m_Failed(false), m_Previous(SetShellHost(this))
    {
    }
    ~PngFrameWriter() override { SetShellHost(m_Previous); }

    bool Failed() const { return m_Failed; }

    void PresentFrame(const uint8_t* rgbaTopDown, int width, int height) override
    {
        ++m_Count;
        if (m_Failed || m_Count % m_Every != 0)
            return;
        const size_t at = m_Path.find("%d");
        const std::string path =
            at == std::string::npos ? m_Path : m_Path.substr(0, at) + std::to_string(m_Count) + m_Path.substr(at + 2);
        std::error_code folderError;
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty() && !std::filesystem::is_directory(folder, folderError))
            std::filesystem::create_directories(folder, folderError);
        std::string error;
        if (ShellWriteFramePNG(path.c_str(), rgbaTopDown, width, height, &error))
            return;
        m_Failed = true;
        PrintConsole("Player: frame %d could not be written to %s (%s); the run ends\n", m_Count, path.c_str(),
                     error.c_str());
        LifeCycleHost::RequestTerminate();
    }

private:
    std::string m_Path;
    int m_Count;
    int m_Every;
    bool m_Failed;
    ShellHost* m_Previous;
};

int RunOnHost(LifeCycleHost& host, PlayerDisplay& display, int frameLimit)
{
    QuarnAppController controller(GetPlayerAppControllerEngine(), host);
    SetAppController(&controller);
    if (!IsBatchMode())
        host.SetDisplay(&display);
    host.SetFrameLimit(frameLimit);
    host.Attach(&controller);
    s_Display = &display;
    s_Host = &host;
    const int status = host.Run(0);
    s_Host = nullptr;
    s_Display = nullptr;
    // The launch screen stood in until the first frame.
    if (!GetLastLaunchPictureName().empty())
        std::printf("Player launch screen: %s\n", GetLastLaunchPictureName().c_str());
    // Every frame the device showed went through the controller.
    std::printf("Player ran %d frames, %d presented\n", controller.GetFrameCount(), display.GetPresentCount());
    std::fflush(stdout);
    SetAppController(nullptr);
    return status;
}
}  // namespace

PlayerHostKind ChoosePlayerHost(const char* quarnHost, const char* x11Display, const char* waylandDisplay,
                                bool batchMode)
{
    if (batchMode || (quarnHost != nullptr && std::strcmp(quarnHost, "headless") == 0))
        return kPlayerHostHeadless;
    return IsSet(x11Display) || IsSet(waylandDisplay) ? kPlayerHostWindowed : kPlayerHostHeadless;
}

void ChooseHeadlessScreenSize(const PlayerOptions& options, int settingsWidth, int settingsHeight, int& outWidth,
                              int& outHeight)
{
    outWidth = options.widthGiven || !InScreenRange(settingsWidth) ? options.width : settingsWidth;
    outHeight = options.heightGiven || !InScreenRange(settingsHeight) ? options.height : settingsHeight;
}

const char* DefaultBundlePath(const char* argv0)
{
    static std::string path;
    // The bundle path is absolute, as the platform gives it: the engine makes
    // the data folder the current directory before it reads through it.
    if (const char* bundle = std::getenv("QUARN_BUNDLE"); IsSet(bundle))
    {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(bundle, error);
        path = error ? std::string(bundle) : absolute.lexically_normal().string();
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path.c_str();
    }
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    path = length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string(argv0 != nullptr ? argv0 : "");
    const size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return path.c_str();
}

// The platform's game-centre framework is absent on Linux. With
// QUARN_FAKE_GAMECENTER=signed-in the shell's stand-in is present for the
// run, with one local player whose sign-in succeeds; its answers come on the stand-in's
// own thread; what reaches it goes to the console.
class PlayerGameCenter
{
public:
    explicit PlayerGameCenter(const char* mode)
    {
        if (!IsSet(mode))
            return;
        if (std::strcmp(mode, "signed-in") != 0)
        {
            PrintConsole("Player: QUARN_FAKE_GAMECENTER=%s ignored (only \"signed-in\" is known)\n", mode);
            return;
        }
        m_World.delivery = ShellGKDelivery::kOwnThread;
        m_World.signInSucceeds = true;
        m_World.localPlayer.playerID = "G:1000";
        m_World.localPlayer.alias = "Sample Player";
        m_World.localPlayer.hasPhoto = false;
        m_World.log = [](const std::string& line) { PrintConsole("%s\n", line.c_str()); };
        ShellGameKitSetWorld(&m_World);
        m_Present = true;
        PrintConsole("Player: the game-centre stand-in is present with %s, whose sign-in succeeds\n", m_World.localPlayer.alias.c_str());
    }
    ~PlayerGameCenter()
    {
        if (m_Present)
            ShellGameKitSetWorld(nullptr);
    }

private:
    ShellGameKitWorld m_World;
    bool m_Present = false;
};

void InstallPlayerTerminateSignals()
{
    // A request left from an earlier run in this process (a failed frame
    // write ends its run through one) does not end this one.
    LifeCycleHost::ClearTerminateRequest();
    std::signal(SIGTERM, &OnTerminateSignal);
    std::signal(SIGINT, &OnTerminateSignal);
}

static void DestroyPlayerDisplaySurfaces()
{
    if (s_Display != nullptr)
        s_Display->DestroySurfaces();
}

void ReleasePlayerShellMemory()
{
    // The views and controllers live in engine memory too.
    if (QuarnAppController* controller = GetAppController())
        controller->ReleaseViews();
    if (s_Display != nullptr)
        s_Display->Release();
    if (s_Host != nullptr)
        s_Host->ReleaseEngineMemory();
    StopMotionSensors();
    // Shell downloads still open are aborted and released while the
    // allocators that hold them exist.
    ShellDownloadShutdown();
}

int RunPlayer(int argc, char** argv, const char* bundlePath, const PlayerOptions& options)
{
    // First of all: a terminate signal ends even the earliest start-up.
    InstallPlayerTerminateSignals();
    // Before the graphics driver is opened, while no thread of the run reads
    // the environment.
    ApplyPlayerRasterThreads(options);
    // The engine reads the caller's arguments in place for as long as the
    // run lasts; afterwards it goes back to the command line it had, so a
    // player started later in this process never reads arguments that went
    // with their caller.
    struct CommandLineBack
    {
        int count = GetCommandLineArgumentCount();
        const char* const* arguments = GetCommandLineArguments();
        ~CommandLineBack() { ParseCommandLine(count, arguments); }
    } commandLineBack;
    // The touch timeline is read before anything starts: a refused file
    // refuses the command line.
    std::vector<HeadlessTimelineStep> timeline;
    if (!options.touchScript.empty())
    {
        std::string error;
        if (!ReadHeadlessTouchTimeline(options.touchScript.c_str(), kHeadlessTimelineFingers, timeline, error))
        {
            std::fprintf(stderr, "Quarn: the touch timeline %s is refused: %s\n", options.touchScript.c_str(),
                         error.c_str());
            return kPlayerExitBadCommandLine;
        }
    }
    // What goes wrong is listed from the first entry on.
    struct ProblemLogEnd
    {
        ~ProblemLogEnd() { StopPlayerProblemLog(); }
    } problemLogEnd;
    if (!options.problemLog.empty() && !StartPlayerProblemLog(options.problemLog))
    {
        std::fprintf(stderr, "Quarn: the problem list %s cannot be written\n", options.problemLog.c_str());
        return kPlayerExitOutputNotWritten;
    }
    // The program entry.
    ShellAutoreleasePool pool;
    InitPlatformVersionFlags();
    EngineReadCommandLine(argc, argv);
    // The shell's folders and preference store, before the engine reads
    // through them.
    InstallShellEngineServices(bundlePath);
    // Before the audio manager starts its kit.
    SetAudioCapturePath(options.audioCapture);
    RegisterRuntimeModules();
    std::fprintf(stderr, "-> registered mono modules %p\n", static_cast<const void*>(kReadOnlyData));
    EngineResetFeatureSwitches();
    std::signal(SIGPIPE, SIG_IGN);

    EngineShellCallbacks callbacks;
    callbacks.quitApplication = &QuitApplicationFromEngine;
    callbacks.gfxInited = &GfxInitedFromEngine;
    callbacks.selectedRenderingAPI = &SelectedApiForEngine;
    callbacks.framerateChange = &FramerateChangeFromEngine;
    callbacks.destroyDisplaySurfaces = &DestroyPlayerDisplaySurfaces;
    callbacks.releaseShellMemory = &ReleasePlayerShellMemory;
    SetEngineShellCallbacks(callbacks);
    InstallGfxBackendGLES();
    // The Metal back end, over the Metal stand-in (chosen when the platform
    // offers Metal, QUARN_METAL=1).
    InstallGfxBackendMetal();
    // The render thread runs each command inside an autorelease pool of the
    // Metal stand-in.
    SetGfxWorkerCommandScope(&RunInAutoreleasePool);
    // The threaded client, for the renderers that run behind it (Metal;
    // OpenGL ES is always direct).
    InstallGfxDeviceClient();
    // Device events reach the native plug-ins linked into the program.
    InstallPluginDeviceEvents();
    PlayerGameCenter gameCenter(std::getenv("QUARN_FAKE_GAMECENTER"));
    // The scripting layer's last resort for an unhandled managed exception:
    // once it is logged, the process ends when it reached the main thread.
    SetScriptingCrashHook(&ShellAbortProcess);
    // The game view's touch callbacks go to the engine.
    ShellTouchReceiver* previousReceiver = SetShellTouchReceiver(GetEngineTouchReceiver());

    PlayerDisplay display(options.width, options.height);
    const int processors = ShellGetProcessorCount();
    int status = 0;
    bool ran = false;
    if (ChoosePlayerHost(std::getenv("QUARN_HOST"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                         IsBatchMode()) == kPlayerHostWindowed)
    {
        SdlLifeCycle window(bundlePath, options.width, options.height, processors);
        if (window.IsReady())
        {
            // The window plays sound through SDL's playback devices.
            AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_SDL);
            PrintConsole("Player host: window %dx%d\n", options.width, options.height);
            if (!timeline.empty())
                PrintConsole("Player host: the touch timeline is played only headless\n");
            if (options.frameStep > 0)
                PrintConsole("Player host: the frame step is kept only headless\n");
            status = RunOnHost(window, display, options.frameLimit);
            ran = true;
        }
        else
        {
            PrintConsole("No window could be opened; the player runs headless\n");
        }
    }
    if (!ran)
    {
        PlayerOptions sizeOptions = options;
        // Headless there is no audio device: the engine falls back to the
        // kit's silent mixing.
        AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_NONE);
        HeadlessLifeCycle headless(bundlePath, processors);
        headless.SetRealTime(true);
        // Frames keep the display link's pace; with a frame step, time
        // moves by frames all the same.
        headless.SetFrameStep(options.frameStep);
        if (options.frameStep > 0)
            PrintConsole("Player host: a frame step of 1/%d s\n", options.frameStep);
        // Real-time GI converges by frames too: each frame's solve ends
        // within the frame.
        GIModule::SetSolvesFollowFrames(options.frameStep > 0);
        // Scripted touches on the game view (which the engine also reads as
        // the mouse).
        if (const char* touches = std::getenv("QUARN_HEADLESS_TOUCHES"); IsSet(touches))
        {
            std::vector<HeadlessTouchStep> steps;
            std::string error;
            if (HeadlessLifeCycle::ParseTouchScript(touches, steps, error))
                headless.ScriptTouches(steps.data(), steps.size());
            else
                PrintConsole("Player host: QUARN_HEADLESS_TOUCHES ignored: %s\n", error.c_str());
        }
        if (!timeline.empty())
            headless.ScriptTimeline(timeline);
        std::unique_ptr<PngFrameWriter> writer;
        if (!options.frameOutput.empty())
            writer = std::make_unique<PngFrameWriter>(options.frameOutput.c_str(), options.frameEvery);
        display.SetSizeResolver(&ResolveHeadlessSize, &sizeOptions);
        // The next frames are prepared while the rasteriser finishes the
        // shown ones; every frame still reaches the writer, in order.
        display.SetFramesInFlight(HeadlessDisplayGLES::kPlayerFramesInFlight);
        PrintConsole("Player host: headless\n");
        status = RunOnHost(headless, display, options.frameLimit > 0 ? options.frameLimit : options.headlessFrameLimit);
        if (!headless.GetTimelineError().empty())
            PrintConsole("Player: the touch timeline %s is refused: %s\n", options.touchScript.c_str(),
                         headless.GetTimelineError().c_str());
        // Without a desktop the URLs scripts opened are only recorded.
        for (const std::string& url : ShellGetOpenedURLs())
            PrintConsole("Player host: opened URL %s\n", url.c_str());
        if (writer != nullptr && writer->Failed() && status == 0)
            status = kPlayerExitOutputNotWritten;
    }
    // An audio capture that could not be written fails the run as a frame
    // that could not be written does (the audio manager said why).
    if (status == 0 && AudioCaptureFailed())
        status = kPlayerExitOutputNotWritten;
    StopMotionSensors();
    SetShellTouchReceiver(previousReceiver);
    UninstallShellEngineServices();
    return status;
}
