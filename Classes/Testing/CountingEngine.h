// An application-controller engine for benchmarks: every call does nothing
// except the two per-tick calls, which are counted (no allocation anywhere).
#pragma once

#include <cstdint>

#include "Classes/QuarnAppController.h"

class CountingEngine : public AppControllerEngine
{
public:
    void StartNoGraphics(const char*) override {}
    // Leaves the array untouched; ShellSelectRenderingAPI over a count of 0 gives kShellApiNone.
    int GetBuildGraphicsAPIs(int, int*) override { return 0; }
    void StartGraphics() override {}
    void FinishStartup() override {}
    // At 60, ShellFrameIntervalForRate gives an interval of 1.
    int GetTargetFrameRate() override { return 60; }
    void UpdateInputForFrame() override { ++calls; }
    void RunFrame() override { ++calls; }
    void Shutdown() override {}
    void SetPaused(int) override {}
    // Stays false even after SetPaused(1), since that call stores nothing.
    bool IsPaused() override { return false; }
    void SetFocus(int) override {}
    void NoteWillResignActive() override {}
    void NoteDidBecomeActive() override {}
    int GetBackgroundBehavior() override { return 0; }
    void ReceiveLocalNotification(const void*) override {}
    void ReceiveRemoteNotification(const void*) override {}
    void ReceiveDeviceToken(const void*) override {}
    void ReceiveRegistrationError(const void*) override {}
    // One sum for both per-tick calls: a tick that updates input and runs a frame adds 2, so 100
    // such ticks give 200.
    int64_t calls = 0;
};
