// The headless host's life cycle: the platform side of the application
// controller without a window. Its main queue runs queued blocks at the
// start of the next tick; its display link ticks on a virtual clock at 60
// ticks per second and repaints every `interval` ticks; its script's events
// are delivered at the start of their tick, after the queued blocks, the
// way the platform would deliver them. The player's headless run keeps the
// display link's pace on the real clock (SetRealTime). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/LifeCycleHost.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/HeadlessTouchTimeline.h"

class HeadlessLifeCycle : public LifeCycleHost
{
public:
    explicit HeadlessLifeCycle(const char* bundlePath, int processorCount = 4);
    ~HeadlessLifeCycle() override;

    // Launch (will and did finish launching, then become active), then ticks
    // until `tickLimit` ticks ran (0: no limit) or the application ended.
    // Returns the exit status.
    int Run(int tickLimit) override;
    // One tick: queued blocks, scripted events of the tick, then the display
    // link when it fires on this tick.
    void Tick();
    // Each tick waits for its time on the real clock (1/60 s apart).
    void SetRealTime(bool realTime) { m_RealTime = realTime; }
    // A fixed frame step of 1/framesPerSecond s (0: none): every engine
    // frame advances the engine's clock by exactly that step
    // (TimeManager::SetFrameStep), so the game's time and the gestures'
    // windows move by frames however long frames take. Under Run the time
    // manager starts on the step (the frames run while the application
    // launches move by it too); driven by Tick alone, it holds from the first
    // tick at which the time manager exists, before that tick's queued
    // blocks. Run also makes the run reproducible: loads on the loading
    // thread are integrated at the frame the input fixes (the main thread
    // waits for them where it would poll), and auto-seeded particle systems
    // draw from RunSeed instead of the wall clock; all three are as before
    // once Run returns. The scripts' random generator starts from RunSeed
    // too (it is a running generator: it is left where the run took it).
    // The audio manager follows the time manager's step on its own: each
    // frame mixes its share of samples (AudioManager::MixSteppedFrame).
    void SetFrameStep(int framesPerSecond) { m_FrameStep = framesPerSecond > 0 ? framesPerSecond : 0; }
    // Scripted touches on the game view (kept, appended to any kept
    // before): each step's change is applied just before the engine frame
    // of its number (counted from 1) runs, in script order, through the
    // installed touch receiver, on the game view (the main screen when the
    // shell set none). A step that names a finger not down (other
    // than a began) is skipped.
    void ScriptTouches(const HeadlessTouchStep* steps, size_t count);
    // A touch timeline read from its file (HeadlessTouchTimeline.h): once
    // the application launched and the screen's size is known, its steps
    // are checked against the screen (pixels over the screen's scale become
    // points of the game view) and scripted as ScriptTouches does; a step
    // off the screen refuses the whole timeline: the run then ends at once,
    // terminated, with kTimelineRefusedStatus and the reason in
    // GetTimelineError.
    void ScriptTimeline(const std::vector<HeadlessTimelineStep>& steps);
    const std::string& GetTimelineError() const { return m_TimelineError; }
    static constexpr int kTimelineRefusedStatus = 2;
    // Lets go of the live touches, which are engine objects.
    void ReleaseEngineMemory() override;
    // Steps from text: "frame:phase:x:y" separated by spaces, phase one of
    // began, moved, stationary, ended and cancelled, x and y points in the
    // view from its top left; every step is finger 1. False, with the
    // reason and nothing appended, for text that is not of that form.
    static bool ParseTouchScript(const char* text, std::vector<HeadlessTouchStep>& outSteps, std::string& outError);

    // When the tick after one planned for `planned` (in microseconds of the
    // real clock) is due, given that the tick ended at `now`: one period
    // later, or, when the tick ran past that, the first period boundary after
    // `now`. Like a display link, a late tick drops the refreshes it missed
    // instead of firing them back to back, which would run frames whose game
    // time barely moves.
    static int64_t NextTickTime(int64_t planned, int64_t now, int64_t period);
    // The particles' auto seed of a run on a frame step: the same in every
    // run of one step.
    static uint32_t RunSeed(int framesPerSecond);

private:
    class ScreenView;
    void DeliverTouchesForNextFrame();
    // False when the pending timeline is refused.
    bool TakePendingTimeline();

    void ApplyFrameStep();
    struct FixedRunModes
    {
        bool preloadFixedFrames = false;
        bool particleSeedFixed = false;
        uint32_t particleSeed = 0;
        int startupFrameStep = 0;
    };
    // Sets the frame step's modes; returns those before.
    FixedRunModes ApplyFixedRunModes();
    void RestoreRunModes(const FixedRunModes& previous);
    int RunLaunched(int tickLimit);

    bool m_RealTime;
    int m_FrameStep;
    bool m_FrameStepApplied;
    std::vector<HeadlessTouchStep> m_TouchScript;
    std::vector<HeadlessTimelineStep> m_PendingTimeline;
    std::string m_TimelineError;
    ShellTouchTracker* m_Touches;
    std::unique_ptr<ScreenView> m_ScreenView;
    int m_LastTouchFrame;
};
