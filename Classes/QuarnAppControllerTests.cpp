#include "Classes/QuarnAppController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Classes/HeadlessLifeCycle.h"
#include "Classes/ShellFrameDriving.h"
#include "Kits/Shell/ShellNotifications.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// Printed lines while alive (standard output stays quiet).
class PrintedLines
{
public:
    PrintedLines() : m_Previous(GetConsolePrintHook())
    {
        s_Lines = &lines;
        SetConsolePrintHook(&Hook);
    }
    ~PrintedLines()
    {
        SetConsolePrintHook(m_Previous);
        s_Lines = nullptr;
    }
    std::vector<std::string> lines;

private:
    static int Hook(int, const char* format, va_list args)
    {
        char text[512];
        std::vsnprintf(text, sizeof(text), format, args);
        std::string line(text);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (s_Lines != nullptr && !line.empty())
            s_Lines->push_back(line);
        return 0;
    }
    static std::vector<std::string>* s_Lines;
    ConsolePrintHook m_Previous;
};
std::vector<std::string>* PrintedLines::s_Lines = nullptr;

// Records the engine calls that act (queries are answered, not recorded);
// frames are counted apart.
class RecordingEngine : public AppControllerEngine
{
public:
    void StartNoGraphics(const char*) override { calls.push_back("StartNoGraphics"); }
    int GetBuildGraphicsAPIs(int count, int* outApis) override
    {
        int n = 0;
        for (int api : buildApis)
        {
            if (n < count)
                outApis[n++] = api;
        }
        return n;
    }
    void StartGraphics() override { calls.push_back("StartGraphics"); }
    void FinishStartup() override { calls.push_back("FinishStartup"); }
    int GetTargetFrameRate() override { return targetRate; }
    void UpdateInputForFrame() override { ++inputs; }
    void RunFrame() override { ++frames; }
    void Shutdown() override { calls.push_back("Shutdown"); }
    void SetPaused(int value) override
    {
        paused = value != 0;
        calls.push_back(value != 0 ? "SetPaused 1" : "SetPaused 0");
    }
    bool IsPaused() override { return paused; }
    void SetFocus(int focus) override { calls.push_back(focus != 0 ? "SetFocus 1" : "SetFocus 0"); }
    void NoteWillResignActive() override { calls.push_back("NoteWillResignActive"); }
    void NoteDidBecomeActive() override { calls.push_back("NoteDidBecomeActive"); }
    int GetBackgroundBehavior() override { return backgroundBehavior; }

    std::vector<std::string> calls;
    std::vector<int> buildApis{3};
    int targetRate = 60;
    int backgroundBehavior = 0;
    bool paused = false;
    int inputs = 0;
    int frames = 0;
};

bool OffersGLES(int32_t api) { return api == kShellApiOpenGLES3 || api == kShellApiOpenGLES2; }

class Shell_AppController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState() = ShellState{};
        SetPlatformVersionFlags("10.3");
        host.SetOfferedAPIs(&OffersGLES);
        host.Attach(&controller);
    }
    void TearDown() override { GetShellState() = ShellState{}; }

    RecordingEngine engine;
    HeadlessLifeCycle host{"/bundle"};
    QuarnAppController controller{engine, host};
};

const char* const kLaunched = "-> applicationDidFinishLaunching()";
const char* const kActive = "-> applicationDidBecomeActive()";
const char* const kResign = "-> applicationWillResignActive()";

TEST_F(Shell_AppController, LifeCycleScripts)
{
    struct Case
    {
        const char* name;
        std::vector<HeadlessLifeCycleStep> script;
        int backgroundBehavior;
        std::vector<std::string> lines;
        std::vector<std::string> calls;  // after the start-up calls
        int frames;
    };
    const std::vector<std::string> startup = {"StartNoGraphics", "StartGraphics", "FinishStartup", "SetFocus 1"};
    const Case cases[] = {
        // The first frame at start, then one per tick.
        {"launch", {}, 0, {kLaunched, kActive}, {}, 1 + 6},
        // A last frame, then paused; ticks while resigned draw nothing.
        {"resign", {{2, kLifeCycleResignActive}}, 0, {kLaunched, kActive, kResign},
         {"SetFocus 0", "NoteWillResignActive", "SetPaused 1"}, 1 + 2 + 1},
        {"resign, behaviour 1", {{2, kLifeCycleResignActive}}, 1, {kLaunched, kActive, kResign},
         {"SetFocus 0", "NoteWillResignActive", "SetPaused 1"}, 1 + 2 + 1},
        // Other behaviours neither repaint nor pause.
        {"resign, behaviour 2", {{2, kLifeCycleResignActive}}, 2, {kLaunched, kActive, kResign}, {"SetFocus 0"}, 1 + 2},
        {"background and back",
         {{2, kLifeCycleResignActive},
          {3, kLifeCycleEnterBackground},
          {4, kLifeCycleEnterForeground},
          {5, kLifeCycleBecomeActive}},
         0,
         {kLaunched, kActive, kResign, "-> applicationDidEnterBackground()", "-> applicationWillEnterForeground()",
          kActive},
         {"SetFocus 0", "NoteWillResignActive", "SetPaused 1", "NoteDidBecomeActive", "SetPaused 0", "SetFocus 1"},
         1 + 2 + 1 + 1},
        {"memory warning", {{1, kLifeCycleMemoryWarning}}, 0,
         {kLaunched, kActive, "WARNING -> applicationDidReceiveMemoryWarning()"}, {}, 1 + 6},
        {"terminate", {{3, kLifeCycleTerminate}}, 0, {kLaunched, kActive, "-> applicationWillTerminate()"}, {"Shutdown"},
         1 + 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetShellState() = ShellState{};
        SetPlatformVersionFlags("10.3");
        RecordingEngine caseEngine;
        caseEngine.backgroundBehavior = c.backgroundBehavior;
        HeadlessLifeCycle caseHost("/bundle");
        caseHost.SetOfferedAPIs(&OffersGLES);
        QuarnAppController caseController(caseEngine, caseHost);
        caseHost.Attach(&caseController);
        caseHost.SetScript(c.script.data(), c.script.size());
        PrintedLines printed;
        EXPECT_EQ(caseHost.Run(6), 0);
        EXPECT_EQ(printed.lines, c.lines);
        std::vector<std::string> expected = startup;
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(caseEngine.calls, expected);
        EXPECT_EQ(caseEngine.frames, c.frames);
        EXPECT_EQ(caseEngine.inputs, caseEngine.frames);
    }
}

TEST_F(Shell_AppController, ResigningWhilePausedStaysPausedButFocusReturns)
{
    HeadlessLifeCycleStep script[] = {{1, kLifeCycleResignActive}, {2, kLifeCycleBecomeActive}};
    host.SetScript(script, 2);
    PrintedLines printed;
    controller.WillFinishLaunching();
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    host.Tick();
    engine.paused = true;  // the game paused itself
    engine.calls.clear();
    host.Tick();
    host.Tick();
    EXPECT_TRUE(engine.paused);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetFocus 0", "SetFocus 1"}));
    EXPECT_FALSE(GetShellState().resignedActive);
}

TEST_F(Shell_AppController, StartIsDeferredOnceAndRefusedAfterwards)
{
    PrintedLines printed;
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    controller.DidBecomeActive();
    controller.DidBecomeActive();
    EXPECT_EQ(engine.frames, 0) << "the start waits for a later turn";
    host.Tick();
    host.Tick();
    int starts = 0;
    for (const std::string& call : engine.calls)
        starts += call == "StartGraphics" ? 1 : 0;
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(GetShellState().engineStarted);

    LogCapture log;
    controller.StartQuarn();
    EXPECT_TRUE(log.Contains("[QuarnAppController startQuarn:] called after Quarn has been initialized"));
    EXPECT_EQ(log.Types().front(), LogType_Assert);
}

TEST_F(Shell_AppController, QuitEndsTheProcessUnlessAHandlerIsSet)
{
    controller.QuitApplication();
    EXPECT_TRUE(host.HasEnded());
    EXPECT_EQ(host.GetExitStatus(), 0);
    EXPECT_TRUE(GetShellState().resignedActive);

    HeadlessLifeCycle other("/bundle");
    QuarnAppController handled(engine, other);
    int calls = 0;
    handled.SetQuitHandler([](void* user) { ++*static_cast<int*>(user); }, &calls);
    handled.QuitApplication();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(other.HasEnded());

    // Resigned, neither repaint nor present happens.
    const int frames = engine.frames;
    handled.RepaintDisplayLink();
    handled.CallbackPresent();
    EXPECT_EQ(engine.frames, frames);
    EXPECT_EQ(other.GetPresentCount(), 0);
    GetShellState().resignedActive = false;
    handled.CallbackPresent();
    EXPECT_EQ(other.GetPresentCount(), 1);
    EXPECT_FALSE(other.IsDisplayLinkPaused()) << "the link is paused only during the repaint";
}

TEST_F(Shell_AppController, RenderingAPISelection)
{
    struct Case
    {
        const char* system;
        std::vector<int> build;
        int32_t selected;
    };
    const Case cases[] = {
        {"10.3", {4, 3}, 3},  // no Metal on this device
        {"6.1", {4, 3}, 0},   // below 7.0 no OpenGL ES 3, below 8.0 no Metal
        {"6.1", {4, 3, 2}, 2},
        {"10.3", {2, 3}, 2},
        {"10.3", {7}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.system);
        GetShellState() = ShellState{};
        SetPlatformVersionFlags(c.system);
        RecordingEngine caseEngine;
        caseEngine.buildApis = c.build;
        HeadlessLifeCycle caseHost("/bundle");
        caseHost.SetOfferedAPIs(&OffersGLES);
        QuarnAppController caseController(caseEngine, caseHost);
        EXPECT_EQ(caseController.SelectRenderingAPI(), c.selected);
        LogCapture log;
        EXPECT_EQ(caseController.RenderingAPI(), c.selected);
        EXPECT_EQ(log.Contains("[QuarnAppController renderingAPI] called before [QuarnAppController selectRenderingApi]"),
                  c.selected == 0);
        caseController.SelectRenderingAPI();
        EXPECT_TRUE(log.Contains("[QuarnAppController selectRenderingApi] called twice"));
    }
}

TEST_F(Shell_AppController, FrameRateChangesSetTheIntervalAndInputPumping)
{
    struct Case
    {
        int32_t rate;
        int processors;
        const char* system;
        int32_t interval;
        bool acceptInput;
    };
    const Case cases[] = {
        {-1, 4, "9.3", 1, true}, {0, 4, "9.3", 1, true},  {20, 4, "9.3", 3, false}, {25, 4, "9.3", 2, false},
        {30, 4, "9.3", 2, false}, {45, 4, "9.3", 1, true}, {120, 4, "9.3", 1, true}, {60, 1, "9.3", 1, false},
        {60, 2, "10.0", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        SetPlatformVersionFlags(c.system);
        HeadlessLifeCycle caseHost("/bundle", c.processors);
        QuarnAppController caseController(engine, caseHost);
        caseController.CallbackFramerateChange(c.rate);
        EXPECT_EQ(caseHost.GetDisplayLinkInterval(), c.interval);
        EXPECT_EQ(caseController.AcceptsInputEachFrame(), c.acceptInput);
    }
}

TEST(Shell_AppControllerFlags, VersionFlagsCompareNumerically)
{
    struct Case
    {
        const char* version;
        bool flags[7];  // 7.0 8.0 8.1 8.2 9.0 9.1 10.0
    };
    const Case cases[] = {
        {"9.3.5", {true, true, true, true, true, true, false}},
        {"10.0", {true, true, true, true, true, true, true}},
        {"8.1.2", {true, true, true, false, false, false, false}},
        {"7", {true, false, false, false, false, false, false}},
        {"6.1.4", {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SetPlatformVersionFlags(c.version);
        const ShellState& s = GetShellState();
        const bool got[7] = {s.osAtLeast70, s.osAtLeast80, s.osAtLeast81, s.osAtLeast82,
                             s.osAtLeast90, s.osAtLeast91, s.osAtLeast100};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], c.flags[i]) << c.version << " flag " << i;
    }
    EXPECT_EQ(ShellCompareVersions("9.3.5", "10.0"), -1);
    EXPECT_EQ(ShellCompareVersions("10.0", "9.3.5"), 1);
    EXPECT_EQ(ShellCompareVersions("7.0", "7"), 0);
    GetShellState() = ShellState{};
}

class RetiredHookController : public QuarnAppController
{
public:
    using QuarnAppController::QuarnAppController;

protected:
    bool ImplementsRetiredHook(const char* name) const override { return std::string(name) == "createQuarnViewImpl"; }
};

TEST_F(Shell_AppController, RetiredHooksOpenURLAndOrientations)
{
    LogCapture log;
    RetiredHookController retired(engine, host);
    EXPECT_FALSE(retired.Init());
    EXPECT_TRUE(log.Contains("createQuarnViewImpl is deprecated and will not be called. Override createQuarnView"));
    EXPECT_TRUE(controller.Init());
    EXPECT_EQ(controller.SupportedInterfaceOrientations(), 30u);

    struct Observer
    {
        static void Seen(void* observer, const ShellNotification&) { ++*static_cast<int*>(observer); }
    };
    int posts = 0;
    ShellAddNotificationObserver(&posts, "kQuarnOnOpenURL", &Observer::Seen);
    EXPECT_TRUE(controller.OpenURL("quarn://level/2", nullptr, "note"));
    ShellRemoveNotificationObserver(&posts);
    EXPECT_EQ(posts, 1);
    const dynamic_array<QuarnAppController::OpenURLItem>& items = controller.GetLastOpenURLItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].key, "url");
    EXPECT_STREQ(items[1].key, "annotation");
    EXPECT_STREQ(items[1].value, "note");
}
}  // namespace
