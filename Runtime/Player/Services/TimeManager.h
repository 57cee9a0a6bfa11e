// TimeManager (class 5): the global manager of game time. It turns the
// monotonic machine clock into the frame time scripts and modules see, with
// a time scale, a cap on how far one frame may advance, a fixed time step for
// physics and fixed-update scripts, a capture frame rate for deterministic
// recording, a smoothed frame delta and the frame counters.
//
// Three time lines: the frame line (dynamicTime), the fixed-step line
// (fixedTime) and a copy of the line in effect (activeTime: the fixed line
// while a fixed step runs, the frame line otherwise), which is what scripts
// read as time and delta time.
//
// The player loop calls Update once per frame and StepFixedTime until it
// answers false. A frame runs at most kMaximumFixedStepsPerFrame fixed steps:
// the fixed step may be as small as 0.0001 s and the allowed frame advance as
// large as 10 s (times the time scale), which would otherwise run 100,000
// steps and more in one frame; fixed time that is still behind after the
// last allowed step is skipped (in whole steps), so the next frame starts
// level with frame time instead of ever further behind.
//
// Loaded from the global managers file and kept at manager-context index 7.
// A time manager installs itself as the engine core's clock
// (TimeManagerInterface.h) when created on the main thread and when woken
// after loading, and uninstalls itself when destroyed. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

// One time line.
struct TimeHolder
{
    // Seconds.
    double curFrameTime;
    double lastFrameTime;
    // curFrameTime - lastFrameTime.
    float deltaTime;
    // Exponentially smoothed delta, and the running weight of the smoothing.
    float smoothDeltaTime;
    float smoothingWeight;
    // 1 / deltaTime, or 1 when deltaTime <= 1e-5.
    float invDeltaTime;
};

class TimeManager : public GlobalGameManager, public TimeManagerInterface
{
    QUARN_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, CLASS_TimeManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum : int32_t
    {
        kMaximumFixedStepsPerFrame = 1000,
    };
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    static constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
    static constexpr float kMinimumFixedDeltaTime = 0.0001f;
    static constexpr float kMaximumFixedDeltaTime = 10.0f;

    // The machine clock in seconds; replaceable so that tests can drive time.
    typedef double (*ClockFunction)();

    TimeManager(MemoryLabel label, ObjectCreationMode mode);
    ~TimeManager() override;

    // Fixed step 0.02, time scale 1, maximum allowed timestep 1/3.
    void Reset() override;
    // Fixed step clamped to [0.0001, 10]; the maximum allowed timestep raised
    // to at least the fixed step.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The frame update.
    virtual void Update();
    // Advances to the next fixed step if one is due; false when none is (or
    // when this frame has run its kMaximumFixedStepsPerFrame).
    bool StepFixedTime();
    // Starts every time line at 0; playing selects the first frame delta
    // (0.02, else 0).
    void ResetTime(bool playing);
    // The next Update follows a pause or resume: it advances by 0.02 x time
    // scale instead of the real gap. The argument is not read.
    void SetPause(bool paused);
    // Restarts the time since level load; the next frame does not move time,
    // the one after moves by 0.02 x time scale.
    void DidFinishLoadingLevel() override;
    // Clock - realtimeStartup, computed now.
    double GetRealtimeSinceStartup() const;

    // TimeManagerInterface.
    double GetFixedTime() const override { return m_FixedTime.curFrameTime; }
    double GetFrameTime() const override { return m_DynamicTime.curFrameTime; }
    double GetCurTime() const override { return m_ActiveTime.curFrameTime; }
    int32_t GetFrameCount() const override { return m_FrameCount; }

    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }
    const TimeHolder& GetDynamicTimeHolder() const { return m_DynamicTime; }
    const TimeHolder& GetActiveTimeHolder() const { return m_ActiveTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_DynamicTime.curFrameTime + m_LevelLoadOffset; }
    // Added to a time line's time, it gives the time since the level loaded.
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    double GetCachedRealtimeSinceStartup() const { return m_RealtimeSinceStartup; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    // Clamped to [0.0001, 10], as when loaded.
    void SetFixedDeltaTime(float step);
    float GetMaximumDeltaTime() const { return m_MaximumDeltaTime; }
    // Raised to at least the fixed step, as when loaded.
    void SetMaximumDeltaTime(float maximum);
    float GetTimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    int32_t GetCaptureFramerate() const { return m_CaptureFramerate; }
    void SetCaptureFramerate(int32_t framerate) { m_CaptureFramerate = framerate; }
    // A frozen manager only counts frames.
    bool IsFrozen() const { return m_Frozen; }
    void SetFrozen(bool frozen) { m_Frozen = frozen; }

    // Null restores the engine's monotonic clock.
    void SetClock(ClockFunction clock);
    // A fixed frame step of 1/framesPerSecond s: every Update first advances
    // the clock the manager reads (in place of the machine's, or the one
    // SetClock gave) by exactly that step, and the frame line moves at the
    // capture frame rate framesPerSecond (kept through ResetTime), so game
    // time, unscaled time and the real time since start-up all move by
    // frames, whatever the frames cost. The stepped clock starts at the real
    // time since start-up the last frame read; 0 (or less) goes back to the
    // clock, the time lines going on from where the steps left them.
    void SetFrameStep(int32_t framesPerSecond);
    int32_t GetFrameStep() const { return m_FrameStep; }
    // The frame step a time manager made from now on starts with (0: none,
    // the default): a host that fixes its step before the engine starts has
    // the engine's first frames move by it too, not only those after the
    // host first sees the manager.
    static void SetStartupFrameStep(int32_t framesPerSecond);
    static int32_t GetStartupFrameStep();

    static void RegisterClass();

private:
    double Now() const;

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int32_t m_FrameCount;
    int32_t m_RenderedFrameCount;
    int32_t m_CaptureFramerate;
    double m_ZeroTime;
    double m_RealtimeStartup;
    double m_LevelLoadOffset;
    double m_RealtimeSinceStartup;
    double m_UnscaledDeltaTime;
    bool m_Frozen;
    bool m_InFixedStep;
    float m_TimeScale;
    float m_MaximumDeltaTime;
    // Fixed steps run since the last Update.
    int32_t m_FixedStepsThisFrame;
    ClockFunction m_Clock;
    // Frames a second of the fixed frame step (0: none) and the stepped
    // clock's reading.
    int32_t m_FrameStep;
    double m_SteppedClock;
};

// The manager at manager-context index 7; null before the global managers
// are loaded (or when the index holds another class).
TimeManager* GetTimeManagerPtr();
TimeManager* GetTimeManager();
