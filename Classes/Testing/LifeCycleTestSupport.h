// Test support for the application controller's life cycle: the printed
// lines, an engine that records the calls that act, and the table of
// life-cycle scripts (launch, resign, background, foreground, memory
// warning, terminate) with the lines, engine calls and frames each must
// give, checked on any host through the same controller code. Included by
// tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/LifeCycleHost.h"
#include "Classes/QuarnAppController.h"
#include "Classes/ShellFrameDriving.h"
#include "Runtime/Core/Logging/Console.h"

namespace lifecycletest
{
// Printed lines while alive (standard output stays quiet).
class PrintedLines
{
public:
    PrintedLines() : m_Previous(GetConsolePrintHook())
    {
        Current() = &lines;
        SetConsolePrintHook(&Hook);
    }
    ~PrintedLines()
    {
        SetConsolePrintHook(m_Previous);
        Current() = nullptr;
    }
    std::vector<std::string> lines;

private:
    static std::vector<std::string>*& Current()
    {
        static std::vector<std::string>* s_Lines = nullptr;
        return s_Lines;
    }
    static int Hook(int, const char* format, va_list args)
    {
        char text[512];
        std::vsnprintf(text, sizeof(text), format, args);
        std::string line(text);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (Current() != nullptr && !line.empty())
            Current()->push_back(line);
        return 0;
    }
    ConsolePrintHook m_Previous;
};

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
    void RunFrame() override
    {
        ++frames;
        if (onFrame)
            onFrame();
    }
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
    void ReceiveLocalNotification(const void* n) override { Received("local", n); }
    void ReceiveRemoteNotification(const void* n) override { Received("remote", n); }
    void ReceiveDeviceToken(const void* n) override { Received("token", n); }
    void ReceiveRegistrationError(const void* n) override { Received("error", n); }
    void FlushKeyboardRequest() override { ++keyboardFlushes; }
    void Received(const char* kind, const void* object)
    {
        calls.push_back(std::string("Receive ") + kind + " " + static_cast<const char*>(object));
    }

    std::vector<std::string> calls;
    std::vector<int> buildApis{3};
    int targetRate = 60;
    int backgroundBehavior = 0;
    bool paused = false;
    int inputs = 0;
    int frames = 0;
    int keyboardFlushes = 0;
    std::function<void()> onFrame;
};

inline bool OffersGLES(int32_t api) { return api == kShellApiOpenGLES3 || api == kShellApiOpenGLES2; }

inline const char* LaunchedLine() { return "-> applicationDidFinishLaunching()"; }
inline const char* ActiveLine() { return "-> applicationDidBecomeActive()"; }
inline const char* ResignLine() { return "-> applicationWillResignActive()"; }

struct LifeCycleCase
{
    const char* name;
    std::vector<LifeCycleStep> script;
    int backgroundBehavior;
    std::vector<std::string> lines;
    std::vector<std::string> calls;  // after the start-up calls
    int frames;
};

// Six ticks at 60 frames per second after the launch.
inline std::vector<LifeCycleCase> LifeCycleCases()
{
    const char* const launched = LaunchedLine();
    const char* const active = ActiveLine();
    const char* const resign = ResignLine();
    return {
        // The first frame at start (not presented) and the one presented
        // after it, then one per tick.
        {"launch", {}, 0, {launched, active}, {}, 2 + 6},
        // A last frame, then paused; ticks while resigned draw nothing.
        {"resign", {{2, kLifeCycleResignActive}}, 0, {launched, active, resign},
         {"SetFocus 0", "NoteWillResignActive", "SetPaused 1"}, 2 + 2 + 1},
        {"resign, behaviour 1", {{2, kLifeCycleResignActive}}, 1, {launched, active, resign},
         {"SetFocus 0", "NoteWillResignActive", "SetPaused 1"}, 2 + 2 + 1},
        // Other behaviours neither repaint nor pause.
        {"resign, behaviour 2", {{2, kLifeCycleResignActive}}, 2, {launched, active, resign}, {"SetFocus 0"}, 2 + 2},
        {"background and back",
         {{2, kLifeCycleResignActive},
          {3, kLifeCycleEnterBackground},
          {4, kLifeCycleEnterForeground},
          {5, kLifeCycleBecomeActive}},
         0,
         {launched, active, resign, "-> applicationDidEnterBackground()", "-> applicationWillEnterForeground()",
          active},
         {"SetFocus 0", "NoteWillResignActive", "SetPaused 1", "NoteDidBecomeActive", "SetPaused 0", "SetFocus 1"},
         2 + 2 + 1 + 1},
        {"memory warning", {{1, kLifeCycleMemoryWarning}}, 0,
         {launched, active, "WARNING -> applicationDidReceiveMemoryWarning()"}, {}, 2 + 6},
        {"terminate", {{3, kLifeCycleTerminate}}, 0, {launched, active, "-> applicationWillTerminate()"}, {"Shutdown"},
         2 + 3},
    };
}

// Plays every case on a fresh host and checks the printed lines, the engine
// calls and the frames; the host factory answers null when it cannot make
// one (the failure is reported).
inline void CheckLifeCycleCases(const std::function<std::unique_ptr<LifeCycleHost>()>& makeHost)
{
    const std::vector<std::string> startup = {"StartNoGraphics", "StartGraphics", "FinishStartup", "SetFocus 1"};
    for (const LifeCycleCase& c : LifeCycleCases())
    {
        SCOPED_TRACE(c.name);
        GetShellState() = ShellState{};
        SetPlatformVersionFlags("10.3");
        RecordingEngine engine;
        engine.backgroundBehavior = c.backgroundBehavior;
        std::unique_ptr<LifeCycleHost> host = makeHost();
        ASSERT_NE(host, nullptr);
        host->SetOfferedAPIs(&OffersGLES);
        QuarnAppController controller(engine, *host);
        host->Attach(&controller);
        host->SetScript(c.script.data(), c.script.size());
        PrintedLines printed;
        EXPECT_EQ(host->Run(6), 0);
        EXPECT_EQ(printed.lines, c.lines);
        std::vector<std::string> expected = startup;
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(engine.calls, expected);
        EXPECT_EQ(engine.frames, c.frames);
        EXPECT_EQ(engine.inputs, engine.frames);
    }
    GetShellState() = ShellState{};
}
}  // namespace lifecycletest
