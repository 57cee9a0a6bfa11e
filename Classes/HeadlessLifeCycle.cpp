/*
 * Run saves the process-wide run modes, sets those of the frame step, launches, ticks until the
 * end and puts the modes back. Each Tick passes through the same stages in order: frame step,
 * queued blocks, media clock, scripted events, terminate request, and the display link with its
 * touches. Touch steps all end up in m_TouchScript, in points; a timeline waits in
 * m_PendingTimeline until the launch has made the screen's size known. The script is never
 * consumed: a step is picked by comparing its number with the controller's next frame.
 */
#include "Classes/HeadlessLifeCycle.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

#include "Kits/Shell/ShellMedia.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/Process/ScriptingRandom.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

// The surface the scripted touches land on when the shell set no game view:
// the main screen, in points.
class HeadlessLifeCycle::ScreenView : public ShellView
{
public:
    explicit ScreenView(LifeCycleHost& host) : m_Host(host) {}
    float GetBoundsWidth() const override { return Bounds().first; }
    float GetBoundsHeight() const override { return Bounds().second; }

private:
    // Asked of the host at each call, so the view keeps no size of its own that could go stale.
    std::pair<float, float> Bounds() const
    {
        float width = 0.0f, height = 0.0f, scale = 1.0f;
        m_Host.GetMainScreenBounds(width, height, scale);
        return {width, height};
    }

    LifeCycleHost& m_Host;
};

HeadlessLifeCycle::HeadlessLifeCycle(const char* bundlePath, int processorCount)
    : LifeCycleHost(bundlePath, processorCount), m_RealTime(false), m_FrameStep(0), m_FrameStepApplied(false),
      m_Touches(nullptr), m_LastTouchFrame(0)
{
}

// Defined here because m_ScreenView's deleter needs the complete ScreenView, which only this file
// has.
HeadlessLifeCycle::~HeadlessLifeCycle() = default;

void HeadlessLifeCycle::ScriptTouches(const HeadlessTouchStep* steps, size_t count)
{
    m_TouchScript.insert(m_TouchScript.end(), steps, steps + count);
}

void HeadlessLifeCycle::ScriptTimeline(const std::vector<HeadlessTimelineStep>& steps)
{
    m_PendingTimeline.insert(m_PendingTimeline.end(), steps.begin(), steps.end());
}

// RunLaunched calls this after Launch. An empty list counts as accepted.
bool HeadlessLifeCycle::TakePendingTimeline()
{
    if (m_PendingTimeline.empty())
        return true;
    float width = 0.0f, height = 0.0f, scale = 1.0f;
    GetMainScreenBounds(width, height, scale);
    // Written as a negation so that a NaN scale is caught along with zero and negative ones; the
    // scale is a divisor below.
    if (!(scale > 0.0f))
        scale = 1.0f;
    // The swap empties the pending list whether the steps are accepted or refused, so none is
    // taken twice.
    std::vector<HeadlessTimelineStep> steps;
    steps.swap(m_PendingTimeline);
    if (!CheckHeadlessTouchTimelineBounds(steps, width * scale, height * scale, m_TimelineError))
        return false;
    // The bounds were checked in pixels; only now do the steps become points. At scale 2, x = 100
    // pixels is 50 points. Since the whole list passed first, a refusal leaves m_TouchScript
    // untouched.
    for (HeadlessTimelineStep& step : steps)
    {
        step.step.change.x /= scale;
        step.step.change.y /= scale;
        m_TouchScript.push_back(step.step);
    }
    return true;
}

// The pointer is cleared as well, since DeliverTouchesForNextFrame takes null as the sign to make
// a new tracker.
void HeadlessLifeCycle::ReleaseEngineMemory()
{
    delete m_Touches;
    m_Touches = nullptr;
}

void HeadlessLifeCycle::DeliverTouchesForNextFrame()
{
    if (m_TouchScript.empty() || m_Controller == nullptr)
        return;
    // With 2 frames run, the steps numbered 3 are due. If the link fires again before the count
    // has moved, the number is the same and the steps must not be applied twice.
    const int frame = m_Controller->GetFrameCount() + 1;
    if (frame == m_LastTouchFrame)
        return;
    m_LastTouchFrame = frame;
    for (const HeadlessTouchStep& step : m_TouchScript)
    {
        if (step.frame != frame)
            continue;
        // Touches are engine objects: the tracker is made once the engine
        // runs and let go with its memory.
        if (m_Touches == nullptr)
            m_Touches = new ShellTouchTracker();
        if (m_ScreenView == nullptr)
            m_ScreenView = std::make_unique<ScreenView>(*this);
        ShellView* view = ShellGetGameView();
        m_Touches->Apply(view != nullptr ? view : m_ScreenView.get(), step.change);
    }
}

bool HeadlessLifeCycle::ParseTouchScript(const char* text, std::vector<HeadlessTouchStep>& outSteps,
                                         std::string& outError)
{
    // The index found here becomes the phase value, so the names must stay in the order of the
    // shell's touch phases.
    static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};
    // Steps gather here and reach outSteps only when every word has been read, so a bad word late
    // in the text adds nothing.
    std::vector<HeadlessTouchStep> steps;
    std::istringstream words(text != nullptr ? text : "");
    std::string word;
    while (words >> word)
    {
        HeadlessTouchStep step;
        char phase[16] = {};
        int consumed = 0;
        // %n is not counted in the 4, and the length comparison rejects trailing characters. The
        // width 15 leaves room for the terminating zero in phase. %f accepts "nan" and "inf",
        // hence the finite checks.
        if (std::sscanf(word.c_str(), "%d:%15[a-z]:%f:%f%n", &step.frame, phase, &step.change.x, &step.change.y,
                        &consumed) != 4 ||
            static_cast<size_t>(consumed) != word.size() || step.frame < 1 || !std::isfinite(step.change.x) ||
            !std::isfinite(step.change.y))
        {
            outError = "a touch step is not frame:phase:x:y with a frame from 1: \"" + word + "\"";
            return false;
        }
        int32_t found = -1;
        for (int32_t i = 0; i < 5; ++i)
        {
            if (std::strcmp(phase, kPhases[i]) == 0)
                found = i;
        }
        if (found < 0)
        {
            outError = "unknown touch phase \"" + std::string(phase) + "\" in \"" + word + "\"";
            return false;
        }
        step.change.id = 1;
        step.change.phase = found;
        // Frame 3 is stamped 0.05 s.
        step.change.timestamp = step.frame / 60.0;
        steps.push_back(step);
    }
    outSteps.insert(outSteps.end(), steps.begin(), steps.end());
    return true;
}

void HeadlessLifeCycle::ApplyFrameStep()
{
    if (m_FrameStep <= 0 || m_FrameStepApplied)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Returning before the flag is set makes the next tick try again, until the time manager
    // exists.
    if (time == nullptr)
        return;
    time->SetFrameStep(m_FrameStep);
    m_FrameStepApplied = true;
}

void HeadlessLifeCycle::Tick()
{
    if (m_Controller == nullptr || HasEnded())
        return;
    // The step goes first so that the queued blocks already see the stepped clock.
    ApplyFrameStep();
    RunQueuedBlocks();
    // The media stand-ins (present in tests only) keep the host's clock: a
    // tick is a display-link period of 1/60 s.
    ShellMediaHostTick(1.0 / 60.0);
    for (const LifeCycleStep& step : m_Script)
    {
        if (step.tick == m_Tick)
            Deliver(step.event);
    }
    CheckTerminateRequest();
    if (LinkFires())
    {
        // The touches must be in before the link fires, as that is what runs the frame they are
        // numbered for.
        DeliverTouchesForNextFrame();
        FireDisplayLink();
    }
    ++m_Tick;
}

int64_t HeadlessLifeCycle::NextTickTime(int64_t planned, int64_t now, int64_t period)
{
    // On time, planned 0 gives 16,666 for that period. If the tick ended at 50,000, two whole
    // periods fit in the 33,334 left over, so three are added: 66,664. A tick ending exactly on a
    // boundary moves to the next one, and a period of 0 never reaches the division.
    const int64_t next = planned + period;
    if (period <= 0 || next > now)
        return next;
    return next + ((now - next) / period + 1) * period;
}

int HeadlessLifeCycle::Run(int tickLimit)
{
    if (m_Controller == nullptr)
        return 1;
    // The loop lives in RunLaunched so that each of its returns, a refused timeline included,
    // comes back through the restore.
    const FixedRunModes previous = ApplyFixedRunModes();
    const int status = RunLaunched(tickLimit);
    RestoreRunModes(previous);
    return status;
}

uint32_t HeadlessLifeCycle::RunSeed(int framesPerSecond)
{
    // The same every run of one frame step; never 0.
    uint32_t seed = 0x9E3779B9u ^ static_cast<uint32_t>(framesPerSecond) * 0x85EBCA6Bu;
    // Folds the high half into the low one. For 1 frame per second, 0x1BDCB3D2 becomes 0x1BDCA80E.
    seed ^= seed >> 16;
    return seed != 0 ? seed : 1u;
}

HeadlessLifeCycle::FixedRunModes HeadlessLifeCycle::ApplyFixedRunModes()
{
    // Read before anything is set, and also without a frame step, when restoring merely writes the
    // same values back.
    FixedRunModes previous;
    previous.preloadFixedFrames = GetPreloadManagerFixedFrames();
    previous.particleSeedFixed = GetParticleAutoSeedFixed(previous.particleSeed);
    previous.startupFrameStep = TimeManager::GetStartupFrameStep();
    if (m_FrameStep > 0)
    {
        // The engine's first frames, run while the application launches,
        // move by the step too.
        TimeManager::SetStartupFrameStep(m_FrameStep);
        // Loads finish at the frame the input fixes, and auto-seeded
        // particle systems draw the run's seed instead of the wall clock's.
        SetPreloadManagerFixedFrames(true);
        SetParticleAutoSeedFixed(RunSeed(m_FrameStep));
        // The scripts' generator, seeded from the wall clock's second on
        // first use, starts from the run's seed as well (a script may still
        // seed it itself).
        SeedScriptingRandom(GetScriptingRandomState(), RunSeed(m_FrameStep));
    }
    return previous;
}

void HeadlessLifeCycle::RestoreRunModes(const FixedRunModes& previous)
{
    SetPreloadManagerFixedFrames(previous.preloadFixedFrames);
    TimeManager::SetStartupFrameStep(previous.startupFrameStep);
    // "Not fixed" is a state of its own, not a seed value, so it is restored by clearing.
    if (previous.particleSeedFixed)
        SetParticleAutoSeedFixed(previous.particleSeed);
    else
        ClearParticleAutoSeedFixed();
}

int HeadlessLifeCycle::RunLaunched(int tickLimit)
{
    Launch();
    if (!TakePendingTimeline())
    {
        Deliver(kLifeCycleTerminate);
        ExitProcess(kTimelineRefusedStatus);
        return GetExitStatus();
    }
    using Clock = std::chrono::steady_clock;
    // Whole microseconds: 16,666. Planned times are offsets from start.
    const int64_t period = 1000000 / 60;
    const auto start = Clock::now();
    const auto sinceStart = [start]() {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    };
    int64_t next = 0;
    MarkLoopStarted();
    // m_Tick is the host's own count and is not reset here, so ticks driven before Run count
    // towards the limit.
    while (!HasEnded() && (tickLimit <= 0 || m_Tick < tickLimit))
    {
        Tick();
        // An application that has just ended is not held back by one more wait.
        if (m_RealTime && !HasEnded())
        {
            next = NextTickTime(next, sinceStart(), period);
            std::this_thread::sleep_until(start + std::chrono::microseconds(next));
        }
    }
    return GetExitStatus();
}
