// The definitions of the UI test harness (UIHarness.h): included by exactly
// one file of each test or benchmark program (a benchmark program's defines
// QUARN_UI_HARNESS_IN_BENCHMARKS first, so that the started player is taken
// down when its benchmarks have run).
#pragma once

#include "UI/Testing/UIHarness.h"

#ifdef QUARN_UI_HARNESS_IN_BENCHMARKS
#include "Runtime/Core/Testing/BenchmarkWorlds.h"
#endif

#include <cstdarg>
#include <filesystem>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/ScriptLogger.h"
#include "UI/Graphics/UIAssembly.h"

namespace uitest
{
// The assembly that holds a program's test doubles. The same name is registered with the runtime,
// listed in the mono manager and opened in StartOnce, so the three places have to agree.
const char* const kUITestAssemblyName = "ManagedUITests.dll";

// Each log list is a function-local static, so it is made on first use and can be reached from any
// start-up code. The script log functions append to the lists, and the UIWorld constructor empties
// them, so a test sees what was logged since its world was made.
std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& LoggedWarnings()
{
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& LoggedInfos()
{
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& LoggedExceptions()
{
    static std::vector<std::string> lines;
    return lines;
}
// Runs parallel to LoggedExceptions: the entry at an index is the name of the object that the
// exception at the same index was reported with, or an empty string.
std::vector<std::string>& LoggedExceptionContexts()
{
    static std::vector<std::string> lines;
    return lines;
}
// Runs parallel to LoggedErrors in the same way. Warnings and infos keep no context.
std::vector<std::string>& LoggedErrorContexts()
{
    static std::vector<std::string> lines;
    return lines;
}

namespace
{
using UIClassAdder = void (*)(mr::AssemblyBuilder&);

// The functions that add the program's own classes to the test assembly, in the order in which
// AddUITestClasses took them.
std::vector<UIClassAdder>& ClassAdders()
{
    static std::vector<UIClassAdder> adders;
    return adders;
}

// The time in seconds that the time manager reads. It moves only in RunFrame, so the time a test
// sees depends on its frames and not on the machine's speed. It is shared by the worlds of a
// program and keeps rising from one world to the next.
double s_UIClock = 1000.0;

// Handed to the time manager as its clock in MakeUIManagers.
double ReadUIClock()
{
    return s_UIClock;
}

// Null and destroyed objects are both turned away by op_Implicit before the name is asked for, so
// a log call with a dead context gives an empty name.
std::string ContextName(QuarnEngine::Object* context)
{
    if (!QuarnEngine::Object::op_Implicit(context).IsTrue())
        return std::string();
    ManagedString* name = context->get_name();
    return name != nullptr ? mr::StringToUtf8(name) : std::string();
}

// The script log goes to the harness's lists; the engine's console stays
// quiet.
void RecordScriptLog(QuarnEngine::LogType type, ManagedString* message, QuarnEngine::Object* context)
{
    // A null message is recorded as an empty line, so the entry still counts.
    const std::string text = message != nullptr ? mr::StringToUtf8(message) : std::string();
    // Asserts are counted as errors. Text and context are pushed together, which keeps the two
    // lists at the same length. A log type not named in this chain is dropped; exceptions come in
    // through RecordScriptException.
    if (type == QuarnEngine::LogType::Error || type == QuarnEngine::LogType::Assert)
    {
        LoggedErrors().push_back(text);
        LoggedErrorContexts().push_back(ContextName(context));
    }
    else if (type == QuarnEngine::LogType::Warning)
        LoggedWarnings().push_back(text);
    else if (type == QuarnEngine::LogType::Log)
        LoggedInfos().push_back(text);
}

// Records an exception as its class name, a colon and a space, and its message, so a test can
// compare type and text in one string.
void RecordScriptException(System::Exception* exception, QuarnEngine::Object* context)
{
    LoggedExceptions().push_back(mrtest::ClassNameOf(exception) + ": " + mrtest::MessageOf(exception));
    LoggedExceptionContexts().push_back(ContextName(context));
}

// The runtime calls this while it starts, because StartOnce sets it as the registration function.
// The engine's whole table goes first and the harness's two log functions after it, under the
// names of the script log handler's calls.
void RegisterUITestCalls()
{
    RegisterAllInternalCalls();
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &RecordScriptLog);
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_LogException", &RecordScriptException);
}

// Swallows console output. It is installed only around start-up and shut-down, and each place that
// installs it puts the previous hook back before it returns.
int QuietUIConsole(int, const char*, va_list)
{
    return 0;
}

// The game view the touches land on: the screen in points, scale 1.
class UITestView : public ShellView
{
public:
    float GetBoundsWidth() const override { return kScreenWidth; }
    float GetBoundsHeight() const override { return kScreenHeight; }
};
// The view that scripted touches are attached to. UIWorld::Script passes its address to the host,
// so it lives as long as the program.
UITestView s_UITestView;

// Makes the global managers that the UI needs and puts each in its slot of the manager context.
// Returns false at the first one that cannot be created; those made before it stay in place.
bool MakeUIManagers()
{
    // Each row is a slot in the manager context and the class to create for it.
    const int32_t classes[][2] = {
        {ManagerContext::kPlayerSettings, CLASS_PlayerSettings},
        {ManagerContext::kInputManager, CLASS_InputManager},
        {ManagerContext::kTagManager, CLASS_TagManager},
        {ManagerContext::kScriptMapper, CLASS_ScriptMapper},
        {ManagerContext::kGraphicsSettings, CLASS_GraphicsSettings},
        {ManagerContext::kTimeManager, CLASS_TimeManager},
        {ManagerContext::kDelayedCallManager, CLASS_DelayedCallManager},
        {ManagerContext::kBuildSettings, CLASS_BuildSettings},
        {ManagerContext::kQualitySettings, CLASS_QualitySettings},
        {ManagerContext::kPhysics2DSettings, CLASS_Physics2DSettings},
        {ManagerContext::kMonoManager, CLASS_MonoManager},
    };
    for (const auto& entry : classes)
    {
        Object* manager =
            ClassRegistry::CreateObject(entry[1], kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
        if (manager == nullptr)
            return false;
        // The order matters: Reset gives the defaults, then the harness puts its own values over
        // them, then the manager is registered, and AwakeFromLoad comes last, so that a manager
        // awakes with its final values and can be found in the context.
        manager->Reset();
        if (entry[1] == CLASS_MonoManager)
            static_cast<MonoManager*>(manager)->GetAssemblyNames() = {
                kUITestAssemblyName, QuarnEngine::UI::kUIAssemblyFileName, quarnapi::kQuarnEngineAssemblyFileName};
        if (entry[1] == CLASS_TimeManager)
        {
            TimeManager* time = static_cast<TimeManager*>(manager);
            time->SetClock(&ReadUIClock);
            // The frame rate that belongs to the harness's frame step. Adding 0.5 before the cast
            // rounds to the nearest whole number: a step of 0.02 gives 50 even if the division
            // comes out slightly below it.
            time->SetCaptureFramerate(static_cast<int32_t>(1.0 / UIWorld::kFrameStep + 0.5));
        }
        GetManagerContext().SetManager(entry[0], manager);
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    return true;
}

// The built-in UI shaders (and a plain one without stencil properties) in
// the script mapper, where the canvas's default
// materials find them.
std::string LoadUIShaders()
{
    // The script mapper must already be in its slot, so this runs after MakeUIManagers has
    // succeeded. An empty return value means success; otherwise it is the reason for the failure.
    auto* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
    for (const char* name : {"UI/Default", "UI/DefaultETC1", "Hidden/Internal-Colored"})
    {
        ShaderAssetDesc desc;
        if (mapper == nullptr || !MakeBuiltinShader(name, desc))
            return std::string("no built-in shader ") + name;
        Shader* shader = shadertest::NewShaderFromAsset(desc);
        if (shader == nullptr)
            return std::string("the built-in shader ") + name + " cannot be loaded";
        // Added under the name it is built by, which is the name a lookup in the mapper uses.
        mapper->GetShaders().Add(PPtr<Shader>(shader), name);
    }
    return std::string();
}

// Brings the player up from nothing: assemblies, managed runtime, engine, managers, a scene,
// shaders and touch input, in that order. Returns an empty string on success and otherwise a text
// for the test to show. It must run only once per process, which StartUIPlayer sees to.
std::string StartOnce()
{
    const char* argv[] = {"ManagedUITests"};
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Set before the runtime starts, which is when the internal calls are registered, and taken
    // away again right after it whether or not the start worked.
    SetInternalCallRegistrationFunction(&RegisterUITestCalls);
    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    QuarnEngine::UI::RegisterUIAssembly();
    // The list of adders is read when the runtime builds the assembly, not here. Doubles therefore
    // have to be added before the first StartUIPlayer; one added after the assembly is built has
    // no class in it.
    mr::RegisterAssembly(kUITestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        for (UIClassAdder add : ClassAdders())
            add(assembly);
    });
    const bool runtime = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
    SetInternalCallRegistrationFunction(nullptr);
    if (!runtime)
        return "the managed runtime did not start";
    // Opens each assembly now, so that one that fails to load is reported by name here and not
    // later as a missing class in some test.
    for (const char* assembly : {quarnapi::kQuarnEngineAssemblyFileName, QuarnEngine::UI::kUIAssemblyFileName, kUITestAssemblyName})
        if (ManagedDomainAssemblyOpen(assembly) == nullptr)
            return std::string("the assembly ") + assembly + " did not load";

    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietUIConsole);
    PlayerEarlyInitialize();
    CreatePersistentManager();
    InitializeEngine();
    // The result is kept and not acted on at once, so that the console hook is put back on the
    // failing path too. The shaders are loaded only if the managers are there, since they go into
    // the script mapper.
    const bool managers = MakeUIManagers();
    EngineSetScreenSize(kScreenWidth, kScreenHeight, 1);
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->CreateAndActivateScene();
    const std::string shaders = managers ? LoadUIShaders() : std::string();
    SetConsolePrintHook(previous);
    if (!managers)
        return "a global manager cannot be made";
    if (!shaders.empty())
        return shaders;
    // Touches go to the engine from here on. StopUIPlayer takes the receiver away again.
    SetShellTouchReceiver(GetEngineTouchReceiver());
    StartTouchTracking();
    return std::string();
}

// Answers the engine's query for the rendering API with OpenGL ES 3; StartDevice then checks that
// the device it got is of that kind.
int SelectUIGLES3()
{
    return 3;
}

// Holds the headless display that the device draws to. It is null until StartDevice runs and again
// after StopUIPlayer, and FramePixel takes null to mean that there is no picture.
std::unique_ptr<HeadlessDisplayGLES>& UIDisplay()
{
    static std::unique_ptr<HeadlessDisplayGLES> display;
    return display;
}

// Makes the display first, then the device on it, then the engine's graphics. Returns the reason
// if a step fails; on a machine without OpenGL ES that is the first check, which lets a test tell
// this case by its text.
std::string StartDevice()
{
    std::unique_ptr<HeadlessDisplayGLES>& s_Display = UIDisplay();
    s_Display.reset(new HeadlessDisplayGLES(kFramebufferSize, kFramebufferSize));
    if (!s_Display->IsReady())
        return "no OpenGL ES context on this machine";
    s_Display->Install();
    SetSelectedRenderingAPIQuery(&SelectUIGLES3);
    InstallGfxBackendGLES();
    // A device left from the player's start is removed, so that InitializeGfxDevice makes a new
    // one through the OpenGL ES backend installed just above.
    if (HasGfxDevice())
        DestroyGfxDevice();
    GfxDevice* device = InitializeGfxDevice(0);
    // The renderer is checked before the device is used, because the cast below is valid only for
    // an OpenGL ES device.
    if (device == nullptr || device->GetRenderer() != kGfxRendererOpenGLES3x)
        return "no OpenGL ES 3 device";
    s_Display->AttachDevice(static_cast<GfxDeviceGLES&>(*device));
    if (!InitializeEngineGraphics())
        return "graphics start-up failed";
    // The harness's screen again, which the device's start took over.
    EngineSetScreenSize(kScreenWidth, kScreenHeight, 1);
    return std::string();
}

// The device's start-up reports go to the quiet console.
std::string StartGraphicsOnce()
{
    // Graphics need the started player. If that failed, its reason is passed on and no device is
    // tried.
    const std::string started = StartUIPlayer();
    if (!started.empty())
        return started;
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietUIConsole);
    const std::string why = StartDevice();
    SetConsolePrintHook(previous);
    return why;
}
}  // namespace

// Takes the started player down in the shell's order, so that nothing the
// engine made is left for the leak checker.
void StopUIPlayer()
{
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietUIConsole);
    StopInputTracking();
    SetShellTouchReceiver(nullptr);
    PlayerCleanup(true);
    // Does nothing if graphics were never started, as the pointer is then null. The device is
    // asked for separately below for the same reason.
    UIDisplay().reset();
    if (HasGfxDevice())
        DestroyGfxDevice();
    ManagedRuntimeShutdown();
    PlayerFinalCleanup();
    SetConsolePrintHook(previous);
}

// A test program takes the player down after its last test.
class UIPlayerShutdown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // TearDown acts only on a player that was started, and clears the flag, so a second call
        // does not stop the player twice.
        if (!s_Started)
            return;
        StopUIPlayer();
        s_Started = false;
    }

    // Set by StartUIPlayer once the start has succeeded within a running test.
    static inline bool s_Started = false;
};

// Call this before the first StartUIPlayer. Adders are compared by address, so a double shared by
// several files has to be passed as the same function; two functions with the same body count as
// two.
void AddUITestClasses(void (*add)(mr::AssemblyBuilder& assembly))
{
    // Several test files of a program may add the same doubles.
    for (auto* added : ClassAdders())
        if (added == add)
            return;
    ClassAdders().push_back(add);
}

// The shell's keyboard functions over the keyboard stand-in, as the
// player's shell services install them.
inline ShellKeyboardServices KeyboardStandInServices()
{
    // Each service looks the keyboard up when it is called and captures nothing, so the services
    // hold no pointer that could grow stale.
    ShellKeyboardServices services;
    services.show = [](int32_t type, int32_t autocorrection, bool multiLine, bool secure, bool alert, const char* text,
                       const char* placeholder) {
        ShellKeyboardRequest request;
        request.type = type;
        request.autocorrection = autocorrection;
        request.multiLine = multiLine;
        request.secure = secure;
        request.alert = alert;
        // A null text or placeholder becomes an empty string in the request.
        request.text = text != nullptr ? text : "";
        request.placeholder = placeholder != nullptr ? placeholder : "";
        ShellGetKeyboard().Show(request);
    };
    services.resetVisibleState = [] { ShellGetKeyboard().ResetVisibleState(); };
    services.showNow = [] { ShellGetKeyboard().ShowNow(); };
    services.hide = [] { ShellGetKeyboard().Hide(); };
    services.setText = [](const char* text) { ShellGetKeyboard().SetText(text); };
    services.getText = [] { return ShellGetKeyboard().GetText(); };
    services.isActive = [] { return ShellGetKeyboard().IsActive(); };
    services.isDone = [] { return ShellGetKeyboard().IsDone(); };
    services.isCanceled = [] { return ShellGetKeyboard().IsCanceled(); };
    services.setInputHidden = [](bool hidden) { ShellGetKeyboard().SetInputHidden(hidden); };
    return services;
}

const std::string& StartUIPlayer()
{
    // The start runs on the first call and its result is kept for the whole process. Later calls
    // return the same string, so after a failure each test gets the same reason and nothing is
    // tried again.
    static const std::string error = [] {
        // The keyboard services are installed before the engine starts, so they are in place for
        // whatever asks for them during the start.
        SetShellKeyboardServices(KeyboardStandInServices());
        std::string why = StartOnce();
        // Only a call from inside a running test registers the environment. GoogleTest takes
        // ownership of it and runs its TearDown after the last test. In a benchmark program no
        // test is running, and the player is taken down by the call below instead.
        if (why.empty() && ::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        {
            UIPlayerShutdown::s_Started = true;
            ::testing::AddGlobalTestEnvironment(new UIPlayerShutdown());
        }
#ifdef QUARN_UI_HARNESS_IN_BENCHMARKS
        // A benchmark program takes it down after its benchmarks' worlds.
        if (why.empty())
            StopAtBenchmarkProgramEnd(&StopUIPlayer);
#endif
        return why;
    }();
    return error;
}

const std::string& StartUIGraphics()
{
    // Runs once, like the player's start, and starts the player itself if no one has done so.
    static const std::string error = StartGraphicsOnce();
    return error;
}

// Gives a test a fresh world on the shared player: empty log lists, a new host with no scripted
// input, touch tracking switched on and the time manager reset. The player itself is not
// restarted, so what a world changes in it has to be put back by the destructor.
UIWorld::UIWorld(bool render) : m_Render(render)
{
    LoggedErrors().clear();
    LoggedWarnings().clear();
    LoggedInfos().clear();
    LoggedExceptions().clear();
    LoggedExceptionContexts().clear();
    LoggedErrorContexts().clear();
    HeadlessHostConfig config;
    config.screenWidth = kScreenWidth;
    config.screenHeight = kScreenHeight;
    m_Host = std::make_unique<HeadlessHost>(config);
    StartTouchTracking();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
}

UIWorld::~UIWorld()
{
    // Newest first: children before their parents.
    for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectWithChecks(object, true);
    m_Created.clear();
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetTimeScale(1.0f);
    // The shared settings are put back only if this world changed them.
    if (m_SortingLayersSet)
        SetSortingLayers({{"Default", 0}});
    if (m_DisplaySizedScreen)
        EngineSetScreenSize(kScreenWidth, kScreenHeight, 1);
    // A frame lets delayed destructions and script clean-up finish; the
    // touches still down are forgotten.
    PlayerLoop(false, false, nullptr);
    StopInputTracking();
    m_Host.reset();
}

// Runs one frame. Input goes in before the clock moves and before the player loop, so scripts see
// a touch in the frame it was scripted for. The counter is raised first, so the first frame of a
// world is one above the counter's starting value.
void UIWorld::RunFrame(double step)
{
    ++m_Frame;
    // A keyboard a script opened during the last frame is shown now, as the
    // app controller does before each frame.
    EngineFlushKeyboardRequest();
    m_Host->DeliverTouchesForFrame(m_Frame);
    m_Host->DeliverKeyboardForFrame(m_Frame);
    UpdateTouchesForFrame();
    s_UIClock += step;
    PlayerLoop(false, m_Render, nullptr);
}

void UIWorld::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame(kFrameStep);
}

// Runs frames at another rate, with the clock step and the capture rate changed together: rate 25
// moves the clock by 0.04 seconds per frame. The harness's own rate is set again afterwards.
// Without a time manager, or with a rate of zero or less, no frame is run.
void UIWorld::FramesAtRate(int count, int rate)
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || rate <= 0)
        return;
    time->SetCaptureFramerate(rate);
    for (int i = 0; i < count; ++i)
        RunFrame(1.0 / rate);
    time->SetCaptureFramerate(static_cast<int32_t>(1.0 / kFrameStep + 0.5));
}

// Runs whole frames while the harness's clock stands still, for what depends on frames and not on
// time.
void UIWorld::FramesOfNoLength(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame(0.0);
}

void UIWorld::UseDisplaySizedScreen()
{
    UseScreenOfSize(kDisplaySize, kDisplaySize);
}

// The picture has to fit in the framebuffer, whose size is fixed when the device starts. The flag
// is set for any size, so the destructor goes back to the harness's screen; the width and height
// are kept for FramePixel.
void UIWorld::UseScreenOfSize(int width, int height)
{
    EXPECT_LE(width, static_cast<int>(kFramebufferSize));
    EXPECT_LE(height, static_cast<int>(kFramebufferSize));
    EngineSetScreenSize(width, height, 1);
    m_DisplaySizedScreen = true;
    m_PictureWidth = width;
    m_PictureHeight = height;
}

// Reads one pixel of the last frame, with y counted down from the top of the picture. Returns
// false and leaves the output alone if there is no display, the point lies outside the picture or
// the frame holds too few bytes.
bool UIWorld::FramePixel(int x, int y, uint8_t outRgba[4]) const
{
    const std::unique_ptr<HeadlessDisplayGLES>& display = UIDisplay();
    if (display == nullptr || x < 0 || y < 0 || x >= m_PictureWidth || y >= m_PictureHeight)
        return false;
    // The screen's picture lies in the framebuffer's lower-left corner; rows
    // are read back from the top.
    const int row = display->GetHeight() - m_PictureHeight + y;
    if (x >= display->GetWidth() || row < 0)
        return false;
    const dynamic_array<uint8_t>& frame = display->GetLastFrame();
    const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(display->GetWidth()) + static_cast<size_t>(x)) * 4;
    if (frame.size() < at + 4)
        return false;
    for (int i = 0; i < 4; ++i)
        outRgba[i] = frame[at + static_cast<size_t>(i)];
    return true;
}

void UIWorld::SetTimeScale(float scale)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetTimeScale(scale);
}

// Queues one touch change for a frame that has not run yet. The position is given in screen pixels
// with the origin at the bottom left, as scripts use it.
void UIWorld::Script(int frame, int finger, int32_t phase, QuarnEngine::Vector2 pixel)
{
    EXPECT_GT(frame, m_Frame) << "a touch scripted for a frame already run";
    HeadlessTouchStep step;
    step.frame = frame;
    step.change.id = finger;
    step.change.phase = phase;
    // Host points, origin at the top left.
    step.change.x = pixel.x;
    // Flipped with the harness's fixed screen height: on a screen 480 high, a pixel at y 100
    // becomes the host's y 380.
    step.change.y = static_cast<float>(kScreenHeight) - pixel.y;
    // The time the clock will show in that frame if the frames until then have the normal step.
    // With the clock at 1000 and two frames to go, it is 1000 plus two steps.
    step.change.timestamp = s_UIClock + (frame - m_Frame) * kFrameStep;
    m_Host->ScriptTouches(&s_UITestView, &step, 1);
}

// The steps name frames of this world, counted like those of the touches, and each has to lie
// after the current one.
void UIWorld::ScriptKeyboard(const HeadlessKeyboardStep* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_GT(steps[i].frame, m_Frame) << "a keyboard action scripted for a frame already run";
    m_Host->ScriptKeyboard(steps, count);
}

void UIWorld::TouchDown(int frame, int finger, QuarnEngine::Vector2 pixel) { Script(frame, finger, kShellTouchBegan, pixel); }
void UIWorld::TouchMove(int frame, int finger, QuarnEngine::Vector2 pixel) { Script(frame, finger, kShellTouchMoved, pixel); }
void UIWorld::TouchUp(int frame, int finger, QuarnEngine::Vector2 pixel) { Script(frame, finger, kShellTouchEnded, pixel); }

// Makes an object with only a Transform, keeps its ID for the destructor and returns the script
// object for it. A parent has to exist first, which is why destroying newest first takes children
// before parents.
QuarnEngine::GameObject* UIWorld::MakeObject(const char* name, QuarnEngine::GameObject* parent)
{
    GameObject* object = CreateGameObject(name, "Transform", nullptr);
    m_Created.push_back(object->GetInstanceID());
    if (parent != nullptr)
    {
        // The script object is resolved to the engine object by ID. If the parent has been
        // destroyed, the new object stays at the root of the scene.
        auto* parentObject = static_cast<GameObject*>(Object::IDToPointer(parent->GetInstanceIdentifier()));
        if (parentObject != nullptr)
            object->QueryComponent<Transform>()->SetParent(parentObject->QueryComponent<Transform>(),
                                                           Transform::kLocalPositionStays);
    }
    return static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(object));
}

QuarnEngine::Camera* UIWorld::MakeCamera(const char* name, float depth)
{
    GameObject* object = CreateGameObject(name, "Transform", "Camera", nullptr);
    m_Created.push_back(object->GetInstanceID());
    Camera* camera = object->QueryComponent<Camera>();
    camera->SetDepth(depth);
    return static_cast<QuarnEngine::Camera*>(ManagedWrapperForObject(camera));
}

// Replaces the tag manager's sorting layers by writing a serialized tag manager to memory and
// letting the manager read it. The tag and layer names are written as empty lists.
void UIWorld::SetSortingLayers(const std::vector<std::pair<std::string, uint32_t>>& layers)
{
    auto* tags = static_cast<TagManager*>(GetManagerContext().GetManager(ManagerContext::kTagManager));
    ASSERT_NE(tags, nullptr);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    std::vector<std::string> tagNames, layerNames;
    dynamic_array<SortingLayerEntry> sorting(kMemTempAlloc);
    // The order of the list is the order in which the layers are stored; each pair is a name and
    // its unique ID.
    for (const auto& [name, id] : layers)
        sorting.push_back(SortingLayerEntry(name.c_str(), id));
    transfer.Transfer(tagNames, "tags");
    transfer.Transfer(layerNames, "layers");
    transfer.Transfer(sorting, "m_SortingLayers");
    transfer.Align();
    // The writer works through a cache, so writing has to be completed before the bytes are copied
    // out.
    transfer.GetCachedWriter().CompleteWriting();
    const std::vector<uint8_t> stored(bytes.begin(), bytes.end());
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(stored, *tags).failed);
    // Tells the destructor to go back to the single Default layer.
    m_SortingLayersSet = true;
}

// Destroys at once and not at the end of the frame. Null and already destroyed objects are
// ignored, and the destructor later skips an object destroyed here.
void UIWorld::DestroyNow(QuarnEngine::Object* object)
{
    if (QuarnEngine::Object::op_Implicit(object).IsTrue())
        QuarnEngine::Object::DestroyImmediate(object, Bool::From(false));
}
}  // namespace uitest
